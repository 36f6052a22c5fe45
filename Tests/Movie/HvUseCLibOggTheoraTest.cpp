// The Ogg Theora decoder on movies encoded by the test: stream facts, the
// frame shown after seeks and advances, the frame image against the test's
// own YUV formulas, the plane graphs, release and damaged streams.
#include "HvTestLibrary.h"
#include "HvTheoraTestDecoder.h"
#include "HvTheoraTestMovie.h"

#include "Harvo.h"
#include "HvFile.h"
#include "HvGraphicsPlatform.h"
#include "HvMemory.h"
#include "HvUseCLibOgg.h"
#include "HvWinAPI.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Flat frames come back within this many levels of the encoded value.
constexpr int CODEC_TOLERANCE = 2;

// A decoder over a memory stream of an encoded movie, closed with the test.
class OpenMovie {
public:
    // The caller may pass a temporary: Bytes keeps a copy for as long as the stream is open, and
    // the stream is opened on that copy. Decoder stays null when the stream is refused, so tests
    // check it before use.
    explicit OpenMovie(const std::vector<uint8_t>& bytes, int stock = 20, int noPlaneGraphs = 0) : Bytes(bytes)
    {
        Stream = File_OpenMemoryStream(Bytes.data(), Bytes.size());
        Decoder = Theora_OpenStream(File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(Stream), stock, 0,
                                    noPlaneGraphs, 0);
    }
    // The decoder goes first because it was opened on this stream, then the stream is closed, and
    // Bytes is destroyed last, after this body has run. A refused stream leaves no decoder to
    // stop, but its memory stream still has to be closed.
    ~OpenMovie()
    {
        if (Decoder != nullptr) Theora_StopDecodeThread(Decoder);
        File_CloseMemoryStream(reinterpret_cast<uintptr_t>(Stream));
    }
    std::vector<uint8_t> Bytes;
    MEMORY_STREAM* Stream = nullptr;
    THEORA_DECODER* Decoder = nullptr;
};

// The stock entry of the current frame; the test is the only one moving it.
const THEORA_FRAME_STOCK_ENTRY* CurrentEntry(THEORA_DECODER* d)
{
    // Called for its effect, the image itself is not needed: converting the current frame comes
    // before the search, so that the frame's planes are looked up after the decoder has dealt with
    // it.
    Theora_GetFrameBaseImage(d);
    for (int i = 0; i < d->FrameStockCount; i++) {
        // The match is on the data frame, not on the time frame, since several time frames can
        // share one picture. Valid is asked first, so the number in an entry not in use counts for
        // nothing.
        if (d->FrameStock[i].Valid && d->FrameStock[i].DataFrame == d->CurrentDataFrame) return &d->FrameStock[i];
    }
    return nullptr;
}

// The mean luminance of the current frame, after converting it.
double MeanLuminance(THEORA_DECODER* d)
{
    // Without an entry the result is -1, which lies far from the luminances the tests expect (20
    // and up), so the caller's comparison fails instead of reading through a null pointer.
    const THEORA_FRAME_STOCK_ENTRY* e = CurrentEntry(d);
    if (e == nullptr) return -1;
    double sum = 0;
    for (int y = 0; y < e->LuminanceHeight; y++) {
        // Rows are LuminancePitch bytes apart, which may be more than the width; the sum takes the
        // first LuminanceWidth bytes of a row and leaves out what follows them.
        for (int x = 0; x < e->LuminanceWidth; x++) sum += e->LuminancePlane[y * e->LuminancePitch + x];
    }
    return sum / (e->LuminanceWidth * e->LuminanceHeight);
}

// Stays within 20 to 230 however long the movie is, whereas the flat formula would pass 255 at
// frame 15 (40 + 15 * 15 = 265). As 37 and 211 share no factor, 211 frames in a row all differ;
// frame 999 gives 58 and frame 1000 gives 95.
int CyclingLuminance(int frame)
{
    return 20 + (frame * 37) % 211;
}

// Checks the number and the picture separately, since the decoder could report one frame and show
// another. Neighbouring flat frames lie 15 levels apart, so a tolerance of 2 still tells them from
// each other.
void ExpectShows(THEORA_DECODER* d, int frame)
{
    EXPECT_EQ(Theora_GetCurrentFrame(d), frame);
    EXPECT_NEAR(MeanLuminance(d), FlatLuminance(frame), CODEC_TOLERANCE) << "frame " << frame;
}

