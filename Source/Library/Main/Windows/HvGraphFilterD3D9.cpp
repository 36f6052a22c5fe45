// Direct3D 9 filter framework: the pass plan, the preparation of each pass
// (work render targets, gathering a tiled or offset source), the pass
// renderer that draws one pre-transformed quad through a filter pixel shader,
// the finishing copy into the destination, the saved device state and shader
// bindings around the passes, and the loading of filter shaders by file name.
// Owns the work-target table and the saved state.
// Calls: HvD3D9Wrap, HvGraphFilterShaders, HvGraphicsD3D9* (8 files),
// HvGraphicsWin, ../HvArchiveReader, ../HvGraphics, ../HvGraphicsGraph,
// ../HvGraphicsGraphFormat, ../HvGraphicsLight, ../HvGraphicsPixel,
// ../HvGraphicsShader, ../HvGraphicsShadowMap, ../HvGraphicsState,
// ../HvModelRender; reads the records of HvGraphicsD3D9Shader.
#include "HvGraphFilterD3D9.h"

#include "HvGraphFilterShaders.h"

#include "HvChar.h"
#include "HvGraphics.h"
#include "HvGraphicsD3D9Shader.h"
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsPlatform.h"
#include "HvGraphicsShader.h"
#include "HvHandle.h"
#include "HvLog.h"
#include "HvModel.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoShader.h"

#include <cstring>

