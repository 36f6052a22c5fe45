// Movie handles on Ogg Theora movies encoded by the test: opening from memory
// and from files, the frame clock driven by a clock of the test's own, play,
// pause, seeks, loops and the end, the sound track, and refused input.
#include "../Core/HvCoreTestSupport.h"
#include "HvTestEntries.h"
#include "HvTestIsolated.h"
#include "HvTestLibrary.h"
#include "HvTheoraTestMovie.h"

#include "Harvo.h"
#include "HvMemory.h"
#include "HvMovie.h"
#include "HvUseCLibOgg.h"
#include "HvWinAPI.h"

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Flat frames come back within this many levels of the encoded value.
constexpr int CODEC_TOLERANCE = 2;

int StepLuminance(int frame)
{
    return 16 + (7 * frame) % 220;
}

uint8_t StepSample(int frame, int plane, int, int)
{
    return static_cast<uint8_t>(plane == 0 ? StepLuminance(frame) : 128);
}

TEST_MOVIE StepMovie(uint32_t numerator, uint32_t denominator, int frames)
{
    TEST_MOVIE movie;
    movie.FpsNumerator = numerator;
    movie.FpsDenominator = denominator;
    movie.Frames = frames;
    movie.KeyframeEvery = 30;
    movie.PagePerPacket = false;
    movie.Sample = StepSample;
    return movie;
}

// The test's clock: the frame clock reads it instead of the real one.
int64_t FakeNow = 0;

int64_t FakeClock()
{
    return FakeNow;
}

class Movie : public StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        FakeNow = 1000000;
        Movie_MicrosecondClock = FakeClock;
    }
    void TearDown() override
    {
        Movie_MicrosecondClock = System_GetMicrosecondClock;
        StartedLibrary::TearDown();
    }
    int OpenMemory(const std::vector<uint8_t>& bytes, int* width = nullptr, int* height = nullptr)
    {
        MOVIE_OPEN_PARAM param;
        Movie_InitOpenParam(&param);
        return Movie_OpenFromFileOrMemory(-1, &param, nullptr, bytes.data(), bytes.size(), width, height, 0, 0, 0);
    }
};

// The mean luminance of the frame the movie shows now, from its decoder's stock.
double ShownLuminance(int movie)
{
    MOVIE_HANDLE_RECORD* record = Movie_GetRecord(movie);
    THEORA_DECODER* d = record->Decoder;
    Theora_GetFrameBaseImage(d);
    for (int i = 0; i < d->FrameStockCount; i++) {
        const THEORA_FRAME_STOCK_ENTRY& e = d->FrameStock[i];
        if (!e.Valid || e.DataFrame != d->CurrentDataFrame) continue;
        double sum = 0;
        for (int y = 0; y < e.LuminanceHeight; y++) {
            for (int x = 0; x < e.LuminanceWidth; x++) sum += e.LuminancePlane[y * e.LuminancePitch + x];
        }
        return sum / (e.LuminanceWidth * e.LuminanceHeight);
    }
    return -1;
}

// Moves the test's clock and asks for the frame due then.
int FrameAfter(int movie, int64_t microseconds)
{
    FakeNow += microseconds;
    return Movie_GetCurrentFrame(movie);
}

