// The sound converter's DirectShow decoder of MPEG audio: silent MPEG-1
// Layer III frames written by the test decode whole into the memory block,
// also from a stream left past its start, a quit during the decode ends it
// with nothing left behind, data that is no MPEG audio is refused, a graph
// that stalls is given up, the base-class factories and deleters, and the
// WAVE writer filter in a graph of the platform's WAVE parser and file writer.
#include "HvWinAPI.h"

#include "../Core/HvCoreTestSupport.h"
#include "HvTestLibrary.h"

#include "HvFile.h"
#include "HvMemory.h"
#include "HvSoundConvert.h"
#include "HvSoundTestWave.h"
#include "HvSystem.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "HvSoundConvertDirectShow.h"

using namespace Harvo;
using namespace HarvoTest;

namespace {

// 128 kbit/s at 44100 Hz: 417-byte frames of 1152 samples.
constexpr size_t FRAME_BYTES = 417;
constexpr int FRAME_SAMPLES = 1152;
constexpr int ONLY_DIRECTSHOW = SOUND_CONVERT_SKIP_WAVE | SOUND_CONVERT_SKIP_VORBIS | SOUND_CONVERT_SKIP_OPUS |
                                SOUND_CONVERT_SKIP_ACM_WAVE | SOUND_CONVERT_SKIP_ACM_MP3 | SOUND_CONVERT_SKIP_MF;

// Frames of silence: a header, zero side information and zero main data.
std::vector<uint8_t> SilentMp3(int frames)
{
    std::vector<uint8_t> bytes(FRAME_BYTES * frames, 0);
    for (int f = 0; f < frames; f++) {
        uint8_t* frame = &bytes[FRAME_BYTES * f];
        frame[0] = 0xFF;
        frame[1] = 0xFB;
        frame[2] = 0x90;
        frame[3] = 0x64;
    }
    return bytes;
}

class SoundDirectShow : public StartedLibrary {
protected:
    int Setup(const std::vector<uint8_t>& bytes)
    {
        Memory = File_OpenMemoryStream(bytes.data(), bytes.size());
        DATA_STREAM stream{*File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(Memory)};
        return SoundConvert_Setup(&State, &stream, ONLY_DIRECTSHOW, 2, 0);
    }
    void TearDown() override
    {
        if (State.Initialized) SoundConvert_Release(&State);
        if (Memory != nullptr) File_CloseMemoryStream(reinterpret_cast<uintptr_t>(Memory));
        Memory_CheckHeaps();
        StartedLibrary::TearDown();
    }
    SOUND_CONVERT_STATE State = {};
    MEMORY_STREAM* Memory = nullptr;
};

TEST_F(SoundDirectShow, SilentFramesDecodeWhole)
{
    const int frames = 40;
    ASSERT_EQ(Setup(SilentMp3(frames)), 0);
    EXPECT_EQ(State.Kind, SOUND_CONVERT_KIND_DIRECTSHOW);
    const WAVEFORMATEX& f = State.OutFormat;
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nSamplesPerSec, 44100u);
    ASSERT_GT(f.nBlockAlign, 0);
    EXPECT_EQ(f.nAvgBytesPerSec, f.nBlockAlign * f.nSamplesPerSec);
    EXPECT_EQ(State.ConvertBufferSize, static_cast<int64_t>(f.nAvgBytesPerSec));
    int64_t total = SoundConvert_MemoryGetTotalBytes(&State);
    int64_t samples = total / f.nBlockAlign;
    // The decoder may hold back its delay of at most two frames.
    EXPECT_LE(samples, static_cast<int64_t>(FRAME_SAMPLES) * frames);
    EXPECT_GE(samples, static_cast<int64_t>(FRAME_SAMPLES) * (frames - 2));
    std::vector<uint8_t> pcm(static_cast<size_t>(total) + 16, 0xAA);
    EXPECT_EQ(SoundConvert_ReadData(&State, pcm.data(), pcm.size()), total);
    size_t loud = 0;
    for (int64_t i = 0; i < total; i++) loud += pcm[static_cast<size_t>(i)] != 0;
    EXPECT_EQ(loud, 0u) << "silence decodes to zero samples";
    // A seek back to the start reads the whole block again.
    EXPECT_EQ(SoundConvert_SeekToSample(&State, 0), 0);
    EXPECT_EQ(SoundConvert_ReadData(&State, pcm.data(), pcm.size()), total);
}

