// Soft images: the soft-image handle type.
// Nothing of this module runs yet: each step succeeds without work.
#include "HvSoftImage.h"

namespace Harvo {

int SoftImage_DeleteAll()
{
    return 0;
}

int SoftImage_RegisterHandleType()
{
    return 0;
}

int SoftImage_UnregisterHandleType()
{
    return 0;
}

} // namespace Harvo