TEST_F(Movie, OpeningReportsSizeLengthAndTheFirstFrame)
{
    const struct {
        uint32_t numerator, denominator;
        int frames, totalMs;
    } cases[] = {{30, 1, 300, 10000}, {25, 1, 251, 10040}, {24000, 1001, 240, 10009}, {30000, 1001, 300, 10010}};
    std::wstring path = TestFolder() + L"\\movie.ogv";
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = EncodeTestMovie(StepMovie(c.numerator, c.denominator, c.frames));
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        int memory = OpenMemory(bytes);
        int width = 0, height = 0;
        int file = Movie_OpenFile(path.c_str(), &width, &height, 0);
        for (int movie : {memory, file}) {
            ASSERT_NE(movie, -1) << c.numerator << "/" << c.denominator;
            MOVIE_HANDLE_RECORD* record = Movie_GetRecord(movie);
            EXPECT_EQ(record->TotalTimeMs, c.totalMs);
            EXPECT_EQ(Movie_GetTotalFrames(movie), c.frames);
            EXPECT_EQ(Movie_GetFrameTimeUs(movie), static_cast<int64_t>(1000000.0 * c.denominator / c.numerator));
            EXPECT_EQ(Movie_IsPlaying(movie), 0);
            EXPECT_EQ(Movie_GetCurrentFrame(movie), 0);
            EXPECT_NEAR(ShownLuminance(movie), StepLuminance(0), CODEC_TOLERANCE);
        }
        EXPECT_EQ(Movie_GetRecord(memory)->StreamIsMemory, 1);
        EXPECT_EQ(Movie_GetRecord(file)->StreamIsMemory, 0);
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 48);
        EXPECT_EQ(Movie_DeleteHandle(memory), 0);
        EXPECT_EQ(Movie_DeleteHandle(file), 0);
        EXPECT_EQ(Movie_GetRecord(file), nullptr);
    }
    DeleteFileW(path.c_str());

    // The picture size, not the encoded frame size.
    TEST_MOVIE offset = StepMovie(30, 1, 4);
    offset.FrameWidth = 112;
    offset.FrameHeight = 80;
    offset.PictureWidth = 101;
    offset.PictureHeight = 75;
    offset.PictureX = 3;
    offset.PictureY = 2;
    int width = 0, height = 0;
    int movie = OpenMemory(EncodeTestMovie(offset), &width, &height);
    ASSERT_NE(movie, -1);
    EXPECT_EQ(width, 101);
    EXPECT_EQ(height, 75);
    Movie_DeleteHandle(movie);
}

TEST_F(Movie, EachMovieKeepsItsOwnDecoder)
{
    std::vector<uint8_t> bytes = EncodeTestMovie(StepMovie(30, 1, 40));
    int first = OpenMemory(bytes);
    int second = OpenMemory(bytes);
    ASSERT_NE(first, -1);
    ASSERT_NE(second, -1);
    Movie_SeekFrame(first, 10);
    Movie_SeekFrame(second, 20);
    EXPECT_EQ(Movie_DeleteHandle(first), 0);
    EXPECT_EQ(Movie_MarkSurfaceLost(first), -1);
    // A lost device surface only marks the decoder; its frames go on as before.
    EXPECT_EQ(Movie_MarkSurfaceLost(second), 0);
    EXPECT_EQ(Movie_GetRecord(second)->Decoder->SurfaceLost, 1);
    for (int frame : {25, 3, 39}) {
        EXPECT_EQ(Movie_SeekFrame(second, frame), 0);
        EXPECT_EQ(Movie_GetCurrentFrame(second), frame);
        EXPECT_NEAR(ShownLuminance(second), StepLuminance(frame), CODEC_TOLERANCE);
    }
    EXPECT_EQ(Movie_DeleteHandle(second), 0);
}

TEST_F(Movie, TheHundredAndFirstOpenFails)
{
    TEST_MOVIE tiny = StepMovie(30, 1, 2);
    tiny.FrameWidth = tiny.PictureWidth = 16;
    tiny.FrameHeight = tiny.PictureHeight = 16;
    std::vector<uint8_t> bytes = EncodeTestMovie(tiny);
    std::vector<int> movies;
    for (int i = 0; i < MOVIE_HANDLE_MAX; i++) movies.push_back(OpenMemory(bytes));
    for (int movie : movies) EXPECT_NE(movie, -1);
    EXPECT_EQ(OpenMemory(bytes), -1);
    for (int movie : movies) Movie_DeleteHandle(movie);
    int again = OpenMemory(bytes);
    EXPECT_NE(again, -1);
    Movie_DeleteHandle(again);
}

HANDLE WINAPI RefuseThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

