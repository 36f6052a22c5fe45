// One platform object made ahead by a thread of its own while the rest of
// start-up runs: the thread loads a DLL by name, looks up its creation entry
// and calls it once, then may go on with a follow-up on the object that makes
// no display request; whoever needs the object waits for the thread and takes
// the outcome over.
#pragma once

#include "../HvCommon.h"

namespace Harvo {

// Calls `entry`, the looked-up creation function, and stores what it made in *object.
typedef HRESULT (*EARLY_OBJECT_MAKE)(FARPROC entry, void** object);
// Runs on the thread right after a successful make, once the made event is set:
// EarlyObject_WaitAll is let go before it runs, EarlyObject_Take waits for it.
typedef void (*EARLY_OBJECT_FOLLOW)(void* object);

// What the thread left: its own reference to the DLL (null when loading failed),
// the entry (null when not found), the creation's result and object.
struct EARLY_OBJECT_OUTCOME {
    HMODULE Library;
    FARPROC Entry;
    HRESULT Result;
    void* Object;
};

struct EARLY_OBJECT {
    const char* LibraryName;
    const char* EntryName;
    EARLY_OBJECT_MAKE Make;
    HANDLE Thread;
    EARLY_OBJECT_OUTCOME Outcome;
    // Null for none.
    EARLY_OBJECT_FOLLOW Follow;
    // Set by the thread once the make has returned.
    HANDLE Made;
};

// Starts the thread unless it runs already; 0, or -1 when it cannot be started.
int EarlyObject_Start(EARLY_OBJECT* early);
// Waits until every thread started and not yet taken has ended, or for one
// with a follow-up until it has made its object (the follow-up may still
// run); the outcomes stay in the records for the takers.
void EarlyObject_WaitAll();
// Waits for the thread, follow-up included, and closes it; false when none was
// started. On true the caller owns the outcome (library reference and object)
// and the record is ready for another start.
bool EarlyObject_Take(EARLY_OBJECT* early, EARLY_OBJECT_OUTCOME* outcome);

} // namespace Harvo
