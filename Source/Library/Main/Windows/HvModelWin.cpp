// The model back-end dispatchers: each reads the graphics back-end selector
// and calls the Direct3D 11 or Direct3D 9 body with its arguments unchanged;
// on the software path (or where a back-end has no body) it calls nothing and
// returns its neutral result.
// Calls: no other module; reads the records of HvGraphicsWin, HvModelD3D11,
// HvModelD3D9.
#include "HvModelDispatch.h"

#include "HvGraphicsPlatform.h"

namespace Harvo {

namespace {

MODEL_BACKEND_BODIES* ActiveBodies()
{
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11) return &ModelD3D11Bodies;
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9) return &ModelD3D9Bodies;
    return nullptr;
}

} // namespace

#define HV_MODEL_DEFINE_DISPATCHER(ret, name, params, args, neutral) \
    ret MV1_Platform_##name params \
    { \
        MODEL_BACKEND_BODIES* bodies = ActiveBodies(); \
        if (bodies == nullptr || bodies->name == nullptr) return neutral; \
        return bodies->name args; \
    }
HV_MODEL_DISPATCH(HV_MODEL_DEFINE_DISPATCHER)
#undef HV_MODEL_DEFINE_DISPATCHER

} // namespace Harvo