// The 0-byte file reaches Wine's parsers, whose own threads could take the
// program down: the case runs in a process of its own.
TEST_F(Movie, RefusedInputLeavesNothingBehind)
{
    HV_RUN_IN_OWN_PROCESS();
    std::vector<uint8_t> good = EncodeTestMovie(StepMovie(30, 1, 4));
    TEST_MOVIE headersOnly = StepMovie(30, 1, 4);
    headersOnly.HeadersOnly = true;
    size_t headers = EncodeTestMovie(headersOnly).size();
    TEST_MOVIE stillRate = StepMovie(30, 1, 4);
    stillRate.ZeroFrameRate = true;
    std::vector<uint8_t> notOgg = good;
    notOgg[0] = 'P';
    // Three million frames at one a second: a length past 2^31 milliseconds.
    TEST_MOVIE endless = StepMovie(1, 1, 4);
    endless.GranuleOffset = 3000000;
    std::wstring empty = TestFolder() + L"\\empty.ogv";
    ASSERT_TRUE(WriteFileBytes(empty, {}));
    const std::string memoryLine = Utf8(L"ムービーファイルオープン処理時に失敗しました");
    const std::string fileLine = Utf8(L"ムービーファイルオープン処理時にエラーが発生しました");
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const wchar_t* file;
    } cases[] = {
        {"truncated headers", std::vector<uint8_t>(good.begin(), good.begin() + headers - 10), nullptr},
        {"memory that is no movie the platform knows", notOgg, nullptr},
        {"frame rate 0", EncodeTestMovie(stillRate), nullptr},
        {"no pictures", EncodeTestMovie(headersOnly), nullptr},
        {"too long to time", EncodeTestMovie(endless), nullptr},
        {"a 0-byte file", {}, empty.c_str()},
        {"a missing file", {}, L"no such movie.ogv"},
    };
    // A first movie makes the graph handles' table, which stays: the counts start after it.
    EXPECT_EQ(Movie_DeleteHandle(OpenMemory(good)), 0);
    int blocks = Memory_GetAllocCount();
    int handles = HandleTypes[HANDLE_TYPE_MOVIE].Count;
    for (const auto& c : cases) {
        LogCapture log(L"MovieLog.txt");
        int movie = c.file != nullptr ? Movie_OpenFile(c.file, nullptr, nullptr, 0) : OpenMemory(c.bytes);
        EXPECT_EQ(movie, -1) << c.name;
        std::string text = log.Text();
        // A file goes on to the platform readers, whose refusal is a line of its own.
        size_t lines = c.file != nullptr ? 2u : 1u;
        EXPECT_EQ(CountOccurrences(text, "\n"), lines) << c.name << ": " << text;
        if (c.file != nullptr) {
            EXPECT_EQ(CountOccurrences(text, "Movie File Open Error"), 1u) << c.name << ": " << text;
        }
        EXPECT_EQ(CountOccurrences(text, c.file != nullptr ? fileLine : memoryLine), 1u) << c.name << ": " << text;
        EXPECT_EQ(HandleTypes[HANDLE_TYPE_MOVIE].Count, handles) << c.name;
        EXPECT_EQ(Memory_GetAllocCount(), blocks) << c.name;
    }
    DeleteFileW(empty.c_str());

    // A decoding thread that cannot be made: its own line, then the open's.
    {
        LogCapture log(L"MovieLog.txt");
        {
            HarvoTest::ScopedEntry<decltype(WinAPI.CreateThread)> refused(WinAPI.CreateThread, RefuseThread);
            EXPECT_EQ(OpenMemory(good), -1);
        }
        std::string text = log.Text();
        EXPECT_EQ(CountOccurrences(text, Utf8(L"Theora ムービーデコード用スレッドの作成に失敗しました")), 1u) << text;
        EXPECT_EQ(CountOccurrences(text, memoryLine), 1u) << text;
    }
    EXPECT_EQ(HandleTypes[HANDLE_TYPE_MOVIE].Count, handles);
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

