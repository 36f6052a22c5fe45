// Models: the model-base and model handle types.
#pragma once

namespace Harvo {

int MV1_StartModelSystem();
int MV1_EndModelSystem();

} // namespace Harvo