// Limits the value while it is still an int; a plain cast would wrap, turning 300 into 44.
uint8_t Clamp(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// The studio-range factors in 1/16384, with an arithmetic shift.
void IntegerFormula(int y, int u, int v, uint8_t* bgr)
{
    // Results go out in the order blue, green, red. For Y 81, U 90, V 240 luma is 65 * 19070 =
    // 1239550; red is (1239550 + 112 * 26148) >> 14 = 254, while blue and green come out at -2 and
    // -1 and are clamped to 0.
    int luma = (y - 16) * 19070;
    bgr[0] = Clamp((luma + (u - 128) * 33062) >> 14);
    bgr[1] = Clamp((luma + (u - 128) * -6406 + (v - 128) * -13320) >> 14);
    bgr[2] = Clamp((luma + (v - 128) * 26148) >> 14);
}

void FloatFormula(int y, int u, int v, uint8_t* bgr)
{
    // The cast cuts toward zero where the shift in IntegerFormula rounds down. The two ways differ
    // for negative values alone, and Clamp turns those into 0 in either case.
    float luma = 1.164f * (y - 16);
    bgr[0] = Clamp(static_cast<int>(luma + 2.018f * (u - 128)));
    bgr[1] = Clamp(static_cast<int>(luma - 0.391f * (u - 128) - 0.813f * (v - 128)));
    bgr[2] = Clamp(static_cast<int>(luma + 1.596f * (v - 128)));
}

// Every pixel of the frame image against a formula applied to the decoded
// planes, chroma sampled at its own scale; the count of differing pixels.
int CountImageErrors(THEORA_DECODER* d, void (*formula)(int, int, int, uint8_t*))
{
    // A missing entry or an image of another size gives -1, which the callers' comparison with 0
    // reports as a failure just like a positive count.
    const THEORA_FRAME_STOCK_ENTRY* e = CurrentEntry(d);
    const BASEIMAGE* image = Theora_GetFrameBaseImage(d);
    if (e == nullptr || image->Width != e->LuminanceWidth || image->Height != e->LuminanceHeight) return -1;
    int errors = 0;
    for (int y = 0; y < e->LuminanceHeight; y++) {
        for (int x = 0; x < e->LuminanceWidth; x++) {
            // U and V lie side by side, two bytes per chroma sample. With 64 luminance and 32
            // chroma columns, x = 41 gives sample 41 * 32 / 64 = 20, so U is at byte 40 and V at
            // byte 41; with equal sizes the index stays x. Multiplying before dividing keeps the
            // integer division from losing the position.
            const uint8_t* c = e->ChromaPlane + (y * e->ChromaHeight / e->LuminanceHeight) * e->ChromaPitch +
                               2 * (x * e->ChromaWidth / e->LuminanceWidth);
            uint8_t want[3];
            formula(e->LuminancePlane[y * e->LuminancePitch + x], c[0], c[1], want);
            const uint8_t* got = static_cast<const uint8_t*>(image->GraphData) + y * image->Pitch + 4 * x;
            // An image pixel is blue, green, red and then an alpha that must be opaque. A pixel
            // counts once, however many of its bytes differ.
            if (memcmp(got, want, 3) != 0 || got[3] != 255) errors++;
        }
    }
    return errors;
}

// Quadrants of different luminance and chroma that change with the frame.
uint8_t QuadrantSample(int frame, int plane, int x, int y)
{
    // Bit 0 tells right from left and bit 1 lower from upper. The borders at 24 and 16 are even,
    // so a 4:2:0 chroma sample, which covers two pixels each way, never straddles two quadrants.
    int quadrant = (x >= 24 ? 1 : 0) + (y >= 16 ? 2 : 0);
    // The brightest quadrant of frame 9, the highest frame the tests look at, is 30 + 150 + 63 =
    // 243, still within a byte.
    if (plane == 0) return static_cast<uint8_t>(30 + 50 * quadrant + 7 * frame);
    if (plane == 1) return static_cast<uint8_t>(70 + 30 * quadrant);
    return static_cast<uint8_t>(200 - 35 * quadrant - 5 * frame);
}

// Both conversions must hit the same listed colour exactly, so a change to one that moves a result
// by a single level shows up here.
TEST(TheoraConversion, BothFormulasGiveTheListedColours)
{
    struct Case {
        int y, u, v;
        uint8_t r, g, b;
    };
    // Covers studio black and white, values beyond that range, and corners where channels clamp at
    // both ends. White at 235 gives 254, not 255: 219 * 1.164 is 254.9 and the fraction is cut
    // off.
    const Case cases[] = {{16, 128, 128, 0, 0, 0},     {235, 128, 128, 254, 254, 254}, {255, 128, 128, 255, 255, 255},
                          {81, 90, 240, 254, 0, 0},    {128, 128, 128, 130, 130, 130}, {0, 0, 0, 0, 135, 0},
                          {255, 255, 255, 255, 125, 255}, {0, 255, 0, 0, 35, 237},
                          {200, 40, 60, 105, 255, 36}};
    // This test does not use the Theora fixture, so it starts and ends the library itself.
    ASSERT_EQ(StartLibrary(), 0);
    for (const Case& c : cases) {
        uint8_t table[4] = {}, exact[4] = {};
        Theora_ConvertPixelTable(c.y, c.u, c.v, table);
        Theora_ConvertPixelFloat(c.y, c.u, c.v, exact);
        for (const uint8_t* got : {table, exact}) {
            // The cases list red, green, blue, while the converted pixel is stored blue first,
            // hence the reversed indices.
            EXPECT_EQ(got[2], c.r) << c.y << " " << c.u << " " << c.v;
            EXPECT_EQ(got[1], c.g) << c.y << " " << c.u << " " << c.v;
            EXPECT_EQ(got[0], c.b) << c.y << " " << c.u << " " << c.v;
            EXPECT_EQ(got[3], 255);
        }
    }
    EndLibrary();
}

class Theora : public StartedLibrary {};

TEST_F(Theora, OpeningReportsTheStreamFacts)
{
    struct Case {
        uint32_t numerator, denominator;
        int frames, width, height, x, y;
        TEST_CHROMA chroma;
        double soundSeconds;
    };
    // The last movie carries a Vorbis track beside the pictures, which the decoder passes over.
    const Case cases[] = {{30, 1, 12, 64, 48, 0, 0, TEST_CHROMA_420, 0},
                          {30000, 1001, 5, 50, 38, 6, 4, TEST_CHROMA_420, 0},
                          {24, 1, 3, 61, 47, 3, 1, TEST_CHROMA_444, 0},
                          {25, 1, 10, 64, 48, 0, 0, TEST_CHROMA_420, 1.0}};
    for (const Case& c : cases) {
        // The picture has to fit inside the 64 x 48 frame together with its offset. The third case
        // reaches the far edges exactly: 3 + 61 = 64 and 1 + 47 = 48.
        TEST_MOVIE movie;
        movie.FpsNumerator = c.numerator;
        movie.FpsDenominator = c.denominator;
        movie.Frames = c.frames;
        movie.PictureWidth = c.width;
        movie.PictureHeight = c.height;
        movie.PictureX = c.x;
        movie.PictureY = c.y;
        movie.Chroma = c.chroma;
        movie.Sample = FlatFrameSample;
        movie.SoundSeconds = c.soundSeconds;
        OpenMovie open(EncodeTestMovie(movie));
        ASSERT_NE(open.Decoder, nullptr);
        THEORA_MOVIE_INFO info = {};
        EXPECT_EQ(Theora_GetInfo(open.Decoder, &info), 0);
        // Compared without a tolerance: the decoder has to arrive at the very double that this one
        // division gives, also for 30000 / 1001.
        EXPECT_EQ(info.FramesPerSecond, static_cast<double>(c.numerator) / c.denominator);
        EXPECT_EQ(info.FrameCount, c.frames);
        EXPECT_EQ(info.Width, c.width);
        EXPECT_EQ(info.Height, c.height);
        // The image and the planes keep the encoded size.
        const BASEIMAGE* image = Theora_GetFrameBaseImage(open.Decoder);
        EXPECT_EQ(image->Width, 64);
        EXPECT_EQ(image->Height, 48);
        EXPECT_EQ(open.Decoder->PageTable[0].Offset, 0);
        // No seek comes before this, so a freshly opened decoder must already stand on frame 0 and
        // be able to show it.
        ExpectShows(open.Decoder, 0);
    }
}

TEST_F(Theora, SeeksShowTheFrameAskedFor)
{
    TEST_MOVIE movie;
    movie.Sample = FlatFrameSample;
    // With several packets on a page, a page no longer tells where a single frame starts, so the
    // seeks are run over both layouts.
    for (bool pagePerPacket : {true, false}) {
        movie.PagePerPacket = pagePerPacket;
        // A stock of 20 has room for all 12 frames. A stock of 3 is smaller than the distance of 4
        // between keyframes, so a seek to frame 7 has to decode through 4, 5 and 6 while reusing
        // entries.
        for (int stock : {20, 3}) {
            OpenMovie open(EncodeTestMovie(movie), stock);
            ASSERT_NE(open.Decoder, nullptr);
            // Keyframes 0, 4, 8 and the frames between them, forwards and back.
            for (int frame : {4, 5, 11, 3, 8, 0, 7, 1, 9, 2, 10, 6}) {
                EXPECT_EQ(Theora_SeekToFrame(open.Decoder, frame), 0);
                ExpectShows(open.Decoder, frame);
            }
            // Seeks beyond either end stop at the last or first frame; they do not wrap as
            // advances do.
            Theora_SeekToFrame(open.Decoder, 99);
            ExpectShows(open.Decoder, 11);
            Theora_SeekToFrame(open.Decoder, -5);
            ExpectShows(open.Decoder, 0);
        }
    }
}

TEST_F(Theora, SeeksByTimeTakeTheFrameStartedAtThatTime)
{
    TEST_MOVIE movie;
    movie.Sample = FlatFrameSample;
    movie.FpsNumerator = 30000;
    movie.FpsDenominator = 1001;
    OpenMovie open(EncodeTestMovie(movie));
    ASSERT_NE(open.Decoder, nullptr);
    // A frame lasts 33366.67 microseconds.
    const struct {
        int64_t time;
        int frame;
    } cases[] = {{0, 0}, {33366, 0}, {33367, 1}, {200200, 6}, {200199, 5}, {366999, 10}, {367034, 11},
                 {5000000, 11}, {-1000, 0}};
    // Frame 6 starts at exactly 6 * 33366.67 = 200200, so one microsecond less still belongs to
    // frame 5. Frame 11 starts at 367033.33, which puts 366999 in frame 10 and 367034 in frame 11.
    // Times before the start or past the end are held to frames 0 and 11.
    for (const auto& c : cases) {
        Theora_SeekToTimeUs(open.Decoder, c.time);
        ExpectShows(open.Decoder, c.frame);
    }
}

TEST_F(Theora, AdvancesWrapAtTheEnd)
{
    TEST_MOVIE movie;
    movie.Sample = FlatFrameSample;
    for (int stock : {20, 4}) {
        OpenMovie open(EncodeTestMovie(movie), stock);
        ASSERT_NE(open.Decoder, nullptr);
        // Steps one by one past the end, then jumps ahead, by the length and by more.
        const struct {
            int by, frame;
        } steps[] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}, {1, 11},
                     {1, 0}, {1, 1}, {6, 7}, {12, 7}, {0, 7}, {-3, 7}, {9, 4}, {25, 5}, {3, 8}, {5, 1}};
        // An advance counts modulo the 12 frames: 7 + 9 = 16 shows frame 4, and 4 + 25 = 29 shows
        // frame 5. Steps of 12 and 0 end where they began, and a negative step leaves the frame
        // alone.
        for (const auto& s : steps) {
            EXPECT_EQ(Theora_AdvanceFrames(open.Decoder, s.by), 0);
            ExpectShows(open.Decoder, s.frame);
        }
    }
}

