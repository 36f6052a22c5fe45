// Key input on screen: the wrapped-string routines (public, so applications
// can lay text out the way key-input handles do), a handle's text with its
// cursor and selection, the IME composition with clause marks and cursor, the
// candidate window and the conversion-mode name, and the colour, font and
// blink settings. Everything is drawn through the font and box functions.
// Calls: HvBaseImagePixel, HvClock, HvDraw, HvFontDefault, HvFontDraw,
// HvFontMeasure, HvFontQuery, HvGraphicsState, HvInputString,
// Windows/HvInputStringWin.
#include "HvInputString.h"

#include "HvBaseImage.h"
#include "HvCharName.h"
#include "HvClock.h"
#include "HvDraw.h"
#include "HvFont.h"
#include "HvGraphics.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <initializer_list>

namespace Harvo {

namespace {

INPUT_STRING_STATE& State()
{
    return InputStringState;
}

// Default colours (r, g, b) by index.
const uint8_t DefaultColors[KEY_INPUT_COLOR_COUNT][3] = {
    {255, 255, 255}, {0, 0, 0},     {255, 255, 255}, {0, 0, 0},     {128, 128, 128}, {255, 255, 255},
    {0, 0, 0},       {0, 0, 0},     {255, 255, 0},   {0, 255, 255}, {255, 255, 255}, {0, 0, 0},
    {0, 0, 0},       {255, 0, 0},   {255, 255, 255}, {0, 0, 0},     {255, 0, 0},     {0, 0, 0},
    {0, 0, 0},       {255, 255, 0}, {0, 0, 0},       {255, 255, 20}, {0, 0, 0}};

// Colours 7, 12 and 18 are used only once given; their flags.
int ColorFlagIndex(int index)
{
    // -1 means the colour has no flag, so callers test for it before indexing ColorSet. Index 12
    // gives 1, and ColorSet[1] then tells whether colour 12 was given.
    return index == 7 ? 0 : index == 12 ? 1 : index == 18 ? 2 : -1;
}

unsigned int Color(int index)
{
    return State().Colors[index];
}

// A negative font stands for the default and is resolved at each use, so the stored Font setting
// keeps its negative value.
int ResolveFont(int font)
{
    return font < 0 ? Font_ResolveDefaultHandle() : font;
}

int LineHeightOf(int size)
{
    // The division comes first and drops the remainder: size 24 gives 24 + 2 * 3 = 30, size 16
    // gives 16 + 1 * 3 = 19, and a size below 10 gets no extra spacing.
    return size + size / 10 * 3;
}

int UnitsAt(const wchar_t* text, int at, int length)
{
    // Both halves must be present and inside the length. A lone half counts as one unit, so a loop
    // that steps by this result moves on even through broken text and never reads past length.
    if (at + 1 < length && text[at] >= 0xD800 && text[at] <= 0xDBFF && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
        return 2;
    }
    return 1;
}

// rateX takes effect only when scaled is nonzero; the unscaled branch ignores it.
int MeasureChar(const wchar_t* text, int units, int font, int scaled, double rateX)
{
    if (scaled) return MeasureScaledStringWidthToHandleW(rateX, text, static_cast<uint64_t>(units), units, font, 0);
    return MeasureStringWidthToHandleW(text, static_cast<uint64_t>(units), units, font, 0);
}

int MeasureText(const wchar_t* text, int units, int font, int scaled, double rateX)
{
    return units <= 0 ? 0 : MeasureChar(text, units, font, scaled, rateX);
}

// Summed character by character, as the layout measures its lines, so that
// clause spans and line spans agree even where a whole string measures apart.
int MeasureByChars(const wchar_t* text, int units, int font, int scaled, double rateX)
{
    int width = 0;
    for (int i = 0; i < units;) {
        int step = UnitsAt(text, i, units);
        // A newline adds no width because the layout ends a line there without storing a character
        // for it. Counting it would shift the clause positions behind it against the line widths.
        if (text[i] != L'\n') width += MeasureChar(text + i, step, font, scaled, rateX);
        i += step;
    }
    return width;
}

void DrawText(int x, int y, const wchar_t* text, int units, unsigned int color, unsigned int edge, int font, int scaled,
              double rateX, double rateY)
{
    if (scaled) {
        RenderScaledStringToHandleW(x, y, rateX, rateY, text, static_cast<size_t>(units), color, font, edge, 0);
    } else {
        RenderStringToHandleW(x, y, text, static_cast<size_t>(units), color, font, edge, 0);
    }
}

bool AreaIsEmpty(const RECT& area)
{
    return area.right - area.left <= 0 || area.bottom - area.top <= 0;
}

RECT CurrentArea()
{
    // Zeroed first, so that if the call leaves the rectangle untouched it reads as empty and
    // callers stop at AreaIsEmpty.
    RECT area{};
    GetDrawClipRect(&area);
    return area;
}

// Raised into the area; a position beyond the right edge wraps onto later lines.
void StartPosition(int& x, int& y, int lineHeight, const RECT& area)
{
    // Callers must have ruled out an empty area first: with a width of zero or less the loop below
    // would never bring x back inside.
    if (x < area.left) x = area.left;
    if (y < area.top) y = area.top;
    // With an area from 0 to 640 and a line height of 20, x = 700 becomes x = 60 one line (20)
    // lower. An x exactly on the right edge stays where it is.
    while (x > area.right) {
        x -= area.right - area.left;
        y += lineHeight;
    }
}

// Selection positions are UTF-16 offsets from the start of the text handed to RenderStringBody, in
// either order, with the higher one excluded. A SelectionStart of -1 means no selection.
struct STRING_STYLE {
    unsigned int Color, Edge, SelectionBack, SelectedColor, SelectedEdge;
    int SelectionStart, SelectionEnd;
};

// The shared body of the Column and Flow forms; flow carries a straddling
// character over to the next line instead of moving it whole.
int RenderStringBody(int x, int y, int scaled, double rateX, double rateY, int lineHeight, const wchar_t* text,
                     int length, int font, const STRING_STYLE& style, int draw, int* endX, int* endY, bool flow)
{
    // Cleared before the early return, so a caller that measures inside an empty area or with a
    // null text reads 0, 0 rather than leftover values.
    if (endX != nullptr) *endX = 0;
    if (endY != nullptr) *endY = 0;
    RECT area = CurrentArea();
    if (AreaIsEmpty(area) || text == nullptr) return 0;
    // A negative length means up to the terminator, so callers that compute a length by
    // subtraction must not let it fall below zero.
    if (length < 0) length = static_cast<int>(wcslen(text));
    font = ResolveFont(font);
    int height = GetFontHandleSize(font);
    if (scaled) height = static_cast<int>(height * rateY);
    // A selection dragged backwards works too: start 5 and end 2 give lo = 2 and hi = 5, which
    // marks units 2 to 4.
    int lo = std::min(style.SelectionStart, style.SelectionEnd), hi = std::max(style.SelectionStart, style.SelectionEnd);
    StartPosition(x, y, lineHeight, area);
    // Taken after StartPosition has moved x. Newlines in both forms, and wraps in the column form,
    // return to this column and not to the left edge of the area.
    int startX = x;
    auto drawChar = [&](int at, int units, int width) {
        if (!draw) return;
        // A surrogate pair is judged by its first unit, so it is drawn either wholly selected or
        // wholly plain.
        if (style.SelectionStart != -1 && at >= lo && at < hi) {
            RenderBox(x, y, x + width, y + height, style.SelectionBack, 1);
            DrawText(x, y, text + at, units, style.SelectedColor, style.SelectedEdge, font, scaled, rateX, rateY);
        } else {
            DrawText(x, y, text + at, units, style.Color, style.Edge, font, scaled, rateX, rateY);
        }
    };
    for (int i = 0; i < length;) {
        int units = UnitsAt(text, i, length);
        if (text[i] == L'\n') {
            x = startX;
            y += lineHeight;
            i++;
            continue;
        }
        if (!flow) {
            int width = MeasureChar(text + i, units, font, scaled, rateX);
            // The wrap comes before drawing, so the character moves whole. It is tested once per
            // character: one wider than the room from startX to the edge is still drawn there and
            // the loop goes on, instead of wrapping for ever.
            if (x + width > area.right) {
                x = startX;
                y += lineHeight;
            }
            drawChar(i, units, width);
            x += width;
            i += units;
            continue;
        }
        // Measured unscaled because the callers that ask for flow pass scaled as 0 with rates of
        // 1.0.
        int width = MeasureChar(text + i, units, font, 0, rateX);
        drawChar(i, units, width);
        // i is not advanced here, so the same character is drawn again one line lower, shifted
        // left by the part already shown. In an area from 0 to 100, a 16 wide character at x = 90
        // is drawn at 90, then at 0 - (100 - 90) = -10, and the text goes on at x = 6. A character
        // wider than the area repeats over several lines, with x falling by the area width each
        // time until its end fits.
        if (x + width > area.right) {
            x = area.left - (area.right - x);
            y += lineHeight;
            continue;
        }
        x += width;
        i += units;
    }
    // This is the place behind the last character, where a cursor belongs. It may lie on the right
    // edge itself, since a wrap waits for the next character.
    if (endX != nullptr) *endX = x;
    if (endY != nullptr) *endY = y;
    return 0;
}

// The narrow forms: the text in UTF-16 with its length. The length counts
// units of the application's code (two- and four-byte codes hold zero bytes).
template <typename BODY>
int WithWideText(const char* text, int64_t length, BODY body)
{
    // Returns before body runs, so with a null text the end position pointers of the calling
    // function are left untouched.
    if (text == nullptr) return -1;
    int units = length < 0 ? CharCode_StrLength(CharCode_GetCharCode(), text)
                           : static_cast<int>(std::min<int64_t>(length, INT_MAX));
    // The body receives the length counted again in the converted text, so every position it works
    // with is in UTF-16 units.
    return CharCode_CallWithConverted(text, units, 1, [&](const wchar_t* wide) {
        return body(wide, static_cast<int>(wcslen(wide)));
    });
}

// A box wrapped like text: the part past the right edge shows on the next line.
void InputString_DrawWrappedBox(int x1, int y1, int x2, int y2, int lineHeight, unsigned int color, int fill)
{
    RECT area = CurrentArea();
    if (AreaIsEmpty(area)) return;
    int width = x2 - x1, height = y2 - y1;
    StartPosition(x1, y1, lineHeight, area);
    int x = x1, y = y1;
    // remaining is the width not yet shown. In an area from 0 to 100 with a 20 wide box at x = 90,
    // the first row shows 10, then x becomes 0 - (20 - 10) = -10 and the next row shows the other
    // 10 from the left edge.
    int remaining = width;
    for (;;) {
        RenderBox(x, y, x + width, y + height, color, fill);
        bool visibleRow = y + lineHeight > area.top && y < area.bottom;
        // A row outside the area's height counts as showing nothing, which ends the loop;
        // otherwise a box below the area would go on down without using up its remaining width.
        int visible = visibleRow ? std::min(x + width, static_cast<int>(area.right)) - std::max(x, static_cast<int>(area.left)) : 0;
        if (visible <= 0) return;
        remaining -= visible;
        if (remaining <= 0) return;
        y += lineHeight;
        x = area.left - (width - remaining);
    }
}

// ---- The composition layout: one heap block of header, lines and characters.
struct LAYOUT_CHAR {
    // Holds one character ready to draw: its own terminated text of one or two units, its place on
    // screen, and whether it belongs to the target clause (attribute 1).
    int X, Y;
    wchar_t Text[3];
    uint8_t Units;
    uint8_t Target;
    int16_t Width;
};
// First points into the Chars array of the same block and Count says how many follow. An empty
// line has a Count of 0, and its First must then not be read.
struct LAYOUT_LINE {
    int StartX, Width;
    LAYOUT_CHAR* First;
    int Count;
};
// Lines and Chars point into the block that starts with this header, so freeing the header frees
// everything.
struct LAYOUT_HEADER {
    int LineCount;
    LAYOUT_LINE* Lines;
    int CharCount;
    LAYOUT_CHAR* Chars;
};
// InputString_DrawImeComposition computes the block size and the array offsets with the plain
// numbers 32, 24 and 20. A changed field, or a build with 4-byte pointers, stops here at compile
// time instead of overlapping the arrays.
static_assert(sizeof(LAYOUT_CHAR) == 20 && sizeof(LAYOUT_LINE) == 24 && sizeof(LAYOUT_HEADER) == 32,
              "layout entry sizes");

// Without a block only counts lines and characters.
void InputString_LayoutComposition(LAYOUT_HEADER* block, int& lines, int& chars, int x, int y, int lineHeight,
                                   const RECT& area, int font, int scaled, double rateX)
{
    // Runs twice per drawing, first to count and then to fill. Both runs need the same composition
    // and the same arguments, because the second writes as many entries as the first counted and
    // checks no bounds.
    INPUT_STRING_STATE& s = State();
    const wchar_t* text = s.Composition;
    int length = static_cast<int>(wcslen(text));
    StartPosition(x, y, lineHeight, area);
    lines = 0;
    chars = 0;
    int lineStart = x, lineWidth = 0, lineFirst = 0;
    // Stores the current line and opens the next one at the left edge of the area. Only the first
    // line can start further right, unlike the column form, which returns to its starting column.
    auto endLine = [&]() {
        if (block != nullptr) {
            LAYOUT_LINE& line = block->Lines[lines];
            line.StartX = lineStart;
            line.Width = lineWidth;
            line.First = block->Chars + lineFirst;
            line.Count = chars - lineFirst;
        }
        lines++;
        x = area.left;
        y += lineHeight;
        lineStart = x;
        lineWidth = 0;
        lineFirst = chars;
    };
    for (int i = 0; i < length;) {
        int units = UnitsAt(text, i, length);
        if (text[i] == L'\n') {
            endLine();
            i++;
            continue;
        }
        int width = MeasureChar(text + i, units, font, scaled, rateX);
        // If even the first character does not fit, this closes an empty line and puts the
        // character at the left edge of the next one.
        if (x + width > area.right) endLine();
        if (block != nullptr) {
            LAYOUT_CHAR& entry = block->Chars[chars];
            entry.X = x;
            entry.Y = y;
            entry.Text[0] = text[i];
            entry.Text[1] = units == 2 ? text[i + 1] : 0;
            entry.Text[2] = 0;
            entry.Units = static_cast<uint8_t>(units);
            // Attributes are indexed by UTF-16 unit, so i is used and not the character count.
            // Units past AttributeCount are taken as not target.
            entry.Target = i < s.AttributeCount && s.Attributes[i] == 1;
            entry.Width = static_cast<int16_t>(width);
        }
        chars++;
        x += width;
        lineWidth += width;
        i += units;
    }
    // The last line is still open here, hence lines + 1. The endLine below then stores and counts
    // it, so even a composition without a newline or wrap yields one line.
    if (block != nullptr) {
        block->LineCount = lines + 1;
        block->CharCount = chars;
    }
    endLine();
}

// "%d:%s" into a bounded buffer.
void FormatNumbered(wchar_t* buffer, size_t capacity, int number, const wchar_t* text)
{
    int written = swprintf(buffer, capacity, L"%d:", number);
    if (written < 0) written = 0;
    size_t at = static_cast<size_t>(written);
    // Copied by hand so that a long text is cut at capacity - 1 units and still terminated. A null
    // text leaves just the number and colon.
    for (size_t i = 0; text != nullptr && text[i] != 0 && at + 1 < capacity; i++) buffer[at++] = text[i];
    buffer[at] = 0;
}

void DrawCandidateWindow(int cursorX, int cursorY, int startY, int sizeX, int sizeY, int candidateLines,
                         const RECT& area, int font, int scaled, double rateX, double rateY)
{
    (void)sizeX;
    int count = InputString_CandidateCount();
    if (count <= 0) return;
    // One third of a line is kept free inside the frame on each side.
    int pad = sizeY / 3;
    int n = candidateLines < 1 ? 1 : candidateLines;
    int height = area.bottom - area.top;
    // The extra row is for the counter. With sizeY 16, pad 5 and a height of 100, five candidates
    // need 6 * 16 + 10 = 106, so n becomes (100 - 10) / 16 - 1 = 4, which needs 90. At least one
    // row is kept however low the area is.
    if ((n + 1) * sizeY + 2 * pad > height) {
        n = sizeY > 0 ? (height - 2 * pad) / sizeY - 1 : 1;
        if (n < 1) n = 1;
    }
    int selection = std::max(0, InputString_CandidateSelection());
    // Pages are whole multiples of n, so the selection decides which one shows. With n = 5,
    // selection 7 and 8 candidates, the page starts at 5 and shows 3 rows.
    int pageStart = selection / n * n;
    int shown = std::max(0, std::min(n, count - pageStart));
    // One buffer serves every row, so the lines are formatted once to find the widest and again
    // when they are drawn.
    static wchar_t line[2048];
    int textWidth = 0;
    bool anyText = false;
    for (int j = 0; j < shown; j++) {
        const wchar_t* candidate = InputString_CandidateAt(pageStart + j);
        if (candidate != nullptr && candidate[0] != 0) anyText = true;
        FormatNumbered(line, 2048, j + 1, candidate);
        textWidth = std::max(textWidth, MeasureText(line, static_cast<int>(wcslen(line)), font, scaled, rateX));
    }
    // A page with only null or empty candidates draws no window, and the IME is not told of a page
    // either.
    if (!anyText) return;
    wchar_t counter[64];
    swprintf(counter, 64, L"%d/%d", selection + 1, count);
    int counterWidth = MeasureText(counter, static_cast<int>(wcslen(counter)), font, scaled, rateX);
    textWidth = std::max(textWidth, counterWidth);

    int left = cursorX, top = cursorY + sizeY + sizeY / 2;
    int right = left + textWidth + 2 * pad, bottom = top + sizeY * (shown + 1) + 2 * pad;
    // Too low to fit under the cursor, the window moves above the first composition line, and if
    // there is no room there it is pushed up against the bottom edge. With an area from 0 to 480,
    // sizeY 16, five rows and both startY and cursorY at 400, the window would span 424 to 530, so
    // it goes to 286 to 392.
    if (bottom > area.bottom) {
        int windowHeight = bottom - top;
        int aboveBottom = startY - sizeY / 2;
        if (aboveBottom - windowHeight < area.top) {
            top -= bottom - area.bottom;
            bottom = area.bottom;
        } else {
            bottom = aboveBottom;
            top = aboveBottom - windowHeight;
        }
    }
    if (right > area.right) {
        left -= right - area.right;
        right = area.right;
    }
    RenderBox(left, top, right, bottom, Color(20), 1);
    RenderBox(left, top, right, bottom, Color(19), 0);
    int textX = left + pad, textY = top + pad;
    for (int j = 0; j < shown; j++, textY += sizeY) {
        bool selected = pageStart + j == selection;
        // The bar behind the selected row appears only once colour 18 has been given; until then
        // the selection shows by its text colours alone. It is drawn inside the frame and before
        // the text it lies behind.
        if (selected && State().ColorSet[2]) RenderBox(left + 1, textY, right - 1, textY + sizeY, Color(18), 1);
        FormatNumbered(line, 2048, j + 1, InputString_CandidateAt(pageStart + j));
        DrawText(textX, textY, line, static_cast<int>(wcslen(line)), Color(selected ? 16 : 14), Color(selected ? 17 : 15),
                 font, scaled, rateX, rateY);
    }
    // textY has moved past the last candidate by now, so the counter takes the row below it,
    // aligned to the right of the widest text.
    DrawText(textX + textWidth - counterWidth, textY, counter, static_cast<int>(wcslen(counter)), Color(14), Color(15), font,
             scaled, rateX, rateY);
    // Reports the reduced n and not the requested number of lines, so the IME's page agrees with
    // the one on screen.
    InputString_SetCandidatePage(n, pageStart);
}

// Treats the composition as one unwrapped strip: clause ends and line ends are both distances from
// its start. Comparing them shows which part of a clause falls on which line. startY must be the
// value after StartPosition, or the marks would miss the rows of the layout.
void DrawClauseMarks(const LAYOUT_HEADER* layout, int startY, int sizeX, int sizeY, int lineHeight, int font, int scaled,
                     double rateX)
{
    INPUT_STRING_STATE& s = State();
    int unit = std::max(1, sizeX / 20);
    int step = sizeY / 10;
    int length = static_cast<int>(wcslen(s.Composition));
    for (int k = 0; k + 1 < s.ClauseCount && k + 1 < 1024; k++) {
        // Held within the composition and in rising order, so a stale or reversed boundary gives a
        // width of 0 and the clause is skipped below.
        int from = std::max(0, std::min(s.ClauseBoundaries[k], length));
        int to = std::max(from, std::min(s.ClauseBoundaries[k + 1], length));
        int width = MeasureByChars(s.Composition + from, to - from, font, scaled, rateX);
        // Very short clauses get no mark: at sizeX 40 the unit is 2, so a width of 8 or less is
        // passed over.
        if (width <= 4 * unit) continue;
        bool target = from < s.AttributeCount && s.Attributes[from] == 1;
        int clauseStart = MeasureByChars(s.Composition, from, font, scaled, rateX);
        int clauseEnd = clauseStart + width;
        int lineStart = 0;
        for (int i = 0; i < layout->LineCount; i++) {
            const LAYOUT_LINE& line = layout->Lines[i];
            int lineEnd = lineStart + line.Width;
            bool startsInside = clauseStart > lineStart && clauseStart < lineEnd;
            bool endsInside = clauseEnd > lineStart && clauseEnd < lineEnd;
            if (startsInside || endsInside) {
                int x1 = line.StartX + std::max(0, clauseStart - lineStart);
                int x2 = line.StartX + (endsInside ? clauseEnd - lineStart : line.Width);
                int top = startY + i * lineHeight + sizeY + step;
                // The target clause has a mark twice as thick: at sizeY 20 the step is 2, so it
                // runs from 22 to 26 below the row's top, others from 22 to 24.
                RenderBox(x1, top, x2, startY + i * lineHeight + sizeY + step * (target ? 3 : 2), Color(10), 1);
            }
            lineStart = lineEnd;
        }
    }
}

// Returns -1 when the IME is disabled or closed or memory runs out, and 0 when there is simply
// nothing to draw. Candidates are shown only alongside a composition, since an empty one returns
// before them.
int InputString_DrawImeComposition(int x, int y, int scaled, double rateX, double rateY, int candidateLines,
                                   int drawCandidates)
{
    INPUT_STRING_STATE& s = State();
    if (!s.ImeEnabled || !s.ImeOpen) return -1;
    int font = ResolveFont(s.Font);
    int size = GetFontHandleSize(font);
    int sizeX = scaled ? static_cast<int>(size * rateX) : size;
    int sizeY = scaled ? static_cast<int>(size * rateY) : size;
    int lineHeight = LineHeightOf(sizeY);
    if (s.Composition[0] == 0) return 0;
    RECT area = CurrentArea();
    if (AreaIsEmpty(area)) return 0;

    int lines = 0, chars = 0;
    // With a null block this only counts, so that header, lines and characters fit in one
    // allocation of the exact size.
    InputString_LayoutComposition(nullptr, lines, chars, x, y, lineHeight, area, font, scaled, rateX);
    int bytes = 32 + 24 * lines + 20 * chars;
    LAYOUT_HEADER* layout = static_cast<LAYOUT_HEADER*>(Memory_Alloc(static_cast<size_t>(bytes), HV_HERE));
    if (layout == nullptr) {
        Log_AddFormatW(L"IME文字列描画情報を格納するメモリ領域の確保に失敗しました( 確保しようとしたサイズ %d バイト )",
                       bytes);
        return -1;
    }
    memset(layout, 0, static_cast<size_t>(bytes));
    layout->Lines = reinterpret_cast<LAYOUT_LINE*>(reinterpret_cast<char*>(layout) + 32);
    layout->Chars = reinterpret_cast<LAYOUT_CHAR*>(reinterpret_cast<char*>(layout) + 32 + 24 * lines);
    int filledLines = 0, filledChars = 0;
    // x and y still hold the caller's values because the first run moved its own copies, so both
    // runs break the lines at the same places.
    InputString_LayoutComposition(layout, filledLines, filledChars, x, y, lineHeight, area, font, scaled, rateX);
    layout->LineCount = filledLines;

    // All backgrounds go down before any text, so that no box covers a part of a neighbouring
    // character that reaches beyond its own width.
    for (int i = 0; i < layout->CharCount; i++) {
        const LAYOUT_CHAR& c = layout->Chars[i];
        RenderBox(c.X, c.Y, c.X + c.Width, c.Y + sizeY, Color(c.Target ? 13 : 8), 1);
    }
    for (int i = 0; i < layout->CharCount; i++) {
        const LAYOUT_CHAR& c = layout->Chars[i];
        // Until colour 12 or 7 has been given, the edge takes the background colour of the same
        // character, 13 or 8, and so does not stand out.
        unsigned int edge = c.Target ? Color(s.ColorSet[1] ? 12 : 13) : Color(s.ColorSet[0] ? 7 : 8);
        DrawText(c.X, c.Y, c.Text, c.Units, Color(c.Target ? 11 : 6), edge, font, scaled, rateX, rateY);
    }

    int startX = x, startY = y;
    // The layout applied this to its own copies; it is repeated here so the cursor and the clause
    // marks start from the same point.
    StartPosition(startX, startY, lineHeight, area);
    int cursorX = startX, cursorY = startY;
    // The cursor stands before the character it indexes. With any other value, such as one equal
    // to CharCount, it stands behind the last character.
    if (s.CompositionCursor >= 0 && s.CompositionCursor < layout->CharCount) {
        cursorX = layout->Chars[s.CompositionCursor].X;
        cursorY = layout->Chars[s.CompositionCursor].Y;
    } else if (layout->CharCount > 0) {
        const LAYOUT_CHAR& last = layout->Chars[layout->CharCount - 1];
        cursorX = last.X + last.Width;
        cursorY = last.Y;
    }
    // CursorVisible is only read here; InputString_DrawKeyInputHandle switches it as time passes,
    // so the composition cursor blinks together with the handle's.
    if (s.CursorVisible) RenderBox(cursorX, cursorY, cursorX + 2, cursorY + sizeY, Color(9), 1);

    DrawClauseMarks(layout, startY, sizeX, sizeY, lineHeight, font, scaled, rateX);
    if (drawCandidates && s.Candidates != nullptr) {
        DrawCandidateWindow(cursorX, cursorY, startY, sizeX, sizeY, candidateLines, area, font, scaled, rateX, rateY);
    }
    Memory_Free(layout);
    return 0;
}

// Besides drawing, this advances the shared blink state and stores the scroll position in the
// record's ViewStart, so even a plain redraw changes state. It returns -1 for an unknown or ended
// handle or an empty area.
int InputString_DrawKeyInputHandle(int x, int y, int scaled, double rateX, double rateY, int handle, int drawCandidates)
{
    INPUT_STRING_STATE& s = State();
    KEY_INPUT_RECORD* record = InputString_GetRecord(handle);
    if (record == nullptr || record->Ended) return -1;
    int font = ResolveFont(s.Font);
    int size = GetFontHandleSize(font);
    if (scaled) size = static_cast<int>(size * rateY);
    int lineHeight = LineHeightOf(size);

    if (s.BlinkOn) {
        int now = System_GetMillisecondClock();
        // The blink belongs to all handles together. Setting the time stamp at the switch means
        // that drawing several handles in one pass does not switch it again for each.
        if (now - s.BlinkTimeStamp > s.BlinkInterval) {
            s.CursorVisible = !s.CursorVisible;
            s.BlinkTimeStamp = now;
        }
    } else {
        s.CursorVisible = 1;
    }

    // Saved before the handle's own area replaces it. Every way out from here on must call
    // restore, or later drawing would stay clipped to that area.
    RECT previous = CurrentArea();
    if (record->OwnDrawArea) {
        SetDrawClipRect(record->DrawArea.left, record->DrawArea.top, record->DrawArea.right, record->DrawArea.bottom);
    }
    RECT area = CurrentArea();
    auto restore = [&]() {
        if (record->OwnDrawArea) SetDrawClipRect(previous.left, previous.top, previous.right, previous.bottom);
    };
    if (AreaIsEmpty(area)) {
        restore();
        return -1;
    }

    const STRING_STYLE none{0, 0, 0, 0, 0, -1, -1};
    // Runs the same column layout without drawing, so the measured end matches where the text will
    // really appear. A negative count would mean up to the terminator.
    auto measure = [&](int from, int units, int& endX, int& endY) {
        RenderStringBody(x, y, scaled, rateX, rateY, lineHeight, record->Text + from, units, font, none, 0, &endX, &endY,
                         false);
    };
    int startX = x, startY = y;
    StartPosition(startX, startY, lineHeight, area);
    int endX = 0, endY = 0;
    measure(0, record->Length, endX, endY);
    // If the whole text ends above the last line of the area, it is shown from its start.
    // Otherwise the view follows the cursor: back to it when it lies before ViewStart, forward
    // when it lies too low.
    if (endY < area.bottom - lineHeight) {
        record->ViewStart = 0;
    } else if (record->Cursor < record->ViewStart) {
        record->ViewStart = record->Cursor;
    } else {
        // In an area lower than two lines the cursor's row may never satisfy the limit, so it is
        // enough that it stays on the first row. With an area from 0 to 16 and a line height of 19
        // the limit is -3, yet a cursor at y = 0 is accepted.
        bool oneLine = area.bottom - startY < 2 * lineHeight;
        while (record->ViewStart < record->Cursor) {
            measure(record->ViewStart, record->Cursor - record->ViewStart, endX, endY);
            if (endY <= area.bottom - lineHeight || (oneLine && endY == startY)) break;
            // Moves on by whole characters so that the view never begins between the halves of a
            // pair. Each step measures again from the new start, because the line breaks shift
            // with it.
            record->ViewStart += UnitsAt(record->Text, record->ViewStart, record->Length);
        }
    }
    int cursorX = 0, cursorY = 0;
    // ViewStart has been brought to the cursor or before it, so the count is normally zero or
    // more; zero gives the starting position itself.
    measure(record->ViewStart, record->Cursor - record->ViewStart, cursorX, cursorY);
    bool active = s.ActiveHandle == handle;
    if (s.CursorVisible && active) {
        InputString_DrawWrappedBox(cursorX, cursorY, cursorX + 2, cursorY + size, lineHeight, Color(2), 1);
    }

    STRING_STYLE style{Color(0), Color(1), Color(5), Color(3), Color(4), -1, -1};
    // The text is passed from ViewStart onwards, so the selection is shifted by the same amount:
    // 12 to 15 with a view from 10 becomes 2 to 5.
    if (record->SelectionStart != -1) {
        style.SelectionStart = record->SelectionStart - record->ViewStart;
        style.SelectionEnd = record->SelectionEnd - record->ViewStart;
    }
    RenderStringBody(x, y, scaled, rateX, rateY, lineHeight, record->Text + record->ViewStart,
                     record->Length - record->ViewStart, font, style, 1, nullptr, nullptr, false);
    // The clip is restored first, so the composition and the candidate window may extend beyond
    // the handle's own area. Their result is ignored, because a closed IME is no failure for the
    // handle.
    restore();
    if (active) InputString_DrawImeComposition(cursorX, cursorY, scaled, rateX, rateY, 5, drawCandidates);
    return 0;
}

} // namespace

// An index out of range is ignored. Clearing the flag matters for colours 7, 12 and 18, which then
// go out of use until they are given again.
void InputString_ResetColor(int index)
{
    if (index < 0 || index >= KEY_INPUT_COLOR_COUNT) return;
    State().Colors[index] = MakeColorCode(DefaultColors[index][0], DefaultColors[index][1], DefaultColors[index][2]);
    int flag = ColorFlagIndex(index);
    if (flag >= 0) State().ColorSet[flag] = 0;
}

void InputString_ResetColors()
{
    for (int i = 0; i < KEY_INPUT_COLOR_COUNT; i++) InputString_ResetColor(i);
}

int RenderStringColumnW(int x, int y, int scaled, double rateX, double rateY, int lineHeight, const wchar_t* text,
                        int length, unsigned int color, unsigned int edgeColor, int font, unsigned int selectionBack,
                        unsigned int selectedColor, unsigned int selectedEdge, int selectionStart, int selectionEnd,
                        int draw, int* endX, int* endY)
{
    STRING_STYLE style{color, edgeColor, selectionBack, selectedColor, selectedEdge, selectionStart, selectionEnd};
    return RenderStringBody(x, y, scaled, rateX, rateY, lineHeight, text, length, font, style, draw, endX, endY, false);
}

int RenderStringFlowW(int x, int y, int lineHeight, const wchar_t* text, int length, unsigned int color,
                      unsigned int edgeColor, int font, unsigned int selectionBack, unsigned int selectedColor,
                      unsigned int selectedEdge, int selectionStart, int selectionEnd, int draw, int* endX, int* endY)
{
    STRING_STYLE style{color, edgeColor, selectionBack, selectedColor, selectedEdge, selectionStart, selectionEnd};
    return RenderStringBody(x, y, 0, 1.0, 1.0, lineHeight, text, length, font, style, draw, endX, endY, true);
}

namespace {

int RenderNarrow(bool flow, int x, int y, int lineHeight, const char* text, int64_t length, unsigned int color,
                 unsigned int edgeColor, int font, unsigned int selectionBack, unsigned int selectedColor,
                 unsigned int selectedEdge, int selectionStart, int selectionEnd)
{
    // Selection positions are applied to the converted text, so they count UTF-16 units and not
    // units of the application's code.
    return WithWideText(text, length, [&](const wchar_t* wide, int units) {
        STRING_STYLE style{color, edgeColor, selectionBack, selectedColor, selectedEdge, selectionStart, selectionEnd};
        return RenderStringBody(x, y, 0, 1.0, 1.0, lineHeight, wide, units, font, style, 1, nullptr, nullptr, flow);
    });
}

int EndPosNarrow(bool flow, int x, int y, int lineHeight, const char* text, int length, int* endX, int* endY, int font)
{
    return WithWideText(text, -1, [&](const wchar_t* wide, int units) {
        const STRING_STYLE none{0, 0, 0, 0, 0, -1, -1};
        // The whole text is converted first and length is then applied to the result in UTF-16
        // units. A length of 10 on a text of 6 units is cut to 6, and a negative one takes
        // everything.
        int count = length < 0 || length > units ? units : length;
        return RenderStringBody(x, y, 0, 1.0, 1.0, lineHeight, wide, count, font, none, 0, endX, endY, flow);
    });
}

} // namespace

int RenderStringColumn(int x, int y, int lineHeight, const char* text, unsigned int color, unsigned int edgeColor,
                       int font, unsigned int selectionBack, unsigned int selectedColor, unsigned int selectedEdge,
                       int selectionStart, int selectionEnd)
{
    return RenderNarrow(false, x, y, lineHeight, text, -1, color, edgeColor, font, selectionBack, selectedColor,
                        selectedEdge, selectionStart, selectionEnd);
}

int RenderStringColumnLen(int x, int y, int lineHeight, const char* text, uint64_t length, unsigned int color,
                          unsigned int edgeColor, int font, unsigned int selectionBack, unsigned int selectedColor,
                          unsigned int selectedEdge, int selectionStart, int selectionEnd)
{
    // A length too large for int64_t turns negative here and so means up to the terminator, as -1
    // does in RenderStringColumn.
    return RenderNarrow(false, x, y, lineHeight, text, static_cast<int64_t>(length), color, edgeColor, font,
                        selectionBack, selectedColor, selectedEdge, selectionStart, selectionEnd);
}

int GetStringColumnEndPos(int x, int y, int lineHeight, const char* text, int length, int* endX, int* endY, int font)
{
    return EndPosNarrow(false, x, y, lineHeight, text, length, endX, endY, font);
}

int RenderStringFlow(int x, int y, int lineHeight, const char* text, unsigned int color, unsigned int edgeColor,
                     int font, unsigned int selectionBack, unsigned int selectedColor, unsigned int selectedEdge,
                     int selectionStart, int selectionEnd)
{
    return RenderNarrow(true, x, y, lineHeight, text, -1, color, edgeColor, font, selectionBack, selectedColor,
                        selectedEdge, selectionStart, selectionEnd);
}

int RenderStringFlowLen(int x, int y, int lineHeight, const char* text, uint64_t length, unsigned int color,
                        unsigned int edgeColor, int font, unsigned int selectionBack, unsigned int selectedColor,
                        unsigned int selectedEdge, int selectionStart, int selectionEnd)
{
    return RenderNarrow(true, x, y, lineHeight, text, static_cast<int64_t>(length), color, edgeColor, font,
                        selectionBack, selectedColor, selectedEdge, selectionStart, selectionEnd);
}

int GetStringFlowEndPos(int x, int y, int lineHeight, const char* text, int length, int* endX, int* endY, int font)
{
    return EndPosNarrow(true, x, y, lineHeight, text, length, endX, endY, font);
}

int RenderKeyInputHandle(int x, int y, int handle, int drawCandidates)
{
    return InputString_DrawKeyInputHandle(x, y, 0, 1.0, 1.0, handle, drawCandidates);
}

int RenderKeyInputHandleScaled(int x, int y, double rateX, double rateY, int handle, int drawCandidates)
{
    return InputString_DrawKeyInputHandle(x, y, 1, rateX, rateY, handle, drawCandidates);
}

// Needs no key-input handle: it draws the shared composition wherever the caller asks, and leaves
// the blink state as it finds it.
int RenderImeComposition(int x, int y, int candidateLines, int drawCandidates)
{
    return InputString_DrawImeComposition(x, y, 0, 1.0, 1.0, candidateLines, drawCandidates);
}

int RenderImeCompositionScaled(int x, int y, double rateX, double rateY, int candidateLines, int drawCandidates)
{
    return InputString_DrawImeComposition(x, y, 1, rateX, rateY, candidateLines, drawCandidates);
}

int RenderImeInputModeName(int x, int y)
{
    INPUT_STRING_STATE& s = State();
    wchar_t name[64];
    // Having no mode name to show is not an error, so this returns 0.
    if (!s.ImeEnabled || !s.ImeOpen || GetImeInputModeNameW(name) == -1) return 0;
    int font = ResolveFont(s.Font);
    int size = GetFontHandleSize(font);
    RECT area = CurrentArea();
    int units = static_cast<int>(wcslen(name));
    int width = MeasureText(name, units, font, 0, 1.0);
    // The name is pushed back inside from the right and bottom first: at x = 600 with a width of
    // 100 and an edge at 640 it moves to 540. The left and top tests come last, so a name larger
    // than the area keeps its beginning visible.
    if (x + width > area.right) x = area.right - width;
    if (y + size > area.bottom) y = area.bottom - size - 2;
    if (x < area.left) x = area.left;
    if (y < area.top) y = area.top;
    RenderStringToHandleW(x, y, name, static_cast<size_t>(units), Color(21), font, Color(22), 0);
    return 0;
}

int SetKeyInputColor(int index, unsigned int color)
{
    if (index < 0 || index >= KEY_INPUT_COLOR_COUNT) return -1;
    State().Colors[index] = color;
    // Giving a colour that has a flag also switches on its use, even if the value equals the
    // default.
    int flag = ColorFlagIndex(index);
    if (flag >= 0) State().ColorSet[flag] = 1;
    return 0;
}

// The parameters are 64 bits wide so that -1 can mean "not given" without clashing with a colour
// value of 0xFFFFFFFF. Colours 11, 12 and 18 are not reached from here and are set through
// SetKeyInputColor.
int SetKeyInputColors(int64_t text, int64_t cursor, int64_t compositionBack, int64_t compositionCursor,
                      int64_t clauseLine, int64_t target, int64_t modeName, int64_t textEdge, int64_t selectedEdge,
                      int64_t modeNameEdge, int64_t candidateFrame, int64_t candidateBack, int64_t selectionBack,
                      int64_t selectedText, int64_t selectedTextEdge, int64_t compositionText,
                      int64_t compositionEdge)
{
    unsigned int* c = State().Colors;
    // -1 leaves the present colours alone. One value may serve two places: text sets both the
    // handle's text (0) and the candidates' text (14).
    auto keep = [&](int64_t value, std::initializer_list<int> indices) {
        if (value == -1) return;
        for (int index : indices) c[index] = static_cast<unsigned int>(value);
    };
    // Unlike keep, -1 here puts the default back, so a call that leaves these out undoes an
    // earlier setting.
    auto orDefault = [&](int64_t value, int index) {
        if (value == -1) {
            InputString_ResetColor(index);
        } else {
            c[index] = static_cast<unsigned int>(value);
        }
    };
    keep(text, {0, 14});
    keep(cursor, {2});
    keep(compositionBack, {8});
    keep(compositionCursor, {9});
    keep(clauseLine, {10});
    keep(target, {13, 16});
    keep(modeName, {21});
    keep(textEdge, {1, 15});
    keep(selectedEdge, {17});
    keep(modeNameEdge, {22});
    // Without a frame colour of its own the frame follows the composition background, which must
    // therefore have been stored in c[8] above. If neither is given, the frame keeps its colour.
    if (candidateFrame != -1) {
        c[19] = static_cast<unsigned int>(candidateFrame);
    } else if (compositionBack != -1) {
        c[19] = c[8];
    }
    orDefault(candidateBack, 20);
    orDefault(selectionBack, 5);
    orDefault(selectedText, 3);
    orDefault(selectedTextEdge, 4);
    keep(compositionText, {6});
    // Stored together with its flag, since the drawing ignores colour 7 while the flag is 0. With
    // -1 both keep their state.
    if (compositionEdge != -1) {
        c[7] = static_cast<unsigned int>(compositionEdge);
        State().ColorSet[0] = 1;
    }
    return 0;
}

int SetKeyInputFontHandle(int font)
{
    // Stored as given; a negative value selects the default font when something is drawn.
    State().Font = font;
    return 0;
}

int SetKeyInputCursorBlink(int on)
{
    // With 0, the next drawing of a handle makes the cursor visible and keeps it so.
    State().BlinkOn = on;
    InputString_ResetCursorBlink();
    return 0;
}

int SetKeyInputCursorBlinkInterval(int milliseconds)
{
    // The cursor switches only when more than this time has passed, and at most once per drawing,
    // so at 500 the change comes with the first drawing after 501 or more milliseconds.
    State().BlinkInterval = milliseconds;
    InputString_ResetCursorBlink();
    return 0;
}

} // namespace Harvo
