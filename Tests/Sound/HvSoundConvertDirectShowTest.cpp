// The sound converter's DirectShow decoder of MPEG audio: silent MPEG-1
// Layer III frames written by the test decode whole into the memory block,
// a quit during the decode ends it with nothing left behind, data that is
// no MPEG audio is refused, and the base-class factories and deleters.
#include "HvWinAPI.h"

#include "../Core/HvCoreTestSupport.h"
#include "HvTestLibrary.h"

#include "HvFile.h"
#include "HvMemory.h"
#include "HvSoundConvert.h"
#include "HvSystem.h"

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

TEST_F(SoundDirectShow, AQuitDuringTheDecodeEndsIt)
{
    LogCapture log(L"dshow-quit.txt");
    PostQuitMessage(0);
    EXPECT_EQ(Setup(SilentMp3(200)), -1);
    System_ClearQuitRequest();
    EXPECT_NE(log.Text().find(Utf8(L"MP3変換の途中でソフトが終了しました")), std::string::npos) << log.Text();
    EXPECT_EQ(State.Initialized, 0);
}

TEST_F(SoundDirectShow, DataThatIsNoMpegAudioIsRefused)
{
    std::vector<uint8_t> noise(8192);
    for (size_t i = 0; i < noise.size(); i++) noise[i] = static_cast<uint8_t>(i * 131 + 7);
    EXPECT_EQ(Setup(noise), -1);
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
    SoundConvert_DeleteSampleGrabber(grabber);
    SoundConvert_DeleteMemReader(reader);
    SoundConvert_DeleteMemStream(stream);
    SoundConvert_DeleteSampleGrabber(nullptr);
    SoundConvert_DeleteMemReader(nullptr);
    SoundConvert_DeleteMemStream(nullptr);
}

} // namespace
