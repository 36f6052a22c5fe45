// Early creation of one platform object on a thread of its own: the records
// belong to the callers (DXGI factory, DirectDraw object); this module keeps
// the list of those whose thread was started and not yet taken.
// Calls: only the base modules.
#include "HvEarlyObject.h"

#include "HvWinAPI.h"

namespace Harvo {

namespace {

constexpr int RUNNING_MAX = 4;

struct EARLY_OBJECT_STATE {
    EARLY_OBJECT* Running[RUNNING_MAX];
    int RunningCount;
};

EARLY_OBJECT_STATE EarlyState;

bool Register(EARLY_OBJECT* early)
{
    if (EarlyState.RunningCount >= RUNNING_MAX) return false;
    EarlyState.Running[EarlyState.RunningCount++] = early;
    return true;
}

void Unregister(EARLY_OBJECT* early)
{
    for (int i = 0; i < EarlyState.RunningCount; i++) {
        if (EarlyState.Running[i] != early) continue;
        EarlyState.Running[i] = EarlyState.Running[--EarlyState.RunningCount];
        return;
    }
}

DWORD WINAPI MakeEarlyObject(void* parameter)
{
    EARLY_OBJECT* early = static_cast<EARLY_OBJECT*>(parameter);
    EARLY_OBJECT_OUTCOME& outcome = early->Outcome;
    outcome.Library = LoadLibraryA(early->LibraryName);
    outcome.Entry = outcome.Library != nullptr ? GetProcAddress(outcome.Library, early->EntryName) : nullptr;
    if (outcome.Entry != nullptr) outcome.Result = early->Make(outcome.Entry, &outcome.Object);
    bool made = outcome.Entry != nullptr && SUCCEEDED(outcome.Result) && outcome.Object != nullptr;
    WinAPI.SetEvent(early->Made);
    if (made && early->Follow != nullptr) early->Follow(outcome.Object);
    return 0;
}

void CloseRun(EARLY_OBJECT* early)
{
    if (early->Thread != nullptr) WinAPI.CloseHandle(early->Thread);
    WinAPI.CloseHandle(early->Made);
    early->Thread = nullptr;
    early->Made = nullptr;
    Unregister(early);
}

} // namespace

int EarlyObject_Start(EARLY_OBJECT* early)
{
    WinAPI_EnsureLoaded();
    if (early->Thread != nullptr) return 0;
    early->Made = WinAPI.CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (early->Made == nullptr) return -1;
    if (!Register(early)) {
        WinAPI.CloseHandle(early->Made);
        early->Made = nullptr;
        return -1;
    }
    early->Outcome = EARLY_OBJECT_OUTCOME{};
    early->Thread = WinAPI.CreateThread(nullptr, 0, MakeEarlyObject, early, 0, nullptr);
    if (early->Thread != nullptr) return 0;
    CloseRun(early);
    return -1;
}

void EarlyObject_WaitAll()
{
    for (int i = 0; i < EarlyState.RunningCount; i++) {
        const EARLY_OBJECT* early = EarlyState.Running[i];
        WinAPI.WaitForSingleObject(early->Follow != nullptr ? early->Made : early->Thread, INFINITE);
    }
}

bool EarlyObject_Take(EARLY_OBJECT* early, EARLY_OBJECT_OUTCOME* outcome)
{
    if (early->Thread == nullptr) return false;
    WinAPI.WaitForSingleObject(early->Thread, INFINITE);
    CloseRun(early);
    *outcome = early->Outcome;
    early->Outcome = EARLY_OBJECT_OUTCOME{};
    return true;
}

} // namespace Harvo
