// Movies on graphs: a graph made from an Ogg Theora file, drawn into a render
// target and read back against the studio-range formula of the encoded
// luminance; the picture inside a padded frame, right-half alpha, the controls
// by graph handle, the linear volume, the size queries and the player.
#include "../Core/HvCoreTestSupport.h"
#include "HvAviTestMovie.h"
#include "HvTestGraphs.h"
#include "HvTestInputFakes.h"
#include "HvTestLibrary.h"
#include "HvTheoraTestMovie.h"

#include "Harvo.h"
#include "HvClock.h"
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"
#include "HvMemory.h"
#include "HvMovie.h"
#include "HvSound.h"
#include "HvSystem.h"
#include "HvUseCLibOgg.h"
#include "HvWindow.h"
#include "HvMovieWin.h"

#include <cmath>
#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Drawn pixels stay within this many levels of the formula (codec loss and filtering).
constexpr int PIXEL_TOLERANCE = 6;

int StepLuminance(int frame)
{
    return 16 + (7 * frame) % 220;
}

// The grey a flat luminance with neutral chroma shows.
int GreyOf(int luminance)
{
    int value = static_cast<int>(1.164 * (luminance - 16));
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

// The picture at 3, 2 of 101 x 75 inside 112 x 80, and a bright padding around it.
uint8_t PaddedSample(int frame, int plane, int x, int y)
{
    if (plane != 0) return 128;
    bool inside = x >= 3 && x < 104 && y >= 2 && y < 77;
    return static_cast<uint8_t>(inside ? StepLuminance(frame) : 235);
}

uint8_t StepSample(int frame, int plane, int, int)
{
    return static_cast<uint8_t>(plane == 0 ? StepLuminance(frame) : 128);
}

// Left half grey 40 + 10 k, right half (the alpha) 200 - 20 k.
uint8_t HalvesSample(int frame, int plane, int x, int)
{
    if (plane != 0) return 128;
    return static_cast<uint8_t>(x < 32 ? 40 + 10 * frame : 200 - 20 * frame);
}

TEST_MOVIE Movie(TEST_SAMPLE sample, int frames)
{
    TEST_MOVIE movie;
    movie.Frames = frames;
    movie.Sample = sample;
    movie.KeyframeEvery = 8;
    return movie;
}

// A picture of 101 x 75 at 3, 2 inside a frame of 112 x 80.
TEST_MOVIE PaddedMovie(TEST_SAMPLE sample, int frames)
{
    TEST_MOVIE movie = Movie(sample, frames);
    movie.FrameWidth = 112;
    movie.FrameHeight = 80;
    movie.PictureWidth = 101;
    movie.PictureHeight = 75;
    movie.PictureX = 3;
    movie.PictureY = 2;
    return movie;
}

class GraphMovie : public StartedLibrary {
protected:
    // Graphs of movies take the screen's depth: 32 bits keep the pixel checks exact.
    void SetUp() override
    {
        SetScreenMode(640, 480, 32, 60);
        StartedLibrary::SetUp();
    }
    void TearDown() override
    {
        SetMovieAlphaInRightHalf(0);
        SetMovieYuvGraphs(1);
        DeleteFileW(Path.c_str());
        StartedLibrary::TearDown();
    }
    int LoadMovieGraph(const TEST_MOVIE& movie)
    {
        if (!WriteFileBytes(Path, EncodeTestMovie(movie))) return -1;
        return ReadGraphFromFileW(Path.c_str());
    }
    std::wstring Path = TestFolder() + L"\\graph movie.ogv";
};

// Counts the pixels of a locked graph whose colour channels stray from the
// wanted grey, and whose alpha strays from the wanted alpha when one is given.
int CountStrays(int graph, int width, int height, int grey, int alpha = -1)
{
    int pitch = 0;
    void* pixels = nullptr;
    const COLOR_FORMAT_DESC* format = nullptr;
    if (LockGraphPixels(graph, &pitch, &pixels, &format, 0) != 0) return -1;
    if (pixels == nullptr) {
        UnlockGraphPixels(graph);
        ADD_FAILURE() << "a lock that gave no pixels";
        return -1;
    }
    int strays = 0;
    for (int y = 0; y < height; y++) {
        const uint8_t* row = static_cast<const uint8_t*>(pixels) + y * pitch;
        for (int x = 0; x < width; x++) {
            const uint8_t* p = row + 4 * x;
            bool wrong = std::abs(p[0] - grey) > PIXEL_TOLERANCE || std::abs(p[1] - grey) > PIXEL_TOLERANCE ||
                         std::abs(p[2] - grey) > PIXEL_TOLERANCE;
            if (alpha >= 0 && std::abs(p[3] - alpha) > PIXEL_TOLERANCE) wrong = true;
            strays += wrong;
        }
    }
    UnlockGraphPixels(graph);
    return strays;
}

// Draws the graph into a fresh render target of its size and counts the strays there.
int CountDrawnStrays(int graph, int grey)
{
    int width = 0, height = 0;
    QueryGraphSize(graph, &width, &height);
    int target = MakeRenderTarget(width, height);
    if (target < 0) return -1;
    SetDrawTargetScreen(target);
    ClearDrawTarget(nullptr);
    RenderGraph(0, 0, graph, 0);
    SetDrawTargetScreen(-2);
    int strays = CountStrays(target, width, height, grey);
    DisposeGraph(target);
    return strays;
}

// The pixel tests run with the device conversion from the decoder's planes (1) and with the CPU
// conversion into the frame image (0).
class GraphMoviePixels : public GraphMovie, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        GraphMovie::SetUp();
        SetMovieYuvGraphs(GetParam());
    }
    // Whether the graph's frames came through the plane graphs.
    bool PlanesInUse(int graph)
    {
        GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
        if (record == nullptr || record->SharedImage == nullptr) return false;
        MOVIE_HANDLE_RECORD* movie = Movie_GetRecord(record->SharedImage->MovieHandle);
        return movie != nullptr && movie->IsTheora && Theora_GetYPlaneGraph(movie->Decoder) >= 0;
    }
};

