// Sound handles and output: start-up and shut-down of the sound system and the per-frame
// services the message pass runs; playback lands with the sound subsystem.
// Nothing of this module runs yet: each step succeeds without work.
#include "HvSound.h"

namespace Harvo {

int Sound_InitializeSystem()
{
    return 0;
}

int Sound_TerminateSystem()
{
    return 0;
}

int Sound_StopBackgroundMusic()
{
    return 0;
}

int Sound_ProcessStreamSounds()
{
    return 0;
}

int Sound_ProcessSoftSoundPlayers()
{
    return 0;
}

int Sound_Update3DPlayingList()
{
    return 0;
}

int Sound_PrunePlayingList()
{
    return 0;
}

int Sound_DeleteStoppedAutoDeleteSounds()
{
    return 0;
}

int Sound_UpdateMusicPlayback()
{
    return 0;
}

int Sound_HandleOutputDeviceChange()
{
    return 0;
}

int Sound_SuspendSoundHandles(int)
{
    return 0;
}

int Sound_SuspendSoftSoundPlayers(int)
{
    return 0;
}

int Sound_Platform_OnMciNotify()
{
    return 0;
}

} // namespace Harvo
