// Soft sounds: blocks of frames in memory behind "SoftSound" handles. Making
// (also players, whose buffer set-up lives in HvSoundSoftPlayer.cpp), whole
// loads through the sound converter, frame reads, PCM and float conversions,
// the spectrum with its per-size work tables in SoundState, the queries and
// saving as WAVE.
// Calls: HvASyncLoad, HvFile, HvHandle, HvPath, HvSound, HvSoundConvert,
// HvSoundLoad, HvSoundSoftPlayer, HvSystem, Windows/HvSoundWin,
// Windows/HvWindow.
#include "HvSound.h"
#include "HvCharName.h"
#include "HvFile.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvSystem.h"
#include "HvUseCLib.h"
#include "HvWindow.h"
#include "HvMath.h"

#include <cstring>

namespace Harvo {

namespace {

// Bounds on the transform size after GetSoftSoundSpectrumComplex has shortened it, where a power
// of two is also required. Sizes 16 to 65536 are 2^4 to 2^16, so SpectrumTableOf uses slots 3 to
// 15 of SoundState.SpectrumTables; raising the maximum needs a slot for the new size.
constexpr int SPECTRUM_MIN = 16;
constexpr int SPECTRUM_MAX = 65536;
constexpr int FULL_PATH_UNITS = 2048;

// Looks a record up without waiting for a load to end, so the make and load steps can use it on a
// handle that is still being filled. The type is checked before the cast, because the handle
// lookup itself yields no typed record.
SOFTSOUND_HANDLE_RECORD* RecordNoWait(int handle)
{
    if (!Handle_HasType(handle, HANDLE_TYPE_SOFTSOUND)) return nullptr;
    return reinterpret_cast<SOFTSOUND_HANDLE_RECORD*>(Handle_IsValid(handle));
}

// The counterpart of Sound_GetPlainSoftSound for players: a handle that holds a block of frames
// gives null here, and a player gives null there.
SOFTSOUND_HANDLE_RECORD* PlayerRecord(int handle)
{
    SOFTSOUND_HANDLE_RECORD* r = Sound_GetSoftSoundRecord(handle);
    return r != nullptr && r->IsPlayer ? r : nullptr;
}

// Formats a soft sound can hold: whole-byte PCM of 8 to 32 bits or 32-bit
// float, with a block alignment and byte rate that fit their fields.
bool IsSoftFormat(int channels, int bits, int rate, int isFloat)
{
    // Float samples have one width, so the bits the caller passed are ignored rather than refused.
    if (isFloat) bits = 32;
    if (channels < 1 || rate <= 0) return false;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    // The product is taken in 64 bits because an int product of a large channel count could
    // overflow and pass the test. 16-bit stereo at 44100 gives an alignment of 4 and 176400 bytes
    // a second. The limits are those of the WORD nBlockAlign and the DWORD nAvgBytesPerSec that
    // Sound_SetupSoftSound fills in.
    uint64_t align = static_cast<uint64_t>(channels) * static_cast<uint64_t>(bits / 8);
    return align <= 0xFFFF && align * static_cast<uint64_t>(rate) <= 0xFFFFFFFFull;
}

// The end of a make or load on a loader thread.
void FinishQueued(int handle, int result)
{
    SOFTSOUND_HANDLE_RECORD* r = RecordNoWait(handle);
    // The result is stored before the pending state ends, so that whoever sees the load finished
    // also sees how it ended. A failed handle is deleted last, since the two steps before still
    // need it.
    if (r != nullptr) r->Header.LoadResult = result;
    Handle_FinishPendingAsyncLoad(handle);
    if (result < 0) Handle_Delete(handle);
}

// The part of a make shared by the direct call and the loader callback. It does not delete the
// handle on failure; that is left to Sound_CreateSoftSound or FinishQueued. A formatOf of 0 or
// more overwrites the by-value channels, bits, rate and isFloat with those of the template, so the
// values passed in for them do not matter then.
int Sound_MakeSoftSoundBody(int handle, int isPlayer, int channels, int bits, int rate, int64_t count, int isFloat,
                            int formatOf)
{
    if (!Sound_Platform_IsOutputReady() || RecordNoWait(handle) == nullptr) return -1;
    // A template still loading is waited for (on the main thread).
    if (formatOf >= 0 && GetSoftSoundFormat(formatOf, &channels, &bits, &rate, &isFloat) < 0) return -1;
    return Sound_SetupSoftSound(handle, isPlayer, channels, bits, rate, isFloat, count);
}

// Reads the parameters back in the order and widths in which Sound_CreateSoftSound put them. The
// area carries no names, so a value added or moved on one side must be changed on the other too.
void Sound_MakeSoftSoundAsyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    int isPlayer = AsyncLoad_GetInt(area, &cursor);
    int channels = AsyncLoad_GetInt(area, &cursor);
    int bits = AsyncLoad_GetInt(area, &cursor);
    int rate = AsyncLoad_GetInt(area, &cursor);
    int64_t count = AsyncLoad_GetInt64(area, &cursor);
    int isFloat = AsyncLoad_GetInt(area, &cursor);
    int formatOf = AsyncLoad_GetInt(area, &cursor);
    FinishQueued(handle, Sound_MakeSoftSoundBody(handle, isPlayer, channels, bits, rate, count, isFloat, formatOf));
}

// Source stream of a load: the file through the file-access table, or a memory stream over the image.
struct LOAD_SOURCE {
    DATA_STREAM Stream;
    // After a successful OpenSource exactly one of File and Memory is set, and CloseSource uses
    // that to pick the way to close.
    uintptr_t File;
    MEMORY_STREAM* Memory;
};

// A path wins over an image when both are given. On -1 nothing is left open, so the caller returns
// without CloseSource.
int OpenSource(LOAD_SOURCE* source, const wchar_t* path, const void* image, size_t imageSize)
{
    // Zeroing first lets CloseSource tell the source that was opened from the one that was not.
    memset(source, 0, sizeof(*source));
    if (path != nullptr) {
        source->File = File_SourceOpen(path, 0, 1, 0);
        if (source->File == 0) return -1;
        source->Stream = DATA_STREAM{*File_GetFileStreamOps(), source->File};
        return 0;
    }
    if (image == nullptr) return -1;
    source->Memory = File_OpenMemoryStream(image, imageSize);
    if (source->Memory == nullptr) return -1;
    source->Stream = DATA_STREAM{*File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(source->Memory)};
    return 0;
}

void CloseSource(LOAD_SOURCE* source)
{
    if (source->File != 0) File_SourceClose(source->File);
    if (source->Memory != nullptr) File_CloseMemoryStream(reinterpret_cast<uintptr_t>(source->Memory));
}

// Decodes the whole source into a temporary block, sets the handle up from the format found, then
// copies the frames in. Like Sound_MakeSoftSoundBody it leaves a failed handle for its caller to
// delete.
int Sound_LoadSoftSoundBody(const SOUND_LOAD_PARAM* param, int handle, const wchar_t* path, const void* image,
                            size_t imageSize)
{
    if (!Sound_Platform_IsOutputReady() || RecordNoWait(handle) == nullptr) return -1;
    LOAD_SOURCE source;
    if (OpenSource(&source, path, image, imageSize) < 0) return -1;
    SOUND_CONVERT_STATE converter;
    memset(&converter, 0, sizeof(converter));
    // The converter is given the address of source.Stream, so source has to outlive it: below, the
    // converter is released first and the source closed after.
    if (SoundConvert_Setup(&converter, &source.Stream, param->DisabledDecoders, param->ConvertOption1,
                           param->ConvertOption2) < 0) {
        Log_AddTextW(L"ソフトサウンド用の音声ファイルのＰＣＭへの変換に失敗しました\n");
        CloseSource(&source);
        return -1;
    }
    WAVEFORMATEX format;
    void* data = nullptr;
    int64_t size = 0;
    int decoded = SoundConvert_DecodeAll(&converter, &format, &data, &size);
    SoundConvert_Release(&converter);
    CloseSource(&source);
    if (decoded < 0) {
        Log_AddTextW(L"ソフトサウンド用の音声ファイルを格納するメモリ領域の確保に失敗しました\n");
        return -1;
    }
    int isFloat = format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    int result = -1;
    // The alignment test comes first because the frame count is divided by it. The division drops
    // a trailing partial frame: 1003 bytes in 4-byte frames make 250 frames, and 1000 bytes are
    // copied. A format tag other than float is set up as PCM, and IsSoftFormat then decides
    // whether its width can be held.
    if (format.nBlockAlign != 0 &&
        Sound_SetupSoftSound(handle, 0, format.nChannels, format.wBitsPerSample,
                             static_cast<int>(format.nSamplesPerSec), isFloat, size / format.nBlockAlign) == 0) {
        SOFTSOUND_HANDLE_RECORD* r = RecordNoWait(handle);
        memcpy(r->Data, data, static_cast<size_t>(r->SampleCount * r->Format.nBlockAlign));
        result = 0;
    }
    // The decoded block belongs to this function and is freed whether or not the set-up succeeded,
    // as the handle has its own copy.
    Memory_Free(data);
    return result;
}

// Mirrors the Put calls of Sound_LoadSoftSoundWithParam. The path string is in the area only when
// hasPath is set, so reading it unconditionally would shift every later value.
void Sound_LoadSoftSoundAsyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    size_t size = 0;
    const void* param = AsyncLoad_GetBlock(area, &cursor, &size);
    int handle = AsyncLoad_GetInt(area, &cursor);
    int hasPath = AsyncLoad_GetInt(area, &cursor);
    const wchar_t* path = hasPath ? AsyncLoad_GetStringW(area, &cursor) : nullptr;
    // Only the image's address travels with the request, not its bytes, so the memory must stay
    // valid until the queued load has finished.
    const void* image = AsyncLoad_GetPointer(area, &cursor);
    size_t imageSize = static_cast<size_t>(AsyncLoad_GetSize(area, &cursor));
    int result = size == sizeof(SOUND_LOAD_PARAM)
                     ? Sound_LoadSoftSoundBody(static_cast<const SOUND_LOAD_PARAM*>(param), handle, path, image,
                                               imageSize)
                     : -1;
    FinishQueued(handle, result);
}