TEST_F(Theora, ADroppedFrameShowsTheNextPicture)
{
    TEST_MOVIE movie;
    movie.Sample = FlatFrameSample;
    // Data frames 0 to 5 keep their times, while 6 to 11 claim time frames 7 to 12. No packet
    // claims time frame 6.
    movie.SkipTimeFrameAt = 6;
    OpenMovie open(EncodeTestMovie(movie));
    ASSERT_NE(open.Decoder, nullptr);
    THEORA_MOVIE_INFO info = {};
    Theora_GetInfo(open.Decoder, &info);
    // The count follows the last claimed time frame, 12, and so is one more than the 12 packets
    // encoded.
    EXPECT_EQ(info.FrameCount, 13);
    const int wanted[13] = {0, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 11};
    // The unclaimed time frame 6 takes the picture after it, data frame 6, which is why that
    // number stands twice in the table.
    for (int frame = 0; frame < 13; frame++) EXPECT_EQ(open.Decoder->TimeToDataTable[frame], wanted[frame]);
    Theora_SeekToFrame(open.Decoder, 6);
    EXPECT_NEAR(MeanLuminance(open.Decoder), FlatLuminance(6), CODEC_TOLERANCE);
    // Time frame 7 shows the same data frame: the seek keeps the frame number.
    Theora_SeekToFrame(open.Decoder, 7);
    EXPECT_EQ(Theora_GetCurrentFrame(open.Decoder), 6);
    // The advance counts from the kept number 6, giving time frame 8, whose table entry is data
    // frame 7. Had the seek stored 7, this would end on 9.
    Theora_AdvanceFrames(open.Decoder, 2);
    EXPECT_EQ(Theora_GetCurrentFrame(open.Decoder), 8);
    EXPECT_NEAR(MeanLuminance(open.Decoder), FlatLuminance(7), CODEC_TOLERANCE);
}

