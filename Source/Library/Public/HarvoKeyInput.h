// Harvo: the input character buffer, key-input handles, IME text input, the
// drawing of both and the blocking text prompts. Positions and lengths count
// units of the application's character code (bytes for code page 932).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace Harvo {

// ---- The input character buffer (UTF-16 units and editing control codes).
int PushInputCharByte(char byte);
// 0 when empty.
int ReadInputCharW(int remove);
int WaitInputCharW(int remove);
// 1 or 2 units written; 0 when empty or only half a pair waits.
int ReadInputWholeCharW(wchar_t* buffer, int remove);
int WaitInputWholeCharW(wchar_t* buffer, int remove);
int ReadInputChar(int remove);
int WaitInputChar(int remove);
int ReadInputWholeChar(char* buffer, int remove);
int WaitInputWholeChar(char* buffer, int remove);
int FlushInputCharBuffer();
int IsInputControlCode(char value);
int IsInputControlCodeW(wchar_t value);

// ---- Key-input handles.
int CreateKeyInputHandle(uint64_t maxLength, int cancelAllowed, int singleByteOnly, int numbersOnly,
                         int doubleByteOnly, int multiLine);
int DisposeKeyInputHandle(int handle);
// A negative handle makes none active.
int ActivateKeyInputHandle(int handle);
int GetActiveKeyInputHandle();
// 2 cancelled, 1 ended, 0 editing, -1 bad handle.
int QueryKeyInputHandleState(int handle);
int ResumeKeyInputHandle(int handle);
int SetKeyInputHandleTextW(const wchar_t* text, int handle);
int SetKeyInputHandleText(const char* text, int handle);
int SetKeyInputHandleTextLen(const char* text, uint64_t length, int handle);
int SetKeyInputHandleInteger(int value, int handle);
int SetKeyInputHandleFloat(float value, int handle);
int GetKeyInputHandleTextW(wchar_t* buffer, int handle);
int GetKeyInputHandleText(char* buffer, int handle);
int GetKeyInputHandleInteger(int handle);
float GetKeyInputHandleFloat(int handle);
int SetKeyInputHandleCursor(int position, int handle);
int GetKeyInputHandleCursor(int handle);
int SetKeyInputHandleSelection(int start, int end, int handle);
int GetKeyInputHandleSelection(int* start, int* end, int handle);
int SetKeyInputHandleViewStart(int position, int handle);
int GetKeyInputHandleViewStart(int handle);
int SetKeyInputHandleDrawArea(int left, int top, int right, int bottom, int handle);
// 1: typing at the end of a full text is refused instead of replacing its last character.
int SetKeyInputFullTextMode(int mode);

// ---- Character counting.
int CountStringChars(const char* text);
int CountStringCharsW(const wchar_t* text);
int GetCharCountBeforeUnit(const char* text, int position);
int GetCharCountBeforeUnitLen(const char* text, uint64_t length, int position);
int GetCharCountBeforeUnitW(const wchar_t* text, int position);
int GetUnitOffsetOfChar(const char* text, int index);
int GetUnitOffsetOfCharLen(const char* text, uint64_t length, int index);
int GetUnitOffsetOfCharW(const wchar_t* text, int index);

// ---- IME.
struct IME_COMPOSITION_DATA {
    char* Composition;
    uint32_t Cursor;
    int* Clauses;
    int ClauseCount;
    int CursorClause;
    int CandidateCount;
    char** Candidates;
    int SelectedCandidate;
    int Converted;
};

int EnableImeInput(int flag);
int IsImeInputEnabled();
// Before start-up: 0 keeps the candidate list on IMM.
int EnableTsfUiElements(int flag);
int ConsumeImeActivityFlag();
int GetImeInputModeNameW(wchar_t* buffer);
int GetImeInputModeName(char* buffer);
// The library owns the block; the next call frees it. Null without a composition.
IME_COMPOSITION_DATA* QueryImeCompositionData();
int ReplaceImeCompositionW(const wchar_t* text);
int ReplaceImeComposition(const char* text);
int ReplaceImeCompositionLen(const char* text, uint64_t length);
int SetImeLimitToKeyInputSpace(int flag);
int SetImeCompositionMaxLength(int length);