// Both sources come through here: a null path means the image is read. The public loaders
// therefore refuse a null argument before calling, so that a missing path is not taken for a
// memory load.
int LoadWithDefaults(const wchar_t* path, const void* image, size_t imageSize)
{
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    return Sound_LoadSoftSoundWithParam(&param, path, image, imageSize, System_GetAsyncLoadFlag());
}

// ---- Samples ----------------------------------------------------------------------------------

int32_t ReadLe24(const uint8_t* p)
{
    // Builds the value unsigned, then subtracts 2^24 when bit 23 is set. Bytes FF FF FF give
    // 0xFFFFFF - 0x1000000 = -1, and 00 00 80 give -8388608.
    int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    return v & 0x800000 ? v - 0x1000000 : v;
}

// One channel value of a frame as an integer and as a float; false for a depth soft sounds do not hold.
bool ReadValue(const WAVEFORMATEX& f, const uint8_t* p, int* integer, float* real)
{
    // The integer of a float sample is on the 16-bit scale, so 0.5 reads as 16384, while PCM
    // integers keep the scale of their own width. memcpy is used because a sample's address need
    // not be aligned for its type.
    if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
        float v;
        memcpy(&v, p, 4);
        *integer = static_cast<int>(v * 32768.0f);
        *real = v;
        return true;
    }
    switch (f.wBitsPerSample) {
    // 8-bit samples are unsigned with silence at 127, the same midpoint Sound_FloatToPcmValue
    // writes. 255 becomes 1.0, 127 becomes 0.0 and 0 becomes about -0.992.
    case 8:
        *integer = p[0];
        *real = (static_cast<float>(p[0]) - 127.0f) / 128.0f;
        return true;
    case 16: {
        int16_t v;
        memcpy(&v, p, 2);
        *integer = v;
        *real = static_cast<float>(v) / 32768.0f;
        return true;
    }
    case 24:
        *integer = ReadLe24(p);
        *real = static_cast<float>(*integer) / 8388608.0f;
        return true;
    case 32: {
        int32_t v;
        memcpy(&v, p, 4);
        *integer = v;
        *real = static_cast<float>(static_cast<double>(v) / 2147483648.0);
        return true;
    }
    default:
        return false;
    }
}