// A movie without a sound track is normal: it opens from memory and from a
// file without a sound handle, the track's length and frequency those of no
// handle (-1), and its sound not longer than the movie.
TEST_F(Movie, AMovieWithoutSoundOpensWithoutASoundHandle)
{
    std::vector<uint8_t> silent = EncodeTestMovie(StepMovie(30, 1, 10));
    std::wstring path = TestFolder() + L"\\silent.ogv";
    ASSERT_TRUE(WriteFileBytes(path, silent));
    int memory = OpenMemory(silent);
    int file = Movie_OpenFile(path.c_str(), nullptr, nullptr, 0);
    for (int movie : {memory, file}) {
        ASSERT_NE(movie, -1);
        MOVIE_HANDLE_RECORD* record = Movie_GetRecord(movie);
        EXPECT_EQ(record->SoundHandle, -1);
        EXPECT_EQ(record->SoundLengthMs, -1);
        EXPECT_EQ(record->SoundFrequency, -1);
        EXPECT_EQ(record->SoundLongerThanMovie, 0);
        EXPECT_EQ(Movie_DeleteHandle(movie), 0);
    }
    DeleteFileW(path.c_str());
}

TEST_F(Movie, TheClockShowsTheFrameDueNow)
{
    int movie = OpenMemory(EncodeTestMovie(StepMovie(30, 1, 300)));
    ASSERT_NE(movie, -1);
    ASSERT_EQ(Movie_Play(movie, 1, 0), 0);
    EXPECT_EQ(Movie_IsPlaying(movie), 1);
    // Frame k begins at truncate(k x 65536000000 / truncate(30 x 65536)) microseconds.
    EXPECT_EQ(FrameAfter(movie, 33333), 0);
    EXPECT_EQ(FrameAfter(movie, 1), 1);
    EXPECT_NEAR(ShownLuminance(movie), StepLuminance(1), CODEC_TOLERANCE);
    EXPECT_EQ(FrameAfter(movie, 200000), 7);
    EXPECT_EQ(Movie_GetCurrentTimeMs(movie), 233);
    EXPECT_NEAR(ShownLuminance(movie), StepLuminance(7), CODEC_TOLERANCE);
    EXPECT_EQ(Movie_AdvanceFrames(movie, 1), -1);

    // Rates scale the wall clock: half speed, double speed, and standing still.
    const struct {
        double rate;
        int64_t wall;
        int frame;
    } rates[] = {{0.5, 2000000, 37}, {2.0, 1000000, 97}, {0.0, 5000000, 97}, {1.0, 100000, 100}};
    for (const auto& r : rates) {
        EXPECT_EQ(Movie_SetPlaybackRate(movie, r.rate), 0);
        EXPECT_EQ(FrameAfter(movie, r.wall), r.frame) << "rate " << r.rate;
    }
    EXPECT_EQ(Movie_SetPlaybackRate(movie, -1.0), -1);
    EXPECT_EQ(Movie_GetRecord(movie)->PlaybackRate, 1.0);
    EXPECT_EQ(FrameAfter(movie, 33334), 101);

    // A pause stands the clock; playing again starts at the shown frame's beginning.
    EXPECT_EQ(Movie_Pause(movie, 0), 0);
    EXPECT_EQ(Movie_IsPlaying(movie), 0);
    EXPECT_EQ(FrameAfter(movie, 5000000), 101);
    EXPECT_EQ(Movie_AdvanceFrames(movie, 2), 0);
    EXPECT_EQ(Movie_GetCurrentFrame(movie), 103);
    EXPECT_NEAR(ShownLuminance(movie), StepLuminance(103), CODEC_TOLERANCE);
    EXPECT_EQ(Movie_Play(movie, -1, 0), 0);
    EXPECT_EQ(FrameAfter(movie, 33333), 103);
    EXPECT_EQ(FrameAfter(movie, 1), 104);
    Movie_DeleteHandle(movie);

    // 30000/1001 frames per second: 1 s of movie time is frame 29.
    movie = OpenMemory(EncodeTestMovie(StepMovie(30000, 1001, 60)));
    ASSERT_NE(movie, -1);
    Movie_Play(movie, 1, 0);
    EXPECT_EQ(FrameAfter(movie, 999999), 29);
    EXPECT_EQ(FrameAfter(movie, 1), 29);
    // Frame 30 begins at 30 x 65536000000 / 1964115 = 1001000.45 microseconds.
    EXPECT_EQ(FrameAfter(movie, 1000), 29);
    EXPECT_EQ(FrameAfter(movie, 1), 30);
    Movie_DeleteHandle(movie);
}

