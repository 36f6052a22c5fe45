// Public functions: font handles, the default font, font data files, and
// drawing and measuring strings. Font handle -2 stands for the default font.
// Narrow strings are read in the character code of the font that draws them.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <windows.h>

namespace Harvo {

// Makes fonts into integer handles, sets them up, measures and draws strings with them, and lists
// or registers installed fonts. The usual path is to create a handle, adjust its settings, measure
// the text to place it, draw it and delete the handle. Creation settings and the default font are
// shared state: the settings must be in place before a font is made, and string calls without a
// handle depend on the current default font. Suffixes build the names: ToHandle picks the font, F
// takes float positions, W UTF-16 text, Len a counted length and Va a va_list.
struct BASEIMAGE;

// Font types: bit 0 edge, bit 1 anti-aliasing, bits 4-5 the supersampling grade.
const int HV_FONTTYPE_NORMAL = 0x00;
// Bit 0 only switches the edge on; how thick it is comes from the separate edgeSize argument of
// the creation calls.
const int HV_FONTTYPE_EDGE = 0x01;
// Bit 1 with a grade of 0 in bits 4-5. The larger anti-aliasing types keep this bit set, so (type
// & HV_FONTTYPE_ANTIALIASING) != 0 finds all of them, while a comparison with == finds this one
// alone.
const int HV_FONTTYPE_ANTIALIASING = 0x02;
// 3 is 1 | 2, the edge bit and the anti-aliasing bit together.
const int HV_FONTTYPE_ANTIALIASING_EDGE = 0x03;
// 0x12 is bit 1 plus grade 1: (0x12 >> 4) & 3 gives 1. The named grades 1, 2 and 3 stand for grids
// of 4, 8 and 16 a side, so a grade g means 2 to the power g + 1.
const int HV_FONTTYPE_ANTIALIASING_4X4 = 0x12;
// The same grade as 0x12 with bit 0 added. Masking with 0x30 gives 0x10 for both, so code that
// needs the grade alone has to mask off the edge bit.
const int HV_FONTTYPE_ANTIALIASING_EDGE_4X4 = 0x13;
// Grade 2: 0x22 >> 4 is 2, and 2 to the power 3 is 8.
const int HV_FONTTYPE_ANTIALIASING_8X8 = 0x22;
const int HV_FONTTYPE_ANTIALIASING_EDGE_8X8 = 0x23;
// Grade 3 sets both bits 4 and 5, the highest value the two-bit field can hold; a finer grid would
// need a further bit in the type.
const int HV_FONTTYPE_ANTIALIASING_16X16 = 0x32;
// 0x30 | 0x02 | 0x01, which sets every bit the type scheme uses.
const int HV_FONTTYPE_ANTIALIASING_EDGE_16X16 = 0x33;

// Where one character of a measured string went.
struct DRAW_CHAR_INFO {
    // The 14 bytes here and the two of TextBytes fill 16, so the four floats follow at offset 16
    // without padding and the structure takes 32 bytes. Another array size would move the fields
    // after it, and callers allocate arrays of this type, so they would have to be rebuilt
    // together with the library.
    char Text[14];
    // Counted in bytes, not characters: one character can take several bytes in a narrow code, for
    // instance three for a kana in UTF-8.
    uint16_t TextBytes;
    // The measuring calls take no drawing position, so this cannot include one: the caller adds
    // the x at which the string is to be drawn. A float keeps the fractions that a scaled
    // measurement can give, such as 7 pixels at a rate of 1.5 making 10.5.
    float DrawX;
    float DrawY;
    // The extent belongs to this one character; the extent of the whole string comes from the
    // width and size calls.
    float SizeX;
    float SizeY;
};

// ---- Creation. The handle, or -1; wanted is a handle value to reuse or -1.
int CreateFontHandle(const char* name, int size, int thickness, int type, int charSet, int edgeSize, int italic,
                     int wanted);
// Two integers of different meaning follow the name: first its length, then the font size. With a
// name of 5 bytes and a size of 24 the call starts (name, 5, 24, ...); leaving the length out
// shifts the arguments after it, and the call then fails to compile for want of one.
int CreateFontHandleLen(const char* name, size_t length, int size, int thickness, int type, int charSet, int edgeSize,
                        int italic, int wanted);
// Has no counted form beside it, so the name must end with a terminator. The arguments after the
// name are those of CreateFontHandle, in the same order.
int CreateFontHandleW(const wchar_t* name, int size, int thickness, int type, int charSet, int edgeSize, int italic,
                      int wanted);
// Deletes the handle (-2: the default font), as DisposeGraph does, whatever its kind; 0, or -1 for a handle that
// is not valid.
int DeleteFontHandle(int handle);
// 1 when the handle is a font whose load has finished successfully.
int IsFontHandleValid(int handle);
// 1 glyph cache in a texture, 0 in memory, -1 bad handle.
int CheckFontHandleTextureCache(int handle);
// Like CheckFontHandleTextureCache, takes nothing but the handle. The answer matters before
// writing into images: the memory-image drawers refuse a font with a texture cache, and the
// base-image drawers need one.
int QueryFontHandleTextureCache(int handle);
// 0, also for a bad handle.
int ResetFontHandleGlyphCache(int handle);
// Size, thickness, type and character set are not arguments here, unlike in CreateFontHandle; the
// edge size is the one property the caller passes. There is no wanted argument either, so a
// particular handle value cannot be asked for. A returned handle need not mean that loading is
// over: IsFontHandleValid gives 1 once it has finished successfully.
int CreateFontHandleFromDataFile(const char* path, int edgeSize);
// The length counts the path, not the data in the file; the edge size stays the last argument.
int CreateFontHandleFromDataFileLen(const char* path, size_t length, int edgeSize);
int CreateFontHandleFromDataFileW(const wchar_t* path, int edgeSize);
// The size is that of the image in bytes, held in an int, so an image above 2147483647 bytes
// cannot be passed. It replaces the path of the file forms; the edge size keeps its meaning.
int CreateFontHandleFromDataMemory(const void* image, int size, int edgeSize);
// Writes a font data file of a system font: image kind 0 (1 bit), 1 (4 bits) or 2 (8 bits); a null
// list writes every character the font has up to U+FFFF. 0 or -1.
int WriteFontDataFile(const char* path, const char* name, int size, int kind, int thickness, int italic, int charSet,
                      const char* list);
// Three separate texts meet here: path, face name and character list, and the first two are
// followed directly by their lengths. The image kind stands between size and thickness, and italic
// comes before the character set, which differs from the order in CreateFontHandle. These are
// plain ints, so arguments copied over in the other order still compile.
int WriteFontDataFileLen(const char* path, size_t pathLength, const char* name, size_t nameLength, int size,
                         int kind, int thickness, int italic, int charSet, const char* list, size_t listLength);

// ---- Creation settings for fonts made afterwards; 0.
int SetFontUseTextureCache(int flag);
// The choice of cache affects later fonts only, so a font that needs the other kind of cache has
// to be created again after the change. Callers that need both kinds can switch the setting
// between two creation calls.
int SetFontTextureCacheFlag(int flag);
// To change a creation setting for one font, read the old value with the matching getter, set the
// new one, create the font and put the old value back. Otherwise the new value also shapes fonts
// that unrelated code makes later.
int SetFontCacheTextureBitDepth(int depth);
// Counts characters, not bytes or pixels. GetFontHandleCacheCharCount asks an existing font, while
// GetFontCacheCharCount reads this setting, so the two can differ once the setting has changed.
int SetFontCacheCharCount(int count);
// Glyphs with premultiplied alpha have their colour already multiplied by coverage, so at half
// coverage white is stored as about 128 instead of 255. Blending must match: multiplying by alpha
// a second time darkens the glyph borders.
int SetFontCachePremultipliedAlpha(int flag);
int SetFontSizeAdjustFlag(int flag);
// The getters below include none for this flag, so code that switches it for a while has to
// remember the former value itself.
int SetFontForceAntiAlias(int flag);
// 0 body and edge, 1 body only, 2 edge only.
int SetFontRenderParts(int parts);
// This and the getters after it read the creation settings, not a font. Their values describe the
// next font to be made and say nothing sure about handles that exist already.
int GetFontCacheCharCount();
int GetFontCacheTextureBitDepth();
int GetFontUseTextureCache();
int GetFontTextureCacheFlag();
int GetFontCachePremultipliedAlpha();
int GetFontSizeAdjustFlag();
// Gives the codes of SetFontRenderParts: 0, 1 or 2 for both parts, the body or the edge. Compare
// with the code wanted, since a plain test for non-zero only tells that one of the parts is left
// out.
int GetFontRenderParts();

// ---- Per-handle settings; -1 on a bad handle.
int SetFontHandleCharSpacing(int spacing, int handle);
// Here the value comes first and the handle last; in the substitute calls below the handle comes
// first. Both are ints, so swapped arguments compile and address the wrong font.
int SetFontHandleLineSpacing(int spacing, int handle);
// -1 removes the setting.
int SetFontHandleCharCodeFormat(int code, int handle);
// Works on the default font and so takes no handle. The code set here decides how narrow text is
// read by the calls that draw or measure with that font, so strings must already be in that code
// when they are passed.
int SetDefaultFontCharCodeFormat(int code);
// *flag becomes 0 now and 1 when the handle ends.
int SetFontHandleDeleteFlag(int handle, int* flag);
// Adds a graph as the picture for a character of this font. The offsets move the picture and the
// advance sets the distance to the next character, so the picture's own width need not decide the
// spacing. Changes one handle; another font of the same face is a separate handle and needs its
// own call.
int AddCharImageToHandle(int handle, const char* text, int graph, int offsetX, int offsetY, int advance);
int AddCharImageToHandleLen(int handle, const char* text, size_t length, int graph, int offsetX, int offsetY,
                            int advance);
// Has no length argument, unlike the narrow Len form, so the text must be terminated.
int AddCharImageToHandleW(int handle, const wchar_t* text, int graph, int offsetX, int offsetY, int advance);
// Takes no graph: the handle and the character's text are enough to find the entry. Pass the same
// character, in the font's character code, that was given to AddCharImageToHandle.
int RemoveFontHandleSubstituteImage(int handle, const char* text);
int RemoveFontHandleSubstituteImageLen(int handle, const char* text, size_t length);
int RemoveFontHandleSubstituteImageW(int handle, const wchar_t* text);
// Both of the first two arguments are font handles, the font to extend first and the one that
// stands in second. Swapping them compiles and changes the wrong font.
int AddSubstituteFontToHandle(int handle, int substitute, int offsetX, int offsetY);
// Ends one pairing made by AddSubstituteFontToHandle and needs both handles of it, in the same
// order.
int RemoveFontHandleSubstituteFont(int handle, int substitute);

// ---- The default font; each 0.
int ChangeDefaultFontHandle(int handle);
// Takes the HV_FONTTYPE values. The default font is shared, so the change reaches all later text
// drawn without a handle; code that needs a look of its own is better served by its own handle.
int ChangeDefaultFontType(int type);
// The result is 0 in this group whatever happens, so it cannot tell whether the wanted face was
// found. GetDefaultFontName reads back what the default font is now.
int ChangeDefaultFontName(const char* name, int charSet);
int ChangeDefaultFontNameLen(const char* name, size_t length, int charSet);
int ChangeDefaultFontNameW(const wchar_t* name, int charSet);
// Changes in one call what the single setters around it change one at a time. The order is that of
// CreateFontHandle without the wanted argument at the end.
int ChangeDefaultFontSettings(const char* name, int size, int thickness, int type, int charSet, int edgeSize,
                              int italic);
int ChangeDefaultFontSettingsLen(const char* name, size_t length, int size, int thickness, int type, int charSet,
                                 int edgeSize, int italic);
int ChangeDefaultFontSettingsW(const wchar_t* name, int size, int thickness, int type, int charSet, int edgeSize,
                               int italic);
int ChangeDefaultFontSize(int size);
int ChangeDefaultFontThickness(int thickness);
// Spacing of the default font alone; fonts with a handle take theirs from
// SetFontHandleCharSpacing. Measure again after a change, since an extent measured before it no
// longer fits what is drawn.
int ChangeDefaultFontCharSpacing(int spacing);
int ChangeDefaultFontLineSpacing(int spacing);

// ---- Queries; -1 (null) on a bad handle. Null outputs are skipped.
int GetFontHandleBaseline(int handle);
// Forms with DefaultFont in the name take no handle and ask the font that handle -2 stands for.
// Fetch the value again after a ChangeDefaultFont call rather than keeping it.
int GetDefaultFontBaseline();
int GetFontHandleSize(int handle);
int GetDefaultFontSize();
int GetFontHandleEdgeSize(int handle);
int GetDefaultFontEdgeSize();
// The spacing can be set by the caller, so use this value and not the font size when advancing by
// hand from line to line.
int GetFontHandleLineSpacing(int handle);
int GetDefaultFontLineSpacing();
int GetFontHandleCharSpacing(int handle);
int GetDefaultFontCharSpacing();
int GetFontHandleCacheCharCount(int handle);
int GetDefaultFontCacheCharCount();
int GetFontHandleCellSize(int handle);
int GetDefaultFontCellSize();
// Null for a bad handle, so test the result before using it as a string. The text is const and
// belongs to the library: the caller must neither write to it nor free it.
const char* GetFontHandleName(int handle);
const char* GetDefaultFontName();
// Not for -2.
int GetFontHandleCharCode(int handle);
// The handle sits in the middle, after thickness, and the outputs continue behind it. The name
// buffer comes without a capacity, so the caller has to provide room for the whole face name and
// its terminator; pass null for the name when only the numbers are wanted.
int GetFontHandleSettings(char* name, int* size, int* thickness, int handle, int* type, int* charSet, int* edgeSize,
                          int* italic);
// The name buffer is in wchar_t units, two bytes each on Windows, so a buffer sized in bytes for
// the narrow form holds half as many units here.
int GetFontHandleSettingsW(wchar_t* name, int* size, int* thickness, int handle, int* type, int* charSet, int* edgeSize,
                           int* italic);
// Five separate results for one character: the offsets, the advance and the size of its picture.
// Advance and width are different things: the advance is the step to the next character, so adding
// up widths does not give the extent of a string.
int GetFontHandleCharMetrics(int handle, const char* text, int* offsetX, int* offsetY, int* advance, int* width,
                             int* height);
int GetFontHandleCharMetricsLen(int handle, const char* text, size_t length, int* offsetX, int* offsetY, int* advance,
                                int* width, int* height);
int GetFontHandleCharMetricsW(int handle, const wchar_t* text, int* offsetX, int* offsetY, int* advance, int* width,
                              int* height);
// The amount comes back through the pointer; the return value is the status and must not be added
// to a position. The two characters of the pair are passed as one string.
int GetKerningPair(const char* text, int* amount);
int GetKerningPairLen(const char* text, size_t length, int* amount);
// The handle is the last argument, behind the output pointer, while GetFontHandleCharMetrics takes
// it first. Kerning belongs to a font, so an amount found for one handle does not hold for
// another.
int GetKerningPairToHandle(const char* text, int* amount, int handle);
int GetKerningPairToHandleLen(const char* text, size_t length, int* amount, int handle);
int GetKerningPairToHandleW(const wchar_t* text, int* amount, int handle);
// 1 when the first character takes two or more bytes, 0 when one, -1 for a CHAR_SET outside 0 to 7 or no text.
int CheckMultiByteCharOfCharSet(const char* text, int charSet);

// ---- Measuring: the extent along the writing direction in pixels, or -1 for a bad font handle. Narrow
// text is read in the font's character code (GetFontHandleCharCode). The int length of the plain and
// ToHandle forms counts units of that code (bytes for the narrow codes), -1 reading to the terminator; the
// size_t length of the Len forms is the exact count of units, no terminator needed. The ToHandleW forms take
// two lengths in UTF-16 units: the 64-bit one when it is not 0, else the int one (-1 to the terminator); the
// W forms take the int one.
int MeasureStringWidth(const char* text, int length, int vertical);
// The length is in code units, not characters. Two kana are 6 bytes in UTF-8 and 4 in Shift_JIS
// but 2 units in UTF-16, so a length of 2 would stop inside the first character of the UTF-8 text.
int MeasureStringWidthToHandle(const char* text, int length, int handle, int vertical);
// Do not pass -1 here: size_t is unsigned, so -1 becomes the largest possible count instead of
// meaning "to the terminator". For terminated text use MeasureStringWidth with -1.
int MeasureStringWidthLen(const char* text, size_t length, int vertical);
int MeasureStringWidthToHandleLen(const char* text, size_t length, int handle, int vertical);
// The 64-bit length wins when it is not 0: (5, -1) measures 5 units and (0, -1) the whole text. A
// computed count that may be 0 must therefore go into both arguments, since 0 with -1 measures
// everything and not an empty string.
int MeasureStringWidthToHandleW(const wchar_t* text, uint64_t length64, int length, int handle, int vertical);
int MeasureStringWidthW(const wchar_t* text, int length, int vertical);
// Has no vertical argument, nor does any formatted measuring call. To measure formatted text that
// will be drawn vertically, format it into a buffer and pass that to MeasureStringWidth.
int MeasureFormattedStringWidth(const char* format, ...);
int MeasureFormattedStringWidthToHandle(int handle, const char* format, ...);
// Treat args as used up after the call: the standard leaves a va_list indeterminate once a called
// function has read from it. To measure and then draw with the same arguments, make a second list
// with va_copy first.
int MeasureFormattedStringWidthToHandleVa(int handle, const char* format, va_list args);
int MeasureFormattedStringWidthVa(const char* format, va_list args);
// The header has no wide form that takes a va_list. A variadic wrapper around wide text has to
// format into its own buffer and call MeasureStringWidthToHandleW.
int MeasureFormattedStringWidthToHandleW(int handle, const wchar_t* format, ...);
int MeasureFormattedStringWidthW(const wchar_t* format, ...);
// One rate is enough because the result is a single extent; the size and character calls take a
// rate for each axis. Use the rate that the drawing call will get, or the measured extent will not
// match the drawn text.
int MeasureScaledStringWidth(double rateX, const char* text, int length, int vertical);
int MeasureScaledStringWidthToHandle(double rateX, const char* text, int length, int handle, int vertical);
int MeasureScaledStringWidthLen(double rateX, const char* text, size_t length, int vertical);
int MeasureScaledStringWidthToHandleLen(double rateX, const char* text, size_t length, int handle, int vertical);
// The rule for the two lengths is that of MeasureStringWidthToHandleW; the rate in front does not
// change it.
int MeasureScaledStringWidthToHandleW(double rateX, const wchar_t* text, uint64_t length64, int length, int handle,
                                      int vertical);
int MeasureScaledStringWidthW(double rateX, const wchar_t* text, int length, int vertical);
int MeasureScaledFormattedStringWidth(double rateX, const char* format, ...);
// The rate comes before the handle here, and the handle before the format, since the format has to
// be the last named argument.
int MeasureScaledFormattedStringWidthToHandle(double rateX, int handle, const char* format, ...);
int MeasureScaledFormattedStringWidthToHandleVa(double rateX, int handle, const char* format, va_list args);
int MeasureScaledFormattedStringWidthVa(double rateX, const char* format, va_list args);
int MeasureScaledFormattedStringWidthToHandleW(double rateX, int handle, const wchar_t* format, ...);
int MeasureScaledFormattedStringWidthW(double rateX, const wchar_t* format, ...);
// Width, height and line count come back through the three pointers, which stand before the text.
// Use this and not the width call for text of several lines or when the box needs a height, for
// example to centre it: x = (screen width - width) / 2.
int MeasureStringSize(int* width, int* height, int* lines, const char* text, int length, int vertical);
int MeasureStringSizeToHandle(int* width, int* height, int* lines, const char* text, int length, int handle,
                              int vertical);
int MeasureStringSizeLen(int* width, int* height, int* lines, const char* text, size_t length, int vertical);
int MeasureStringSizeToHandleLen(int* width, int* height, int* lines, const char* text, size_t length, int handle,
                                 int vertical);
// Has no W form for the default font beside it; pass -2 as the handle to measure wide text with
// that font.
int MeasureStringSizeToHandleW(int* width, int* height, int* lines, const wchar_t* text, uint64_t length64, int length,
                               int handle, int vertical);
// The format follows the three outputs directly. A percent sign in it starts a conversion, so
// finished text that may hold one belongs in MeasureStringSize, which reads no conversions.
int MeasureFormattedStringSize(int* width, int* height, int* lines, const char* format, ...);
int MeasureFormattedStringSizeToHandle(int* width, int* height, int* lines, int handle, const char* format, ...);
int MeasureFormattedStringSizeToHandleVa(int* width, int* height, int* lines, int handle, const char* format,
                                         va_list args);
int MeasureFormattedStringSizeVa(int* width, int* height, int* lines, const char* format, va_list args);
// Both rates are needed since width and height are scaled separately: a string of 100 by 20 pixels
// measures about 200 by 20 with the rates 2.0 and 1.0.
int MeasureScaledStringSize(int* width, int* height, int* lines, double rateX, double rateY, const char* text,
                            int length, int vertical);
int MeasureScaledStringSizeToHandle(int* width, int* height, int* lines, double rateX, double rateY, const char* text,
                                    int length, int handle, int vertical);
int MeasureScaledStringSizeLen(int* width, int* height, int* lines, double rateX, double rateY, const char* text,
                               size_t length, int vertical);
int MeasureScaledStringSizeToHandleLen(int* width, int* height, int* lines, double rateX, double rateY,
                                       const char* text, size_t length, int handle, int vertical);
int MeasureScaledStringSizeToHandleW(int* width, int* height, int* lines, double rateX, double rateY,
                                     const wchar_t* text, uint64_t length64, int length, int handle, int vertical);
int MeasureScaledFormattedStringSize(int* width, int* height, int* lines, double rateX, double rateY,
                                     const char* format, ...);
int MeasureScaledFormattedStringSizeToHandle(int* width, int* height, int* lines, double rateX, double rateY,
                                             int handle, const char* format, ...);
// Six arguments come before the format, with both rates ahead of the handle. The int handle would
// convert silently to double if it were put among them.
int MeasureScaledFormattedStringSizeToHandleVa(int* width, int* height, int* lines, double rateX, double rateY,
                                               int handle, const char* format, va_list args);
int MeasureScaledFormattedStringSizeVa(int* width, int* height, int* lines, double rateX, double rateY,
                                       const char* format, va_list args);
// The caller owns the array and states its capacity next to it. The capacity concerns the output
// and the length the input, so the two are independent: the length is in code units, and a
// character that takes several units does not need as many entries.
int MeasureStringCharInfo(DRAW_CHAR_INFO* info, size_t capacity, const char* text, int length, int vertical);
int MeasureStringCharInfoToHandle(DRAW_CHAR_INFO* info, size_t capacity, const char* text, int length, int handle,
                                  int vertical);
int MeasureStringCharInfoLen(DRAW_CHAR_INFO* info, size_t capacity, const char* text, size_t length, int vertical);
int MeasureStringCharInfoToHandleLen(DRAW_CHAR_INFO* info, size_t capacity, const char* text, size_t length, int handle,
                                     int vertical);
// Wide text, yet the Text field of the entries is still an array of char, so do not copy it as if
// it held wchar_t units.
int MeasureStringCharInfoToHandleW(DRAW_CHAR_INFO* info, size_t capacity, const wchar_t* text, uint64_t length64,
                                   int length, int handle, int vertical);
// How many characters the finished text has is known only after formatting, so choose the capacity
// for the longest result and not for the length of the format string.
int MeasureFormattedStringCharInfo(DRAW_CHAR_INFO* info, size_t capacity, const char* format, ...);
int MeasureFormattedStringCharInfoToHandle(DRAW_CHAR_INFO* info, size_t capacity, int handle, const char* format, ...);
int MeasureFormattedStringCharInfoToHandleVa(DRAW_CHAR_INFO* info, size_t capacity, int handle, const char* format,
                                             va_list args);
int MeasureFormattedStringCharInfoVa(DRAW_CHAR_INFO* info, size_t capacity, const char* format, va_list args);
// The rates follow the array and its capacity. Pass those of the drawing call, since the positions
// written are for text scaled in this way and do not fit the unscaled string.
int MeasureScaledStringCharInfo(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY, const char* text,
                                int length, int vertical);
int MeasureScaledStringCharInfoToHandle(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY,
                                        const char* text, int length, int handle, int vertical);
int MeasureScaledStringCharInfoLen(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY, const char* text,
                                   size_t length, int vertical);
int MeasureScaledStringCharInfoToHandleLen(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY,
                                           const char* text, size_t length, int handle, int vertical);
// Takes both the array's capacity and the two text lengths: capacity is for the output, length64
// and length are for the text, with length64 deciding unless it is 0.
int MeasureScaledStringCharInfoToHandleW(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY,
                                         const wchar_t* text, uint64_t length64, int length, int handle, int vertical);
int MeasureScaledFormattedStringCharInfo(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY,
                                         const char* format, ...);
int MeasureScaledFormattedStringCharInfoToHandle(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY,
                                                 int handle, const char* format, ...);
int MeasureScaledFormattedStringCharInfoToHandleVa(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY,
                                                   int handle, const char* format, va_list args);
// Measures with the default font, and its va_list cannot be read again afterwards without a
// va_copy made before the call.
int MeasureScaledFormattedStringCharInfoVa(DRAW_CHAR_INFO* info, size_t capacity, double rateX, double rateY,
                                           const char* format, va_list args);

// ---- Drawing strings: 0, or -1 on failure (a bad font handle). Narrow text is read in the code of the font
// that draws it (GetFontHandleCharCode; the default font takes the narrow code at start-up). The Len forms
// take the text's length in units of that code (bytes for the narrow codes), the W forms in UTF-16 units; a
// length of 0 draws nothing.
int RenderStringToHandleW(int x, int y, const wchar_t* text, size_t length, unsigned int color, int handle,
                          unsigned int edgeColor, int vertical);
// Takes the position as floats so that text can move by less than a pixel between frames; the int
// form can only step by whole pixels. The remaining arguments are those of RenderStringToHandleW.
int RenderStringToHandleFW(float x, float y, const wchar_t* text, size_t length, unsigned int color, int handle,
                           unsigned int edgeColor, int vertical);
// The rates come between the position and the text. Measure with MeasureScaledStringSizeToHandleW
// and the same rates to learn the room the result takes.
int RenderScaledStringToHandleW(int x, int y, double rateX, double rateY, const wchar_t* text, size_t length,
                                unsigned int color, int handle, unsigned int edgeColor, int vertical);
int RenderScaledStringToHandleFW(float x, float y, double rateX, double rateY, const wchar_t* text, size_t length,
                                 unsigned int color, int handle, unsigned int edgeColor, int vertical);
// Takes terminated text and has no length; RenderStringLen is the counted form. The edge colour
// matters only for a font whose type has the edge bit, but it must be passed all the same.
int RenderString(int x, int y, const char* text, unsigned int color, unsigned int edgeColor);
int RenderStringF(float x, float y, const char* text, unsigned int color, unsigned int edgeColor);
// The direction lies in the name because the calls for the default font have no vertical argument.
// When measuring for this call, pass a non-zero vertical so that the layout is the same.
int RenderVerticalString(int x, int y, const char* text, unsigned int color, unsigned int edgeColor);
int RenderVerticalStringF(float x, float y, const char* text, unsigned int color, unsigned int edgeColor);
// The handle stands between the two colours, and vertical comes last. Colours and handle are all
// integers that convert to one another, so a wrong order compiles and shows up as a failed call or
// wrong colours.
int RenderStringToHandle(int x, int y, const char* text, unsigned int color, int handle, unsigned int edgeColor,
                         int vertical);
int RenderStringToHandleF(float x, float y, const char* text, unsigned int color, int handle, unsigned int edgeColor,
                          int vertical);
// Needs no vertical argument, as the name fixes the direction; RenderStringToHandle takes the
// direction as a flag, which suits code that chooses it at run time.
int RenderVerticalStringToHandle(int x, int y, const char* text, unsigned int color, int handle,
                                 unsigned int edgeColor);
int RenderVerticalStringToHandleF(float x, float y, const char* text, unsigned int color, int handle,
                                  unsigned int edgeColor);
// The length follows the text, before the colour. Use it to draw part of a longer buffer, and cut
// between characters: a count that ends inside a multi-byte character leaves an incomplete one at
// the end.
int RenderStringLen(int x, int y, const char* text, size_t length, unsigned int color, unsigned int edgeColor);
int RenderStringLenF(float x, float y, const char* text, size_t length, unsigned int color, unsigned int edgeColor);
int RenderVerticalStringLen(int x, int y, const char* text, size_t length, unsigned int color, unsigned int edgeColor);
int RenderVerticalStringLenF(float x, float y, const char* text, size_t length, unsigned int color,
                             unsigned int edgeColor);
int RenderStringToHandleLen(int x, int y, const char* text, size_t length, unsigned int color, int handle,
                            unsigned int edgeColor, int vertical);
int RenderStringToHandleLenF(float x, float y, const char* text, size_t length, unsigned int color, int handle,
                             unsigned int edgeColor, int vertical);
int RenderVerticalStringToHandleLen(int x, int y, const char* text, size_t length, unsigned int color, int handle,
                                    unsigned int edgeColor);
int RenderVerticalStringToHandleLenF(float x, float y, const char* text, size_t length, unsigned int color, int handle,
                                     unsigned int edgeColor);
// Wide text always comes with its length here, as there is no form that reads to the terminator.
// Pass wcslen(text) for a whole string; -1 would turn into a huge unsigned count. A character
// outside the basic plane counts as two units.
int RenderStringW(int x, int y, const wchar_t* text, size_t length, unsigned int color, unsigned int edgeColor);
int RenderStringFW(float x, float y, const wchar_t* text, size_t length, unsigned int color, unsigned int edgeColor);
int RenderVerticalStringToHandleW(int x, int y, const wchar_t* text, size_t length, unsigned int color, int handle,
                                  unsigned int edgeColor);
int RenderVerticalStringToHandleFW(float x, float y, const wchar_t* text, size_t length, unsigned int color, int handle,
                                   unsigned int edgeColor);
int RenderVerticalStringW(int x, int y, const wchar_t* text, size_t length, unsigned int color, unsigned int edgeColor);
int RenderVerticalStringFW(float x, float y, const wchar_t* text, size_t length, unsigned int color,
                           unsigned int edgeColor);
// Rates of 1.0 keep the size, and the axes are independent: 2.0 and 1.0 give letters twice as wide
// and no taller. Glyphs are made for the font's own size, so for text that stays large a font
// created at that size looks sharper than a high rate.
int RenderScaledString(int x, int y, double rateX, double rateY, const char* text, unsigned int color,
                       unsigned int edgeColor);
int RenderScaledStringF(float x, float y, double rateX, double rateY, const char* text, unsigned int color,
                        unsigned int edgeColor);
int RenderScaledVerticalString(int x, int y, double rateX, double rateY, const char* text, unsigned int color,
                               unsigned int edgeColor);
int RenderScaledVerticalStringF(float x, float y, double rateX, double rateY, const char* text, unsigned int color,
                                unsigned int edgeColor);
// Scaling is a matter of the call and not of the handle, so one font can be drawn at several sizes
// without changing its settings.
int RenderScaledStringToHandle(int x, int y, double rateX, double rateY, const char* text, unsigned int color,
                               int handle, unsigned int edgeColor, int vertical);
int RenderScaledStringToHandleF(float x, float y, double rateX, double rateY, const char* text, unsigned int color,
                                int handle, unsigned int edgeColor, int vertical);
int RenderScaledVerticalStringToHandle(int x, int y, double rateX, double rateY, const char* text, unsigned int color,
                                       int handle, unsigned int edgeColor);
int RenderScaledVerticalStringToHandleF(float x, float y, double rateX, double rateY, const char* text,
                                        unsigned int color, int handle, unsigned int edgeColor);
int RenderScaledStringLen(int x, int y, double rateX, double rateY, const char* text, size_t length, unsigned int color,
                          unsigned int edgeColor);
int RenderScaledStringLenF(float x, float y, double rateX, double rateY, const char* text, size_t length,
                           unsigned int color, unsigned int edgeColor);
int RenderScaledVerticalStringLen(int x, int y, double rateX, double rateY, const char* text, size_t length,
                                  unsigned int color, unsigned int edgeColor);
int RenderScaledVerticalStringLenF(float x, float y, double rateX, double rateY, const char* text, size_t length,
                                   unsigned int color, unsigned int edgeColor);
int RenderScaledStringToHandleLen(int x, int y, double rateX, double rateY, const char* text, size_t length,
                                  unsigned int color, int handle, unsigned int edgeColor, int vertical);
int RenderScaledStringToHandleLenF(float x, float y, double rateX, double rateY, const char* text, size_t length,
                                   unsigned int color, int handle, unsigned int edgeColor, int vertical);
int RenderScaledVerticalStringToHandleLen(int x, int y, double rateX, double rateY, const char* text, size_t length,
                                          unsigned int color, int handle, unsigned int edgeColor);
int RenderScaledVerticalStringToHandleLenF(float x, float y, double rateX, double rateY, const char* text,
                                           size_t length, unsigned int color, int handle, unsigned int edgeColor);
// The length follows the text as in RenderStringW, with the two rates added before them.
int RenderScaledStringW(int x, int y, double rateX, double rateY, const wchar_t* text, size_t length,
                        unsigned int color, unsigned int edgeColor);
int RenderScaledStringFW(float x, float y, double rateX, double rateY, const wchar_t* text, size_t length,
                         unsigned int color, unsigned int edgeColor);
int RenderScaledVerticalStringToHandleW(int x, int y, double rateX, double rateY, const wchar_t* text, size_t length,
                                        unsigned int color, int handle, unsigned int edgeColor);
int RenderScaledVerticalStringToHandleFW(float x, float y, double rateX, double rateY, const wchar_t* text,
                                         size_t length, unsigned int color, int handle, unsigned int edgeColor);
int RenderScaledVerticalStringW(int x, int y, double rateX, double rateY, const wchar_t* text, size_t length,
                                unsigned int color, unsigned int edgeColor);
int RenderScaledVerticalStringFW(float x, float y, double rateX, double rateY, const wchar_t* text, size_t length,
                                 unsigned int color, unsigned int edgeColor);

// ---- Four-corner strings: the upright string's top-left, top-right, bottom-right and bottom-left
// land on corners 1 to 4. -1 in the software renderer.
int RenderQuadStringToHandleW(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned int color,
                              int handle, unsigned int edgeColor, int vertical, const wchar_t* text, size_t length);
// The text and its length come last, after the four corners and the styling, unlike in
// RenderStringToHandleW where they follow the position.
int RenderQuadStringToHandleFW(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                               unsigned int color, int handle, unsigned int edgeColor, int vertical,
                               const wchar_t* text, size_t length);
// Corners go clockwise from the top-left. For a box of 100 by 20 at (10, 10) they are (10, 10),
// (110, 10), (110, 30), (10, 30). Exchanging 1 with 2 and 3 with 4 mirrors the text left to right;
// exchanging only 3 and 4 crosses the sides.
int RenderQuadStringToHandle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned int color,
                             int handle, unsigned int edgeColor, int vertical, const char* text);
