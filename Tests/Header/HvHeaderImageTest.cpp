// Image records and load settings, soft images and masks as an application
// calls them.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

namespace {

using namespace Harvo;

TEST(ImageHeader, ImageFilesAndLoadSettings)
{
    std::vector<unsigned char> bmp = HarvoHeaderTest::MakeBmp(3, 2, {1, 2, 3, 4, 5, 6});
    int width = 0, height = 0;
    EXPECT_EQ(0, GetImageSizeFromMemory(bmp.data(), static_cast<int>(bmp.size()), &width, &height));
    EXPECT_EQ(3, width);
    EXPECT_EQ(2, height);
    BASEIMAGE image = {};
    ASSERT_EQ(0, BaseImage_LoadFromMem(bmp.data(), static_cast<int>(bmp.size()), &image, 0));
    EXPECT_EQ(3, image.Width);
    // Freeing also resets the record: width 0 and a null pixel pointer show that it no longer
    // holds an image.
    EXPECT_EQ(0, BaseImage_Free(&image));
    EXPECT_EQ(0, image.Width);
    EXPECT_EQ(nullptr, image.GraphData);

    // The load settings below apply to the whole library. The old dither mode is kept and put
    // back, so that later tests load images as before.
    int dither = BaseImage_GetDitherMode();
    EXPECT_EQ(0, BaseImage_SetDitherMode(2));
    EXPECT_EQ(2, BaseImage_GetDitherMode());
    BaseImage_SetDitherMode(dither);
    EXPECT_EQ(0, BaseImage_SetPremultiplyOnLoad(1));
    // Compared with "not 0", since the getter may report an enabled flag by another value than 1.
    EXPECT_NE(0, BaseImage_GetPremultiplyOnLoad());
    BaseImage_SetPremultiplyOnLoad(0);
    EXPECT_EQ(0, BaseImage_SetExpandOnLoad(1));
    EXPECT_NE(0, BaseImage_GetExpandOnLoad());
    BaseImage_SetExpandOnLoad(0);
    EXPECT_EQ(0, BaseImage_SetBmp32AlphaCheck(0));
    EXPECT_EQ(0, BaseImage_SetUse16BitDIB(1));
    // The limit is lowered to 1 << 20, that is 1,048,576 pixels or 1024 x 1024, and then restored;
    // otherwise larger images loaded later would come under the lower limit.
    int64_t limit = BaseImage_GetMaxPixelCount();
    EXPECT_EQ(0, BaseImage_SetMaxPixelCount(1 << 20));
    EXPECT_EQ(BaseImage_GetMaxPixelCount(), 1 << 20);
    BaseImage_SetMaxPixelCount(limit);
}

TEST(ImageHeader, SoftImagesAndMasks)
{
    int soft = CreateSoftImageA8R8G8B8(4, 4);
    ASSERT_GE(soft, 0);
    // Four different values and unequal coordinates, so that swapped channels or swapped x and y
    // would show up when the pixel is read back.
    EXPECT_EQ(0, WriteSoftImagePixel(soft, 1, 2, 10, 20, 30, 40));
    int r = 0, g = 0, b = 0, a = 0;
    EXPECT_EQ(0, ReadSoftImagePixel(soft, 1, 2, &r, &g, &b, &a));
    EXPECT_EQ(10, r);
    EXPECT_EQ(20, g);
    EXPECT_EQ(30, b);
    EXPECT_EQ(40, a);
    EXPECT_EQ(0, DisposeSoftImage(soft));
    // The variable still holds the deleted handle, which is refused here and serves as the invalid
    // image for the text calls below.
    EXPECT_EQ(-1, DisposeSoftImage(soft));
    // Text into a deleted image is refused by every form.
    EXPECT_EQ(-1, RenderStringOnSoftImage(0, 0, "A", soft, -1, 0));
    EXPECT_EQ(-1, RenderStringOnSoftImageLen(0, 0, "AB", 1, soft, -1, 0));
    EXPECT_EQ(-1, RenderStringOnSoftImageW(0, 0, L"A", soft, -1, 0));
    EXPECT_EQ(-1, RenderStringOnSoftImageToHandle(0, 0, "A", soft, -1, -2, 0));
    EXPECT_EQ(-1, RenderStringOnSoftImageToHandleLen(0, 0, "AB", 1, soft, -1, -2, 0));
    EXPECT_EQ(-1, RenderStringOnSoftImageToHandleW(0, 0, L"A", soft, -1, -2, 0));

    // Width and height differ, so a query that mixed them up would fail.
    int mask = CreateBlankMask(8, 4);
    ASSERT_GE(mask, 0);
    int width = 0, height = 0;
    EXPECT_EQ(0, QueryMaskSize(&width, &height, mask));
    EXPECT_EQ(8, width);
    EXPECT_EQ(4, height);
    EXPECT_EQ(0, ReleaseMask(mask));
    // The size query takes the mask handle last, and once the mask is released it fails instead of
    // giving the old size.
    EXPECT_EQ(-1, QueryMaskSize(&width, &height, mask));
}

} // namespace