// Frame 3,000,000 of a 30 fps movie (a day and more) is at 100,000,000 ms: the frame times 1000 passes
// an int32 while the time does not. Only the shown frame's number is set; the decoding thread reads
// its own position.
TEST_F(Movie, ALateFrameHasAPositiveTime)
{
    int movie = OpenMemory(EncodeTestMovie(StepMovie(30, 1, 4)));
    ASSERT_NE(movie, -1);
    THEORA_DECODER* d = Movie_GetRecord(movie)->Decoder;
    int shown = d->CurrentFrame;
    d->CurrentFrame = 3000000;
    EXPECT_EQ(Movie_GetCurrentTimeMs(movie), 100000000);
    d->CurrentFrame = shown;
    Movie_DeleteHandle(movie);
}

TEST_F(Movie, SeeksLoopsAndTheEnd)
{
    int movie = OpenMemory(EncodeTestMovie(StepMovie(30, 1, 300)));
    ASSERT_NE(movie, -1);
    MOVIE_HANDLE_RECORD* record = Movie_GetRecord(movie);
    EXPECT_EQ(Movie_SeekMs(movie, 10000), -1);
    EXPECT_EQ(Movie_SeekMs(movie, 9999), 0);
    EXPECT_EQ(Movie_GetCurrentFrame(movie), 299);
    EXPECT_EQ(Movie_SeekFrame(movie, 300), -1);
    EXPECT_EQ(Movie_GetCurrentFrame(movie), 299);
    EXPECT_EQ(Movie_SeekMs(movie, 5010), 0);
    EXPECT_EQ(Movie_GetCurrentFrame(movie), 150);
    EXPECT_NEAR(static_cast<double>(record->ElapsedUs), 5000000, 1);
    EXPECT_NEAR(ShownLuminance(movie), StepLuminance(150), CODEC_TOLERANCE);

    // Looping: 10.5 s of movie time is frame 315 mod 300.
    EXPECT_EQ(Movie_SeekFrame(movie, 0), 0);
    Movie_Play(movie, 3, 0);
    EXPECT_EQ(FrameAfter(movie, 9900000), 297);
    EXPECT_EQ(FrameAfter(movie, 600000), 15);
    EXPECT_NEAR(ShownLuminance(movie), StepLuminance(15), CODEC_TOLERANCE);
    // Playing while playing changes nothing, not even the play type.
    EXPECT_EQ(Movie_Play(movie, 1, 0), 0);
    EXPECT_EQ(record->PlayType, 3);
    Movie_Pause(movie, 0);

    // Once: held at the last frame, and ended by the refresh that finds it there.
    Movie_SeekFrame(movie, 290);
    Movie_Play(movie, 1, 0);
    EXPECT_EQ(FrameAfter(movie, 400000), 299);
    EXPECT_EQ(Movie_IsPlaying(movie), 1);
    EXPECT_EQ(FrameAfter(movie, 400000), 299);
    EXPECT_EQ(Movie_IsPlaying(movie), 0);
    EXPECT_EQ(record->ClockStopped, 1);
    Movie_DeleteHandle(movie);
}

