// Direct3D 11 bodies of the model back-end operations. Model drawing and the
// model vertex buffers are not built on this back-end yet: every body does
// nothing and reports success, so models load, pose and animate without
// device buffers. Owns ModelD3D11Bodies.
#include "HvModelDispatch.h"

namespace Harvo {

namespace {

int MV1_D3D11_SetupModelDrawState(MV1_INST_MODEL*) { return 0; }
void MV1_D3D11_DrawMesh(MV1_INST_MESH*, int) {}
int MV1_D3D11_ResetWorldMatrix() { return 0; }
void MV1_D3D11_SetupInstancedDrawLimits(MV1_BASE_MODEL*) {}
int MV1_D3D11_SetupModelVertexBuffer(int) { return 0; }
int MV1_D3D11_SetupModelBaseVertexBuffer(int, int, int) { return 0; }
int MV1_D3D11_CreateModelVertexBuffer(int, int) { return 0; }
int MV1_D3D11_TerminateModelBase(MV1_BASE_MODEL*) { return 0; }
int MV1_D3D11_ReleaseTriangleListVertexWork(MV1_BASE_TRIANGLE_LIST*) { return 0; }
int MV1_D3D11_ReleaseModelBaseVertexBuffer(int) { return 0; }
int MV1_D3D11_ReleaseModelVertexBuffer(int) { return 0; }
int MV1_D3D11_EndModelSystem() { return 0; }

} // namespace

#define HV_MODEL_D3D11_BODY(ret, name, params, args, neutral) MV1_D3D11_##name,
MODEL_BACKEND_BODIES ModelD3D11Bodies = {HV_MODEL_DISPATCH(HV_MODEL_D3D11_BODY)};
#undef HV_MODEL_D3D11_BODY

} // namespace Harvo
