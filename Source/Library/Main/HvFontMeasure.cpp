// String measuring: the width, size and per-character families, plain and
// scaled, over six UTF-16 bodies that run the text engine in measure mode; the
// char forms read their text in the font's character code, the printf-style
// forms format into a call-local buffer first. Keeps no state.
// Calls: HvCharPrint, HvFontDefault, HvFontQuery, HvFontText.
#include "HvFont.h"

#include "HvChar.h"
#include "HvMemory.h"
#include "HvString.h"

namespace Harvo {

namespace {

// Size of the on-stack UTF-16 buffer in MeasureNarrow. Font_ConvertToWide moves to the heap when
// the text has more than 504 units, or earlier for a four-byte code, so this number sets the cost
// of a call and not a limit on the text.
const int STACK_UNITS = 512;
// Bound in units handed to the formatters. The char form reserves four bytes for each unit, the
// wide form one wchar_t.
const int FORMAT_UNITS = 2048;

// Chooses how MeasureBody hands back its answer: the engine's own result, that result plus width
// and height through pointers, or the number of characters described.
enum MEASURE_FAMILY { MEASURE_WIDTH, MEASURE_SIZE, MEASURE_CHAR_INFO };

// What one family wants of the engine, and where its answers go.
struct MEASURE_REQUEST {
    // Holds a MEASURE_FAMILY value. MeasureBody tests it after the engine has run, so it does not
    // change what the engine is asked.
    int Family;
    // 0 for the plain forms, 1 for the scaled ones. The three builders below force both rates to
    // 1.0 when it is 0, so a plain request cannot carry a stray rate.
    int Scale;
    double RateX, RateY;
    // Width and Height may each be null when the caller doesn't want that number. MeasureBody
    // looks at them for MEASURE_SIZE alone.
    int* Width;
    int* Height;
    // Goes straight to the engine, unlike Width and Height, which are filled from a local array
    // afterwards.
    int* Lines;
    DRAW_CHAR_INFO* Info;
    // Counted in DRAW_CHAR_INFO entries, not in bytes.
    size_t Capacity;
};

// A width request leaves every output pointer null, because the answer is the return value. There
// is no vertical rate to pass, so RateY stays 1.0 even for a scaled width.
MEASURE_REQUEST WidthOf(int scale, double rateX)
{
    return MEASURE_REQUEST{MEASURE_WIDTH, scale, scale ? rateX : 1.0, 1.0, nullptr, nullptr, nullptr, nullptr, 0};
}

// The pointers are stored, not read, so they must stay valid until the measuring call returns.
// With scale 0 the given rates are dropped: SizeOf(w, h, l, 0, 3.0, 3.0) would still measure at
// 1.0 by 1.0.
MEASURE_REQUEST SizeOf(int* width, int* height, int* lines, int scale, double rateX, double rateY)
{
    return MEASURE_REQUEST{MEASURE_SIZE, scale, scale ? rateX : 1.0, scale ? rateY : 1.0, width, height, lines,
                           nullptr,      0};
}

// The caller keeps ownership of the info array, which must have room for capacity entries.
MEASURE_REQUEST CharInfoOf(DRAW_CHAR_INFO* info, size_t capacity, int scale, double rateX, double rateY)
{
    return MEASURE_REQUEST{
        MEASURE_CHAR_INFO, scale, scale ? rateX : 1.0, scale ? rateY : 1.0, nullptr, nullptr, nullptr, info, capacity};
}

// The UTF-16 body shared by the six families.
int MeasureBody(const MEASURE_REQUEST& r, const wchar_t* text, uint64_t length64, int length, int handle, int vertical)
{
    // This lookup replaces FONT_DEFAULT_HANDLE by the default font, so the wide forms can pass
    // that constant directly. On a bad handle the function leaves here, before any output is
    // touched.
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    if (font == nullptr) return -1;
    if (text == nullptr) text = L"";
    // A nonzero length64 wins over length and is not compared with the terminator, so zeros inside
    // the text are counted. The caller must own that many units, and the number must fit an int.
    int units = static_cast<int>(length64);
    // With length64 at 0 the int length decides, and it can shorten the string but not extend it.
    // For L"abc", -1 gives 3, 2 gives 2 and 10 gives 3.
    if (length64 == 0) {
        int whole = static_cast<int>(String_LengthW(text));
        units = length < 0 || length > whole ? whole : length;
    }
    // Stays at zero if the engine writes nothing, so the size family never hands out uninitialised
    // numbers.
    int size[2] = {0, 0};
    int count = 0;
    // The leading 0 selects measuring; DrawPass in HvFontQuad.cpp passes 1 there to draw. Colours,
    // clip and position are therefore empty, and the request supplies just the scale, the rates
    // and the output buffers.
    int result =
        Font_RenderText(0, 0, 0, 0.0f, 0.0f, 1, r.Scale, r.RateX, r.RateY, 0, 0.0f, 0.0f, 0.0, text, 0, nullptr,
                        nullptr, 0, font, 0, units, vertical, size, r.Lines, r.Info, r.Capacity, &count, 0);
    // The two sizes are stored whatever the engine returned, so callers should check the result
    // before they use them.
    if (r.Family == MEASURE_SIZE) {
        if (r.Width != nullptr) *r.Width = size[0];
        if (r.Height != nullptr) *r.Height = size[1];
    }
    // The count replaces the engine's result here, and each negative result is reduced to -1.
    if (r.Family == MEASURE_CHAR_INFO) return result < 0 ? -1 : count;
    return result;
}

// The char forms: length -1 up to the terminator, else cut to the string; exact converts exactly that many units.
int MeasureNarrow(const MEASURE_REQUEST& r, const char* text, int length, int exact, int handle, int vertical)
{
    // Must come before the code lookup: GetFontHandleCharCode does not resolve the default handle
    // by itself. The resolved handle is then used for the measuring too, so text is decoded and
    // measured with one font.
    if (handle == FONT_DEFAULT_HANDLE) handle = Font_ResolveDefaultHandle();
    int code = GetFontHandleCharCode(handle);
    if (code < 0) return -1;
    // Null text is measured as an empty string rather than refused, but the handle has already had
    // to pass the check above.
    if (text == nullptr) return MeasureBody(r, nullptr, 0, 0, handle, vertical);
    // A length beyond the terminator would make the conversion read past the string, so it is cut
    // first: length 10 on a 3-unit text becomes 3. A negative length is passed on, and
    // Font_ConvertToWide then counts the units itself.
    if (!exact && length >= 0) {
        int whole = CharCode_StrLength(code, text);
        if (length > whole) length = whole;
    }
    wchar_t stack[STACK_UNITS];
    wchar_t* heap = nullptr;
    // On return heap is either null, with the text in stack, or a block this function must free.
    // The result counts UTF-16 units, which can differ from length: a Shift_JIS character of two
    // bytes becomes one unit.
    int units = Font_ConvertToWide(text, length, code, stack, STACK_UNITS, &heap);
    if (units < 0) return -1;
    const wchar_t* wide = heap != nullptr ? heap : stack;
    // Exact text goes in through length64, so MeasureBody does not stop at a zero inside it. If
    // the conversion gave 0 units, length64 is 0 and the other branch clamps to 0 units as well.
    int result = exact ? MeasureBody(r, wide, static_cast<uint64_t>(units), units, handle, vertical)
                       : MeasureBody(r, wide, 0, units, handle, vertical);
    // The wide text is read during the measuring, so it can be released only now.
    Memory_Free(heap);
    return result;
}

// The vertical argument below is 0: formatted text is measured horizontally in all families.
int MeasureFormatted(const MEASURE_REQUEST& r, int handle, const char* format, va_list args)
{
    // Resolved here as well as in MeasureNarrow, because the formatter needs the font's character
    // code before any text exists.
    if (handle == FONT_DEFAULT_HANDLE) handle = Font_ResolveDefaultHandle();
    int code = GetFontHandleCharCode(handle);
    if (code < 0) return -1;
    // Room for FORMAT_UNITS units of up to four bytes each, 2048 * 4 = 8192 bytes on the stack.
    // Keep the factor in step with the bound given to the formatter, which counts units and not
    // bytes.
    char text[FORMAT_UNITS * 4];
    text[0] = 0;
    // A negative result means there is no usable text, so nothing is measured and the output
    // pointers stay untouched.
    if (CharCode_StrFormatBoundedVa(code, 0, CharCode_GetCharCode(), CharCode_GetWCharCode(), text, FORMAT_UNITS,
                                    format, args) < 0) {
        return -1;
    }
    // The length is counted in units of the font's code, the same measure MeasureNarrow expects.
    // Exact is 0, since formatted text ends at its terminator.
    return MeasureNarrow(r, text, CharCode_StrLength(code, text), 0, handle, 0);
}

// Needs no character code, so the handle is not examined until MeasureBody. A bad handle therefore
// still costs the formatting before -1 comes back.
int MeasureFormattedW(const MEASURE_REQUEST& r, int handle, const wchar_t* format, va_list args)
{
    wchar_t text[FORMAT_UNITS];
    text[0] = 0;
    if (String_FormatBoundedVaW(text, FORMAT_UNITS, format, args) < 0) return -1;
    return MeasureBody(r, text, 0, static_cast<int>(String_LengthW(text)), handle, 0);
}

// Clamps instead of casting: 3,000,000,000 cast to int would be negative, and Font_ConvertToWide
// reads a negative length as "up to the terminator". The clamp gives 2,147,483,647, so the length
// keeps its meaning as a count.
int Exact(size_t length)
{
    return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
}

} // namespace

// A negative length measures up to the terminator; a length past the end is cut to the string. The
// text must be in the default font's character code.
int MeasureStringWidth(const char* text, int length, int vertical)
{
    return MeasureNarrow(WidthOf(0, 1.0), text, length, 0, FONT_DEFAULT_HANDLE, vertical);
}

int MeasureStringWidthToHandle(const char* text, int length, int handle, int vertical)
{
    return MeasureNarrow(WidthOf(0, 1.0), text, length, 0, handle, vertical);
}

// In the Len forms length is an exact count of units, so the text needs no terminator for finding
// its end and may contain zeros. The caller must own all of them.
int MeasureStringWidthLen(const char* text, size_t length, int vertical)
{
    return MeasureNarrow(WidthOf(0, 1.0), text, Exact(length), 1, FONT_DEFAULT_HANDLE, vertical);
}

int MeasureStringWidthToHandleLen(const char* text, size_t length, int handle, int vertical)
{
    return MeasureNarrow(WidthOf(0, 1.0), text, Exact(length), 1, handle, vertical);
}

// The wide forms skip the conversion, and with it the lookup of the character code. Pass 0 as
// length64 to let length decide.
int MeasureStringWidthToHandleW(const wchar_t* text, uint64_t length64, int length, int handle, int vertical)
{
    return MeasureBody(WidthOf(0, 1.0), text, length64, length, handle, vertical);
}

// The default handle is left for MeasureBody to resolve.
int MeasureStringWidthW(const wchar_t* text, int length, int vertical)
{
    return MeasureBody(WidthOf(0, 1.0), text, 0, length, FONT_DEFAULT_HANDLE, vertical);
}

// The Va forms read args but leave va_end to the function that called va_start. After the call the
// caller may do nothing else with the list.
int MeasureFormattedStringWidthToHandleVa(int handle, const char* format, va_list args)
{
    return MeasureFormatted(WidthOf(0, 1.0), handle, format, args);
}

int MeasureFormattedStringWidthVa(const char* format, va_list args)
{
    return MeasureFormatted(WidthOf(0, 1.0), FONT_DEFAULT_HANDLE, format, args);
}

// Each variadic form opens the list, hands it to one consumer and closes it before returning, with
// the result kept in a local so that va_end runs on failure too.
int MeasureFormattedStringWidth(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = MeasureFormattedStringWidthVa(format, args);
    va_end(args);
    return result;
}

int MeasureFormattedStringWidthToHandle(int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = MeasureFormattedStringWidthToHandleVa(handle, format, args);
    va_end(args);
    return result;
}

// Goes to MeasureFormattedW directly, as the format is UTF-16 already and the font's character
// code plays no part.
int MeasureFormattedStringWidthToHandleW(int handle, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = MeasureFormattedW(WidthOf(0, 1.0), handle, format, args);
    va_end(args);
    return result;
}

int MeasureFormattedStringWidthW(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = MeasureFormattedW(WidthOf(0, 1.0), FONT_DEFAULT_HANDLE, format, args);
    va_end(args);
    return result;
}

// Differs from the plain width in the request alone: Scale is 1, so rateX reaches the engine as
// given, for example 0.5, where the plain form would send 1.0.
int MeasureScaledStringWidth(double rateX, const char* text, int length, int vertical)
{
    return MeasureNarrow(WidthOf(1, rateX), text, length, 0, FONT_DEFAULT_HANDLE, vertical);
}

int MeasureScaledStringWidthToHandle(double rateX, const char* text, int length, int handle, int vertical)
{
    return MeasureNarrow(WidthOf(1, rateX), text, length, 0, handle, vertical);
}

// Scaling does not affect the length rules; the count is clamped to an int and then taken exactly.
int MeasureScaledStringWidthLen(double rateX, const char* text, size_t length, int vertical)
{
    return MeasureNarrow(WidthOf(1, rateX), text, Exact(length), 1, FONT_DEFAULT_HANDLE, vertical);
}

int MeasureScaledStringWidthToHandleLen(double rateX, const char* text, size_t length, int handle, int vertical)
{
    return MeasureNarrow(WidthOf(1, rateX), text, Exact(length), 1, handle, vertical);
}

int MeasureScaledStringWidthToHandleW(double rateX, const wchar_t* text, uint64_t length64, int length, int handle,
                                      int vertical)
{
    return MeasureBody(WidthOf(1, rateX), text, length64, length, handle, vertical);
}

int MeasureScaledStringWidthW(double rateX, const wchar_t* text, int length, int vertical)
{
    return MeasureBody(WidthOf(1, rateX), text, 0, length, FONT_DEFAULT_HANDLE, vertical);
}

// The rate applies to the measuring of the finished text and has no part in the formatting.
int MeasureScaledFormattedStringWidthToHandleVa(double rateX, int handle, const char* format, va_list args)
{
    return MeasureFormatted(WidthOf(1, rateX), handle, format, args);
}

int MeasureScaledFormattedStringWidthVa(double rateX, const char* format, va_list args)
{
    return MeasureFormatted(WidthOf(1, rateX), FONT_DEFAULT_HANDLE, format, args);
}

int MeasureScaledFormattedStringWidth(double rateX, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = MeasureScaledFormattedStringWidthVa(rateX, format, args);
    va_end(args);
    return result;
}

int MeasureScaledFormattedStringWidthToHandle(double rateX, int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = MeasureScaledFormattedStringWidthToHandleVa(rateX, handle, format, args);
    va_end(args);
    return result;
}

int MeasureScaledFormattedStringWidthToHandleW(double rateX, int handle, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = MeasureFormattedW(WidthOf(1, rateX), handle, format, args);
    va_end(args);
    return result;
}

int MeasureScaledFormattedStringWidthW(double rateX, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = MeasureFormattedW(WidthOf(1, rateX), FONT_DEFAULT_HANDLE, format, args);
    va_end(args);
    return result;
}

// The return value reports success or failure, and the numbers come through the pointers. Width
// and height may be null. With a handle that has no font record all three stay as they were.
int MeasureStringSize(int* width, int* height, int* lines, const char* text, int length, int vertical)
{
    return MeasureNarrow(SizeOf(width, height, lines, 0, 1.0, 1.0), text, length, 0, FONT_DEFAULT_HANDLE, vertical);
}

int MeasureStringSizeToHandle(int* width, int* height, int* lines, const char* text, int length, int handle,
                              int vertical)
{
    return MeasureNarrow(SizeOf(width, height, lines, 0, 1.0, 1.0), text, length, 0, handle, vertical);
}

int MeasureStringSizeLen(int* width, int* height, int* lines, const char* text, size_t length, int vertical)
{
    return MeasureNarrow(SizeOf(width, height, lines, 0, 1.0, 1.0), text, Exact(length), 1, FONT_DEFAULT_HANDLE,
                         vertical);
}

int MeasureStringSizeToHandleLen(int* width, int* height, int* lines, const char* text, size_t length, int handle,
                                 int vertical)
{
    return MeasureNarrow(SizeOf(width, height, lines, 0, 1.0, 1.0), text, Exact(length), 1, handle, vertical);
}

// A nonzero length64 overrides length here too, while 0 cuts length to the string.
int MeasureStringSizeToHandleW(int* width, int* height, int* lines, const wchar_t* text, uint64_t length64, int length,
                               int handle, int vertical)
{
    return MeasureBody(SizeOf(width, height, lines, 0, 1.0, 1.0), text, length64, length, handle, vertical);
}

int MeasureFormattedStringSizeToHandleVa(int* width, int* height, int* lines, int handle, const char* format,
                                         va_list args)
{
    return MeasureFormatted(SizeOf(width, height, lines, 0, 1.0, 1.0), handle, format, args);
}

int MeasureFormattedStringSizeVa(int* width, int* height, int* lines, const char* format, va_list args)
{
    return MeasureFormatted(SizeOf(width, height, lines, 0, 1.0, 1.0), FONT_DEFAULT_HANDLE, format, args);
}

// The output pointers come before the format, which has to be the last named parameter for
// va_start.
int MeasureFormattedStringSize(int* width, int* height, int* lines, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = MeasureFormattedStringSizeVa(width, height, lines, format, args);
    va_end(args);
    return result;
}

int MeasureFormattedStringSizeToHandle(int* width, int* height, int* lines, int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = MeasureFormattedStringSizeToHandleVa(width, height, lines, handle, format, args);
    va_end(args);
    return result;
}

// Both rates count here, where the width family has just the horizontal one.
int MeasureScaledStringSize(int* width, int* height, int* lines, double rateX, double rateY, const char* text,
                            int length, int vertical)
{
    return MeasureNarrow(SizeOf(width, height, lines, 1, rateX, rateY), text, length, 0, FONT_DEFAULT_HANDLE, vertical);
}

int MeasureScaledStringSizeToHandle(int* width, int* height, int* lines, double rateX, double rateY, const char* text,
                                    int length, int handle, int vertical)
{
    return MeasureNarrow(SizeOf(width, height, lines, 1, rateX, rateY), text, length, 0, handle, vertical);
}

int MeasureScaledStringSizeLen(int* width, int* height, int* lines, double rateX, double rateY, const char* text,
                               size_t length, int vertical)
{
    return MeasureNarrow(SizeOf(width, height, lines, 1, rateX, rateY), text, Exact(length), 1, FONT_DEFAULT_HANDLE,
                         vertical);
}

int MeasureScaledStringSizeToHandleLen(int* width, int* height, int* lines, double rateX, double rateY,
                                       const char* text, size_t length, int handle, int vertical)
{
    return MeasureNarrow(SizeOf(width, height, lines, 1, rateX, rateY), text, Exact(length), 1, handle, vertical);
}

// No default-font wide variant is needed for this family: FONT_DEFAULT_HANDLE as handle is
// resolved in MeasureBody.
int MeasureScaledStringSizeToHandleW(int* width, int* height, int* lines, double rateX, double rateY,
                                     const wchar_t* text, uint64_t length64, int length, int handle, int vertical)
{
    return MeasureBody(SizeOf(width, height, lines, 1, rateX, rateY), text, length64, length, handle, vertical);
}

int MeasureScaledFormattedStringSizeToHandleVa(int* width, int* height, int* lines, double rateX, double rateY,
                                               int handle, const char* format, va_list args)
{
    return MeasureFormatted(SizeOf(width, height, lines, 1, rateX, rateY), handle, format, args);
}

int MeasureScaledFormattedStringSizeVa(int* width, int* height, int* lines, double rateX, double rateY,
                                       const char* format, va_list args)
{
    return MeasureFormatted(SizeOf(width, height, lines, 1, rateX, rateY), FONT_DEFAULT_HANDLE, format, args);
}

int MeasureScaledFormattedStringSize(int* width, int* height, int* lines, double rateX, double rateY,
                                     const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = MeasureScaledFormattedStringSizeVa(width, height, lines, rateX, rateY, format, args);
    va_end(args);
    return result;
}

int MeasureScaledFormattedStringSizeToHandle(int* width, int* height, int* lines, double rateX, double rateY,
                                             int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = MeasureScaledFormattedStringSizeToHandleVa(width, height, lines, rateX, rateY, handle, format, args);
    va_end(args);
    return result;
}

int MeasureStringCharInfo(DRAW_CHAR_INFO* info, size_t capacity, const char* text, int length, int vertical)
{
    return MeasureNarrow(CharInfoOf(info, capacity, 0, 1.0, 1.0), text, length, 0, FONT_DEFAULT_HANDLE, vertical);
}

int MeasureStringCharInfoToHandle(DRAW_CHAR_INFO* info, size_t capacity, const char* text, int length, int handle,
                                  int vertical)
{
    return MeasureNarrow(CharInfoOf(info, capacity, 0, 1.0, 1.0), text, length, 0, handle, vertical);
}

int MeasureStringCharInfoLen(DRAW_CHAR_INFO* info, size_t capacity, const char* text, size_t length, int vertical)
{
    return MeasureNarrow(CharInfoOf(info, capacity, 0, 1.0, 1.0), text, Exact(length), 1, FONT_DEFAULT_HANDLE,
                         vertical);
}

int MeasureStringCharInfoToHandleLen(DRAW_CHAR_INFO* info, size_t capacity, const char* text, size_t length, int handle,
                                     int vertical)
{
    return MeasureNarrow(CharInfoOf(info, capacity, 0, 1.0, 1.0), text, Exact(length), 1, handle, vertical);
}

// capacity limits the entries in info, while length64 and length limit the text; the two are
// independent.
int MeasureStringCharInfoToHandleW(DRAW_CHAR_INFO* info, size_t capacity, const wchar_t* text, uint64_t length64,
                                   int length, int handle, int vertical)
{
    return MeasureBody(CharInfoOf(info, capacity, 0, 1.0, 1.0), text, length64, length, handle, vertical);
}

int MeasureFormattedStringCharInfoToHandleVa(DRAW_CHAR_INFO* info, size_t capacity, int handle, const char* format,
                                             va_list args)
{
    return MeasureFormatted(CharInfoOf(info, capacity, 0, 1.0, 1.0), handle, format, args);
}

int MeasureFormattedStringCharInfoVa(DRAW_CHAR_INFO* info, size_t capacity, const char* format, va_list args)
{
    return MeasureFormatted(CharInfoOf(info, capacity, 0, 1.0, 1.0), FONT_DEFAULT_HANDLE, format, args);
}

// The text lives in a buffer of the callee and is gone on return, so info is the caller's lasting
// record of the layout.
int MeasureFormattedStringCharInfo(DRAW_CHAR_INFO* info, size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = MeasureFormattedStringCharInfoVa(info, capacity, format, args);
    va_end(args);
    return result;
}

int MeasureFormattedStringCharInfoToHandle(DRAW_CHAR_INFO* info, size_t capacity, int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = MeasureFormattedStringCharInfoToHandleVa(info, capacity, handle, format, args);
    va_end(args);
    return result;
}

// info is filled by the engine with Scale set to 1 and both rates passed through unchanged.
int MeasureScaledStringCharInfo(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY, const char* text,
                                int length, int vertical)
{
    return MeasureNarrow(CharInfoOf(info, capacity, 1, rateX, rateY), text, length, 0, FONT_DEFAULT_HANDLE, vertical);
}

int MeasureScaledStringCharInfoToHandle(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY,
                                        const char* text, int length, int handle, int vertical)
{
    return MeasureNarrow(CharInfoOf(info, capacity, 1, rateX, rateY), text, length, 0, handle, vertical);
}

int MeasureScaledStringCharInfoLen(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY, const char* text,
                                   size_t length, int vertical)
{
    return MeasureNarrow(CharInfoOf(info, capacity, 1, rateX, rateY), text, Exact(length), 1, FONT_DEFAULT_HANDLE,
                         vertical);
}

int MeasureScaledStringCharInfoToHandleLen(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY,
                                           const char* text, size_t length, int handle, int vertical)
{
    return MeasureNarrow(CharInfoOf(info, capacity, 1, rateX, rateY), text, Exact(length), 1, handle, vertical);
}

int MeasureScaledStringCharInfoToHandleW(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY,
                                         const wchar_t* text, uint64_t length64, int length, int handle, int vertical)
{
    return MeasureBody(CharInfoOf(info, capacity, 1, rateX, rateY), text, length64, length, handle, vertical);
}

int MeasureScaledFormattedStringCharInfoToHandleVa(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY,
                                                   int handle, const char* format, va_list args)
{
    return MeasureFormatted(CharInfoOf(info, capacity, 1, rateX, rateY), handle, format, args);
}

int MeasureScaledFormattedStringCharInfoVa(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY,
                                           const char* format, va_list args)
{
    return MeasureFormatted(CharInfoOf(info, capacity, 1, rateX, rateY), FONT_DEFAULT_HANDLE, format, args);
}

// Passes through the Va form, so the default handle is resolved once, in MeasureFormatted, before
// the format is expanded.
int MeasureScaledFormattedStringCharInfo(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY,
                                         const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = MeasureScaledFormattedStringCharInfoVa(info, capacity, rateX, rateY, format, args);
    va_end(args);
    return result;
}

int MeasureScaledFormattedStringCharInfoToHandle(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY,
                                                 int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = MeasureScaledFormattedStringCharInfoToHandleVa(info, capacity, rateX, rateY, handle, format, args);
    va_end(args);
    return result;
}

} // namespace Harvo
