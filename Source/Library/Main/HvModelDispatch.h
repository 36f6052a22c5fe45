// The model rendering back-ends at a glance: every back-end operation the
// model core reaches the hardware through, one list. Each entry gives the
// result type, the operation, its parameters, the argument names and the
// result when no hardware back-end is active. From the list come the two body
// tables (ModelD3D11Bodies, ModelD3D9Bodies) and the dispatchers
// MV1_Platform_<operation>, which call the body of the active back-end.
#pragma once

#include "HvCommon.h"

namespace Harvo {

struct MV1_INST_MODEL;
struct MV1_INST_MESH;
struct MV1_BASE_MODEL;
struct MV1_BASE_TRIANGLE_LIST;

#define HV_MODEL_DISPATCH(X) \
    X(int, SetupModelDrawState, (MV1_INST_MODEL * model), (model), 0) \
    X(void, DrawMesh, (MV1_INST_MESH * mesh, int triangleList), (mesh, triangleList), ) \
    X(int, ResetWorldMatrix, (), (), 0) \
    X(void, SetupInstancedDrawLimits, (MV1_BASE_MODEL * base), (base), ) \
    X(int, SetupModelVertexBuffer, (int model), (model), 0) \
    X(int, SetupModelBaseVertexBuffer, (int base, int flag, int onWorker), (base, flag, onWorker), 0) \
    X(int, CreateModelVertexBuffer, (int model, int onWorker), (model, onWorker), 0) \
    X(int, TerminateModelBase, (MV1_BASE_MODEL * base), (base), 0) \
    X(int, ReleaseTriangleListVertexWork, (MV1_BASE_TRIANGLE_LIST * list), (list), 0) \
    X(int, ReleaseModelBaseVertexBuffer, (int base), (base), 0) \
    X(int, ReleaseModelVertexBuffer, (int model), (model), 0) \
    X(int, EndModelSystem, (), (), 0)

#define HV_MODEL_BODY_FIELD(ret, name, params, args, neutral) ret(*name) params;
struct MODEL_BACKEND_BODIES {
    HV_MODEL_DISPATCH(HV_MODEL_BODY_FIELD)
};
#undef HV_MODEL_BODY_FIELD

extern MODEL_BACKEND_BODIES ModelD3D11Bodies;
extern MODEL_BACKEND_BODIES ModelD3D9Bodies;

#define HV_MODEL_DECLARE_DISPATCHER(ret, name, params, args, neutral) ret MV1_Platform_##name params;
HV_MODEL_DISPATCH(HV_MODEL_DECLARE_DISPATCHER)
#undef HV_MODEL_DECLARE_DISPATCHER

} // namespace Harvo