// ---- Drawing.
int RenderKeyInputHandle(int x, int y, int handle, int drawCandidates);
int RenderKeyInputHandleScaled(int x, int y, double rateX, double rateY, int handle, int drawCandidates);
int RenderImeComposition(int x, int y, int candidateLines, int drawCandidates);
int RenderImeCompositionScaled(int x, int y, double rateX, double rateY, int candidateLines, int drawCandidates);
int RenderImeInputModeName(int x, int y);
int RenderStringColumnW(int x, int y, int scaled, double rateX, double rateY, int lineHeight, const wchar_t* text,
                        int length, unsigned int color, unsigned int edgeColor, int font, unsigned int selectionBack,
                        unsigned int selectedColor, unsigned int selectedEdge, int selectionStart, int selectionEnd,
                        int draw, int* endX, int* endY);
int RenderStringColumn(int x, int y, int lineHeight, const char* text, unsigned int color, unsigned int edgeColor,
                       int font, unsigned int selectionBack, unsigned int selectedColor, unsigned int selectedEdge,
                       int selectionStart, int selectionEnd);
int RenderStringColumnLen(int x, int y, int lineHeight, const char* text, uint64_t length, unsigned int color,
                          unsigned int edgeColor, int font, unsigned int selectionBack, unsigned int selectedColor,
                          unsigned int selectedEdge, int selectionStart, int selectionEnd);
int GetStringColumnEndPos(int x, int y, int lineHeight, const char* text, int length, int* endX, int* endY, int font);
int RenderStringFlowW(int x, int y, int lineHeight, const wchar_t* text, int length, unsigned int color,
                      unsigned int edgeColor, int font, unsigned int selectionBack, unsigned int selectedColor,
                      unsigned int selectedEdge, int selectionStart, int selectionEnd, int draw, int* endX, int* endY);
int RenderStringFlow(int x, int y, int lineHeight, const char* text, unsigned int color, unsigned int edgeColor,
                     int font, unsigned int selectionBack, unsigned int selectedColor, unsigned int selectedEdge,
                     int selectionStart, int selectionEnd);
int RenderStringFlowLen(int x, int y, int lineHeight, const char* text, uint64_t length, unsigned int color,
                        unsigned int edgeColor, int font, unsigned int selectionBack, unsigned int selectedColor,
                        unsigned int selectedEdge, int selectionStart, int selectionEnd);
int GetStringFlowEndPos(int x, int y, int lineHeight, const char* text, int length, int* endX, int* endY, int font);
int SetKeyInputColor(int index, unsigned int color);
// Seventeen colours; -1 leaves most unchanged (see the manual for the four that reset).
int SetKeyInputColors(int64_t text, int64_t cursor, int64_t compositionBack, int64_t compositionCursor,
                      int64_t clauseLine, int64_t target, int64_t modeName, int64_t textEdge, int64_t selectedEdge,
                      int64_t modeNameEdge, int64_t candidateFrame, int64_t candidateBack, int64_t selectionBack,
                      int64_t selectedText, int64_t selectedTextEdge, int64_t compositionText,
                      int64_t compositionEdge);
int SetKeyInputFontHandle(int font);
int SetKeyInputCursorBlink(int on);
int SetKeyInputCursorBlinkInterval(int milliseconds);

// ---- Blocking prompts: 1 entered, 2 cancelled, -1 failure or quitting.
int PromptStringInputW(int x, int y, uint64_t maxLength, wchar_t* buffer, int cancelAllowed, int singleByteOnly,
                       int numbersOnly, int doubleByteOnly, int multiLine, int drawCandidates);
int PromptStringInput(int x, int y, uint64_t maxLength, char* buffer, int cancelAllowed, int singleByteOnly,
                      int numbersOnly, int doubleByteOnly, int multiLine, int drawCandidates);
int PromptStringW(int x, int y, uint64_t maxLength, wchar_t* buffer, int cancelAllowed);
int PromptString(int x, int y, uint64_t maxLength, char* buffer, int cancelAllowed);
int PromptSingleByteStringW(int x, int y, uint64_t maxLength, wchar_t* buffer, int cancelAllowed);
int PromptSingleByteString(int x, int y, uint64_t maxLength, char* buffer, int cancelAllowed);
// The number, maximum + 1 when cancelled, minimum - 1 on failure.
int PromptNumberInput(int x, int y, int maximum, int minimum, int cancelAllowed);

} // namespace Harvo
