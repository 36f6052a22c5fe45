// ASIO output: the drivers registered under HKLM\Software\ASIO are listed, the
// chosen one is loaded as an in-process COM object, and its buffer-switch
// callback has the library's mixer fill output channels 0 and 1. Owns the
// ASIO part of SoundOutput.
// Calls: ../HvSoundBuffer, ../HvSoundMix; reads the records of HvSoundWin,
// HvWindow, ../HvSound.
#include "HvSoundWin.h"
#include "../HvLog.h"
#include "../HvWindow.h"

#include <cstring>

namespace Harvo {

namespace {

// Lists the installed ASIO drivers, loads one and lets it pull sound from the mixer.
// Sound_Platform_StartAsio runs its steps in a fixed order, and they leave their results in
// SoundOutput.Asio for the later ones: driver list, loaded driver, buffer size, sample type,
// sample rate, buffers, start. From then on the driver calls OnBufferSwitch, which reads that
// record without a lock, so the fields it uses must be set before the start. A failed step goes
// through Fail into Sound_Platform_EndAsio, which undoes what the record says was done.
constexpr int NAME_UNITS = 256;
constexpr int CLASS_NAME_UNITS = 1024;
// In bytes, unlike the two sizes above, which count characters: 512 bytes are 256 wide characters.
constexpr int PATH_BYTES = 512;
// The table fills rows 0 to 33; the rest up to 39 are zero, and their null Name makes
// ReadSampleType refuse them.
constexpr int SAMPLE_TYPES = 40;

// One ASIO sample type: container bits, valid bits, float, big-endian, and
// whether it carries PCM (one-bit DSD streams are given zero bytes).
struct ASIO_SAMPLE_TYPE {
    const wchar_t* Name;
    int Bits;
    // May be smaller than Bits: ASIOSTInt32LSB24 keeps 24 bits of sound in a 32-bit container.
    int ValidBits;
    int Float;
    int BigEndian;
    int Pcm;
};

// Indexed by the driver's type number; rows without a name are no type.
const ASIO_SAMPLE_TYPE SampleTypes[SAMPLE_TYPES] = {
    {L"ASIOSTInt16MSB", 16, 16, 0, 1, 1},
    {L"ASIOSTInt24MSB", 24, 24, 0, 1, 1},
    {L"ASIOSTInt32MSB", 32, 32, 0, 1, 1},
    {L"ASIOSTFloat32MSB", 32, 32, 1, 1, 1},
    {L"ASIOSTFloat64MSB", 64, 64, 1, 1, 1},
    {},
    {},
    {},
    {L"ASIOSTInt32MSB16", 32, 16, 0, 1, 1},
    {L"ASIOSTInt32MSB18", 32, 18, 0, 1, 1},
    {L"ASIOSTInt32MSB20", 32, 20, 0, 1, 1},
    {L"ASIOSTInt32MSB24", 32, 24, 0, 1, 1},
    {},
    {},
    {},
    {},
    {L"ASIOSTInt16LSB", 16, 16, 0, 0, 1},
    {L"ASIOSTInt24LSB", 24, 24, 0, 0, 1},
    {L"ASIOSTInt32LSB", 32, 32, 0, 0, 1},
    {L"ASIOSTFloat32LSB", 32, 32, 1, 0, 1},
    {L"ASIOSTFloat64LSB", 64, 64, 1, 0, 1},
    {},
    {},
    {},
    {L"ASIOSTInt32LSB16", 32, 16, 0, 0, 1},
    {L"ASIOSTInt32LSB18", 32, 18, 0, 0, 1},
    {L"ASIOSTInt32LSB20", 32, 20, 0, 0, 1},
    {L"ASIOSTInt32LSB24", 32, 24, 0, 0, 1},
    {},
    {},
    {},
    {},
    {L"ASIOSTDSDInt8LSB1", 8, 8, 0, 0, 0},
    {L"ASIOSTDSDInt8MSB1", 8, 8, 0, 1, 0},
};

SOUND_ASIO_STATE& Asio()
{
    return SoundOutput.Asio;
}

// Null until LoadDriver has succeeded and again after Sound_Platform_EndAsio. The memset at
// start-up puts DriverIndex at 0, so the entry can be read before a driver is chosen.
K_IASIO* Driver()
{
    return Asio().Loaded[Asio().DriverIndex];
}

bool HasRegistryApi()
{
    return WinAPI.CharLowerBuffW != nullptr && WinAPI.RegCloseKey != nullptr && WinAPI.RegOpenKeyW != nullptr && WinAPI.RegEnumKeyW != nullptr &&
           WinAPI.RegOpenKeyExW != nullptr && WinAPI.RegQueryValueExW != nullptr &&
           WinAPI.FindFirstFileW != nullptr && WinAPI.FindClose != nullptr && WinAPI.CLSIDFromString != nullptr;
}

// A string value of at most bytes (terminated here, whatever the registry held); 0 or -1.
int ReadText(HKEY key, const wchar_t* name, wchar_t* text, DWORD bytes)
{
    memset(text, 0, bytes);
    // One character is held back because RegQueryValueExW does not promise a terminator: of 512
    // bytes, 510 may be filled. A longer value makes the query fail instead of being cut. A null
    // name reads the key's default value.
    DWORD size = bytes - sizeof(wchar_t);
    if (WinAPI.RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
        return -1;
    text[bytes / sizeof(wchar_t) - 1] = L'\0';
    return 0;
}

void Lower(wchar_t* text)
{
    WinAPI.CharLowerBuffW(text, static_cast<DWORD>(wcslen(text)));
}

// The DLL path of a class: HKCR\clsid\<class>\InprocServer32; 0 or -1.
int FindServerPath(int number, const wchar_t* clsid, wchar_t* path)
{
    // The key names are lowered and compared exactly, so clsid must already be lower case, as
    // ListDriver makes it. path must have room for PATH_BYTES bytes.
    HKEY classes = nullptr;
    if (WinAPI.RegOpenKeyW(HKEY_CLASSES_ROOT, L"clsid", &classes) != ERROR_SUCCESS) return -1;
    int result = -1;
    wchar_t name[CLASS_NAME_UNITS];
    for (DWORD i = 0; WinAPI.RegEnumKeyW(classes, i, name, CLASS_NAME_UNITS) == ERROR_SUCCESS; i++) {
        name[CLASS_NAME_UNITS - 1] = L'\0';
        Lower(name);
        if (wcscmp(name, clsid) != 0) continue;
        Log_AddFormatW(L"ASIOドライバNo.%d のCLSIDの情報を発見しました", number);
        HKEY entry = nullptr, server = nullptr;
        if (WinAPI.RegOpenKeyExW(classes, name, 0, KEY_READ, &entry) == ERROR_SUCCESS) {
            Log_AddFormatW(L"ASIOドライバNo.%d のCLSIDの情報階層の取得に成功しました", number);
            if (WinAPI.RegOpenKeyExW(entry, L"InprocServer32", 0, KEY_READ, &server) == ERROR_SUCCESS) {
                Log_AddFormatW(L"ASIOドライバNo.%d のドライバのパスキーの取得に成功しました", number);
                if (ReadText(server, nullptr, path, PATH_BYTES) == 0) {
                    Log_AddFormatW(L"ASIOドライバNo.%d のドライバのパスは %s です", number, path);
                    result = 0;
                }
                WinAPI.RegCloseKey(server);
            }
            WinAPI.RegCloseKey(entry);
        }
        // The first matching class decides; if its server path could not be read, the result stays
        // -1.
        break;
    }
    WinAPI.RegCloseKey(classes);
    return result;
}

// What a driver's DLL path names.
enum PATH_KIND {
    PATH_MISSING,
    PATH_FILE,
    PATH_FOLDER,
};

PATH_KIND FindPath(const wchar_t* path)
{
    WIN32_FIND_DATAW found;
    HANDLE search = WinAPI.FindFirstFileW(path, &found);
    if (search == INVALID_HANDLE_VALUE) return PATH_MISSING;
    WinAPI.FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PATH_FOLDER : PATH_FILE;
}

// Appends the driver with its description, or its key name without one; -1
// when the description was missing (the listing ends after this driver).
int AddDriver(HKEY key, int number, const wchar_t* keyName, const CLSID& id)
{
    SOUND_ASIO_STATE& s = Asio();
    // There is no bounds test here: the loop in ListDrivers stops at ASIO_DRIVER_MAX before
    // another driver can be added.
    SOUND_ASIO_DRIVER& d = s.Drivers[s.DriverCount++];
    d.Clsid = id;
    int result = 0;
    if (ReadText(key, L"description", d.Name, sizeof(d.Name)) != 0) {
        wcsncpy(d.Name, keyName, NAME_UNITS - 1);
        // wcsncpy writes no terminator when the key name fills the space it is given.
        d.Name[NAME_UNITS - 1] = L'\0';
        result = -1;
    }
    Log_AddFormatW(L"ASIOドライバNo.%d のドライバをリストに追加しました", number);
    return result;
}

// Appends a driver whose DLL path is a file; a folder is neither a missing DLL
// nor a driver and is passed over without a word. -1 ends the listing.
int ListFoundDriver(HKEY key, int number, const wchar_t* keyName, const wchar_t* clsid, const wchar_t* path)
{
    PATH_KIND kind = FindPath(path);
    if (kind == PATH_MISSING) Log_AddFormatW(L"ASIOドライバNo.%d のドライバDllの存在が確認できませんでした", number);
    if (kind != PATH_FILE) return 0;
    Log_AddFormatW(L"ASIOドライバNo.%d のドライバDllの存在が確認できました", number);
    CLSID id;
    // A class id that does not parse passes over this driver without ending the listing.
    if (FAILED(WinAPI.CLSIDFromString(clsid, &id))) return 0;
    return AddDriver(key, number, keyName, id);
}

// Lists driver key number i when its DLL exists; -1 ends the listing (a
// registry read that failed), 0 goes on.
int ListDriver(HKEY asio, int number, const wchar_t* keyName)
{
    Log_AddFormatW(L"ASIOドライバNo.%d のドライバキー名は %s です", number, keyName);
    HKEY key = nullptr;
    if (WinAPI.RegOpenKeyExW(asio, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    Log_AddFormatW(L"ASIOドライバNo.%d のドライバキー階層の取得に成功しました", number);
    wchar_t clsid[NAME_UNITS];
    wchar_t path[PATH_BYTES / sizeof(wchar_t)];
    int result = -1;
    if (ReadText(key, L"clsid", clsid, sizeof(clsid)) == 0) {
        Lower(clsid);
        Log_AddFormatW(L"ASIOドライバNo.%d のCLSIDは %s です", number, clsid);
        if (FindServerPath(number, clsid, path) == 0) result = 0;
    }
    // Skipped when the class id or the path could not be read, as result is then still -1; the key
    // is closed either way.
    if (result == 0) result = ListFoundDriver(key, number, keyName, clsid, path);
    WinAPI.RegCloseKey(key);
    return result;
}

void ListDrivers()
{
    SOUND_ASIO_STATE& s = Asio();
    s.DriverCount = 0;
    Log_AddFormatW(L"ASIOドライバの列挙を開始します");
    HKEY asio = nullptr;
    if (WinAPI.RegOpenKeyW(HKEY_LOCAL_MACHINE, L"software\\asio", &asio) != ERROR_SUCCESS) return;
    Log_AddFormatW(L"ASIOドライバのレジストリ階層を取得しました");
    wchar_t name[NAME_UNITS];
    for (DWORD i = 0; s.DriverCount < ASIO_DRIVER_MAX && WinAPI.RegEnumKeyW(asio, i, name, NAME_UNITS) == ERROR_SUCCESS;
         i++) {
        name[NAME_UNITS - 1] = L'\0';
        // Drivers listed before the break stay in the list and can still be chosen.
        if (ListDriver(asio, static_cast<int>(i), name) < 0) break;
    }
    WinAPI.RegCloseKey(asio);
    Log_AddFormatW(L"ASIOドライバの列挙が完了しました");
}

// ---- The driver's callbacks (its own thread) --------------------------------------------------

void OnBufferSwitch(long half, K_ASIO_BOOL)
{
    SOUND_ASIO_STATE& s = Asio();
    K_IASIO* driver = Driver();
    // half picks which of a channel's two buffers is due; the driver plays one while the other is
    // filled.
    if (driver == nullptr || (half != 0 && half != 1)) return;
    void* left = s.BufferInfos[0].Buffers[half];
    void* right = s.BufferInfos[1].Buffers[half];
    // Bytes per sample of one channel, since left and right have separate buffers: a 24-bit type
    // gives 3, so 512 samples take 1536 bytes in each.
    uint32_t step = static_cast<uint32_t>(SampleTypes[s.SampleType].Bits / 8);
    // The buffers are written in this case too, or the driver would play their old contents again.
    if (s.Silent || SoundState.SelfMixing.CaptureMode) {
        memset(left, 0, static_cast<size_t>(s.BufferSize) * step);
        memset(right, 0, static_cast<size_t>(s.BufferSize) * step);
    } else {
        Sound_MixSelfMixingOutput(left, right, step, static_cast<uint32_t>(s.BufferSize));
    }
    driver->outputReady();
}

void OnSampleRateChange(K_ASIO_SAMPLE_RATE rate)
{
    // Only the rate and the byte rate that follows from it change; at 48000 with 4-byte blocks
    // that is 192000. The copy below keeps the mixer's format in step.
    WAVEFORMATEX& f = Asio().Format.Format;
    f.nSamplesPerSec = static_cast<DWORD>(rate);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    SoundState.SelfMixing.Format = f;
}

long OnMessage(long, long, void*, double*)
{
    // In ASIO, 0 answers that a request is not supported; all requests get it here.
    return 0;
}

// ---- Start-up steps ---------------------------------------------------------------------------

// Undoes what the start-up made so far; always -1.
int Fail(const wchar_t* message)
{
    Log_AddTextW(message);
    Sound_Platform_EndAsio();
    // Pairs with the one Log_IndentIncrease in Sound_Platform_StartAsio, so Fail may be used only
    // after that call; the return for missing functions comes earlier and does without it.
    Log_IndentDecrease();
    return -1;
}

int LoadDriver()
{
    SOUND_ASIO_STATE& s = Asio();
    const SOUND_OUTPUT_SETTINGS& o = SoundState.Output;
    // Clamped to the list: with 3 drivers an index of 7 becomes 2 and -1 becomes 0. The list must
    // not be empty, which the caller has ruled out.
    s.DriverIndex = o.AsioDriverIndex < 0 ? 0 : o.AsioDriverIndex >= s.DriverCount ? s.DriverCount - 1 : o.AsioDriverIndex;
    Log_AddFormatW(L"ASIOドライバをロードします");
    const CLSID& id = s.Drivers[s.DriverIndex].Clsid;
    void* object = nullptr;
    // ASIO drivers use their class id as the interface id too, hence id twice. COM has to be
    // initialised on the calling thread.
    if (FAILED(WinAPI.CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, id, &object)) || object == nullptr)
        return -1;
    s.Loaded[s.DriverIndex] = static_cast<K_IASIO*>(object);
    Log_AddFormatW(L"ASIOドライバをロードに成功しました");
    return 0;
}

int ChooseBufferSize()
{
    SOUND_ASIO_STATE& s = Asio();
    const SOUND_OUTPUT_SETTINGS& o = SoundState.Output;
    Log_AddFormatW(L"ASIOのバッファサイズを取得します");
    long minimum = 0, maximum = 0, preferred = 0, granularity = 0;
    if (!AsioSucceeded(Driver()->getBufferSize(&minimum, &maximum, &preferred, &granularity))) return -1;
    s.MinimumSize = minimum;
    s.MaximumSize = maximum;
    s.PreferredSize = preferred;
    s.Granularity = granularity;
    int size = preferred;
    // A given size of 0 or more is clamped to the driver's range, a negative one keeps the
    // preferred size. With a range of 64 to 2048, 4096 becomes 2048 and 0 becomes 64.
    if (o.AsioOptionsGiven && o.AsioBufferSize >= 0)
        size = o.AsioBufferSize < minimum ? minimum : o.AsioBufferSize > maximum ? maximum : o.AsioBufferSize;
    s.BufferSize = size;
    Log_AddFormatW(L"ASIOのバッファサイズの取得に成功しました");
    Log_AddFormatW(L"\t最小バッファサイズ   : %d", s.MinimumSize);
    Log_AddFormatW(L"\t最大バッファサイズ   : %d", s.MaximumSize);
    Log_AddFormatW(L"\t優先バッファサイズ   : %d", s.PreferredSize);
    Log_AddFormatW(L"\tバッファサイズの粒度 : %d", s.Granularity);
    Log_AddFormatW(L"\t使用するバッファサイズ : %d", s.BufferSize);
    return size > 0 ? 0 : -1;
}

// The sample type of output channel 0; -1 for a failed query or a type the table does not know.
int ReadSampleType()
{
    SOUND_ASIO_STATE& s = Asio();
    // These records ask createBuffers for output channels 0 and 1; the driver then puts into them
    // the buffer pointers that OnBufferSwitch uses.
    memset(s.BufferInfos, 0, sizeof(s.BufferInfos));
    for (int i = 0; i < 2; i++) {
        s.BufferInfos[i].IsInput = 0;
        s.BufferInfos[i].ChannelNum = i;
    }
    Log_AddFormatW(L"ASIOのチャンネル情報を取得します");
    K_ASIO_CHANNEL_INFO info{};
    info.Channel = 0;
    info.IsInput = 0;
    if (!AsioSucceeded(Driver()->getChannelInfo(&info))) return -1;
    if (info.Type < 0 || info.Type >= SAMPLE_TYPES || SampleTypes[info.Type].Name == nullptr) return -1;
    // Read from channel 0 and used for channel 1 as well. SetSampleRate and the buffer switch look
    // up their table row by it, so this step comes before them.
    s.SampleType = info.Type;
    s.Silent = SampleTypes[info.Type].Pcm ? 0 : 1;
    Log_AddFormatW(L"ASIOのチャンネル情報の取得に成功しました");
    Log_AddFormatW(L"\tフォーマットタイプ : %s", SampleTypes[info.Type].Name);
    return 0;
}

int SetSampleRate()
{
    const SOUND_OUTPUT_SETTINGS& o = SoundState.Output;
    K_ASIO_SAMPLE_RATE wanted = o.AsioOptionsGiven ? static_cast<double>(o.AsioSampleRate) : 44100.0;
    Log_AddFormatW(L"ASIOのサンプルレートを %dHz に設定します", static_cast<int>(wanted));
    // A refused rate is only logged, because the rate read back below is the one that is used.
    if (AsioSucceeded(Driver()->setSampleRate(wanted))) Log_AddFormatW(L"ASIOのサンプルレートの設定に成功しました");
    else Log_AddFormatW(L"ASIOのサンプルレートの設定に失敗しました");
    Log_AddFormatW(L"ASIOのサンプルレートを取得します");
    K_ASIO_SAMPLE_RATE rate = 0.0;
    // Written as a negated range so that a NaN fails too; the bounds keep the value within what
    // the cast to DWORD can hold.
    if (!AsioSucceeded(Driver()->getSampleRate(&rate)) || !(rate >= 1.0 && rate < 4294967296.0)) return -1;
    Log_AddFormatW(L"ASIOのサンプルレートの取得に成功しました");
    Log_AddFormatW(L"\tサンプルレート : %.3f", rate);
    const ASIO_SAMPLE_TYPE& t = SampleTypes[Asio().SampleType];
    WAVEFORMATEXTENSIBLE& f = Asio().Format;
    memset(&f, 0, sizeof(f));
    f.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    f.Format.nChannels = 2;
    f.Format.nSamplesPerSec = static_cast<DWORD>(rate);
    f.Format.wBitsPerSample = static_cast<WORD>(t.Bits);
    // Two channels of whole containers: 32 bits give 8 bytes, which at 48000 makes 384000 bytes a
    // second, even when only 24 bits are valid.
    f.Format.nBlockAlign = static_cast<WORD>(2 * t.Bits / 8);
    f.Format.nAvgBytesPerSec = f.Format.nSamplesPerSec * f.Format.nBlockAlign;
    f.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    f.Samples.wValidBitsPerSample = static_cast<WORD>(t.ValidBits);
    f.dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
    f.SubFormat = t.Float ? SUBTYPE_FLOAT : SUBTYPE_PCM;
    SOUND_SELF_MIXING_STATE& m = SoundState.SelfMixing;
    // The plain WAVEFORMATEX part has no room for valid bits, float or byte order, so the mixer
    // gets those in fields of their own.
    m.Format = f.Format;
    m.ValidBits = t.ValidBits;
    m.FloatOutput = t.Float;
    m.BigEndian = t.BigEndian;
    return 0;
}

} // namespace

int Sound_Platform_StartAsio()
{
    SOUND_ASIO_STATE& s = Asio();
    // Drops any loaded driver without releasing it, so a running output has to be ended before
    // this call. The zeroes also let Sound_Platform_EndAsio run after a failure at an early step.
    memset(&s, 0, sizeof(s));
    SoundState.SelfMixing.MixingOutputActive = 1;
    Log_AddTextW(L"ASIO の初期化を行います\n");
    if (!HasRegistryApi()) {
        Log_AddTextW(L"ASIO の使用に必要な API が使用できませんでした\n");
        return -1;
    }
    Log_IndentIncrease();
    ListDrivers();
    if (s.DriverCount == 0) return Fail(L"ASIOドライバがみつかりませんでした\n");
    if (LoadDriver() < 0) return Fail(L"ASIOドライバのロードに失敗しました\n");
    Log_AddFormatW(L"ASIOを初期化します");
    // init answers with a truth value, 0 for failure, so it is not tested with AsioSucceeded like
    // the calls after it.
    if (Driver()->init(WindowState.MainWindow) == 0) return Fail(L"ASIOの初期化に失敗しました\n");
    Log_AddFormatW(L"ASIOを初期化に成功しました");
    if (ChooseBufferSize() < 0) return Fail(L"ASIOの作成可能なバッファサイズの取得に失敗しました\n");
    if (ReadSampleType() < 0) return Fail(L"ASIOのチャンネル情報の取得に失敗しました\n");
    if (SetSampleRate() < 0) return Fail(L"ASIOのサンプルレートの取得に失敗しました\n");
    Log_AddFormatW(L"ASIOのバッファを作成します");
    // Kept in the state record because the driver goes on using the table after createBuffers
    // returns.
    s.Callbacks = K_ASIO_CALLBACKS{OnBufferSwitch, OnSampleRateChange, OnMessage, nullptr};
    if (!AsioSucceeded(Driver()->createBuffers(s.BufferInfos, 2, s.BufferSize, &s.Callbacks)))
        return Fail(L"ASIOのバッファー作成に失敗しました\n");
    // Set at once, so that a failure further down disposes of the buffers.
    s.BuffersMade = 1;
    Log_AddFormatW(L"ASIOのバッファの作成に成功しました");
    // Comes before the start, as the first buffer switch may arrive before start has returned.
    if (Sound_AllocMixingScratch(SampleTypes[s.SampleType].Float, s.BufferSize) < 0)
        return Fail(L"自前ミキシング作業用バッファの確保に失敗しました\n");
    // A marker that output is present, not a real object: it must not be dereferenced or released.
    // Sound_Platform_EndAsio clears it.
    SoundOutput.Object = reinterpret_cast<void*>(1);
    Log_AddFormatW(L"ASIOのサウンドの再生を開始します");
    if (!AsioSucceeded(Driver()->start())) return Fail(L"ASIOのサウンドの再生の開始に失敗しました\n");
    s.Started = 1;
    Log_IndentDecrease();
    Log_AddTextW(L"ASIO の初期化に成功しました\n");
    return 0;
}

// Stops, disposes and releases in that order, since the driver must not switch buffers that are
// gone; the flags leave out steps that were not reached. A second call finds a null driver and
// just clears the fields again.
int Sound_Platform_EndAsio()
{
    SOUND_ASIO_STATE& s = Asio();
    K_IASIO* driver = Driver();
    if (driver != nullptr) {
        if (s.Started) driver->stop();
        if (s.BuffersMade) driver->disposeBuffers();
        driver->Release();
    }
    s.Loaded[s.DriverIndex] = nullptr;
    s.Started = 0;
    s.BuffersMade = 0;
    SoundOutput.Object = nullptr;
    return 0;
}

} // namespace Harvo