// The decoder takes the whole stream from its first byte, wherever the
// decoder tried before it left the stream standing.
TEST_F(SoundDirectShow, TheDecodeStartsAtTheFirstByteWhereverTheStreamStands)
{
    const int frames = 40;
    std::vector<uint8_t> bytes = SilentMp3(frames);
    Memory = File_OpenMemoryStream(bytes.data(), bytes.size());
    State.Stream = DATA_STREAM{*File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(Memory)};
    // Inside frame 30: from here the decoder would find about a quarter of the frames.
    State.Stream.Ops.Seek(State.Stream.Stream, static_cast<int64_t>(FRAME_BYTES) * 30 + 5, SEEK_SET);
    ASSERT_EQ(SoundConvert_SetupDirectShowMp3(&State), 0);
    ASSERT_GT(State.OutFormat.nBlockAlign, 0);
    int64_t samples = SoundConvert_MemoryGetTotalBytes(&State) / State.OutFormat.nBlockAlign;
    SoundConvert_MemoryRelease(&State);
    EXPECT_GE(samples, static_cast<int64_t>(FRAME_SAMPLES) * (frames - 2));
    EXPECT_LE(samples, static_cast<int64_t>(FRAME_SAMPLES) * frames);
}

TEST_F(SoundDirectShow, AQuitDuringTheDecodeEndsIt)
{
    LogCapture log(L"dshow-quit.txt");
    PostQuitMessage(0);
    EXPECT_EQ(Setup(SilentMp3(200)), -1);
    System_ClearQuitRequest();
    EXPECT_NE(log.Text().find(Utf8(L"MP3変換の途中でソフトが終了しました")), std::string::npos) << log.Text();
    EXPECT_EQ(State.Initialized, 0);
}

// A graph that stops delivering samples is given up with its own line after
// the waits in a row without one (shortened here; each sample held longer).
TEST_F(SoundDirectShow, AGraphThatStallsIsGivenUp)
{
    SOUND_DIRECTSHOW_WAIT kept = SoundDirectShowWait;
    SoundDirectShowWait = {3, 1500};
    LogCapture log(L"dshow-stall.txt");
    EXPECT_EQ(Setup(SilentMp3(40)), -1);
    SoundDirectShowWait = kept;
    EXPECT_EQ(CountOccurrences(log.Text(), Utf8(L"MP3変換が進まなくなったため中断しました")), 1u) << log.Text();
    EXPECT_EQ(State.Initialized, 0);
}

// Refused before any graph is built: a graph would fail on these bytes too, or wait for ever on others.
TEST_F(SoundDirectShow, DataThatIsNoMpegAudioIsRefused)
{
    std::vector<uint8_t> noise(8192);
    for (size_t i = 0; i < noise.size(); i++) noise[i] = static_cast<uint8_t>(i * 131 + 7);
    LogCapture log(L"dshow-noise.txt");
    EXPECT_EQ(Setup(noise), -1);
    EXPECT_EQ(CountOccurrences(log.Text(), Utf8(L"グラフの構築に失敗しました")), 0u) << log.Text();
    EXPECT_EQ(State.Initialized, 0);
}