// Both channel values of a frame; a mono sound reads silence as its second.
int ReadFrame(int handle, int64_t index, int integer[2], float real[2])
{
    // Returns -1 for no usable sound or an index outside 0..SampleCount-1, 1 for a depth ReadValue
    // refuses, and 0 with both pairs filled. The two public readers report the 1 as success and
    // leave the caller's outputs untouched.
    SOFTSOUND_HANDLE_RECORD* r = Sound_GetPlainSoftSound(handle, 0);
    if (r == nullptr || index < 0 || index >= r->SampleCount) return -1;
    const WAVEFORMATEX& f = r->Format;
    const uint8_t* frame = static_cast<const uint8_t*>(r->Data) + index * f.nBlockAlign;
    if (!ReadValue(f, frame, &integer[0], &real[0])) return 1;
    if (f.nChannels > 1) {
        // The alignment divided by the channels is the width of one value: 6 / 2 = 3 bytes for
        // 24-bit stereo. Channels past the second are not read.
        ReadValue(f, frame + f.nBlockAlign / f.nChannels, &integer[1], &real[1]);
        return 0;
    }
    // Silence as an integer is 127 for unsigned 8-bit PCM and 0 for the other formats.
    integer[1] = f.wFormatTag == WAVE_FORMAT_PCM && f.wBitsPerSample == 8 ? 127 : 0;
    real[1] = 0.0f;
    return 0;
}

// The plain pair of a conversion: equal frame counts and channels.
bool ConversionPair(int source, int target, SOFTSOUND_HANDLE_RECORD** from, SOFTSOUND_HANDLE_RECORD** to)
{
    *from = Sound_GetPlainSoftSound(source, 1);
    *to = Sound_GetPlainSoftSound(target, 1);
    // The sample rates are not compared, so a conversion between different rates copies frame for
    // frame without resampling. Both records are looked up without waiting. Equal frame and
    // channel counts are what lets the callers walk the two blocks with one index.
    return *from != nullptr && *to != nullptr && (*from)->SampleCount == (*to)->SampleCount &&
           (*from)->Format.nChannels == (*to)->Format.nChannels;
}

// ---- Spectrum ---------------------------------------------------------------------------------

struct SPECTRUM_TABLE {
    // Three views into one allocation, which stays owned by SoundState. Complex holds n pairs of
    // real and imaginary parts, Magnitudes n / 2 results and Order n indices.
    float* Complex;
    float* Magnitudes;
    int* Order;
};

// The smallest k with 2^k >= n, which for the powers of two used here is the exact exponent: 1024
// gives 10.
int Log2Of(int n)
{
    int k = 0;
    while ((1 << k) < n) k++;
    return k;
}

// The work table of a transform of n points, built on first use; false without memory.
bool SpectrumTableOf(int n, SPECTRUM_TABLE* table)
{
    int bits = Log2Of(n);
    void*& slot = SoundState.SpectrumTables[bits - 1];
    if (slot == nullptr) {
        // For n = 1024 this is 8192 bytes of pairs, 2048 of results and 4096 of indices, 14336 in
        // all. The pointer arithmetic below and at the end of the function must follow this same
        // layout.
        size_t bytes = static_cast<size_t>(n) * 2 * sizeof(float) + static_cast<size_t>(n / 2) * sizeof(float) +
                       static_cast<size_t>(n) * sizeof(int);
        slot = Memory_Alloc(bytes, HV_HERE);
        if (slot == nullptr) return false;
        int* order = reinterpret_cast<int*>(static_cast<float*>(slot) + n * 2 + n / 2);
        order[0] = 0;
        // Builds the bit-reversed indices by doubling: each round copies the filled part and adds
        // the next lower bit. For n = 8 the list grows from 0 to 0 4, then 0 4 2 6, then 0 4 2 6 1
        // 5 3 7.
        for (int k = 1; k <= bits; k++) {
            int half = 1 << (k - 1);
            for (int i = 0; i < half; i++) order[half + i] = order[i] + (1 << (bits - k));
        }
    }
    table->Complex = static_cast<float*>(slot);
    table->Magnitudes = table->Complex + n * 2;
    table->Order = reinterpret_cast<int*>(table->Magnitudes + n / 2);
    return true;
}