int RenderQuadStringToHandleF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                              unsigned int color, int handle, unsigned int edgeColor, int vertical, const char* text);
int RenderQuadStringToHandleLen(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned int color,
                                int handle, unsigned int edgeColor, int vertical, const char* text, size_t length);
int RenderQuadStringToHandleLenF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                 unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                 const char* text, size_t length);
// Uses the default font, so the handle between the two colours falls away and the edge colour
// directly follows the colour. The string is fitted to the corners, so measure it first when its
// proportions should be kept.
int RenderQuadString(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned int color,
                     unsigned int edgeColor, int vertical, const char* text);
int RenderQuadStringF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      unsigned int color, unsigned int edgeColor, int vertical, const char* text);
int RenderQuadStringLen(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned int color,
                        unsigned int edgeColor, int vertical, const char* text, size_t length);
int RenderQuadStringLenF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                         unsigned int color, unsigned int edgeColor, int vertical, const char* text, size_t length);
int RenderQuadStringW(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned int color,
                      unsigned int edgeColor, int vertical, const wchar_t* text, size_t length);
int RenderQuadStringFW(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                       unsigned int color, unsigned int edgeColor, int vertical, const wchar_t* text, size_t length);

// ---- Rotated strings: the point (centerX, centerY) of the upright string, scaled by the rates,
// lands on (x, y) and the string turns about it by the angle in radians (clockwise on the screen).
int RenderRotatedStringToHandleW(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                 double angle, unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                 const wchar_t* text, size_t length);
// Both rates, the centre and the angle are doubles even though the position is float. The centre
// is a point of the string and the position a point of the target; mixing them up moves the string
// as well as its turning point.
int RenderRotatedStringToHandleFW(float x, float y, double rateX, double rateY, double centerX, double centerY,
                                  double angle, unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                  const wchar_t* text, size_t length);
