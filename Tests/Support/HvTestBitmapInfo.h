// Shared by the tests and benchmarks that hand pixels to GDI or read a window
// back through it: the header of a top-down frame without a colour table.
#pragma once

#include <windows.h>

namespace HarvoTest {

// A frame of width x height pixels of the depth (32 bits: 0x00RRGGBB), its rows from the top.
inline BITMAPINFO TopDownBitmapInfo(int width, int height, int bits = 32)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

} // namespace HarvoTest