namespace Harvo {

int GraphFilterD3D9WorkTextures[2][2][18][18][2];
GRAPH_FILTER_D3D9_SAVED_STATE GraphFilterD3D9SavedState;
GRAPH_FILTER_D3D9_PLAN GraphFilterD3D9Plan;

namespace {

// Texture format numbers of the float colour formats: 16-bit channels first.
const int FLOAT_FORMAT_FIRST = 17;
const int FLOAT32_FORMAT_FIRST = 20;
const int FLOAT_FORMAT_LAST = 22;
const int BLEND_REPLACE = 14;
const int ALPHA_TEST_ALWAYS = 8;
// Constant sets 0 (the back-end's) and 1 (the filter passes').
const int FILTER_CONSTANT_SETS = 3;

// The float class and channel depth a work target takes for a graph.
struct FORMAT_CLASS {
    int Float;
    int Bits;
};

// Classes of a graph, a shadow map or (for targets) the draw screen; false for any other handle.
bool FormatClassOf(int handle, bool screen, FORMAT_CLASS* out)
{
    if (screen && handle == -2) {
        *out = FORMAT_CLASS{0, GetScreenBitDepth()};
        return true;
    }
    if (const SHADOW_MAP_HANDLE* map = Graphics_GetShadowMapRecord(handle, 0)) {
        // Depth values keep their precision: 32-bit float work targets for anything but half floats.
        const bool half = map->FloatFormat != 0 && map->ChannelBits == 16;
        *out = FORMAT_CLASS{1, half ? 16 : 32};
        return true;
    }
    const GRAPH_HANDLE* graph = Graphics_GetGraphRecord(handle, 0);
    if (graph == nullptr || graph->SharedImage == nullptr) return false;
    const GRAPH_SHARED_IMAGE& set = *graph->SharedImage;
    if (set.ColorFormatIndex >= FLOAT_FORMAT_FIRST && set.ColorFormatIndex <= FLOAT_FORMAT_LAST) {
        *out = FORMAT_CLASS{1, set.ColorFormatIndex >= FLOAT32_FORMAT_FIRST ? 32 : 16};
        return true;
    }
    *out = FORMAT_CLASS{set.Format.FloatChannels ? 1 : 0, set.Format.ChannelBitDepth};
    return true;
}

// Without the shaders the CPU bodies run: one pass each, straight on the destination.
bool ShadersReady()
{
    return GraphicsState.Caps.ShadersAvailable == 1;
}

bool ValidGraphOrShadowMap(int handle)
{
    return Graphics_GetGraphRecord(handle, 0) != nullptr || Graphics_GetShadowMapRecord(handle, 0) != nullptr;
}

int TargetCount()
{
    const int n = GraphicsState.Caps.RenderTargetCount;
    return n < 1 ? 1 : n > D3D9_TARGET_COUNT ? D3D9_TARGET_COUNT : n;
}

IDirect3DTexture9* FirstTexture(const GRAPH_HANDLE* graph)
{
    if (graph == nullptr || graph->SharedImage == nullptr || graph->DrawInfoCount < 1) return nullptr;
    return Graphics_D3D9_TileTexture(graph->DrawInfo[0].Tile);
}

// The surface a pass draws into: a shadow map's, a graph's multisampled one or its first texture's (the
// texture holds the surface for as long as the graph lives) or the screen's; null for anything else.
IDirect3DSurface9* TargetSurface(int handle)
{
    if (handle == -2) return D3D9Backend.SubBackBuffer != nullptr ? D3D9Backend.SubBackBuffer : D3D9Backend.BackBuffer;
    if (SHADOW_MAP_HANDLE* map = Graphics_GetShadowMapRecord(handle, 0)) return Graphics_D3D9_ShadowMapSurface(map);
    const GRAPH_TEXTURE_D3D9* t = Graphics_D3D9_FirstTileObjects(Graphics_GetGraphRecord(handle, 0));
    if (t == nullptr) return nullptr;
    if (t->MultiSample != nullptr) return t->MultiSample;
    IDirect3DSurface9* surface = Graphics_D3D9_TileSurface(t, 0, 0);
    if (surface != nullptr) Direct3D9Object_Release(surface);
    return surface;
}

// The multisampled graph a pass drew into, else null.
const GRAPH_HANDLE* MultiSampledTarget(int handle)
{
    const GRAPH_HANDLE* graph = handle == -2 ? nullptr : Graphics_GetGraphRecord(handle, 0);
    const GRAPH_TEXTURE_D3D9* t = Graphics_D3D9_FirstTileObjects(graph);
    return t != nullptr && t->MultiSample != nullptr ? graph : nullptr;
}

// Draws every tile of a graph at its place in the graph into the bound target, with the passes' draw state
// (replacing colour and alpha; the alpha channel is kept as it is).
void GatherTiles(GRAPH_HANDLE* graph)
{
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        const GRAPH_DRAW_VERTEX* corner = graph->DrawInfo[i].Vertex;
        VERTEX2D quad[4];
        for (int k = 0; k < 4; k++) {
            quad[k] = VERTEX2D{};
            quad[k].X = corner[k].x;
            quad[k].Y = corner[k].y;
            quad[k].Rhw = 1.0f;
            quad[k].Color = COLOR_BGRA8{255, 255, 255, 255};
            quad[k].U = corner[k].u;
            quad[k].V = corner[k].v;
        }
        Graphics_Platform_DrawVertexArray2D(quad, 4, D3DPT_TRIANGLESTRIP, graph, 1, 0, 0, 0, 0, i, 0);
    }
}

// The four strip-order vertices over the destination rectangle with the source and blend coordinates.
bool PassVertices(const GRAPH_FILTER_INFO* info, int divisor, GRAPH_FILTER_D3D9_VERTEX v[4])
{
    int tw = 0, th = 0;
    if (GraphFilter_D3D9_TextureSize(info->Source, &tw, &th) < 0 || tw < 1 || th < 1) return false;
    const int w = info->X2 - info->X1, h = info->Y2 - info->Y1;
    const float left = info->DestX - 0.5f, top = info->DestY - 0.5f;
    const float right = info->DestX + (divisor == 1 ? w : w / divisor) - 0.5f;
    const float bottom = info->DestY + (divisor == 1 ? h : h / divisor) - 0.5f;
    const float u[2] = {static_cast<float>(info->X1) / tw, static_cast<float>(info->X2) / tw};
    const float t[2] = {static_cast<float>(info->Y1) / th, static_cast<float>(info->Y2) / th};
    for (int k = 0; k < 4; k++) {
        v[k] = GRAPH_FILTER_D3D9_VERTEX{};
        v[k].x = (k & 1) ? right : left;
        v[k].y = (k & 2) ? bottom : top;
        v[k].rhw = 1.0f;
        v[k].Diffuse = v[k].Specular = 0xFFFFFFFFu;
        v[k].u0 = u[k & 1];
        v[k].v0 = t[k >> 1];
    }
    return true;
}

// The blend graph's coordinates: the blend rectangle inside its first texture, or its whole first tile.
void BlendCoordinates(const GRAPH_FILTER_INFO* info, const GRAPH_HANDLE* blend, GRAPH_FILTER_D3D9_VERTEX v[4])
{
    const GRAPH_DRAW_INFO& piece = blend->DrawInfo[0];
    float u[2] = {piece.Vertex[0].u, piece.Vertex[1].u}, t[2] = {piece.Vertex[0].v, piece.Vertex[2].v};
    if (info->BlendPosition) {
        const float tw = static_cast<float>(piece.Tile->TextureWidth), th = static_cast<float>(piece.Tile->TextureHeight);
        const int px = piece.SrcX - piece.DrawX, py = piece.SrcY - piece.DrawY;
        const int x2 = info->BlendRect ? info->BlendX2 : info->BlendX + (info->X2 - info->X1);
        const int y2 = info->BlendRect ? info->BlendY2 : info->BlendY + (info->Y2 - info->Y1);
        u[0] = (px + info->BlendX) / tw;
        u[1] = (px + x2) / tw;
        t[0] = (py + info->BlendY) / th;
        t[1] = (py + y2) / th;
    }
    for (int k = 0; k < 4; k++) {
        v[k].u1 = u[k & 1];
        v[k].v1 = t[k >> 1];
    }
}

// The kinds Direct3D 9 leaves undone draw nothing: their destination is left as it is.
bool DrawsNothing(const GRAPH_FILTER_INFO* info)
{
    return !info->IsBlend && (info->Kind == IMAGE_FILTER_SSAO || info->Kind == IMAGE_FILTER_FLOAT_COLOR_SCALE);
}

} // namespace