// With rates of 1, a centre of (50, 10) on (320, 240) puts the top-left at (270, 230) for an angle
// of 0. A quarter turn, about 1.5708, carries the offset (-50, -10) to (10, -50), so the top-left
// lands on (330, 190).
int RenderRotatedStringToHandle(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                double angle, unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                const char* text);
int RenderRotatedStringToHandleF(float x, float y, double rateX, double rateY, double centerX, double centerY,
                                 double angle, unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                 const char* text);
int RenderRotatedStringToHandleLen(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                   double angle, unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                   const char* text, size_t length);
int RenderRotatedStringToHandleLenF(float x, float y, double rateX, double rateY, double centerX, double centerY,
                                    double angle, unsigned int color, int handle, unsigned int edgeColor,
                                    int vertical, const char* text, size_t length);
// To turn text about its middle at rates of 1, take half the width and half the height from
// MeasureStringSize as the centre. With a centre of (0, 0) it turns about its top-left.
int RenderRotatedString(int x, int y, double rateX, double rateY, double centerX, double centerY, double angle,
                        unsigned int color, unsigned int edgeColor, int vertical, const char* text);
int RenderRotatedStringF(float x, float y, double rateX, double rateY, double centerX, double centerY, double angle,
                         unsigned int color, unsigned int edgeColor, int vertical, const char* text);