// One input value of the transform: a channel, or both mixed (channel < 0).
float SpectrumInput(const WAVEFORMATEX& f, const uint8_t* frame, int channel)
{
    if (f.wFormatTag != WAVE_FORMAT_PCM) return 0.0f;
    if (f.wBitsPerSample == 8) {
        if (channel >= 0) return (static_cast<float>(frame[channel]) - 127.0f) / 128.0f;
        // Both samples are centred on 127 before they are added, and dividing by 256 instead of
        // 128 makes the sum an average. The mix reads a second channel, so mono sounds must arrive
        // with channel 0; GetSoftSoundSpectrumComplex sees to that.
        return (static_cast<float>(frame[0]) - 127.0f + static_cast<float>(frame[1]) - 127.0f) / 256.0f;
    }
    if (f.wBitsPerSample == 16) {
        int16_t v[2];
        memcpy(v, frame, channel >= 0 ? 0 : 4);
        if (channel >= 0) {
            memcpy(&v[0], frame + channel * 2, 2);
            return static_cast<float>(v[0]) / 32768.0f;
        }
        return (static_cast<float>(v[0]) + static_cast<float>(v[1])) / 65536.0f;
    }
    return 0.0f;
}

// Radix-2 decimation in frequency, in place; the bins come out in bit-reversed order.
void TransformInPlace(float* x, int n)
{
    // h is the distance between the two points of a butterfly and halves each pass. The angle
    // depends on i and h alone, so the groups are the innermost loop and share one sine and
    // cosine. With h = 1 the factor is 1 and no angle is computed.
    for (int h = n / 2; h >= 1; h /= 2) {
        for (int i = 0; i < h; i++) {
            float sine = 0.0f, cosine = 1.0f;
            if (h > 1) Math_SinCos(MATH_PI * static_cast<float>(i) / static_cast<float>(h), &sine, &cosine);
            for (int g = 0; g < n; g += 2 * h) {
                float* a = x + (g + i) * 2;
                float* b = x + (g + i + h) * 2;
                float dr = a[0] - b[0], di = a[1] - b[1];
                a[0] += b[0];
                a[1] += b[1];
                // The difference multiplied by cosine - i * sine, which makes this the forward
                // transform. dr and di were taken before a was overwritten, because both outputs
                // need the old values.
                b[0] = dr * cosine + di * sine;
                b[1] = di * cosine - dr * sine;
            }
        }
    }
}

// Re-bins count input bins into outCount outputs by area; shares below 1e-7 count as empty.
void Rebin(const float* in, int count, float* out, int outCount)
{
    // Each output is the average of the inputs it covers, weighted by overlap. Three bins into two
    // give a width of 1.5, so out[0] = (in[0] + 0.5 * in[1]) / 1.5. With more outputs than inputs,
    // neighbouring outputs repeat a bin. The b < count test keeps a rounded end from reading past
    // the input.
    double width = static_cast<double>(count) / outCount;
    for (int j = 0; j < outCount; j++) {
        double start = j * width, end = start + width, sum = 0.0;
        for (int b = static_cast<int>(start); b < count && b < end; b++) {
            double share = (b + 1 < end ? b + 1 : end) - (b > start ? b : start);
            if (share >= 1e-7) sum += share * in[b];
        }
        out[j] = static_cast<float>(sum / width);
    }
}

} // namespace

// ---- Internal operations ------------------------------------------------------------------------

SOFTSOUND_HANDLE_RECORD* Sound_GetPlainSoftSound(int handle, int noWait)
{
    SOFTSOUND_HANDLE_RECORD* r = noWait ? RecordNoWait(handle) : Sound_GetSoftSoundRecord(handle);
    // Players are refused because they are set up without a block of frames, and a negative
    // LoadResult marks a load that failed. With noWait set the lookup goes through RecordNoWait.
    return r != nullptr && !r->IsPlayer && r->Header.LoadResult >= 0 ? r : nullptr;
}

// The new handle, or -1; formatOf >= 0 takes channels, bits, rate and float from that soft sound.
int Sound_CreateSoftSound(int isPlayer, int channels, int bits, int rate, int64_t sampleCount, int isFloat,
                          int formatOf, int async)
{
    if (!SoundState.Started) return -1;
    Window_WaitWhileInactive();
    int handle = Handle_Create(HANDLE_TYPE_SOFTSOUND, 0, -1);
    if (handle == -1) return -1;
    // The asynchronous route returns the handle before it has a format or data. A later failure
    // cannot be returned from here, so FinishQueued deletes the handle on the loader side. A
    // request that could not be queued never reaches that callback, so the handle is deleted here.
    if (async) {
        int queued = Handle_QueueAsyncRequest(handle, Sound_MakeSoftSoundAsyncCallback, [&](uint8_t* a, int* c) {
            AsyncLoad_PutInt(a, c, handle);
            AsyncLoad_PutInt(a, c, isPlayer);
            AsyncLoad_PutInt(a, c, channels);
            AsyncLoad_PutInt(a, c, bits);
            AsyncLoad_PutInt(a, c, rate);
            AsyncLoad_PutInt64(a, c, sampleCount);
            AsyncLoad_PutInt(a, c, isFloat);
            AsyncLoad_PutInt(a, c, formatOf);
        });
        if (queued == 0) return handle;
        Handle_Delete(handle);
        return -1;
    }
    if (Sound_MakeSoftSoundBody(handle, isPlayer, channels, bits, rate, sampleCount, isFloat, formatOf) < 0) {
        Handle_Delete(handle);
        return -1;
    }
    return handle;
}

