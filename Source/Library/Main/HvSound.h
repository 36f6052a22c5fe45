// Sound handles and output: start-up and shut-down of the sound system and the per-frame
// services the message pass runs; playback lands with the sound subsystem.
#pragma once

namespace Harvo {

int Sound_InitializeSystem();
int Sound_TerminateSystem();
int Sound_StopBackgroundMusic();
int Sound_ProcessStreamSounds();
int Sound_ProcessSoftSoundPlayers();
int Sound_Update3DPlayingList();
int Sound_PrunePlayingList();
int Sound_DeleteStoppedAutoDeleteSounds();
int Sound_UpdateMusicPlayback();
int Sound_HandleOutputDeviceChange();
int Sound_SuspendSoundHandles(int pause);
int Sound_SuspendSoftSoundPlayers(int pause);
int Sound_Platform_OnMciNotify();

} // namespace Harvo
