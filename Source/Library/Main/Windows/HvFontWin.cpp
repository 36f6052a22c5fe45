// Windows glyph rasteriser: makes a font handle's GDI font and measures it,
// draws single glyphs for the glyph cache through GetGlyphOutline (by glyph
// index through Uniscribe or the character placement when needed) or, for
// raster fonts, as text into an 8-bit DIB, enumerates installed fonts and
// registers font files for the process.
// Owns FONT_PLATFORM_DATA and the process-wide text-cache DC; everything goes
// through the entry-point table.
// Calls: HvWinAPIWrap, ../HvFontCache, ../HvFontData, ../HvFontQuery,
// ../HvPath; reads the records of HvWindow, ../HvFont.
#include "../HvFont.h"

#include "../HvChar.h"
#include "../HvFile.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvString.h"
#include "../HvWindow.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

#include <cstring>

namespace Harvo {

namespace {

// Windows charsets of the CHAR_SET numbers 0 to 7.
const BYTE WINDOWS_CHARSETS[8] = {DEFAULT_CHARSET, SHIFTJIS_CHARSET, HANGUL_CHARSET, CHINESEBIG5_CHARSET,
                                  GB2312_CHARSET,  ANSI_CHARSET,     ANSI_CHARSET,   DEFAULT_CHARSET};
// Used in CreateWithFallbacks when the requested face name is empty. A named face that cannot be
// made does not fall back to it.
const wchar_t FALLBACK_FACE[] = L"ＭＳ ゴシック";
// A FIXED is {fract, value}, so {0, 1} is 1.0 and this matrix leaves outlines unscaled.
// Enlargement for the multi-level types comes from the font height, not from here.
const MAT2 IDENTITY = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
// Number of names FaceInCharSet collects on the stack before it turns to a heap list.
const int FACE_LIST_STACK = 16;
// Stride, in wchar_t, between two names in a FONT_ENUM_CONTEXT name array: name i starts at Names
// + i * FACE_NAME_UNITS.
const int FACE_NAME_UNITS = FONT_ENUM_NAME_UNITS;

// The DC in which glyphs are cached; one per process.
struct TEXT_CACHE_STATE {
    // Null outside a Font_Platform_BeginTextCache / Font_Platform_EndTextCache pair; the end call
    // uses this to tell whether there is anything to undo.
    HDC Dc;
    // The DC's original font, selected back before the DC is deleted so that the handle's font is
    // free again.
    HGDIOBJ OldFont;
    // Set for raster fonts alone; null means no DIB was selected and there is no bitmap to put
    // back.
    HGDIOBJ OldBitmap;
    // Metrics of the selected font at its enlarged size. tmAscent turns a baseline-relative glyph
    // origin into a distance from the top of the cell.
    TEXTMETRICW Metrics;
};

// Shared by all font handles, so one caching session must end before the next begins: a second
// begin would overwrite the DC and the saved objects of the first.
TEXT_CACHE_STATE TextCache;

// How many times larger than the final size the GDI font is made, for types that are reduced from
// a bigger one-bit glyph. Anti-aliased types without a grade give 1, because GDI delivers their
// grey levels directly. The grades must stay in step with the GLYPH_SOURCE_MONO_4X, 8X and 16X
// choice in Font_Platform_RenderGlyph.
int RasterLevel(int type)
{
    if (!Font_IsAntiAliasType(type)) return 1;
    switch (type & FONT_TYPE_GRADE_BITS) {
    case 0x10: return 4;
    case 0x20: return 8;
    case 0x30: return 16;
    default: return 1;
    }
}

// Numbers outside 0 to 7, negative ones included, become DEFAULT_CHARSET instead of indexing past
// the table.
BYTE WindowsCharSet(int charSet)
{
    return charSet >= 0 && charSet < 8 ? WINDOWS_CHARSETS[charSet] : static_cast<BYTE>(DEFAULT_CHARSET);
}

// Thickness is in hundreds of GDI weight: 4 gives 400 (normal), 7 gives 700 (bold). A positive
// height asks GDI for the cell height with internal leading included, which is why
// Font_Platform_CreateGdiFont may need a second, larger font. Returns null when GDI cannot make
// the font; the caller owns the result.
HFONT MakeGdiFont(int height, int thickness, int italic, BYTE charSet, const wchar_t* face)
{
    return CreateFont_Wrap(height, 0, 0, 0, thickness * 100, static_cast<DWORD>(italic), FALSE, FALSE, charSet,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, 1,
                           face != nullptr ? face : L"");
}

// GDI calls this once per enumerated font; returning 1 continues the enumeration and 0 ends it.
// Filters run first, then the duplicate test, then the store, so Count holds distinct full names.
int CALLBACK CollectFont(const LOGFONTW* logFont, const TEXTMETRICW*, DWORD fontType, LPARAM data)
{
    // The context travels through GDI as the LPARAM given to EnumFontFamiliesEx, so it must
    // outlive that call, which is synchronous.
    FONT_ENUM_CONTEXT* context = reinterpret_cast<FONT_ENUM_CONTEXT*>(data);
    const ENUMLOGFONTEXW* full = reinterpret_cast<const ENUMLOGFONTEXW*>(logFont);
    const wchar_t* name = full->elfFullName;
    // Names with a leading @ are the vertical-writing variants of faces that are also listed
    // without it.
    if (name[0] == L'@') return 1;
    // 0 accepts every font, 1 accepts TrueType fonts whose script name is one of the two below,
    // and other values accept nothing.
    if (context->JapaneseOnly == 1) {
        bool japanese =
            String_CompareW(full->elfScript, L"日本語") == 0 || String_CompareW(full->elfScript, L"日文") == 0;
        if ((fontType & TRUETYPE_FONTTYPE) == 0 || !japanese) return 1;
    } else if (context->JapaneseOnly != 0) {
        return 1;
    }
    // Set before the duplicate and room checks, so a caller that passes no name array still learns
    // whether a matching font exists.
    context->Found = 1;
    if (context->Names == nullptr) return 1;
    // GDI reports a face once per charset and style, so the same full name can arrive repeatedly.
    // The search is linear over the names kept so far.
    for (int i = 0; i < context->Count; i++) {
        if (String_CompareW(context->Names + i * FACE_NAME_UNITS, name) == 0) return 1;
    }
    // Room is the hard bound of the array. It is tested before writing, so a full or zero-sized
    // array is left untouched.
    if (context->Count >= context->Room) return 0;
    String_CopyBoundedW(context->Names + context->Count * FACE_NAME_UNITS, FACE_NAME_UNITS * sizeof(wchar_t), name);
    context->Count++;
    // Capacity is a wanted number of names: once reached, the enumeration stops early. With 0
    // there is no such limit and Room alone bounds the list.
    return context->Capacity > 0 && context->Count >= context->Capacity ? 0 : 1;
}

// Whether the face is among the fonts of the current charset.
bool FaceInCharSet(const wchar_t* face, int charSet)
{
    // CollectFont drops @ names, so a vertical face is looked up by its base name; with the @ kept
    // it could not match.
    if (face[0] == L'@') face++;
    wchar_t stackNames[FACE_LIST_STACK * FACE_NAME_UNITS];
    // The context carries the face itself, which narrows the enumeration to that face within the
    // charset.
    FONT_ENUM_CONTEXT context = {stackNames, 0, FACE_LIST_STACK, 0, 0, face, FACE_LIST_STACK};
    Font_Platform_EnumFontNames(&context, 1, charSet);
    // Fewer than 16 names means the enumeration was not cut short and the list is complete.
    // Exactly 16 may be a truncated list, so the search is repeated below with room for 1024.
    if (context.Count < FACE_LIST_STACK) {
        for (int i = 0; i < context.Count; i++) {
            if (String_CompareW(stackNames + i * FACE_NAME_UNITS, face) == 0) return true;
        }
        return false;
    }
    wchar_t* names = static_cast<wchar_t*>(Memory_Alloc(sizeof(wchar_t) * FACE_NAME_UNITS * 1024, HV_HERE));
    // Running out of memory counts as not found, and CreateWithFallbacks then resets the charset
    // to 0.
    if (names == nullptr) return false;
    FONT_ENUM_CONTEXT all = {names, 0, 1024, 0, 0, face, 1024};
    Font_Platform_EnumFontNames(&all, 1, charSet);
    bool found = false;
    for (int i = 0; i < all.Count && !found; i++) found = String_CompareW(names + i * FACE_NAME_UNITS, face) == 0;
    Memory_Free(names);
    return found;
}

// One attempt list of step 3; the font, or null after logging.
HFONT CreateWithFallbacks(FONT_HANDLE_RECORD* font, const wchar_t* face, int charSetNotGiven, int height)
{
    FONT_SETTINGS_BLOCK& s = font->Settings;
    if (face[0] != 0) {
        // A charset the caller did not ask for is dropped if it lacks the face. The change is made
        // in the handle's settings, so it stays after this call and applies to a second sizing
        // pass too.
        if (charSetNotGiven && !FaceInCharSet(face, s.CharSet)) s.CharSet = 0;
        // The configured charset comes first, then the two general ones. With CharSet 0 the first
        // two attempts are identical, which costs one extra call on failure and changes nothing
        // else.
        const BYTE tries[3] = {WindowsCharSet(s.CharSet), DEFAULT_CHARSET, SHIFTJIS_CHARSET};
        for (BYTE charSet : tries) {
            HFONT made = MakeGdiFont(height, s.Thickness, s.Italic, charSet, face);
            if (made != nullptr) return made;
        }
        Log_AddTextW(L"指定のフォントの作成に失敗しました\n");
        return nullptr;
    }
    // Without a requested face each attempt gives up something more: first the charset and the
    // italic style, then the face name, which leaves the choice to GDI.
    HFONT made = MakeGdiFont(height, s.Thickness, s.Italic, WindowsCharSet(s.CharSet), FALLBACK_FACE);
    if (made == nullptr) made = MakeGdiFont(height, s.Thickness, 0, DEFAULT_CHARSET, FALLBACK_FACE);
    if (made == nullptr) made = MakeGdiFont(height, s.Thickness, 0, DEFAULT_CHARSET, nullptr);
    if (made == nullptr) Log_AddTextW(L"フォントの作成に失敗しました\n");
    return made;
}

// The pointers and the size are cleared along with the memory, so the next render allocates afresh
// and the coverage test in Font_Platform_RenderGlyph is skipped.
void ReleasePlatformBuffers(FONT_PLATFORM_DATA* p)
{
    Memory_Free(p->GlyphBuffer);
    p->GlyphBuffer = nullptr;
    p->GlyphBufferSize = 0;
    Memory_Free(p->UnicodeRanges);
    p->UnicodeRanges = nullptr;
}

// Error path of the two creation functions. The font and DIB must already be deselected from every
// DC, since GDI does not delete a selected object. The FONT_PLATFORM_DATA record itself stays.
void ReleaseAll(FONT_HANDLE_RECORD* font)
{
    FONT_PLATFORM_DATA* p = font->PlatformData;
    Memory_Free(font->KerningPairs);
    font->KerningPairs = nullptr;
    font->Settings.KerningPairCount = 0;
    if (p->GdiFont != nullptr) WinAPI.DeleteObject(p->GdiFont);
    p->GdiFont = nullptr;
    if (p->Dib != nullptr) WinAPI.DeleteObject(p->Dib);
    p->Dib = nullptr;
    p->DibBits = nullptr;
    ReleasePlatformBuffers(p);
}

// Kerning pairs of the selected font, sorted by first x 65536 + second; 0 or -1.
int ReadKerningPairs(HDC dc, FONT_HANDLE_RECORD* font, int level)
{
    font->Settings.KerningPairCount = 0;
    if (WinAPI.GetKerningPairsW == nullptr) return 0;
    // With no buffer the call returns the number of pairs, which sizes both arrays below.
    DWORD count = WinAPI.GetKerningPairsW(dc, 0, nullptr);
    if (count == 0) return 0;
    KERNINGPAIR* system = static_cast<KERNINGPAIR*>(Memory_Alloc(sizeof(KERNINGPAIR) * count, HV_HERE));
    if (system == nullptr) {
        Log_AddTextW(L"カーニングペア情報を一時的に格納するメモリの確保に失敗しました in CFont");
        // On -1 the caller runs ReleaseAll, which clears whatever part of the kerning data exists.
        return -1;
    }
    font->KerningPairs = static_cast<FONT_KERNING_PAIR*>(Memory_AllocZero(sizeof(FONT_KERNING_PAIR) * count, HV_HERE));
    if (font->KerningPairs == nullptr) {
        Memory_Free(system);
        Log_AddTextW(L"カーニングペア情報を格納するメモリの確保に失敗しました in CFont");
        return -1;
    }
    // The second call returns how many pairs were really written, and the loop follows that number
    // rather than the first one.
    count = WinAPI.GetKerningPairsW(dc, count, system);
    uint32_t stored = 0;
    for (DWORD i = 0; i < count; i++) {
        // Both halves are 16 bits wide, so the key is unique per pair: 65 followed by 86 gives 65
        // * 65536 + 86 = 4259926.
        uint32_t key = static_cast<uint32_t>(system[i].wFirst) * 65536u + system[i].wSecond;
        uint32_t at = 0;
        while (at < stored && font->KerningPairs[at].First * 65536u + font->KerningPairs[at].Second < key) at++;
        // Insertion sort: the tail moves up one slot to open position at. The array has count
        // slots and stored is below count here, so the move stays inside it.
        memmove(&font->KerningPairs[at + 1], &font->KerningPairs[at], sizeof(FONT_KERNING_PAIR) * (stored - at));
        // Amounts are measured on the enlarged font and brought back to final pixels. At level 4
        // an amount of 7 becomes (1 + 7) / 4 = 2; division truncates toward zero, so -8 becomes -7
        // / 4 = -1. At level 1 the amount is unchanged.
        font->KerningPairs[at] =
            FONT_KERNING_PAIR{system[i].wFirst, system[i].wSecond, (level / 4 + system[i].iKernAmount) / level, 0};
        stored++;
    }
    font->Settings.KerningPairCount = stored;
    Memory_Free(system);
    return 0;
}

// Returns 0 also when the system has no such call or reports nothing. UnicodeRanges is then not
// set, and rendering treats the font's coverage as unknown.
int ReadUnicodeRanges(HDC dc, FONT_PLATFORM_DATA* p)
{
    if (WinAPI.GetFontUnicodeRanges == nullptr) return 0;
    // With a null target the call returns the size in bytes of the whole variable-length GLYPHSET.
    DWORD size = WinAPI.GetFontUnicodeRanges(dc, nullptr);
    if (size == 0) return 0;
    p->UnicodeRanges = Memory_Alloc(size, HV_HERE);
    if (p->UnicodeRanges == nullptr) {
        Log_AddTextW(L"フォントが持つ文字の情報を格納するメモリの確保に失敗しました");
        return -1;
    }
    WinAPI.GetFontUnicodeRanges(dc, static_cast<GLYPHSET*>(p->UnicodeRanges));
    return 0;
}

// Needs non-null UnicodeRanges; Font_Platform_RenderGlyph checks that first. Each range is half
// open: low 0x41 with 26 glyphs covers 0x41 to 0x5A. wcLow is a 16-bit value, so the ranges
// describe single UTF-16 units.
bool InUnicodeRanges(const FONT_PLATFORM_DATA* p, uint32_t code)
{
    const GLYPHSET* set = static_cast<const GLYPHSET*>(p->UnicodeRanges);
    for (DWORD i = 0; i < set->cRanges; i++) {
        uint32_t low = set->ranges[i].wcLow;
        if (code >= low && code < low + set->ranges[i].cGlyphs) return true;
    }
    return false;
}

// Writes one or two units without a terminator and returns how many, so callers can append. For
// example 0x20BB7 less 0x10000 is 0x10BB7, whose upper bits 0x42 and lower bits 0x3B7 give D842
// DFB7.
int EncodeUtf16(uint32_t code, wchar_t* out)
{
    if (code < 0x10000) {
        out[0] = static_cast<wchar_t>(code);
        return 1;
    }
    code -= 0x10000;
    out[0] = static_cast<wchar_t>(0xD800 | (code >> 10));
    out[1] = static_cast<wchar_t>(0xDC00 | (code & 0x3FF));
    return 2;
}

// Uniscribe's cache release, fetched from the already loaded module (the table holds only the shaping calls).
void FreeScriptCache(SCRIPT_CACHE* cache)
{
    typedef HRESULT(WINAPI * FREE_CACHE)(SCRIPT_CACHE*);
    FREE_CACHE freeCache = WinAPI.Usp10Module != nullptr
        ? reinterpret_cast<FREE_CACHE>(reinterpret_cast<void*>(GetProcAddress(WinAPI.Usp10Module, "ScriptFreeCache")))
        : nullptr;
    if (freeCache != nullptr) freeCache(cache);
}

// The glyph index of a character with a variation selector, through Uniscribe; -1 after logging.
int ShapedGlyphIndex(uint32_t code, uint32_t selector, UINT* index)
{
    if (WinAPI.ScriptItemize == nullptr || WinAPI.ScriptShape == nullptr) {
        Log_AddTextW(L"Win32API ScriptShape 又は Win32 ScriptItemize が使用できませんでした\n");
        return -1;
    }
    // Room for two surrogate pairs, the longest case: a character above 0xFFFF followed by a
    // selector above 0xFFFF.
    wchar_t text[4];
    int length = EncodeUtf16(code, text);
    length += EncodeUtf16(selector, text + length);
    // One more element than the limit of 2 passed to ScriptItemize, because it appends a closing
    // item after the real ones.
    SCRIPT_ITEM items[3] = {};
    int itemCount = 0;
    // The 22 is also the glyph limit passed to ScriptShape and the size of attributes, so the
    // three change together. clusters needs one entry per text unit, hence 4.
    WORD glyphs[22] = {}, clusters[4] = {};
    SCRIPT_VISATTR attributes[22] = {};
    int glyphCount = 0;
    // Must start null: Uniscribe allocates the cache on first use and hands it back through this
    // variable.
    SCRIPT_CACHE cache = nullptr;
    // The chain stops at the first failure. Shaping uses the font selected in the text-cache DC,
    // so this works only inside a caching session. The selector merges into the base character's
    // glyph, and the first glyph is the one taken.
    bool shaped = WinAPI.ScriptItemize(text, length, 2, nullptr, nullptr, items, &itemCount) == S_OK &&
        WinAPI.ScriptShape(TextCache.Dc, &cache, text, length, 22, &items[0].a, glyphs, clusters, attributes,
                           &glyphCount) == S_OK &&
        glyphCount > 0;
    // Released before the result is tested, so a failed shaping call gives its cache back as well.
    if (cache != nullptr) FreeScriptCache(&cache);
    if (!shaped) {
        Log_AddTextW(L"Win32API ScriptShape による異体字のグリフインデックスの取得に失敗しました\n");
        return -1;
    }
    *index = glyphs[0];
    return 0;
}

// Finds the glyph index of a character without a selector. Font_Platform_RenderGlyph uses it above
// 0xFFFF, where the code does not fit the single UTF-16 unit that GetGlyphOutline takes as a
// character. Like ShapedGlyphIndex it reads the font from the text-cache DC.
int PlacedGlyphIndex(uint32_t code, UINT* index)
{
    wchar_t text[2];
    int length = EncodeUtf16(code, text);
    wchar_t glyphs[2] = {};
    GCP_RESULTSW results = {};
    results.lStructSize = sizeof(results);
    // GDI types this field as a string, but what it stores there are 16-bit glyph indices.
    results.lpGlyphs = reinterpret_cast<LPWSTR>(glyphs);
    results.nGlyphs = 2;
    if (GetCharacterPlacement_Wrap(TextCache.Dc, text, length, 0, &results, GCP_GLYPHSHAPE) == 0) {
        Log_AddTextW(L"Win32API GetCharacterPlacement が失敗しました\n");
        return -1;
    }
    *index = static_cast<UINT>(glyphs[0]);
    return 0;
}

// Draws into the DIB that Font_Platform_BeginTextCache selected, then passes its pixels on as a
// byte mask. The text extent serves as both glyph size and advance, and the offsets are 0 because
// the text is drawn at the cell's top left.
int RenderRasterGlyph(FONT_HANDLE_RECORD* font, FONT_GLYPH_ENTRY* entry, uint32_t code, uint32_t selector, int mark)
{
    FONT_PLATFORM_DATA* p = font->PlatformData;
    wchar_t text[8];
    int length = EncodeUtf16(code, text);
    if (selector != 0) length += EncodeUtf16(selector, text + length);
    SIZE extent = {};
    GetTextExtentPoint32_Wrap(TextCache.Dc, text, length, &extent);
    // The DIB is not cleared between glyphs. The opaque black background set at the start of the
    // session overwrites the old pixels within the text extent, and that area is what is handed
    // on.
    TextOut_Wrap(TextCache.Dc, 0, 0, text, length);
    // The cache writer keeps a glyph wider or taller than the cell inside its slot.
    Font_WriteCacheGlyph(font, entry, code, selector, 0, GLYPH_SOURCE_BYTE_MASK, p->DibBits, extent.cx, extent.cy,
                         p->DibPitch, 0, 0, extent.cx, mark);
    return 0;
}

} // namespace

// Nothing is prepared up front: the API table is loaded by the functions that need it, and the
// text-cache DC is made per caching session.
int Font_Platform_Initialize()
{
    return 0;
}

// Nothing is held between caching sessions, so there is nothing to release here.
int Font_Platform_Terminate()
{
    return 0;
}

// Results arrive in the context. The enumeration's own return value is not used, because a 0 there
// can simply mean that CollectFont stopped once it had enough names.
int Font_Platform_EnumFontNames(FONT_ENUM_CONTEXT* context, int useCharSet, int charSet)
{
    WinAPI_EnsureLoaded();
    HDC dc = WinAPI.GetDC(nullptr);
    // Without the screen DC nothing is enumerated: an empty list would read as no fonts installed.
    if (dc == nullptr) return -1;
    LOGFONTW logFont = {};
    // A negative charset number counts as 0. Without charset filtering, DEFAULT_CHARSET makes GDI
    // go through all charsets.
    logFont.lfCharSet = useCharSet ? WindowsCharSet(charSet < 0 ? 0 : charSet) : static_cast<BYTE>(DEFAULT_CHARSET);
    if (context->FaceName != nullptr) String_CopyBoundedW(logFont.lfFaceName, sizeof(logFont.lfFaceName), context->FaceName);
    if (useCharSet) {
        // A search by charset must not also apply the Japanese filter, so the flag is switched off
        // for the call and then restored for the caller.
        int saved = context->JapaneseOnly;
        context->JapaneseOnly = 0;
        EnumFontFamiliesEx_Wrap(dc, &logFont, reinterpret_cast<FONTENUMPROCW>(CollectFont),
                                reinterpret_cast<LPARAM>(context), 0);
        context->JapaneseOnly = saved;
    } else {
        EnumFontFamiliesEx_Wrap(dc, &logFont, reinterpret_cast<FONTENUMPROCW>(CollectFont),
                                reinterpret_cast<LPARAM>(context), 0);
    }
    WinAPI.ReleaseDC(nullptr, dc);
    return 0;
}

// Makes the font, measures it and fills in the handle's metrics, character ranges and kerning
// pairs. It must run before Font_Platform_CreateRasterSurface, which reads IsRasterFont and
// CellSize. On success the font stays in PlatformData; on failure nothing made here is kept.
int Font_Platform_CreateGdiFont(const FONT_CREATE_PARAM* param, FONT_HANDLE_RECORD* font, int charSetNotGiven)
{
    WinAPI_EnsureLoaded();
    if (WindowState.Destroyed) return -1;
    // Handles backed by a font data file have no GDI font, so success is reported with everything
    // left untouched.
    if (font->IsFontDataFile) return 0;
    FONT_PLATFORM_DATA* p = font->PlatformData;
    FONT_SETTINGS_BLOCK& s = font->Settings;
    int level = RasterLevel(font->FontType);
    // The font is made level times too large: size 16 at level 4 asks for 64.
    int height = s.Size * level, extra = 0, firstHeight = 0;
    bool secondPass = false;
    // A copy of the requested name, because FontName is overwritten below with the name read back
    // from the created font. A second pass must ask for the original name again.
    wchar_t face[FONT_NAME_UNITS];
    String_CopyBoundedW(face, sizeof(face), font->FontName);
    // Runs once or twice; secondPass bars a third round.
    for (;;) {
        p->GdiFont = CreateWithFallbacks(font, face, charSetNotGiven, height + extra);
        if (p->GdiFont == nullptr) return -1;
        LOGFONTW made = {};
        WinAPI.GetObjectW(p->GdiFont, sizeof(made), &made);
        String_CopyBoundedW(font->FontName, sizeof(font->FontName), made.lfFaceName);
        HDC dc = WinAPI.CreateCompatibleDC(nullptr);
        if (dc == nullptr) {
            Log_AddTextW(L"デバイスコンテキストの取得に失敗しました\n");
            ReleaseAll(font);
            return -1;
        }
        HGDIOBJ old = WinAPI.SelectObject(dc, p->GdiFont);
        TEXTMETRICW tm = {};
        WinAPI.GetTextMetricsW(dc, &tm);
        int leading = tm.tmInternalLeading + tm.tmExternalLeading;
        // GDI counts leading as part of the height, so the letters come out smaller than the
        // requested size. Unless the caller declined the adjustment, a larger font is made to
        // compensate.
        if (!secondPass && param->NoSizeAdjust == 0 && leading > 0) {
            firstHeight = tm.tmHeight;
            float h = static_cast<float>(height);
            // With height 64, tmHeight 64 and leading 8, 64 / (1 - 0.125) is 73.14, cut to 73, so
            // extra becomes 9 and the second font is made with height 73.
            extra =
                static_cast<int>(h / (1.0f - static_cast<float>(leading) / static_cast<float>(tm.tmHeight))) - height;
            secondPass = true;
            // The font must leave the DC before it can be deleted.
            WinAPI.SelectObject(dc, old);
            WinAPI.DeleteDC(dc);
            WinAPI.DeleteObject(p->GdiFont);
            p->GdiFont = nullptr;
            continue;
        }
        // How much the second pass raised the line height, in final pixels: from 64 to 73 at level
        // 4 gives 9 / 4 = 2.
        s.LeadingAdjust = static_cast<uint16_t>(secondPass ? (tm.tmHeight - firstHeight) / level : 0);
        // The cell is the widest character plus 4 pixels, and 35 percent more for the slant of
        // italics. With tmMaxCharWidth 64 at level 4, upright gives 16 + 4 = 20 and italic (2160 +
        // 540) / 100 = 27.
        s.CellSize = static_cast<uint16_t>(s.Italic ? (tm.tmMaxCharWidth * 135 / level + 540) / 100
                                                    : tm.tmMaxCharWidth / level + 4);
        s.Height = static_cast<uint16_t>(tm.tmHeight / level + 1);
        // At level 4 a remainder of 2 or more rounds up: an ascent of 62 gives 15 + 1 = 16.
        s.Baseline = static_cast<uint16_t>(tm.tmAscent / level + (tm.tmAscent % level >= level / 2 ? 1 : 0));
        GLYPHMETRICS metrics = {};
        // GetGlyphOutline fails for fonts without outlines, so asking for the size of a space
        // tells raster fonts apart. An outline font returns 0 bytes for it, which is not
        // GDI_ERROR.
        p->IsRasterFont = WinAPI.GetGlyphOutlineW(dc, L' ', GGO_BITMAP, &metrics, 0, nullptr, &IDENTITY) == GDI_ERROR;
        int failed = ReadUnicodeRanges(dc, p) < 0 || ReadKerningPairs(dc, font, level) < 0;
        // The font is deselected before the failure check, because ReleaseAll deletes it.
        WinAPI.SelectObject(dc, old);
        WinAPI.DeleteDC(dc);
        if (failed) {
            ReleaseAll(font);
            return -1;
        }
        return 0;
    }
}

// Drops the GDI font alone; metrics, ranges, kerning pairs and the glyph buffer stay with the
// handle.
int Font_Platform_ReleaseGdiFont(FONT_HANDLE_RECORD* font)
{
    FONT_PLATFORM_DATA* p = font->PlatformData;
    if (p->GdiFont != nullptr) WinAPI.DeleteObject(p->GdiFont);
    p->GdiFont = nullptr;
    return 0;
}

// Makes the DIB that RenderRasterGlyph draws into. Outline fonts return early with no surface,
// since their glyphs come from GetGlyphOutline.
int Font_Platform_CreateRasterSurface(const FONT_CREATE_PARAM*, FONT_HANDLE_RECORD* font, int)
{
    FONT_PLATFORM_DATA* p = font->PlatformData;
    p->Dib = nullptr;
    p->DibBits = nullptr;
    p->DibPitch = 0;
    if (!p->IsRasterFont) return 0;
    HDC dc = WinAPI.CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        Log_AddTextW(L"デバイスコンテキストの取得に失敗しました\n");
        ReleaseAll(font);
        return -1;
    }
    HGDIOBJ old = WinAPI.SelectObject(dc, p->GdiFont);
    // Raster glyphs are drawn as plain text without grey levels, so an anti-aliased type is
    // reduced to its plain counterpart; the edge is kept.
    if (Font_IsAntiAliasType(font->FontType)) {
        font->FontType = Font_IsEdgeType(font->FontType) ? HV_FONTTYPE_EDGE : HV_FONTTYPE_NORMAL;
    }
    // BITMAPINFO declares a single colour entry, while an 8-bit bitmap needs 256 behind the
    // header.
    size_t infoSize = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * 256;
    BITMAPINFO* info = static_cast<BITMAPINFO*>(Memory_AllocZero(infoSize, HV_HERE));
    int result = 0;
    if (info == nullptr) {
        Log_AddTextW(L"メモリの確保に失敗しました in CFont");
        result = -1;
    } else {
        int cell = font->Settings.CellSize;
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->bmiHeader.biWidth = cell;
        // A negative height makes the bitmap top-down, so DibBits points at the top row and rows
        // follow at +DibPitch.
        info->bmiHeader.biHeight = -cell;
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = 8;
        info->bmiHeader.biCompression = BI_RGB;
        info->bmiHeader.biSizeImage = static_cast<DWORD>(cell * cell);
        // Palette entry i is grey level i, so a stored byte equals its brightness: white text
        // becomes 255 and black background 0.
        for (int i = 0; i < 256; i++) {
            info->bmiColors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
        }
        void* bits = nullptr;
        p->Dib = WinAPI.CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (p->Dib == nullptr) {
            Log_AddTextW(L"フォントキャッシュ用の DIB の作成に失敗しました in CFont");
            result = -1;
        } else {
            BITMAP bitmap = {};
            WinAPI.GetObjectW(p->Dib, sizeof(bitmap), &bitmap);
            // The pixels belong to the DIB and vanish with it, which is why DibBits is cleared
            // wherever Dib is deleted.
            p->DibBits = static_cast<uint8_t*>(bits);
            // Rows are padded to 4 bytes, so the pitch is read back instead of using the cell
            // width: a cell of 21 has a pitch of 24.
            p->DibPitch = bitmap.bmWidthBytes;
        }
        Memory_Free(info);
    }
    WinAPI.SelectObject(dc, old);
    WinAPI.DeleteDC(dc);
    // Comes after the font has been selected out and the DC deleted, so the font can be deleted
    // too.
    if (result < 0) ReleaseAll(font);
    return result;
}

