// DirectDraw timing of the software path: one DirectDraw object, used only to
// wait for the vertical blank, measure the refresh period and ask for video
// memory. No surface is ever made.
#pragma once

#include "../HvCommon.h"

struct IDirectDraw7;

namespace Harvo {

struct DIRECTDRAW_STATE {
    IDirectDraw7* Object;
    // Mean refresh period in counter ticks; all bits set until measured.
    uint64_t RefreshPeriod;
    uint64_t LastWaitTime;
};

constexpr uint64_t DIRECTDRAW_PERIOD_UNMEASURED = ~uint64_t(0);

extern DIRECTDRAW_STATE DirectDrawState;

// The object made ahead by a thread of its own (through ddraw.dll's call that
// makes and initialises it in one step) while the rest of start-up runs; the
// thread then measures the refresh period with it. The next DirectDraw_Create
// takes the object and the next DirectDraw_MeasureRefreshPeriod the period.
// Discarding waits and drops one not taken.
int DirectDraw_StartEarly();
void DirectDraw_DiscardEarly();
// 0, or -1 when the object cannot be obtained or initialised.
int DirectDraw_Create();
int DirectDraw_Release();
IDirectDraw7* DirectDraw_GetObject();
// Video memory in bytes into the non-null outputs; -1 without an object or when the query fails.
int DirectDraw_GetAvailableVidMem(int* total, int* free);
// Waits for the next vertical blank, keeping at least a refresh period minus 3 ms since the last wait.
void DirectDraw_WaitForVerticalBlank();
// 0, or -1 without an object (counts other than 1) or when message processing ends the wait.
int DirectDraw_WaitVerticalBlankCount(int count);
void DirectDraw_MeasureRefreshPeriod();

} // namespace Harvo