// The length counts code units of the default font's character code and is the last argument,
// after the text.
int RenderRotatedStringLen(int x, int y, double rateX, double rateY, double centerX, double centerY, double angle,
                           unsigned int color, unsigned int edgeColor, int vertical, const char* text, size_t length);
int RenderRotatedStringLenF(float x, float y, double rateX, double rateY, double centerX, double centerY,
                            double angle, unsigned int color, unsigned int edgeColor, int vertical, const char* text,
                            size_t length);
int RenderRotatedStringW(int x, int y, double rateX, double rateY, double centerX, double centerY, double angle,
                         unsigned int color, unsigned int edgeColor, int vertical, const wchar_t* text, size_t length);
int RenderRotatedStringFW(float x, float y, double rateX, double rateY, double centerX, double centerY, double angle,
                          unsigned int color, unsigned int edgeColor, int vertical, const wchar_t* text,
                          size_t length);

// ---- Numbers; the label is drawn before "=".
int RenderInteger(int x, int y, int value, int radix, unsigned int color, unsigned int edgeColor);
// The radix stands between value and colour, so 255 gives the digits 255 in radix 10 and ff in
// radix 16. The handle goes between the colours, as in RenderStringToHandle.
int RenderIntegerToHandle(int x, int y, int value, int radix, unsigned int color, int handle, unsigned int edgeColor);
// The value is a double and digits an int directly behind it, before the colour. Leaving digits
// out would shift the colour into its place, which the compiler reports only because an argument
// is then missing.
int RenderReal(int x, int y, double value, int digits, unsigned int color, unsigned int edgeColor);
int RenderRealToHandle(int x, int y, double value, int digits, unsigned int color, int handle, unsigned int edgeColor);
// Saves formatting for simple readouts: the label, "=" and the number are drawn as one line. The
// label is narrow text and so is read in the default font's character code.
int RenderLabeledInteger(int x, int y, const char* label, int value, int radix, unsigned int color,
                         unsigned int edgeColor);
