// A test's view of a Theora decoder's thread: its state read under the
// decoder's lock, and a bounded wait for a state.
#pragma once

#include "HvThread.h"
#include "HvUseCLibOgg.h"

#include <initializer_list>

namespace HarvoTest {

inline int DecodeStateOf(Harvo::THEORA_DECODER* d)
{
    THEORA_LOCK(d);
    int state = d->DecodeState;
    Harvo::Thread_LeaveLock(&d->Lock);
    return state;
}

// Waits, for about ten seconds at most, until the decoding thread is in one of the states.
inline bool ReachesState(Harvo::THEORA_DECODER* d, std::initializer_list<int> states)
{
    for (int look = 0; look < 10000; look++) {
        int now = DecodeStateOf(d);
        for (int state : states) {
            if (now == state) return true;
        }
        Harvo::Thread_SleepFor(1);
    }
    return false;
}

} // namespace HarvoTest