// A stream cut from a longer one: its granules start late. It opens; the
// time frames up to its first granule show the picture that granule belongs
// to, as any time frame no packet reached shows the next one, and the rest
// follow one to one. Each granule tells its frame exactly (the frame number,
// not the granule's end time over the frame duration).
TEST_F(Theora, AStreamWhoseGranulesStartLateOpens)
{
    // The last value is the largest late start still accepted;
    // DamagedStreamsAreRefusedWithoutALeak checks that one more is refused.
    for (int64_t late : {int64_t(5), int64_t(100000), THEORA_MAX_LATE_START}) {
        SCOPED_TRACE(late);
        TEST_MOVIE movie;
        movie.Sample = FlatFrameSample;
        movie.FpsNumerator = 30000;
        movie.FpsDenominator = 1001;
        movie.GranuleOffset = late;
        OpenMovie open(EncodeTestMovie(movie));
        ASSERT_NE(open.Decoder, nullptr);
        THEORA_MOVIE_INFO info = {};
        Theora_GetInfo(open.Decoder, &info);
        ASSERT_EQ(info.FrameCount, late + 12);
        // Mismatches are counted and checked once, so a wrong table of over 100000 entries gives
        // one failure, not one per entry. For a late start of 5, time frames 0 to 5 must map to
        // data frame 0, 6 to 1 and 16 to 11.
        int wrong = 0;
        for (int frame = 0; frame < info.FrameCount; frame++)
            wrong += open.Decoder->TimeToDataTable[frame] != (frame <= late ? 0 : frame - late);
        EXPECT_EQ(wrong, 0);
        // The middle of the late stretch has no packet of its own and shows the first picture;
        // seven frames past the stretch the eighth picture is due.
        Theora_SeekToFrame(open.Decoder, static_cast<int>(late / 2));
        EXPECT_NEAR(MeanLuminance(open.Decoder), FlatLuminance(0), CODEC_TOLERANCE);
        Theora_SeekToFrame(open.Decoder, static_cast<int>(late + 7));
        EXPECT_NEAR(MeanLuminance(open.Decoder), FlatLuminance(7), CODEC_TOLERANCE);
    }
}

// Flat frames whose luminance cycles, for movies longer than 256 frames.
uint8_t CyclingSample(int frame, int plane, int, int)
{
    // Chroma stays at the neutral 128, so luminance alone tells the frames apart.
    return static_cast<uint8_t>(plane == 0 ? CyclingLuminance(frame) : 128);
}