TEST_F(Movie, TheLibraryPausesAndResumesOnlyWhatItPaused)
{
    std::vector<uint8_t> bytes = EncodeTestMovie(StepMovie(30, 1, 60));
    int own = OpenMemory(bytes);
    int library = OpenMemory(bytes);
    ASSERT_NE(own, -1);
    ASSERT_NE(library, -1);
    Movie_Play(own, 1, 0);
    Movie_Play(library, 1, 0);
    Movie_Pause(own, 0);
    EXPECT_EQ(Movie_PauseAll(), 0);
    EXPECT_EQ(Movie_IsPlaying(library), 1);
    EXPECT_EQ(FrameAfter(library, 500000), 0);
    EXPECT_EQ(Movie_ResumeAll(), 0);
    EXPECT_EQ(Movie_IsPlaying(own), 0);
    EXPECT_EQ(Movie_IsPlaying(library), 1);
    EXPECT_EQ(FrameAfter(library, 500000), 15);
    EXPECT_EQ(Movie_GetCurrentFrame(own), 0);

    // The frame-changed flag is reported once per change.
    int updated = -1;
    EXPECT_NE(Movie_GetFrameBaseImage(library, &updated, 0), nullptr);
    EXPECT_EQ(updated, 1);
    EXPECT_NE(Movie_GetFrameBaseImage(library, &updated, 0), nullptr);
    EXPECT_EQ(updated, 0);
    EXPECT_EQ(Movie_GetFrameBaseImage(library, &updated, 1), nullptr);
    Movie_DeleteHandle(own);
    Movie_DeleteHandle(library);
    EXPECT_EQ(Movie_GetFrameBaseImage(library, &updated, 0), nullptr);
    EXPECT_EQ(Movie_Play(library, 1, 0), -1);
}

// The track's place in milliseconds, or -1 without one.
int64_t TrackMs(int movie)
{
    return GetSoundHandlePlayPositionMs(Movie_GetRecord(movie)->SoundHandle);
}