INSTANTIATE_TEST_SUITE_P(Conversions, GraphMoviePixels, testing::Values(1, 0),
                         [](const testing::TestParamInfo<int>& info) { return info.param ? "Planes" : "FrameImage"; });

TEST_P(GraphMoviePixels, DrawnFramesShowTheEncodedLuminance)
{
    int graph = LoadMovieGraph(Movie(StepSample, 30));
    ASSERT_GE(graph, 0);
    int width = 0, height = 0;
    QueryGraphSize(graph, &width, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(GetGraphMovieFrameCount(graph), 30);
    EXPECT_EQ(CountDrawnStrays(graph, GreyOf(StepLuminance(0))), 0);
    EXPECT_EQ(PlanesInUse(graph), GetParam() == 1);
    // Stepping a stopped movie, and wrapping at its end.
    for (const auto& step : {std::pair<int, int>{5, 5}, {1, 6}, {20, 26}, {7, 3}}) {
        EXPECT_EQ(AdvanceGraphMovieFrames(graph, step.first), 0);
        EXPECT_EQ(GetGraphMovieFrame(graph), step.second);
        EXPECT_EQ(CountDrawnStrays(graph, GreyOf(StepLuminance(step.second))), 0) << "frame " << step.second;
    }
    EXPECT_EQ(SeekGraphMovieFrame(graph, 12), 0);
    EXPECT_EQ(CountDrawnStrays(graph, GreyOf(StepLuminance(12))), 0);
    // The frame image hands the application the same frame.
    int updated = -1;
    const BASEIMAGE* image = GetGraphMovieFrameImage(graph, &updated, 0);
    ASSERT_NE(image, nullptr);
    const uint8_t* pixel = static_cast<const uint8_t*>(image->GraphData) + 10 * image->Pitch + 4 * 10;
    EXPECT_NEAR(pixel[1], GreyOf(StepLuminance(12)), PIXEL_TOLERANCE);
    const uint8_t* argb = static_cast<const uint8_t*>(GetGraphMovieArgbImage(graph));
    ASSERT_NE(argb, nullptr);
    EXPECT_NEAR(argb[(47 * 64 + 63) * 4], GreyOf(StepLuminance(12)), PIXEL_TOLERANCE);
    EXPECT_EQ(argb[(47 * 64 + 63) * 4 + 3], 255);
    // A frame converted for the application first still reaches the graph.
    EXPECT_EQ(AdvanceGraphMovieFrames(graph, 2), 0);
    argb = static_cast<const uint8_t*>(GetGraphMovieArgbImage(graph));
    EXPECT_NEAR(argb[0], GreyOf(StepLuminance(14)), PIXEL_TOLERANCE);
    EXPECT_EQ(CountDrawnStrays(graph, GreyOf(StepLuminance(14))), 0);
    EXPECT_EQ(DisposeGraph(graph), 0);
    EXPECT_EQ(HandleTypes[HANDLE_TYPE_MOVIE].Count, 0);
}

TEST_F(GraphMovie, MoviesOpenOnALoaderThread)
{
    System_SetAsyncLoadFlag(1);
    int graph = LoadMovieGraph(Movie(StepSample, 10));
    System_SetAsyncLoadFlag(0);
    ASSERT_GE(graph, 0);
    // Every call on the graph waits for its load; the movie then works as any other.
    EXPECT_EQ(WaitHandleAsyncLoad(graph), 0);
    EXPECT_EQ(GetGraphMovieFrameCount(graph), 10);
    EXPECT_EQ(SeekGraphMovieFrame(graph, 6), 0);
    EXPECT_EQ(CountDrawnStrays(graph, GreyOf(StepLuminance(6))), 0);
    DisposeGraph(graph);
}

TEST_P(GraphMoviePixels, ThePictureShowsNoPadding)
{
    int graph = LoadMovieGraph(PaddedMovie(PaddedSample, 6));
    ASSERT_GE(graph, 0);
    int width = 0, height = 0;
    QueryGraphSize(graph, &width, &height);
    EXPECT_EQ(width, 101);
    EXPECT_EQ(height, 75);
    // Away from the edges, which the codec blurs into the padding.
    for (int frame : {0, 4}) {
        SeekGraphMovieFrame(graph, frame);
        int target = MakeRenderTarget(101, 75);
        SetDrawTargetScreen(target);
        ClearDrawTarget(nullptr);
        RenderGraph(0, 0, graph, 0);
        SetDrawTargetScreen(-2);
        int pitch = 0;
        void* pixels = nullptr;
        const COLOR_FORMAT_DESC* format = nullptr;
        ASSERT_EQ(LockGraphPixels(target, &pitch, &pixels, &format, 0), 0);
        int strays = 0;
        for (int y = 2; y < 73; y++) {
            for (int x = 2; x < 99; x++) {
                const uint8_t* p = static_cast<const uint8_t*>(pixels) + y * pitch + 4 * x;
                strays += std::abs(p[1] - GreyOf(StepLuminance(frame))) > PIXEL_TOLERANCE;
            }
        }
        UnlockGraphPixels(target);
        DisposeGraph(target);
        EXPECT_EQ(strays, 0) << "frame " << frame;
    }
    EXPECT_EQ(PlanesInUse(graph), GetParam() == 1);
    DisposeGraph(graph);
}

TEST_P(GraphMoviePixels, TheRightHalfBecomesTheAlpha)
{
    // In device textures, then in a software image under the software renderer.
    for (int hardware : {1, 0}) {
        if (!hardware) {
            EndLibrary();
            SetUseHardware(0);
            ASSERT_EQ(StartLibrary(), 0);
        }
        SetMovieAlphaInRightHalf(1);
        int graph = LoadMovieGraph(Movie(HalvesSample, 4));
        ASSERT_GE(graph, 0);
        int width = 0, height = 0;
        QueryGraphSize(graph, &width, &height);
        EXPECT_EQ(width, 32);
        EXPECT_EQ(height, 48);
        for (int frame : {0, 3}) {
            SeekGraphMovieFrame(graph, frame);
            // Drawing refreshes the graph; the graph's own pixels carry the alpha.
            RenderGraph(0, 0, graph, 1);
            if (hardware) {
                EXPECT_EQ(PlanesInUse(graph), GetParam() == 1);
            }
            // Columns next to the middle blur across it.
            EXPECT_EQ(CountStrays(graph, 28, 48, GreyOf(40 + 10 * frame), GreyOf(200 - 20 * frame)), 0)
                << "hardware " << hardware << ", frame " << frame;
        }
        DisposeGraph(graph);
    }
    // Turning the hardware off also turned Direct3D 11 off: the later tests want it back.
    EndLibrary();
    SetUseDirect3DVersion(3);
    ASSERT_EQ(StartLibrary(), 0);
}

// Graphs of platform movies: uncompressed 32-bit AVI frames through DirectShow.
class GraphPlatformMovie : public GraphMovie {
protected:
    void TearDown() override
    {
        SetMovieKeepPlatformAlpha(0);
        SetMovieUseMediaFoundation(1);
        GraphMovie::TearDown();
    }
    int LoadAvi(const AVI_TEST_MOVIE& movie, int mediaFoundation = 0)
    {
        SetMovieUseMediaFoundation(mediaFoundation);
        Path = WriteTestFile(L"graph movie.avi", MakeAviMovie(movie));
        return ReadGraphFromFileW(Path.c_str());
    }
};

enum FRAME_ALPHA {
    ALPHA_IGNORED,
    ALPHA_PATTERN,
};

// Pixels of an image in the given format that differ from the frame's
// pattern, the alpha compared as asked.
int CountFrameStrays(const uint8_t* pixels, int pitch, const COLOR_FORMAT_DESC* format, const AVI_TEST_MOVIE& movie,
                     int frame, FRAME_ALPHA alpha)
{
    int strays = 0;
    for (int y = 0; y < movie.Height; y++) {
        for (int x = 0; x < movie.Width; x++) {
            uint32_t value = 0;
            std::memcpy(&value, pixels + y * pitch + 4 * x, 4);
            int r = 0, g = 0, b = 0, a = 0;
            BaseImage_UnpackColor(format, value, &r, &g, &b, &a);
            uint32_t rgb = static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
            bool wrong = rgb != PatternRgb(movie.Format, x, y, frame);
            if (alpha == ALPHA_PATTERN) wrong = wrong || a != PatternAlpha(x, y, frame);
            strays += wrong;
        }
    }
    return strays;
}

// With the platform's alpha kept, the graph takes the fourth byte of 32-bit
// frames as its alpha; without, the graph is opaque.
TEST_F(GraphPlatformMovie, KeptPlatformAlphaReachesTheGraph)
{
    AVI_TEST_MOVIE movie = {AVI_RGB32_ALPHA, 32, 16, 4, 10};
    for (int keep : {1, 0}) {
        SCOPED_TRACE(keep);
        SetMovieKeepPlatformAlpha(keep);
        int graph = LoadAvi(movie);
        ASSERT_GE(graph, 0);
        ASSERT_EQ(SeekGraphMovieFrame(graph, 1), 0);
        RenderGraph(0, 0, graph, 1);
        int pitch = 0;
        void* pixels = nullptr;
        const COLOR_FORMAT_DESC* format = nullptr;
        ASSERT_EQ(LockGraphPixels(graph, &pitch, &pixels, &format, 0), 0);
        ASSERT_NE(pixels, nullptr);
        // Without it the graph has no alpha channel at all.
        EXPECT_EQ(format->AlphaWidth > 0, keep == 1);
        FRAME_ALPHA alpha = keep ? ALPHA_PATTERN : ALPHA_IGNORED;
        EXPECT_EQ(CountFrameStrays(static_cast<const uint8_t*>(pixels), pitch, format, movie, 1, alpha), 0);
        UnlockGraphPixels(graph);
        DisposeGraph(graph);
    }
}

// A platform movie whose right half holds the alpha: its graph, half the frame
// wide, takes its alpha from the right half also where the renderer hands the
// frames over as luminance and chroma planes, which carry no alpha half.
TEST_F(GraphPlatformMovie, TheRightHalfOfAPlatformMovieBecomesTheAlpha)
{
    AVI_TEST_MOVIE movie = {AVI_I420, 64, 16, 4, 10};
    SetMovieAlphaInRightHalf(1);
    int graph = LoadAvi(movie);
    ASSERT_GE(graph, 0);
    ASSERT_EQ(SeekGraphMovieFrame(graph, 1), 0);
    RenderGraph(0, 0, graph, 1);
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    ASSERT_NE(record, nullptr);
    MOVIE_HANDLE_RECORD* platform = Movie_GetRecord(record->SharedImage->MovieHandle);
    ASSERT_NE(platform, nullptr);
    EXPECT_GE(platform->LumaGraph, 0) << "the frames came as planes";
    int width = 0, height = 0;
    QueryGraphSize(graph, &width, &height);
    EXPECT_EQ(width, 32);
    int pitch = 0;
    void* pixels = nullptr;
    const COLOR_FORMAT_DESC* format = nullptr;
    ASSERT_EQ(LockGraphPixels(graph, &pitch, &pixels, &format, 0), 0);
    ASSERT_NE(pixels, nullptr);
    // The right half's luminance rises by 33 from its column 2 to its column 13 on these rows: so
    // does the alpha.
    int rising = 0, rows = 0;
    for (int y = 2; y < height - 2; y++, rows++) {
        uint32_t first = 0, last = 0;
        std::memcpy(&first, static_cast<const uint8_t*>(pixels) + y * pitch + 4 * 2, 4);
        std::memcpy(&last, static_cast<const uint8_t*>(pixels) + y * pitch + 4 * 13, 4);
        int r = 0, g = 0, b = 0, a0 = 0, a1 = 0;
        BaseImage_UnpackColor(format, first, &r, &g, &b, &a0);
        BaseImage_UnpackColor(format, last, &r, &g, &b, &a1);
        rising += a1 > a0 + 16;
    }
    UnlockGraphPixels(graph);
    EXPECT_EQ(rising, rows);
    DisposeGraph(graph);
}

// Waits (bounded) until the DirectShow graph of a movie graph has played to
// its end by itself: every renderer has reported the end.
bool WaitForGraphEnd(int graph)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || record->SharedImage == nullptr) return false;
    MOVIE_HANDLE_RECORD* movie = Movie_GetRecord(record->SharedImage->MovieHandle);
    if (movie == nullptr || movie->GraphBuilder == nullptr) return false;
    IMediaEvent* events = nullptr;
    if (FAILED(movie->GraphBuilder->QueryInterface(__uuidof(IMediaEvent), reinterpret_cast<void**>(&events)))) {
        return false;
    }
    long code = 0;
    bool ended = events->WaitForCompletion(8000, &code) == S_OK && code == EC_COMPLETE;
    events->Release();
    return ended;
}