int RenderLabeledIntegerToHandle(int x, int y, const char* label, int value, int radix, unsigned int color, int handle,
                                 unsigned int edgeColor);
// The label is terminated wide text without a length, unlike the text of RenderStringToHandleW,
// which is followed by its count.
int RenderLabeledIntegerToHandleW(int x, int y, const wchar_t* label, int value, int radix, unsigned int color,
                                  int handle, unsigned int edgeColor);
int RenderLabeledIntegerW(int x, int y, const wchar_t* label, int value, int radix, unsigned int color,
                          unsigned int edgeColor);
int RenderLabeledReal(int x, int y, const char* label, double value, int digits, unsigned int color,
                      unsigned int edgeColor);
int RenderLabeledRealToHandle(int x, int y, const char* label, double value, int digits, unsigned int color, int handle,
                              unsigned int edgeColor);
// The value keeps its double type here and the label is wide; the handle and edge colour follow
// the order of the integer form.
int RenderLabeledRealToHandleW(int x, int y, const wchar_t* label, double value, int digits, unsigned int color,
                               int handle, unsigned int edgeColor);
int RenderLabeledRealW(int x, int y, const wchar_t* label, double value, int digits, unsigned int color,
                       unsigned int edgeColor);

// ---- printf-style drawing: the formatted text goes to the string drawers above.
int RenderFormattedString(int x, int y, unsigned int color, const char* format, ...);
// The colour comes before the format, whereas RenderString has it after the text, because a
// variadic call needs the format as its last named argument. The Va form keeps that order so that
// a wrapper can forward its arguments unchanged.
int RenderFormattedStringVa(int x, int y, unsigned int color, const char* format, va_list args);
int RenderFormattedStringF(float x, float y, unsigned int color, const char* format, ...);
int RenderFormattedStringFVa(float x, float y, unsigned int color, const char* format, va_list args);
// Without an edge colour argument; for a font with an edge, RenderFormattedStringWithEdgeToHandle
// lets the caller choose it.
int RenderFormattedStringToHandle(int x, int y, unsigned int color, int handle, const char* format, ...);
int RenderFormattedStringToHandleVa(int x, int y, unsigned int color, int handle, const char* format, va_list args);
int RenderFormattedStringToHandleF(float x, float y, unsigned int color, int handle, const char* format, ...);
int RenderFormattedStringToHandleFVa(float x, float y, unsigned int color, int handle, const char* format,
                                     va_list args);