TEST_F(Theora, LongMoviesGrowEveryTable)
{
    // 2500 packets on a page each: the page, keyframe and time tables all
    // grow past their first 1000 and 2000 entries.
    TEST_MOVIE movie;
    // One macroblock is the smallest encoded frame Theora allows, which keeps 2500 frames cheap to
    // encode and decode.
    movie.FrameWidth = movie.PictureWidth = 16;
    movie.FrameHeight = movie.PictureHeight = 16;
    movie.Frames = 2500;
    movie.KeyframeEvery = 64;
    movie.Sample = CyclingSample;
    std::vector<uint8_t> keyframes;
    OpenMovie open(EncodeTestMovie(movie, &keyframes));
    ASSERT_NE(open.Decoder, nullptr);
    THEORA_DECODER* d = open.Decoder;
    // Has to hold before the loop below, which reads keyframes[k] for all 2500 frames.
    ASSERT_EQ(keyframes.size(), 2500u);
    EXPECT_EQ(d->FrameCount, 2500);
    EXPECT_EQ(d->DataFrameCount, 2500);
    EXPECT_EQ(d->PageCount, 2500);
    int wrong = 0;
    for (int k = 0; k < 2500; k++) {
        // The encoder's own record of keyframes is the reference for KeyframeTable. As there is
        // one packet to a page, page k must also begin with data frame k.
        wrong += d->TimeToDataTable[k] != k || d->KeyframeTable[k] != keyframes[k] || d->PageTable[k].Packets != 1 ||
                 d->PageTable[k].FirstDataFrame != k;
    }
    EXPECT_EQ(wrong, 0);
    // Lands on both sides of entry 1000, just past 2000 and on the last frame, then goes back, so
    // entries written before and after a table grew are both used.
    for (int frame : {999, 1000, 2001, 2499, 1500}) {
        Theora_SeekToFrame(d, frame);
        EXPECT_NEAR(MeanLuminance(d), CyclingLuminance(frame), CODEC_TOLERANCE) << "frame " << frame;
    }
    Theora_SeekToFrame(d, 2499);
    // 2499 + 2 = 2501 wraps to frame 1, whose luminance is 57.
    Theora_AdvanceFrames(d, 2);
    EXPECT_EQ(Theora_GetCurrentFrame(d), 1);
    EXPECT_NEAR(MeanLuminance(d), CyclingLuminance(1), CODEC_TOLERANCE);
}

TEST_F(Theora, TheFrameImageFollowsTheFormulaOnTheDecodedPlanes)
{
    struct Case {
        TEST_CHROMA chroma;
        void (*formula)(int, int, int, uint8_t*);
    };
    // The pairing is part of what is checked: 4:2:0 frames must match the integer formula to the
    // byte and 4:4:4 frames the float one.
    for (const Case& c : {Case{TEST_CHROMA_420, IntegerFormula}, Case{TEST_CHROMA_444, FloatFormula}}) {
        TEST_MOVIE movie;
        movie.Sample = QuadrantSample;
        movie.Chroma = c.chroma;
        movie.PictureWidth = 50;
        movie.PictureHeight = 38;
        movie.PictureX = 6;
        movie.PictureY = 4;
        OpenMovie open(EncodeTestMovie(movie));
        ASSERT_NE(open.Decoder, nullptr);
        for (int frame : {0, 5, 9}) {
            Theora_SeekToFrame(open.Decoder, frame);
            // The formula is fed with the decoded planes, so codec loss plays no part and no
            // difference is allowed. It would not notice planes that are themselves swapped or
            // shifted, which is why the samples are also compared with the encoded ones further
            // down.
            EXPECT_EQ(CountImageErrors(open.Decoder, c.formula), 0) << "frame " << frame;
            const THEORA_FRAME_STOCK_ENTRY* e = CurrentEntry(open.Decoder);
            ASSERT_NE(e, nullptr);
            // 4:2:0 halves the chroma planes in both directions, 4:4:4 leaves them at full size.
            int shift = c.chroma == TEST_CHROMA_420 ? 1 : 0;
            EXPECT_EQ(e->ChromaWidth, 64 >> shift);
            EXPECT_EQ(e->ChromaHeight, 48 >> shift);
            // The quadrants arrive where they were encoded, U before V.
            for (int quadrant = 0; quadrant < 4; quadrant++) {
                // The two bits choose the same quadrant as in QuadrantSample. The points lie at
                // least 12 pixels from the borders at 24 and 16, away from blurring along the
                // edges.
                int x = quadrant & 1 ? 40 : 8, y = quadrant & 2 ? 36 : 4;
                const uint8_t* uv = e->ChromaPlane + (y >> shift) * e->ChromaPitch + 2 * (x >> shift);
                EXPECT_NEAR(e->LuminancePlane[y * e->LuminancePitch + x], QuadrantSample(frame, 0, x, y), 3);
                EXPECT_NEAR(uv[0], QuadrantSample(frame, 1, x, y), 3);
                EXPECT_NEAR(uv[1], QuadrantSample(frame, 2, x, y), 3);
            }
        }
    }
}