// A movie that is not playing, also one that played to its end and stopped
// there, hands over the frame at its position and stays where it was; so
// does a DirectShow movie whose graph reached its end before anyone drew it.
TEST_F(GraphPlatformMovie, ArgbImageOfAStoppedMovieShowsItsPosition)
{
    AVI_TEST_MOVIE movie = {AVI_RGB32, 32, 16, 5, 25};
    COLOR_FORMAT_DESC argb = {};
    BaseImage_DescribeARGB8(&argb);
    struct CASE {
        int MediaFoundation;
        bool EndsUndrawn;
    };
    for (CASE c : {CASE{0, false}, CASE{1, false}, CASE{0, true}}) {
        SCOPED_TRACE(testing::Message() << "Media Foundation " << c.MediaFoundation << ", ends undrawn " << c.EndsUndrawn);
        int graph = LoadAvi(movie, c.MediaFoundation);
        ASSERT_GE(graph, 0);
        auto strays = [&](int frame) {
            const void* image = GetGraphMovieArgbImage(graph);
            if (image == nullptr) return -1;
            const uint8_t* pixels = static_cast<const uint8_t*>(image);
            return CountFrameStrays(pixels, movie.Width * 4, &argb, movie, frame, ALPHA_IGNORED);
        };
        EXPECT_EQ(strays(0), 0) << "before anything played";
        ASSERT_EQ(PlayGraphMovie(graph, 1, 0), 0);
        if (c.EndsUndrawn) {
            ASSERT_TRUE(WaitForGraphEnd(graph));
        }
        bool ended = false;
        for (int waited = 0; waited < 8000 && !ended; waited += 10) {
            RenderGraph(0, 0, graph, 0);
            ended = IsGraphMoviePlaying(graph) == 0;
            if (!ended) Sleep(10);
        }
        ASSERT_TRUE(ended) << "a played movie ends";
        for (int frame : {3, 1}) {
            ASSERT_EQ(SeekGraphMovieFrame(graph, frame), 0);
            EXPECT_EQ(strays(frame), 0) << "frame " << frame;
            EXPECT_EQ(IsGraphMoviePlaying(graph), 0);
            EXPECT_EQ(GetGraphMovieFrame(graph), frame);
        }
        DisposeGraph(graph);
    }
}