TEST_F(SoundDirectShow, FactoriesAndDeleters)
{
    const BYTE data[] = {1, 2, 3, 4, 5};
    K_CMemStream* stream = SoundConvert_NewMemStream(data, sizeof(data), static_cast<DWORD>(-1));
    ASSERT_NE(stream, nullptr);
    LONGLONG available = 0;
    EXPECT_EQ(stream->Size(&available), 5);
    K_CMediaType type;
    type.majortype = K_MEDIATYPE_Stream;
    HRESULT hr = E_FAIL;
    K_CMemReader* reader = SoundConvert_NewMemReader(stream, &type, &hr);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(hr, S_OK);
    IAsyncReader* async = nullptr;
    ASSERT_EQ(reader->GetPin(0)->QueryInterface(__uuidof(IAsyncReader), reinterpret_cast<void**>(&async)), S_OK);
    BYTE read[8] = {};
    EXPECT_EQ(async->SyncRead(3, 4, read), S_FALSE) << "two of four bytes are there";
    EXPECT_EQ(read[0], 4);
    EXPECT_EQ(read[1], 5);
    async->Release();
    K_CSampleGrabber* grabber = SoundConvert_NewSampleGrabber(nullptr, &hr, 0);
    ASSERT_NE(grabber, nullptr);
    K_CMemAllocator* allocator = SoundConvert_NewMemAllocator(nullptr, &hr);
    ASSERT_NE(allocator, nullptr);
    allocator->Release();
    // The writer's result is the caller's to start: a constructor that succeeds leaves it.
    hr = S_FALSE;
    K_CWavDestFilter* writer = SoundConvert_NewWavDestFilter(nullptr, &hr);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(writer->GetPinCount(), 2);
    static_cast<IBaseFilter*>(writer)->Release();
    SoundConvert_DeleteSampleGrabber(grabber);
    SoundConvert_DeleteMemReader(reader);
    SoundConvert_DeleteMemStream(stream);
    SoundConvert_DeleteSampleGrabber(nullptr);
    SoundConvert_DeleteMemReader(nullptr);
    SoundConvert_DeleteMemStream(nullptr);
}

// The platform's WAVE parser and file writer, and the writer's sink interface.
constexpr GUID CLSID_WaveParser = {0xd51bd5a1, 0x7548, 0x11cf, {0xa5, 0x20, 0x00, 0x80, 0xc7, 0x7e, 0xf5, 0x8a}};
constexpr GUID CLSID_FileWriterFilter = {0x8596e5f0, 0x0da5, 0x11d0, {0xbd, 0x21, 0x00, 0xa0, 0xc9, 0x11, 0xce, 0x86}};
constexpr GUID IID_FileSink = {0xa2104830, 0x7c70, 0x11cf, {0x8b, 0xce, 0x00, 0xaa, 0x00, 0xa3, 0xf1, 0xa6}};

// A memory reader serving a WAVE file, the platform's WAVE parser, when asked
// a grabber that cuts a byte, the WAVE writer and the platform's file writer;
// each object is released with the graph.
struct WAVE_COPY_GRAPH {
    K_CMemStream* Stream = nullptr;
    K_CMemReader* Reader = nullptr;
    IBaseFilter* Parser = nullptr;
    K_CSampleGrabber* Cutter = nullptr;
    K_CWavDestFilter* Writer = nullptr;
    IBaseFilter* File = nullptr;
    IGraphBuilder* Graph = nullptr;
    ~WAVE_COPY_GRAPH()
    {
        if (Graph != nullptr) Graph->Release();
        if (File != nullptr) File->Release();
        if (Writer != nullptr) static_cast<IBaseFilter*>(Writer)->Release();
        if (Parser != nullptr) Parser->Release();
        SoundConvert_DeleteSampleGrabber(Cutter);
        SoundConvert_DeleteMemReader(Reader);
        SoundConvert_DeleteMemStream(Stream);
    }
};

// Connects the output pin of one filter to the input pin of the next; S_OK or the failure.
HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to)
{
    IPin* out = DirectShow_GetPinByDirection(from, PINDIR_OUTPUT);
    IPin* in = DirectShow_GetPinByDirection(to, PINDIR_INPUT);
    HRESULT hr = out != nullptr && in != nullptr ? graph->ConnectDirect(out, in, nullptr) : E_FAIL;
    if (out != nullptr) out->Release();
    if (in != nullptr) in->Release();
    return hr;
}