// Fills the format of an existing handle and gives it a block for its frames, whose contents are
// not initialised here. A player branches off once the format is set and ignores sampleCount.
int Sound_SetupSoftSound(int handle, int isPlayer, int channels, int bits, int rate, int isFloat,
                         int64_t sampleCount)
{
    SOFTSOUND_HANDLE_RECORD* r = RecordNoWait(handle);
    if (!SoundState.Started || r == nullptr || !IsSoftFormat(channels, bits, rate, isFloat)) return -1;
    r->IsPlayer = isPlayer;
    WAVEFORMATEX& f = r->Format;
    f.wFormatTag = isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    f.wBitsPerSample = static_cast<WORD>(isFloat ? 32 : bits);
    f.nChannels = static_cast<WORD>(channels);
    f.nSamplesPerSec = static_cast<DWORD>(rate);
    // IsSoftFormat has already shown that this and the byte rate fit their fields. It also rules
    // out zero channels and widths, so nBlockAlign is at least 1 and can be divided by below.
    f.nBlockAlign = static_cast<WORD>(channels * (f.wBitsPerSample / 8));
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    f.cbSize = 0;
    if (isPlayer) return Sound_SetupSoftSoundPlayer(r);
    uint64_t bytes = static_cast<uint64_t>(sampleCount) * f.nBlockAlign;
    // Dividing the limit instead of multiplying the count detects an overflow without causing one.
    // bytes may have wrapped by then, but it is used only when fits is true.
    bool fits = sampleCount >= 0 && static_cast<uint64_t>(sampleCount) <= SIZE_MAX / f.nBlockAlign;
    // An empty sound still gets one byte, so that a null Data means failure alone.
    r->Data = fits ? Memory_Alloc(bytes > 0 ? static_cast<size_t>(bytes) : 1, HV_HERE) : nullptr;
    if (r->Data == nullptr) {
        Log_AddTextW(L"ソフトハンドルの波形を格納するメモリ領域の確保に失敗しました in AddSoftSoundData");
        return -1;
    }
    // Set only once the block exists, since the readers use SampleCount as the bound for reading
    // Data.
    r->SampleCount = sampleCount;
    return 0;
}

int Sound_MakeSoftSound(int channels, int bits, int rate, int64_t sampleCount, int isFloat)
{
    return Sound_CreateSoftSound(0, channels, bits, rate, sampleCount, isFloat, -1, System_GetAsyncLoadFlag());
}

// The new handle, or -1. A path is made absolute for the loader thread; without one the image is read.
int Sound_LoadSoftSoundWithParam(const SOUND_LOAD_PARAM* param, const wchar_t* path, const void* image,
                                 size_t imageSize, int async)
{
    if (!SoundState.Started) return -1;
    Window_WaitWhileInactive();
    int handle = Handle_Create(HANDLE_TYPE_SOFTSOUND, 0, -1);
    if (handle == -1) return -1;
    if (async) {
        // A queued load may run after the current folder changed: it carries the absolute path.
        wchar_t fullPath[FULL_PATH_UNITS];
        // When no absolute path can be made, the path is queued as given and the load itself
        // decides whether it opens.
        if (path != nullptr && File_MakeAbsolutePathW(path, fullPath, sizeof(fullPath), nullptr) < 0)
            String_CopyBoundedW(fullPath, sizeof(fullPath), path);
        const wchar_t* usedPath = path != nullptr ? fullPath : nullptr;
        int queued = Handle_QueueAsyncRequest(handle, Sound_LoadSoftSoundAsyncCallback, [&](uint8_t* a, int* c) {
            // The settings are copied into the request as a block, so the caller's param, a local
            // in LoadWithDefaults, may be gone when the load runs. The callback checks the size of
            // the block before it uses it.
            AsyncLoad_PutBlock(a, c, param, sizeof(*param));
            AsyncLoad_PutInt(a, c, handle);
            AsyncLoad_PutInt(a, c, usedPath != nullptr);
            if (usedPath != nullptr) AsyncLoad_PutStringW(a, c, usedPath);
            AsyncLoad_PutPointer(a, c, image);
            AsyncLoad_PutSize(a, c, imageSize);
        });
        if (queued == 0) return handle;
        Handle_Delete(handle);
        return -1;
    }
    if (Sound_LoadSoftSoundBody(param, handle, path, image, imageSize) < 0) {
        Handle_Delete(handle);
        return -1;
    }
    return handle;
}

// Every channel of every frame converts; 8- to 32-bit sources.
int Sound_CopySoftSoundPcmToFloat(int source, int target)
{
    SOFTSOUND_HANDLE_RECORD *from, *to;
    // The target must already exist with the same frame and channel counts; nothing is allocated
    // or resized here.
    if (!ConversionPair(source, target, &from, &to)) return -1;
    if (from->Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT || to->Format.wFormatTag != WAVE_FORMAT_IEEE_FLOAT) return -1;
    int64_t values = from->SampleCount * from->Format.nChannels;
    int size = from->Format.wBitsPerSample / 8;
    const uint8_t* in = static_cast<const uint8_t*>(from->Data);
    float* out = static_cast<float*>(to->Data);
    int integer;
    // Samples are interleaved, so one run over frames times channels covers them all. ReadValue
    // fills the integer as well, which is not needed here.
    for (int64_t i = 0; i < values; i++) ReadValue(from->Format, in + i * size, &integer, &out[i]);
    return 0;
}

