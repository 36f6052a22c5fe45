// The platform decoders of the converter: the Media Foundation back-end on
// the WAVE and Vorbis fixtures (only it allowed, converter flags -65), its
// output compared with the direct decode of the same bytes, its seeks, its
// byte stream on its own, and a stand-in platform reader that stalls; and the
// memory-block back-end a decoder that runs to the end fills, read and
// seeked through the converter's front end.
// What Media Foundation under this Wine cannot decode is skipped, saying so.
#include "HvSoundTestWave.h"
#include "HvTestOgg.h"

#include "Harvo.h"
#include "HvMediaFoundationWin.h"
#include "HvMemory.h"
#include "HvMovie.h"
#include "HvSoundConvert.h"
#include "HvWinAPI.h"

#include <gtest/gtest.h>

#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <cstdlib>
#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

constexpr int ONLY_MEDIA_FOUNDATION = -65;

using Converter = SoundConverter;

// The largest difference between the two, over the length of the shorter.
int MaxDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

using MediaFoundation = StartedLibrary;

// A COM object of a test: the test keeps one reference, and Unused is set
// when the library has dropped all of its own (the platform may drop them
// late, on a thread of its own).
template <typename Interface>
class TestObject : public Interface {
public:
    virtual ~TestObject() { CloseHandle(Unused); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        *object = nullptr;
        if (id != __uuidof(IUnknown) && id != __uuidof(Interface)) return E_NOINTERFACE;
        AddRef();
        *object = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&References)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG count = InterlockedDecrement(&References);
        if (count == 1) SetEvent(Unused);
        return static_cast<ULONG>(count);
    }

    volatile LONG References = 1;
    HANDLE Unused = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

// What a stand-in platform reader does once armed, after the converter's set-up.
enum class Stall { ReadNeverAnswers, SeekNeverAnswers, EmptySamplesForEver, GapsForEver };

