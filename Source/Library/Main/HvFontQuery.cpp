// Font handle lookup, glyph lookup (substitute images, the glyph cache, new
// glyphs, substitute fonts), the per-handle and library-wide getters, character
// metrics and kerning queries, the substitute tables, and the small character
// helpers. Reads FONT_HANDLE_RECORD.
// Calls: HvASyncLoad, HvFontCache, HvFontDefault, HvGraphicsGraph, HvHandle;
// reads the records of HvFont.
#include "HvFont.h"

#include "HvASyncLoad.h"
#include "HvChar.h"
#include "HvMemory.h"
#include "HvString.h"
#include "Public/HarvoGraph.h"

#include <cstring>

namespace Harvo {

namespace {

// Substitute fonts listed inside each other are followed at most this deep.
const int SUBSTITUTE_DEPTH_LIMIT = 8;
// Units of the on-stack buffer in WithWideText; longer text goes to the heap.
const int STACK_UNITS = 512;

// Takes a pointer to member, so it suits int fields; GetterOf serves fields that need a conversion
// or a calculation. A field that holds -1 cannot be told from a failed lookup. As the lookup waits
// for a font still loading, these getters can block.
int GetterInt(int handle, int FONT_HANDLE_RECORD::*field)
{
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    return font != nullptr ? font->*field : -1;
}

// read is called with a valid record and not at all on failure, so the lambdas need no null check.
template <typename F>
int GetterOf(int handle, F read)
{
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    return font != nullptr ? read(*font) : -1;
}

bool IsSelector(uint32_t code)
{
    return code >= FONT_SELECTOR_FIRST && code <= FONT_SELECTOR_LAST;
}

// Searches the cache without creating anything. A code up to 0xFFFF with no selector is one array
// access. Other pairs, such as U+1F600 or a character with a selector, need a linear scan, since
// the index has no place for them.
FONT_GLYPH_ENTRY* FindCached(FONT_HANDLE_RECORD* font, uint32_t code, uint32_t selector)
{
    if (code > 0xFFFF || selector != 0) {
        for (int i = 0; i < font->ExtraGlyphCount; i++) {
            FONT_GLYPH_ENTRY* entry = font->ExtraGlyphs[i];
            if (entry->CodePoint == code && entry->VariationSelector == selector) return entry;
        }
        return nullptr;
    }
    const FONT_GLYPH_INDEX_CELL& cell = font->GlyphIndex[code];
    // Valid must be tested first: Entry has a meaning only in a cell that is marked valid.
    return cell.Valid ? cell.Entry : nullptr;
}

// Closes the gap by shifting, so the remaining fonts keep their order, which is the order of
// search. index must lie inside the list, because the count drops without a check.
int RemoveSubstituteFontAt(FONT_HANDLE_RECORD* font, int index)
{
    for (int i = index; i + 1 < font->SubstituteFontCount; i++) font->SubstituteFonts[i] = font->SubstituteFonts[i + 1];
    font->SubstituteFontCount--;
    return 0;
}

// Asks each listed font in turn through Font_LookupGlyph, which can come back here for that font's
// own list. The first glyph found wins.
FONT_GLYPH_ENTRY* SearchSubstituteFonts(FONT_HANDLE_RECORD* font, uint32_t code, uint32_t selector,
                                        FONT_HANDLE_RECORD** supplier, int* offsetX, int* offsetY, int images)
{
    // The counter belongs to the font whose list is searched. If A and B list each other, the
    // recursion ends when A is entered with eight of its searches still open.
    if (font->SearchDepth >= SUBSTITUTE_DEPTH_LIMIT) return nullptr;
    for (int i = 0; i < font->SubstituteFontCount;) {
        // Copied by value, because the nested lookup may reach this same font again and shift its
        // list. The offsets are needed after that call.
        FONT_SUBSTITUTE_FONT entry = font->SubstituteFonts[i];
        FONT_HANDLE_RECORD* substitute = Font_GetHandleRecordNoDefault(entry.Handle);
        if (substitute == nullptr) {
            // A handle with no font record is dropped from the list for good. The scan then starts
            // over, which must end since each restart leaves the list one shorter.
            RemoveSubstituteFontAt(font, i);
            i = 0;
            continue;
        }
        // Raise and lower must stay paired around the call; a return between them would leave the
        // font with fewer searches for good.
        font->SearchDepth++;
        int ox = 0, oy = 0;
        FONT_GLYPH_ENTRY* glyph = Font_LookupGlyph(substitute, code, selector, supplier, &ox, &oy, images);
        font->SearchDepth--;
        // Offsets add up along the chain: if this font lists B with 2 and B lists C with 3, a
        // glyph from C arrives with 3 and leaves with 5.
        if (glyph != nullptr) {
            *offsetX = ox + entry.OffsetX;
            *offsetY = oy + entry.OffsetY;
            return glyph;
        }
        i++;
    }
    return nullptr;
}

// The first code point (and its selector) of a UTF-16 string in the wide code.
uint32_t FirstChar(const wchar_t* text, uint32_t* selector, const wchar_t** next)
{
    int code = CharCode_GetWCharCode();
    int bytes = 0;
    uint32_t value = CharCode_DecodeChar(text, code, &bytes);
    // At the terminator the pointer does not advance, so a caller cannot be led past the end of
    // the string.
    const wchar_t* after = text + (value == 0 ? 0 : bytes / 2);
    *selector = 0;
    // A selector belongs to the character before it, so it is consumed with it. A one-unit
    // character and a two-unit selector move next by three units. Any other follower is left for
    // the next call.
    if (value != 0) {
        int selectorBytes = 0;
        uint32_t following = CharCode_DecodeChar(after, code, &selectorBytes);
        if (IsSelector(following)) {
            *selector = following;
            after += selectorBytes / 2;
        }
    }
    if (next != nullptr) *next = after;
    return value;
}

// Calls the wide form of a narrow query on a converted copy; -1 when the handle or the buffer fails.
template <typename F>
int WithWideText(int handle, const char* text, int length, F wide)
{
    // The default handle is resolved for the code lookup alone; the callback captures the caller's
    // handle and resolves it again. Null text fails here, whereas the measuring functions treat it
    // as empty.
    int code = GetFontHandleCharCode(handle == FONT_DEFAULT_HANDLE ? Font_ResolveDefaultHandle() : handle);
    if (code < 0 || text == nullptr) return -1;
    wchar_t stack[STACK_UNITS];
    wchar_t* heap = nullptr;
    if (Font_ConvertToWide(text, length, code, stack, STACK_UNITS, &heap) < 0) return -1;
    // The pointer is valid during this call alone, so the callback must not keep it.
    int result = wide(heap != nullptr ? heap : stack);
    Memory_Free(heap);
    return result;
}

// Matches by code point without regard to a selector. One match is enough, because
// AddCharImageToHandleW replaces an existing entry of the same code. The graph itself is not
// deleted.
int RemoveSubstituteImageCode(FONT_HANDLE_RECORD* font, uint32_t code)
{
    for (int i = 0; i < font->SubstituteImageCount; i++) {
        if (font->SubstituteImages[i].CodePoint != code) continue;
        // Font_LookupGlyph returns pointers into this array, so an entry pointer obtained earlier
        // may refer to another character after the shift.
        for (int j = i; j + 1 < font->SubstituteImageCount; j++)
            font->SubstituteImages[j] = font->SubstituteImages[j + 1];
        font->SubstituteImageCount--;
        return 0;
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------
// Lookups.

FONT_HANDLE_RECORD* Font_GetHandleRecordNoDefault(int handle)
{
    // FONT_DEFAULT_HANDLE is not translated here; callers that accept it use Font_GetHandleRecord
    // or resolve it first.
    if (!Handle_HasType(handle, HANDLE_TYPE_FONT)) return nullptr;
    // Asked under the lock: a failed creation is deleted under the lock that ends its load.
    int loading = Handle_IsAsyncLoading(handle);
    if (loading == 1) {
        // The header is fetched again because the load may have ended, or the handle gone, since
        // the question above. The state is then asked a second time: a failed wait is fatal only
        // if the font still counts as loading.
        HANDLE_HEADER* block = Handle_IsValid(handle);
        int waited = block != nullptr ? AsyncLoad_WaitRequest(block->RequestIndex) : -1;
        loading = Handle_IsAsyncLoading(handle);
        if (waited < 0 && loading == 1) return nullptr;
    }
    // Covers both the first answer and the one after the wait, so a font whose creation failed
    // yields null.
    if (loading < 0) return nullptr;
    // The cast relies on the handle header lying at the start of FONT_HANDLE_RECORD.
    return reinterpret_cast<FONT_HANDLE_RECORD*>(Handle_IsValid(handle));
}

// The entry point for public calls. May wait for an asynchronous load, and gives null when no
// usable font stands behind the handle.
FONT_HANDLE_RECORD* Font_GetHandleRecord(int handle)
{
    if (handle == FONT_DEFAULT_HANDLE) handle = Font_ResolveDefaultHandle();
    return Font_GetHandleRecordNoDefault(handle);
}

// Tries the sources in order of priority: substitute images, the cache, a newly made glyph, then
// the substitute fonts. A mere query can therefore add a glyph to the cache. supplier names the
// font that owns the glyph; it is set on entry, so it is not null even when the result is.
FONT_GLYPH_ENTRY* Font_LookupGlyph(FONT_HANDLE_RECORD* font, uint32_t code, uint32_t selector,
                                   FONT_HANDLE_RECORD** supplier, int* offsetX, int* offsetY, int substituteImages)
{
    *supplier = font;
    *offsetX = 0;
    *offsetY = 0;
    if (substituteImages) {
        for (int i = 0; i < font->SubstituteImageCount; i++) {
            FONT_GLYPH_ENTRY* entry = &font->SubstituteImages[i];
            if (entry->CodePoint == code && entry->VariationSelector == selector) return entry;
        }
    }
    FONT_GLYPH_ENTRY* cached = FindCached(font, code, selector);
    if (cached != nullptr) return cached;
    FONT_GLYPH_ENTRY* made = Font_CacheGlyphs(1, &code, &selector, font, 1);
    if (made != nullptr) return made;
    // Reached when this font cannot make the glyph, so its own glyphs take precedence over those
    // of a substitute. The image setting is passed down the chain.
    return SearchSubstituteFonts(font, code, selector, supplier, offsetX, offsetY, substituteImages);
}

// Reads byte by byte, so text may have any alignment and either byte order. Bytes 3D D8 00 DE in
// little endian give 0xD83D and 0xDE00, hence (0x3D << 10 | 0x200) + 0x10000 = 0x1F600, with 4
// bytes consumed.
uint32_t Font_DecodeUtf16Char(const void* text, int byteOrder, int* bytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(text);
    auto unit = [byteOrder](const uint8_t* q) {
        return byteOrder == CHAR_CODE_UTF16LE ? static_cast<uint32_t>(q[0] | q[1] << 8)
                                              : static_cast<uint32_t>(q[0] << 8 | q[1]);
    };
    uint32_t first = unit(p);
    // A high surrogate combines with whatever follows, but never with the terminator.
    uint32_t second = first >= 0xD800 && first <= 0xDBFF ? unit(p + 2) : 0;
    if (second != 0) {
        *bytes = 4;
        return (((first & 0x3FF) << 10) | (second & 0x3FF)) + 0x10000;
    }
    *bytes = 2;
    return first;
}

// Converts into stack if the text fits, else into a new block that the caller must free through
// heap. length counts units of the source code, negative meaning up to the terminator. Returns
// UTF-16 units without the terminator, or -1 when memory runs out.
int Font_ConvertToWide(const void* text, int length, int code, wchar_t* stack, int stackUnits, wchar_t** heap)
{
    *heap = nullptr;
    if (length < 0) length = CharCode_StrLength(code, text);
    // A four-byte unit beyond the basic plane becomes two UTF-16 units: its text needs twice the room.
    size_t unitBytes = CharCode_GetUnitSize(code) == 4 ? 4 : 2;
    size_t text16 = static_cast<size_t>(length) * unitBytes;
    wchar_t* destination = stack;
    size_t room = static_cast<size_t>(stackUnits) * sizeof(wchar_t);
    // With 512 units the room is 1024 bytes. 300 one-byte units need 600 + 2 and stay on the
    // stack; 300 four-byte units need 1200 + 2 and get a block of 1232. The extra 32 bytes leave
    // space for the terminator.
    if (length > stackUnits - 8 || text16 + sizeof(wchar_t) > room) {
        room = text16 + 32;
        *heap = static_cast<wchar_t*>(Memory_Alloc(room, HV_HERE));
        if (*heap == nullptr) return -1;
        destination = *heap;
    }
    int wide = CharCode_GetWCharCode();
    int written = CharCode_ConvertString(text, length, code, destination, room, wide);
    int units = written / CharCode_GetUnitSize(wide);
    // Takes the terminator off the count, and keeps an empty result from becoming -1, which
    // callers read as failure.
    if (units > 0) units--;
    return units;
}

int GetFontHandleCharCode(int handle)
{
    FONT_HANDLE_RECORD* font = Font_GetHandleRecordNoDefault(handle);
    if (font == nullptr) return -1;
    // The explicit format comes first, then the code page of the character set unless it is
    // 0xFFFF, then the library's current code. The default handle must be resolved before the
    // call.
    if (font->CharCodeFormat >= 0) return font->CharCodeFormat;
    if (font->Settings.CharSetCodePage != 0xFFFF) return font->Settings.CharSetCodePage;
    return CharCode_GetCharCode();
}

// ---------------------------------------------------------------------------
// Getters.

int GetFontHandleBaseline(int handle)
{
    return GetterOf(handle, [](const FONT_HANDLE_RECORD& f) { return static_cast<int>(f.Settings.Baseline); });
}

int GetDefaultFontBaseline()
{
    return GetFontHandleBaseline(FONT_DEFAULT_HANDLE);
}

int GetFontHandleSize(int handle)
{
    return GetterOf(handle, [](const FONT_HANDLE_RECORD& f) { return static_cast<int>(f.Settings.Size); });
}

int GetDefaultFontSize()
{
    return GetFontHandleSize(FONT_DEFAULT_HANDLE);
}

int GetFontHandleEdgeSize(int handle)
{
    return GetterInt(handle, &FONT_HANDLE_RECORD::EdgeSize);
}

int GetDefaultFontEdgeSize()
{
    return GetFontHandleEdgeSize(FONT_DEFAULT_HANDLE);
}

int GetFontHandleLineSpacing(int handle)
{
    return GetterOf(handle, [](const FONT_HANDLE_RECORD& f) {
        // Without an explicit spacing the line advance is derived: a Height of 20 with a
        // LeadingAdjust of 4 gives 16.
        return f.LineSpacingSet ? f.LineSpacing : f.Settings.Height - f.Settings.LeadingAdjust;
    });
}

int GetDefaultFontLineSpacing()
{
    return GetFontHandleLineSpacing(FONT_DEFAULT_HANDLE);
}

int GetFontHandleCharSpacing(int handle)
{
    return GetterInt(handle, &FONT_HANDLE_RECORD::CharSpacing);
}

int GetDefaultFontCharSpacing()
{
    return GetFontHandleCharSpacing(FONT_DEFAULT_HANDLE);
}

int GetFontHandleCacheCharCount(int handle)
{
    return GetterInt(handle, &FONT_HANDLE_RECORD::CacheCharCount);
}

int GetDefaultFontCacheCharCount()
{
    return GetFontHandleCacheCharCount(FONT_DEFAULT_HANDLE);
}

int GetFontHandleCellSize(int handle)
{
    return GetterOf(handle, [](const FONT_HANDLE_RECORD& f) { return static_cast<int>(f.Settings.CellSize); });
}

int GetDefaultFontCellSize()
{
    return GetFontHandleCellSize(FONT_DEFAULT_HANDLE);
}

const char* GetFontHandleName(int handle)
{
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    // The pointer leads into the font record, so it must not be used after the font is deleted.
    return font != nullptr ? font->FontNameNarrow : nullptr;
}

const char* GetDefaultFontName()
{
    return GetFontHandleName(FONT_DEFAULT_HANDLE);
}

// Each output may be null and is then skipped. name is copied without a size, so it must have room
// for the whole font name.
int GetFontHandleSettingsW(wchar_t* name, int* size, int* thickness, int handle, int* type, int* charSet, int* edgeSize,
                           int* italic)
{
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    if (font == nullptr) return -1;
    if (name != nullptr) String_CopyW(name, font->FontName);
    if (size != nullptr) *size = font->Settings.Size;
    if (thickness != nullptr) *thickness = font->Settings.Thickness;
    if (type != nullptr) *type = font->FontType;
    if (charSet != nullptr) *charSet = font->Settings.CharSet;
    if (edgeSize != nullptr) *edgeSize = font->EdgeSize;
    if (italic != nullptr) *italic = font->Settings.Italic;
    return 0;
}

int GetFontHandleSettings(char* name, int* size, int* thickness, int handle, int* type, int* charSet, int* edgeSize,
                          int* italic)
{
    if (handle == FONT_DEFAULT_HANDLE) handle = Font_ResolveDefaultHandle();
    int code = GetFontHandleCharCode(handle);
    if (code < 0) return -1;
    // Filled by the wide form and read only when that succeeds. The numeric outputs go directly to
    // the caller's pointers.
    wchar_t wide[FONT_NAME_UNITS];
    int result = GetFontHandleSettingsW(wide, size, thickness, handle, type, charSet, edgeSize, italic);
    if (result == 0 && name != nullptr) {
        // The conversion is told that name has FONT_NAME_UNITS * 4 bytes, so the caller must
        // provide that much.
        CharCode_ConvertString(wide, -1, CharCode_GetWCharCode(), name, FONT_NAME_UNITS * 4, code);
    }
    return result;
}

// This getter and those below, up to the size-adjust flag, read the library-wide creation settings
// and not those of an existing font.
int GetFontCacheCharCount()
{
    return FontModule.CreateSettings.CacheCharCount;
}

int GetFontCacheTextureBitDepth()
{
    return FontModule.CreateSettings.TextureCache16Bit ? 16 : 32;
}

int GetFontUseTextureCache()
{
    // The setting is stored negated, so it is turned round here; the size-adjust getter does the
    // same.
    return FontModule.CreateSettings.NoTextureCache ? 0 : 1;
}

int GetFontTextureCacheFlag()
{
    return GetFontUseTextureCache();
}

int GetFontCachePremultipliedAlpha()
{
    return FontModule.CreateSettings.PremultipliedAlpha;
}

int GetFontSizeAdjustFlag()
{
    return FontModule.CreateSettings.NoSizeAdjust ? 0 : 1;
}

// Font_TextureRenderQuadString reads 0 as both passes and 1 or 2 as a single one.
int GetFontRenderParts()
{
    return FontModule.RenderParts;
}

// ---------------------------------------------------------------------------
// Character metrics and kerning.

int GetFontHandleCharMetricsW(int handle, const wchar_t* text, int* offsetX, int* offsetY, int* advance, int* width,
                              int* height)
{
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    if (font == nullptr || text == nullptr) return -1;
    uint32_t selector = 0;
    uint32_t code = FirstChar(text, &selector, nullptr);
    FONT_HANDLE_RECORD* supplier = nullptr;
    int ox = 0, oy = 0;
    // The final 0 leaves out substitute images, so the metrics are those of a font glyph even if
    // an image replaces the character when drawn. The outputs stay untouched if no glyph is found.
    FONT_GLYPH_ENTRY* glyph = Font_LookupGlyph(font, code, selector, &supplier, &ox, &oy, 0);
    if (glyph == nullptr) return -1;
    if (offsetX != nullptr) *offsetX = glyph->DrawOffsetX;
    // Half the leading adjustment is taken off: a DrawOffsetY of 5 with a LeadingAdjust of 4 gives
    // 3. The integer division drops the odd half.
    if (offsetY != nullptr) *offsetY = glyph->DrawOffsetY - font->Settings.LeadingAdjust / 2;
    if (advance != nullptr) *advance = glyph->Advance;
    if (width != nullptr) *width = glyph->Width;
    if (height != nullptr) *height = glyph->Height;
    return 0;
}

int GetFontHandleCharMetrics(int handle, const char* text, int* offsetX, int* offsetY, int* advance, int* width,
                             int* height)
{
    return WithWideText(handle, text, -1, [&](const wchar_t* wide) {
        return GetFontHandleCharMetricsW(handle, wide, offsetX, offsetY, advance, width, height);
    });
}

int GetFontHandleCharMetricsLen(int handle, const char* text, size_t length, int* offsetX, int* offsetY, int* advance,
                                int* width, int* height)
{
    return WithWideText(handle, text, static_cast<int>(length), [&](const wchar_t* wide) {
        return GetFontHandleCharMetricsW(handle, wide, offsetX, offsetY, advance, width, height);
    });
}

// Returns 0 or -1 for success; the kerning itself goes to amount, which is 0 when the pair has
// none.
int GetKerningPairToHandleW(const wchar_t* text, int* amount, int handle)
{
    if (text == nullptr) return -1;
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    if (font == nullptr) return -1;
    if (amount != nullptr) *amount = 0;
    // Without a kerning table the answer is known before the text is decoded, so even a single
    // character succeeds here.
    if (font->Settings.KerningPairCount == 0) return 0;
    uint32_t selector = 0;
    const wchar_t* next = nullptr;
    uint32_t first = FirstChar(text, &selector, &next);
    uint32_t unusedSelector = 0;
    // next lies behind the first character's selector, so the selector is not mistaken for the
    // second character. Fewer than two characters give -1.
    uint32_t second = first == 0 ? 0 : FirstChar(next, &unusedSelector, nullptr);
    if (first == 0 || second == 0) return -1;
    FONT_HANDLE_RECORD* supplier = nullptr;
    int ox = 0, oy = 0;
    FONT_GLYPH_ENTRY* glyph = Font_LookupGlyph(font, first, selector, &supplier, &ox, &oy, 1);
    int value = 0;
    if (glyph != nullptr) {
        for (uint32_t i = 0; i < glyph->KerningCount; i++) {
            // A found glyph carries the pairs in which it comes first, so comparing the second
            // character is enough.
            if (glyph->Kerning[i].Second != second) continue;
            value = glyph->Kerning[i].Amount;
            break;
        }
    } else {
        const FONT_KERNING_PAIR* pairs = supplier->KerningPairs;
        uint32_t count = supplier->Settings.KerningPairCount;
        uint32_t i = 0;
        while (i < count && pairs[i].First != first) i++;
        // Relies on pairs with the same First standing together: the scan ends where that run
        // ends. Among (A,V,-2), (A,W,-1), (T,o,-3), a search for A,W starts at the first entry and
        // stops at -1.
        for (; i < count && pairs[i].First == first; i++) {
            if (pairs[i].Second != second) continue;
            value = pairs[i].Amount;
            break;
        }
    }
    if (amount != nullptr) *amount = value;
    return 0;
}

int GetKerningPairToHandle(const char* text, int* amount, int handle)
{
    return WithWideText(handle, text, -1,
                        [&](const wchar_t* wide) { return GetKerningPairToHandleW(wide, amount, handle); });
}

int GetKerningPairToHandleLen(const char* text, size_t length, int* amount, int handle)
{
    return WithWideText(handle, text, static_cast<int>(length),
                        [&](const wchar_t* wide) { return GetKerningPairToHandleW(wide, amount, handle); });
}

int GetKerningPair(const char* text, int* amount)
{
    return GetKerningPairToHandle(text, amount, FONT_DEFAULT_HANDLE);
}

int GetKerningPairLen(const char* text, size_t length, int* amount)
{
    return GetKerningPairToHandleLen(text, length, amount, FONT_DEFAULT_HANDLE);
}

// Looks at the first character alone: 1 for two bytes or more, 0 for fewer, -1 for bad arguments.
// charSet indexes the table, so a new set means changing its size and the bound together.
int CheckMultiByteCharOfCharSet(const char* text, int charSet)
{
    static const int CODES[8] = {932, 932, 949, 950, 936, 1252, 32764, 65001};
    if (text == nullptr || charSet < 0 || charSet > 7) return -1;
    return CharCode_GetCharBytes(text, CODES[charSet]) >= 2 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Substitute images and fonts.

int AddCharImageToHandleW(int handle, const wchar_t* text, int graph, int offsetX, int offsetY, int advance)
{
    if (text == nullptr) return -1;
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    if (font == nullptr) return -1;
    int bytes = 0;
    uint32_t code = CharCode_DecodeChar(text, CharCode_GetWCharCode(), &bytes);
    int index = 0;
    while (index < font->SubstituteImageCount && font->SubstituteImages[index].CodePoint != code) index++;
    if (index == font->SubstituteImageCount) {
        // The limit applies to new codes alone; an image for a known code can still be replaced
        // when the table is full.
        if (index == FONT_SUBSTITUTE_IMAGES_MAX) return -1;
        font->SubstituteImageCount++;
    }
    int width = 0, height = 0;
    QueryGraphSize(graph, &width, &height);
    FONT_GLYPH_ENTRY& entry = font->SubstituteImages[index];
    // Clears the slot first, so nothing of a replaced or removed image survives. The offsets and
    // the advance are then narrowed to 16 bits and must fit that range.
    entry = FONT_GLYPH_ENTRY{};
    entry.CodePoint = code;
    entry.Valid = 1;
    entry.Substitute = 1;
    entry.DrawOffsetX = static_cast<int16_t>(offsetX);
    entry.DrawOffsetY = static_cast<int16_t>(offsetY);
    entry.Advance = static_cast<int16_t>(advance);
    entry.Width = static_cast<uint16_t>(width);
    entry.Height = static_cast<uint16_t>(height);
    // For a substitute image Slot holds the graph handle. The entry refers to the caller's graph,
    // so that graph must outlive it.
    entry.Slot = graph;
    return 0;
}

int AddCharImageToHandle(int handle, const char* text, int graph, int offsetX, int offsetY, int advance)
{
    return WithWideText(handle, text, -1, [&](const wchar_t* wide) {
        return AddCharImageToHandleW(handle, wide, graph, offsetX, offsetY, advance);
    });
}

int AddCharImageToHandleLen(int handle, const char* text, size_t length, int graph, int offsetX, int offsetY,
                            int advance)
{
    return WithWideText(handle, text, static_cast<int>(length), [&](const wchar_t* wide) {
        return AddCharImageToHandleW(handle, wide, graph, offsetX, offsetY, advance);
    });
}

int RemoveFontHandleSubstituteImageW(int handle, const wchar_t* text)
{
    if (text == nullptr) return -1;
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    if (font == nullptr) return -1;
    int bytes = 0;
    return RemoveSubstituteImageCode(font, CharCode_DecodeChar(text, CharCode_GetWCharCode(), &bytes));
}

int RemoveFontHandleSubstituteImage(int handle, const char* text)
{
    return WithWideText(handle, text, -1,
                        [&](const wchar_t* wide) { return RemoveFontHandleSubstituteImageW(handle, wide); });
}

int RemoveFontHandleSubstituteImageLen(int handle, const char* text, size_t length)
{
    return WithWideText(handle, text, static_cast<int>(length),
                        [&](const wchar_t* wide) { return RemoveFontHandleSubstituteImageW(handle, wide); });
}

// New fonts go to the end and are thus asked last. A handle without a font record is accepted here
// and dropped by the first search that meets it.
int AddSubstituteFontToHandle(int handle, int substitute, int offsetX, int offsetY)
{
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    if (font == nullptr || font->SubstituteFontCount == FONT_SUBSTITUTE_FONTS_MAX) return -1;
    font->SubstituteFonts[font->SubstituteFontCount++] = FONT_SUBSTITUTE_FONT{substitute, offsetX, offsetY};
    return 0;
}

// Removes the first matching entry; a font added twice needs two calls. The substitute font itself
// stays alive.
int RemoveFontHandleSubstituteFont(int handle, int substitute)
{
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    if (font == nullptr) return -1;
    for (int i = 0; i < font->SubstituteFontCount; i++) {
        if (font->SubstituteFonts[i].Handle == substitute) return RemoveSubstituteFontAt(font, i);
    }
    return -1;
}

} // namespace Harvo
