// Masks: the mask-screen switch the window code turns off and on around moves.
#pragma once

namespace Harvo {

int GetMaskScreenEnabled();
int EnableMaskScreen(int flag);

} // namespace Harvo
