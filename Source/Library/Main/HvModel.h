// Models: the model-base and model handle types.
#pragma once

namespace Harvo {

int MV1_StartModelSystem();
int MV1_EndModelSystem();
// Delete every model (handle type 14) and every model base (type 13); 0.
int MV1DeleteAllModels();
int MV1DeleteAllModelBases();

} // namespace Harvo
