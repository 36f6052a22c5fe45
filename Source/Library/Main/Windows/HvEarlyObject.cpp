// Early creation of one platform object on a thread of its own: owns nothing
// but the EARLY_OBJECT records its callers (DXGI factory, DirectDraw object)
// hand it. Calls the Windows table.
#include "HvEarlyObject.h"

#include "HvWinAPI.h"

namespace Harvo {

namespace {

DWORD WINAPI MakeEarlyObject(void* parameter)
{
    EARLY_OBJECT* early = static_cast<EARLY_OBJECT*>(parameter);
    EARLY_OBJECT_OUTCOME& outcome = early->Outcome;
    outcome.Library = LoadLibraryA(early->LibraryName);
    outcome.Entry = outcome.Library != nullptr ? GetProcAddress(outcome.Library, early->EntryName) : nullptr;
    if (outcome.Entry != nullptr) outcome.Result = early->Make(outcome.Entry, &outcome.Object);
    return 0;
}

} // namespace

int EarlyObject_Start(EARLY_OBJECT* early)
{
    WinAPI_EnsureLoaded();
    if (early->Thread != nullptr) return 0;
    early->Outcome = EARLY_OBJECT_OUTCOME{};
    early->Thread = WinAPI.CreateThread(nullptr, 0, MakeEarlyObject, early, 0, nullptr);
    return early->Thread != nullptr ? 0 : -1;
}

bool EarlyObject_Take(EARLY_OBJECT* early, EARLY_OBJECT_OUTCOME* outcome)
{
    if (early->Thread == nullptr) return false;
    WinAPI.WaitForSingleObject(early->Thread, INFINITE);
    WinAPI.CloseHandle(early->Thread);
    early->Thread = nullptr;
    *outcome = early->Outcome;
    early->Outcome = EARLY_OBJECT_OUTCOME{};
    return true;
}

} // namespace Harvo