TEST_F(Movie, TheSoundTrackFollowsThePictures)
{
    // Two seconds of pictures under a track two seconds longer (memory), four
    // under one two seconds shorter (a file), and a movie without a track.
    TEST_MOVIE longer = StepMovie(30, 1, 60);
    longer.SoundSeconds = 4.0;
    TEST_MOVIE shorter = StepMovie(30, 1, 120);
    shorter.SoundSeconds = 2.0;
    std::vector<uint8_t> longBytes = EncodeTestMovie(longer);
    std::wstring path = TestFolder() + L"\\sound track.ogv";
    ASSERT_TRUE(WriteFileBytes(path, EncodeTestMovie(shorter)));
    int movie = OpenMemory(longBytes);
    int looped = Movie_OpenFile(path.c_str(), nullptr, nullptr, 0);
    int silent = OpenMemory(EncodeTestMovie(StepMovie(30, 1, 10)));
    ASSERT_NE(movie, -1);
    ASSERT_NE(looped, -1);
    ASSERT_NE(silent, -1);
    const struct {
        int movie, lengthMs, longer;
    } tracks[] = {{movie, 4000, 1}, {looped, 2000, 0}};
    for (const auto& t : tracks) {
        MOVIE_HANDLE_RECORD* record = Movie_GetRecord(t.movie);
        ASSERT_NE(record->SoundHandle, -1);
        EXPECT_NEAR(record->SoundLengthMs, t.lengthMs, 1);
        EXPECT_EQ(record->SoundFrequency, 22050);
        EXPECT_EQ(record->SoundLongerThanMovie, t.longer);
    }
    EXPECT_EQ(Movie_GetRecord(silent)->SoundHandle, -1);
    // A size query opens without the track.
    MOVIE_OPEN_PARAM param;
    Movie_InitOpenParam(&param);
    int sizeOnly = Movie_OpenFromFileOrMemory(-1, &param, nullptr, longBytes.data(), longBytes.size(), nullptr,
                                              nullptr, 0, 1, 0);
    ASSERT_NE(sizeOnly, -1);
    EXPECT_EQ(Movie_GetRecord(sizeOnly)->SoundHandle, -1);
    EXPECT_EQ(Movie_GetRecord(sizeOnly)->SoundLongerThanMovie, 0);
    Movie_DeleteHandle(sizeOnly);

    // Rate and volume reach the track; seeks put it at the picture's place.
    MOVIE_HANDLE_RECORD* record = Movie_GetRecord(movie);
    EXPECT_EQ(Movie_SetPlaybackRate(movie, 2.0), 0);
    EXPECT_EQ(GetSoundHandleFrequency(record->SoundHandle), 44100);
    EXPECT_EQ(Movie_SetPlaybackRate(movie, 0.5), 0);
    EXPECT_EQ(GetSoundHandleFrequency(record->SoundHandle), 11025);
    EXPECT_EQ(Movie_SetPlaybackRate(movie, 1.0), 0);
    EXPECT_EQ(Movie_SetVolume(6000, movie), 0);
    EXPECT_EQ(GetSoundHandleVolumeLevel(record->SoundHandle), 6000);
    EXPECT_EQ(Movie_SeekMs(movie, 1500), 0);
    EXPECT_EQ(TrackMs(movie), 1500);
    EXPECT_EQ(Movie_SeekFrame(movie, 31), 0);
    // 1033 ms, read back through whole samples.
    EXPECT_NEAR(TrackMs(movie), 1033, 1);
    EXPECT_EQ(IsSoundHandlePlaying(record->SoundHandle), 0);

    // Play and pause start and stop it together with the clock.
    ASSERT_EQ(Movie_Play(movie, 1, 0), 0);
    EXPECT_EQ(IsSoundHandlePlaying(record->SoundHandle), 1);
    EXPECT_EQ(Movie_Pause(movie, 0), 0);
    EXPECT_EQ(IsSoundHandlePlaying(record->SoundHandle), 0);
    EXPECT_GE(TrackMs(movie), 1032);

    // The end: the picture holds its last frame until the longer track ends.
    // The track is put near its end so that the wait is short.
    ASSERT_EQ(Movie_Play(movie, 1, 0), 0);
    SetSoundHandlePlayPositionMs(3700, record->SoundHandle);
    EXPECT_EQ(FrameAfter(movie, 3000000), 59);
    bool ended = false;
    for (int look = 0; look < 5000 && !ended; look++) {
        FakeNow += 1000;
        Movie_RefreshCurrentFrame(movie, 0);
        // A track still playing after the refresh was playing during it.
        if (IsSoundHandlePlaying(record->SoundHandle) == 1) {
            ASSERT_EQ(Movie_IsPlaying(movie), 1) << "look " << look;
        } else {
            Movie_RefreshCurrentFrame(movie, 0);
            ended = Movie_IsPlaying(movie) == 0;
        }
        Sleep(1);
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(Movie_GetCurrentFrame(movie), 59);

    // A shorter track starts again from its beginning when a looping movie wraps.
    MOVIE_HANDLE_RECORD* loopRecord = Movie_GetRecord(looped);
    ASSERT_EQ(Movie_Play(looped, 3, 0), 0);
    EXPECT_EQ(FrameAfter(looped, 3900000), 117);
    StopSoundHandle(loopRecord->SoundHandle, 0);
    SetSoundHandlePlayPositionMs(1900, loopRecord->SoundHandle);
    EXPECT_EQ(FrameAfter(looped, 200000), 3);
    EXPECT_EQ(IsSoundHandlePlaying(loopRecord->SoundHandle), 1);
    EXPECT_LT(TrackMs(looped), 1000);

    // Deleting a movie deletes its track.
    int sound = record->SoundHandle;
    Movie_DeleteHandle(movie);
    Movie_DeleteHandle(looped);
    Movie_DeleteHandle(silent);
    EXPECT_EQ(IsSoundHandlePlaying(sound), -1);
    DeleteFileW(path.c_str());
}

} // namespace