// The edge colour needs a name of its own for the call: placed after the format it would count as
// one of the values to be formatted.
int RenderFormattedStringWithEdge(int x, int y, unsigned int color, unsigned int edgeColor, const char* format, ...);
int RenderFormattedStringWithEdgeVa(int x, int y, unsigned int color, unsigned int edgeColor, const char* format,
                                    va_list args);
int RenderFormattedStringWithEdgeF(float x, float y, unsigned int color, unsigned int edgeColor, const char* format,
                                   ...);
int RenderFormattedStringWithEdgeFVa(float x, float y, unsigned int color, unsigned int edgeColor, const char* format,
                                     va_list args);
// The edge colour comes before the handle here, the reverse of RenderStringToHandle, which takes
// colour, handle, edge colour. Both orders compile because the types convert, so check it when
// changing a call from one form to the other.
int RenderFormattedStringWithEdgeToHandle(int x, int y, unsigned int color, unsigned int edgeColor, int handle,
                                          const char* format, ...);
int RenderFormattedStringWithEdgeToHandleVa(int x, int y, unsigned int color, unsigned int edgeColor, int handle,
                                            const char* format, va_list args);
int RenderFormattedStringWithEdgeToHandleF(float x, float y, unsigned int color, unsigned int edgeColor, int handle,
                                           const char* format, ...);
int RenderFormattedStringWithEdgeToHandleFVa(float x, float y, unsigned int color, unsigned int edgeColor, int handle,
                                             const char* format, va_list args);
// Wide formatted drawing has no form with an edge colour in the upright and scaled families. To
// choose one, format into a buffer and pass it to RenderStringToHandleW with its length.
int RenderFormattedStringW(int x, int y, unsigned int color, const wchar_t* format, ...);
int RenderFormattedStringFW(float x, float y, unsigned int color, const wchar_t* format, ...);
int RenderFormattedStringToHandleW(int x, int y, unsigned int color, int handle, const wchar_t* format, ...);
int RenderFormattedStringToHandleFW(float x, float y, unsigned int color, int handle, const wchar_t* format, ...);
// The vertical forms repeat the horizontal ones with the same arguments, and the direction again
// lies in the name. No formatted measuring call takes a direction, so the extent has to be
// measured from text formatted beforehand.
int RenderFormattedVerticalString(int x, int y, unsigned int color, const char* format, ...);
int RenderFormattedVerticalStringVa(int x, int y, unsigned int color, const char* format, va_list args);
int RenderFormattedVerticalStringF(float x, float y, unsigned int color, const char* format, ...);
int RenderFormattedVerticalStringFVa(float x, float y, unsigned int color, const char* format, va_list args);
int RenderFormattedVerticalStringToHandle(int x, int y, unsigned int color, int handle, const char* format, ...);
int RenderFormattedVerticalStringToHandleVa(int x, int y, unsigned int color, int handle, const char* format,
                                            va_list args);
int RenderFormattedVerticalStringToHandleF(float x, float y, unsigned int color, int handle, const char* format, ...);
int RenderFormattedVerticalStringToHandleFVa(float x, float y, unsigned int color, int handle, const char* format,
                                             va_list args);
int RenderFormattedVerticalStringWithEdge(int x, int y, unsigned int color, unsigned int edgeColor, const char* format,
                                          ...);
int RenderFormattedVerticalStringWithEdgeVa(int x, int y, unsigned int color, unsigned int edgeColor,
                                            const char* format, va_list args);
int RenderFormattedVerticalStringWithEdgeF(float x, float y, unsigned int color, unsigned int edgeColor,
                                           const char* format, ...);
int RenderFormattedVerticalStringWithEdgeFVa(float x, float y, unsigned int color, unsigned int edgeColor,
                                             const char* format, va_list args);
// Keeps the order of the horizontal WithEdgeToHandle form, edge colour before handle.
int RenderFormattedVerticalStringWithEdgeToHandle(int x, int y, unsigned int color, unsigned int edgeColor, int handle,
                                                  const char* format, ...);
int RenderFormattedVerticalStringWithEdgeToHandleVa(int x, int y, unsigned int color, unsigned int edgeColor,
                                                    int handle, const char* format, va_list args);
int RenderFormattedVerticalStringWithEdgeToHandleF(float x, float y, unsigned int color, unsigned int edgeColor,
                                                   int handle, const char* format, ...);
int RenderFormattedVerticalStringWithEdgeToHandleFVa(float x, float y, unsigned int color, unsigned int edgeColor,
                                                     int handle, const char* format, va_list args);
int RenderFormattedVerticalStringW(int x, int y, unsigned int color, const wchar_t* format, ...);
int RenderFormattedVerticalStringFW(float x, float y, unsigned int color, const wchar_t* format, ...);
int RenderFormattedVerticalStringToHandleW(int x, int y, unsigned int color, int handle, const wchar_t* format, ...);
int RenderFormattedVerticalStringToHandleFW(float x, float y, unsigned int color, int handle, const wchar_t* format,
                                            ...);


// ---- Formatted scaled, four-corner and rotated strings.
int RenderFormattedScaledString(int x, int y, double rateX, double rateY, unsigned int color, const char* format, ...);
// The order is position, rates, colour, format. An int passed for a rate converts to double, so 2
// works like 2.0, but an integer division such as 1 / 2 has already become 0 before the
// conversion.
int RenderFormattedScaledStringVa(int x, int y, double rateX, double rateY, unsigned int color, const char* format,
                                  va_list args);
int RenderFormattedScaledStringToHandle(int x, int y, double rateX, double rateY, unsigned int color, int handle,
                                        const char* format, ...);
int RenderFormattedScaledStringToHandleVa(int x, int y, double rateX, double rateY, unsigned int color, int handle,
                                          const char* format, va_list args);
