// Movies: start-up and shut-down of the movie system, and pausing on deactivation.
#pragma once

namespace Harvo {

int Movie_InitializeSystem();
int Movie_TerminateSystem();
int Movie_PauseAll();
int Movie_ResumeAll();
// An empty hook on a display change.
int Movie_OnWindowMessage();

} // namespace Harvo