// ---- Pass control ---------------------------------------------------------------------

int GraphFilter_D3D9_PlanPasses(GRAPH_FILTER_INFO* info, const GRAPH_FILTER_PARAM* param)
{
    // What is pending, a model waiting in its instanced batch too, still draws with the application's state
    // and constants, and into the draw target it was drawn for, before a pass binds its own.
    Graphics_D3D9_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    const int kind = info->IsBlend ? -1 : info->Kind;
    const bool resize = kind == IMAGE_FILTER_LANCZOS3;
    // The hue, the brightness scale and Lanczos3 pass the limits of one ps_2_0 shader: shader model 2 runs
    // them in two passes, shader model 3 in one, sparing the round trip through a work target.
    const bool split = !GraphFilter_D3D9_ShaderModel3() &&
                       (kind == IMAGE_FILTER_HSB || kind == IMAGE_FILTER_HSB_PMA || kind == IMAGE_FILTER_BRIGHTNESS_SCALE ||
                        kind == IMAGE_FILTER_BRIGHTNESS_SCALE_PMA || resize);
    GraphFilterD3D9Plan = GRAPH_FILTER_D3D9_PLAN{split ? 1 : 0, split && resize ? param->Resize.Width : 0, 0};
    info->PassCount = (kind == IMAGE_FILTER_GAUSS || split) && ShadersReady() ? 2 : 1;
    info->WorkTarget = 1;
    // A gradient graph that is the multisampled draw screen is read with what was drawn into it.
    if (!info->IsBlend && (info->Kind == IMAGE_FILTER_GRADIENT_MAP || info->Kind == IMAGE_FILTER_GRADIENT_MAP_PMA) &&
        info->MultiSampleTarget != nullptr && param->GradientMap.Graph == GraphicsDrawState.RenderTargets[0]) {
        Graphics_D3D9_EnsureSceneEnded();
        Graphics_D3D9_ResolveMultiSample(info->MultiSampleTarget, GraphicsDrawState.RenderTargetSurfaces[0]);
    }
    Graphics_D3D9_EnsureSceneBegun();
    GraphFilter_D3D9_SaveDeviceState(&GraphFilterD3D9SavedState, info->AlphaBlendOutput);
    return 0;
}

