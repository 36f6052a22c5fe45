// Input devices: start-up and shut-down and the per-frame keyboard and pad services.
#pragma once

namespace Harvo {

int Input_Initialize();
int Input_Terminate();
int Input_UpdateKeyboardState(int);
int Input_UpdatePadVibration();
int Input_ApplyPadVibration();
int Input_ReacquireDevices();

} // namespace Harvo
