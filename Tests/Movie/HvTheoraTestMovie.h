// Ogg Theora movies encoded at test time with the cross-built encoder, so that
// every frame's content is known to the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace HarvoTest {

enum TEST_CHROMA { TEST_CHROMA_420, TEST_CHROMA_444 };

// The sample of plane 0 (Y), 1 (U) or 2 (V) of frame k at pixel (x, y) of the
// frame; chroma planes ask at the pixel their sample's top-left corner covers.
typedef uint8_t (*TEST_SAMPLE)(int frame, int plane, int x, int y);

struct TEST_MOVIE {
    int FrameWidth = 64;
    int FrameHeight = 48;
    int PictureWidth = 64;
    int PictureHeight = 48;
    int PictureX = 0;
    int PictureY = 0;
    uint32_t FpsNumerator = 30;
    uint32_t FpsDenominator = 1;
    int Frames = 12;
    int KeyframeEvery = 4;
    TEST_CHROMA Chroma = TEST_CHROMA_420;
    TEST_SAMPLE Sample = nullptr;
    // Every packet on a page of its own (all packets carry a granule position).
    bool PagePerPacket = true;
    // From this data frame on the granule positions claim one frame later (a dropped frame); -1 none.
    int SkipTimeFrameAt = -1;
    // Every granule position claims this many frames later (a stream cut from a longer one).
    int64_t GranuleOffset = 0;
    // A data frame whose granule position claims this frame number; -1 none.
    int HugeClaimAt = -1;
    int64_t HugeClaim = 0;
    // Overwrites the frame-rate numerator in the identification header.
    bool ZeroFrameRate = false;
    // Overwrites the frame and picture sizes in the identification header with
    // this many macroblocks a side (a square picture at the top-left); 0 none.
    int ClaimedMacroblocks = 0;
    // Leaves the video packets out (headers only).
    bool HeadersOnly = false;
    // A Vorbis sound track of this many seconds (a quiet tone, mono, 22050 Hz); 0 none.
    double SoundSeconds = 0;
};

// Flat frames: Y = 40 + 15 k, U = 90 + 3 k, V = 170 - 4 k.
uint8_t FlatFrameSample(int frame, int plane, int x, int y);
int FlatLuminance(int frame);

// The encoded stream; keyframes, when given, receives 1 or 0 per video packet.
// A moving gradient under a fixed texture, so that every frame has detail and motion.
uint8_t TexturedSample(int frame, int plane, int x, int y);

std::vector<uint8_t> EncodeTestMovie(const TEST_MOVIE& movie, std::vector<uint8_t>* keyframes = nullptr);
// Writes the bytes as the whole file; false when it cannot be written.
bool WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);

// A stream of one logical stream that is not Theora.
std::vector<uint8_t> EncodeForeignStream();

} // namespace HarvoTest