// Opens a caching session: glyphs can be rendered until Font_Platform_EndTextCache. On failure Dc
// is null again, and an end call then does nothing.
int Font_Platform_BeginTextCache(FONT_HANDLE_RECORD* font)
{
    WinAPI_EnsureLoaded();
    FONT_PLATFORM_DATA* p = font->PlatformData;
    TextCache.Dc = WinAPI.CreateCompatibleDC(nullptr);
    if (TextCache.Dc == nullptr) {
        Log_AddTextW(L"テキストキャッシュサーフェスのデバイスコンテキストの取得に失敗しました");
        return -1;
    }
    TextCache.OldFont = WinAPI.SelectObject(TextCache.Dc, p->GdiFont);
    if (TextCache.OldFont == nullptr) {
        WinAPI.DeleteDC(TextCache.Dc);
        TextCache.Dc = nullptr;
        Log_AddTextW(L"テキストキャッシュサーフェスのデバイスコンテキストの取得に失敗しました");
        return -1;
    }
    WinAPI.GetTextMetricsW(TextCache.Dc, &TextCache.Metrics);
    // The state outlives a session, so a bitmap handle left from an earlier raster font must not
    // be restored into this DC.
    TextCache.OldBitmap = nullptr;
    if (p->IsRasterFont) {
        TextCache.OldBitmap = WinAPI.SelectObject(TextCache.Dc, p->Dib);
        // White on opaque black gives the 255 and 0 bytes that the byte mask uses, and lets each
        // glyph erase the one before it.
        WinAPI.SetTextColor(TextCache.Dc, 0xFFFFFF);
        WinAPI.SetBkColor(TextCache.Dc, 0);
        WinAPI.SetBkMode(TextCache.Dc, OPAQUE);
    }
    return 0;
}