TEST_F(Theora, EachFormIsConvertedOncePerFrame)
{
    TEST_MOVIE movie;
    movie.Sample = FlatFrameSample;
    OpenMovie open(EncodeTestMovie(movie));
    ASSERT_NE(open.Decoder, nullptr);
    THEORA_DECODER* d = open.Decoder;
    // The result is 1 when something was converted and 0 when there was nothing to do. Opening has
    // already brought frame 0 into its forms, so even asking for all of them gives 0 here.
    EXPECT_EQ(Theora_ConvertFrame(d, 1, 1, 1, 0), 0);
    Theora_AdvanceFrames(d, 1);
    // The image and the plane graphs are tracked separately: converting the image leaves the
    // graphs still to be done, and once both are made a request for the two together has no work
    // left.
    EXPECT_EQ(Theora_ConvertFrame(d, 1, 0, 0, 0), 1);
    EXPECT_EQ(Theora_ConvertFrame(d, 1, 0, 0, 0), 0);
    EXPECT_EQ(Theora_ConvertFrame(d, 0, 1, 0, 0), 1);
    EXPECT_EQ(Theora_ConvertFrame(d, 1, 1, 0, 0), 0);
    // No platform surface is kept here, so asking for it costs nothing.
    EXPECT_EQ(Theora_ConvertFrame(d, 0, 0, 1, 0), 0);
    EXPECT_EQ(Theora_GetFrameSurface(d), nullptr);

    // Opened with plane graphs turned off: a request for them converts nothing even on a new
    // frame, and both getters answer -1.
    OpenMovie plain(EncodeTestMovie(movie), 20, 1);
    ASSERT_NE(plain.Decoder, nullptr);
    Theora_AdvanceFrames(plain.Decoder, 1);
    EXPECT_EQ(Theora_ConvertFrame(plain.Decoder, 0, 1, 0, 0), 0);
    EXPECT_EQ(Theora_GetYPlaneGraph(plain.Decoder), -1);
    EXPECT_EQ(Theora_GetUVPlaneGraph(plain.Decoder), -1);
}

namespace {

// Luminance 16 to 235 and chroma 16 to 240 are stretched to 0 to 255, chroma around its centre
// 128. The clamp is needed within the normal range too: chroma 240 gives 128 + 127.5, which rounds
// to 256 and is held to 255.
uint8_t FullRange(int value, bool chroma)
{
    long v = chroma ? 128 + std::lround((value - 128) * 255.0 / 224.0) : std::lround((value - 16) * 255.0 / 219.0);
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

TEST_F(Theora, PlaneGraphsHoldThePlanesAtFullRange)
{
    // A precondition of the test: below this shader model level it stops here, before a movie is
    // opened.
    ASSERT_GE(GetShaderModelLevel(), 200);
    TEST_MOVIE movie;
    movie.Sample = QuadrantSample;
    OpenMovie open(EncodeTestMovie(movie));
    ASSERT_NE(open.Decoder, nullptr);
    for (int frame : {0, 6}) {
        Theora_SeekToFrame(open.Decoder, frame);
        // Frame 0 was converted while opening, so the request finds no work; frame 6 is new and
        // has to be converted.
        ASSERT_EQ(Theora_ConvertFrame(open.Decoder, 0, 1, 0, 0), frame == 0 ? 0 : 1);
        const THEORA_FRAME_STOCK_ENTRY* e = CurrentEntry(open.Decoder);
        ASSERT_NE(e, nullptr);
        struct Plane {
            // Width and height count samples, pitch counts bytes. A UV row therefore holds width *
            // 2 bytes of data.
            int graph, channels, width, height, pitch;
            const uint8_t* data;
        };
        const Plane planes[] = {
            {Theora_GetYPlaneGraph(open.Decoder), 1, e->LuminanceWidth, e->LuminanceHeight, e->LuminancePitch,
             e->LuminancePlane},
            {Theora_GetUVPlaneGraph(open.Decoder), 2, e->ChromaWidth, e->ChromaHeight, e->ChromaPitch, e->ChromaPlane}};
        for (const Plane& p : planes) {
            ASSERT_GE(p.graph, 0);
            int width = 0, height = 0;
            QueryGraphSize(p.graph, &width, &height);
            EXPECT_EQ(width, p.width);
            EXPECT_EQ(height, p.height);
            int pitch = 0;
            void* pixels = nullptr;
            const COLOR_FORMAT_DESC* format = nullptr;
            // Locking gives the graph its own pitch, which need not be that of the decoded plane,
            // so the loop below steps the two separately. The lock is paired with
            // UnlockGraphPixels before the next plane.
            ASSERT_EQ(LockGraphPixels(p.graph, &pitch, &pixels, &format, 0), 0);
            // Direct3D 9 keeps one- and two-channel graphs in 32-bit ARGB, the channels in red and green.
            const bool argb = GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9;
            EXPECT_EQ(format->ChannelNum, argb ? 0 : p.channels);
            EXPECT_EQ(format->PixelByte, argb ? 4 : p.channels);
            // The graphs hold the planes stretched from studio range to full range.
            int differing = 0;
            for (int y = 0; y < p.height; y++) {
                const uint8_t* got = static_cast<uint8_t*>(pixels) + y * pitch;
                for (int i = 0; i < p.width * p.channels; i++) {
                    // In memory a 32-bit ARGB pixel is blue, green, red, alpha, so channel 0 is at
                    // byte 2 and channel 1 at byte 1. For i = 7 in the UV plane, that is V of
                    // pixel 3, the byte is 3 * 4 + 2 - 1 = 13.
                    const int channel = i % p.channels, at = argb ? (i / p.channels) * 4 + 2 - channel : i;
                    differing += got[at] != FullRange(p.data[y * p.pitch + i], p.channels == 2);
                }
            }
            EXPECT_EQ(differing, 0) << "channels " << p.channels << ", frame " << frame;
            UnlockGraphPixels(p.graph);
        }
    }
    // A graph deleted elsewhere is made again for the next frame.
    int luminance = Theora_GetYPlaneGraph(open.Decoder);
    // Deletes the graph behind the decoder's back. The getter must then answer -1 and not the old
    // number, and the conversion after the advance must supply a usable graph.
    DisposeGraph(luminance);
    EXPECT_EQ(Theora_GetYPlaneGraph(open.Decoder), -1);
    Theora_AdvanceFrames(open.Decoder, 1);
    EXPECT_EQ(Theora_ConvertFrame(open.Decoder, 0, 1, 0, 0), 1);
    EXPECT_GE(Theora_GetYPlaneGraph(open.Decoder), 0);
}

TEST_F(Theora, StoppingEndsTheThreadAndFreesEverything)
{
    TEST_MOVIE movie;
    movie.Sample = FlatFrameSample;
    std::vector<uint8_t> bytes = EncodeTestMovie(movie);
    MEMORY_STREAM* stream = File_OpenMemoryStream(bytes.data(), bytes.size());
    // The first round also makes the graph handle tables, which stay.
    for (int round = 0; round < 2; round++) {
        // Both rounds share one stream, which the previous decoder has read from, so it is wound
        // back before opening.
        MemoryStream_Seek(reinterpret_cast<uintptr_t>(stream), 0, SEEK_SET);
        // Taken before the decoder exists, so that whatever opening, decoding and converting
        // allocate has to be given back by the stop.
        int blocks = Memory_GetAllocCount();
        THEORA_DECODER* d =
            Theora_OpenStream(File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(stream), 20, 0, 0, 0);
        ASSERT_NE(d, nullptr);
        Theora_AdvanceFrames(d, 3);
        Theora_ConvertFrame(d, 1, 1, 0, 0);
        HANDLE thread = nullptr;
        // A handle of the test's own is needed because the decoder, and its thread handle with it,
        // must not be touched after the stop. The duplicate can still be waited on to prove that
        // the thread has really ended.
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), d->DecodeThread.Thread, GetCurrentProcess(), &thread, 0,
                                    FALSE, DUPLICATE_SAME_ACCESS));
        EXPECT_EQ(Theora_StopDecodeThread(d), 0);
        EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
        CloseHandle(thread);
        if (round == 1) {
            EXPECT_EQ(Memory_GetAllocCount(), blocks);
        }
    }
    File_CloseMemoryStream(reinterpret_cast<uintptr_t>(stream));
}

