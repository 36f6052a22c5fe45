// Sound decoding: start-up and shut-down of the platform decoder layer, and the Ogg
// Theora start-up hook.
// Nothing of this module runs yet: each step succeeds without work.
#include "HvSoundConvert.h"

namespace Harvo {

int SoundConvert_InitializeSystem()
{
    return 0;
}

int SoundConvert_TerminateSystem()
{
    return 0;
}

int Theora_Initialize()
{
    return 0;
}

} // namespace Harvo