TEST_F(GraphMovie, ControlsByGraphHandle)
{
    int graph = LoadMovieGraph(Movie(StepSample, 30));
    ASSERT_GE(graph, 0);
    int plain = MakeSolidGraph(8, 8, 1, 2, 3);
    ASSERT_GE(plain, 0);
    // A plain graph answers 0 and changes nothing; an invalid one -1.
    for (int (*control)(int) : {+[](int g) { return PlayGraphMovie(g); }, +[](int g) { return PauseGraphMovie(g); },
                                 IsGraphMoviePlaying, +[](int g) { return SeekGraphMovieTime(g, 100); },
                                 +[](int g) { return SeekGraphMovieFrame(g, 1); }, GetGraphMovieTime,
                                 GetGraphMovieFrame, GetGraphMovieFrameCount,
                                 +[](int g) { return AdvanceGraphMovieFrames(g, 1); },
                                 +[](int g) { return SetGraphMovieRate(g, 2.0); },
                                 +[](int g) { return SetGraphMovieVolume(5000, g); },
                                 +[](int g) { return SetGraphMovieLinearVolume(128, g); }}) {
        EXPECT_EQ(control(plain), 0);
        EXPECT_EQ(control(-5), -1);
    }
    EXPECT_EQ(GetGraphMovieFrameDuration(plain), 0);
    EXPECT_EQ(GetGraphMovieFrameChangeTime(plain), -1);
    EXPECT_EQ(GetGraphMovieFrameImage(plain), nullptr);

    EXPECT_EQ(GetGraphMovieFrameDuration(graph), 33333);
    EXPECT_EQ(SeekGraphMovieTime(graph, 500), 0);
    EXPECT_EQ(GetGraphMovieFrame(graph), 15);
    EXPECT_EQ(GetGraphMovieTime(graph), 500);
    EXPECT_EQ(SeekGraphMovieTime(graph, 1000), -1);
    EXPECT_EQ(PlayGraphMovie(graph, 3), 0);
    EXPECT_EQ(IsGraphMoviePlaying(graph), 1);
    EXPECT_EQ(AdvanceGraphMovieFrames(graph, 1), -1);
    EXPECT_EQ(SetGraphMovieRate(graph, -2.0), -1);
    EXPECT_EQ(PauseGraphMovie(graph), 0);
    EXPECT_EQ(IsGraphMoviePlaying(graph), 0);
    DisposeGraph(plain);
    DisposeGraph(graph);
}

