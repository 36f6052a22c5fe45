// Shared by the font tests: a library started on a 640 x 480, 32-bit screen
// (on the test program's back-end), and reference glyphs and extents made
// by the test itself through GDI with the parameters the font module uses.
#pragma once

#include <gtest/gtest.h>

#include "Harvo.h"
#include "HvFont.h"
#include "HvGraphics.h"
#include "HvTestLibrary.h"
#include "HvWinAPI.h"

#include <windows.h>

#include <string>
#include <vector>

namespace HarvoTest {

class StartedFontLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        UseWindowModeInBackground();
        ApplyBackendChoice();
        Harvo::SetScreenMode(640, 480, 32, 60);
        ApplyBackendChoice();
        ASSERT_EQ(Harvo::StartLibrary(), 0);
    }
    void TearDown() override
    {
        Harvo::SetFontUseTextureCache(1);
        Harvo::SetFontCacheCharCount(0);
        Harvo::SetFontSizeAdjustFlag(1);
        EXPECT_EQ(Harvo::EndLibrary(), 0);
    }
};

// The software renderer on a 640 x 480 x 32 screen, size adjustment off.
class SoftwareFontLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        UseWindowModeInBackground();
        Harvo::SetScreenMode(640, 480, 32, 60);
        ASSERT_EQ(Harvo::SetSoftwareRenderingMode(1), 0);
        ASSERT_EQ(Harvo::StartLibrary(), 0);
        Harvo::SetFontSizeAdjustFlag(0);
    }
    void TearDown() override
    {
        Harvo::SetFontSizeAdjustFlag(1);
        EXPECT_EQ(Harvo::EndLibrary(), 0);
        Harvo::SetSoftwareRenderingMode(0);
    }
};

// The software renderer has no device textures: its fonts keep their glyph caches in memory.
inline bool FontsHaveTextureCaches()
{
    return TestBackend != BACKEND_SOFT;
}
const char NO_TEXTURE_CACHE[] = "the software renderer's fonts keep their glyph caches in memory (README limits)";

inline Harvo::FONT_HANDLE_RECORD* FontRecord(int handle)
{
    return Harvo::Font_GetHandleRecord(handle);
}

// A glyph bitmap as GDI delivers it, one byte per pixel (0/1 for GGO_BITMAP, 0..64 for GGO_GRAY8_BITMAP).
struct GDI_GLYPH {
    int Width = 0, Height = 0;
    int OriginX = 0, Top = 0, Advance = 0;
    std::vector<int> Pixels;
    int At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// Creates the GDI font the way the font module does without the leading adjustment.
inline HFONT MakeReferenceFont(const wchar_t* face, int height, int thickness)
{
    return Harvo::WinAPI.CreateFontW(height, 0, 0, 0, thickness * 100, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, 1, face);
}

inline GDI_GLYPH ReferenceGlyph(const wchar_t* face, int height, int thickness, wchar_t character, UINT format)
{
    GDI_GLYPH glyph;
    HDC dc = Harvo::WinAPI.CreateCompatibleDC(nullptr);
    HFONT font = MakeReferenceFont(face, height, thickness);
    HGDIOBJ old = Harvo::WinAPI.SelectObject(dc, font);
    TEXTMETRICW tm = {};
    Harvo::WinAPI.GetTextMetricsW(dc, &tm);
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm = {};
    DWORD size = Harvo::WinAPI.GetGlyphOutlineW(dc, character, format, &gm, 0, nullptr, &identity);
    std::vector<uint8_t> bits(size + 4);
    Harvo::WinAPI.GetGlyphOutlineW(dc, character, format, &gm, size, bits.data(), &identity);
    glyph.Width = static_cast<int>(gm.gmBlackBoxX);
    bool grey = format != GGO_BITMAP;
    int pitch = grey ? (glyph.Width + 3) / 4 * 4 : ((glyph.Width + 7) / 8 + 3) / 4 * 4;
    glyph.Height = size == 0 ? 0 : static_cast<int>(size) / pitch;
    glyph.OriginX = gm.gmptGlyphOrigin.x;
    glyph.Top = tm.tmAscent - gm.gmptGlyphOrigin.y;
    glyph.Advance = gm.gmCellIncX;
    for (int y = 0; y < glyph.Height; y++) {
        for (int x = 0; x < glyph.Width; x++) {
            const uint8_t* row = bits.data() + y * pitch;
            glyph.Pixels.push_back(grey ? row[x] : (row[x >> 3] >> (7 - (x & 7))) & 1);
        }
    }
    Harvo::WinAPI.SelectObject(dc, old);
    Harvo::WinAPI.DeleteObject(font);
    Harvo::WinAPI.DeleteDC(dc);
    return glyph;
}

inline int ReferenceTextWidth(const wchar_t* face, int height, int thickness, const wchar_t* text)
{
    HDC dc = Harvo::WinAPI.CreateCompatibleDC(nullptr);
    HFONT font = MakeReferenceFont(face, height, thickness);
    HGDIOBJ old = Harvo::WinAPI.SelectObject(dc, font);
    SIZE extent = {};
    Harvo::WinAPI.GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &extent);
    Harvo::WinAPI.SelectObject(dc, old);
    Harvo::WinAPI.DeleteObject(font);
    Harvo::WinAPI.DeleteDC(dc);
    return extent.cx;
}

// Little-endian fields of the font files the tests build.
inline void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

} // namespace HarvoTest