// Cuts the last byte off the first sample it sees; the value is the stream
// position of that byte, -1 until then.
HRESULT CutFirstSampleShort(IMediaSample* sample, REFERENCE_TIME*, REFERENCE_TIME*, int, void* value)
{
    LONGLONG* cutAt = static_cast<LONGLONG*>(value);
    long length = sample->GetActualDataLength();
    if (*cutAt >= 0 || length < 2) return S_OK;
    *cutAt = length - 1;
    return sample->SetActualDataLength(length - 1);
}

// Runs the WAVE file through the writer into a file, with one byte cut when
// cutAt is given (where it goes there); the file's bytes, empty when the
// graph could not run.
std::vector<uint8_t> CopyThroughTheWriter(const std::vector<uint8_t>& image, const std::wstring& path,
                                          LONGLONG* written, std::string* why, LONGLONG* cutAt)
{
    auto fail = [why](const char* reason) {
        *why = reason;
        return std::vector<uint8_t>();
    };
    WAVE_COPY_GRAPH g;
    HRESULT hr = S_OK;
    g.Stream = SoundConvert_NewMemStream(image.data(), static_cast<LONGLONG>(image.size()), static_cast<DWORD>(-1));
    K_CMediaType type;
    type.majortype = K_MEDIATYPE_Stream;
    type.subtype = K_MEDIASUBTYPE_WAVE;
    g.Reader = SoundConvert_NewMemReader(g.Stream, &type, &hr);
    g.Writer = SoundConvert_NewWavDestFilter(nullptr, &hr);
    if (cutAt != nullptr) {
        g.Cutter = SoundConvert_NewSampleGrabber(nullptr, &hr, 1);
        if (g.Cutter == nullptr) return fail("the library's filters");
        g.Cutter->SetCallback(CutFirstSampleShort, cutAt);
    }
    if (g.Reader == nullptr || g.Writer == nullptr) return fail("the library's filters");
    auto create = [](REFCLSID id, REFIID iid, void** out) {
        return WinAPI.CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, iid, out);
    };
    if (FAILED(create(CLSID_WaveParser, __uuidof(IBaseFilter), reinterpret_cast<void**>(&g.Parser))) ||
        FAILED(create(CLSID_FileWriterFilter, __uuidof(IBaseFilter), reinterpret_cast<void**>(&g.File))) ||
        FAILED(create(CLSID_K_FilterGraph, __uuidof(IGraphBuilder), reinterpret_cast<void**>(&g.Graph))))
        return fail("no platform WAVE parser, file writer or graph");
    IFileSinkFilter* sink = nullptr;
    if (FAILED(g.File->QueryInterface(IID_FileSink, reinterpret_cast<void**>(&sink)))) return fail("sink");
    hr = sink->SetFileName(path.c_str(), nullptr);
    sink->Release();
    if (FAILED(hr)) return fail("file name");
    g.Graph->AddFilter(static_cast<IBaseFilter*>(g.Reader), L"Reader");
    g.Graph->AddFilter(g.Parser, L"Parser");
    g.Graph->AddFilter(static_cast<IBaseFilter*>(g.Writer), L"WavDest");
    g.Graph->AddFilter(g.File, L"File");
    if (FAILED(ConnectFilters(g.Graph, g.Reader, g.Parser))) return fail("connection");
    IBaseFilter* beforeWriter = g.Parser;
    if (g.Cutter != nullptr) {
        g.Graph->AddFilter(static_cast<IBaseFilter*>(g.Cutter), L"Cutter");
        if (FAILED(ConnectFilters(g.Graph, g.Parser, g.Cutter))) return fail("connection");
        beforeWriter = g.Cutter;
    }
    if (FAILED(ConnectFilters(g.Graph, beforeWriter, g.Writer)) || FAILED(ConnectFilters(g.Graph, g.Writer, g.File)))
        return fail("connection");
    IMediaFilter* filter = nullptr;
    IMediaControl* control = nullptr;
    IMediaEvent* event = nullptr;
    g.Graph->QueryInterface(__uuidof(IMediaFilter), reinterpret_cast<void**>(&filter));
    g.Graph->QueryInterface(__uuidof(IMediaControl), reinterpret_cast<void**>(&control));
    g.Graph->QueryInterface(__uuidof(IMediaEvent), reinterpret_cast<void**>(&event));
    filter->SetSyncSource(nullptr);
    control->Run();
    long code = 0;
    hr = event->WaitForCompletion(10000, &code);
    control->Stop();
    *written = g.Writer->DataBytes();
    event->Release();
    control->Release();
    filter->Release();
    if (hr != S_OK || code != EC_COMPLETE) return fail("the graph did not complete");
    return ReadBytes(path);
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

} // namespace