// A lost device takes the movie's frame on the graph with it: the movie is told so.
TEST_F(GraphMovie, ALostDeviceTellsTheMovieOnItsGraph)
{
    int graph = LoadMovieGraph(Movie(StepSample, 12));
    ASSERT_GE(graph, 0);
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    ASSERT_NE(record, nullptr);
    MOVIE_HANDLE_RECORD* movie = Movie_GetRecord(record->SharedImage->MovieHandle);
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->IsTheora);
    EXPECT_EQ(movie->Decoder->SurfaceLost, 0);
    ASSERT_EQ(Graphics_Platform_RecreateDevice(0, GraphicsState.ScreenWidth, GraphicsState.ScreenHeight, 32, 60), 0);
    EXPECT_EQ(movie->Decoder->SurfaceLost, 1);
    EXPECT_EQ(DisposeGraph(graph), 0);
}

namespace {
int64_t HeldClockUs = 0;
}

// Filtering the graph of a playing movie reads the frame its clock has reached, not the one last shown.
TEST_F(GraphMovie, FiltersReadThePlayingFrame)
{
    int graph = LoadMovieGraph(Movie(StepSample, 30));
    ASSERT_GE(graph, 0);
    int width = 0, height = 0;
    ASSERT_EQ(QueryGraphSize(graph, &width, &height), 0);
    int filtered = MakeRenderTarget(width, height, 0, 32);
    int blended = MakeRenderTarget(width, height, 0, 32);
    ASSERT_GE(filtered, 0);
    ASSERT_GE(blended, 0);
    HeldClockUs = 1000000;
    Movie_MicrosecondClock = [] { return HeldClockUs; };
    ASSERT_EQ(PlayGraphMovie(graph, 3), 0);
    HeldClockUs += 510000;
    EXPECT_EQ(ApplyGraphFilterTo(graph, filtered, IMAGE_FILTER_MONO, 0, 0), 0);
    HeldClockUs += 340000;
    // As the blend graph: the blend at ratio 255 in the normal kind takes the blend graph's pixels.
    EXPECT_EQ(ApplyGraphBlendTo(filtered, graph, blended, 255, IMAGE_BLEND_NORMAL), 0);
    Movie_MicrosecondClock = System_GetMicrosecondClock;
    EXPECT_EQ(CountStrays(filtered, width, height, GreyOf(StepLuminance(15))), 0) << "frame 15 at 0.51 s";
    EXPECT_EQ(CountStrays(blended, width, height, GreyOf(StepLuminance(25))), 0) << "frame 25 at 0.85 s";
    PauseGraphMovie(graph);
    DisposeGraph(blended);
    DisposeGraph(filtered);
    DisposeGraph(graph);
}