namespace {

// Passes its arguments on as a va_list, with the text fixed at 0, 0. The result of the library
// call is returned unchanged, so the test can check that it is above 0.
int MaskTextVa(int flag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = Harvo::RenderFormattedMaskTextVa(0, 0, flag, format, args);
    va_end(args);
    return result;
}

// The same for the form that names a font; the flag is fixed at 1 here, while MaskTextVa takes it
// as a parameter.
int MaskTextToHandleVa(int font, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = Harvo::RenderFormattedMaskTextToHandleVa(0, 0, 1, font, format, args);
    va_end(args);
    return result;
}

} // namespace

TEST(ImageHeader, TextIntoTheMaskScreen)
{
    using namespace Harvo;
    // Text is refused with -1 as long as no mask screen is open, so this check has to come before
    // OpenMaskScreen.
    EXPECT_EQ(-1, RenderMaskText(0, 0, 1, "A"));
    ASSERT_EQ(0, OpenMaskScreen());
    // Glyphs reach the mask through a font cached in memory.
    const int useTexture = GetFontUseTextureCache();
    // Turned off only around the creation of the font and restored at once. The font keeps the
    // memory cache it was made with, so the later drawing does not depend on the setting.
    SetFontUseTextureCache(0);
    const int font = CreateFontHandle(nullptr, 16, -1, -1, -1, -1, 0, -1);
    SetFontUseTextureCache(useTexture);
    ASSERT_GE(font, 0);
    // The forms without a font handle draw with the default font, so it is replaced by the
    // memory-cached one for them as well.
    ChangeDefaultFontHandle(font);
    // On success the text calls return a value above 0, not the plain 0 of most calls in these
    // tests.
    EXPECT_GT(RenderMaskText(0, 0, 1, "A"), 0);
    EXPECT_GT(RenderMaskTextLen(0, 0, 1, "AB", 1), 0);
    EXPECT_GT(RenderMaskTextW(0, 0, 1, L"A", static_cast<size_t>(-1)), 0);
    EXPECT_GT(RenderMaskTextToHandle(0, 0, 1, font, "A"), 0);
    // The length 1 takes just the "A" out of "AB".
    EXPECT_GT(RenderMaskTextToHandleLen(0, 0, 1, font, "AB", 1), 0);
    EXPECT_GT(RenderMaskTextToHandleW(0, 0, 1, font, L"A", 1), 0);
    EXPECT_GT(RenderFormattedMaskText(0, 0, 1, "%d", 7), 0);
    EXPECT_GT(MaskTextVa(1, "%d", 7), 0);
    EXPECT_GT(RenderFormattedMaskTextW(0, 0, 1, L"%d", 7), 0);
    EXPECT_GT(RenderFormattedMaskTextToHandle(0, 0, 1, font, "%d", 7), 0);
    EXPECT_GT(MaskTextToHandleVa(font, "%d", 7), 0);
    EXPECT_GT(RenderFormattedMaskTextToHandleW(0, 0, 0, font, L"%d", 7), 0);
    // The default font is reset before the font is deleted, so that it never refers to a deleted
    // handle.
    ChangeDefaultFontHandle(-1);
    DeleteFontHandle(font);
    // Closing the mask screen brings back the state that the first check of this test relies on.
    EXPECT_EQ(0, CloseMaskScreen());
}