int Font_Platform_EndTextCache(FONT_HANDLE_RECORD*)
{
    if (TextCache.Dc == nullptr) return 0;
    // The original objects go back first; the handle's font and DIB could not be deleted while
    // still selected.
    WinAPI.SelectObject(TextCache.Dc, TextCache.OldFont);
    if (TextCache.OldBitmap != nullptr) WinAPI.SelectObject(TextCache.Dc, TextCache.OldBitmap);
    WinAPI.DeleteDC(TextCache.Dc);
    TextCache.Dc = nullptr;
    return 0;
}

// Renders one character into the cache slot entry, inside a caching session for the same font. It
// asks GDI for the bitmap size, fetches the bitmap into the handle's reusable buffer and passes it
// to Font_WriteCacheGlyph with a kind naming its pixel format. Returns -1, with nothing written,
// when the glyph is not available.
int Font_Platform_RenderGlyph(FONT_HANDLE_RECORD* font, FONT_GLYPH_ENTRY* entry, uint32_t code, uint32_t selector,
                              int mark)
{
    FONT_PLATFORM_DATA* p = font->PlatformData;
    bool blank = code == 32 || code == FontModule.IdeographicSpace;
    // With substitute fonts present, a character outside this font's ranges is refused without a
    // log entry. Without them GDI is asked anyway and draws what it has. The two spaces are
    // exempt, as they need just an advance.
    if (!blank && font->SubstituteFontCount > 0 && p->UnicodeRanges != nullptr && !InUnicodeRanges(p, code)) {
        return -1;
    }
    if (p->IsRasterFont) return RenderRasterGlyph(font, entry, code, selector, mark);
    int type = font->FontType;
    UINT format = GGO_BITMAP;
    int kind = GLYPH_SOURCE_MONO;
    if (type == HV_FONTTYPE_ANTIALIASING || type == HV_FONTTYPE_ANTIALIASING_EDGE) {
        // Above 16 bits of texture depth the finer 65-level format is requested; otherwise 17
        // levels are used.
        bool deep = font->UseTextureCache && font->CacheTextureBitDepth > 16;
        format = deep ? GGO_GRAY8_BITMAP : GGO_GRAY4_BITMAP;
        kind = deep ? GLYPH_SOURCE_LEVELS_65 : GLYPH_SOURCE_LEVELS_17;
    } else if (Font_IsAntiAliasType(type)) {
        // Grades 1, 2 and 3 match levels 4, 8 and 16 of RasterLevel: the glyph is fetched as one
        // bit per pixel from the enlarged font, and kind carries the factor to the cache writer.
        int grade = (type & FONT_TYPE_GRADE_BITS) >> 4;
        kind = grade == 1 ? GLYPH_SOURCE_MONO_4X : grade == 2 ? GLYPH_SOURCE_MONO_8X : GLYPH_SOURCE_MONO_16X;
    }
    UINT character = code;
    if (code > 0xFFFF || selector != 0) {
        int found = selector != 0 ? ShapedGlyphIndex(code, selector, &character) : PlacedGlyphIndex(code, &character);
        if (found < 0) return -1;
        // Tells GDI that character now holds a glyph index; without the flag the index would be
        // read as a character code.
        format |= GGO_GLYPH_INDEX;
    }
    GLYPHMETRICS metrics = {};
    // With no buffer this returns the bitmap size in bytes and already fills the metrics, which
    // suffices for the two empty cases below.
    DWORD size = WinAPI.GetGlyphOutlineW(TextCache.Dc, character, format, &metrics, 0, nullptr, &IDENTITY);
    if (size == GDI_ERROR) {
        Log_AddTextW(L"Win32API GetGlyphOutline が失敗しました\n");
        return -1;
    }
    if (blank) {
        Font_WriteCacheGlyph(font, entry, code, selector, 1, kind, nullptr, 0, 0, 0, 0, 0, metrics.gmCellIncX, mark);
        return 0;
    }
    // A character with no pixels still has an advance, so it is cached as an empty glyph.
    // Returning here also keeps a zero size out of the buffer arithmetic.
    if (size == 0) {
        Font_WriteCacheGlyph(font, entry, code, selector, 1, GLYPH_SOURCE_MONO, nullptr, 0, 0, 0, 0, 0,
                             metrics.gmCellIncX, mark);
        return 0;
    }
    // The glyph-index flag is masked off first, or a one-bit glyph fetched by index would be taken
    // for grey.
    bool grey = (format & ~GGO_GLYPH_INDEX) != GGO_BITMAP;
    int width = static_cast<int>(metrics.gmBlackBoxX);
    // GDI pads rows to 4 bytes. A width of 33 gives 36 for grey at one byte per pixel, and for one
    // bit per pixel 5 bytes padded to 8.
    int pitch = grey ? (width + 3) / 4 * 4 : ((width + 7) / 8 + 3) / 4 * 4;
    int rows = static_cast<int>(size) / pitch;
    // Leaves rows + 1 blank rows before the bitmap and one after it. With pitch 16 and 20 rows,
    // size is 320 and needed 320 + 352 = 672; the bitmap starts at 336 and ends at 656.
    uint32_t needed = size + static_cast<uint32_t>((rows + 2) * pitch);
    // The buffer grows and is reused for later glyphs. The new block is allocated before the old
    // one is freed, so a failed allocation leaves the old buffer and its size valid.
    if (p->GlyphBufferSize < needed) {
        uint8_t* buffer = static_cast<uint8_t*>(Memory_Alloc(needed, HV_HERE));
        if (buffer == nullptr) {
            Log_AddTextW(L"アンチエイリアス文字取得用バッファの確保に失敗しました");
            return -1;
        }
        Memory_Free(p->GlyphBuffer);
        p->GlyphBuffer = buffer;
        p->GlyphBufferSize = needed;
    }
    // Clears the margins as well as the bitmap area, which may still hold an earlier glyph.
    memset(p->GlyphBuffer, 0, needed);
    uint8_t* bitmap = p->GlyphBuffer + (rows + 1) * pitch;
    if (WinAPI.GetGlyphOutlineW(TextCache.Dc, character, format, &metrics, size, bitmap, &IDENTITY) == GDI_ERROR) {
        Log_AddTextW(L"Win32API GetGlyphOutline が失敗しました\n");
        return -1;
    }
    // The glyph origin is measured upward from the baseline, so subtracting it from the ascent
    // gives the distance from the top: ascent 50 and origin 40 put the glyph 10 rows down. Offsets
    // and advance are passed in pixels of the enlarged font.
    Font_WriteCacheGlyph(font, entry, code, selector, 0, kind, bitmap, width, rows, pitch, metrics.gmptGlyphOrigin.x,
                         TextCache.Metrics.tmAscent - metrics.gmptGlyphOrigin.y, metrics.gmCellIncX, mark);
    return 0;
}

