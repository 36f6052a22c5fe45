// Models: the model-base and model handle types.
// Nothing of this module runs yet: each step succeeds without work.
#include "HvModel.h"

namespace Harvo {

int MV1_StartModelSystem()
{
    return 0;
}

int MV1_EndModelSystem()
{
    return 0;
}

} // namespace Harvo