// What the writer receives becomes a WAVE file of the same format and
// samples, its sizes filled in at the end. Wine's WAVE parser hands on no
// sample of data of an odd length, so a grabber cuts a byte to make the
// data odd: a pad byte follows it, counted by the RIFF size, not by the data's.
TEST_F(SoundDirectShow, TheWaveWriterWritesWhatItReceives)
{
    const struct {
        const char* name;
        WAVE_LAYOUT layout;
        size_t bytes;
        bool cutOne;
    } cases[] = {
        {"16-bit stereo", WAVE_LAYOUT{1, 2, 44100, 16, 0, 0}, 4 * 3000, false},
        {"16-bit mono at 11025 Hz", WAVE_LAYOUT{1, 1, 11025, 16, 0, 0}, 2 * 3000, false},
        {"8-bit mono", WAVE_LAYOUT{1, 1, 44100, 8, 0, 0}, 3000, false},
        {"8-bit mono of odd length", WAVE_LAYOUT{1, 1, 44100, 8, 0, 0}, 3000, true},
    };
    std::wstring path = TestFolder() + L"\\written.wav";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> samples = PatternBytes(c.bytes, 77);
        std::vector<uint8_t> image = MakeWaveImage(c.layout, samples);
        LONGLONG written = -1, cutAt = -1;
        std::string why;
        std::vector<uint8_t> file = CopyThroughTheWriter(image, path, &written, &why, c.cutOne ? &cutAt : nullptr);
        DeleteFileW(path.c_str());
        if (why == "no platform WAVE parser, file writer or graph") GTEST_SKIP() << why;
        ASSERT_TRUE(why.empty()) << why;
        if (c.cutOne) {
            ASSERT_GE(cutAt, 0) << "the grabber saw a sample";
            samples.erase(samples.begin() + static_cast<ptrdiff_t>(cutAt));
        }
        const size_t data = samples.size(), pad = data & 1;
        EXPECT_EQ(written, static_cast<LONGLONG>(data));
        const size_t header = 44;
        ASSERT_EQ(file.size(), header + data + pad);
        EXPECT_EQ(memcmp(file.data(), "RIFF", 4), 0);
        EXPECT_EQ(U32At(file, 4), file.size() - 8);
        EXPECT_EQ(memcmp(file.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(U32At(file, 16), 16u);
        const uint32_t block = c.layout.Channels * c.layout.Bits / 8u;
        EXPECT_EQ(file[20] | file[21] << 8, 1) << "PCM";
        EXPECT_EQ(file[22] | file[23] << 8, c.layout.Channels);
        EXPECT_EQ(U32At(file, 24), c.layout.Rate);
        EXPECT_EQ(U32At(file, 28), c.layout.Rate * block);
        EXPECT_EQ(file[32] | file[33] << 8, static_cast<int>(block));
        EXPECT_EQ(file[34] | file[35] << 8, c.layout.Bits);
        EXPECT_EQ(memcmp(file.data() + 36, "data", 4), 0);
        EXPECT_EQ(U32At(file, 40), data);
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), file.begin() + header));
        if (pad) {
            EXPECT_EQ(file.back(), 0) << "the pad byte";
        }
    }
}