int GraphFilter_D3D9_PreparePass(GRAPH_FILTER_INFO* info, int* source, int* target)
{
    FORMAT_CLASS from = {}, to = {};
    if (!FormatClassOf(info->Source, false, &from) || !FormatClassOf(info->Target, true, &to)) return -1;
    *target = info->Target;
    if (!ShadersReady() || DrawsNothing(info)) return 0;
    GRAPH_HANDLE* sourceGraph = Graphics_GetGraphRecord(info->Source, 0);
    const GRAPH_HANDLE* targetGraph = info->Target == -2 ? nullptr : Graphics_GetGraphRecord(info->Target, 0);
    const bool indirect = sourceGraph != nullptr && info->Target != -2 &&
                          ((info->WorkTarget == 1 && info->Source == info->Target) ||
                           (targetGraph != nullptr && !targetGraph->SharedImage->Format.RenderTarget));
    const bool alternating = info->WorkTarget == 1 && (info->Pass & 1) == (info->PassCount & 1);
    const bool gather = sourceGraph != nullptr && info->Pass == 0 &&
                        !(sourceGraph->DrawInfoCount == 1 && sourceGraph->DrawInfo[0].SrcX == 0 &&
                          sourceGraph->DrawInfo[0].SrcY == 0);
    const int outputSlot = !alternating && indirect ? 1 : 0;
    if (indirect || alternating) {
        int w = 0, h = 0;
        if (gather) {
            w = sourceGraph->Width;
            h = sourceGraph->Height;
        } else if (GraphFilter_D3D9_TextureSize(info->Source, &w, &h) < 0) {
            return -1;
        }
        // The pass draws at the destination position: the work target covers it too.
        const int rw = (info->X2 - info->X1) / info->Divisor, rh = (info->Y2 - info->Y1) / info->Divisor;
        if (info->DestX + rw > w) w = info->DestX + rw;
        if (info->DestY + rh > h) h = info->DestY + rh;
        // A split kind's first pass hands on values the second reads back exactly (the hue, saturation,
        // lightness and alpha take 36 bits, a resize's rows go below 0 and above 1): 8-bit channels cannot
        // carry them, half floats can. A resize's first pass draws its whole output width.
        const bool handOn = GraphFilterD3D9Plan.Split && info->Pass == 0;
        if (handOn && GraphFilterD3D9Plan.Width > w) w = GraphFilterD3D9Plan.Width;
        const FORMAT_CLASS out = handOn ? FORMAT_CLASS{1, 16} : to;
        *target = GraphFilter_D3D9_GetWorkTexture(out.Float, out.Bits, w, h, outputSlot);
        if (*target < 0) return -1;
    }
    if (gather) {
        const int work = GraphFilter_D3D9_GetWorkTexture(from.Float, from.Bits, sourceGraph->Width,
                                                         sourceGraph->Height, 1 - outputSlot);
        IDirect3DSurface9* surface = work < 0 ? nullptr : TargetSurface(work);
        if (surface == nullptr || Graphics_D3D9_StateCache_SetRenderTarget(0, surface) < 0) return -1;
        GatherTiles(sourceGraph);
        *source = work;
    }
    return 0;
}

int GraphFilter_D3D9_RenderPass(const GRAPH_FILTER_INFO* info, int divisor, const VERTEX_2D_TEX8* vertices)
{
    if (!ValidGraphOrShadowMap(info->Source)) return -1;
    if (info->Target != -2 && !ValidGraphOrShadowMap(info->Target)) return -1;
    IDirect3DSurface9* surface = TargetSurface(info->Target);
    if (surface == nullptr || Graphics_D3D9_StateCache_SetRenderTarget(0, surface) < 0) return -1;
    GRAPH_FILTER_D3D9_VERTEX quad[4];
    if (vertices == nullptr && !PassVertices(info, divisor, quad)) return -1;
    if (info->IsBlend) {
        const GRAPH_HANDLE* blend = Graphics_GetGraphRecord(info->BlendGraph, 0);
        if (blend == nullptr || FirstTexture(blend) == nullptr) return -1;
        if (vertices == nullptr) BlendCoordinates(info, blend, quad);
        BindShaderTexture(1, info->BlendGraph);
    }
    BindShaderTexture(0, info->Source);
    Graphics_D3D9_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    Graphics_D3D9_EnsureSceneBegun();
    // Clamped addressing on the passes' samplers, no depth: the targets have no depth buffer bound.
    Graphics_D3D9_ApplyShaderBindings(D3D9_PREP_GOURAUD, -1);
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Replacing by the pass result and an alpha test that always passes: the device need neither blend nor test.
    if (GraphicsDrawState.BlendMode == BLEND_REPLACE) Graphics_D3D9_StateCache_SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    if (GraphicsDrawState.AlphaTestMode == ALPHA_TEST_ALWAYS) {
        Graphics_D3D9_StateCache_SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    }
    if (vertices != nullptr) {
        Graphics_D3D9_StateCache_SetFVF(GRAPH_FILTER_D3D9_FVF_TEX8);
        Graphics_D3D9_StateCache_DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(VERTEX_2D_TEX8));
    } else {
        Graphics_D3D9_StateCache_SetFVF(GRAPH_FILTER_D3D9_FVF);
        Graphics_D3D9_StateCache_DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(GRAPH_FILTER_D3D9_VERTEX));
    }
    GraphicsState.DrawCallCount++;
    // The pass result of a multisampled target reaches its texture too.
    if (const GRAPH_HANDLE* sampled = MultiSampledTarget(info->Target)) {
        Graphics_D3D9_EnsureSceneEnded();
        Graphics_D3D9_ResolveMultiSample(sampled, 0);
    }
    return 0;
}