TEST(GraphMovieVolume, LinearVolumesFollowTheVolumeCurve)
{
    const struct {
        int linear, steep, gentle;
    } cases[] = {{255, 10000, 10000}, {300, 10000, 10000}, {0, 0, 0}, {-4, 0, 0}, {128, 8504, 9701}, {1, -2032, 7594}};
    int saved = SoundState.VolumeCurve;
    for (const auto& c : cases) {
        SoundState.VolumeCurve = 0;
        EXPECT_EQ(Graphics_LinearToMovieVolume(c.linear), c.steep) << c.linear;
        SoundState.VolumeCurve = 1;
        EXPECT_EQ(Graphics_LinearToMovieVolume(c.linear), c.gentle) << c.linear;
    }
    SoundState.VolumeCurve = saved;
}

TEST_F(GraphMovie, SizeQueries)
{
    std::vector<uint8_t> bytes = EncodeTestMovie(PaddedMovie(StepSample, 3));
    ASSERT_TRUE(WriteFileBytes(Path, bytes));
    std::string narrow(Path.begin(), Path.end());
    const struct {
        const char* form;
        int (*query)(const std::wstring&, const std::vector<uint8_t>&, int*, int*);
    } forms[] = {
        {"W", [](const std::wstring& p, const std::vector<uint8_t>&, int* w, int* h) {
             return QueryMovieSizeW(p.c_str(), w, h);
         }},
        {"narrow", [](const std::wstring& p, const std::vector<uint8_t>&, int* w, int* h) {
             std::string n(p.begin(), p.end());
             return QueryMovieSize(n.c_str(), w, h);
         }},
        {"Len", [](const std::wstring& p, const std::vector<uint8_t>&, int* w, int* h) {
             std::string n(p.begin(), p.end());
             n += "trailing";
             return QueryMovieSizeLen(n.c_str(), p.size(), w, h);
         }},
        // With the wide code as the application's code the length still ends the name.
        {"Len, wide code", [](const std::wstring& p, const std::vector<uint8_t>&, int* w, int* h) {
             std::wstring n = p + L"trailing";
             const int code = GetCharCodeSetting();
             SetCharCodeSetting(CHAR_CODE_UTF16LE);
             int result = QueryMovieSizeLen(reinterpret_cast<const char*>(n.c_str()), p.size(), w, h);
             SetCharCodeSetting(code);
             return result;
         }},
        {"memory", [](const std::wstring&, const std::vector<uint8_t>& b, int* w, int* h) {
             return QueryMovieSizeFromMemory(b.data(), b.size(), w, h);
         }},
        // The image size queries fall back to the movie's frame size when no image reader takes the data.
        {"image W", [](const std::wstring& p, const std::vector<uint8_t>&, int* w, int* h) {
             return GetImageSizeFromFileW(p.c_str(), w, h);
         }},
        {"image narrow", [](const std::wstring& p, const std::vector<uint8_t>&, int* w, int* h) {
             std::string n(p.begin(), p.end());
             return GetImageSizeFromFile(n.c_str(), w, h);
         }},
        {"image memory", [](const std::wstring&, const std::vector<uint8_t>& b, int* w, int* h) {
             return GetImageSizeFromMemory(b.data(), static_cast<int>(b.size()), w, h);
         }},
    };
    for (const auto& f : forms) {
        int width = 0, height = 0;
        EXPECT_EQ(f.query(Path, bytes, &width, &height), 0) << f.form;
        EXPECT_EQ(width, 101) << f.form;
        EXPECT_EQ(height, 75) << f.form;
    }
    EXPECT_EQ(HandleTypes[HANDLE_TYPE_MOVIE].Count, 0);
    // A PNG is no movie, and a 600-character name names no file.
    static const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    int width = -7, height = -7;
    EXPECT_EQ(QueryMovieSizeFromMemory(png, sizeof(png), &width, &height), -1);
    static const uint8_t neither[16] = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    EXPECT_EQ(GetImageSizeFromMemory(neither, sizeof(neither), &width, &height), -1);
    std::string longName(600, 'm');
    EXPECT_EQ(QueryMovieSize(longName.c_str(), &width, &height), -1);
    EXPECT_EQ(width, -7);
    EXPECT_EQ(HandleTypes[HANDLE_TYPE_MOVIE].Count, 0);
}