int RenderFormattedScaledStringWithEdge(int x, int y, double rateX, double rateY, unsigned int color,
                                        unsigned int edgeColor, const char* format, ...);
int RenderFormattedScaledStringWithEdgeVa(int x, int y, double rateX, double rateY, unsigned int color,
                                          unsigned int edgeColor, const char* format, va_list args);
// Colour, edge colour, handle, as in the unscaled WithEdge forms; the rates stay directly behind
// the position.
int RenderFormattedScaledStringWithEdgeToHandle(int x, int y, double rateX, double rateY, unsigned int color,
                                                unsigned int edgeColor, int handle, const char* format, ...);
int RenderFormattedScaledStringWithEdgeToHandleVa(int x, int y, double rateX, double rateY, unsigned int color,
                                                  unsigned int edgeColor, int handle, const char* format, va_list args);
int RenderFormattedScaledStringF(float x, float y, double rateX, double rateY, unsigned int color, const char* format,
                                 ...);
int RenderFormattedScaledStringFVa(float x, float y, double rateX, double rateY, unsigned int color, const char* format,
                                   va_list args);
int RenderFormattedScaledStringToHandleF(float x, float y, double rateX, double rateY, unsigned int color, int handle,
                                         const char* format, ...);
int RenderFormattedScaledStringToHandleFVa(float x, float y, double rateX, double rateY, unsigned int color, int handle,
                                           const char* format, va_list args);
int RenderFormattedScaledStringWithEdgeF(float x, float y, double rateX, double rateY, unsigned int color,
                                         unsigned int edgeColor, const char* format, ...);
int RenderFormattedScaledStringWithEdgeFVa(float x, float y, double rateX, double rateY, unsigned int color,
                                           unsigned int edgeColor, const char* format, va_list args);
// Position as float but rates as double. In the values after the format, a float is promoted to
// double by the language, so the same conversion serves both.
int RenderFormattedScaledStringWithEdgeToHandleF(float x, float y, double rateX, double rateY, unsigned int color,
                                                 unsigned int edgeColor, int handle, const char* format, ...);
int RenderFormattedScaledStringWithEdgeToHandleFVa(float x, float y, double rateX, double rateY, unsigned int color,
                                                   unsigned int edgeColor, int handle, const char* format,
                                                   va_list args);
// The format is wide and must be terminated. Its values are not checked against the conversions by
// the function's signature, so a mismatch in type or number is undefined behaviour and not a
// compile error.
int RenderFormattedScaledStringW(int x, int y, double rateX, double rateY, unsigned int color, const wchar_t* format,
                                 ...);
int RenderFormattedScaledStringToHandleW(int x, int y, double rateX, double rateY, unsigned int color, int handle,
                                         const wchar_t* format, ...);
int RenderFormattedScaledStringFW(float x, float y, double rateX, double rateY, unsigned int color,
                                  const wchar_t* format, ...);
int RenderFormattedScaledStringToHandleFW(float x, float y, double rateX, double rateY, unsigned int color, int handle,
                                          const wchar_t* format, ...);
int RenderFormattedScaledVerticalString(int x, int y, double rateX, double rateY, unsigned int color,
                                        const char* format, ...);
int RenderFormattedScaledVerticalStringVa(int x, int y, double rateX, double rateY, unsigned int color,
                                          const char* format, va_list args);
int RenderFormattedScaledVerticalStringToHandle(int x, int y, double rateX, double rateY, unsigned int color,
                                                int handle, const char* format, ...);
int RenderFormattedScaledVerticalStringToHandleVa(int x, int y, double rateX, double rateY, unsigned int color,
                                                  int handle, const char* format, va_list args);
int RenderFormattedScaledVerticalStringWithEdge(int x, int y, double rateX, double rateY, unsigned int color,
                                                unsigned int edgeColor, const char* format, ...);
int RenderFormattedScaledVerticalStringWithEdgeVa(int x, int y, double rateX, double rateY, unsigned int color,
                                                  unsigned int edgeColor, const char* format, va_list args);
int RenderFormattedScaledVerticalStringWithEdgeToHandle(int x, int y, double rateX, double rateY, unsigned int color,
                                                        unsigned int edgeColor, int handle, const char* format, ...);
// The longest of the scaled vertical forms: edge colour before handle, then the format and the
// list, which is spent after the call.
int RenderFormattedScaledVerticalStringWithEdgeToHandleVa(int x, int y, double rateX, double rateY, unsigned int color,
                                                          unsigned int edgeColor, int handle, const char* format,
                                                          va_list args);
int RenderFormattedScaledVerticalStringF(float x, float y, double rateX, double rateY, unsigned int color,
                                         const char* format, ...);
int RenderFormattedScaledVerticalStringFVa(float x, float y, double rateX, double rateY, unsigned int color,
                                           const char* format, va_list args);
int RenderFormattedScaledVerticalStringToHandleF(float x, float y, double rateX, double rateY, unsigned int color,
                                                 int handle, const char* format, ...);
int RenderFormattedScaledVerticalStringToHandleFVa(float x, float y, double rateX, double rateY, unsigned int color,
                                                   int handle, const char* format, va_list args);
int RenderFormattedScaledVerticalStringWithEdgeF(float x, float y, double rateX, double rateY, unsigned int color,
                                                 unsigned int edgeColor, const char* format, ...);
int RenderFormattedScaledVerticalStringWithEdgeFVa(float x, float y, double rateX, double rateY, unsigned int color,
                                                   unsigned int edgeColor, const char* format, va_list args);
int RenderFormattedScaledVerticalStringWithEdgeToHandleF(float x, float y, double rateX, double rateY,
                                                         unsigned int color, unsigned int edgeColor, int handle,
                                                         const char* format, ...);
int RenderFormattedScaledVerticalStringWithEdgeToHandleFVa(float x, float y, double rateX, double rateY,
                                                           unsigned int color, unsigned int edgeColor, int handle,
                                                           const char* format, va_list args);
int RenderFormattedScaledVerticalStringW(int x, int y, double rateX, double rateY, unsigned int color,
                                         const wchar_t* format, ...);
int RenderFormattedScaledVerticalStringToHandleW(int x, int y, double rateX, double rateY, unsigned int color,
                                                 int handle, const wchar_t* format, ...);
int RenderFormattedScaledVerticalStringFW(float x, float y, double rateX, double rateY, unsigned int color,
                                          const wchar_t* format, ...);
int RenderFormattedScaledVerticalStringToHandleFW(float x, float y, double rateX, double rateY, unsigned int color,
                                                  int handle, const wchar_t* format, ...);
// Four-corner and rotated formatted strings take the edge colour and a vertical flag in the basic
// form, so these families need no WithEdge or Vertical names. Like the plain four-corner drawers,
// they give -1 in the software renderer.
int RenderFormattedQuadString(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned int color,
                              unsigned int edgeColor, int vertical, const char* format, ...);
int RenderFormattedQuadStringVa(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned int color,
                                unsigned int edgeColor, int vertical, const char* format, va_list args);
int RenderFormattedQuadStringW(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned int color,
                               unsigned int edgeColor, int vertical, const wchar_t* format, ...);
// The handle comes before the edge colour again, as in RenderQuadStringToHandle and unlike in the
// WithEdgeToHandle forms above.
int RenderFormattedQuadStringToHandle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                                      unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                      const char* format, ...);
int RenderFormattedQuadStringToHandleVa(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                                        unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                        const char* format, va_list args);
int RenderFormattedQuadStringToHandleW(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                                       unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                       const wchar_t* format, ...);
int RenderFormattedQuadStringF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                               unsigned int color, unsigned int edgeColor, int vertical, const char* format, ...);
// Formatted text changes its length with the values, yet the corners stay fixed, so a longer
// result is squeezed into the same shape. Compute the corners from a measured width when the
// letters should keep their proportions.
int RenderFormattedQuadStringFVa(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                 unsigned int color, unsigned int edgeColor, int vertical, const char* format,
                                 va_list args);