// trunc(v * scale + offset) in single precision, saturated to low..high.
int64_t Sound_SaturateSample(float v, float scale, float offset, int64_t low, int64_t high)
{
    float product = v * scale + offset;
    // Written as a negated comparison so that NaN, which compares false, also lands on low instead
    // of reaching the cast.
    if (!(product > static_cast<float>(low))) return low;
    // INT32_MAX rounds up to 2147483648.0 as a float. Returning the integer high at or above that
    // keeps the cast below from producing a value one too large: 1.0 at 32 bits gives 2147483647.
    if (product >= static_cast<float>(high)) return high;
    return static_cast<int64_t>(product);
}

// Stores a PCM value of the width's own range (unsigned for 8 bits), clamped; false for other widths.
bool Sound_WritePcmSample(uint8_t* out, int bits, int64_t v)
{
    // Clamping happens on the 64-bit value before it is narrowed, because a plain cast would wrap:
    // 40000 stored in 16 bits becomes 32767, not a negative sample.
    auto clamp = [v](int64_t low, int64_t high) { return v < low ? low : v > high ? high : v; };
    switch (bits) {
    case 8:
        out[0] = static_cast<uint8_t>(clamp(0, 255));
        return true;
    case 16: {
        int16_t s = static_cast<int16_t>(clamp(-32768, 32767));
        memcpy(out, &s, 2);
        return true;
    }
    case 24: {
        int32_t s = static_cast<int32_t>(clamp(-8388608, 8388607));
        out[0] = static_cast<uint8_t>(s);
        out[1] = static_cast<uint8_t>(s >> 8);
        out[2] = static_cast<uint8_t>(s >> 16);
        return true;
    }
    case 32: {
        int32_t s = static_cast<int32_t>(clamp(INT32_MIN, INT32_MAX));
        memcpy(out, &s, 4);
        return true;
    }
    default:
        return false;
    }
}

// The PCM value of a float sample for the width: -1..1 to its range, clamped.
int64_t Sound_FloatToPcmValue(float v, int bits)
{
    switch (bits) {
    case 8:
        // The offset of 127 is the 8-bit silence level: 0.0 gives 127, 0.5 gives 191, 1.0 gives
        // 255, and -1.0 would be -1 and is raised to 0.
        return Sound_SaturateSample(v, 128.0f, 127.0f, 0, 255);
    case 16:
        return Sound_SaturateSample(v, 32768.0f, 0.0f, -32768, 32767);
    case 24:
        return Sound_SaturateSample(v, 8388608.0f, 0.0f, -8388608, 8388607);
    default:
        return Sound_SaturateSample(v, 2147483648.0f, 0.0f, INT32_MIN, INT32_MAX);
    }
}

int Sound_CopySoftSoundFloatToPcm(int source, int target)
{
    SOFTSOUND_HANDLE_RECORD *from, *to;
    if (!ConversionPair(source, target, &from, &to)) return -1;
    // Only float to PCM is taken. Two PCM sounds or two float sounds are refused here and belong
    // to Sound_CopySoftSoundData.
    if (from->Format.wFormatTag == WAVE_FORMAT_PCM || to->Format.wFormatTag != WAVE_FORMAT_PCM) return -1;
    int64_t values = from->SampleCount * from->Format.nChannels;
    int bits = to->Format.wBitsPerSample, size = bits / 8;
    const float* in = static_cast<const float*>(from->Data);
    uint8_t* out = static_cast<uint8_t*>(to->Data);
    for (int64_t i = 0; i < values; i++) Sound_WritePcmSample(out + i * size, bits, Sound_FloatToPcmValue(in[i], bits));
    return 0;
}

int Sound_CopySoftSoundData(int source, int target)
{
    SOFTSOUND_HANDLE_RECORD *from, *to;
    if (!ConversionPair(source, target, &from, &to)) return -1;
    // With equal widths, tags and channel counts the frames have the same size on both sides, so
    // the source's byte count also fits the target.
    if (from->Format.wBitsPerSample != to->Format.wBitsPerSample || from->Format.wFormatTag != to->Format.wFormatTag)
        return -1;
    memcpy(to->Data, from->Data, static_cast<size_t>(from->SampleCount * from->Format.nBlockAlign));
    return 0;
}

// Each slot is cleared after it is freed, so a second call does nothing and a later spectrum
// builds its table anew. Pointers taken earlier from SpectrumTableOf are invalid after this.
void Sound_FreeSpectrumTables()
{
    for (void*& table : SoundState.SpectrumTables) {
        if (table != nullptr) Memory_Free(table);
        table = nullptr;
    }
}

// ---- Making ----------------------------------------------------------------------------------------

#define HV_SOFT_MAKER(NAME, CHANNELS, BITS, RATE)                                                         \
    int MakeSoftSound##NAME(int64_t sampleCount)                                                          \
    {                                                                                                     \
        return Sound_CreateSoftSound(0, CHANNELS, BITS, RATE, sampleCount, 0, -1, System_GetAsyncLoadFlag()); \
    }                                                                                                     \
    int CreateSoftSoundPlayer##NAME()                                                                     \
    {                                                                                                     \
        return Sound_CreateSoftSound(1, CHANNELS, BITS, RATE, 0, 0, -1, System_GetAsyncLoadFlag());       \
    }

// Each line defines two functions, a maker that takes a frame count and a player creator, both
// PCM. The arguments after the name are channels, bits and rate.
HV_SOFT_MAKER(Mono16Bit22050Hz, 1, 16, 22050)
HV_SOFT_MAKER(Mono16Bit44100Hz, 1, 16, 44100)
HV_SOFT_MAKER(Mono8Bit22050Hz, 1, 8, 22050)
HV_SOFT_MAKER(Mono8Bit44100Hz, 1, 8, 44100)
HV_SOFT_MAKER(Stereo16Bit22050Hz, 2, 16, 22050)
HV_SOFT_MAKER(Stereo16Bit44100Hz, 2, 16, 44100)
HV_SOFT_MAKER(Stereo8Bit22050Hz, 2, 8, 22050)
HV_SOFT_MAKER(Stereo8Bit44100Hz, 2, 8, 44100)
#undef HV_SOFT_MAKER

