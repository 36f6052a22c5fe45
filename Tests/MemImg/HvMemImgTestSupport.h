// Helpers of the software-image tests: base images of a few pixel formats
// that free themselves, read and written by raw value, images of a colour type
// that the test fills and reads back, and temporary file paths.
#pragma once

#include "HvMemImg.h"

#include <string>

namespace HarvoTest {

enum BASE_KIND { BASE_XRGB8, BASE_ARGB8, BASE_PAL8 };

struct BaseImageHolder {
    Harvo::BASEIMAGE Image{};
    BaseImageHolder(int width, int height, BASE_KIND kind);
    BaseImageHolder(const BaseImageHolder&) = delete;
    BaseImageHolder& operator=(const BaseImageHolder&) = delete;
    ~BaseImageHolder();
    Harvo::BASEIMAGE* get() { return &Image; }
    Harvo::BASEIMAGE* operator->() { return &Image; }
    void Set(int x, int y, uint32_t value);
    uint32_t Get(int x, int y) const;
    void Fill(uint32_t value);
};

// A MEMIMG of the colour type filled with one raw value, freed with the holder.
struct ImageHolder {
    Harvo::MEMIMG Image{};
    ImageHolder(int width, int height, int colorType, uint32_t fill = 0, int palette = 0, int alpha = 0);
    ImageHolder(const ImageHolder&) = delete;
    ImageHolder& operator=(const ImageHolder&) = delete;
    ~ImageHolder();
    Harvo::MEMIMG* get() { return &Image; }
    uint32_t Get(int x, int y) const { return Harvo::MemImg_GetPixelRaw(&Image, x, y); }
    void Set(int x, int y, uint32_t value);
    // Pixels that differ from the value.
    int CountOther(uint32_t value) const;
};

// The draw state every drawing test starts from: draw area, blend mode and parameter, bright colour.
void SetDrawState(int left, int top, int right, int bottom, int mode = 0, int param = 255,
                  uint32_t bright = 0xFFFFFF);

std::wstring TempFilePath(const wchar_t* name);

} // namespace HarvoTest
