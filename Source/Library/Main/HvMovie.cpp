// Movies: start-up and shut-down of the movie system, and pausing on deactivation.
// Nothing of this module runs yet but the Media Foundation shut-down.
#include "HvMovie.h"

namespace Harvo {

int Movie_MediaFoundationStarted = 0;

void Movie_ShutdownMediaFoundation()
{
    if (!Movie_MediaFoundationStarted) return;
    Movie_MediaFoundationStarted = 0;
    Movie_ShutdownMediaFoundation_PF();
}

int Movie_InitializeSystem()
{
    return 0;
}

int Movie_TerminateSystem()
{
    Movie_ShutdownMediaFoundation();
    return 0;
}

int Movie_PauseAll()
{
    return 0;
}

int Movie_ResumeAll()
{
    return 0;
}

int Movie_OnWindowMessage()
{
    return 0;
}

} // namespace Harvo
