// Masks: the mask-screen use setting; the mask screen itself lands with the
// filter and mask subsystem.
#include "HvMask.h"

namespace Harvo {

namespace {

int MaskScreenEnabled;

} // namespace

int GetMaskScreenEnabled()
{
    return MaskScreenEnabled;
}

int EnableMaskScreen(int flag)
{
    MaskScreenEnabled = flag;
    return 0;
}

} // namespace Harvo
