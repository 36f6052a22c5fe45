// Shared by the graph-source tests: a started Direct3D 11 library, graph
// pixels compared with a colour function the test computes, and the image
// sources (PNG bytes, bitmaps, raw RGB rows) built from the test pattern.
#pragma once

#include "../GraphTexture/HvGraphTexels.h"

#include "Harvo.h"
#include "HvTestBitmapInfo.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace HarvoTest {

using COLOR_AT = std::function<RGBA(int x, int y)>;

// Every pixel of the graph (its own rectangle in its texture) against the wanted colours.
inline testing::AssertionResult HoldsPixels(int graph, int width, int height, const COLOR_AT& wanted)
{
    int x0 = 0, y0 = 0, w = 0, h = 0;
    if (QueryGraphRectInTexture(graph, &x0, &y0, &w, &h) < 0) return testing::AssertionFailure() << "invalid graph";
    if (w != width || h != height) return testing::AssertionFailure() << "size " << w << " x " << h;
    TEXELS texels = ReadGraph(graph);
    if (texels.Width < x0 + w || texels.Height < y0 + h) return testing::AssertionFailure() << "no texels";
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            RGBA want = Stored(graph, wanted(x, y));
            if (!(texels.At(x0 + x, y0 + y) == want)) {
                return testing::AssertionFailure() << "pixel " << x << ", " << y << ": " << texels.At(x0 + x, y0 + y)
                                                   << " wanted " << want;
            }
        }
    }
    return testing::AssertionSuccess();
}

inline COLOR_AT PatternFrom(int dx, int dy)
{
    return [=](int x, int y) { return Pattern(x + dx, y + dy); };
}

inline std::wstring TempPathW(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

inline std::vector<uint8_t> ReadFileBytes(const std::wstring& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) return bytes;
    int c;
    while ((c = fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    fclose(file);
    return bytes;
}

// The test pattern as the bytes of a PNG file.
inline std::vector<uint8_t> PatternPng(int width, int height)
{
    std::wstring path = TempPathW(L"HarvoGraphMemory.png");
    BASEIMAGE image = MakePattern(width, height);
    BaseImage_SavePngW(path.c_str(), &image, 6);
    BaseImage_Free(&image);
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    DeleteFileW(path.c_str());
    return bytes;
}

// The test pattern as rows of 24-bit pixels (blue, green, red) with the given pitch; padding bytes are 0xEE.
inline std::vector<uint8_t> PatternRgbRows(int width, int height, int pitch, int dx = 0)
{
    std::vector<uint8_t> rows(static_cast<size_t>(pitch) * height, 0xEE);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            RGBA c = Pattern(x + dx, y);
            uint8_t* p = &rows[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 3];
            p[0] = static_cast<uint8_t>(c.B);
            p[1] = static_cast<uint8_t>(c.G);
            p[2] = static_cast<uint8_t>(c.R);
        }
    }
    return rows;
}

// A 32-bit bitmap of the test pattern, its rows stored from the bottom (a top-down one of 32 bits without bit
// fields is refused).
struct PATTERN_BITMAP {
    BITMAPINFO Info = {};
    std::vector<uint32_t> Pixels;
};

inline PATTERN_BITMAP PatternBitmap(int width, int height, int dx = 0)
{
    PATTERN_BITMAP bitmap;
    bitmap.Info = TopDownBitmapInfo(width, height);
    bitmap.Info.bmiHeader.biHeight = height;
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++) {
            RGBA c = Pattern(x + dx, y);
            bitmap.Pixels.push_back(static_cast<uint32_t>(c.R << 16 | c.G << 8 | c.B));
        }
    }
    return bitmap;
}

class GraphSource : public DrawDevice {
protected:
    void TearDown() override
    {
        Harvo::System_SetAsyncLoadFlag(0);
        DrawDevice::TearDown();
    }
};

} // namespace HarvoTest
