// Helpers of the software-image tests.
#include "HvMemImgTestSupport.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

using namespace Harvo;

namespace HarvoTest {

// Builds the images the drawing tests use and moves raw pixel values in and out of them by byte
// copy. Each holder creates its image in the constructor, reports a failed create as a test
// expectation and frees the image in the destructor, so the image lives as long as the holder.
// SetDrawState sets the global drawing state that later draw calls read.
BaseImageHolder::BaseImageHolder(int width, int height, BASE_KIND kind)
{
    int result = kind == BASE_XRGB8   ? BaseImage_CreateXRGB8(width, height, &Image)
                 : kind == BASE_ARGB8 ? BaseImage_CreateARGB8(width, height, &Image)
                                      : BaseImage_CreatePal8(width, height, &Image, 0);
    EXPECT_EQ(result, 0);
}

BaseImageHolder::~BaseImageHolder()
{
    BaseImage_Free(&Image);
}

void BaseImageHolder::Set(int x, int y, uint32_t value)
{
    uint8_t* p = static_cast<uint8_t*>(Image.GraphData) + y * Image.Pitch + x * Image.ColorData.PixelByte;
    memcpy(p, &value, Image.ColorData.PixelByte);
}

uint32_t BaseImageHolder::Get(int x, int y) const
{
    // Cleared first because a 1- or 2-byte pixel fills only the low bytes: 0xF800 then reads back
    // as 0x0000F800.
    uint32_t value = 0;
    const uint8_t* p = static_cast<const uint8_t*>(Image.GraphData) + y * Image.Pitch + x * Image.ColorData.PixelByte;
    memcpy(&value, p, Image.ColorData.PixelByte);
    return value;
}

void BaseImageHolder::Fill(uint32_t value)
{
    for (int y = 0; y < Image.Height; y++) {
        for (int x = 0; x < Image.Width; x++) Set(x, y, value);
    }
}

ImageHolder::ImageHolder(int width, int height, int colorType, uint32_t fill, int palette, int alpha)
{
    EXPECT_EQ(MemImg_Create(&Image, width, height, -1, 0, colorType, palette, alpha, 0, nullptr), 0);
    MemImg_FillRectRaw(&Image, nullptr, fill);
}

ImageHolder::~ImageHolder()
{
    MemImg_Free(&Image);
}

void ImageHolder::Set(int x, int y, uint32_t value)
{
    int bytes = MemImg_PixelBytes(&Image);
    // Takes the low bytes of the value, so a 2-byte pixel drops the upper 16 bits; x and y must
    // lie inside the image.
    memcpy(Image.Pixels + y * Image.Base->Pitch + x * bytes, &value, static_cast<size_t>(bytes));
}

int ImageHolder::CountOther(uint32_t value) const
{
    int count = 0;
    for (int y = 0; y < Image.Height; y++) {
        for (int x = 0; x < Image.Width; x++) count += Get(x, y) != value ? 1 : 0;
    }
    return count;
}

void SetDrawState(int left, int top, int right, int bottom, int mode, int param, uint32_t bright)
{
    MemImg_InitTables();
    RECT area = {left, top, right, bottom};
    MemImg_SetDrawArea(&area);
    MemImg_SetDrawBlendMode(mode, param);
    MemImg_SetDrawBright(bright);
}

std::wstring TempFilePath(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, folder);
    EXPECT_GT(length, 0u);
    // The process id keeps two test runs at the same time from using one file. GetTempPathW ends
    // the folder with a backslash, so none is added here.
    return std::wstring(folder) + L"hv_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
}

} // namespace HarvoTest
