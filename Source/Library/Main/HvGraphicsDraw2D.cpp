// Graphics draw prologue and 2D lists: the 2D and 3D prologues that bring the
// back-end's projection and matrices up to date, the subtraction emulation
// passes, the anti-aliased-shape batch switch, the screen draw-settings
// snapshot, and the submission of textured 2D quad and triangle lists. Reads
// GRAPHICS_DRAW_STATE and GRAPHICS_TRANSFORM_STATE.
// Calls: HvBaseImagePixel, HvGraphics, HvGraphicsCamera, HvGraphicsGraph,
// HvGraphicsMovie, HvGraphicsScreen, HvGraphicsSoft, HvGraphicsSoftBlend,
// HvGraphicsState, HvGraphicsTransform, HvMask, HvMemImg, HvModelRender,
// Windows/HvGraphicsWin; reads the records of HvSystem.
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"
#include "HvMask.h"
#include "HvModel.h"
#include "HvSystem.h"
#include "Public/HarvoGraphics.h"

namespace Harvo {

namespace {

const uint32_t WHITE = 0x00FFFFFF;
const int DRAW_RECT_MIN_START = 0x0FFFFFFF;

// Inverts the covered target by a white fill in mode 3; returns the caller's blend parameter.
int InvertTargetArea(const RECT* area)
{
    uint32_t bright = GraphicsDrawState.Bright;
    int param = GraphicsDrawState.BlendParam;
    unsigned int white = MakeColorCode(255, 255, 255);
    // The bright reaches the back-end, or the software renderer off the hardware path, only when it changes.
    Graphics_PutDrawBright(WHITE);
    SetBlendState(DRAW_BLEND_SUB, 255);
    Graphics_Platform_FillBox(area->left, area->top, area->right, area->bottom, static_cast<int>(white));
    Graphics_PutDrawBright(bright);
    return param;
}

// Texture-drawing lists share one submission; the traits give the element size and dispatcher.
struct QUAD_LIST_TRAITS {
    static int Count(const GRAPH_QUAD_LIST* list) { return list->QuadCount; }
    static const int VerticesPerElement = 4;
    static int Dispatch(const GRAPH_QUAD_LIST* list, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend)
    {
        return Graphics_Platform_DrawQuadList2D(list, graph, blend);
    }
};

struct TRIANGLE_LIST_TRAITS {
    static int Count(const GRAPH_TRIANGLE_LIST* list) { return list->TriangleCount; }
    static const int VerticesPerElement = 3;
    static int Dispatch(const GRAPH_TRIANGLE_LIST* list, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend)
    {
        return Graphics_Platform_DrawTriangleList2D(list, graph, blend);
    }
};

// The rectangle a list may touch, one pixel beyond its truncated extremes.
RECT ListDrawRect(const GRAPH_LIST_VERTEX* vertices, int count)
{
    int minX = DRAW_RECT_MIN_START, minY = DRAW_RECT_MIN_START, maxX = 0, maxY = 0;
    for (int i = 0; i < count; i++) {
        int x = static_cast<int>(vertices[i].X), y = static_cast<int>(vertices[i].Y);
        if (x < minX) minX = x;
        if (y < minY) minY = y;
        if (x > maxX) maxX = x;
        if (y > maxY) maxY = y;
    }
    return RECT{minX - 1, minY - 1, maxX + 1, maxY + 1};
}

bool InDeviceTextures(const GRAPH_HANDLE* graph)
{
    return graph->SharedImage != nullptr && graph->SharedImage->Format.Hardware;
}

bool EmulatesSubtraction(const GRAPH_HANDLE* graph)
{
    return InDeviceTextures(graph) && GraphicsDrawState.BlendMode == DRAW_BLEND_SUB &&
           !GraphicsState.Caps.BlendOpSupported;
}

// The draw itself: graphs of the software renderer into its target, device graphs through the back-end,
// within the subtraction emulation passes when it cannot subtract (area is then set).
template <typename TRAITS, typename LIST>
int DispatchList(const LIST* list, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, const RECT* area)
{
    if (!InDeviceTextures(graph)) {
        return Graphics_SoftDrawGraphList(list->Vertices, TRAITS::Count(list), TRAITS::VerticesPerElement, graph,
                                          list->TransparencyFlag);
    }
    if (!EmulatesSubtraction(graph)) return TRAITS::Dispatch(list, graph, blend);
    Graphics_BlendEmulationPrePass(area);
    int result = TRAITS::Dispatch(list, graph, blend);
    Graphics_BlendEmulationPostPass(area);
    return result;
}

template <typename TRAITS, typename LIST>
int SubmitList(const LIST* list)
{
    if (!SystemFlags.Started) return -1;
    if (GraphicsDrawState.DrawAreaEmpty) return 0;
    Graphics_WaitWhileInactive();
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(list->GraphHandle, 0);
    if (graph == nullptr) return -1;
    GRAPH_HANDLE* blend = nullptr;
    if (GraphicsDrawState.BlendGraph > 0) {
        blend = Graphics_GetGraphRecord(GraphicsDrawState.BlendGraph, 0);
        if (Graphics_CheckBlendGraphSize(graph) != 0) return -1;
    }
    // A list of no elements (or a negative count) never reaches the back-end's vertex reservation.
    if (TRAITS::Count(list) <= 0) return 0;
    Graphics_RefreshGraphMovie(graph);
    bool hardwarePath = Graphics_HardwarePathUsable();
    if (hardwarePath && !GraphicsDrawState.Projection2DApplied) Graphics_BeginDraw2D();
    // A software graph on the hardware path has nothing to draw with.
    if (hardwarePath && !InDeviceTextures(graph)) return 0;
    if (!EmulatesSubtraction(graph) && !MaskState.Active) return DispatchList<TRAITS>(list, graph, blend, nullptr);
    RECT area = ListDrawRect(list->Vertices, TRAITS::Count(list) * TRAITS::VerticesPerElement);
    return Mask_DrawMasked(area, [&] { return DispatchList<TRAITS>(list, graph, blend, &area); });
}

} // namespace

void Graphics_BeginDraw2D()
{
    if (!Graphics_HardwarePathUsable() || GraphicsDrawState.Projection2DApplied) return;
    Graphics_FlushBatch();
    GraphicsDrawState.Projection2DApplied = 1;
    TransformState.Matrices3DApplied = 0;
    TransformState.ProjectionApplied = 0;
    Graphics_Platform_RefreshProjectionMatrix(&TransformState.User2DMatrix);
}

// Sends what the back-end does not hold yet; only the projection switch flushes, the other
// pushes rely on the back-end's own flush.
void Graphics_BeginDraw3D(int worldSetByCaller)
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    if (t.Matrices3DApplied || !Graphics_HardwarePathUsable()) return;
    // A model waiting in its instanced batch goes before the 3D drawing that follows it.
    MV1_FlushInstancedDraw();
    if (!worldSetByCaller && !t.WorldApplied) {
        Graphics_Platform_SetWorldMatrix(&t.WorldMatrix);
        t.WorldApplied = 1;
    }
    if (!t.ViewApplied) {
        Graphics_Platform_ApplyViewMatrix(&t.ViewMatrix);
        t.ViewApplied = 1;
    }
    if (!t.ProjectionApplied) {
        Graphics_FlushBatch();
        GraphicsDrawState.Projection2DApplied = 0;
        t.ProjectionApplied = 1;
        Graphics_Platform_RefreshProjectionMatrix(&t.ProjectionMatrix);
    }
    if (!t.TextureTransformApplied) {
        Graphics_Platform_SetTextureTransformMatrix(t.TextureTransformEnabled, &t.TextureTransformMatrix, -1);
        t.TextureTransformApplied = 1;
    }
    t.Matrices3DApplied = t.WorldApplied == 1 ? 1 : 0;
}