// A header whose checksums hold but whose frame no memory can hold: every way
// in refuses it without a crash, a handle or a kept block.
TEST_F(GraphMovie, AFrameTooLargeToHoldIsRefused)
{
    TEST_MOVIE movie = Movie(StepSample, 3);
    movie.ClaimedMacroblocks = 0xFFFF;
    std::vector<uint8_t> bytes = EncodeTestMovie(movie);
    ASSERT_TRUE(WriteFileBytes(Path, bytes));
    int blocks = Memory_GetAllocCount();
    int width = -7, height = -7;
    EXPECT_EQ(QueryMovieSizeFromMemory(bytes.data(), bytes.size(), &width, &height), -1);
    EXPECT_EQ(QueryMovieSizeW(Path.c_str(), &width, &height), -1);
    EXPECT_EQ(ReadGraphFromFileW(Path.c_str()), -1);
    EXPECT_EQ(width, -7);
    EXPECT_EQ(HandleTypes[HANDLE_TYPE_MOVIE].Count, 0);
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

// A movie whose graph cannot be set up (a picture one pixel wide with the right
// half as alpha leaves a graph of no width) is refused without a movie left open.
TEST_F(GraphMovie, AMovieGraphThatCannotBeSetUpLeavesNoMovie)
{
    TEST_MOVIE movie = Movie(StepSample, 3);
    movie.PictureWidth = 1;
    SetMovieAlphaInRightHalf(1);
    EXPECT_EQ(LoadMovieGraph(movie), -1);
    EXPECT_EQ(HandleTypes[HANDLE_TYPE_MOVIE].Count, 0);
}

// A clock that moves on by a fixed step each time it is read, and posts a
// window message at a chosen read, so that it arrives while the player runs.
struct STEPPED_CLOCK {
    int64_t Now, Step, Reads, PostAt;
    UINT Message;
    WPARAM Parameter;
};
STEPPED_CLOCK Stepped;

int64_t SteppedClock()
{
    if (++Stepped.Reads == Stepped.PostAt) PostMessageW(WindowState.MainWindow, Stepped.Message, Stepped.Parameter, 0);
    return Stepped.Now += Stepped.Step;
}

// Plays the file on the stepped clock; the clock reads the player made, or -1 when it failed.
int64_t PlayCountingReads(const std::wstring& path, int scale, int ignoreInput, int64_t step, UINT message,
                          WPARAM parameter)
{
    Stepped = {0, step, 0, 3, message, parameter};
    Movie_MicrosecondClock = SteppedClock;
    int result = PlayMovieFileW(path.c_str(), scale, ignoreInput);
    Movie_MicrosecondClock = System_GetMicrosecondClock;
    return result == 0 ? Stepped.Reads : -1;
}

TEST_F(GraphMovie, PlayingAFileOnTheScreen)
{
    ASSERT_TRUE(WriteFileBytes(Path, EncodeTestMovie(Movie(StepSample, 10))));
    int target = MakeRenderTarget(16, 16);
    SetDrawTargetScreen(target);
    // Ended by the movie's end, a frame and a half per read: a character
    // typed while it plays does not stop it when input is ignored, and one
    // pending before the call is dropped.
    PostMessageW(WindowState.MainWindow, WM_CHAR, 'f', 0);
    EXPECT_GT(PlayCountingReads(Path, 2, 1, 50000, WM_CHAR, 'q'), 5);
    EXPECT_EQ(GraphicsDrawState.RenderTargets[0], target);
    EXPECT_EQ(HandleTypes[HANDLE_TYPE_MOVIE].Count, 0);
    // The last frame, twice its size in the middle of the cleared 640 x 480 back screen.
    SetDrawTargetScreen(-2);
    const int grey = GreyOf(StepLuminance(9));
    const struct {
        int x, y, grey;
    } points[] = {{320, 240, grey}, {257, 193, grey}, {382, 286, grey}, {254, 240, 0}, {385, 240, 0}, {320, 190, 0}};
    for (const auto& p : points) {
        EXPECT_NEAR(GetScreenPixel(p.x, p.y) & 0xFF, p.grey, PIXEL_TOLERANCE) << p.x << ", " << p.y;
    }
    // The character stays for the application.
    EXPECT_EQ(ReadInputChar(1), 'q');
    EXPECT_EQ(ReadInputChar(1), 0);

    // Stopped by a character long before the end; it too waits for the application.
    int64_t reads = PlayCountingReads(Path, 1, 0, 1000, WM_CHAR, 'x');
    EXPECT_GE(reads, 3);
    EXPECT_LT(reads, 100);
    EXPECT_EQ(ReadInputChar(1), 'x');
    EXPECT_EQ(HandleTypes[HANDLE_TYPE_MOVIE].Count, 0);
    EXPECT_EQ(PlayMovieFileW(L"no such movie.ogv", 1, 0), -1);
    DisposeGraph(target);
}

// A pad button held when the player starts, let go at one clock read and pressed again at a later one.
struct PAD_SCRIPT {
    int ReleaseAt, PressAt;
};
PAD_SCRIPT PadScript;

int64_t PadScriptClock()
{
    ++Stepped.Reads;
    if (Stepped.Reads == PadScript.ReleaseAt) FakeInput.XInput.Gamepad.wButtons = 0;
    if (Stepped.Reads == PadScript.PressAt) FakeInput.XInput.Gamepad.wButtons = XINPUT_GAMEPAD_A;
    FakeInput.XInput.dwPacketNumber++;
    return Stepped.Now += Stepped.Step;
}

// What was held at the start does not stop the movie, only a press after it was let go does; with input
// ignored the press changes nothing and the movie plays to its end.
TEST_F(GraphMovie, AButtonHeldAtTheStartStopsThePlayerOnlyWhenPressedAgain)
{
    ASSERT_TRUE(WriteFileBytes(Path, EncodeTestMovie(Movie(StepSample, 10))));
    HarvoTest::InstallFakeInputDevices(1);
    if (!WindowState.Active) {
        HarvoTest::RemoveFakeInputDevices();
        GTEST_SKIP() << "the window is not active: input does not stop the player";
    }
    int64_t reads[2] = {};
    for (int ignoreInput : {0, 1}) {
        FakeInput.XInput.Gamepad.wButtons = XINPUT_GAMEPAD_A;
        PadScript = {20, 40};
        Stepped = {0, 1000, 0, 0, 0, 0};
        Movie_MicrosecondClock = PadScriptClock;
        EXPECT_EQ(PlayMovieFileW(Path.c_str(), 1, ignoreInput), 0);
        Movie_MicrosecondClock = System_GetMicrosecondClock;
        reads[ignoreInput] = Stepped.Reads;
    }
    FakeInput.XInput.Gamepad.wButtons = 0;
    HarvoTest::RemoveFakeInputDevices();
    EXPECT_GE(reads[0], 40) << "stopped while the first press was still held";
    EXPECT_LT(reads[0], 60) << "the second press did not stop it";
    EXPECT_GT(reads[1], 100) << "a press stopped the player although input is ignored";
    EXPECT_EQ(HandleTypes[HANDLE_TYPE_MOVIE].Count, 0);
}

TEST_F(GraphMovie, AQuitRequestEndsThePlayer)
{
    ASSERT_TRUE(WriteFileBytes(Path, EncodeTestMovie(Movie(StepSample, 10))));
    int64_t reads = PlayCountingReads(Path, 1, 1, 1000, WM_CLOSE, 0);
    EXPECT_GE(reads, 3);
    EXPECT_LT(reads, 100);
    EXPECT_EQ(HandleTypes[HANDLE_TYPE_MOVIE].Count, 0);
}

} // namespace
