// Uncompressed AVI files written by the movie tests: RGB24, RGB32 (bottom-up
// DIB rows; opaque, or with an alpha pattern in the fourth byte), YUY2 and
// I420 frames of known patterns, and the colours each pixel must show after a
// full-range BT.601 conversion.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace HarvoTest {

enum AVI_TEST_FORMAT {
    AVI_RGB24,
    AVI_RGB32,
    AVI_YUY2,
    AVI_I420,
    AVI_RGB32_ALPHA,
};

struct AVI_TEST_MOVIE {
    AVI_TEST_FORMAT Format;
    int Width;
    int Height;
    int Frames;
    int FramesPerSecond;
};

// The whole file.
std::vector<uint8_t> MakeAviMovie(const AVI_TEST_MOVIE& movie);
// One frame's bytes as the file stores it.
std::vector<uint8_t> MakeAviFrame(const AVI_TEST_MOVIE& movie, int frame);

// The pattern: luma and chroma of a pixel, and the RGB colour of a pixel
// (0xRRGGBB) the renderer must show for it.
uint8_t PatternLuma(int x, int y, int frame);
uint8_t PatternU(int x, int frame);
uint8_t PatternV(int x, int frame);
uint32_t PatternRgb(AVI_TEST_FORMAT format, int x, int y, int frame);
// The fourth byte of an AVI_RGB32_ALPHA pixel.
uint8_t PatternAlpha(int x, int y, int frame);
// Full-range BT.601 of one sample, 0xRRGGBB.
uint32_t Bt601(int y, int u, int v);
// Limited-range BT.601 (luma 16-235), 0xRRGGBB.
uint32_t Bt601Limited(int y, int u, int v);

// Writes bytes to a file in the test folder; its full path.
std::wstring WriteTestFile(const wchar_t* name, const std::vector<uint8_t>& bytes);

} // namespace HarvoTest
