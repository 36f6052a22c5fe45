// Movies: start-up and shut-down of the movie system, and pausing on deactivation.
// Nothing of this module runs yet: each step succeeds without work.
#include "HvMovie.h"

namespace Harvo {

int Movie_InitializeSystem()
{
    return 0;
}

int Movie_TerminateSystem()
{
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