int MakeSoftSoundWithFormatOf(int softSound, int64_t sampleCount)
{
    // A negative handle has to stop here: further down a negative formatOf means that there is no
    // template. The zeros passed for channels, bits and rate are replaced by the template's
    // values.
    if (softSound < 0) return -1;
    return Sound_CreateSoftSound(0, 0, 0, 0, sampleCount, 0, softSound, System_GetAsyncLoadFlag());
}

int CreateSoftSoundPlayerWithFormatOf(int softSound)
{
    if (softSound < 0) return -1;
    return Sound_CreateSoftSound(1, 0, 0, 0, 0, 0, softSound, System_GetAsyncLoadFlag());
}

int CreateSoftSoundPlayer(int channels, int bits, int rate)
{
    return Sound_CreateSoftSound(1, channels, bits, rate, 0, 0, -1, System_GetAsyncLoadFlag());
}

// ---- Loading ---------------------------------------------------------------------------------------

int CreateSoftSoundFromFileW(const wchar_t* path)
{
    if (path == nullptr) return -1;
    return LoadWithDefaults(path, nullptr, 0);
}

int CreateSoftSoundFromFile(const char* path)
{
    return CharCode_CallWithWide(path, [](const wchar_t* w) { return CreateSoftSoundFromFileW(w); });
}

int CreateSoftSoundFromFileLen(const char* path, size_t length)
{
    return CharCode_CallWithWideLen(path, length, [](const wchar_t* w) { return CreateSoftSoundFromFileW(w); });
}

int CreateSoftSoundFromMemImage(const void* image, size_t size)
{
    if (image == nullptr) return -1;
    return LoadWithDefaults(nullptr, image, size);
}

// ---- Samples ---------------------------------------------------------------------------------------

int ReadSoftSoundSample(int handle, int64_t index, int* channel0, int* channel1)
{
    int integer[2];
    float real[2];
    int result = ReadFrame(handle, index, integer, real);
    if (result != 0) return result < 0 ? -1 : 0;
    if (channel0 != nullptr) *channel0 = integer[0];
    if (channel1 != nullptr) *channel1 = integer[1];
    return 0;
}

int ReadSoftSoundSampleF(int handle, int64_t index, float* channel0, float* channel1)
{
    int integer[2];
    float real[2];
    int result = ReadFrame(handle, index, integer, real);
    if (result != 0) return result < 0 ? -1 : 0;
    if (channel0 != nullptr) *channel0 = real[0];
    if (channel1 != nullptr) *channel1 = real[1];
    return 0;
}

// ---- Spectrum --------------------------------------------------------------------------------------

int GetSoftSoundSpectrumComplex(int handle, int channel, int64_t first, int frameCount, float* values,
                                float* second, int valueCount)
{
    // Takes values, and second if given, as outputs of valueCount floats. Refusals on the next
    // line leave them untouched; later ones leave them zeroed.
    SOFTSOUND_HANDLE_RECORD* r = Sound_GetPlainSoftSound(handle, 1);
    if (r == nullptr || values == nullptr || valueCount <= 0 || first >= r->SampleCount) return -1;
    memset(values, 0, sizeof(float) * static_cast<size_t>(valueCount));
    if (second != nullptr) memset(second, 0, sizeof(float) * static_cast<size_t>(valueCount));
    if (first < 0) first = 0;
    // Near the end of the sound the window is halved until it fits: 1024 frames asked for with 300
    // left become 512, then 256. The number of outputs stays valueCount, so the final step spreads
    // the fewer bins over them.
    int n = frameCount;
    while (n > SPECTRUM_MIN && first + n > r->SampleCount) n /= 2;
    if (first + n > r->SampleCount) return -1;
    // Checked on the shortened size, as the transform and its index table work for powers of two
    // alone. 1000 frames that fit are refused, since 1000 & 999 is not zero.
    if (n < SPECTRUM_MIN || n > SPECTRUM_MAX || (n & (n - 1)) != 0) return -1;
    const WAVEFORMATEX& f = r->Format;
    if (channel >= 2 || (channel >= f.nChannels)) return -1;
    // A negative channel asks for a mix of two channels, which a mono frame does not have.
    if (f.nChannels == 1 && channel < 0) channel = 0;
    SPECTRUM_TABLE table;
    if (!SpectrumTableOf(n, &table)) return -1;
    const uint8_t* frame = static_cast<const uint8_t*>(r->Data) + first * f.nBlockAlign;
    for (int i = 0; i < n; i++, frame += f.nBlockAlign) {
        // The signal is real, so each imaginary part starts at zero. It has to be written every
        // time because the table still holds the results of the previous call.
        table.Complex[i * 2] = SpectrumInput(f, frame, channel);
        table.Complex[i * 2 + 1] = 0.0f;
    }
    TransformInPlace(table.Complex, n);
    // Into natural order, so that the parts can be compacted in place.
    for (int i = 0; i < n; i++) {
        int j = table.Order[i];
        // The index list is its own inverse, so every pair comes up twice. Swapping only when i <
        // j keeps the second visit from undoing the first.
        if (i >= j) continue;
        float* x = table.Complex;
        float re = x[i * 2], im = x[i * 2 + 1];
        x[i * 2] = x[j * 2];
        x[i * 2 + 1] = x[j * 2 + 1];
        x[j * 2] = re;
        x[j * 2 + 1] = im;
    }
    int half = n / 2;
    // A real signal mirrors its upper bins in the lower ones, so only n / 2 are kept. A sine of
    // amplitude 1 that falls exactly on a bin sums to n / 2 there, which this factor brings back
    // to 1.
    float scale = 1.0f / static_cast<float>(half);
    float* real = table.Magnitudes;
    // The imaginary parts are packed into the front of the pairs they are read from. Both parts of
    // pair k are read before slot k is written, and slot k never lies beyond pair k, so no unread
    // value is overwritten.
    float* imaginary = table.Complex;
    for (int k = 0; k < half; k++) {
        float re = table.Complex[k * 2] * scale, im = table.Complex[k * 2 + 1] * scale;
        // With second given, values receives the real part and second the imaginary part; without
        // it, values receives the magnitude.
        real[k] = second != nullptr ? re : Math_Sqrt(re * re + im * im);
        imaginary[k] = im;
    }
    if (valueCount == half) {
        memcpy(values, real, sizeof(float) * static_cast<size_t>(half));
        if (second != nullptr) memcpy(second, imaginary, sizeof(float) * static_cast<size_t>(half));
        return 0;
    }
    Rebin(real, half, values, valueCount);
    if (second != nullptr) Rebin(imaginary, half, second, valueCount);
    return 0;
}