void Graphics_ReapplyFogEnable()
{
    Graphics_Platform_ReapplyFogEnable();
}

void Graphics_BlendEmulationPrePass(const RECT* area)
{
    SetBlendState(DRAW_BLEND_ADD_ALPHA, InvertTargetArea(area));
}

void Graphics_BlendEmulationPostPass(const RECT* area)
{
    SetBlendState(DRAW_BLEND_SUB, InvertTargetArea(area));
}

int BeginAntialiasedShapeBatch()
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (d.ShapeStateSaved) return 0;
    int savedSampling = -1, savedMode = -1, savedParam = -1;
    uint32_t savedBright = d.Bright;
    if (d.SamplingMode != 1) {
        savedSampling = d.SamplingMode;
        savedParam = d.BlendParam;
        SetDrawSamplingMode(1);
    }
    struct SWITCH {
        int From, To, Param;
    };
    // Param -1 keeps the current blend parameter.
    static const SWITCH switches[] = {
        {DRAW_BLEND_PMA_INVSRC, DRAW_BLEND_PMA_ALPHA, -1},
        {DRAW_BLEND_INVSRC, DRAW_BLEND_ALPHA, -1},
        {DRAW_BLEND_MUL, DRAW_BLEND_MULA, 255},
    };
    for (const SWITCH& s : switches) {
        if (d.BlendMode != s.From) continue;
        savedMode = d.BlendMode;
        savedParam = d.BlendParam;
        SetBlendState(s.To, s.Param < 0 ? d.BlendParam : s.Param);
        break;
    }
    d.SavedSamplingMode = savedSampling;
    d.SavedBlendMode = savedMode;
    d.SavedBlendParam = savedParam;
    d.SavedBright = savedBright;
    d.ShapeStateSaved = 1;
    return 0;
}

