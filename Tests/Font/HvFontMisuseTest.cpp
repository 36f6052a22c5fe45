// Caller misuse of the font and text functions: stale, foreign, forged and
// out-of-range font handles given to every function that takes one, lengths
// and capacities outside the string, and character and unit positions outside
// the text. Each call must give its documented failure result, write nothing
// through its outputs, keep no memory and leave the valid objects alone.
#include "HvTestHandles.h"
#include "HvFontTestSupport.h"

#include "HvBaseImage.h"
#include "HvHandle.h"
#include "HvMemory.h"
#include "HvTestGuarded.h"

#include <climits>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <string>
#include <vector>

using namespace Harvo;
using HarvoTest::ForgedHandle;

namespace {

// Calls the font and text functions with bad handles, lengths and positions, and checks that they
// fail or clamp as expected without stray writes or kept memory. Tables pair a call, wrapped in a
// lambda, with its expected result, or with a reference run of the same call. The FontMisuse
// fixture holds two live fonts, a graph, a memory image and a list of bad handle values; RunRows
// crosses a table with that list. Outputs are filled with this marker byte beforehand, so any
// write shows up when they are compared. Text that must not be overread sits in guarded memory.
const unsigned char UNTOUCHED = 0xA5;

// What a call may write through, and the valid objects it is given besides the bad handle.
struct CALL {
    // Rows share these integers by index and use at most the first six. A row that needs more than
    // eight outputs would have to enlarge the array.
    int Ints[8];
    char Name[512];
    wchar_t WName[512];
    DRAW_CHAR_INFO Info[4];
    // Graph, Font and Image are valid, so a row that passes them beside h can fail because of h
    // alone.
    int Graph;
    int Font;
    BASEIMAGE* Image;
};

// The lambdas capture nothing, which lets them turn into plain function pointers. A row can
// therefore use just h, s and constants.
struct HANDLE_ROW {
    // Filled with the source text of the call, so a failure message shows the exact arguments.
    const char* Call;
    // Usually -1. The two rows with 0 are the validity query, where 0 means no, and the glyph
    // cache reset, which returns 0 for a bad handle too.
    int Failure;
    int (*Run)(int h, CALL& s);
};

// One row: the call as written, its failure result and the call on handle h.
#define ROW(failure, ...) \
    {#__VA_ARGS__, failure, []([[maybe_unused]] int h, [[maybe_unused]] CALL& s) { return __VA_ARGS__; }}

// A row of an argument-list form: the call sees the format f and the argument list a of 7.
#define VA_ROW(failure, ...) ROW(failure, WithVa([&](auto f, va_list a) { return __VA_ARGS__; }, "%d", 7))

// Calls f with the format and an argument list of the further arguments.
template <typename F, typename C>
int WithVa(F f, const C* format, ...)
{
    // The list is good for one pass, so f must hand it on once. The result is held in a variable
    // so that va_end runs before the return.
    va_list args;
    va_start(args, format);
    int result = f(format, args);
    va_end(args);
    return result;
}

// Settings and queries that need nothing but the handle and a plain value. Functions that return a
// pointer do not fit the int result and are checked in the test itself.
const HANDLE_ROW HANDLE_ROWS[] = {
    ROW(0, IsFontHandleValid(h)),
    ROW(-1, CheckFontHandleTextureCache(h)),
    ROW(-1, QueryFontHandleTextureCache(h)),
    ROW(0, ResetFontHandleGlyphCache(h)),
    ROW(-1, SetFontHandleCharSpacing(1, h)),
    ROW(-1, SetFontHandleLineSpacing(1, h)),
    ROW(-1, SetFontHandleCharCodeFormat(65001, h)),
    ROW(-1, SetFontHandleDeleteFlag(h, s.Ints + 0)),
    ROW(-1, GetFontHandleBaseline(h)),
    ROW(-1, GetFontHandleSize(h)),
    ROW(-1, GetFontHandleEdgeSize(h)),
    ROW(-1, GetFontHandleLineSpacing(h)),
    ROW(-1, GetFontHandleCharSpacing(h)),
    ROW(-1, GetFontHandleCacheCharCount(h)),
    ROW(-1, GetFontHandleCellSize(h)),
    ROW(-1, GetFontHandleCharCode(h)),
};

// The bad value stands for the font being changed, while the graph and the substitute are live.
// The reverse case, a bad value as the substitute, succeeds and has its own test.
const HANDLE_ROW SUBSTITUTE_ROWS[] = {
    ROW(-1, AddCharImageToHandle(h, "Ab", s.Graph, 0, 0, 8)),
    ROW(-1, AddCharImageToHandleLen(h, "Ab", 2, s.Graph, 0, 0, 8)),
    ROW(-1, AddCharImageToHandleW(h, L"Ab", s.Graph, 0, 0, 8)),
    ROW(-1, RemoveFontHandleSubstituteImage(h, "Ab")),
    ROW(-1, RemoveFontHandleSubstituteImageLen(h, "Ab", 2)),
    ROW(-1, RemoveFontHandleSubstituteImageW(h, L"Ab")),
    ROW(-1, AddSubstituteFontToHandle(h, s.Font, 0, 0)),
    ROW(-1, RemoveFontHandleSubstituteFont(h, s.Font)),
};

// Every row passes real output pointers rather than null, so a function that fills its outputs
// before it checks the handle is caught by the comparison in RunRows. The handle's place varies:
// first, fourth or last.
const HANDLE_ROW CHARACTER_ROWS[] = {
    ROW(-1, GetFontHandleSettings(s.Name, s.Ints + 0, s.Ints + 1, h, s.Ints + 2, s.Ints + 3, s.Ints + 4, s.Ints + 5)),
    ROW(-1, GetFontHandleSettingsW(s.WName, s.Ints + 0, s.Ints + 1, h, s.Ints + 2, s.Ints + 3, s.Ints + 4, s.Ints + 5)),
    ROW(-1, GetFontHandleCharMetrics(h, "Ab", s.Ints + 0, s.Ints + 1, s.Ints + 2, s.Ints + 3, s.Ints + 4)),
    ROW(-1, GetFontHandleCharMetricsLen(h, "Ab", 2, s.Ints + 0, s.Ints + 1, s.Ints + 2, s.Ints + 3, s.Ints + 4)),
    ROW(-1, GetFontHandleCharMetricsW(h, L"Ab", s.Ints + 0, s.Ints + 1, s.Ints + 2, s.Ints + 3, s.Ints + 4)),
    ROW(-1, GetKerningPairToHandle("Ab", s.Ints + 0, h)),
    ROW(-1, GetKerningPairToHandleLen("Ab", 2, s.Ints + 0, h)),
    ROW(-1, GetKerningPairToHandleW(L"Ab", s.Ints + 0, h)),
};

// Unscaled and scaled widths by terminated, exact-length, wide and printf-style forms. The Va rows
// go through WithVa, because an argument list can be made only inside a variadic function.
const HANDLE_ROW WIDTH_ROWS[] = {
    ROW(-1, MeasureStringWidthToHandle("Ab", -1, h, 0)),
    ROW(-1, MeasureStringWidthToHandleLen("Ab", 2, h, 0)),
    ROW(-1, MeasureStringWidthToHandleW(L"Ab", 0, -1, h, 0)),
    ROW(-1, MeasureFormattedStringWidthToHandle(h, "%d", 7)),
    VA_ROW(-1, MeasureFormattedStringWidthToHandleVa(h, f, a)),
    ROW(-1, MeasureFormattedStringWidthToHandleW(h, L"%d", 7)),
    ROW(-1, MeasureScaledStringWidthToHandle(1.0, "Ab", -1, h, 0)),
    ROW(-1, MeasureScaledStringWidthToHandleLen(1.0, "Ab", 2, h, 0)),
    ROW(-1, MeasureScaledStringWidthToHandleW(1.0, L"Ab", 0, -1, h, 0)),
    ROW(-1, MeasureScaledFormattedStringWidthToHandle(1.0, h, "%d", 7)),
    VA_ROW(-1, MeasureScaledFormattedStringWidthToHandleVa(1.0, h, f, a)),
    ROW(-1, MeasureScaledFormattedStringWidthToHandleW(1.0, h, L"%d", 7)),
};

// The three outputs must keep their marker bytes when the handle is bad. That differs from a live
// font that refuses scaling for want of a texture cache, where the height and line count become 0.
const HANDLE_ROW SIZE_ROWS[] = {
    ROW(-1, MeasureStringSizeToHandle(s.Ints + 0, s.Ints + 1, s.Ints + 2, "Ab", -1, h, 0)),
    ROW(-1, MeasureStringSizeToHandleLen(s.Ints + 0, s.Ints + 1, s.Ints + 2, "Ab", 2, h, 0)),
    ROW(-1, MeasureStringSizeToHandleW(s.Ints + 0, s.Ints + 1, s.Ints + 2, L"Ab", 0, -1, h, 0)),
    ROW(-1, MeasureFormattedStringSizeToHandle(s.Ints + 0, s.Ints + 1, s.Ints + 2, h, "%d", 7)),
    VA_ROW(-1, MeasureFormattedStringSizeToHandleVa(s.Ints + 0, s.Ints + 1, s.Ints + 2, h, f, a)),
    ROW(-1, MeasureScaledStringSizeToHandle(s.Ints + 0, s.Ints + 1, s.Ints + 2, 1.0, 1.0, "Ab", -1, h, 0)),
    ROW(-1, MeasureScaledStringSizeToHandleLen(s.Ints + 0, s.Ints + 1, s.Ints + 2, 1.0, 1.0, "Ab", 2, h, 0)),
    ROW(-1, MeasureScaledStringSizeToHandleW(s.Ints + 0, s.Ints + 1, s.Ints + 2, 1.0, 1.0, L"Ab", 0, -1, h, 0)),
    ROW(-1, MeasureScaledFormattedStringSizeToHandle(s.Ints + 0, s.Ints + 1, s.Ints + 2, 1.0, 1.0, h, "%d", 7)),
    VA_ROW(-1, MeasureScaledFormattedStringSizeToHandleVa(s.Ints + 0, s.Ints + 1, s.Ints + 2, 1.0, 1.0, h, f, a)),
};

// The capacity of 4 matches the Info array in CALL, so a function that did write records would
// stay inside it and be reported by the comparison, not by a crash.
const HANDLE_ROW CHAR_INFO_ROWS[] = {
    ROW(-1, MeasureStringCharInfoToHandle(s.Info, 4, "Ab", -1, h, 0)),
    ROW(-1, MeasureStringCharInfoToHandleLen(s.Info, 4, "Ab", 2, h, 0)),
    ROW(-1, MeasureStringCharInfoToHandleW(s.Info, 4, L"Ab", 0, -1, h, 0)),
    ROW(-1, MeasureFormattedStringCharInfoToHandle(s.Info, 4, h, "%d", 7)),
    ROW(-1,
        WithVa([&](auto f, va_list a) { return MeasureFormattedStringCharInfoToHandleVa(s.Info, 4, h, f, a); }, "%d",
               7)),
    ROW(-1, MeasureScaledStringCharInfoToHandle(s.Info, 4, 1.0, 1.0, "Ab", -1, h, 0)),
    ROW(-1, MeasureScaledStringCharInfoToHandleLen(s.Info, 4, 1.0, 1.0, "Ab", 2, h, 0)),
    ROW(-1, MeasureScaledStringCharInfoToHandleW(s.Info, 4, 1.0, 1.0, L"Ab", 0, -1, h, 0)),
    ROW(-1, MeasureScaledFormattedStringCharInfoToHandle(s.Info, 4, 1.0, 1.0, h, "%d", 7)),
    VA_ROW(-1, MeasureScaledFormattedStringCharInfoToHandleVa(s.Info, 4, 1.0, 1.0, h, f, a)),
};

// No row here names s.Image, so the return value, the block count and the unchanged CALL are what
// judge these calls. Integer and float coordinates, scaling, vertical writing and the length forms
// are separate functions and need a row each.
const HANDLE_ROW STRING_ROWS[] = {
    ROW(-1, RenderStringToHandleW(0, 0, L"Ab", 2, 0xFFFFFFFFu, h, 0u, 0)),
    ROW(-1, RenderStringToHandleFW(0.0f, 0.0f, L"Ab", 2, 0xFFFFFFFFu, h, 0u, 0)),
    ROW(-1, RenderScaledStringToHandleW(0, 0, 1.0, 1.0, L"Ab", 2, 0xFFFFFFFFu, h, 0u, 0)),
    ROW(-1, RenderScaledStringToHandleFW(0.0f, 0.0f, 1.0, 1.0, L"Ab", 2, 0xFFFFFFFFu, h, 0u, 0)),
    ROW(-1, RenderStringToHandle(0, 0, "Ab", 0xFFFFFFFFu, h, 0u, 0)),
    ROW(-1, RenderStringToHandleF(0.0f, 0.0f, "Ab", 0xFFFFFFFFu, h, 0u, 0)),
    ROW(-1, RenderVerticalStringToHandle(0, 0, "Ab", 0xFFFFFFFFu, h, 0u)),
    ROW(-1, RenderVerticalStringToHandleF(0.0f, 0.0f, "Ab", 0xFFFFFFFFu, h, 0u)),
    ROW(-1, RenderStringToHandleLen(0, 0, "Ab", 2, 0xFFFFFFFFu, h, 0u, 0)),
    ROW(-1, RenderStringToHandleLenF(0.0f, 0.0f, "Ab", 2, 0xFFFFFFFFu, h, 0u, 0)),
    ROW(-1, RenderVerticalStringToHandleLen(0, 0, "Ab", 2, 0xFFFFFFFFu, h, 0u)),
    ROW(-1, RenderVerticalStringToHandleLenF(0.0f, 0.0f, "Ab", 2, 0xFFFFFFFFu, h, 0u)),
    ROW(-1, RenderVerticalStringToHandleW(0, 0, L"Ab", 2, 0xFFFFFFFFu, h, 0u)),
    ROW(-1, RenderVerticalStringToHandleFW(0.0f, 0.0f, L"Ab", 2, 0xFFFFFFFFu, h, 0u)),
    ROW(-1, RenderScaledStringToHandle(0, 0, 1.0, 1.0, "Ab", 0xFFFFFFFFu, h, 0u, 0)),
    ROW(-1, RenderScaledStringToHandleF(0.0f, 0.0f, 1.0, 1.0, "Ab", 0xFFFFFFFFu, h, 0u, 0)),
    ROW(-1, RenderScaledVerticalStringToHandle(0, 0, 1.0, 1.0, "Ab", 0xFFFFFFFFu, h, 0u)),
    ROW(-1, RenderScaledVerticalStringToHandleF(0.0f, 0.0f, 1.0, 1.0, "Ab", 0xFFFFFFFFu, h, 0u)),
    ROW(-1, RenderScaledStringToHandleLen(0, 0, 1.0, 1.0, "Ab", 2, 0xFFFFFFFFu, h, 0u, 0)),
    ROW(-1, RenderScaledStringToHandleLenF(0.0f, 0.0f, 1.0, 1.0, "Ab", 2, 0xFFFFFFFFu, h, 0u, 0)),
    ROW(-1, RenderScaledVerticalStringToHandleLen(0, 0, 1.0, 1.0, "Ab", 2, 0xFFFFFFFFu, h, 0u)),
    ROW(-1, RenderScaledVerticalStringToHandleLenF(0.0f, 0.0f, 1.0, 1.0, "Ab", 2, 0xFFFFFFFFu, h, 0u)),
    ROW(-1, RenderScaledVerticalStringToHandleW(0, 0, 1.0, 1.0, L"Ab", 2, 0xFFFFFFFFu, h, 0u)),
    ROW(-1, RenderScaledVerticalStringToHandleFW(0.0f, 0.0f, 1.0, 1.0, L"Ab", 2, 0xFFFFFFFFu, h, 0u)),
};

// The corners all lie at the origin and the text comes last in the argument list. The empty quad
// must not turn the bad handle into a success.
const HANDLE_ROW QUAD_ROTATED_ROWS[] = {
    ROW(-1, RenderQuadStringToHandleW(0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu, h, 0u, 0, L"Ab", 2)),
    ROW(-1,
        RenderQuadStringToHandleFW(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, h, 0u, 0, L"Ab", 2)),
    ROW(-1, RenderQuadStringToHandle(0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu, h, 0u, 0, "Ab")),
    ROW(-1, RenderQuadStringToHandleF(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, h, 0u, 0, "Ab")),
    ROW(-1, RenderQuadStringToHandleLen(0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu, h, 0u, 0, "Ab", 2)),
    ROW(-1,
        RenderQuadStringToHandleLenF(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, h, 0u, 0, "Ab", 2)),
    ROW(-1, RenderRotatedStringToHandleW(0, 0, 1.0, 1.0, 0.0, 0.0, 0.0, 0xFFFFFFFFu, h, 0u, 0, L"Ab", 2)),
    ROW(-1, RenderRotatedStringToHandleFW(0.0f, 0.0f, 1.0, 1.0, 0.0, 0.0, 0.0, 0xFFFFFFFFu, h, 0u, 0, L"Ab", 2)),
    ROW(-1, RenderRotatedStringToHandle(0, 0, 1.0, 1.0, 0.0, 0.0, 0.0, 0xFFFFFFFFu, h, 0u, 0, "Ab")),
    ROW(-1, RenderRotatedStringToHandleF(0.0f, 0.0f, 1.0, 1.0, 0.0, 0.0, 0.0, 0xFFFFFFFFu, h, 0u, 0, "Ab")),
    ROW(-1, RenderRotatedStringToHandleLen(0, 0, 1.0, 1.0, 0.0, 0.0, 0.0, 0xFFFFFFFFu, h, 0u, 0, "Ab", 2)),
    ROW(-1, RenderRotatedStringToHandleLenF(0.0f, 0.0f, 1.0, 1.0, 0.0, 0.0, 0.0, 0xFFFFFFFFu, h, 0u, 0, "Ab", 2)),
};

// The value drawn is 0 in each row, with and without a label. The calls must still report the
// handle and leave no block allocated.
const HANDLE_ROW NUMBER_ROWS[] = {
    ROW(-1, RenderIntegerToHandle(0, 0, 0, 10, 0xFFFFFFFFu, h, 0u)),
    ROW(-1, RenderRealToHandle(0, 0, 0.0, 2, 0xFFFFFFFFu, h, 0u)),
    ROW(-1, RenderLabeledIntegerToHandle(0, 0, "Ab", 0, 10, 0xFFFFFFFFu, h, 0u)),
    ROW(-1, RenderLabeledIntegerToHandleW(0, 0, L"Ab", 0, 10, 0xFFFFFFFFu, h, 0u)),
    ROW(-1, RenderLabeledRealToHandle(0, 0, "Ab", 0.0, 2, 0xFFFFFFFFu, h, 0u)),
    ROW(-1, RenderLabeledRealToHandleW(0, 0, L"Ab", 0.0, 2, 0xFFFFFFFFu, h, 0u)),
};

// Each variadic narrow form is followed by its Va twin, so both ways in are checked. The wide
// forms are called directly and have no Va row here.
const HANDLE_ROW FORMATTED_ROWS[] = {
    ROW(-1, RenderFormattedStringToHandle(0, 0, 0xFFFFFFFFu, h, "%d", 7)),
    ROW(-1,
        WithVa([&](auto f, va_list a) { return RenderFormattedStringToHandleVa(0, 0, 0xFFFFFFFFu, h, f, a); }, "%d",
               7)),
    ROW(-1, RenderFormattedStringToHandleF(0.0f, 0.0f, 0xFFFFFFFFu, h, "%d", 7)),
    VA_ROW(-1, RenderFormattedStringToHandleFVa(0.0f, 0.0f, 0xFFFFFFFFu, h, f, a)),
    ROW(-1, RenderFormattedStringWithEdgeToHandle(0, 0, 0xFFFFFFFFu, 0u, h, "%d", 7)),
    VA_ROW(-1, RenderFormattedStringWithEdgeToHandleVa(0, 0, 0xFFFFFFFFu, 0u, h, f, a)),
    ROW(-1, RenderFormattedStringWithEdgeToHandleF(0.0f, 0.0f, 0xFFFFFFFFu, 0u, h, "%d", 7)),
    VA_ROW(-1, RenderFormattedStringWithEdgeToHandleFVa(0.0f, 0.0f, 0xFFFFFFFFu, 0u, h, f, a)),
    ROW(-1, RenderFormattedStringToHandleW(0, 0, 0xFFFFFFFFu, h, L"%d", 7)),
    ROW(-1, RenderFormattedStringToHandleFW(0.0f, 0.0f, 0xFFFFFFFFu, h, L"%d", 7)),
    ROW(-1, RenderFormattedVerticalStringToHandle(0, 0, 0xFFFFFFFFu, h, "%d", 7)),
    VA_ROW(-1, RenderFormattedVerticalStringToHandleVa(0, 0, 0xFFFFFFFFu, h, f, a)),
    ROW(-1, RenderFormattedVerticalStringToHandleF(0.0f, 0.0f, 0xFFFFFFFFu, h, "%d", 7)),
    VA_ROW(-1, RenderFormattedVerticalStringToHandleFVa(0.0f, 0.0f, 0xFFFFFFFFu, h, f, a)),
    ROW(-1, RenderFormattedVerticalStringWithEdgeToHandle(0, 0, 0xFFFFFFFFu, 0u, h, "%d", 7)),
    VA_ROW(-1, RenderFormattedVerticalStringWithEdgeToHandleVa(0, 0, 0xFFFFFFFFu, 0u, h, f, a)),
    ROW(-1, RenderFormattedVerticalStringWithEdgeToHandleF(0.0f, 0.0f, 0xFFFFFFFFu, 0u, h, "%d", 7)),
    VA_ROW(-1, RenderFormattedVerticalStringWithEdgeToHandleFVa(0.0f, 0.0f, 0xFFFFFFFFu, 0u, h, f, a)),
    ROW(-1, RenderFormattedVerticalStringToHandleW(0, 0, 0xFFFFFFFFu, h, L"%d", 7)),
    ROW(-1, RenderFormattedVerticalStringToHandleFW(0.0f, 0.0f, 0xFFFFFFFFu, h, L"%d", 7)),
    ROW(-1, RenderFormattedScaledStringToHandle(0, 0, 1.0, 1.0, 0xFFFFFFFFu, h, "%d", 7)),
    VA_ROW(-1, RenderFormattedScaledStringToHandleVa(0, 0, 1.0, 1.0, 0xFFFFFFFFu, h, f, a)),
    ROW(-1, RenderFormattedScaledStringWithEdgeToHandle(0, 0, 1.0, 1.0, 0xFFFFFFFFu, 0u, h, "%d", 7)),
    VA_ROW(-1, RenderFormattedScaledStringWithEdgeToHandleVa(0, 0, 1.0, 1.0, 0xFFFFFFFFu, 0u, h, f, a)),
    ROW(-1, RenderFormattedScaledStringToHandleF(0.0f, 0.0f, 1.0, 1.0, 0xFFFFFFFFu, h, "%d", 7)),
    VA_ROW(-1, RenderFormattedScaledStringToHandleFVa(0.0f, 0.0f, 1.0, 1.0, 0xFFFFFFFFu, h, f, a)),
    ROW(-1, RenderFormattedScaledStringWithEdgeToHandleF(0.0f, 0.0f, 1.0, 1.0, 0xFFFFFFFFu, 0u, h, "%d", 7)),
    VA_ROW(-1, RenderFormattedScaledStringWithEdgeToHandleFVa(0.0f, 0.0f, 1.0, 1.0, 0xFFFFFFFFu, 0u, h, f, a)),
    ROW(-1, RenderFormattedScaledStringToHandleW(0, 0, 1.0, 1.0, 0xFFFFFFFFu, h, L"%d", 7)),
    ROW(-1, RenderFormattedScaledStringToHandleFW(0.0f, 0.0f, 1.0, 1.0, 0xFFFFFFFFu, h, L"%d", 7)),
    ROW(-1, RenderFormattedScaledVerticalStringToHandle(0, 0, 1.0, 1.0, 0xFFFFFFFFu, h, "%d", 7)),
    VA_ROW(-1, RenderFormattedScaledVerticalStringToHandleVa(0, 0, 1.0, 1.0, 0xFFFFFFFFu, h, f, a)),
    ROW(-1, RenderFormattedScaledVerticalStringWithEdgeToHandle(0, 0, 1.0, 1.0, 0xFFFFFFFFu, 0u, h, "%d", 7)),
    VA_ROW(-1, RenderFormattedScaledVerticalStringWithEdgeToHandleVa(0, 0, 1.0, 1.0, 0xFFFFFFFFu, 0u, h, f, a)),
    ROW(-1, RenderFormattedScaledVerticalStringToHandleF(0.0f, 0.0f, 1.0, 1.0, 0xFFFFFFFFu, h, "%d", 7)),
    VA_ROW(-1, RenderFormattedScaledVerticalStringToHandleFVa(0.0f, 0.0f, 1.0, 1.0, 0xFFFFFFFFu, h, f, a)),
    ROW(-1, RenderFormattedScaledVerticalStringWithEdgeToHandleF(0.0f, 0.0f, 1.0, 1.0, 0xFFFFFFFFu, 0u, h, "%d", 7)),
    VA_ROW(-1, RenderFormattedScaledVerticalStringWithEdgeToHandleFVa(0.0f, 0.0f, 1.0, 1.0, 0xFFFFFFFFu, 0u, h, f, a)),
    ROW(-1, RenderFormattedScaledVerticalStringToHandleW(0, 0, 1.0, 1.0, 0xFFFFFFFFu, h, L"%d", 7)),
    ROW(-1, RenderFormattedScaledVerticalStringToHandleFW(0.0f, 0.0f, 1.0, 1.0, 0xFFFFFFFFu, h, L"%d", 7)),
    ROW(-1, RenderFormattedQuadStringToHandle(0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu, h, 0u, 0, "%d", 7)),
    VA_ROW(-1, RenderFormattedQuadStringToHandleVa(0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu, h, 0u, 0, f, a)),
    ROW(-1, RenderFormattedQuadStringToHandleW(0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu, h, 0u, 0, L"%d", 7)),
    ROW(-1,
        RenderFormattedQuadStringToHandleF(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, h, 0u, 0, "%d",
                                           7)),
    VA_ROW(-1, RenderFormattedQuadStringToHandleFVa(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, h, 0u, 0, f,
                                                    a)),
    ROW(-1,
        RenderFormattedQuadStringToHandleFW(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, h, 0u, 0,
                                            L"%d", 7)),
    ROW(-1, RenderFormattedRotatedStringToHandle(0, 0, 1.0, 1.0, 0.0, 0.0, 0.0, 0xFFFFFFFFu, h, 0u, 0, "%d", 7)),
    VA_ROW(-1, RenderFormattedRotatedStringToHandleVa(0, 0, 1.0, 1.0, 0.0, 0.0, 0.0, 0xFFFFFFFFu, h, 0u, 0, f, a)),
    ROW(-1, RenderFormattedRotatedStringToHandleW(0, 0, 1.0, 1.0, 0.0, 0.0, 0.0, 0xFFFFFFFFu, h, 0u, 0, L"%d", 7)),
    ROW(-1, RenderFormattedRotatedStringToHandleF(0.0f, 0.0f, 1.0, 1.0, 0.0, 0.0, 0.0, 0xFFFFFFFFu, h, 0u, 0, "%d", 7)),
    VA_ROW(-1, RenderFormattedRotatedStringToHandleFVa(0.0f, 0.0f, 1.0, 1.0, 0.0, 0.0, 0.0, 0xFFFFFFFFu, h, 0u, 0, f,
                                                       a)),
    ROW(-1,
        RenderFormattedRotatedStringToHandleFW(0.0f, 0.0f, 1.0, 1.0, 0.0, 0.0, 0.0, 0xFFFFFFFFu, h, 0u, 0, L"%d", 7)),
};

// These are the handle rows that receive s.Image and so could put pixels into it. RunRows checks
// for that by counting the bytes that are no longer zero.
const HANDLE_ROW IMAGE_ROWS[] = {
    ROW(-1, RenderStringOnMemoryImageToHandle(0, 0, "Ab", 0xFFFFFFFFu, 0u, s.Image, nullptr, h, 0, s.Ints + 0)),
    ROW(-1, RenderStringOnMemoryImageToHandleLen(0, 0, "Ab", 2, 0xFFFFFFFFu, 0u, s.Image, nullptr, h, 0, s.Ints + 0)),
    ROW(-1, RenderStringOnBaseImageToHandle(0, 0, "Ab", s.Image, nullptr, h, 0)),
    ROW(-1, RenderStringOnBaseImageToHandleLen(0, 0, "Ab", 2, s.Image, nullptr, h, 0)),
    ROW(-1, RenderStringOnBaseImageToHandleW(0, 0, L"Ab", -1, s.Image, nullptr, h, 0)),
};

#undef VA_ROW
#undef ROW

// ---- Positions and counts in text: the text "abc" sits at the end of readable memory, and the
// destination keeps its untouched bytes past what the function may write.

const int NONE = INT_MIN;
// One position before "abc", one on its terminator and one far beyond it. Adding any positive
// count to INT_MAX overflows an int, so a function has to limit the position before it does sums
// with it.
const int POSITIONS[3] = {-1, 3, INT_MAX};

// An empty Written means the destination was not touched, while Terminated("") means one zero byte
// was stored. Character copies end with a terminator, so a bound of 3 leaves "ab" and a zero. Unit
// copies may fill their room without one: the last two units under a bound of 2 are just "bc".
struct OUTCOME {
    int Result;
    // The bytes written from the destination's start; the byte after them stays untouched.
    std::string Written;
};

struct TEXT_ROW {
    const char* Call;
    // The third argument is a position in the first rows and a count from the CopyTextChars row
    // onwards.
    int (*Run)(const char* text, char* destination, int n);
    // Indexed like POSITIONS. A negative character position acts as 0, so CopyTextFromCharPos at
    // -1 copies the whole "abc"; a negative unit position finds nothing, so CopyTextFromUnitPos at
    // -1 writes nothing.
    OUTCOME At[3];
};

// Takes the terminator into the string, so "ab" becomes three bytes and the comparison covers the
// closing zero as well.
std::string Terminated(const char* text)
{
    return std::string(text, strlen(text) + 1);
}

// A pointer differs from run to run, so rows compare its distance from the text. Null becomes
// INT_MIN, which cannot be mistaken for a distance of 0 or for -1.
int Offset(const char* p, const char* text)
{
    return p != nullptr ? static_cast<int>(p - text) : NONE;
}

// Character lookups answer value x 100 + units.
const TEXT_ROW TEXT_ROWS[] = {
    {"GetTextCharAtCharPos",
     [](const char* t, char*, int n) {
         // Starts at a value no row expects, so a call that leaves units unset is noticed. At -1
         // the answer is 'a' with one unit, 97 * 100 + 1 = 9701. The terminator answers 0 with one
         // unit, so 1, and a position past it gives 0 with no units.
         int units = -9;
         return static_cast<int>(GetTextCharAtCharPos(t, n, &units)) * 100 + units;
     },
     {{'a' * 100 + 1, ""}, {1, ""}, {0, ""}}},
    {"GetTextCharAtCharPos without units",
     [](const char* t, char*, int n) { return static_cast<int>(GetTextCharAtCharPos(t, n, nullptr)); },
     {{'a', ""}, {0, ""}, {0, ""}}},
    {"GetTextCharAtUnitPos",
     [](const char* t, char*, int n) {
         // The same encoding as above, but here -1 gives 0: a unit position before the text has no
         // character, where the character form falls back to the first one.
         int units = -9;
         return static_cast<int>(GetTextCharAtUnitPos(t, n, &units)) * 100 + units;
     },
     {{0, ""}, {1, ""}, {0, ""}}},
    {"GetTextPointerAtCharPos",
     [](const char* t, char*, int n) { return Offset(GetTextPointerAtCharPos(t, n), t); },
     {{0, ""}, {3, ""}, {NONE, ""}}},
    {"GetTextPointerAtUnitPos",
     [](const char* t, char*, int n) { return Offset(GetTextPointerAtUnitPos(t, n), t); },
     {{NONE, ""}, {3, ""}, {NONE, ""}}},
    // A character set over the terminator replaces it and writes nothing past it.
    {"SetTextCharAtCharPos",
     [](const char*, char* d, int n) {
         // The destination is given fresh text on each call, because the function edits in place.
         // At 3 the x replaces the terminator and the result "abcx" has none; the byte after it
         // must keep its marker.
         std::memcpy(d, "abc", 4);
         return SetTextCharAtCharPos(d, n, 'x');
     },
     {{1, Terminated("xbc")}, {1, "abcx"}, {-1, Terminated("abc")}}},
    {"SetTextCharAtUnitPos",
     [](const char*, char* d, int n) {
         // Here -1 is refused and the text stays "abc", where the character form writes to the
         // first character and gives "xbc".
         std::memcpy(d, "abc", 4);
         return SetTextCharAtUnitPos(d, n, 'x');
     },
     {{-1, Terminated("abc")}, {1, "abcx"}, {-1, Terminated("abc")}}},
    {"CopyTextFromCharPos",
     [](const char* t, char* d, int n) { return CopyTextFromCharPos(d, t, n); },
     {{0, Terminated("abc")}, {0, Terminated("")}, {0, Terminated("")}}},
    {"CopyTextFromCharPosBounded 3",
     [](const char* t, char* d, int n) { return CopyTextFromCharPosBounded(d, 3, t, n); },
     {{0, Terminated("ab")}, {0, Terminated("")}, {0, Terminated("")}}},
    {"CopyTextFromUnitPos",
     [](const char* t, char* d, int n) { return CopyTextFromUnitPos(d, t, n); },
     {{0, ""}, {0, Terminated("")}, {0, ""}}},
    {"CopyTextFromUnitPosBounded 3",
     [](const char* t, char* d, int n) { return CopyTextFromUnitPosBounded(d, 3, t, n); },
     {{0, ""}, {0, Terminated("")}, {0, ""}}},
    {"CompareTextCharsAtCharPos",
     [](const char* t, char*, int n) { return CompareTextCharsAtCharPos(t, "", n, 3); },
     {{1, ""}, {0, ""}, {-1, ""}}},
    {"CompareTextUnitsAtUnitPos",
     [](const char* t, char*, int n) { return CompareTextUnitsAtUnitPos(t, "", n, 3); },
     {{-1, ""}, {0, ""}, {-1, ""}}},
    {"CopyTextCharsAtCharPos 2",
     [](const char* t, char* d, int n) { return CopyTextCharsAtCharPos(d, t, n, 2); },
     {{0, Terminated("ab")}, {0, Terminated("")}, {0, Terminated("")}}},
    {"CopyTextCharsAtCharPosBounded 2",
     [](const char* t, char* d, int n) { return CopyTextCharsAtCharPosBounded(d, 2, t, n, 2); },
     {{0, Terminated("a")}, {0, Terminated("")}, {0, Terminated("")}}},
    {"CopyTextUnitsAtUnitPos 2",
     [](const char* t, char* d, int n) { return CopyTextUnitsAtUnitPos(d, t, n, 2); },
     {{0, ""}, {0, ""}, {0, ""}}},
    {"CopyTextUnitsAtUnitPosBounded 2",
     [](const char* t, char* d, int n) { return CopyTextUnitsAtUnitPosBounded(d, 8, t, n, 2); },
     {{0, ""}, {0, ""}, {0, ""}}},
    // Counts. CopyTextUnits fills up to its count whatever the text, so it has no bounded row here.
    {"CopyTextChars",
     [](const char* t, char* d, int n) { return CopyTextChars(d, t, n); },
     {{0, Terminated("")}, {0, Terminated("abc")}, {0, Terminated("abc")}}},
    {"CopyTextCharsBounded 3",
     [](const char* t, char* d, int n) { return CopyTextCharsBounded(d, 3, t, n); },
     {{0, Terminated("")}, {0, Terminated("ab")}, {0, Terminated("ab")}}},
    {"CopyTextUnitsBounded 4",
     [](const char* t, char* d, int n) { return CopyTextUnitsBounded(d, 4, t, n); },
     {{0, ""}, {0, "abc"}, {0, Terminated("abc")}}},
    {"CopyTextLastChars",
     [](const char* t, char* d, int n) { return CopyTextLastChars(d, t, n); },
     {{0, Terminated("")}, {0, Terminated("abc")}, {0, Terminated("abc")}}},
    {"CopyTextLastCharsBounded 3",
     [](const char* t, char* d, int n) { return CopyTextLastCharsBounded(d, 3, t, n); },
     {{0, Terminated("")}, {0, Terminated("ab")}, {0, Terminated("ab")}}},
    {"CopyTextLastUnits",
     [](const char* t, char* d, int n) { return CopyTextLastUnits(d, t, n); },
     {{0, ""}, {0, "abc"}, {0, Terminated("abc")}}},
    {"CopyTextLastUnitsBounded 2",
     [](const char* t, char* d, int n) { return CopyTextLastUnitsBounded(d, 2, t, n); },
     {{0, ""}, {0, "bc"}, {0, "bc"}}},
    {"CompareTextChars",
     [](const char* t, char*, int n) { return CompareTextChars(t, "abd", n); },
     {{0, ""}, {-1, ""}, {-1, ""}}},
    {"CompareTextUnits",
     [](const char* t, char*, int n) { return CompareTextUnits(t, "abd", n); },
     {{0, ""}, {-1, ""}, {-1, ""}}},
};

// ---- Lengths: the plain forms take any negative length as "to the terminator" and cut a longer
// one to the string; the text ends at unreadable memory.

struct LENGTH_ROW {
    // More than a label: the test searches this text for "Scaled" to decide whether the call
    // refuses without a texture cache, so a scaled row must keep that word.
    const char* Call;
    // Takes the same text in narrow and wide form, and each row uses the one its function needs.
    int (*Run)(const char* text, const wchar_t* wide, int length, int font, CALL& s);
};

// The wide forms receive n as the plain length with 0 before it for the exact length. A non-zero
// value there would be the other way of giving a length, which EXACT_ROWS covers.
const LENGTH_ROW LENGTH_ROWS[] = {
    {"MeasureStringWidthToHandle",
     [](const char* t, const wchar_t*, int n, int f, CALL&) { return MeasureStringWidthToHandle(t, n, f, 0); }},
    {"MeasureScaledStringWidthToHandle",
     [](const char* t, const wchar_t*, int n, int f, CALL&) {
         return MeasureScaledStringWidthToHandle(2.0, t, n, f, 0);
     }},
    {"MeasureStringWidthToHandleW",
     [](const char*, const wchar_t* w, int n, int f, CALL&) { return MeasureStringWidthToHandleW(w, 0, n, f, 0); }},
    {"MeasureStringSizeToHandle",
     [](const char* t, const wchar_t*, int n, int f, CALL& s) {
         // The outputs land in the shared integers, but the test compares just the returned width
         // between lengths.
         return MeasureStringSizeToHandle(s.Ints, s.Ints + 1, s.Ints + 2, t, n, f, 0);
     }},
    {"MeasureScaledStringSizeToHandleW",
     [](const char*, const wchar_t* w, int n, int f, CALL& s) {
         return MeasureScaledStringSizeToHandleW(s.Ints, s.Ints + 1, s.Ints + 2, 2.0, 2.0, w, 0, n, f, 0);
     }},
    {"MeasureStringCharInfoToHandle",
     [](const char* t, const wchar_t*, int n, int f, CALL& s) {
         return MeasureStringCharInfoToHandle(s.Info, 4, t, n, f, 0);
     }},
    {"MeasureScaledStringCharInfoToHandleW",
     [](const char*, const wchar_t* w, int n, int f, CALL& s) {
         // Four records are enough for the two characters, so the capacity does not affect the
         // returned count.
         return MeasureScaledStringCharInfoToHandleW(s.Info, 4, 2.0, 2.0, w, 0, n, f, 0);
     }},
};

// ---- Exact lengths: the Len forms and the 64-bit lengths read just the units given, so the text
// needs no terminator; each must answer as it does for the same terminated text.

struct EXACT_ROW {
    const char* Call;
    // There is no length argument: every row fixes it at 2, the size of the unterminated text in
    // the test.
    int (*Run)(const char* text, const wchar_t* wide, int font, CALL& s);
};

// The wide measures give 2 as the exact length and -1 as the plain one. If they went by the -1
// they would look for a terminator and run into the guarded memory. The wide drawing form has a
// single length argument, which is exact.
const EXACT_ROW EXACT_ROWS[] = {
    {"MeasureStringWidthToHandleLen",
     [](const char* t, const wchar_t*, int f, CALL&) { return MeasureStringWidthToHandleLen(t, 2, f, 0); }},
    {"MeasureScaledStringWidthToHandleLen",
     [](const char* t, const wchar_t*, int f, CALL&) { return MeasureScaledStringWidthToHandleLen(2.0, t, 2, f, 0); }},
    {"MeasureStringWidthToHandleW",
     [](const char*, const wchar_t* w, int f, CALL&) { return MeasureStringWidthToHandleW(w, 2, -1, f, 0); }},
    {"MeasureStringSizeToHandleLen",
     [](const char* t, const wchar_t*, int f, CALL& s) {
         return MeasureStringSizeToHandleLen(s.Ints, s.Ints + 1, s.Ints + 2, t, 2, f, 0);
     }},
    {"MeasureScaledStringSizeToHandleLen",
     [](const char* t, const wchar_t*, int f, CALL& s) {
         return MeasureScaledStringSizeToHandleLen(s.Ints, s.Ints + 1, s.Ints + 2, 2.0, 2.0, t, 2, f, 0);
     }},
    {"MeasureStringCharInfoToHandleLen",
     [](const char* t, const wchar_t*, int f, CALL& s) {
         return MeasureStringCharInfoToHandleLen(s.Info, 4, t, 2, f, 0);
     }},
    {"MeasureScaledStringCharInfoToHandleW",
     [](const char*, const wchar_t* w, int f, CALL& s) {
         return MeasureScaledStringCharInfoToHandleW(s.Info, 4, 2.0, 2.0, w, 2, -1, f, 0);
     }},
    {"GetFontHandleCharMetricsLen",
     [](const char* t, const wchar_t*, int f, CALL& s) {
         // All five outputs are real pointers, so the complete path of the lookup runs.
         return GetFontHandleCharMetricsLen(f, t, 2, s.Ints, s.Ints + 1, s.Ints + 2, s.Ints + 3, s.Ints + 4);
     }},
    {"GetKerningPairToHandleLen",
     [](const char* t, const wchar_t*, int f, CALL& s) { return GetKerningPairToHandleLen(t, 2, s.Ints, f); }},
    {"RemoveFontHandleSubstituteImageLen",
     [](const char* t, const wchar_t*, int f, CALL&) { return RemoveFontHandleSubstituteImageLen(f, t, 2); }},
    {"RenderStringToHandleLen",
     [](const char* t, const wchar_t*, int f, CALL&) {
         return RenderStringToHandleLen(0, 0, t, 2, 0xFFFFFFFFu, f, 0u, 0);
     }},
    {"RenderStringToHandleW",
     [](const char*, const wchar_t* w, int f, CALL&) {
         return RenderStringToHandleW(0, 0, w, 2, 0xFFFFFFFFu, f, 0u, 0);
     }},
    {"RenderRotatedStringToHandleLen",
     [](const char* t, const wchar_t*, int f, CALL&) {
         return RenderRotatedStringToHandleLen(0, 0, 1.0, 1.0, 0.0, 0.0, 0.5, 0xFFFFFFFFu, f, 0u, 0, t, 2);
     }},
    {"RenderStringOnBaseImageToHandleLen",
     [](const char* t, const wchar_t*, int f, CALL& s) {
         // The one row here that uses the image, which is why the test sets call.Image after
         // clearing the struct.
         return RenderStringOnBaseImageToHandleLen(0, 0, t, 2, s.Image, nullptr, f, 0);
     }},
};

// What names the kind of bad value in failure messages, since the number alone would say little.
struct BAD_HANDLE {
    std::string What;
    int Value;
};

// Sets up the live objects and the bad handle values for each test anew, so a test may delete or
// relink them without affecting the next.
class FontMisuse : public HarvoTest::StartedFontLibrary {
protected:
    void SetUp() override
    {
        HarvoTest::StartedFontLibrary::SetUp();
        Font = CreateFontHandleW(L"Tahoma", 12, 4, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
        Other = CreateFontHandleW(L"Tahoma", 10, 4, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
        int deleted = CreateFontHandleW(L"Tahoma", 14, 4, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
        Graph = MakeEmptyGraph(8, 8);
        ASSERT_GT(Font, 0);
        ASSERT_GT(Other, 0);
        ASSERT_GT(Graph, 0);
        // Deleted after the other fonts and the graph exist, so none of them can take over the
        // freed slot. The success of this call also shows that the font was created, which is not
        // checked above.
        ASSERT_EQ(DeleteFontHandle(deleted), 0);
        ASSERT_EQ(BaseImage_CreateXRGB8(32, 16, &Image), 0);
        // ImagePixelsSet takes any non-zero byte as drawing, so the whole buffer must start at
        // zero, row padding included.
        std::memset(Image.GraphData, 0, static_cast<size_t>(Image.Pitch) * Image.Height);
        // The handles differ in what a check has to notice: a slot that was emptied, another
        // object kind, values with no font type, a live slot with a wrong check part, and a font
        // type with the highest index. Built here because the values depend on the handles just
        // created.
        Bad = {{"a deleted font", deleted},
               {"a graph", Graph},
               {"-1", -1},
               {"0", 0},
               {"a font with a wrong check part", ForgedHandle(Font)},
               {"a font slot past the table", (HANDLE_TYPE_FONT << HANDLE_TYPE_SHIFT) | HANDLE_INDEX_BITS}};
    }
    void TearDown() override
    {
        // The image goes before the base class shuts the library down, while the library that
        // allocated it is still running.
        BaseImage_Free(&Image);
        HarvoTest::StartedFontLibrary::TearDown();
    }

    // Every row with every bad handle: the failure result, untouched outputs and image, no block kept.
    void RunRows(const HANDLE_ROW* rows, size_t count)
    {
        for (size_t r = 0; r < count; r++) {
            for (const BAD_HANDLE& bad : Bad) {
                CALL call;
                // The marker differs from 0 and -1, the values a failing function is most likely
                // to store, so such a write changes the bytes too.
                std::memset(&call, UNTOUCHED, sizeof(call));
                // The valid objects are filled in after the marker and before the copy is taken,
                // so they do not count as changes.
                call.Graph = Graph;
                call.Font = Other;
                call.Image = &Image;
                CALL before = call;
                // Taken right before the call and compared right after it, so a block that a
                // failing call keeps is charged to that row and handle.
                int blocks = Memory_GetAllocCount();
                EXPECT_EQ(rows[r].Run(bad.Value, call), rows[r].Failure) << rows[r].Call << " with " << bad.What;
                EXPECT_EQ(Memory_GetAllocCount(), blocks) << rows[r].Call << " with " << bad.What;
                EXPECT_EQ(std::memcmp(&call, &before, sizeof(call)), 0) << rows[r].Call << " wrote with " << bad.What;
                // The image is not cleared between rows. Once a call has drawn, the rows after it
                // report too, so the first message names the culprit.
                EXPECT_EQ(ImagePixelsSet(), 0) << rows[r].Call << " drew with " << bad.What;
            }
        }
        // The bad values reached none of the valid objects.
        EXPECT_EQ(IsFontHandleValid(Font), 1);
        EXPECT_EQ(IsFontHandleValid(Other), 1);
        int width = 0, height = 0;
        // Asking for the size shows more than a live handle: 8 is the width given in SetUp, so
        // this is still the same graph.
        EXPECT_EQ(QueryGraphSize(Graph, &width, &height), 0);
        EXPECT_EQ(width, 8);
    }
    // Takes the count from the array type, so a table can grow without a number to update. The
    // call inside goes to the two-argument overload above.
    template <size_t N> void RunRows(const HANDLE_ROW (&rows)[N]) { RunRows(rows, N); }

    // Counts non-zero bytes, not whole pixels, over pitch times height. Callers compare the result
    // with 0, so the exact number does not matter.
    int ImagePixelsSet() const
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(Image.GraphData);
        int set = 0;
        for (int i = 0; i < Image.Pitch * Image.Height; i++)
            set += bytes[i] != 0;
        return set;
    }

    // The -1 is no valid handle, so a SetUp that stops early leaves no value that looks like an
    // object.
    int Font = -1, Other = -1, Graph = -1;
    BASEIMAGE Image = {};
    std::vector<BAD_HANDLE> Bad;
};

TEST_F(FontMisuse, HandleSettingsAndQueriesRefuseBadHandles)
{
    RunRows(HANDLE_ROWS);
    RunRows(CHARACTER_ROWS);
    // The name comes back as a pointer, which a row's int result cannot hold, so null is checked
    // for here.
    for (const BAD_HANDLE& bad : Bad)
        EXPECT_EQ(GetFontHandleName(bad.Value), nullptr) << bad.What;
}

// The deleter refuses every value that names no live handle, and deletes a live one of another kind.
TEST_F(FontMisuse, DeletingTakesAnyLiveHandleAndRefusesTheRest)
{
    for (const BAD_HANDLE& bad : Bad) {
        // The graph is a live handle, and the deleter would accept it. It is deleted separately
        // below, once the two fonts are known to have survived the refusals.
        if (bad.Value == Graph) continue;
        int blocks = Memory_GetAllocCount();
        // For the value of the font deleted in SetUp this is a second deletion, which must fail
        // and free nothing.
        EXPECT_EQ(DeleteFontHandle(bad.Value), -1) << bad.What;
        EXPECT_EQ(Memory_GetAllocCount(), blocks) << bad.What;
    }
    EXPECT_EQ(IsFontHandleValid(Font), 1);
    EXPECT_EQ(IsFontHandleValid(Other), 1);
    EXPECT_EQ(DeleteFontHandle(Graph), 0);
    // The handle now names nothing, so even a query with null outputs fails.
    EXPECT_EQ(QueryGraphSize(Graph, nullptr, nullptr), -1) << "the graph is gone";
    EXPECT_EQ(IsFontHandleValid(Font), 1);
}

TEST_F(FontMisuse, SubstituteTablesRefuseBadHandles)
{
    RunRows(SUBSTITUTE_ROWS);
}

TEST_F(FontMisuse, MeasuringRefusesBadHandles)
{
    RunRows(WIDTH_ROWS);
    RunRows(SIZE_ROWS);
    RunRows(CHAR_INFO_ROWS);
}

TEST_F(FontMisuse, DrawingRefusesBadHandles)
{
    RunRows(STRING_ROWS);
    RunRows(QUAD_ROTATED_ROWS);
    RunRows(NUMBER_ROWS);
    RunRows(FORMATTED_ROWS);
    RunRows(IMAGE_ROWS);
}

TEST_F(FontMisuse, SubstituteFontsTakeBadHandlesAsListEntries)
{
    // The width without substitutes. A listed bad handle supplies no glyph, so the measure must
    // stay at this value while it is in the list.
    int width = MeasureStringWidthToHandle("Ab", -1, Font, 0);
    for (const BAD_HANDLE& bad : Bad) {
        // Adding does not check the substitute: the value is stored and the call succeeds, even
        // for -1 or 0.
        EXPECT_EQ(AddSubstituteFontToHandle(Font, bad.Value, 0, 0), 0) << bad.What;
        EXPECT_EQ(MeasureStringWidthToHandle("Ab", -1, Font, 0), width) << bad.What;
        EXPECT_EQ(RemoveFontHandleSubstituteFont(Font, bad.Value), 0) << bad.What;
        // The entry was removed by the line before, so a second removal finds nothing. This also
        // shows that the add stored a single entry.
        EXPECT_EQ(RemoveFontHandleSubstituteFont(Font, bad.Value), -1) << bad.What;
    }
    // Fonts listed in each other, and in themselves, end the search for a character neither has.
    ASSERT_EQ(AddSubstituteFontToHandle(Font, Font, 0, 0), 0);
    // Font now lists itself and Other, and Other lists Font, which closes the ring. A search that
    // followed the lists without a limit would not return.
    ASSERT_EQ(AddSubstituteFontToHandle(Font, Other, 0, 0), 0);
    ASSERT_EQ(AddSubstituteFontToHandle(Other, Font, 0, 0), 0);
    // U+E000 is a private use character and U+FFFF a noncharacter, so the search is expected to
    // run through the substitutes. The check is that the call comes back with a width, not which
    // one.
    EXPECT_GE(MeasureStringWidthToHandleW(L"A\xE000\xFFFF", 0, -1, Font, 0), 0);
    // Starts the search from Other, so the ring is entered from its other side.
    EXPECT_GE(RenderStringToHandleW(0, 0, L"\xE000", 1, 0xFFFFFFFFu, Other, 0u, 0), 0);
}

TEST_F(FontMisuse, DefaultFontHandleIsStoredAndGivenBack)
{
    // The setter stores the value without checking it, so it reports success for every bad handle.
    for (const BAD_HANDLE& bad : Bad)
        EXPECT_EQ(ChangeDefaultFontHandle(bad.Value), 0) << bad.What;
    // After the bad values, 0 is stored last. The size query and the drawing below must still find
    // a usable default font.
    EXPECT_EQ(ChangeDefaultFontHandle(0), 0);
    EXPECT_GT(GetDefaultFontSize(), 0);
    EXPECT_EQ(RenderString(0, 0, "Ab", 0xFFFFFFFFu, 0u), 0);
}

TEST_F(FontMisuse, CreationKeepsOtherHandlesAlive)
{
    // A wanted value of another kind or of a live font gives a new font and harms neither.
    for (int wanted : {Graph, Font, Other}) {
        // The last argument asks for a handle value, where SetUp passes -1 for none. The value is
        // taken by a live object, so a different one must come back.
        int made = CreateFontHandleW(L"Tahoma", 9, 4, HV_FONTTYPE_NORMAL, 0, 0, 0, wanted);
        EXPECT_GT(made, 0);
        EXPECT_NE(made, Font);
        EXPECT_NE(made, Other);
        // Deletes the new font on each pass. Its own handle must work, and doing so must not take
        // down the object whose value was asked for.
        EXPECT_EQ(DeleteFontHandle(made), 0);
    }
    EXPECT_EQ(IsFontHandleValid(Font), 1);
    EXPECT_EQ(IsFontHandleValid(Other), 1);
    int width = 0, height = 0;
    // The graph was the first wanted value, and a successful size query shows that it still
    // exists.
    EXPECT_EQ(QueryGraphSize(Graph, &width, &height), 0);
}

TEST_F(FontMisuse, FontImagesOfBadSizesAreRefused)
{
    // 64 bytes of one repeated letter, which is no font format. The tests below can thus give a
    // correct pointer and size and still expect a refusal.
    const std::string junk(64, '\x5A');
    HarvoTest::GuardedBytes image(junk);
    // Counted after the buffer exists, so the comparison at the end covers just the refused calls.
    int blocks = Memory_GetAllocCount();
    EXPECT_EQ(CreateFontHandleFromDataMemory(nullptr, 64, 0), -1);
    EXPECT_EQ(CreateFontHandleFromDataMemory(image.Data, -1, 0), -1);
    EXPECT_EQ(CreateFontHandleFromDataMemory(image.Data, 0, 0), -1);
    // The one call here with a matching pointer and size: it gets as far as the contents and fails
    // on those, and must give back whatever it allocated on the way.
    EXPECT_EQ(CreateFontHandleFromDataMemory(image.Data, 64, 0), -1);
    EXPECT_EQ(RegisterFontFromMemory(nullptr, 64), nullptr);
    EXPECT_EQ(RegisterFontFromMemory(image.Data, -1), nullptr);
    EXPECT_EQ(RegisterFontFromMemory(image.Data, 0), nullptr);
    // Nothing was registered, so null is no registration to remove and the call reports failure.
    EXPECT_EQ(UnregisterFontFromMemory(nullptr), -1);
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

TEST_F(FontMisuse, CharInfoWritesNoMoreThanItsCapacity)
{
    // Capacity 0 goes with a null array, the counting form. The result is 3 in every case, the
    // characters in the text, not the records written.
    for (size_t capacity : {0u, 1u, 2u}) {
        CALL call;
        std::memset(&call, UNTOUCHED, sizeof(call));
        CALL before = call;
        DRAW_CHAR_INFO* info = capacity == 0 ? nullptr : call.Info;
        EXPECT_EQ(MeasureStringCharInfoToHandle(info, capacity, "Abc", -1, Font, 0), 3) << capacity;
        // Starts at the first record past the capacity. With capacity 2 this covers records 2 and
        // 3, which must still hold the marker.
        EXPECT_EQ(std::memcmp(call.Info + capacity, before.Info + capacity,
                              sizeof(call.Info) - capacity * sizeof(call.Info[0])),
                  0)
            << capacity;
    }
}

TEST_F(FontMisuse, LengthsOutOfRangeReadToTheTerminator)
{
    // Three bytes take in the terminator of the literal, so the unreadable memory begins right
    // behind it and a read of one more unit faults.
    HarvoTest::GuardedBytes text(std::string("Ab", 3));
    // The size is in bytes, so the three wide units are scaled by the size of wchar_t.
    HarvoTest::GuardedBytes wide(std::string(reinterpret_cast<const char*>(L"Ab"), 3 * sizeof(wchar_t)));
    const wchar_t* w = reinterpret_cast<const wchar_t*>(wide.Data);
    for (const LENGTH_ROW& row : LENGTH_ROWS) {
        CALL call;
        std::memset(&call, 0, sizeof(call));
        // The answer for -1, the usual "to the terminator", serves as the reference for the other
        // lengths.
        int whole = row.Run(text.Data, w, -1, Font, call);
        // Without a texture cache the scaled measures refuse, whatever the length.
        bool refused = !HarvoTest::FontsHaveTextureCaches() && std::string(row.Call).find("Scaled") != std::string::npos;
        // Guards the loop below against comparing one failure with another: the reference must be
        // a real width or count unless the row is a scaled one without a texture cache.
        EXPECT_EQ(whole >= 0, !refused) << row.Call;
        // Two negative lengths other than -1, then lengths beyond the two characters: 3 is one too
        // many and INT_MAX is the largest possible. All must give the same answer as -1.
        for (int length : {-5, INT_MIN, 3, 1000, INT_MAX}) {
            EXPECT_EQ(row.Run(text.Data, w, length, Font, call), whole) << row.Call << " length " << length;
        }
    }
}

TEST_F(FontMisuse, ExactLengthsNeedNoTerminator)
{
    // The terminator is left out, so the first unit after "Ab" is already unreadable.
    HarvoTest::GuardedBytes text(std::string("Ab", 2));
    HarvoTest::GuardedBytes wide(std::string(reinterpret_cast<const char*>(L"Ab"), 2 * sizeof(wchar_t)));
    const wchar_t* w = reinterpret_cast<const wchar_t*>(wide.Data);
    for (const EXACT_ROW& row : EXACT_ROWS) {
        CALL call;
        std::memset(&call, 0, sizeof(call));
        call.Image = &Image;
        // The literals carry a terminator, and the length stays 2 in both runs, so a difference or
        // a fault can come only from reading past the given length.
        int terminated = row.Run("Ab", L"Ab", Font, call);
        // The two answers need to match, not to succeed: removing a substitute image that was not
        // added gives the same answer in both runs.
        EXPECT_EQ(row.Run(text.Data, w, Font, call), terminated) << row.Call;
    }
}

// A plain TEST without the fixture, because these functions work on text alone and need neither a
// font nor a started library.
TEST(TextMisuse, PositionsAndCountsOutsideTheText)
{
    // Four bytes include the terminator, so position 3 is the last readable byte and a read at 4
    // faults.
    HarvoTest::GuardedBytes text(std::string("abc", 4));
    for (const TEXT_ROW& row : TEXT_ROWS) {
        for (int p = 0; p < 3; p++) {
            // The longest expected write is 4 bytes, so the 16 leave room for a faulty write to be
            // seen without harming other memory.
            char destination[16];
            std::memset(destination, UNTOUCHED, sizeof(destination));
            const OUTCOME& expected = row.At[p];
            EXPECT_EQ(row.Run(text.Data, destination, POSITIONS[p]), expected.Result)
                << row.Call << " at " << POSITIONS[p];
            // The length of the expected bytes decides how much is compared and where the
            // untouched part begins.
            size_t written = expected.Written.size();
            EXPECT_EQ(std::string(destination, written), expected.Written) << row.Call << " at " << POSITIONS[p];
            // Checks the first byte behind the expected output. When nothing should be written
            // this is the first byte of the destination, which covers the rows with an empty
            // Written.
            EXPECT_EQ(static_cast<unsigned char>(destination[written]), UNTOUCHED)
                << row.Call << " at " << POSITIONS[p];
        }
    }
}

} // namespace
