// Key-input editing: once per message pass the active key-input handle takes
// everything waiting in the input character ring: characters through the
// insertion filters and length rules, control codes as editing keys (cursor,
// selection, deletion, clipboard, Enter, Escape). Works on INPUT_STRING_STATE
// and the active handle's KEY_INPUT_RECORD.
// Calls: HvInput, HvInputString, Windows/HvInputStringWin, Windows/HvSystemWin.
#include "HvInputString.h"

#include "HvChar.h"
#include "HvInput.h"
#include "HvMemory.h"
#include "HvSystem.h"

#include <cstring>

namespace Harvo {

namespace {

constexpr wchar_t LINE_FEED = 10;

int IsHigh(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

int ShiftDown()
{
    return CheckKeyPressed(42) || CheckKeyPressed(54);
}

int CtrlDown()
{
    return CheckKeyPressed(29) || CheckKeyPressed(157);
}

void RemoveSelection(KEY_INPUT_RECORD* r)
{
    r->SelectionStart = -1;
    r->SelectionEnd = -1;
}

// The anchor is where the cursor stood before the move; the end follows the cursor.
void ExtendSelection(KEY_INPUT_RECORD* r, int from, int to)
{
    if (r->SelectionStart == -1) r->SelectionStart = from;
    r->SelectionEnd = to;
}

void MoveCursor(KEY_INPUT_RECORD* r, int from, int to, int shift)
{
    if (shift) {
        ExtendSelection(r, from, to);
    } else {
        RemoveSelection(r);
    }
    r->Cursor = to;
}

// Units of the character that ends just before the position.
int StepBack(const wchar_t* text, int position)
{
    if (position > 1 && InputString_ClassifySurrogateAt(text, position - 1) == 2) return 2;
    return 1;
}

int StepForward(const wchar_t* text, int position)
{
    return IsHigh(text[position]) && text[position + 1] != 0 ? 2 : 1;
}

// Moves a position back to the start of its line.
int LineStart(const wchar_t* text, int position)
{
    while (position > 0) {
        int step = StepBack(text, position);
        if (step == 1 && text[position - 1] == LINE_FEED) break;
        position -= step;
    }
    return position;
}

// Characters from the line start up to the position.
int ColumnOf(const wchar_t* text, int position)
{
    int start = LineStart(text, position), column = 0;
    for (int i = start; i < position; i += StepForward(text, i)) column++;
    return column;
}

int AdvanceColumns(const wchar_t* text, int length, int position, int columns)
{
    for (int i = 0; i < columns && position < length && text[position] != LINE_FEED; i++) {
        position += StepForward(text, position);
    }
    return position;
}

void RemoveUnits(KEY_INPUT_RECORD* r, int at, int count)
{
    memmove(r->Text + at, r->Text + at + count, (r->Length - at - count + 1) * sizeof(wchar_t));
    r->Length -= count;
}

void CopySelection(KEY_INPUT_RECORD* r)
{
    if (r->SelectionStart == -1) return;
    int lo = r->SelectionStart < r->SelectionEnd ? r->SelectionStart : r->SelectionEnd;
    int hi = r->SelectionStart < r->SelectionEnd ? r->SelectionEnd : r->SelectionStart;
    wchar_t* copy = static_cast<wchar_t*>(Memory_Alloc((hi - lo + 1) * sizeof(wchar_t), HV_HERE));
    if (copy == nullptr) return;
    memcpy(copy, r->Text + lo, (hi - lo) * sizeof(wchar_t));
    copy[hi - lo] = 0;
    System_SetClipboardTextW(copy);
    Memory_Free(copy);
}

void Backspace(KEY_INPUT_RECORD* r)
{
    if (r->SelectionStart != -1) {
        InputString_DeleteSelection(r);
        return;
    }
    if (r->Cursor == 0) return;
    int step = StepBack(r->Text, r->Cursor);
    int lineFeed = r->Text[r->Cursor - step] == LINE_FEED;
    r->Cursor -= step;
    RemoveUnits(r, r->Cursor, step);
    if (lineFeed && r->ViewStart >= r->Cursor) r->ViewStart = LineStart(r->Text, r->ViewStart);
}

void Delete(KEY_INPUT_RECORD* r)
{
    if (r->SelectionStart == -1) {
        if (r->Cursor >= r->Length) return;
        RemoveUnits(r, r->Cursor, StepForward(r->Text, r->Cursor));
        return;
    }
    if (ShiftDown()) CopySelection(r);
    InputString_DeleteSelection(r);
}

// Pasted text goes through the ring like typed text; a single line drops line breaks.
void Paste(KEY_INPUT_RECORD* r)
{
    int bytes = System_GetClipboardTextW(nullptr, 0);
    if (bytes <= 0) return;
    wchar_t* text = static_cast<wchar_t*>(Memory_Alloc(bytes + sizeof(wchar_t), HV_HERE));
    if (text == nullptr) return;
    if (System_GetClipboardTextW(text, bytes + static_cast<int>(sizeof(wchar_t))) == 0) {
        for (int i = 0; text[i] != 0; i++) {
            if (IsHigh(text[i]) && text[i + 1] != 0) {
                InputString_PushChar(text[i]);
                InputString_PushChar(text[++i]);
                continue;
            }
            if (!r->MultiLine && (text[i] == 13 || text[i] == LINE_FEED)) continue;
            InputString_PushChar(text[i]);
        }
    }
    Memory_Free(text);
}

void Home(KEY_INPUT_RECORD* r)
{
    int from = r->Cursor;
    if (CtrlDown()) {
        MoveCursor(r, from, 0, ShiftDown());
        return;
    }
    if (r->Cursor == 0) return;
    MoveCursor(r, from, LineStart(r->Text, r->Cursor), ShiftDown());
}

void End(KEY_INPUT_RECORD* r)
{
    int from = r->Cursor;
    if (CtrlDown()) {
        MoveCursor(r, from, r->Length, ShiftDown());
        return;
    }
    int to = from;
    while (to < r->Length && r->Text[to] != LINE_FEED) to += StepForward(r->Text, to);
    MoveCursor(r, from, to, ShiftDown());
}

void Right(KEY_INPUT_RECORD* r)
{
    if (r->Cursor >= r->Length) return;
    MoveCursor(r, r->Cursor, r->Cursor + StepForward(r->Text, r->Cursor), ShiftDown());
}

void Left(KEY_INPUT_RECORD* r)
{
    if (r->Cursor == 0) return;
    int step = StepBack(r->Text, r->Cursor);
    int lineFeed = r->Text[r->Cursor - step] == LINE_FEED;
    MoveCursor(r, r->Cursor, r->Cursor - step, ShiftDown());
    if (lineFeed && r->ViewStart >= r->Cursor) r->ViewStart = LineStart(r->Text, r->Cursor);
}

void Up(KEY_INPUT_RECORD* r)
{
    int from = r->Cursor;
    const wchar_t* text = r->Text;
    if (from == 0) return;
    int shift = ShiftDown();
    int start = LineStart(text, from);
    if (start == 0) {
        // The first line: the cursor stays.
        if (!shift) RemoveSelection(r);
        return;
    }
    int column = ColumnOf(text, from);
    int above = LineStart(text, start - 1);
    if (r->ViewStart > above) r->ViewStart = above;
    MoveCursor(r, from, AdvanceColumns(text, r->Length, above, column), shift);
}

void Down(KEY_INPUT_RECORD* r)
{
    int from = r->Cursor;
    const wchar_t* text = r->Text;
    if (from >= r->Length) return;
    int shift = ShiftDown();
    int column = ColumnOf(text, from);
    int end = from;
    while (end < r->Length && text[end] != LINE_FEED) end++;
    if (end >= r->Length) {
        if (!shift) RemoveSelection(r);
        return;
    }
    MoveCursor(r, from, AdvanceColumns(text, r->Length, end + 1, column), shift);
}

int AcceptsNumber(const KEY_INPUT_RECORD* r, wchar_t c)
{
    if (c >= L'0' && c <= L'9') return 1;
    if (c == L'-') return r->Cursor == 0;
    if (c == L'.') return wcschr(r->Text, L'.') == nullptr;
    return 0;
}

// Length in the application's code of the character at the position.
int CharCodeLengthAt(KEY_INPUT_RECORD* r, int position, int units)
{
    return InputString_MeasureInCharCode(r->Text + position, units, r->Scratch, static_cast<size_t>(r->ScratchSize));
}

void DropLastChar(KEY_INPUT_RECORD* r, int* textUnits)
{
    int last = 0;
    for (int i = 0; i < r->Length; i += StepForward(r->Text, i)) last = i;
    int units = r->Length - last;
    *textUnits -= CharCodeLengthAt(r, last, units);
    int atEnd = r->Cursor == r->Length;
    r->Length = last;
    r->Text[last] = 0;
    if (atEnd) r->Cursor -= units;
}

// The maximum counts units of the application's code for the whole text; the
// UTF-16 text itself must also stay within it, so that it fits its block.
void Insert(KEY_INPUT_RECORD* r, const wchar_t* c, int u)
{
    InputString_DeleteSelection(r);
    if (r->NumbersOnly && !AcceptsNumber(r, c[0])) return;
    char converted[2049];
    int b = InputString_MeasureInCharCode(c, u, converted, sizeof(converted));
    int t = InputString_MeasureInCharCode(r->Text, r->Length, r->Scratch, static_cast<size_t>(r->ScratchSize));
    if (r->SingleByteOnly && b != 1) return;
    if (r->DoubleByteOnly && b == 1) return;
    int max = r->MaxLength;
    if (b > max || u > max) return;
    if (InputStringState.OverflowMode == 1 && b + t > max && r->Cursor + u > r->Length) return;
    while (r->Length > 0 && (b + t > max || r->Cursor + u > max || r->Length + u > max)) DropLastChar(r, &t);
    memmove(r->Text + r->Cursor + u, r->Text + r->Cursor, (r->Length - r->Cursor + 1) * sizeof(wchar_t));
    memcpy(r->Text + r->Cursor, c, u * sizeof(wchar_t));
    r->Cursor += u;
    r->Length += u;
}

void EndInput(KEY_INPUT_RECORD* r, int cancelled)
{
    r->Ended = 1;
    if (cancelled) r->Cancelled = 1;
    InputStringState.ActiveHandle = -1;
}

void Act(KEY_INPUT_RECORD* r, const wchar_t* c, int units)
{
    switch (c[0]) {
    case 3: CopySelection(r); break;
    case 8: Backspace(r); break;
    case 9: break;
    case 13:
        if (r->MultiLine) {
            const wchar_t lineFeed = LINE_FEED;
            Insert(r, &lineFeed, 1);
        } else {
            EndInput(r, 0);
        }
        break;
    case 16: Delete(r); break;
    case 22: Paste(r); break;
    case 24:
        if (r->SelectionStart == -1) break;
        CopySelection(r);
        InputString_DeleteSelection(r);
        break;
    case 25: End(r); break;
    case 26: Home(r); break;
    case 27:
        if (r->CancelAllowed) EndInput(r, 1);
        break;
    case 28: Right(r); break;
    case 29: Left(r); break;
    case 30: Up(r); break;
    case 31: Down(r); break;
    default: Insert(r, c, units); break;
    }
}

} // namespace

// 0; -1 when the active handle value is no longer valid.
int InputString_ProcessKeyInput()
{
    INPUT_STRING_STATE& s = InputStringState;
    InputString_RunImeReopen();
    if (s.ActiveHandle == -1) return 0;
    KEY_INPUT_RECORD* r = InputString_GetRecord(s.ActiveHandle);
    if (r == nullptr) return -1;
    if (r->Ended) return 0;
    if (s.LimitToHandleSpace || s.CompositionMax > 0) InputString_LimitComposition(r);
    while (!r->Ended) {
        wchar_t c[3] = {};
        int units = ReadInputWholeCharW(c, 1);
        if (units == 0) break;
        InputString_ResetCursorBlink();
        Act(r, c, units);
    }
    return 0;
}

int SetKeyInputFullTextMode(int mode)
{
    InputStringState.OverflowMode = mode;
    return 0;
}

void InputString_DeleteSelection(KEY_INPUT_RECORD* r)
{
    if (r->SelectionStart == -1) return;
    int lo = r->SelectionStart < r->SelectionEnd ? r->SelectionStart : r->SelectionEnd;
    int hi = r->SelectionStart < r->SelectionEnd ? r->SelectionEnd : r->SelectionStart;
    r->Cursor = lo;
    if (hi < r->Length) memmove(r->Text + lo, r->Text + hi, (r->Length - hi) * sizeof(wchar_t));
    r->Length -= hi - lo;
    r->Text[r->Length] = 0;
    RemoveSelection(r);
    if (r->ViewStart > r->Length) r->ViewStart = r->Length;
}

} // namespace Harvo