int GetSoftSoundSpectrum(int handle, int channel, int64_t first, int frameCount, float* values, int valueCount)
{
    return GetSoftSoundSpectrumComplex(handle, channel, first, frameCount, values, nullptr, valueCount);
}

// ---- Saving ----------------------------------------------------------------------------------------

int SaveSoftSoundAsWaveFileW(int handle, const wchar_t* path)
{
    SOFTSOUND_HANDLE_RECORD* r = Sound_GetPlainSoftSound(handle, 0);
    if (r == nullptr || path == nullptr) return -1;
    WAVEFORMATEX f{};
    f.wFormatTag = r->Format.wFormatTag;
    f.nChannels = r->Format.nChannels;
    f.nSamplesPerSec = r->Format.nSamplesPerSec;
    f.wBitsPerSample = r->Format.wBitsPerSample;
    // Header and data size are both worked out from this alignment, which equals the one
    // Sound_SetupSoftSound stored, so the size written matches the block in memory.
    f.nBlockAlign = static_cast<WORD>(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    uint64_t dataSize = static_cast<uint64_t>(r->SampleCount) * f.nBlockAlign;
    uint8_t header[SOUND_WAVE_HEADER_MAX];
    uint32_t headerSize = Sound_WriteWaveHeader(header, &f, SOUND_WAVE_FORMAT_BYTES, dataSize);
    HANDLE file = File_CreateWriteFile(path);
    if (file == nullptr) return -1;
    // The samples are written only after the header succeeded, and the file is closed on either
    // outcome.
    int result = File_WriteData(file, header, headerSize, nullptr) == 0 &&
                         File_WriteData(file, r->Data, dataSize, nullptr) == 0
                     ? 0
                     : -1;
    File_CloseWriteFile(file);
    return result;
}

int SaveSoftSoundAsWaveFile(int handle, const char* path)
{
    return CharCode_CallWithWide(path, [&](const wchar_t* w) { return SaveSoftSoundAsWaveFileW(handle, w); });
}

int SaveSoftSoundAsWaveFileLen(int handle, const char* path, size_t length)
{
    return CharCode_CallWithWideLen(path, length,
                                    [&](const wchar_t* w) { return SaveSoftSoundAsWaveFileW(handle, w); });
}

// ---- Queries ---------------------------------------------------------------------------------------

void* GetSoftSoundDataPointer(int handle)
{
    if (!HandleTypes[HANDLE_TYPE_SOFTSOUND].Registered) return nullptr;
    // Does not wait for a load in progress. The pointer is to the sound's own block, not a copy,
    // so writes through it change the sound.
    SOFTSOUND_HANDLE_RECORD* r = Sound_GetPlainSoftSound(handle, 1);
    return r != nullptr ? r->Data : nullptr;
}

// Refuses players, which have their own query below. It also supplies the template format for
// Sound_MakeSoftSoundBody. Each output may be null when the caller does not need it.
int GetSoftSoundFormat(int handle, int* channels, int* bits, int* rate, int* isFloat)
{
    SOFTSOUND_HANDLE_RECORD* r = Sound_GetPlainSoftSound(handle, 0);
    if (r == nullptr) return -1;
    if (channels != nullptr) *channels = r->Format.nChannels;
    if (bits != nullptr) *bits = r->Format.wBitsPerSample;
    if (rate != nullptr) *rate = static_cast<int>(r->Format.nSamplesPerSec);
    if (isFloat != nullptr) *isFloat = r->Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    return 0;
}

int GetSoftSoundPlayerFormat(int handle, int* channels, int* bits, int* rate)
{
    SOFTSOUND_HANDLE_RECORD* r = PlayerRecord(handle);
    if (r == nullptr) return -1;
    if (channels != nullptr) *channels = r->Format.nChannels;
    if (bits != nullptr) *bits = r->Format.wBitsPerSample;
    if (rate != nullptr) *rate = static_cast<int>(r->Format.nSamplesPerSec);
    return 0;
}

int64_t GetSoftSoundSampleCount(int handle)
{
    SOFTSOUND_HANDLE_RECORD* r = Sound_GetPlainSoftSound(handle, 0);
    // -1 marks a handle that is no plain soft sound, whereas 0 is a valid sound without frames.
    return r != nullptr ? r->SampleCount : -1;
}

} // namespace Harvo
