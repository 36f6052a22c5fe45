// Test stand-in for the input method: the IMM entry points of the library's
// entry-point table answered from a scripted composition and candidate list.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <string>
#include <utility>
#include <vector>

namespace HarvoTest {

struct FAKE_IME {
    std::wstring Composition;
    std::wstring Result;
    int Cursor = 0;
    std::vector<DWORD> Clauses;
    std::vector<BYTE> Attributes;
    std::vector<std::wstring> Candidates;
    int Selection = 0;
    BOOL Open = TRUE;
    DWORD Conversion = IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE;
    // ImmNotifyIME calls as (action, value); the last ImmSetCompositionStringW text.
    std::vector<std::pair<DWORD, DWORD>> Notifications;
    std::wstring Replaced;
};

extern FAKE_IME FakeIme;

// A text-services candidate-list element; a string may come back longer on a second read.
struct FAKE_TSF_LIST {
    std::vector<std::wstring> Candidates;
    UINT Selection = 0;
    bool LongerOnSecondRead = false;
    int Reads = 0;
};

extern FAKE_TSF_LIST FakeTsfList;

// The element id the fake UI element manager knows nothing of.
const DWORD FAKE_TSF_MISSING_ELEMENT = 0xFFFFFFFF;

// A stand-in thread manager (only its interface query is used) whose UI
// element manager hands out the fake list for every other element id.
IUnknown* FakeTsfThreadManager();

// Swaps the fakes in (a fresh script) and puts the real entries back.
void InstallFakeIme();
void RemoveFakeIme();

} // namespace HarvoTest