TEST_F(Theora, AStoppedThreadEndsSeeksAndConversionsAtOnce)
{
    TEST_MOVIE movie;
    movie.Sample = FlatFrameSample;
    OpenMovie open(EncodeTestMovie(movie));
    ASSERT_NE(open.Decoder, nullptr);
    THEORA_DECODER* d = open.Decoder;
    const BASEIMAGE* image = Theora_GetFrameBaseImage(d);
    const uint8_t* pixels = static_cast<const uint8_t*>(image->GraphData);
    // A copy of frame 0's pixels, since the image buffer belongs to the decoder; the last check
    // compares against it.
    std::vector<uint8_t> first(pixels, pixels + image->Pitch * image->Height);
    THEORA_LOCK(d);
    // Asks the thread to stop but keeps the decoder, unlike Theora_StopDecodeThread. The request
    // is written under the lock because the decode thread shares this state, and the test goes on
    // only once the stopped state is reached.
    d->StopRequest = 1;
    Thread_LeaveLock(&d->Lock);
    ASSERT_TRUE(ReachesState(d, {THEORA_DECODE_STOPPED}));

    // A thread that has stopped never parks: the seek must not wait for it.
    std::future<int> seek = std::async(std::launch::async, [d] { return Theora_SeekToFrame(d, 6); });
    // The seek runs on a thread of its own so that a hang becomes a failure after ten seconds.
    // Setting the held state then lets the seek go; without that, seek.get() would block the whole
    // test run.
    if (seek.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the seek waits for a thread that has stopped";
        THEORA_LOCK(d);
        d->DecodeState = THEORA_DECODE_HELD;
        Thread_LeaveLock(&d->Lock);
    }
    EXPECT_EQ(seek.get(), 0);
    EXPECT_EQ(Theora_GetCurrentFrame(d), 6);
    THEORA_LOCK(d);
    // The seek must leave no request behind, as no thread is left to answer it.
    EXPECT_EQ(d->RepositionRequest, 0);
    // Undo what a waiting seek needed to let go, so that the rest ends.
    d->DecodeState = THEORA_DECODE_STOPPED;
    d->RepositionRequest = 0;
    Thread_LeaveLock(&d->Lock);
    // Nothing more can be decoded: the conversion gives up and the image keeps frame 0.
    EXPECT_EQ(Theora_ConvertFrame(d, 1, 1, 0, 0), 0);
    EXPECT_EQ(d->ImageHoldsFrame, 0);
    // The frame number has moved on to 6, yet the pixels must still be those copied at the start,
    // even though this call asks for the image once more.
    EXPECT_EQ(memcmp(Theora_GetFrameBaseImage(d)->GraphData, first.data(), first.size()), 0);
}