// Frees what PlatformData holds and clears the pointers, so a repeated call finds no GDI object
// left to delete. The record itself and the kerning pairs are not touched. The font must not be
// selected in the text-cache DC at this point.
int Font_Platform_ReleaseHandle(FONT_HANDLE_RECORD* font)
{
    FONT_PLATFORM_DATA* p = font->PlatformData;
    if (p == nullptr) return 0;
    Memory_Free(p->GlyphBuffer);
    p->GlyphBuffer = nullptr;
    p->GlyphBufferSize = 0;
    if (p->GdiFont != nullptr) WinAPI.DeleteObject(p->GdiFont);
    p->GdiFont = nullptr;
    if (p->Dib != nullptr) WinAPI.DeleteObject(p->Dib);
    p->Dib = nullptr;
    p->DibBits = nullptr;
    Memory_Free(p->UnicodeRanges);
    p->UnicodeRanges = nullptr;
    return 0;
}

// ---- Font resources of the process.

HANDLE RegisterFontFromMemory(const void* image, int size)
{
    WinAPI_EnsureLoaded();
    if (image == nullptr || size <= 0 || WinAPI.AddFontMemResourceEx == nullptr) return nullptr;
    DWORD fonts = 0;
    // Windows keeps its own copy of the image, so the caller may free it afterwards. The fonts are
    // visible to this process alone, and the handle is what UnregisterFontFromMemory needs later.
    return WinAPI.AddFontMemResourceEx(const_cast<void*>(image), static_cast<DWORD>(size), nullptr, &fonts);
}

