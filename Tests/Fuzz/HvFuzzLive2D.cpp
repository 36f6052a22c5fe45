// Fuzz targets of Live2D. live2dmoc: the stand-in core's moc reader; a moc
// that revives must also lay out, initialise and evaluate a model without a
// fault, with every parameter at its minimum, then its maximum. live2djson:
// the framework's readers of the model setting, motion, expression, physics,
// pose and user data JSON files (the first byte picks which), each object
// walked through every query it answers; motion curves are evaluated before,
// inside and after the motion.
#if HV_FUZZ_LIVE2D == 1
#include "HvLive2DStandIn.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

void Evaluate(void* model)
{
    int parameters = csmGetParameterCount(model);
    float* values = csmGetParameterValues(model);
    const float* minimum = csmGetParameterMinimumValues(model);
    const float* maximum = csmGetParameterMaximumValues(model);
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < parameters; i++) values[i] = pass == 0 ? minimum[i] - 1 : maximum[i] + 1;
        csmUpdateModel(model);
        csmResetDrawableDynamicFlags(model);
    }
    int drawables = csmGetDrawableCount(model);
    const int* indexCounts = csmGetDrawableIndexCounts(model);
    const int* vertexCounts = csmGetDrawableVertexCounts(model);
    const uint16_t** indices = csmGetDrawableIndices(model);
    const csmVector2** positions = csmGetDrawableVertexPositions(model);
    const int* maskCounts = csmGetDrawableMaskCounts(model);
    const int** masks = csmGetDrawableMasks(model);
    volatile float sink = 0;
    for (int d = 0; d < drawables; d++) {
        for (int i = 0; i < indexCounts[d]; i++) sink = sink + positions[d][indices[d][i]].X;
        for (int m = 0; m < maskCounts[d]; m++) sink = sink + float(vertexCounts[masks[d][m]]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    // Exactly the input's size, so that a read past it is caught.
    uint8_t* moc = new (std::align_val_t(64)) uint8_t[size + (size == 0)];
    std::memcpy(moc, data, size);
    if (csmReviveMocInPlace(moc, static_cast<unsigned int>(size)) != nullptr) {
        unsigned int bytes = csmGetSizeofModel(moc);
        if (bytes <= (64u << 20)) {
            uint8_t* block = new (std::align_val_t(16)) uint8_t[bytes];
            void* model = csmInitializeModelInPlace(moc, block, bytes);
            if (model != nullptr) Evaluate(model);
            operator delete[](block, std::align_val_t(16));
        }
    }
    operator delete[](moc, std::align_val_t(64));
    return 0;
}

#elif HV_FUZZ_LIVE2D == 2
#include "HvLive2DCubism4.h"
#include "HvLive2DFrameworkMotion.h"
#include "HvLive2DModelSetting.h"
#include "HvLive2DRenderer.h"
#include "HvGraphicsGraph.h"

#include <cstdint>

using namespace Harvo;

namespace Harvo {
// The Live2D system holds the id registry the readers intern their ids in; no
// core is loaded, and no model is made.
LIVE2D_SYSTEM_STATE Live2DSystem;
LIVE2D_CORE_STATE Live2DCoreState;
// The model driver the framework's module names draws nothing here.
void Graphics_InitGraphCreateParam(GRAPH_CREATE_PARAM*) {}
int Graphics_LoadGraphFromFileParam(const GRAPH_CREATE_PARAM*, int, int, const wchar_t*, int, int, int, int, int)
{
    return -1;
}
void K_CubismRenderer::DrawModel() {}
K_CubismRenderer_Harvo* Live2DRenderer_Create() { return nullptr; }
} // namespace Harvo

namespace {

// What the walks read is kept here, so that no read is left out. The
// library's values are only added: a float from a file may be far outside an
// integer's range, and the count runs on across every input of a run.
volatile unsigned Sink;
volatile float FloatSink;

void Touch(const char* text)
{
    if (text != nullptr) Sink = Sink + static_cast<unsigned>(std::strlen(text));
}

void Keep(float value) { FloatSink = FloatSink + value; }

void WalkSetting(K_CubismModelSettingJson* s)
{
    Touch(s->GetModelFileName());
    for (int i = -1; i <= s->GetTextureCount(); i++) Touch(s->GetTextureFileName(i));
    for (int i = -1; i <= s->GetHitAreasCount(); i++) {
        Sink = Sink + (s->GetHitAreaId(i) != nullptr);
        Touch(s->GetHitAreaName(i));
    }
    Touch(s->GetPhysicsFileName());
    Touch(s->GetPoseFileName());
    Touch(s->GetUserDataFile());
    for (int i = -1; i <= s->GetExpressionCount(); i++) {
        Touch(s->GetExpressionName(i));
        Touch(s->GetExpressionFileName(i));
    }
    for (int g = -1; g <= s->GetMotionGroupCount(); g++) {
        const char* group = s->GetMotionGroupName(g);
        Touch(group);
        for (int i = -1; group != nullptr && i <= s->GetMotionCount(group); i++) {
            Touch(s->GetMotionFileName(group, i));
            Touch(s->GetMotionSoundFileName(group, i));
            Keep(s->GetMotionFadeInTimeValue(group, i));
            Keep(s->GetMotionFadeOutTimeValue(group, i));
        }
    }
    K_csmMap<K_csmString, float> layout;
    s->GetLayoutMap(layout);
    for (int i = -1; i <= s->GetEyeBlinkParameterCount(); i++) Sink = Sink + (s->GetEyeBlinkParameterId(i) != nullptr);
    for (int i = -1; i <= s->GetLipSyncParameterCount(); i++) Sink = Sink + (s->GetLipSyncParameterId(i) != nullptr);
    Sink = Sink + s->HasParameterGroup("EyeBlink") + s->HasParameterGroup("LipSync");
}

void WalkMotion(K_CubismMotion* m)
{
    float duration = m->GetDuration();
    const float times[] = {-1.0f, 0.0f, duration / 3, duration, duration + 1};
    for (int c = 0; c < m->GetCurveCount(); c++) {
        for (float t : times) Keep(m->EvaluateCurve(c, t));
    }
}

template <typename T>
void Drop(T* object)
{
    if (object != nullptr) Live2DFramework_Delete(object);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Live2DSystem.IdRegistry = Live2DFramework_CreateIdRegistry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t* json = data + 1;
    uint64_t bytes = size - 1;
    switch (data[0] % 6) {
    case 0: {
        K_CubismModelSettingJson* setting = K_CubismModelSettingJson::Create(json, bytes);
        if (setting != nullptr) WalkSetting(setting);
        Drop(setting);
        break;
    }
    case 1: {
        K_CubismMotion* motion = K_CubismMotion::Create(json, bytes);
        if (motion != nullptr) WalkMotion(motion);
        Drop(motion);
        break;
    }
    case 2: Drop(K_CubismExpressionMotion::Create(json, bytes)); break;
    case 3: Drop(K_CubismPhysics::Create(json, bytes)); break;
    case 4: Drop(K_CubismPose::Create(json, bytes)); break;
    default: {
        K_CubismModelUserData* userData = K_CubismModelUserData::Create(json, bytes);
        for (int i = 0; userData != nullptr && i < userData->GetArtMeshUserDatas().GetSize(); i++) {
            Touch(userData->GetArtMeshUserDatas()[i].Value.GetRawString());
        }
        Drop(userData);
        break;
    }
    }
    return 0;
}
#endif
