// Cubism Core binding: the core library loaded at run time and its 36 entry
// points, fetched by plain or by 32-bit decorated name into two tables. The
// framework's moc and model classes and the renderer call the core only
// through Live2DCore_Call.
#pragma once

#include <cstdint>

namespace Harvo {

// (entry point, decorated name, separator after the plain name in its log line, after the decorated one)
#define HV_LIVE2D_CORE_ENTRIES(X) \
    X(csmGetVersion, "_csmGetVersion@0", L"\t\t\t\t\t", L"\t\t\t\t\t") \
    X(csmGetLatestMocVersion, "_csmGetLatestMocVersion@0", L"\t\t\t", L"\t\t\t") \
    X(csmGetMocVersion, "_csmGetMocVersion@8", L"\t\t\t\t", L"\t\t\t\t") \
    X(csmGetLogFunction, "_csmGetLogFunction@0", L"\t\t\t\t", L"\t\t\t\t") \
    X(csmSetLogFunction, "_csmSetLogFunction@4", L"\t\t\t\t", L"\t\t\t\t") \
    X(csmReviveMocInPlace, "_csmReviveMocInPlace@8", L"\t\t\t", L"\t\t\t\t") \
    X(csmGetSizeofModel, "_csmGetSizeofModel@4", L"\t\t\t\t", L"\t\t\t\t") \
    X(csmInitializeModelInPlace, "_csmInitializeModelInPlace@12", L"\t\t", L"\t\t") \
    X(csmUpdateModel, "_csmUpdateModel@4", L"\t\t\t\t\t", L"\t\t\t\t\t") \
    X(csmReadCanvasInfo, "_csmReadCanvasInfo@16", L"\t\t\t\t", L"\t\t\t\t") \
    X(csmGetParameterCount, "_csmGetParameterCount@4", L"\t\t\t", L"\t\t\t") \
    X(csmGetParameterIds, "_csmGetParameterIds@4", L" \t\t\t", L"\t\t\t\t") \
    X(csmGetParameterMinimumValues, "_csmGetParameterMinimumValues@4", L"\t", L"\t") \
    X(csmGetParameterMaximumValues, "_csmGetParameterMaximumValues@4", L"\t", L"\t") \
    X(csmGetParameterDefaultValues, "_csmGetParameterDefaultValues@4", L"\t", L"\t") \
    X(csmGetParameterValues, "_csmGetParameterValues@4", L"\t\t\t", L"\t\t\t") \
    X(csmGetPartCount, "_csmGetPartCount@4", L"\t\t\t\t", L"\t\t\t\t\t") \
    X(csmGetPartIds, "_csmGetPartIds@4", L"\t\t\t\t\t", L"\t\t\t\t\t") \
    X(csmGetPartOpacities, "_csmGetPartOpacities@4", L"\t\t\t", L"\t\t\t\t") \
    X(csmGetPartParentPartIndices, "_csmGetPartParentPartIndices@4", L" \t", L"\t\t") \
    X(csmGetDrawableCount, "_csmGetDrawableCount@4", L"\t\t\t", L"\t\t\t\t") \
    X(csmGetDrawableIds, "_csmGetDrawableIds@4", L"\t\t\t\t", L"\t\t\t\t") \
    X(csmGetDrawableConstantFlags, "_csmGetDrawableConstantFlags@4", L" \t", L"\t\t") \
    X(csmGetDrawableDynamicFlags, "_csmGetDrawableDynamicFlags@4", L"\t\t", L"\t\t") \
    X(csmGetDrawableTextureIndices, "_csmGetDrawableTextureIndices@4", L"\t", L"\t") \
    X(csmGetDrawableDrawOrders, "_csmGetDrawableDrawOrders@4", L"\t\t", L"\t\t") \
    X(csmGetDrawableRenderOrders, "_csmGetDrawableRenderOrders@4", L"\t\t", L"\t\t") \
    X(csmGetDrawableOpacities, "_csmGetDrawableOpacities@4", L"\t\t", L"\t\t\t") \
    X(csmGetDrawableMaskCounts, "_csmGetDrawableMaskCounts@4", L" \t\t", L"\t\t") \
    X(csmGetDrawableMasks, "_csmGetDrawableMasks@4", L"\t\t\t", L"\t\t\t\t") \
    X(csmGetDrawableVertexCounts, "_csmGetDrawableVertexCounts@4", L"\t\t", L"\t\t") \
    X(csmGetDrawableVertexPositions, "_csmGetDrawableVertexPositions@4", L"\t", L"\t") \
    X(csmGetDrawableVertexUvs, "_csmGetDrawableVertexUvs@4", L"\t\t", L"\t\t\t") \
    X(csmGetDrawableIndexCounts, "_csmGetDrawableIndexCounts@4", L"\t\t", L"\t\t") \
    X(csmGetDrawableIndices, "_csmGetDrawableIndices@4", L" \t\t\t", L"\t\t\t") \
    X(csmResetDrawableDynamicFlags, "_csmResetDrawableDynamicFlags@4", L"\t", L"\t")

#define HV_LIVE2D_CORE_ENUM(name, decorated, plainSeparator, decoratedSeparator) LIVE2D_CORE_##name,
enum LIVE2D_CORE_ENTRY { HV_LIVE2D_CORE_ENTRIES(HV_LIVE2D_CORE_ENUM) LIVE2D_CORE_ENTRY_COUNT };
#undef HV_LIVE2D_CORE_ENUM

// The core's vector of two floats (canvas size and origin, vertex positions and uvs).
struct LIVE2D_CORE_VECTOR2 {
    float X;
    float Y;
};

struct LIVE2D_CORE_STATE {
    // The loaded core library (a module handle); null when not loaded.
    void* CoreModule;
    void* PlainEntries[LIVE2D_CORE_ENTRY_COUNT];
    void* DecoratedEntries[LIVE2D_CORE_ENTRY_COUNT];
    // 1 when the graphics back-end was Direct3D 11 at Live2DCore_Start.
    int IsDirect3D11;
};

extern LIVE2D_CORE_STATE Live2DCoreState;

// 0, or -1 when the core is missing, lacks an entry point or there is no hardware back-end.
int Live2DCore_Start();
int Live2DCore_End();
// The texture slot the masked drawing samples the mask frame from.
const int LIVE2D_MASK_FRAME_SAMPLER = 1;
// Direct3D 9, around one mesh draw: the model texture is read through its mip levels in the draw
// sampling mode, as on Direct3D 11, and the mask frame of a masked draw bilinearly (the anisotropic
// filter there widens its lookup past the mask's edges); the end gives both samplers the back-end's own
// filtering again. Nothing on Direct3D 11.
void Live2DCore_BeginMeshSampling(int masked);
void Live2DCore_EndMeshSampling(int masked);
// 0, or -1 after the log line of the failure (none when the default file is simply absent).
int Live2DCore_Load();
int Live2DCore_Unload();

inline void* Live2DCore_Entry(LIVE2D_CORE_ENTRY entry)
{
    void* plain = Live2DCoreState.PlainEntries[entry];
    return plain != nullptr ? plain : Live2DCoreState.DecoratedEntries[entry];
}

// Calls an entry point with the argument types as passed; the core's entry
// points take pointers, 32-bit sizes and return pointers, ints or nothing.
template <typename R, typename... A>
R Live2DCore_Call(LIVE2D_CORE_ENTRY entry, A... arguments)
{
    return reinterpret_cast<R (*)(A...)>(Live2DCore_Entry(entry))(arguments...);
}

} // namespace Harvo
