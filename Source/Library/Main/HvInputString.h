// Key input: the input character ring that typed characters and the IME fill,
// the key-input handles (their own numbering, type 9 of the handle layout),
// their editing, the IME composition and candidates, their drawing and the
// blocking prompts. INPUT_STRING_STATE is shared by HvInputString (ring and
// handles), HvInputStringEdit, HvInputStringDraw, HvInputStringPrompt and the
// Windows half HvInputStringWin (IMM and TSF).
#pragma once

#include "HvCommon.h"
#include "Public/HarvoKeyInput.h"

struct ITfThreadMgrEx;

namespace Harvo {

constexpr int INPUT_CHAR_RING_SLOTS = 1025;
constexpr int KEY_INPUT_HANDLE_MAX = 256;
constexpr int KEY_INPUT_HANDLE_TYPE = 9;
constexpr int IME_COMPOSITION_UNITS = 1025;
constexpr int KEY_INPUT_COLOR_COUNT = 23;

struct KEY_INPUT_RECORD {
    int InUse;
    int CheckValue;
    int Ended;
    int Cancelled;
    int Length;
    int MaxLength;
    int SelectionStart;
    int SelectionEnd;
    int ViewStart;
    int Cursor;
    wchar_t* Text;
    void* Scratch;
    uint64_t ScratchSize;
    int CancelAllowed;
    int SingleByteOnly;
    int NumbersOnly;
    int DoubleByteOnly;
    int MultiLine;
    int OwnDrawArea;
    RECT DrawArea;
};

class HV_UIElementSink;

struct INPUT_STRING_STATE {
    // The input character ring: empty when read == write.
    wchar_t Ring[INPUT_CHAR_RING_SLOTS];
    int RingRead;
    int RingWrite;
    char Pending[16];
    int PendingCount;
    char PushBytes[16];
    int PushCount;
    KEY_INPUT_RECORD Handles[KEY_INPUT_HANDLE_MAX];
    int ActiveHandle;
    int CheckCounter;

    // IME.
    int Composing;
    wchar_t Composition[IME_COMPOSITION_UNITS];
    int CompositionCursor;
    int ClauseBoundaries[1024];
    int ClauseCount;
    uint8_t Attributes[1024];
    int AttributeCount;
    void* Candidates;
    int CandidateSize;
    wchar_t SavedComposition[512];
    int ImeMessageFlag;
    int AppImeSetting;
    int ImeWantedByHandle;
    int ImeEnabled;
    HIMC SavedContext;
    int ImeOpen;
    int LimitToHandleSpace;
    int CompositionMax;
    int ReopenStep;
    int OpenStatusGuard;
    IME_COMPOSITION_DATA* ImeInputData;
    int TsfDisabled;
    ITfThreadMgrEx* ThreadManager;
    HV_UIElementSink* UiSink;
    int CandidateElementCount;
    DWORD AdviseCookie;
    int ModeNamesBuilt;
    char ModeNames[6][64];

    // Drawing.
    int Font;
    int BlinkOn;
    int BlinkInterval;
    int BlinkTimeStamp;
    int CursorVisible;
    unsigned int Colors[KEY_INPUT_COLOR_COUNT];
    int ColorSet[3];

    int OverflowMode;
};

extern INPUT_STRING_STATE InputStringState;

// Ring.
int InputString_PushChar(wchar_t unit);
int InputString_IsCharRingFull();
// Handles.
KEY_INPUT_RECORD* InputString_GetRecord(int handle);
int InputString_DeleteAllHandles();
void InputString_ResetCursorBlink();
// 1 first unit of a pair, 2 second, 0 plain, -1 past the end.
int InputString_ClassifySurrogateAt(const wchar_t* text, int position);
int InputString_Utf16PosToCharCodePos(const wchar_t* text, int units);
int InputString_CharCodePosToUtf16Pos(const wchar_t* text, int units);
// Length of the text in units of the application's code, converted into the scratch.
int InputString_MeasureInCharCode(const wchar_t* text, int units, void* scratch, size_t scratchSize);
// Editing.
int InputString_ProcessKeyInput();
void InputString_DeleteSelection(KEY_INPUT_RECORD* record);
// Drawing (colours reset at start-up).
void InputString_ResetColors();
void InputString_ResetColor(int index);

// Windows half: start-up, IMM and TSF.
int InputString_Initialize();
int InputString_TerminateTsf();
LRESULT InputString_OnImeNotify(HWND window, UINT message, WPARAM first, LPARAM second);
int InputString_ApplyImeEnable(int force);
int InputString_SetImeOpenStatus(int open);
// Runs the re-open steps and cuts the composition to the limits; from the per-pass editing.
void InputString_RunImeReopen();
void InputString_LimitComposition(KEY_INPUT_RECORD* record);
int InputString_CandidateCount();
int InputString_CandidateSelection();
const wchar_t* InputString_CandidateAt(int index);
// Cancels a running composition (flushing the ring).
void InputString_CancelComposition();
// Tells the IME which page of candidates is shown.
void InputString_SetCandidatePage(int pageSize, int pageStart);

} // namespace Harvo