TEST_F(Theora, DamagedStreamsAreRefusedWithoutALeak)
{
    TEST_MOVIE good;
    good.Sample = FlatFrameSample;
    std::vector<uint8_t> whole = EncodeTestMovie(good);
    // Starts from the good movie and changes one thing, so a refusal can be put down to that
    // change. The parameter is a plain function pointer, so the lambdas passed in cannot capture
    // anything.
    auto variant = [&](void (*change)(TEST_MOVIE*)) {
        TEST_MOVIE movie = good;
        change(&movie);
        return EncodeTestMovie(movie);
    };
    // The length of a headers-only stream tells where the pictures would begin; cutting the whole
    // movie 10 bytes before that point leaves the headers incomplete.
    size_t headers = variant([](TEST_MOVIE* m) { m->HeadersOnly = true; }).size();
    std::vector<uint8_t> notOgg = whole;
    // Breaks the first letter of the "OggS" mark that opens an Ogg page.
    notOgg[0] = 'X';
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // At 4 bytes a pixel, 1449 macroblocks a side are 23184 * 23184 * 4 = 2149991424 bytes, just
    // over 2 GiB (2147483648); 1448 a side would still fit. So that case stands right at the
    // limit, and 0xFFFF far beyond it.
    const Case cases[] = {
        {"not an Ogg stream", notOgg},
        {"empty", {}},
        {"first page only", std::vector<uint8_t>(whole.begin(), whole.begin() + 100)},
        {"cut inside the headers", std::vector<uint8_t>(whole.begin(), whole.begin() + headers - 10)},
        {"no Theora stream", EncodeForeignStream()},
        {"headers without pictures", variant([](TEST_MOVIE* m) { m->HeadersOnly = true; })},
        {"frame rate 0", variant([](TEST_MOVIE* m) { m->ZeroFrameRate = true; })},
        {"huge granule claim", variant([](TEST_MOVIE* m) {
             m->HugeClaimAt = 3;
             // The number does not fit in 32 bits, so the shift is done on an int64_t. The next
             // case claims 5000000, which does fit and must be refused all the same.
             m->HugeClaim = int64_t(1) << 40;
         })},
        {"granule claim past the table", variant([](TEST_MOVIE* m) {
             m->HugeClaimAt = 5;
             m->HugeClaim = 5000000;
         })},
        {"granules starting too late", variant([](TEST_MOVIE* m) { m->GranuleOffset = THEORA_MAX_LATE_START + 1; })},
        // Frames whose image would pass 2 GiB, refused before anything is sized from them.
        {"frame of 1048560 x 1048560", variant([](TEST_MOVIE* m) { m->ClaimedMacroblocks = 0xFFFF; })},
        {"frame of 23184 x 23184", variant([](TEST_MOVIE* m) { m->ClaimedMacroblocks = 1449; })},
    };
    int blocks = Memory_GetAllocCount();
    for (const Case& c : cases) {
        {
            // The inner block closes the memory stream before the blocks are counted, so the count
            // compares like with like.
            OpenMovie open(c.bytes);
            EXPECT_EQ(open.Decoder, nullptr) << c.name;
        }
        EXPECT_EQ(Memory_GetAllocCount(), blocks) << c.name;
        // A write past a block breaks its guard area, which stops the program here.
        Memory_CheckHeaps();
    }
}

// The frame size the headers claim, read without opening a decoder.
TEST_F(Theora, TheHeadersTellTheEncodedFrameSize)
{
    TEST_MOVIE padded;
    padded.Sample = FlatFrameSample;
    // The encoded size is a multiple of 16 and larger than the picture, so reporting 101 x 75 by
    // mistake would be noticed.
    padded.FrameWidth = 112;
    padded.FrameHeight = 80;
    padded.PictureWidth = 101;
    padded.PictureHeight = 75;
    padded.PictureX = 3;
    padded.PictureY = 2;
    TEST_MOVIE huge;
    huge.Sample = FlatFrameSample;
    // These are the headers that opening a decoder refuses. Reading the size only reports the
    // claim, 65535 * 16 = 1048560 a side, and leaves the judgement to the caller.
    huge.ClaimedMacroblocks = 0xFFFF;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        // The expected result: 1 when a size was read, 0 when the stream has no Theora headers to
        // read it from.
        int read;
        int64_t width, height;
    } cases[] = {
        {"padded picture", EncodeTestMovie(padded), 1, 112, 80},
        {"claimed frame", EncodeTestMovie(huge), 1, 1048560, 1048560},
        {"no Theora stream", EncodeForeignStream(), 0, 0, 0},
        {"not Ogg", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, 0, 0, 0},
    };
    int blocks = Memory_GetAllocCount();
    for (const auto& c : cases) {
        MEMORY_STREAM* stream = File_OpenMemoryStream(c.bytes.data(), c.bytes.size());
        int64_t width = 0, height = 0;
        EXPECT_EQ(Theora_ReadFrameSize(File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(stream), &width,
                                       &height), c.read) << c.name;
        // Width and height are checked only for streams that yield a size; for the others the test
        // makes no demand on them.
        if (c.read == 1) {
            EXPECT_EQ(width, c.width) << c.name;
            EXPECT_EQ(height, c.height) << c.name;
        }
        File_CloseMemoryStream(reinterpret_cast<uintptr_t>(stream));
        // Counted after the stream is closed, for failed reads as well, so an early return inside
        // the reader must also give back what it took.
        EXPECT_EQ(Memory_GetAllocCount(), blocks) << c.name;
    }
}

} // namespace
