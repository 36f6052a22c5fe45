// The default font under the face it asks for shows real glyphs: every digit
// and every kana of a line draws an image of its own, none of them the image
// of a character the font lacks (missing glyphs are all the same box).
#include "HvFontTestSupport.h"

#include "../Draw/HvDrawTestSupport.h"

using namespace Harvo;
using HarvoTest::PIXEL;

namespace {

typedef std::vector<bool> GLYPH_IMAGE;

class DefaultGlyphs : public HarvoTest::StartedFontLibrary {
protected:
    void SetUp() override
    {
        HarvoTest::StartedFontLibrary::SetUp();
        SetDrawTargetScreen(-2);
        ClearDrawTarget(nullptr);
    }

    // Draws the text at the row's top and cuts the lit pixels into one image
    // per character, each as wide as its advance.
    std::vector<GLYPH_IMAGE> DrawAndCut(const std::wstring& text, int top)
    {
        int length = static_cast<int>(text.size());
        EXPECT_EQ(RenderStringToHandleW(0, top, text.c_str(), text.size(), 0xFFFFFF, -2, 0, 0), 0);
        int width = 0;
        std::vector<PIXEL> pixels = HarvoTest::ReadDrawTarget(&width);
        int height = GetDefaultFontLineSpacing();
        std::vector<GLYPH_IMAGE> images;
        for (int i = 0; i < length; i++) {
            int left = MeasureStringWidthW(text.c_str(), i, 0);
            int right = MeasureStringWidthW(text.c_str(), i + 1, 0);
            GLYPH_IMAGE image;
            for (int y = top; y < top + height; y++) {
                for (int x = left; x < right; x++) image.push_back(pixels[static_cast<size_t>(y) * width + x].R >= 128);
            }
            images.push_back(image);
        }
        return images;
    }
};

TEST_F(DefaultGlyphs, DigitsAndKanaDrawGlyphsOfTheirOwn)
{
    GLYPH_IMAGE missing = DrawAndCut(L"\xE000", 0)[0];
    for (const wchar_t* line : {L"0123456789", L"あいうえおアイウエオ"}) {
        std::wstring text = line;
        std::vector<GLYPH_IMAGE> images = DrawAndCut(text, 100);
        for (size_t i = 0; i < images.size(); i++) {
            EXPECT_NE(std::count(images[i].begin(), images[i].end(), true), 0) << "blank " << i;
            EXPECT_NE(images[i], missing) << "missing glyph " << i;
            for (size_t j = 0; j < i; j++) EXPECT_NE(images[i], images[j]) << "same " << j << " and " << i;
        }
        ClearDrawTarget(nullptr);
    }
}

} // namespace