int RenderFormattedQuadStringFW(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                unsigned int color, unsigned int edgeColor, int vertical, const wchar_t* format, ...);
int RenderFormattedQuadStringToHandleF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                       unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                       const char* format, ...);
int RenderFormattedQuadStringToHandleFVa(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                         unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                         const char* format, va_list args);
int RenderFormattedQuadStringToHandleFW(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                        unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                        const wchar_t* format, ...);
// The centre is fixed before the text is formatted. When the length of the result varies, format
// and measure first, or the string turns about a point that is no longer its middle.
int RenderFormattedRotatedString(int x, int y, double rateX, double rateY, double centerX, double centerY, double angle,
                                 unsigned int color, unsigned int edgeColor, int vertical, const char* format, ...);
int RenderFormattedRotatedStringVa(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                   double angle, unsigned int color, unsigned int edgeColor, int vertical,
                                   const char* format, va_list args);
int RenderFormattedRotatedStringW(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                  double angle, unsigned int color, unsigned int edgeColor, int vertical,
                                  const wchar_t* format, ...);
int RenderFormattedRotatedStringToHandle(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                         double angle, unsigned int color, int handle, unsigned int edgeColor,
                                         int vertical, const char* format, ...);
int RenderFormattedRotatedStringToHandleVa(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                           double angle, unsigned int color, int handle, unsigned int edgeColor,
                                           int vertical, const char* format, va_list args);
// Wide format, with the handle between colour and edge colour and the vertical flag just before
// the format.
int RenderFormattedRotatedStringToHandleW(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                          double angle, unsigned int color, int handle, unsigned int edgeColor,
                                          int vertical, const wchar_t* format, ...);
int RenderFormattedRotatedStringF(float x, float y, double rateX, double rateY, double centerX, double centerY,
                                  double angle, unsigned int color, unsigned int edgeColor, int vertical,
                                  const char* format, ...);
int RenderFormattedRotatedStringFVa(float x, float y, double rateX, double rateY, double centerX, double centerY,
                                    double angle, unsigned int color, unsigned int edgeColor, int vertical,
                                    const char* format, va_list args);
int RenderFormattedRotatedStringFW(float x, float y, double rateX, double rateY, double centerX, double centerY,
                                   double angle, unsigned int color, unsigned int edgeColor, int vertical,
                                   const wchar_t* format, ...);
int RenderFormattedRotatedStringToHandleF(float x, float y, double rateX, double rateY, double centerX, double centerY,
                                          double angle, unsigned int color, int handle, unsigned int edgeColor,
                                          int vertical, const char* format, ...);
// Angle in radians as in the unformatted form; degrees have to be multiplied by pi / 180 first, so
// that 90 becomes about 1.5708.
int RenderFormattedRotatedStringToHandleFVa(float x, float y, double rateX, double rateY, double centerX,
                                            double centerY, double angle, unsigned int color, int handle,
                                            unsigned int edgeColor, int vertical, const char* format, va_list args);
int RenderFormattedRotatedStringToHandleFW(float x, float y, double rateX, double rateY, double centerX, double centerY,
                                           double angle, unsigned int color, int handle, unsigned int edgeColor,
                                           int vertical, const wchar_t* format, ...);

// ---- Strings written into images the caller describes. The memory-image forms take a font without a
// texture cache and store or blend the colours (pixel values of the image's format) into 8-, 16- or
// 32-bit pixels inside the clip (null = the whole image); they give the last line's extent along the
// writing direction and the whole extent in outSize (two ints, may be null; left as it was by a call
// that lays nothing out). The base-image forms copy a texture-cache font's glyphs (white with coverage in
// alpha) converted to the image's format, and an edged font's edges into the edge image of the same size
// (may be null); 0. Both -1 on failure.
int RenderStringOnMemoryImageToHandle(int x, int y, const char* text, unsigned int color, unsigned int edgeColor,
                                      const BASEIMAGE* image, const RECT* clip, int handle, int vertical,
                                      int* outSize);
// The const on the image covers the description, not the pixels it points to, which this call
// writes. The colours must already be pixel values of that image's format, so a colour prepared
// for the screen is wrong for an image with another format.
int RenderStringOnMemoryImageToHandleLen(int x, int y, const char* text, size_t length, unsigned int color,
                                         unsigned int edgeColor, const BASEIMAGE* image, const RECT* clip, int handle,
                                         int vertical, int* outSize);
// The UTF-16 body of both: length in units, -1 = to the terminator; 0 for a null or empty string.
int Font_RenderStringToMemoryImageW(int x, int y, const wchar_t* text, int length, uint32_t color, uint32_t edgeColor,
                                    const BASEIMAGE* image, const RECT* clip, int handle, int vertical, int* outSize);
// Uses the default font, which must have a texture cache, the opposite of what the memory-image
// forms need. There is no colour argument: glyphs arrive white with their coverage in alpha, and
// any tint has to come later, when the image is drawn.
int RenderStringOnBaseImage(int x, int y, const char* text, BASEIMAGE* image, BASEIMAGE* edgeImage, int vertical);
int RenderStringOnBaseImageLen(int x, int y, const char* text, size_t length, BASEIMAGE* image, BASEIMAGE* edgeImage,
                               int vertical);
// The length is an int here and not the size_t of the Len form beside it.
int RenderStringOnBaseImageW(int x, int y, const wchar_t* text, int length, BASEIMAGE* image, BASEIMAGE* edgeImage,
                             int vertical);
// Body and edge go into two images so that each can be tinted separately when drawn. Both take the
// same position, which is why the edge image has to match the first in size.
int RenderStringOnBaseImageToHandle(int x, int y, const char* text, BASEIMAGE* image, BASEIMAGE* edgeImage, int handle,
                                    int vertical);
int RenderStringOnBaseImageToHandleLen(int x, int y, const char* text, size_t length, BASEIMAGE* image,
                                       BASEIMAGE* edgeImage, int handle, int vertical);
int RenderStringOnBaseImageToHandleW(int x, int y, const wchar_t* text, int length, BASEIMAGE* image,
                                     BASEIMAGE* edgeImage, int handle, int vertical);

// ---- Installed fonts. Lists hold entries of 64 units (W forms) or 64 bytes in the char code setting;
// at most capacity names are written (none for 0) and the result is the number found, stopping at
// the capacity when it is not 0; -1 on failure. Names beginning with '@' (vertical variants) are left out.
int ListFontNames(char* list, int capacity, int japaneseOnly);
// Each name takes 64 units, so room for 10 names is 640 wchar_t, or 1280 bytes on Windows, against
// 640 bytes for the narrow form. Name number i starts at list + i * 64.
int ListFontNamesW(wchar_t* list, int capacity, int japaneseOnly);
// Call once with a capacity of 0 to get the count, allocate count * 64 and call again. In the
// second call a result equal to the capacity may mean that more fonts exist, since the search
// stops there.
int ListFontNamesByCharSet(char* list, int capacity, int charSet);
int ListFontNamesByCharSetW(wchar_t* list, int capacity, int charSet);
// Here the list is the output and faceName the input that narrows the search; both are char
// pointers, and only the const on faceName tells them apart.
int ListFontNamesByName(char* list, int capacity, const char* faceName, int charSet);
int ListFontNamesByNameLen(char* list, int capacity, const char* faceName, size_t length, int charSet);
int ListFontNamesByNameW(wchar_t* list, int capacity, const wchar_t* faceName, int charSet);
// 1 when a font of the face exists in the charset, else 0.
int IsFontInstalled(const char* faceName, int charSet);
// The length belongs to the face name; the character set remains the last argument. The answer is
// for the pair of face and character set, so 0 for one set does not rule the face out for another.
int IsFontInstalledLen(const char* faceName, size_t length, int charSet);
int IsFontInstalledW(const wchar_t* faceName, int charSet);

// ---- Font files made available to this process; null on failure. The memory image may be freed once
// registered.
HANDLE RegisterFontFile(const char* path);
// Returns a Windows HANDLE and not one of the int font handles. Registering only makes the face
// available; a font still has to be created from it by name, so register before CreateFontHandle.
HANDLE RegisterFontFileLen(const char* path, size_t length);
HANDLE RegisterFontFileW(const wchar_t* path);
// Failure is null, not INVALID_HANDLE_VALUE. Keep the returned value, because
// UnregisterFontFromMemory needs it to take the font away again.
HANDLE RegisterFontFromMemory(const void* image, int size);
// 0, or -1 when the handle is refused.
int UnregisterFontFromMemory(HANDLE resource);

} // namespace Harvo
