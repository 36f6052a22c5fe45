// Sound decoding: start-up and shut-down of the platform decoder layer, and the Ogg
// Theora start-up hook.
#pragma once

namespace Harvo {

int SoundConvert_InitializeSystem();
int SoundConvert_TerminateSystem();
int Theora_Initialize();

} // namespace Harvo