int GraphFilter_D3D9_FinishPasses(GRAPH_FILTER_INFO* info, int lastTarget, int lastResult)
{
    if (lastResult < 0 || !ShadersReady() || lastTarget == info->Target) return 0;
    const int rw = (info->X2 - info->X1) / info->Divisor, rh = (info->Y2 - info->Y1) / info->Divisor;
    Graphics_CopyScreenRectToGraph(lastTarget, 0, 0, info->DestX, info->DestY, info->DestX + rw, info->DestY + rh,
                                   info->DestX, info->DestY, info->Target);
    return 0;
}

int GraphFilter_D3D9_EndPasses()
{
    GraphFilter_D3D9_RestoreDeviceState(&GraphFilterD3D9SavedState);
    return 0;
}

// ---- Device state and shader bindings -------------------------------------------------

void GraphFilter_D3D9_SaveDeviceState(GRAPH_FILTER_D3D9_SAVED_STATE* state, int blendMode)
{
    *state = GRAPH_FILTER_D3D9_SAVED_STATE{};
    for (int i = 0; i < TargetCount(); i++) {
        state->RenderTargets[i] = D3D9State.Targets[i];
        if (i > 0 && D3D9State.Targets[i] != nullptr) Graphics_D3D9_StateCache_SetRenderTarget(i, nullptr);
    }
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    state->DepthTest3D = d.ZTest3D;
    state->BlendMode = d.BlendMode;
    state->BlendParam = d.BlendParam;
    state->SamplingMode = d.SamplingMode;
    state->AlphaTestMode = d.AlphaTestMode;
    state->AlphaTestRef = d.AlphaTestRef;
    state->Fog = d.FogEnable;
    state->Lighting = LightingState.LightingOff ? 0 : 1;
    state->CullMode = d.CullMode;
    state->ConstantSets = D3D9Constants.UseMask;
    state->Viewport = D3D9State.Viewport;
    state->Scissor = D3D9State.Scissor;
    EnableDepthTest3D(0);
    SetBlendState(blendMode != 0 ? blendMode : BLEND_REPLACE, 255);
    SetDrawSamplingMode(1);
    SetAlphaTestMode(ALPHA_TEST_ALWAYS, 0);
    EnableFog(0);
    EnableLighting(0);
    SetFaceCullingMode(0);
    if (!Direct3DDevice9_IsCreated()) return;
    if (Direct3DDevice9_GetDepthStencilSurface(&state->DepthStencil) != S_OK) state->DepthStencil = nullptr;
    Direct3DDevice9_SetDepthStencilSurface(nullptr);
}

void GraphFilter_D3D9_RestoreDeviceState(GRAPH_FILTER_D3D9_SAVED_STATE* state)
{
    if (Direct3DDevice9_IsCreated()) {
        Direct3DDevice9_SetDepthStencilSurface(state->DepthStencil);
        if (state->DepthStencil != nullptr) Direct3D9Object_Release(state->DepthStencil);
        state->DepthStencil = nullptr;
    }
    for (int i = 0; i < TargetCount(); i++) {
        if (state->RenderTargets[i] != nullptr) Graphics_D3D9_StateCache_SetRenderTarget(i, state->RenderTargets[i]);
    }
    // Binding target 0 resets the viewport and the scissor (the draw area) to the whole surface.
    D3D9State.ForceResend = 1;
    Graphics_D3D9_StateCache_SetViewport(&state->Viewport);
    Graphics_D3D9_StateCache_SetScissorRect(&state->Scissor);
    D3D9State.ForceResend = 0;
    Graphics_D3D9_ShaderConstants_SetUseMask(&D3D9Constants, state->ConstantSets);
    SetFaceCullingMode(state->CullMode);
    EnableLighting(state->Lighting);
    EnableFog(state->Fog);
    SetAlphaTestMode(state->AlphaTestMode, state->AlphaTestRef);
    SetDrawSamplingMode(state->SamplingMode);
    SetBlendState(state->BlendMode, state->BlendParam);
    EnableDepthTest3D(state->DepthTest3D);
}

