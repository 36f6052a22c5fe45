// The platform decoders of the converter: the Media Foundation back-end on
// the WAVE and Vorbis fixtures (only it allowed, converter flags -65), its
// output compared with the direct decode of the same bytes, its seeks, and
// its byte stream on its own; and the memory-block back-end a decoder that
// runs to the end fills, read and seeked through the converter's front end.
// What Media Foundation under this Wine cannot decode is skipped, saying so.
#include "HvSoundTestWave.h"
#include "HvTestOgg.h"

#include "Harvo.h"
#include "HvMemory.h"
#include "HvMovie.h"
#include "HvSoundConvert.h"
#include "HvWinAPI.h"

#include <gtest/gtest.h>

#include <mfapi.h>
#include <mfidl.h>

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
class ReadDone : public IMFAsyncCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (id != __uuidof(IUnknown) && id != __uuidof(IMFAsyncCallback)) return E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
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
    CloseHandle(callback.Done);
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
// in it, reports the end after a seek beyond it, and starts over at 0.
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
    ASSERT_EQ(SoundConvert_SeekToSample(&c.State, 0), 0);
    std::vector<int16_t> again = c.Read(1000);
    ASSERT_EQ(again.size(), 500u);
    EXPECT_EQ(memcmp(again.data(), samples.data(), 1000), 0);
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
    WAVEFORMATEX f = Stereo16(44100);
    f.nBlockAlign = 3;
    EXPECT_EQ(SoundConvert_MemoryFinish(&c.State, &f), -1) << "a block no whole number of samples";
    f = Stereo16(0);
    EXPECT_EQ(SoundConvert_MemoryFinish(&c.State, &f), -1);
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