int Graphics_CaptureScreenDrawSettings(DRAW_SETTINGS_SNAPSHOT* out)
{
    const GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    const GRAPHICS_TRANSFORM_STATE& t = TransformState;
    out->HardwareRendering = GetHardwareRenderingFlag();
    out->ReservedSetting = Graphics_GetReservedSetting();
    out->ClearColor[0] = g.ClearRed;
    out->ClearColor[1] = g.ClearGreen;
    out->ClearColor[2] = g.ClearBlue;
    out->ClearColor[3] = g.ClearAlpha;
    out->BlendMode = d.BlendMode;
    out->BlendParam = d.BlendParam;
    out->SamplingMode = d.SamplingMode;
    out->PresentVSync = IsPresentVSyncEnabled();
    out->DrawScreen = GetActiveDrawTarget();
    out->ViewMatrix = t.ViewMatrixD;
    out->ProjectionMatrix = t.ProjectionMatrixD;
    out->ViewportMatrix = t.ViewportMatrixD;
    out->WorldMatrix = t.WorldMatrixD;
    out->ProjectionMode = t.ProjectionMode;
    out->FieldOfView = t.FieldOfView;
    out->OrthoHeight = t.OrthoHeight;
    out->NearDistance = t.NearDistance;
    out->FarDistance = t.FarDistance;
    out->PixelAspect = t.PixelAspect;
    out->UserProjectionMatrix = t.ProjectionSource;
    GetDrawClipRect(&out->DrawArea);
    for (int i = 0; i < SAMPLER_COUNT; i++) {
        out->AddressModeU[i] = d.AddressModeU[i];
        out->AddressModeV[i] = d.AddressModeV[i];
        out->AddressModeW[i] = d.AddressModeW[i];
    }
    out->MaxAnisotropy = d.MaxAnisotropy;
    out->CullMode = d.CullMode;
    return 0;
}

// After start-up the vertical-sync and hardware setters refuse, so those two come back only before it.
int Graphics_ApplyScreenDrawSettings(const DRAW_SETTINGS_SNAPSHOT* in)
{
    SetClearColor(in->ClearColor[0], in->ClearColor[1], in->ClearColor[2], in->ClearColor[3]);
    SetBlendState(in->BlendMode, in->BlendParam);
    SetDrawSamplingMode(in->SamplingMode);
    EnablePresentVSync(in->PresentVSync);
    SetDrawTargetScreen(in->DrawScreen);
    SetHardwareRenderingFlag(in->HardwareRendering);
    Graphics_SetReservedSetting(in->ReservedSetting);
    SetDrawClipRect(in->DrawArea.left, in->DrawArea.top, in->DrawArea.right, in->DrawArea.bottom);
    Graphics_SetWorldMatrixD(&in->WorldMatrix);
    Graphics_SetViewMatrixD(&in->ViewMatrix);
    if (in->ProjectionMode == 0) {
        UsePerspectiveCameraD(in->FieldOfView);
    } else if (in->ProjectionMode == 1) {
        UseOrthographicCameraD(in->OrthoHeight);
    } else if (in->ProjectionMode == 2) {
        UseCustomProjectionD(in->UserProjectionMatrix);
    }
    SetCameraClipRangeD(in->NearDistance, in->FarDistance);
    SetCameraPixelAspectD(in->PixelAspect);
    Graphics_SetViewportMatrixD(&in->ViewportMatrix);
    for (int i = 0; i < SAMPLER_COUNT; i++) SetSamplerAddressModeUV(in->AddressModeU[i], in->AddressModeV[i], i);
    SetFaceCullingMode(in->CullMode);
    SetAnisotropyLevel(in->MaxAnisotropy);
    return 0;
}

int Graphics_SetReservedSetting(int)
{
    return 0;
}

int Graphics_SetReservedSettingNegated(int value)
{
    return Graphics_SetReservedSetting(value != 1 ? 1 : 0);
}

int Graphics_DrawQuadList2D(const GRAPH_QUAD_LIST* list)
{
    return SubmitList<QUAD_LIST_TRAITS>(list);
}

int Graphics_DrawTriangleList2D(const GRAPH_TRIANGLE_LIST* list)
{
    return SubmitList<TRIANGLE_LIST_TRAITS>(list);
}

// On the software path it also prepares the blend graph's part under the graph for the blitters.
int Graphics_CheckBlendGraphSize(const GRAPH_HANDLE* graph)
{
    if (Graphics_HardwarePathUsable()) return 0;
    // The blitters read the blend graph on the drawn graph's own image, not at screen positions.
    if (GraphicsDrawState.BlendGraphCoordMode != 0) return -1;
    const GRAPH_HANDLE* blend = Graphics_GetGraphRecord(GraphicsDrawState.BlendGraph, 0);
    if (blend == nullptr || !MemImg_IsValid(&blend->SoftwareImage)) return -1;
    if (blend->Width < graph->Width || blend->Height < graph->Height) return -1;
    return Graphics_SoftPrepareBlendGraph(graph, blend);
}

} // namespace Harvo
