// The default font: the font handle -2 stands for, its settings and their
// setters, and the built-in fallback used when no system font can be made (a
// glyph-less font data image whose first 128 codes are drawn from a built-in
// 8 x 16 bitmap font). Owns FontModule.Default.
// Calls: HvArchiveLZ, HvArchiveText, HvFont, HvFontData, HvFontQuery,
// HvGraphicsGraph, HvGraphicsGraphCreate, HvGraphicsGraphFormat, HvHandle,
// HvSystem; reads the records of HvFontFallback.
#include "HvFont.h"

#include "HvArchive_.h"
#include "HvChar.h"
#include "HvFontFallback.h"
#include "HvGraphicsGraph.h"
#include "HvMemory.h"
#include "HvString.h"
#include "HvSystem.h"
#include "Public/HarvoGraph.h"

#include <cstring>

namespace Harvo {

namespace {

// Keeps one library-made default font in step with the settings held in FontModule.Default. A
// setter stores its value and then either has Font_EnsureDefaultFont bring the font up to date or,
// before the font system is initialized, raises a Marked flag so that Font_ApplyDefaultSettings
// keeps the value instead of resetting it. Font_EnsureDefaultFont keeps the live font while it
// agrees with the wanted settings, otherwise remakes it, and turns to the bitmap fallback when
// creation fails. Font_ResolveDefaultHandle puts a handle chosen by the application ahead of all
// this.
FONT_DEFAULT_STATE& State()
{
    return FontModule.Default;
}

// What "no type chosen" (-1) resolves to; it depends on ForceAntiAlias at the moment of the call.
int PlainDefaultType()
{
    return FontModule.ForceAntiAlias ? HV_FONTTYPE_ANTIALIASING : HV_FONTTYPE_NORMAL;
}

// The type and edge size the library default font is made with.
void WantedTypeAndEdge(int* type, int* edgeSize)
{
    FONT_DEFAULT_STATE& d = State();
    int t = d.DefaultFontType;
    // The stored edge size counts for an edge type alone. With -1 the edge bit below is skipped
    // and the caller gets an edge size of 1.
    int e = Font_IsEdgeType(t) ? d.DefaultFontEdgeSize : -1;
    // -1 is settled first because PlainDefaultType already honours ForceAntiAlias; an explicit
    // type is moved to its antialiased counterpart, keeping its edge. With an edge type, edge size
    // 2 and ForceAntiAlias set, the result is HV_FONTTYPE_ANTIALIASING_EDGE with the edge bit,
    // size 2.
    if (t == -1)
        t = PlainDefaultType();
    else if (FontModule.ForceAntiAlias)
        t = Font_IsEdgeType(t) ? HV_FONTTYPE_ANTIALIASING_EDGE : HV_FONTTYPE_ANTIALIASING;
    if (e > 1) t |= FONT_TYPE_EDGE_BIT;
    if (e == -1) e = 1;
    *type = t;
    *edgeSize = e;
}

// Compares the live font with what Font_EnsureDefaultFont would ask for now. Both must derive the
// wanted values in the same way, or the font would be deleted and remade on each call.
bool DefaultFontMatches(const FONT_HANDLE_RECORD* font)
{
    FONT_DEFAULT_STATE& d = State();
    int type = 0, edgeSize = 0;
    WantedTypeAndEdge(&type, &edgeSize);
    int size = d.DefaultFontSize == -1 ? 16 : d.DefaultFontSize;
    int thickness = d.DefaultFontThickness == -1 ? 6 : d.DefaultFontThickness;
    // An empty name asks for no particular font, so whatever name the live one carries is
    // accepted.
    if (d.DefaultFontName[0] != 0 && String_CompareW(d.DefaultFontName, font->FontName) != 0) return false;
    // The character set is tracked by its changed flag instead of being compared with the record.
    // Edge size is left out for types without an edge, which are created with -1.
    return type == font->FontType && size == font->Settings.Size && thickness == font->Settings.Thickness &&
        d.DefaultFontCharSetChanged == 0 && (!Font_IsEdgeType(type) || edgeSize == font->EdgeSize) &&
        d.DefaultFontItalic == font->Settings.Italic;
}

// Unpacks the built-in bitmap characters once; 0 or -1.
int UnpackFallbackImage()
{
    FONT_DEFAULT_STATE& d = State();
    if (d.FallbackGlyphImage != nullptr) return 0;
    // The decoded text stays in static storage, so unpacking again after Font_ReleaseFallback
    // skips the Base64 step; packedSize 0 means it has not been decoded yet.
    static uint8_t packed[FALLBACK_GLYPH_PACKED_MAX];
    static uint32_t packedSize;
    if (packedSize == 0) packedSize = Archive_DecodeBase64(FALLBACK_GLYPH_TEXT, packed);
    // Without a destination the decoder yields the unpacked size, which sizes the allocation and
    // then bounds the real decode.
    uint32_t size = Archive_DecodeLZ(packed, nullptr);
    if (size == ARCHIVE_LZ_DAMAGED) return -1;
    d.FallbackGlyphImage = static_cast<uint8_t*>(Memory_AllocZero(size, HV_HERE));
    if (d.FallbackGlyphImage == nullptr) return -1;
    if (Archive_DecodeLZBounded(packed, packedSize, d.FallbackGlyphImage, size) < 0) {
        Memory_Free(d.FallbackGlyphImage);
        // The pointer doubles as the "already unpacked" mark tested on entry, so it must go back
        // to null for a later call to try again.
        d.FallbackGlyphImage = nullptr;
        return -1;
    }
    d.FallbackGlyphImageSize = size;
    return 0;
}

void MakeFallbackGraphs()
{
    FONT_DEFAULT_STATE& d = State();
    // The first handle stands for the whole set of 128.
    if (d.FallbackGlyphGraphs[0] > 0) return;
    // The auxiliary flag and colour key are global graphics settings, so they are saved here and
    // put back once the graphs exist; otherwise the application's later graphs would be made with
    // these values.
    int aux = GetGraphCreateAuxFlag();
    int r = 0, g = 0, b = 0;
    GetColorKeyRGB(&r, &g, &b);
    SetColorKeyRGB(255, 0, 255);
    SetGraphCreateAuxFlag(0);
    GRAPH_CREATE_PARAM param;
    Graphics_InitGraphCreateParam(&param);
    // Cuts the sheet into 128 cells, 16 across and 8 down, each 8 x 16 pixels, which covers 128 x
    // 128 pixels.
    Graphics_CreateDivGraphFromMemoryParam(&param, 0, d.FallbackGlyphImage, static_cast<int>(d.FallbackGlyphImageSize),
                                           128, 16, 8, 0, 8, 8.0f, 16, 16.0f, d.FallbackGlyphGraphs, 1, 0, nullptr, 0,
                                           0, 0);
    SetColorKeyRGB(r, g, b);
    // The loop variable is a reference so that the address registered is the array slot itself,
    // not a copy that ends with the loop.
    for (int& graph : d.FallbackGlyphGraphs) Handle_SetDeleteFlagPointer(graph, &graph);
    SetGraphCreateAuxFlag(aux);
}

int MakeFallbackFont()
{
    FONT_DEFAULT_STATE& d = State();
    FONT_CREATE_PARAM param;
    Font_InitCreateParam(&param);
    // The handle is stored before the bitmaps are unpacked, so it can be valid even when this
    // method returns -1.
    d.DefaultFontHandle = Font_CreateFromDataImageHandle(&param, FALLBACK_FONT_DATA, FALLBACK_FONT_DATA_SIZE, 0, -1,
                                                         System_GetAsyncLoadFlag());
    if (UnpackFallbackImage() < 0) return -1;
    MakeFallbackGraphs();
    for (int code = 0; code < 128; code++) {
        // Codes below 128 take one byte each. The explicit length of 1 matters for code 0, whose
        // string would otherwise count as empty.
        const char text[2] = {static_cast<char>(code), 0};
        AddCharImageToHandleLen(d.DefaultFontHandle, text, 1, d.FallbackGlyphGraphs[code], 0, 0, 8);
    }
    d.DefaultFontIsFallback = 1;
    return 0;
}

void ApplyDefaultSpacing(int handle)
{
    FONT_DEFAULT_STATE& d = State();
    SetFontHandleCharSpacing(d.DefaultFontCharSpacing, handle);
    // A line spacing of 0 is a valid choice, so a separate flag tells whether one was set; without
    // it the new font keeps the spacing it was created with.
    if (d.DefaultFontLineSpacingSet) SetFontHandleLineSpacing(d.DefaultFontLineSpacing, handle);
}

} // namespace

// Resets each setting that no setter marked beforehand. The marks are cleared at the end, so they
// protect a value through one call.
void Font_ApplyDefaultSettings()
{
    FONT_DEFAULT_STATE& d = State();
    if (!d.NameMarked) d.DefaultFontName[0] = 0;
    if (!d.SizeMarked) d.DefaultFontSize = 16;
    if (!d.ThicknessMarked) d.DefaultFontThickness = 6;
    if (!d.TypeMarked) d.DefaultFontType = PlainDefaultType();
    if (!d.CharSetMarked) d.DefaultFontCharSet = CharCode_GetCharSet();
    // Makes DefaultFontMatches fail, so the next Font_EnsureDefaultFont builds a font from these
    // settings.
    d.DefaultFontCharSetChanged = 1;
    if (!d.EdgeSizeMarked) d.DefaultFontEdgeSize = 1;
    if (!d.ItalicMarked) d.DefaultFontItalic = 0;
    if (!d.CharSpacingMarked) d.DefaultFontCharSpacing = 0;
    if (!d.LineSpacingMarked) {
        d.DefaultFontLineSpacingSet = 0;
        d.DefaultFontLineSpacing = 0;
    }
    d.NameMarked = d.SizeMarked = d.ThicknessMarked = d.TypeMarked = 0;
    d.CharSetMarked = d.EdgeSizeMarked = d.ItalicMarked = d.CharSpacingMarked = d.LineSpacingMarked = 0;
    d.AppDefaultFontHandle = 0;
}

void Font_ReleaseFallback()
{
    FONT_DEFAULT_STATE& d = State();
    Memory_Free(d.FallbackGlyphImage);
    d.FallbackGlyphImage = nullptr;
    d.FallbackGlyphImageSize = 0;
    // The image is freed even when no graphs were made from it, so this test must come after that.
    if (d.FallbackGlyphGraphs[0] <= 0) return;
    for (int& graph : d.FallbackGlyphGraphs) {
        DisposeGraph(graph, 0);
        graph = 0;
    }
}

int Font_EnsureDefaultFont()
{
    FONT_DEFAULT_STATE& d = State();
    if (d.DefaultFontHandle > 0) {
        FONT_HANDLE_RECORD* font = Font_GetHandleRecordNoDefault(d.DefaultFontHandle);
        if (font != nullptr) {
            // The fallback is kept without comparing settings while its graphs exist. After
            // Font_ReleaseFallback the first graph is 0, and the system font is tried again.
            if (d.DefaultFontIsFallback == 1 && d.FallbackGlyphGraphs[0] > 0) return 0;
            if (d.DefaultFontIsFallback == 0 && DefaultFontMatches(font)) return 0;
        }
        // Reached for a handle whose record is gone as well as for a font that no longer matches.
        DeleteFontHandle(d.DefaultFontHandle);
    }
    int type = 0, edgeSize = 0;
    WantedTypeAndEdge(&type, &edgeSize);
    FONT_CREATE_PARAM param;
    Font_InitCreateParam(&param);
    int size = d.DefaultFontSize == -1 ? 16 : d.DefaultFontSize;
    int thickness = d.DefaultFontThickness == -1 ? 6 : d.DefaultFontThickness;
    d.DefaultFontHandle =
        Font_CreateHandle(&param, d.DefaultFontName[0] != 0 ? d.DefaultFontName : nullptr, size, thickness, type,
                          d.DefaultFontCharSet, Font_IsEdgeType(type) ? edgeSize : -1, d.DefaultFontItalic, -1, 0);
    // The creation above used the current character set, so the change is settled whether or not
    // it succeeded.
    d.DefaultFontCharSetChanged = 0;
    int result = 0;
    if (d.DefaultFontHandle > 0) {
        d.DefaultFontIsFallback = 0;
        ApplyDefaultSpacing(d.DefaultFontHandle);
    } else {
        result = MakeFallbackFont();
    }
    if (d.DefaultFontHandle > 0) Handle_SetDeleteFlagPointer(d.DefaultFontHandle, &d.DefaultFontHandle);
    return result;
}

int Font_ResolveDefaultHandle()
{
    FONT_DEFAULT_STATE& d = State();
    // An application handle is returned as it stands, without a look at its record.
    if (d.AppDefaultFontHandle > 0) return d.AppDefaultFontHandle;
    Font_EnsureDefaultFont();
    // The result of the ensure step is not consulted, so callers must expect a handle that is not
    // positive when even the fallback could not be made.
    return d.DefaultFontHandle;
}

// ---------------------------------------------------------------------------
// Setters.

int ChangeDefaultFontHandle(int handle)
{
    // The library font is left alone; a value of 0 or less makes Font_ResolveDefaultHandle return
    // to it.
    State().AppDefaultFontHandle = handle;
    return 0;
}

int ChangeDefaultFontType(int type)
{
    FONT_DEFAULT_STATE& d = State();
    d.DefaultFontType = type == -1 ? PlainDefaultType() : type;
    if (FontModule.FontSystemInitialized)
        Font_EnsureDefaultFont();
    else
        d.TypeMarked = 1;
    return 0;
}

int ChangeDefaultFontNameW(const wchar_t* name, int charSet)
{
    FONT_DEFAULT_STATE& d = State();
    // The bound is in bytes, not characters. A null name is stored as an empty one.
    String_CopyBoundedW(d.DefaultFontName, sizeof(d.DefaultFontName), name != nullptr ? name : L"");
    if (charSet != d.DefaultFontCharSet) {
        d.DefaultFontCharSet = charSet;
        d.DefaultFontCharSetChanged = 1;
    }
    if (FontModule.FontSystemInitialized) {
        Font_EnsureDefaultFont();
    } else {
        d.NameMarked = 1;
        d.CharSetMarked = 1;
    }
    return 0;
}

int ChangeDefaultFontName(const char* name, int charSet)
{
    // Null skips the conversion and means "no name", which is different from a name that fails to
    // convert and returns -1.
    if (name == nullptr) return ChangeDefaultFontNameW(nullptr, charSet);
    wchar_t stack[512];
    wchar_t* heap = nullptr;
    if (Font_ConvertToWide(name, -1, CharCode_GetCharCode(), stack, 512, &heap) < 0) return -1;
    // The converter sets heap when the text went there instead of the stack buffer, so heap is
    // preferred and released after the name is copied.
    int result = ChangeDefaultFontNameW(heap != nullptr ? heap : stack, charSet);
    Memory_Free(heap);
    return result;
}

int ChangeDefaultFontNameLen(const char* name, size_t length, int charSet)
{
    if (name == nullptr) return ChangeDefaultFontNameW(nullptr, charSet);
    wchar_t stack[512];
    wchar_t* heap = nullptr;
    if (Font_ConvertToWide(name, static_cast<int>(length), CharCode_GetCharCode(), stack, 512, &heap) < 0) return -1;
    int result = ChangeDefaultFontNameW(heap != nullptr ? heap : stack, charSet);
    Memory_Free(heap);
    return result;
}

int ChangeDefaultFontSettingsW(const wchar_t* name, int size, int thickness, int type, int charSet, int edgeSize,
                               int italic)
{
    FONT_DEFAULT_STATE& d = State();
    // Negative values as a group select the default here, for type, size, thickness and edge size,
    // whereas the single setters react to -1.
    if (type < 0) type = PlainDefaultType();
    // With type -1 and edge size 3 the stored type becomes the plain default plus the edge bit.
    if (edgeSize > 1) type |= FONT_TYPE_EDGE_BIT;
    String_CopyBoundedW(d.DefaultFontName, sizeof(d.DefaultFontName), name != nullptr ? name : L"");
    d.DefaultFontSize = size < 0 ? 16 : size;
    d.DefaultFontThickness = thickness < 0 ? 6 : thickness;
    d.DefaultFontType = type;
    if (charSet != d.DefaultFontCharSet) {
        d.DefaultFontCharSet = charSet;
        d.DefaultFontCharSetChanged = 1;
    }
    d.DefaultFontEdgeSize = edgeSize < 0 ? 1 : edgeSize;
    d.DefaultFontItalic = italic;
    // All fields are stored by now, so one call changing several settings remakes the font at most
    // once.
    if (FontModule.FontSystemInitialized) {
        Font_EnsureDefaultFont();
        return 0;
    }
    // The spacings are no part of this call, so their marks are left as they are.
    d.NameMarked = d.TypeMarked = d.SizeMarked = d.ThicknessMarked = 1;
    d.CharSetMarked = d.EdgeSizeMarked = d.ItalicMarked = 1;
    return 0;
}

int ChangeDefaultFontSettings(const char* name, int size, int thickness, int type, int charSet, int edgeSize,
                              int italic)
{
    if (name == nullptr) return ChangeDefaultFontSettingsW(nullptr, size, thickness, type, charSet, edgeSize, italic);
    wchar_t stack[512];
    wchar_t* heap = nullptr;
    if (Font_ConvertToWide(name, -1, CharCode_GetCharCode(), stack, 512, &heap) < 0) return -1;
    int result =
        ChangeDefaultFontSettingsW(heap != nullptr ? heap : stack, size, thickness, type, charSet, edgeSize, italic);
    Memory_Free(heap);
    return result;
}

int ChangeDefaultFontSettingsLen(const char* name, size_t length, int size, int thickness, int type, int charSet,
                                 int edgeSize, int italic)
{
    if (name == nullptr) return ChangeDefaultFontSettingsW(nullptr, size, thickness, type, charSet, edgeSize, italic);
    wchar_t stack[512];
    wchar_t* heap = nullptr;
    if (Font_ConvertToWide(name, static_cast<int>(length), CharCode_GetCharCode(), stack, 512, &heap) < 0) return -1;
    int result =
        ChangeDefaultFontSettingsW(heap != nullptr ? heap : stack, size, thickness, type, charSet, edgeSize, italic);
    Memory_Free(heap);
    return result;
}

int ChangeDefaultFontSize(int size)
{
    FONT_DEFAULT_STATE& d = State();
    d.DefaultFontSize = size == -1 ? 16 : size;
    if (FontModule.FontSystemInitialized)
        Font_EnsureDefaultFont();
    else
        d.SizeMarked = 1;
    return 0;
}

int ChangeDefaultFontThickness(int thickness)
{
    FONT_DEFAULT_STATE& d = State();
    d.DefaultFontThickness = thickness == -1 ? 6 : thickness;
    if (FontModule.FontSystemInitialized)
        Font_EnsureDefaultFont();
    else
        d.ThicknessMarked = 1;
    return 0;
}

int ChangeDefaultFontCharSpacing(int spacing)
{
    FONT_DEFAULT_STATE& d = State();
    if (!FontModule.FontSystemInitialized) {
        d.DefaultFontCharSpacing = spacing;
        d.CharSpacingMarked = 1;
        return 0;
    }
    // Spacing is no part of DefaultFontMatches, so storing it alone would not reach a live font.
    // The font is brought up to date first and then given the spacing directly.
    Font_EnsureDefaultFont();
    d.DefaultFontCharSpacing = spacing;
    SetFontHandleCharSpacing(spacing, d.DefaultFontHandle);
    return 0;
}

int ChangeDefaultFontLineSpacing(int spacing)
{
    FONT_DEFAULT_STATE& d = State();
    if (!FontModule.FontSystemInitialized) {
        d.DefaultFontLineSpacingSet = 1;
        d.DefaultFontLineSpacing = spacing;
        d.LineSpacingMarked = 1;
        return 0;
    }
    Font_EnsureDefaultFont();
    // From here on each font made by Font_EnsureDefaultFont receives this spacing through
    // ApplyDefaultSpacing.
    d.DefaultFontLineSpacingSet = 1;
    d.DefaultFontLineSpacing = spacing;
    SetFontHandleLineSpacing(spacing, d.DefaultFontHandle);
    return 0;
}

} // namespace Harvo