HANDLE RegisterFontFileW(const wchar_t* path)
{
    if (path == nullptr) return nullptr;
    wchar_t absolute[2048];
    // If the path cannot be made absolute, the given path is used in its place, cut to the buffer
    // if need be.
    if (File_MakeAbsolutePathW(path, absolute, sizeof(absolute), nullptr) < 0) String_CopyBoundedW(absolute, sizeof(absolute), path);
    int size = 0;
    uint8_t* data = Font_ReadWholeFile(path, absolute, &size, L"Font File Open Error : %s",
                                       L"Font File Memory Alloc Error : %s");
    if (data == nullptr) return nullptr;
    HANDLE resource = RegisterFontFromMemory(data, size);
    // Freed whether or not registration succeeded; a failure shows as a null resource.
    Memory_Free(data);
    return resource;
}

namespace {

// A narrow path (of the char code setting; length -1 to the terminator) converted, then registered.
HANDLE RegisterNarrowFontFile(const char* path, int length)
{
    if (path == nullptr) return nullptr;
    wchar_t stack[512];
    wchar_t* heap = nullptr;
    if (Font_ConvertToWide(path, length, CharCode_GetCharCode(), stack, 512, &heap) < 0) return nullptr;
    // A non-null heap means the converted path is there rather than in the stack buffer.
    HANDLE resource = RegisterFontFileW(heap != nullptr ? heap : stack);
    Memory_Free(heap);
    return resource;
}

} // namespace

HANDLE RegisterFontFileLen(const char* path, size_t length)
{
    // The length must fit an int and must not turn negative: the largest size_t would become -1,
    // which means reading up to the terminator.
    return length > 0x7FFFFFF0 ? nullptr : RegisterNarrowFontFile(path, static_cast<int>(length));
}

HANDLE RegisterFontFile(const char* path)
{
    return RegisterNarrowFontFile(path, -1);
}

// 0, or -1 when the system lacks the call or refuses the handle.
int UnregisterFontFromMemory(HANDLE resource)
{
    WinAPI_EnsureLoaded();
    if (resource == nullptr || WinAPI.RemoveFontMemResourceEx == nullptr) return -1;
    // Windows returns nonzero on success, which is turned into this module's 0 and -1.
    return WinAPI.RemoveFontMemResourceEx(resource) ? 0 : -1;
}

} // namespace Harvo
