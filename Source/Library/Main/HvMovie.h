// Movies: start-up and shut-down of the movie system, and pausing on deactivation.
#pragma once

namespace Harvo {

int Movie_InitializeSystem();
int Movie_TerminateSystem();
int Movie_PauseAll();
int Movie_ResumeAll();
// An empty hook on a display change.
int Movie_OnWindowMessage();

// 1 once Media Foundation was started by the movie module or the sound
// converter; whoever starts it sets the flag first and starts it only once.
extern int Movie_MediaFoundationStarted;
// Shuts Media Foundation down when the flag is set, and clears it.
void Movie_ShutdownMediaFoundation();

// Windows half.
void Movie_ShutdownMediaFoundation_PF();

} // namespace Harvo