void GraphFilter_D3D9_SaveShaderBindings(GRAPH_FILTER_D3D9_SHADER_BINDINGS* bindings, int count)
{
    bindings->VertexShader = ShaderDrawBindings.VertexShader;
    bindings->PixelShader = ShaderDrawBindings.PixelShader;
    Graphics_D3D9_ShaderConstants_SetUseMask(&D3D9Constants, FILTER_CONSTANT_SETS);
    for (int i = 0; i < count; i++) bindings->Textures[i] = ShaderDrawBindings.Textures[i];
    bindings->Count = count;
}

void GraphFilter_D3D9_RestoreShaderBindings(const GRAPH_FILTER_D3D9_SHADER_BINDINGS* bindings)
{
    for (int i = 0; i < bindings->Count; i++) BindShaderTexture(i, bindings->Textures[i] != 0 ? bindings->Textures[i] : -1);
    BindVertexShader(bindings->VertexShader);
    BindPixelShader(bindings->PixelShader);
}

// ---- Services ------------------------------------------------------------------------

int GraphFilter_D3D9_GetWorkTexture(int floatClass, int bitDepth, int width, int height, int slot)
{
    const int we = GraphFilter_SizeExponent(width), he = GraphFilter_SizeExponent(height), f = floatClass ? 1 : 0;
    int& entry = GraphFilterD3D9WorkTextures[f][f && bitDepth == 32 ? 1 : 0][we][he][slot];
    if (entry != 0 && Graphics_GetGraphRecord(entry, 0) != nullptr) return entry;
    GRAPH_SETUP_PARAM param = {};
    Graphics_InitScreenSetupParams(&param, 32, 1);
    param.RenderTargetFloat = f;
    if (f) {
        param.RenderTargetChannelCount = 4;
        param.ChannelBitDepth = bitDepth == 32 ? 32 : 16;
    }
    return GraphFilter_CreateWorkTarget(&entry, &param, we, he);
}

int GraphFilter_D3D9_LoadShader(const char* name, int kind)
{
    D3D9_SHADER_STATE& s = D3D9Shaders;
    if (!s.BaseSetup || s.FilterArchive.Image == nullptr) return -1;
    int offset = 0, size = 0;
    if (Archive_FindFileLocation(&s.FilterArchive, CHAR_CODE_LATIN1, name, &offset, &size) < 0 || size <= 0) return -1;
    const uint8_t* image = static_cast<const uint8_t*>(Archive_GetMemoryImage(&s.FilterArchive));
    if (image == nullptr || size < 4) return -1;
    // A ps_3_0 program on a shader model 2 device fails here even where the driver would take it.
    DWORD version = 0;
    std::memcpy(&version, image + offset, sizeof(version));
    if (kind == SHADER_KIND_PIXEL && version > D3D9Backend.PixelShaderVersion) return -1;
    return Graphics_CreateShaderFromImage(kind, image + offset, size, 0, 0, 0);
}

int GraphFilter_D3D9_SlotShader(int slot, const char* name, int patternName)
{
    return GraphFilter_CachedShader(slot, name, patternName, GraphFilter_D3D9_LoadShader);
}

int GraphFilter_D3D9_ShaderModel3()
{
    return D3D9Backend.PixelShaderVersion >= D3DPS_VERSION(3, 0) ? 1 : 0;
}

int GraphFilter_D3D9_TextureSize(int handle, int* width, int* height)
{
    if (const SHADOW_MAP_HANDLE* map = Graphics_GetShadowMapRecord(handle, 0)) {
        *width = map->Width;
        *height = map->Height;
        return 0;
    }
    return QueryGraphTextureSize(handle, width, height);
}

} // namespace Harvo