constexpr GUID AUDIO_CHANNELS = {0x37e48bf5, 0x645e, 0x4c5b, {0x89, 0xde, 0xad, 0xa9, 0xe2, 0x9b, 0x69, 0x6a}};
constexpr GUID AUDIO_RATE = {0x5faeeae7, 0x0290, 0x4c31, {0x9e, 0x8a, 0xc5, 0x34, 0xf6, 0x8d, 0x9d, 0xba}};
constexpr GUID AUDIO_BYTES_PER_SECOND = {0x1aab75c8, 0xcfef, 0x451c, {0xab, 0x95, 0xac, 0x03, 0x4b, 0x8e, 0x17, 0x31}};
constexpr GUID AUDIO_BLOCK = {0x322de230, 0x9eeb, 0x43bd, {0xab, 0x7a, 0xff, 0x41, 0x22, 0x51, 0x54, 0x1d}};
constexpr GUID AUDIO_BITS = {0xf2deb57f, 0x40fa, 0x4764, {0xaa, 0x33, 0xed, 0x4f, 0x2d, 0x1f, 0xf6, 0x69}};
constexpr GUID AUDIO_MAJOR = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID AUDIO_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// A platform reader of one second of 16-bit mono PCM at 44100 Hz: it opens
// and settles as a real one does, then reads and seeks as its stall says; a
// call that never answers waits until the test lets it go.
class StallingReader : public TestObject<IMFSourceReader> {
public:
    explicit StallingReader(Stall stall) : How(stall)
    {
        LetGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (SUCCEEDED(WinAPI.MFCreateMediaType(&Type))) {
            Type->SetGUID(MF_KEY_MAJOR_TYPE, AUDIO_MAJOR);
            Type->SetGUID(MF_KEY_SUBTYPE, AUDIO_PCM);
            Type->SetUINT32(AUDIO_CHANNELS, 1);
            Type->SetUINT32(AUDIO_RATE, 44100);
            Type->SetUINT32(AUDIO_BYTES_PER_SECOND, 88200);
            Type->SetUINT32(AUDIO_BLOCK, 2);
            Type->SetUINT32(AUDIO_BITS, 16);
        }
        auto proc = [](const char* name) {
            return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(WinAPI.MfPlatModule), name));
        };
        CreateSample = reinterpret_cast<decltype(CreateSample)>(proc("MFCreateSample"));
        CreateBuffer = reinterpret_cast<decltype(CreateBuffer)>(proc("MFCreateMemoryBuffer"));
    }
    ~StallingReader() override
    {
        if (Type != nullptr) Type->Release();
        CloseHandle(LetGo);
    }
    bool Usable() const { return Type != nullptr && CreateSample != nullptr && CreateBuffer != nullptr; }

    HRESULT STDMETHODCALLTYPE GetStreamSelection(DWORD, BOOL* selected) override
    {
        *selected = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetStreamSelection(DWORD, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetNativeMediaType(DWORD, DWORD, IMFMediaType** type) override
    {
        return GetCurrentMediaType(0, type);
    }
    HRESULT STDMETHODCALLTYPE GetCurrentMediaType(DWORD, IMFMediaType** type) override
    {
        Type->AddRef();
        *type = Type;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCurrentMediaType(DWORD, DWORD*, IMFMediaType*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(REFGUID, REFPROPVARIANT) override
    {
        if (Armed && How == Stall::SeekNeverAnswers) WaitForSingleObject(LetGo, INFINITE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReadSample(DWORD, DWORD, DWORD*, DWORD* flags, LONGLONG* time, IMFSample** sample) override
    {
        *flags = 0;
        *time = 0;
        *sample = nullptr;
        if (!Armed) return S_OK;
        if (How == Stall::ReadNeverAnswers || How == Stall::SeekNeverAnswers) {
            WaitForSingleObject(LetGo, INFINITE);
            return E_FAIL;
        }
        if (How == Stall::GapsForEver) {
            *flags = MF_SOURCE_READERF_STREAMTICK;
            return S_OK;
        }
        IMFMediaBuffer* buffer = nullptr;
        if (FAILED(CreateSample(sample)) || FAILED(CreateBuffer(16, &buffer))) return E_OUTOFMEMORY;
        buffer->SetCurrentLength(0);
        (*sample)->AddBuffer(buffer);
        buffer->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Flush(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetServiceForStream(DWORD, REFGUID, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPresentationAttribute(DWORD, REFGUID, PROPVARIANT* value) override
    {
        value->vt = VT_UI8;
        value->uhVal.QuadPart = 10000000;
        return S_OK;
    }

    Stall How;
    volatile LONG Armed = 0;
    HANDLE LetGo;
    IMFMediaType* Type = nullptr;
    HRESULT(WINAPI* CreateSample)(IMFSample**) = nullptr;
    HRESULT(WINAPI* CreateBuffer)(DWORD, IMFMediaBuffer**) = nullptr;
};

StallingReader* CurrentStallingReader = nullptr;

HRESULT WINAPI MakeStallingReader(IMFByteStream*, IMFAttributes*, IMFSourceReader** reader)
{
    CurrentStallingReader->AddRef();
    *reader = CurrentStallingReader;
    return S_OK;
}

// A platform reader of ten samples of 441 frames, each frame holding its own
// index: its third read fails once, and after a seek it starts with the
// sample before the one holding the target, as readers that preroll do.
class FailingOnceReader : public StallingReader {
public:
    FailingOnceReader() : StallingReader(Stall::GapsForEver) {}
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(REFGUID, REFPROPVARIANT position) override
    {
        int64_t at = position.hVal.QuadPart / SAMPLE_UNITS;
        Next = at > 0 ? at - 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReadSample(DWORD, DWORD, DWORD*, DWORD* flags, LONGLONG* time, IMFSample** sample) override
    {
        *flags = 0;
        *time = 0;
        *sample = nullptr;
        if (!Armed) return S_OK;
        if (++Reads == 3) return E_FAIL;
        if (Next >= SAMPLES) {
            *flags = MF_SOURCE_READERF_ENDOFSTREAM;
            return S_OK;
        }
        IMFMediaBuffer* buffer = nullptr;
        if (FAILED(CreateSample(sample)) || FAILED(CreateBuffer(FRAMES * 2, &buffer))) return E_OUTOFMEMORY;
        BYTE* data = nullptr;
        buffer->Lock(&data, nullptr, nullptr);
        for (int i = 0; i < FRAMES; i++) reinterpret_cast<int16_t*>(data)[i] = static_cast<int16_t>(Next * FRAMES + i);
        buffer->Unlock();
        buffer->SetCurrentLength(FRAMES * 2);
        (*sample)->AddBuffer(buffer);
        buffer->Release();
        *time = Next * SAMPLE_UNITS;
        Next++;
        return S_OK;
    }

    static constexpr int FRAMES = 441;
    static constexpr int64_t SAMPLES = 10;
    static constexpr int64_t SAMPLE_UNITS = 100000;
    int64_t Next = 0;
    int Reads = 0;
};

} // namespace

// A WAVE image decoded by Media Foundation alone gives the file's own samples:
// format, length, a whole decode, and pieces after seeks into the middle.
TEST_F(MediaFoundation, WaveComesOutAsStored)
{
    std::vector<int16_t> samples = ToneSamples(48000, 2, 48000, 441.0);
    std::vector<uint8_t> image = Stereo16Wave(samples, 48000);
    Converter c(image, ONLY_MEDIA_FOUNDATION);
    if (c.Result != 0) GTEST_SKIP() << "Media Foundation under this Wine does not read WAVE";
    EXPECT_EQ(c.State.Kind, SOUND_CONVERT_KIND_MF);
    WAVEFORMATEX f{};
    SoundConvert_GetOutFormat(&c.State, &f);
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.nSamplesPerSec, 48000u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(c.State.ConvertBufferSize, 4096);
    EXPECT_EQ(SoundConvert_GetTotalBytes(&c.State), 192000);
    std::vector<int16_t> whole = c.DecodeSamples();
    ASSERT_EQ(whole.size(), samples.size());
    EXPECT_LE(MaxDifference(whole, samples), 1);
    for (uint64_t at : {12000ull, 30011ull, 0ull}) {
        SCOPED_TRACE(at);
        ASSERT_EQ(SoundConvert_SeekToSample(&c.State, at), 0);
        std::vector<int16_t> piece = c.ReadSamples(2000);
        ASSERT_EQ(piece.size(), 2000u);
        std::vector<int16_t> want(samples.begin() + static_cast<long>(2 * at),
                                  samples.begin() + static_cast<long>(2 * at + 2000));
        EXPECT_LE(MaxDifference(piece, want), 1);
    }
}

// A Vorbis file through Media Foundation against vorbisfile's decode of the same bytes.
TEST_F(MediaFoundation, VorbisMatchesTheDirectDecode)
{
    std::vector<uint8_t> file = EncodeVorbis(ToneSamples(22050, 2, 44100, 330.0), 2, 44100);
    std::vector<int16_t> reference = DecodeVorbisReference(file);
    ASSERT_FALSE(reference.empty());
    Converter c(file, ONLY_MEDIA_FOUNDATION);
    if (c.Result != 0) GTEST_SKIP() << "Media Foundation under this Wine does not read Ogg Vorbis";
    EXPECT_EQ(c.State.Kind, SOUND_CONVERT_KIND_MF);
    std::vector<int16_t> whole = c.DecodeSamples();
    ASSERT_GE(whole.size() + 2 * 2048, reference.size()) << "no more than a block short";
    EXPECT_LE(MaxDifference(whole, reference), 1);
}

// The same WAVE loaded as a sound handle with only Media Foundation allowed
// holds the samples, and broken data is refused without a leak.
TEST_F(MediaFoundation, SoundHandlesLoadThroughItAndBrokenDataFails)
{
    std::vector<int16_t> samples = ToneSamples(11025, 2, 44100, 500.0);
    std::vector<uint8_t> image = Stereo16Wave(samples);
    ASSERT_EQ(SetSoundCreateDisabledDecoders(ONLY_MEDIA_FOUNDATION), 0);
    int h = CreateSoundHandleFromMemImage(image.data(), image.size(), 1);
    std::vector<uint8_t> noise = PatternBytes(5000, 7);
    int bad = CreateSoundHandleFromMemImage(noise.data(), noise.size(), 1);
    SetSoundCreateDisabledDecoders(0);
    EXPECT_EQ(bad, -1);
    if (h == -1) GTEST_SKIP() << "Media Foundation under this Wine does not read WAVE";
    EXPECT_EQ(GetSoundHandleTotalSamples(h), 11025);
    const SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(h, 0);
    ASSERT_NE(r, nullptr);
    const int16_t* pcm = static_cast<const int16_t*>(r->Buffers[0].WaveData->Data);
    EXPECT_LE(MaxDifference(std::vector<int16_t>(pcm, pcm + samples.size()), samples), 1);
}

namespace {

// Records the read the byte stream completes, without ending it.
// The callback of one read (the platform's work queue may drop its last
// reference after the test has seen the read done).
class ReadDone : public TestObject<IMFAsyncCallback> {
public:
    ~ReadDone() override { CloseHandle(Done); }
    HRESULT STDMETHODCALLTYPE GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(IMFAsyncResult* result) override
    {
        Result = result;
        SetEvent(Done);
        return S_OK;
    }
    IMFAsyncResult* volatile Result = nullptr;
    HANDLE Done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

} // namespace

// The byte stream alone: capabilities, seeks and their refused origin, one
// asynchronous read at a time ending with its own result, the attribute
// store behind its own interface, and Close twice.
TEST_F(MediaFoundation, ByteStreamServesOneReadAtATime)
{
    if (WinAPI.MFStartup == nullptr || WinAPI.MFInvokeCallback == nullptr) GTEST_SKIP() << "no Media Foundation";
    if (!Movie_MediaFoundationStarted) {
        ASSERT_TRUE(SUCCEEDED(WinAPI.MFStartup(0x20070, MFSTARTUP_FULL)));
        Movie_MediaFoundationStarted = 1;
    }
    std::vector<uint8_t> bytes = PatternBytes(1000, 3);
    MEMORY_STREAM* memory = File_OpenMemoryStream(bytes.data(), bytes.size());
    DATA_STREAM stream{*File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(memory)};
    IMFByteStream* s = SoundConvert_CreateMFByteStream(&stream, bytes.size());
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(SoundConvert_StartMFByteStreamThread(s), S_OK);
    DWORD caps = 0;
    EXPECT_EQ(s->GetCapabilities(&caps), S_OK);
    EXPECT_EQ(caps, 5u);
    QWORD length = 0, position = 0;
    EXPECT_EQ(s->GetLength(&length), S_OK);
    EXPECT_EQ(length, 1000u);
    EXPECT_EQ(s->Seek(msoBegin, 600, 0, &position), S_OK);
    EXPECT_EQ(position, 600u);
    EXPECT_EQ(s->Seek(static_cast<MFBYTESTREAM_SEEK_ORIGIN>(2), 0, 0, &position), E_INVALIDARG);
    ReadDone callback;
    uint8_t buffer[600] = {};
    ASSERT_EQ(s->BeginRead(buffer, sizeof(buffer), &callback, nullptr), S_OK);
    ASSERT_EQ(WaitForSingleObject(callback.Done, 5000), WAIT_OBJECT_0);
    uint8_t other[4];
    EXPECT_EQ(s->BeginRead(other, sizeof(other), &callback, nullptr), E_FAIL) << "one read at a time";
    ULONG read = 0;
    EXPECT_EQ(s->Read(other, sizeof(other), &read), E_FAIL);
    EXPECT_EQ(s->Seek(msoBegin, 0, 0, &position), S_OK);
    EXPECT_EQ(s->EndRead(callback.Result, &read), S_OK);
    EXPECT_EQ(read, 400u) << "the read stops at the end";
    EXPECT_EQ(memcmp(buffer, bytes.data() + 600, 400), 0);
    BOOL end = FALSE;
    EXPECT_EQ(s->IsEndOfStream(&end), S_OK);
    EXPECT_TRUE(end) << "the seek during the read moved nothing";
    EXPECT_EQ(s->EndRead(callback.Result, &read), E_FAIL) << "already ended";
    void* object = nullptr;
    EXPECT_EQ(s->QueryInterface(__uuidof(IMFAttributes), &object), S_OK);
    EXPECT_NE(object, static_cast<void*>(s));
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(s->QueryInterface(__uuidof(IUnknown), &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(s->QueryInterface(__uuidof(IMFMediaSource), &object), E_NOINTERFACE);
    EXPECT_EQ(s->QueryInterface(__uuidof(IUnknown), nullptr), E_INVALIDARG);
    EXPECT_EQ(s->Close(), S_OK);
    EXPECT_EQ(s->Close(), S_OK);
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_EQ(WaitForSingleObject(callback.Unused, 10000), WAIT_OBJECT_0) << "the read's result is released";
    File_CloseMemoryStream(reinterpret_cast<uintptr_t>(memory));
}

namespace {

// A converter on the memory-block back-end, filled as a decoder that runs to the end would.
struct BlockConverter {
    explicit BlockConverter(int64_t compressedSize) { Begun = SoundConvert_MemoryBegin(&State, compressedSize); }
    // The front end's part of a set-up: the conversion buffer of the size the back-end chose.
    int Finish(const WAVEFORMATEX& format)
    {
        if (SoundConvert_MemoryFinish(&State, &format) != 0) return -1;
        State.ConvertBuffer = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(State.ConvertBufferSize), HV_HERE));
        State.Initialized = 1;
        return 0;
    }
    ~BlockConverter()
    {
        if (State.Initialized) SoundConvert_Release(&State);
        else SoundConvert_MemoryRelease(&State);
    }
    std::vector<int16_t> Read(size_t bytes)
    {
        std::vector<int16_t> out(bytes / 2);
        out.resize(static_cast<size_t>(SoundConvert_ReadData(&State, out.data(), bytes)) / 2);
        return out;
    }
    SOUND_CONVERT_STATE State{};
    int Begun;
};

WAVEFORMATEX Stereo16(int rate)
{
    WAVEFORMATEX f{};
    f.wFormatTag = 0xFFFE;
    f.nChannels = 2;
    f.nSamplesPerSec = static_cast<DWORD>(rate);
    f.nBlockAlign = 4;
    f.wBitsPerSample = 24;
    return f;
}

} // namespace

// Pieces appended past the first guess grow the block; the converter then
// reads it as PCM of the delivered format (made consistent), in order, seeks
// in it, reports the end after a seek beyond it (near or far), and starts
// over at 0.
TEST(SoundConvertMemory, CollectedBlockReadsAndSeeks)
{
    BlockConverter c(1000);
    ASSERT_EQ(c.Begun, 0);
    std::vector<int16_t> samples = ToneSamples(300000, 2, 44100, 200.0);
    const size_t piece = 77777 * 2;
    for (size_t at = 0; at < samples.size(); at += piece) {
        size_t n = std::min(piece, samples.size() - at);
        ASSERT_EQ(SoundConvert_MemoryAppend(&c.State, samples.data() + at, static_cast<int64_t>(n * 2)), 0);
    }
    ASSERT_EQ(c.Finish(Stereo16(44100)), 0);
    EXPECT_EQ(c.State.Kind, SOUND_CONVERT_KIND_DIRECTSHOW);
    EXPECT_EQ(c.State.OutFormat.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(c.State.OutFormat.wBitsPerSample, 16) << "from the block alignment";
    EXPECT_EQ(c.State.OutFormat.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(c.State.ConvertBufferSize, 176400);
    EXPECT_EQ(SoundConvert_GetTotalBytes(&c.State), static_cast<int64_t>(samples.size() * 2));
    std::vector<int16_t> first = c.Read(400000);
    ASSERT_EQ(first.size(), 200000u);
    EXPECT_EQ(memcmp(first.data(), samples.data(), 400000), 0);
    ASSERT_EQ(SoundConvert_SeekToSample(&c.State, 250000), 0);
    std::vector<int16_t> later = c.Read(400000);
    ASSERT_EQ(later.size(), 100000u) << "up to the end";
    EXPECT_EQ(memcmp(later.data(), samples.data() + 500000, 200000), 0);
    ASSERT_EQ(SoundConvert_SeekToSample(&c.State, 400000), 0);
    EXPECT_TRUE(c.Read(100).empty()) << "a seek past the end reads the end";
    // Far past any block the converter still stands at the sample's own byte offset.
    const uint64_t beyond = UINT64_C(1) << 33;
    ASSERT_EQ(SoundConvert_SeekToSample(&c.State, beyond), 0);
    EXPECT_EQ(c.State.Position, static_cast<int64_t>(beyond * 4));
    EXPECT_TRUE(c.Read(100).empty());
    // A sample whose byte offset wraps round to the block's start is still past its end.
    ASSERT_EQ(SoundConvert_SeekToSample(&c.State, (UINT64_C(1) << 62) + 1), 0);
    EXPECT_TRUE(c.Read(100).empty()) << "no read from a wrapped offset";
    ASSERT_EQ(SoundConvert_SeekToSample(&c.State, 0), 0);
    std::vector<int16_t> again = c.Read(1000);
    ASSERT_EQ(again.size(), 500u);
    EXPECT_EQ(memcmp(again.data(), samples.data(), 1000), 0);
}

// A decoded piece larger than the growth step grows the block by as many steps as it needs, never
// writing past it: the whole piece reads back behind what was there.
TEST(SoundConvertMemory, APieceLargerThanTheGrowthStepFitsWhole)
{
    BlockConverter c(100);
    ASSERT_EQ(c.Begun, 0);
    std::vector<int16_t> samples = ToneSamples(1000000, 2, 44100, 300.0);
    ASSERT_EQ(SoundConvert_MemoryAppend(&c.State, samples.data(), 400), 0);
    ASSERT_EQ(SoundConvert_MemoryAppend(&c.State, samples.data() + 200, static_cast<int64_t>(samples.size() * 2 - 400)),
              0);
    Memory_CheckHeaps();
    ASSERT_EQ(c.Finish(Stereo16(44100)), 0);
    EXPECT_EQ(SoundConvert_GetTotalBytes(&c.State), static_cast<int64_t>(samples.size() * 2));
    std::vector<int16_t> all = c.Read(samples.size() * 2 + 64);
    ASSERT_EQ(all.size(), samples.size());
    EXPECT_EQ(memcmp(all.data(), samples.data(), samples.size() * 2), 0);
}

// A platform reader that never answers a read or a seek, or that reads only
// empty samples or gaps, ends the sound (its reads give nothing, a seek
// fails) instead of holding the converter for ever, and it is released once
// its call comes back.
TEST_F(MediaFoundation, AStallingReaderEndsTheSound)
{
    if (WinAPI.MFCreateSourceReaderFromByteStream == nullptr || !StallingReader(Stall::GapsForEver).Usable()) {
        GTEST_SKIP() << "no Media Foundation";
    }
    // The platform's reader and the call limit come back however the test ends.
    struct Restore {
        decltype(WinAPI.MFCreateSourceReaderFromByteStream) Create = WinAPI.MFCreateSourceReaderFromByteStream;
        uint32_t Limit = SoundConvertMFCallLimit;
        ~Restore()
        {
            WinAPI.MFCreateSourceReaderFromByteStream = Create;
            SoundConvertMFCallLimit = Limit;
        }
    } restore;
    SoundConvertMFCallLimit = 300;
    WinAPI.MFCreateSourceReaderFromByteStream = MakeStallingReader;
    std::vector<uint8_t> image = Stereo16Wave(ToneSamples(1000, 2, 44100, 440.0));
    for (Stall stall : {Stall::ReadNeverAnswers, Stall::SeekNeverAnswers, Stall::EmptySamplesForEver, Stall::GapsForEver}) {
        SCOPED_TRACE(static_cast<int>(stall));
        StallingReader reader(stall);
        CurrentStallingReader = &reader;
        {
            Converter c(image, ONLY_MEDIA_FOUNDATION);
            ASSERT_EQ(c.Result, 0);
            EXPECT_EQ(SoundConvert_GetTotalBytes(&c.State), 88200);
            InterlockedExchange(&reader.Armed, 1);
            EXPECT_EQ(SoundConvert_SeekToSample(&c.State, 100), stall == Stall::SeekNeverAnswers ? -1 : 0);
            EXPECT_TRUE(c.Read(4000).empty());
            SetEvent(reader.LetGo);
        }
        EXPECT_EQ(WaitForSingleObject(reader.Unused, 10000), WAIT_OBJECT_0) << "the reader is released";
    }
}

// A read failing in the middle of a sound opens a new reader at the position
// reached; what that reader gives from before the position is not heard twice.
TEST_F(MediaFoundation, AReaderRebuiltMidSoundGoesOnWhereItStopped)
{
    FailingOnceReader reader;
    if (WinAPI.MFCreateSourceReaderFromByteStream == nullptr || !reader.Usable()) GTEST_SKIP() << "no Media Foundation";
    struct Restore {
        decltype(WinAPI.MFCreateSourceReaderFromByteStream) Create = WinAPI.MFCreateSourceReaderFromByteStream;
        ~Restore() { WinAPI.MFCreateSourceReaderFromByteStream = Create; }
    } restore;
    WinAPI.MFCreateSourceReaderFromByteStream = MakeStallingReader;
    CurrentStallingReader = &reader;
    std::vector<uint8_t> image = Stereo16Wave(ToneSamples(1000, 2, 44100, 440.0));
    {
        Converter c(image, ONLY_MEDIA_FOUNDATION);
        ASSERT_EQ(c.Result, 0);
        InterlockedExchange(&reader.Armed, 1);
        std::vector<int16_t> got = c.ReadSamples(100000);
        ASSERT_EQ(got.size(), static_cast<size_t>(FailingOnceReader::FRAMES * FailingOnceReader::SAMPLES));
        for (size_t i = 0; i < got.size(); i++) ASSERT_EQ(got[i], static_cast<int16_t>(i)) << "frame " << i;
    }
    EXPECT_EQ(WaitForSingleObject(reader.Unused, 10000), WAIT_OBJECT_0) << "the reader is released";
}

// Sizes that do not make a block fail without leaving one.
TEST(SoundConvertMemory, RefusedSizesAndFormats)
{
    BlockConverter none(0);
    EXPECT_EQ(none.Begun, -1);
    EXPECT_EQ(SoundConvert_MemoryAppend(&none.State, "x", 1), -1);
    BlockConverter c(16);
    ASSERT_EQ(c.Begun, 0);
    EXPECT_EQ(SoundConvert_MemoryAppend(&c.State, "x", INT64_C(1) << 31), -1) << "past 2 GiB";
    EXPECT_EQ(SoundConvert_MemoryAppend(&c.State, "abcd", -1), -1);
    // Without channels, block size or rate the format would divide by zero or make reads that never move.
    const struct {
        const char* Name;
        int Channels, BlockAlign, Rate;
    } refused[] = {{"no channels", 0, 4, 44100}, {"no block size", 2, 0, 44100}, {"no rate", 2, 4, 0}};
    for (const auto& r : refused) {
        WAVEFORMATEX f = Stereo16(r.Rate);
        f.nChannels = static_cast<WORD>(r.Channels);
        f.nBlockAlign = static_cast<WORD>(r.BlockAlign);
        EXPECT_EQ(SoundConvert_MemoryFinish(&c.State, &f), -1) << r.Name;
        EXPECT_NE(c.State.Kind, SOUND_CONVERT_KIND_DIRECTSHOW) << r.Name;
    }
}

// The block's format is PCM of the decoder's channels, rate and block size, its bit depth and average rate
// worked out from them, whatever the decoder put there.
TEST(SoundConvertMemory, TheBlocksFormatFollowsItsBlockSize)
{
    const struct {
        int Channels, BlockAlign, Rate, Bits;
    } cases[] = {{2, 4, 44100, 16}, {1, 3, 22050, 24}, {2, 3, 44100, 12}};
    for (const auto& k : cases) {
        BlockConverter c(16);
        ASSERT_EQ(c.Begun, 0);
        WAVEFORMATEX f = Stereo16(k.Rate);
        f.nChannels = static_cast<WORD>(k.Channels);
        f.nBlockAlign = static_cast<WORD>(k.BlockAlign);
        f.cbSize = 22;
        ASSERT_EQ(SoundConvert_MemoryFinish(&c.State, &f), 0) << k.BlockAlign;
        const WAVEFORMATEX& out = c.State.OutFormat;
        EXPECT_EQ(out.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(out.wBitsPerSample, k.Bits) << k.BlockAlign;
        EXPECT_EQ(out.nAvgBytesPerSec, static_cast<DWORD>(k.BlockAlign * k.Rate));
        EXPECT_EQ(out.cbSize, 0);
        EXPECT_EQ(c.State.ConvertBufferSize, k.BlockAlign * k.Rate);
    }
}

// A 64-bit float WAVE (the library's own reader leaves it to the platform)
// keeps every frame, the last one included: its length is counted in whole
// frames from the duration, which the platform gives cut to 100 ns.
TEST_F(MediaFoundation, SixtyFourBitFloatKeepsItsLastFrame)
{
    const int frames = 44101;
    std::vector<int16_t> tone = ToneSamples(frames, 1, 44100, 440.0);
    std::vector<uint8_t> data;
    for (int16_t v : tone) {
        double d = v / 32768.0;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&d);
        data.insert(data.end(), bytes, bytes + sizeof(d));
    }
    Converter c(MakeWaveImage(WAVE_LAYOUT{3, 1, 44100, 64, 0, 0}, data), ONLY_MEDIA_FOUNDATION);
    if (c.Result != 0) GTEST_SKIP() << "Media Foundation under this Wine does not read 64-bit float WAVE";
    const int block = c.State.OutFormat.nBlockAlign;
    ASSERT_EQ(c.State.OutFormat.nChannels, 1);
    EXPECT_EQ(SoundConvert_GetTotalBytes(&c.State), static_cast<int64_t>(frames) * block);
    WAVEFORMATEX format{};
    std::vector<uint8_t> whole = c.DecodeAll(&format);
    ASSERT_EQ(whole.size(), static_cast<size_t>(frames) * block);
    if (format.wBitsPerSample != 16) return;
    std::vector<int16_t> got(frames);
    memcpy(got.data(), whole.data(), whole.size());
    EXPECT_LE(MaxDifference(got, tone), 1);
    EXPECT_LE(std::abs(got[frames - 1] - tone[frames - 1]), 1);
}
