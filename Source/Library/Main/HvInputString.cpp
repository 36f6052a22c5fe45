// Key input, the heart of it: the input character ring and its readers in
// UTF-16 and in the application's code, the key-input handles with their own
// numbering, their text, cursor, selection and view, and the character-counting
// helpers. Owns INPUT_STRING_STATE; the IME half lives in HvInputStringWin.
// Calls: HvClock, Windows/HvInputStringWin, Windows/HvSystemWin; reads the
// records of Windows/HvWindow.
#include "HvInputString.h"

#include "HvCharName.h"
#include "HvClock.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"
#include "HvSystem.h"
#include "HvWindow.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace Harvo {

// Typed characters travel through this state in stages: PushInputCharByte gathers bytes in
// PushBytes, converts a finished character to UTF-16 and puts it in Ring; the W readers take it
// from there, while the byte readers move it on into Pending. A character in Pending has left the
// ring, so the W readers no longer see it. Key-input records live in Handles and are reached
// through InputString_GetRecord, which rejects stale numbers. Records store text, cursor,
// selection and view in UTF-16 units, whereas the public position functions speak in units of the
// application's code and convert on the way in and out.
INPUT_STRING_STATE InputStringState;

namespace {

// Keys that produce no character message, as control codes.
const uint8_t ControlKeys[][2] = {{46, 16}, {37, 29}, {39, 28}, {38, 30}, {40, 31},
                                  {36, 26}, {35, 25}, {33, 23}, {34, 21}, {0, 0}};

INPUT_STRING_STATE& State()
{
    return InputStringState;
}

int IsHigh(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

int IsLow(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Equal positions mean empty, so a full ring has to keep one slot unused;
// InputString_IsCharRingFull enforces that.
int RingEmpty()
{
    return State().RingRead == State().RingWrite;
}

int NextSlot(int position)
{
    return position + 1 == INPUT_CHAR_RING_SLOTS ? 0 : position + 1;
}

int PreviousSlot(int position)
{
    return position == 0 ? INPUT_CHAR_RING_SLOTS - 1 : position - 1;
}

// The unit at the read position, advanced past; 0xFFFF is logged as a damaged entry.
wchar_t TakeUnit()
{
    // Does not test for an empty ring; callers check RingEmpty first. A damaged entry is logged
    // but still returned.
    INPUT_STRING_STATE& s = State();
    wchar_t unit = s.Ring[s.RingRead];
    s.RingRead = NextSlot(s.RingRead);
    if (unit == 0xFFFF) Log_AddTextW(L"文字バッファエラー\n");
    return unit;
}

int AppCode()
{
    return CharCode_GetCharCode();
}

// The character starting at position: its value and units (1, or 2 for a pair).
uint32_t CharAt(const wchar_t* text, int position, int* units)
{
    wchar_t unit = text[position];
    // Looking one unit ahead stays inside zero-terminated text, because a high surrogate is never
    // the terminator itself.
    if (IsHigh(unit) && IsLow(text[position + 1])) {
        *units = 2;
        // For D83D DE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((unit - 0xD800) << 10) + (text[position + 1] - 0xDC00);
    }
    *units = 1;
    // A surrogate without its partner comes back as its own value and counts as one unit.
    return unit;
}

// Units of the application's code that one character takes.
int CharCodeUnits(uint32_t value)
{
    char bytes[16];
    int size = CharCode_EncodeChar(value, AppCode(), bytes, sizeof(bytes));
    return size / CharCode_GetUnitSize(AppCode());
}

int TextUnits(KEY_INPUT_RECORD* record)
{
    return InputString_Utf16PosToCharCodePos(record->Text, record->Length);
}

// The position is in units of the application's code, not UTF-16, so the limit is the converted
// length of the text, not record->Length.
int ClampedPosition(KEY_INPUT_RECORD* record, int position)
{
    return std::clamp(position, 0, TextUnits(record));
}

// Bits 0 to 17 hold the index, 18 to 25 the check value and 26 to 30 the type. Index 2 with check
// value 5 adds 0x140002 to the type bits. InputString_GetRecord takes the number apart with the
// same layout, so both must change together.
int HandleValue(int index)
{
    return index | KEY_INPUT_HANDLE_TYPE << 26 | State().Handles[index].CheckValue << 18;
}

int HandleIndex(int handle)
{
    return handle & 0x3FFFF;
}

void StoreText(KEY_INPUT_RECORD* record, const wchar_t* text)
{
    // Text longer than MaxLength is cut; the buffer has MaxLength + 1 units, which leaves room for
    // the terminator.
    int n = static_cast<int>(std::min<size_t>(wcslen(text), static_cast<size_t>(record->MaxLength)));
    memcpy(record->Text, text, n * sizeof(wchar_t));
    record->Text[n] = 0;
    record->Length = n;
    record->Cursor = n;
    // Old selection offsets refer to the replaced text and could lie beyond the new end, so the
    // selection is dropped.
    record->SelectionStart = -1;
    record->SelectionEnd = -1;
    // Keeps the view start within the new text; at most it sits on the terminator.
    if (record->ViewStart > n) record->ViewStart = n;
    InputString_ResetCursorBlink();
}

// A narrow text of a given length copied zero-terminated.
struct BOUNDED_TEXT {
    char Stack[512 * 4];
    // Points at Stack or at a heap block; the destructor tells the two apart by comparing with
    // Stack.
    char* Text = nullptr;
    int Copy(const char* text, uint64_t length)
    {
        // The length counts units of the application's code, so sizes are scaled by the unit size.
        // The source must have that many units readable, since the copy does not stop at a
        // terminator.
        size_t unit = static_cast<size_t>(CharCode_GetUnitSize(AppCode()));
        // Ensures that (length + 1) * unit below cannot wrap around.
        if (length > (SIZE_MAX / unit) - 1) return -1;
        size_t bytes = (static_cast<size_t>(length) + 1) * unit;
        // Up to 511 units fit the stack buffer: with four-byte units, 512 * 4 = 2048 bytes
        // including the terminator. A length of 512 goes to the heap.
        Text = bytes <= sizeof(Stack) && length + 1 <= 512 ? Stack : static_cast<char*>(Memory_Alloc(bytes, HV_HERE));
        if (Text == nullptr) return -1;
        memcpy(Text, text, static_cast<size_t>(length) * unit);
        // The terminator must be as wide as one unit, or the decoder would not see the end in two-
        // and four-byte codes.
        memset(Text + length * unit, 0, unit);
        return 0;
    }
    ~BOUNDED_TEXT()
    {
        if (Text != nullptr && Text != Stack) Memory_Free(Text);
    }
};

// Counts the characters that start before position, so one that straddles it is included: with a
// two-unit character at offset 0 and position 1 the result is 1. Counting ends at the terminator
// or at the first character that does not decode.
int CountBefore(const char* text, int position)
{
    int code = AppCode(), unit = CharCode_GetUnitSize(code);
    int offset = 0, count = 0;
    while (offset < position) {
        int bytes = 0;
        if (CharCode_DecodeChar(text + offset * unit, code, &bytes) == 0 || bytes <= 0) break;
        count++;
        offset += bytes / unit;
    }
    return count;
}

// Steps over index characters and returns the unit offset reached. An index beyond the text yields
// the offset where decoding stopped; zero or a negative index yields 0.
int OffsetOf(const char* text, int index)
{
    int code = AppCode(), unit = CharCode_GetUnitSize(code);
    int offset = 0;
    for (int i = 0; i < index; i++) {
        int bytes = 0;
        if (CharCode_DecodeChar(text + offset * unit, code, &bytes) == 0 || bytes <= 0) break;
        offset += bytes / unit;
    }
    return offset;
}

} // namespace

int InputString_IsCharRingFull()
{
    const INPUT_STRING_STATE& s = State();
    // Full means the write position is one step behind the read position; the second test covers
    // the wrap, with reading at slot 0 and writing at the last slot.
    return s.RingWrite + 1 == s.RingRead || (s.RingRead == 0 && s.RingWrite == INPUT_CHAR_RING_SLOTS - 1);
}

int InputString_PushChar(wchar_t unit)
{
    INPUT_STRING_STATE& s = State();
    // When the ring is full the new unit is refused and those already waiting stay untouched.
    if (InputString_IsCharRingFull()) return -1;
    s.Ring[s.RingWrite] = unit;
    s.RingWrite = NextSlot(s.RingWrite);
    return 0;
}

int PushInputCharByte(char byte)
{
    INPUT_STRING_STATE& s = State();
    // Leaves room for the new byte and the terminator by starting over when the buffer is nearly
    // full.
    if (s.PushCount >= static_cast<int>(sizeof(s.PushBytes)) - 1) s.PushCount = 0;
    s.PushBytes[s.PushCount++] = byte;
    s.PushBytes[s.PushCount] = 0;
    // Asked again after each byte, since the first bytes decide how long the character is. For a
    // two-byte character the first call finds 2 needed with 1 present and waits; the second call
    // converts.
    int needed = CharCode_GetCharBytes(s.PushBytes, AppCode());
    if (needed <= 0) {
        s.PushCount = 0;
        return 0;
    }
    if (s.PushCount < needed) return 0;
    wchar_t wide[16];
    int bytes = CharCode_ConvertString(s.PushBytes, s.PushCount / CharCode_GetUnitSize(AppCode()), AppCode(), wide,
                                       sizeof(wide), CHAR_CODE_UTF16LE);
    // The byte count includes the terminator, which must not enter the ring: a surrogate pair
    // converts to 6 bytes, and 6 / 2 - 1 pushes 2 units. A failed conversion pushes nothing.
    for (int i = 0; i < bytes / 2 - 1; i++) InputString_PushChar(wide[i]);
    s.PushCount = 0;
    return 0;
}

int ReadInputCharW(int remove)
{
    if (RingEmpty()) return 0;
    // Peeking takes the unit as usual and then puts the read position back.
    int saved = State().RingRead;
    wchar_t unit = TakeUnit();
    if (!remove) State().RingRead = saved;
    return unit;
}

int WaitInputCharW(int remove)
{
    for (;;) {
        // Messages are dispatched on each pass because new characters arrive through them; a
        // nonzero result ends the wait with 0, the same value an empty read gives.
        if (System_DispatchWindowMessages() != 0) return 0;
        int unit = ReadInputCharW(remove);
        if (unit != 0) return unit;
    }
}

// A high surrogate waits in the ring until its second half arrives.
int ReadInputWholeCharW(wchar_t* buffer, int remove)
{
    INPUT_STRING_STATE& s = State();
    // Both elements are cleared first, so the buffer needs room for two units even when one is
    // returned.
    buffer[0] = buffer[1] = 0;
    if (RingEmpty()) return 0;
    int saved = s.RingRead;
    buffer[0] = TakeUnit();
    int units = 1;
    if (IsHigh(buffer[0])) {
        if (RingEmpty()) {
            // Puts the first half back and reports nothing, so a later call can return the pair
            // whole. The ring is not empty in this case although the result is 0.
            s.RingRead = PreviousSlot(s.RingRead);
            buffer[0] = 0;
            return 0;
        }
        buffer[1] = TakeUnit();
        units = 2;
    }
    if (!remove) s.RingRead = saved;
    return units;
}

int WaitInputWholeCharW(wchar_t* buffer, int remove)
{
    for (;;) {
        if (System_DispatchWindowMessages() != 0) return 0;
        int units = ReadInputWholeCharW(buffer, remove);
        if (units != 0) return units;
    }
}

// Hands out the application-code bytes of one character at a time.
int ReadInputChar(int remove)
{
    INPUT_STRING_STATE& s = State();
    // Refills Pending only once the previous character has been handed out completely. A character
    // that converts to nothing, or to more than Pending holds, is skipped and the next one tried.
    while (s.PendingCount == 0) {
        // The third element stays zero and terminates a surrogate pair for the conversion.
        wchar_t units[3] = {};
        // Removes from the ring even when the caller only peeks: the character moves to Pending,
        // where a later call finds it.
        if (ReadInputWholeCharW(units, 1) == 0) return 0;
        char converted[sizeof(s.Pending) + 4];
        int bytes = CharCode_ConvertString(units, -1, CHAR_CODE_UTF16LE, converted, sizeof(converted), AppCode());
        int length = bytes - CharCode_GetUnitSize(AppCode());
        if (length <= 0 || length > static_cast<int>(sizeof(s.Pending))) continue;
        memcpy(s.Pending, converted, length);
        s.PendingCount = length;
    }
    // The cast keeps bytes from 0x80 up positive.
    int first = static_cast<unsigned char>(s.Pending[0]);
    if (remove) {
        // The count drops before it is used as the size, so with 3 bytes pending the remaining 2
        // move to the front.
        memmove(s.Pending, s.Pending + 1, --s.PendingCount);
    }
    return first;
}

int WaitInputChar(int remove)
{
    for (;;) {
        if (System_DispatchWindowMessages() != 0) return 0;
        int byte = ReadInputChar(remove);
        if (byte != 0) return byte;
    }
}

int ReadInputWholeChar(char* buffer, int remove)
{
    INPUT_STRING_STATE& s = State();
    // This peek is what fills Pending; the lines below read it directly.
    if (ReadInputChar(0) == 0) return 0;
    if (CharCode_GetCharBytes(s.Pending, AppCode()) == 1) {
        buffer[0] = s.Pending[0];
        if (remove) ReadInputChar(1);
        return 1;
    }
    int count = s.PendingCount;
    // Copies whatever is pending, without a terminator. If ReadInputChar has already removed the
    // first byte, only the rest of that character is delivered, so the two readers should not be
    // mixed within one character.
    memcpy(buffer, s.Pending, count);
    if (remove) s.PendingCount = 0;
    return count;
}

int WaitInputWholeChar(char* buffer, int remove)
{
    for (;;) {
        if (System_DispatchWindowMessages() != 0) return 0;
        int count = ReadInputWholeChar(buffer, remove);
        if (count != 0) return count;
    }
}

int FlushInputCharBuffer()
{
    INPUT_STRING_STATE& s = State();
    // Dispatching between reads turns queued key messages into characters, so that they are
    // discarded too instead of appearing after the flush.
    while (System_DispatchWindowMessages() == 0 && ReadInputChar(1) != 0) {
    }
    // The loop can stop with half-gathered bytes or a lone high surrogate left over; these resets
    // drop them.
    s.PushCount = 0;
    s.PendingCount = 0;
    s.RingRead = 0;
    s.RingWrite = 0;
    if (WindowState.MainWindow != nullptr && s.ImeEnabled && s.ImeOpen) InputString_CancelComposition();
    return 0;
}

int IsInputControlCode(char value)
{
    return IsInputControlCodeW(static_cast<unsigned char>(value));
}

int IsInputControlCodeW(wchar_t value)
{
    // Compares with the second column and stops at the {0, 0} pair. Only the listed codes count:
    // 13, for instance, is not among them and gives 0.
    for (int i = 0; ControlKeys[i][0] != 0; i++) {
        if (value == ControlKeys[i][1]) return 1;
    }
    return 0;
}

// Turns a handle into its record, or nullptr if it is negative, of another type, out of range,
// disposed or stale. Nearly all handle functions rely on this check before touching a record.
KEY_INPUT_RECORD* InputString_GetRecord(int handle)
{
    if (handle < 0 || (handle >> 26 & 31) != KEY_INPUT_HANDLE_TYPE) return nullptr;
    int index = HandleIndex(handle);
    if (index >= KEY_INPUT_HANDLE_MAX) return nullptr;
    KEY_INPUT_RECORD* record = &State().Handles[index];
    // A slot can be reused, so the check value has to match: a handle made with check value 5 is
    // refused once the slot holds a record with 6.
    if (!record->InUse || (record->CheckValue << 18) != (handle & (0xFF << 18))) return nullptr;
    return record;
}

// The conversion scratch holds the whole text in any code: four bytes per UTF-16 unit.
int CreateKeyInputHandle(uint64_t maxLength, int cancelAllowed, int singleByteOnly, int numbersOnly,
                         int doubleByteOnly, int multiLine)
{
    INPUT_STRING_STATE& s = State();
    // The upper limit makes the cast to int lossless and keeps the size sums below small.
    if (maxLength == 0 || maxLength > static_cast<uint64_t>(INT_MAX / 8)) return -1;
    int index = 0;
    while (index < KEY_INPUT_HANDLE_MAX && s.Handles[index].InUse) index++;
    if (index == KEY_INPUT_HANDLE_MAX) return -1;
    KEY_INPUT_RECORD& record = s.Handles[index];
    memset(&record, 0, sizeof(record));
    int max = static_cast<int>(maxLength);
    // Text and scratch share one allocation. With maxLength 10 and two-byte wchar_t, the text
    // takes 22 bytes, the scratch 44, and Scratch starts at byte 22. Freeing Text therefore
    // releases both, and Scratch must never be freed by itself.
    size_t textBytes = (static_cast<size_t>(max) + 1) * sizeof(wchar_t);
    record.ScratchSize = (static_cast<uint64_t>(max) + 1) * 4;
    record.Text = static_cast<wchar_t*>(Memory_AllocZero(textBytes + record.ScratchSize, HV_HERE));
    if (record.Text == nullptr) return -1;
    record.Scratch = reinterpret_cast<char*>(record.Text) + textBytes;
    record.MaxLength = max;
    record.CancelAllowed = cancelAllowed;
    record.SingleByteOnly = singleByteOnly;
    record.NumbersOnly = numbersOnly;
    record.DoubleByteOnly = doubleByteOnly;
    record.MultiLine = multiLine;
    // Set only after the allocation succeeded, so a failure leaves the slot free.
    record.InUse = 1;
    record.CheckValue = s.CheckCounter;
    // Runs from 0 to 254 and then starts again at 0, which keeps it within the eight bits the
    // handle reserves.
    s.CheckCounter = s.CheckCounter + 1 >= 255 ? 0 : s.CheckCounter + 1;
    record.SelectionStart = -1;
    record.SelectionEnd = -1;
    s.ImeWantedByHandle = !singleByteOnly;
    InputString_ApplyImeEnable(0);
    // Creating a handle discards input that is still waiting, and dispatches window messages while
    // doing so.
    FlushInputCharBuffer();
    return HandleValue(index);
}

int DisposeKeyInputHandle(int handle)
{
    INPUT_STRING_STATE& s = State();
    KEY_INPUT_RECORD* record = InputString_GetRecord(handle);
    if (record == nullptr) return -1;
    Memory_Free(record->Text);
    // Clearing InUse makes InputString_GetRecord refuse the old handle from here on.
    memset(record, 0, sizeof(*record));
    if (s.ActiveHandle == handle) s.ActiveHandle = -1;
    // While another handle exists the IME setting is left alone; only disposing the last one
    // withdraws the request.
    for (const KEY_INPUT_RECORD& other : s.Handles) {
        if (other.InUse) return 0;
    }
    s.ImeWantedByHandle = 0;
    InputString_ApplyImeEnable(0);
    return 0;
}

int InputString_DeleteAllHandles()
{
    INPUT_STRING_STATE& s = State();
    for (KEY_INPUT_RECORD& record : s.Handles) {
        if (record.InUse) Memory_Free(record.Text);
        memset(&record, 0, sizeof(record));
    }
    if (s.ImeInputData != nullptr) Memory_Free(s.ImeInputData);
    s.ImeInputData = nullptr;
    s.ActiveHandle = -1;
    return 0;
}

// Makes a handle the active one, or deactivates the current one when given a negative value.
// Creating a handle does not activate it.
int ActivateKeyInputHandle(int handle)
{
    INPUT_STRING_STATE& s = State();
    KEY_INPUT_RECORD* record = nullptr;
    if (handle >= 0 && (record = InputString_GetRecord(handle)) == nullptr) return -1;
    InputString_ResetCursorBlink();
    // Activating the handle that is already active and not ended keeps its selection and the
    // waiting input. An ended one continues below and is started afresh.
    if (record != nullptr && handle == s.ActiveHandle && !record->Ended) return 0;
    if (s.ActiveHandle != -1) {
        KEY_INPUT_RECORD* active = InputString_GetRecord(s.ActiveHandle);
        if (active == nullptr) return -1;
        active->SelectionStart = -1;
        active->SelectionEnd = -1;
    }
    if (record == nullptr) {
        s.ActiveHandle = -1;
        s.ImeWantedByHandle = 0;
    } else {
        // Discards keys typed earlier so they do not end up in the newly activated text.
        FlushInputCharBuffer();
        s.ActiveHandle = handle;
        record->Ended = 0;
        record->Cancelled = 0;
        s.ImeWantedByHandle = !record->SingleByteOnly;
    }
    InputString_ApplyImeEnable(0);
    return 0;
}

int GetActiveKeyInputHandle()
{
    return State().ActiveHandle;
}

int QueryKeyInputHandleState(int handle)
{
    KEY_INPUT_RECORD* record = InputString_GetRecord(handle);
    if (record == nullptr) return -1;
    // Cancelled is tested first, so a cancelled handle reports 2 whether or not Ended is set as
    // well.
    if (record->Cancelled) return 2;
    return record->Ended ? 1 : 0;
}

int ResumeKeyInputHandle(int handle)
{
    KEY_INPUT_RECORD* record = InputString_GetRecord(handle);
    if (record == nullptr) return -1;
    // Clears Ended alone; Cancelled is reset by ActivateKeyInputHandle.
    record->Ended = 0;
    return 0;
}

int SetKeyInputHandleTextW(const wchar_t* text, int handle)
{
    KEY_INPUT_RECORD* record = InputString_GetRecord(handle);
    if (record == nullptr || text == nullptr) return -1;
    StoreText(record, text);
    return 0;
}

int SetKeyInputHandleText(const char* text, int handle)
{
    if (text == nullptr) return -1;
    return SetKeyInputHandleTextLen(text, static_cast<uint64_t>(-1), handle);
}

int SetKeyInputHandleTextLen(const char* text, uint64_t length, int handle)
{
    // Checked before converting, so a bad handle or null text costs no conversion.
    if (InputString_GetRecord(handle) == nullptr || text == nullptr) return -1;
    // The length counts units of the application's code (two- and four-byte codes hold zero bytes).
    int units = length == static_cast<uint64_t>(-1) ? CharCode_StrLength(AppCode(), text)
                                                     : static_cast<int>(std::min<uint64_t>(length, INT_MAX));
    return CharCode_CallWithConverted(text, units, 1, [&](const wchar_t* wide) {
        return SetKeyInputHandleTextW(wide, handle);
    });
}

int SetKeyInputHandleInteger(int value, int handle)
{
    wchar_t text[512];
    swprintf(text, 512, L"%d", value);
    return SetKeyInputHandleTextW(text, handle);
}

int SetKeyInputHandleFloat(float value, int handle)
{
    wchar_t text[256];
    // %f writes six decimals, so 1.5 becomes 1.500000; a handle with MaxLength 4 keeps 1.50.
    swprintf(text, 256, L"%f", static_cast<double>(value));
    return SetKeyInputHandleTextW(text, handle);
}

int GetKeyInputHandleTextW(wchar_t* buffer, int handle)
{
    KEY_INPUT_RECORD* record = InputString_GetRecord(handle);
    if (record == nullptr || buffer == nullptr) return -1;
    // The buffer must hold Length + 1 units, as the terminator is copied along.
    memcpy(buffer, record->Text, (record->Length + 1) * sizeof(wchar_t));
    return 0;
}

// The buffer must hold the text in the application's code with its terminator.
int GetKeyInputHandleText(char* buffer, int handle)
{
    KEY_INPUT_RECORD* record = InputString_GetRecord(handle);
    if (record == nullptr || buffer == nullptr) return -1;
    // The first call, without a buffer, only measures. The second gets that size as its limit
    // because the real size of the caller's buffer is unknown here.
    int needed = CharCode_ConvertString(record->Text, record->Length, CHAR_CODE_UTF16LE, nullptr, 0, AppCode());
    if (needed <= 0) return -1;
    CharCode_ConvertString(record->Text, record->Length, CHAR_CODE_UTF16LE, buffer, static_cast<size_t>(needed),
                           AppCode());
    return 0;
}

int GetKeyInputHandleInteger(int handle)
{
    KEY_INPUT_RECORD* record = InputString_GetRecord(handle);
    if (record == nullptr) return -1;
    // Text with a decimal point is read as a double and cut toward zero, so 12.7 gives 12.
    if (wcschr(record->Text, L'.') != nullptr) return static_cast<int>(String_ToDoubleW(record->Text));
    return String_ToIntW(record->Text);
}

float GetKeyInputHandleFloat(int handle)
{
    KEY_INPUT_RECORD* record = InputString_GetRecord(handle);
    if (record == nullptr) return -1.0f;
    if (wcschr(record->Text, L'.') != nullptr) return static_cast<float>(String_ToDoubleW(record->Text));
    return static_cast<float>(String_ToIntW(record->Text));
}

int SetKeyInputHandleCursor(int position, int handle)
{
    KEY_INPUT_RECORD* record = InputString_GetRecord(handle);
    if (record == nullptr) return -1;
    // Clamped in the application's units first, then converted to the UTF-16 offset the record
    // keeps.
    record->Cursor = InputString_CharCodePosToUtf16Pos(record->Text, ClampedPosition(record, position));
    return 0;
}

int GetKeyInputHandleCursor(int handle)
{
    KEY_INPUT_RECORD* record = InputString_GetRecord(handle);
    if (record == nullptr) return -1;
    return InputString_Utf16PosToCharCodePos(record->Text, record->Cursor);
}

int SetKeyInputHandleSelection(int start, int end, int handle)
{
    KEY_INPUT_RECORD* record = InputString_GetRecord(handle);
    if (record == nullptr) return -1;
    // Only both values at -1 clear the selection; a single -1 is clamped to 0. Start and end are
    // stored as given, without being put in order.
    if (start == -1 && end == -1) {
        record->SelectionStart = -1;
        record->SelectionEnd = -1;
        return 0;
    }
    record->SelectionStart = InputString_CharCodePosToUtf16Pos(record->Text, ClampedPosition(record, start));
    record->SelectionEnd = InputString_CharCodePosToUtf16Pos(record->Text, ClampedPosition(record, end));
    return 0;
}

int GetKeyInputHandleSelection(int* start, int* end, int handle)
{
    KEY_INPUT_RECORD* record = InputString_GetRecord(handle);
    if (record == nullptr) return -1;
    // With no selection both results are 0, not -1.
    int from = record->SelectionStart < 0 ? 0 : InputString_Utf16PosToCharCodePos(record->Text, record->SelectionStart);
    int to = record->SelectionEnd < 0 ? 0 : InputString_Utf16PosToCharCodePos(record->Text, record->SelectionEnd);
    if (start != nullptr) *start = from;
    if (end != nullptr) *end = to;
    return 0;
}

int SetKeyInputHandleViewStart(int position, int handle)
{
    KEY_INPUT_RECORD* record = InputString_GetRecord(handle);
    if (record == nullptr) return -1;
    int clamped = ClampedPosition(record, position);
    record->ViewStart = InputString_CharCodePosToUtf16Pos(record->Text, clamped);
    // Returns the position actually used rather than 0, so the caller can see that it was clamped.
    return clamped;
}

int GetKeyInputHandleViewStart(int handle)
{
    KEY_INPUT_RECORD* record = InputString_GetRecord(handle);
    if (record == nullptr) return -1;
    return InputString_Utf16PosToCharCodePos(record->Text, record->ViewStart);
}

int SetKeyInputHandleDrawArea(int left, int top, int right, int bottom, int handle)
{
    KEY_INPUT_RECORD* record = InputString_GetRecord(handle);
    if (record == nullptr) return -1;
    record->DrawArea = RECT{left, top, right, bottom};
    record->OwnDrawArea = 1;
    return 0;
}

void InputString_ResetCursorBlink()
{
    State().CursorVisible = 1;
    State().BlinkTimeStamp = System_GetMillisecondClock();
}

// Returns 0 for a single unit, 1 for the first and 2 for the second half of a pair, and -1 beyond
// the end. For D83D DE00 0041 the positions 0 to 3 give 1, 2, 0 and -1. It walks from the start
// because the role of a unit depends on how those before it were paired.
int InputString_ClassifySurrogateAt(const wchar_t* text, int position)
{
    int i = 0;
    while (i <= position) {
        if (text[i] == 0) return -1;
        // Any nonzero unit after a high surrogate counts as its second half here, unlike in
        // CharAt, which requires a low surrogate.
        if (IsHigh(text[i]) && text[i + 1] != 0) {
            if (i == position) return 1;
            if (i + 1 == position) return 2;
            i += 2;
            continue;
        }
        if (i == position) return 0;
        i++;
    }
    // Reached only with a negative position, for which the loop never runs.
    return 0;
}

int InputString_Utf16PosToCharCodePos(const wchar_t* text, int units)
{
    if (units <= 0) return 0;
    int total = 0;
    for (int i = 0; i < units && text[i] != 0;) {
        int step = 1;
        uint32_t value = CharAt(text, i, &step);
        // When the limit falls inside a pair, the first half is measured as a unit of its own
        // instead of reading past the limit.
        if (i + step > units) step = 1, value = text[i];
        total += CharCodeUnits(value);
        i += step;
    }
    return total;
}

// A position inside a character rounds up to its end.
int InputString_CharCodePosToUtf16Pos(const wchar_t* text, int units)
{
    // If one character takes two units in the application's code, asking for unit 1 adds 2 to the
    // sum and returns UTF-16 position 1, just after it.
    int position = 0, sum = 0;
    while (sum < units && text[position] != 0) {
        int step = 1;
        sum += CharCodeUnits(CharAt(text, position, &step));
        position += step;
    }
    return position;
}

int InputString_MeasureInCharCode(const wchar_t* text, int units, void* scratch, size_t scratchSize)
{
    int bytes = CharCode_ConvertString(text, units, CHAR_CODE_UTF16LE, scratch, scratchSize, AppCode());
    if (bytes <= 0) return 0;
    // Removes the terminator from the count: two ASCII letters in UTF-8 convert to 3 bytes, and 3
    // / 1 - 1 = 2.
    return bytes / CharCode_GetUnitSize(AppCode()) - 1;
}

int CountStringChars(const char* text)
{
    // INT_MAX serves as no limit, so the text itself ends the count.
    return CountBefore(text, INT_MAX);
}

int CountStringCharsW(const wchar_t* text)
{
    int count = 0;
    for (int i = 0; text[i] != 0; count++) i += IsHigh(text[i]) && text[i + 1] != 0 ? 2 : 1;
    return count;
}

int GetCharCountBeforeUnit(const char* text, int position)
{
    return CountBefore(text, position);
}

int GetCharCountBeforeUnitLen(const char* text, uint64_t length, int position)
{
    // The copy puts a terminator right after length units, so counting cannot run beyond them even
    // if position is larger. If the copy fails the result is -1.
    BOUNDED_TEXT copy;
    if (copy.Copy(text, length) != 0) return -1;
    return CountBefore(copy.Text, position);
}

int GetCharCountBeforeUnitW(const wchar_t* text, int position)
{
    int count = 0;
    // A pair counts once it has been entered: with a pair at the start, position 1 and position 2
    // both give 1.
    for (int i = 0; i < position && text[i] != 0; count++) i += IsHigh(text[i]) && text[i + 1] != 0 ? 2 : 1;
    return count;
}

int GetUnitOffsetOfChar(const char* text, int index)
{
    return OffsetOf(text, index);
}

int GetUnitOffsetOfCharLen(const char* text, uint64_t length, int index)
{
    BOUNDED_TEXT copy;
    if (copy.Copy(text, length) != 0) return -1;
    return OffsetOf(copy.Text, index);
}

int GetUnitOffsetOfCharW(const wchar_t* text, int index)
{
    int offset = 0;
    // An index beyond the last character stops at the terminator and gives the length of the text.
    for (int i = 0; i < index && text[offset] != 0; i++) offset += IsHigh(text[offset]) && text[offset + 1] != 0 ? 2 : 1;
    return offset;
}

} // namespace Harvo
