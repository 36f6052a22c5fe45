// Direct3D 11 drawing bodies: filled boxes, box outlines and box sets into the
// vertex batch, the clearing of the draw target, and the draw-state bodies the
// dispatchers call (blend, bright, alpha test, custom blend, draw area,
// sampling). Owns D3D11_CORE_DRAW_STATE D3D11CoreDraw, the core's draw state
// as pushed to this back-end.
// Calls: HvD3D11Wrap, HvD3D11WrapContext, HvGraphicsD3D11Batch,
// HvGraphicsD3D11BufferDraw, HvGraphicsD3D11Format, HvGraphicsD3D11Present,
// HvGraphicsD3D11StateCache, HvGraphicsD3D11StateConst,
// HvGraphicsD3D11StateObjects, HvGraphicsD3D11Target, HvGraphicsWin, HvWindowStyle, ../HvGraphics,
// ../HvGraphicsGraph, ../HvMathMatrix; reads the records of HvGraphicsD3D11Caps,
// ../HvGraphicsState.
#include "../HvGraphics.h"
#include "HvGraphicsD3D11.h"
#include "HvGraphicsD3D11Resource.h"
#include "HvGraphicsD3D11State.h"
#include "HvGraphicsD3D11Texture.h"
#include "../HvGraphicsGraph.h"
#include "../HvGraphicsPlatform.h"
#include "../HvWindow.h"

#include <cstring>
#include <utility>

namespace Harvo {

D3D11_CORE_DRAW_STATE D3D11CoreDraw;

namespace {

int NoDevice()
{
    return !D3D11_IsDeviceCreated();
}

// Two triangles of the rectangle; false when the batch has nowhere to write.
bool AppendRect(int left, int top, int right, int bottom, uint32_t color)
{
    uint8_t* write = Graphics_D3D11_VertexBatch_Reserve(0, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 6);
    if (write == nullptr) return false;
    float z = GraphicsDrawState.Draw2DDepth;
    float l = static_cast<float>(left), t = static_cast<float>(top);
    float r = static_cast<float>(right), b = static_cast<float>(bottom);
    const VERTEX_NOTEX_2D corners[6] = {{l, t, z, 1.0f, color}, {r, t, z, 1.0f, color}, {l, b, z, 1.0f, color},
                                        {r, b, z, 1.0f, color}, {l, b, z, 1.0f, color}, {r, t, z, 1.0f, color}};
    auto* out = reinterpret_cast<VERTEX_NOTEX_2D*>(write);
    for (int i = 0; i < 6; i++) out[i] = corners[i];
    Graphics_D3D11_VertexBatch_Advance(6, color);
    return true;
}

// Clips to the draw area unless a 2D transform is in use; false when nothing is left.
bool ClipRect(int& left, int& top, int& right, int& bottom)
{
    if (D3D11CoreDraw.Transform2D) return true;
    const RECT& area = D3D11CoreDraw.DrawArea;
    if (left < area.left) left = area.left;
    if (top < area.top) top = area.top;
    if (right > area.right) right = area.right;
    if (bottom > area.bottom) bottom = area.bottom;
    return left < right && top < bottom;
}

void SortCorners(int& x1, int& y1, int& x2, int& y2)
{
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
}

void ClipAndAppend(int left, int top, int right, int bottom, uint32_t color)
{
    if (ClipRect(left, top, right, bottom)) AppendRect(left, top, right, bottom, color);
}

// The bound depth buffer, when there is one, to 1.
void ClearDepth()
{
    ID3D11DepthStencilView* view = D3D11State.DepthView;
    if (view != nullptr) D3D11DeviceContext_ClearDepthStencilView(view, D3D11_CLEAR_DEPTH, 1.0f, 0);
}

int RefreshDeviceStateBody()
{
    return Graphics_D3D11_RefreshDrawMode();
}

// Any negative sampler index names every sampler, as on Direct3D 9.
int SetTextureAddressModeBody(int mode, int sampler)
{
    if (mode < D3D11_TEXTURE_ADDRESS_WRAP || mode > D3D11_TEXTURE_ADDRESS_MIRROR_ONCE) return -1;
    if (sampler >= D3D11_SAMPLER_SLOTS) return -1;
    if (sampler < 0) sampler = -1;
    for (int i = 0; i < D3D11_SAMPLER_SLOTS; i++) {
        if (sampler >= 0 && i != sampler) continue;
        D3D11CoreDraw.AddressU[i] = D3D11CoreDraw.AddressV[i] = mode;
    }
    D3D11CoreDraw.SettingsChanged = 1;
    return Graphics_D3D11_StateCache_SetSamplerAddress(mode, sampler);
}

int SetFogEnableBody(int on)
{
    D3D11CoreDraw.FogEnable = on;
    D3D11CoreDraw.SettingsChanged = 1;
    return 0;
}

// The prologue takes the level from the core's draw state.
int SetMaxAnisotropyBody(int)
{
    return 0;
}

int SetLightingEnableBody(int on)
{
    D3D11CoreDraw.SettingsChanged = 1;
    return Graphics_D3D11_StateCache_SetLightingEnable(on ? 1 : 0);
}

int SetPixelOptionCBody(int flag)
{
    return Graphics_D3D11_StateCache_SetPixelOptionC(flag);
}

int SetFogModeBody(int mode)
{
    return Graphics_D3D11_StateCache_SetFogMode(mode);
}

int SetFogColorBody(int color)
{
    return Graphics_D3D11_StateCache_SetFogColor(static_cast<uint32_t>(color) & 0xFFFFFF);
}

int SetFogStartEndBody(float start, float end)
{
    return Graphics_D3D11_StateCache_SetFogStartEnd(start, end);
}

int SetFogDensityBody(float density)
{
    return Graphics_D3D11_StateCache_SetFogDensity(density);
}

int SetAmbientLightBody(const float* color)
{
    return Graphics_D3D11_StateCache_SetAmbientLight(color);
}

int EnableLightBody(int slot, int on)
{
    return Graphics_D3D11_StateCache_SetLightEnable(slot, on);
}

// The device knows list indexes 0 to 5; the rest are refused.
int SetLightBody(int slot, const LIGHT_HANDLE* record)
{
    if (record == nullptr) return -1;
    const LIGHT_PARAM& p = record->Param;
    const D3D11_LIGHT light = {p.Kind,
                               {p.Diffuse.r, p.Diffuse.g, p.Diffuse.b, p.Diffuse.a},
                               {p.Specular.r, p.Specular.g, p.Specular.b, p.Specular.a},
                               {p.Ambient.r, p.Ambient.g, p.Ambient.b, p.Ambient.a},
                               {p.Position.x, p.Position.y, p.Position.z},
                               {p.Direction.x, p.Direction.y, p.Direction.z},
                               p.Range,
                               p.Falloff,
                               p.Attenuation0,
                               p.Attenuation1,
                               p.Attenuation2,
                               p.Theta,
                               p.Phi};
    return Graphics_D3D11_StateCache_SetLight(slot, light);
}

int SetTextureAddressModeUVBody(int modeU, int modeV, int sampler)
{
    if (sampler < -1 || sampler >= D3D11_SAMPLER_SLOTS) return -1;
    for (int i = 0; i < D3D11_SAMPLER_SLOTS; i++) {
        if (sampler >= 0 && i != sampler) continue;
        D3D11CoreDraw.AddressU[i] = modeU;
        D3D11CoreDraw.AddressV[i] = modeV;
    }
    D3D11CoreDraw.SettingsChanged = 1;
    if (Graphics_D3D11_StateCache_SetSamplerAddressU(modeU, sampler) < 0) return -1;
    return Graphics_D3D11_StateCache_SetSamplerAddressV(modeV, sampler);
}

// The per-sampler form is not kept apart: the one transform applies to every sampler.
int SetTextureTransformMatrixBody(int use, const MAT4* matrix, int)
{
    const MAT4 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    return Graphics_D3D11_StateCache_SetTextureTransform(use ? 1 : 0, (matrix != nullptr ? matrix : &identity)->m);
}

int SetWorldMatrixBody(const MAT4* matrix)
{
    Graphics_Platform_FlushVertexBatch(0);
    return Graphics_D3D11_StateCache_SetWorldMatrix(matrix->m);
}

// The draw screen's alpha flag: the texture's alpha when one render-target graph is the only render target,
// else 0. The blend row of the draw mode follows it, so a change sends the draw mode again at the next draw.
int RefreshDrawTargetAlphaFlagBody()
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    int others = 0;
    for (int i = 1; i < RENDER_TARGET_SLOTS; i++) others |= Graphics_GetGraphRecord(d.RenderTargets[i], 0) != nullptr;
    const GRAPH_HANDLE* target = Graphics_GetGraphRecord(d.RenderTargets[0], 0);
    const GRAPH_SHARED_IMAGE* image = target != nullptr ? target->SharedImage : nullptr;
    int flag = !others && image != nullptr && image->Format.RenderTarget && image->Format.AlphaChannel;
    if (flag == d.DrawTargetHasAlpha) return 0;
    d.DrawTargetHasAlpha = flag;
    DrawStateDirty = 1;
    D3D11State.Draw.ShaderReselect = 1;
    D3D11CoreDraw.SettingsChanged = 1;
    return 0;
}

// The display's format: the swap chain is always made in this one.
const COLOR_FORMAT_DESC* GetDisplayColorFormatBody()
{
    return Graphics_D3D11_GetDxgiColorFormat(DXGI_FORMAT_R8G8B8A8_UNORM);
}

// Off makes the standard 3D shaders the unlit ones; they are chosen again at the next 3D draw.
int SetLightingShaderFlagBody(int off)
{
    Graphics_Platform_FlushVertexBatch(0);
    D3D11Screen.LightingShaderOff = off ? 1 : 0;
    return 0;
}

int SetViewMatrixBody(const MAT4* matrix)
{
    Graphics_Platform_FlushVertexBatch(0);
    return Graphics_D3D11_StateCache_SetViewMatrix(matrix->m);
}

// Draw colour offset: (r, g, b) / 255 in the pixel base constants after the pixel options.
int SetDrawColorOffsetBody(int r, int g, int b)
{
    if (NoDevice()) return -1;
    Graphics_Platform_FlushVertexBatch(0);
    float* p = Graphics_D3D11_ConstantFloats(D3D11_CB_PIXEL_BASE);
    p[16] = r / 255.0f;
    p[17] = g / 255.0f;
    p[18] = b / 255.0f;
    p[19] = 0.0f;
    Graphics_D3D11_MarkConstantsChanged(D3D11_CB_PIXEL_BASE);
    // A zero offset lets draws without alpha test take the untested shaders.
    D3D11State.Draw.ShaderReselect = 1;
    return 0;
}

// Only a scaled full screen needs the sub back buffer now; the present makes it where it needs one.
int SetupSubBackBufferBody(int)
{
    if (Window_IsWindowed() || GraphicsState.FullScreenResolutionModeInEffect == 0) return 0;
    return Graphics_D3D11_SetupSubBackBuffer();
}

// The matrix given, as it is: the composed projection is the refresh's work.
int SetProjectionMatrixBody(const MAT4* matrix)
{
    if (NoDevice() || matrix == nullptr) return -1;
    Graphics_Platform_FlushVertexBatch(0);
    return Graphics_D3D11_StateCache_SetProjectionMatrix(matrix->m);
}

// Per-pixel lighting needs feature level 10_0 once the device exists.
int SetUsePixelLightingBody(int flag)
{
    int refused = D3D11_IsDeviceCreated() && D3D11DeviceState.FeatureLevel < D3D_FEATURE_LEVEL_10_0;
    D3D11Screen.UsePixelLighting = flag && !refused ? 1 : 0;
    return 0;
}

int SetQuadMappingModeBody(int flag)
{
    D3D11Screen.QuadMappingMode = flag;
    return 0;
}

int InitDeviceStateBody()
{
    if (NoDevice()) return -1;
    Graphics_D3D11_StateCache_SetDefaults();
    return 0;
}

} // namespace

void Graphics_D3D11_CoreDraw_Reset()
{
    D3D11_CORE_DRAW_STATE& c = D3D11CoreDraw;
    c = D3D11_CORE_DRAW_STATE{};
    c.SettingsChanged = 1;
    c.BlendParam = 255;
    c.BrightRed = c.BrightGreen = c.BrightBlue = 255;
    c.AlphaTestMode = -1;
    c.FillMode = D3D11_FILL_SOLID;
    c.Depth2DSetting = D3D11_DEPTH_SETTING{0, 0, D3D11_COMPARISON_LESS_EQUAL, 0};
    c.Depth3DSetting = D3D11_DEPTH_SETTING{0, 0, D3D11_COMPARISON_LESS_EQUAL, 0};
    for (int i = 0; i < 16; i++) c.AddressU[i] = c.AddressV[i] = D3D11_TEXTURE_ADDRESS_CLAMP;
    int width = 0;
    int height = 0;
    GetMainScreenSize(&width, &height);
    c.DrawArea = RECT{0, 0, width, height};
}

// The draw colour scaled channel by channel by the colour code's red, green and blue, its alpha kept.
uint32_t Graphics_D3D11_UserColor(int color)
{
    uint32_t draw = D3D11State.Batch.DrawColor;
    uint32_t r = (static_cast<uint32_t>(color) >> 16) & 0xFF;
    uint32_t g = (static_cast<uint32_t>(color) >> 8) & 0xFF;
    uint32_t b = static_cast<uint32_t>(color) & 0xFF;
    uint32_t high = (draw >> 16) & 0xFF;
    uint32_t mid = (draw >> 8) & 0xFF;
    uint32_t low = draw & 0xFF;
    uint32_t alpha = draw & 0xFF000000u;
    if (D3D11Caps.VertexColorBGRA) return alpha | (high * r / 255) << 16 | (mid * g / 255) << 8 | (low * b / 255);
    return alpha | (high * b / 255) << 16 | (mid * g / 255) << 8 | (low * r / 255);
}

uint32_t Graphics_D3D11_SetItemColor(uint32_t color, int alpha)
{
    uint32_t a = static_cast<uint32_t>(alpha & 0xFF) << 24;
    uint32_t rgb = color & 0xFFFFFF;
    if (D3D11Caps.VertexColorBGRA) return rgb | a;
    return a | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

void Graphics_D3D11_BeginUntexturedDraw(int flags)
{
    if (D3D11State.Draw.Texture != nullptr) Graphics_D3D11_StateCache_SetTexture(nullptr, nullptr);
    Graphics_D3D11_DrawPrologueIfNeeded(flags);
}

int Graphics_D3D11_FillBox(int x1, int y1, int x2, int y2, int color)
{
    if (NoDevice()) return -1;
    SortCorners(x1, y1, x2, y2);
    if (!ClipRect(x1, y1, x2, y2)) return 0;
    Graphics_D3D11_BeginUntexturedDraw(DRAW_FLAG_UNTEXTURED);
    AppendRect(x1, y1, x2, y2, Graphics_D3D11_UserColor(color));
    return 0;
}

// Four one-pixel bars along the border; every border pixel is covered once.
int Graphics_D3D11_DrawLineBox(int x1, int y1, int x2, int y2, int color)
{
    if (NoDevice()) return -1;
    SortCorners(x1, y1, x2, y2);
    if (x1 == x2 || y1 == y2) return 0;
    int l = x1, t = y1, r = x2, b = y2;
    if (!ClipRect(l, t, r, b)) return 0;
    Graphics_D3D11_BeginUntexturedDraw(DRAW_FLAG_UNTEXTURED);
    uint32_t word = Graphics_D3D11_UserColor(color);
    ClipAndAppend(x1, y1, x2, y1 + 1, word);
    if (y2 - y1 > 1) ClipAndAppend(x1, y2 - 1, x2, y2, word);
    if (y2 - y1 > 2) {
        ClipAndAppend(x1, y1 + 1, x1 + 1, y2 - 1, word);
        if (x2 - x1 > 1) ClipAndAppend(x2 - 1, y1 + 1, x2, y2 - 1, word);
    }
    return 0;
}

int Graphics_D3D11_DrawBoxSet(const BOX_SET_ITEM* items, int count)
{
    if (NoDevice()) return -1;
    Graphics_D3D11_StateCache_Flush();
    Graphics_D3D11_BeginUntexturedDraw(DRAW_FLAG_UNTEXTURED);
    for (int i = 0; i < count; i++) {
        const BOX_SET_ITEM& item = items[i];
        if (!AppendRect(item.X1, item.Y1, item.X2, item.Y2, Graphics_D3D11_SetItemColor(item.Color, item.Alpha))) break;
    }
    return 0;
}

// The target of every render-target slot the draw state names, in full, whatever the rectangle (while
// masking that is the screen, not the mask screen drawing goes to), and the bound depth buffer to 1.
int Graphics_D3D11_ClearDrawTarget(const RECT*)
{
    if (NoDevice()) return 0;
    const float color[4] = {GraphicsState.ClearRed / 255.0f, GraphicsState.ClearGreen / 255.0f,
                            GraphicsState.ClearBlue / 255.0f, GraphicsState.ClearAlpha / 255.0f};
    int slots = GraphicsState.Caps.RenderTargetCount;
    if (slots > RENDER_TARGET_SLOTS) slots = RENDER_TARGET_SLOTS;
    // What waits is drawn first: the screen counts as one colour only after it.
    Graphics_D3D11_StateCache_Flush();
    for (int i = 0; i < slots; i++) {
        ID3D11RenderTargetView* view = Graphics_D3D11_SlotTargetView(i);
        if (view == nullptr || Graphics_D3D11_ScreenHoldsColor(view, color)) continue;
        D3D11DeviceContext_ClearRenderTargetView(view, color);
        Graphics_D3D11_NoteScreenCleared(view, color);
    }
    ClearDepth();
    return 0;
}

int Graphics_D3D11_ClearDepthBuffer(const RECT*)
{
    if (NoDevice()) return 0;
    Graphics_Platform_FlushVertexBatch(0);
    ClearDepth();
    return 0;
}

namespace {

// The draw colour from the back-end's bright colour and blend alpha. Every vertex carries its colour,
// so a new one does not end the batch.
int RecomputeDrawColor()
{
    D3D11State.Batch.DrawColor = Graphics_D3D11_MakeDrawColor();
    return 0;
}

} // namespace

// The graphics core's draw bright colour is the one in force: callers that write the field directly
// (the anti-aliased shapes, the end of their batch, text) only ask for the vertex colour again.
int Graphics_D3D11_UpdateDiffuseColor(int)
{
    uint32_t bright = GraphicsDrawState.Bright;
    D3D11CoreDraw.BrightRed = static_cast<int>((bright >> 16) & 0xFF);
    D3D11CoreDraw.BrightGreen = static_cast<int>((bright >> 8) & 0xFF);
    D3D11CoreDraw.BrightBlue = static_cast<int>(bright & 0xFF);
    return RecomputeDrawColor();
}

int Graphics_D3D11_SetBlendMode(int mode, int parameter)
{
    if (mode < 0 || mode > D3D11_BLEND_CUSTOM_ROW) return -1;
    D3D11CoreDraw.BlendMode = mode;
    D3D11CoreDraw.BlendParam = parameter;
    D3D11CoreDraw.SettingsChanged = 1;
    return RecomputeDrawColor();
}

int Graphics_D3D11_SetDrawBright(int r, int g, int b)
{
    D3D11CoreDraw.BrightRed = r;
    D3D11CoreDraw.BrightGreen = g;
    D3D11CoreDraw.BrightBlue = b;
    return RecomputeDrawColor();
}

int Graphics_D3D11_SetAlphaTestMode(int mode, int reference)
{
    D3D11CoreDraw.AlphaTestMode = mode;
    D3D11CoreDraw.AlphaTestRef = reference;
    D3D11CoreDraw.SettingsChanged = 1;
    return RecomputeDrawColor();
}

// Values outside the library's factor (0-10) and operation (0-4) numbering are refused.
int Graphics_D3D11_SetCustomBlendMode(int enable, int source, int destination, int operation, int sourceAlpha,
                                      int destinationAlpha, int alphaOperation, int parameter)
{
    const int custom[7] = {enable, source, destination, operation, sourceAlpha, destinationAlpha, alphaOperation};
    if (Graphics_D3D11_CustomBlendFactor(source) < 0 || Graphics_D3D11_CustomBlendFactor(destination) < 0 ||
        Graphics_D3D11_CustomBlendFactor(sourceAlpha) < 0 || Graphics_D3D11_CustomBlendFactor(destinationAlpha) < 0 ||
        Graphics_D3D11_CustomBlendOp(operation) < 0 || Graphics_D3D11_CustomBlendOp(alphaOperation) < 0) {
        return -1;
    }
    for (int i = 0; i < 7; i++) D3D11CoreDraw.CustomBlend[i] = custom[i];
    return Graphics_D3D11_SetBlendMode(D3D11_BLEND_CUSTOM_ROW, parameter);
}

// The 2D shaders map screen positions to clip space through this constant alone, so a user 2D matrix
// (null: none) goes in front of the draw area's inverse viewport.
void Graphics_D3D11_WriteAntiViewport(const MAT4* user2D)
{
    const RECT& area = D3D11CoreDraw.DrawArea;
    float width = static_cast<float>(area.right - area.left);
    float height = static_cast<float>(area.bottom - area.top);
    const MAT4 inverse = {{{2.0f / width, 0, 0, 0},
                           {0, -2.0f / height, 0, 0},
                           {0, 0, 1, 0},
                           {-2.0f * area.left / width - 1.0f, 2.0f * area.top / height + 1.0f, 0, 1}}};
    if (user2D == nullptr) {
        Graphics_D3D11_StateCache_SetAntiViewportMatrix(inverse.m);
        return;
    }
    MAT4 composed;
    Mat4MultiplyOut(&composed, user2D, &inverse);
    Graphics_D3D11_StateCache_SetAntiViewportMatrix(composed.m);
}

// An inverted area is refused with the empty one: it would make a viewport of negative size, which the
// device does not take.
int Graphics_D3D11_SetDrawClipRect(int x1, int y1, int x2, int y2)
{
    if (NoDevice() || x1 >= x2 || y1 >= y2) return -1;
    RECT area = {x1, y1, x2, y2};
    Graphics_D3D11_StateCache_SetViewportRect(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                              static_cast<float>(y2));
    D3D11CoreDraw.DrawArea = area;
    Graphics_D3D11_RefreshProjectionMatrix(nullptr);
    D3D11CoreDraw.SettingsChanged = 1;
    return 0;
}

// A mode the sampler filter has no form for changes nothing, as the filter setter would refuse it.
int Graphics_D3D11_SetDrawSamplingMode(int mode)
{
    if (mode < 0 || mode > 2) return 0;
    D3D11CoreDraw.SamplingMode = mode;
    D3D11CoreDraw.SettingsChanged = 1;
    return 0;
}

int Graphics_D3D11_FlushVertexBatch(int onWorker)
{
    return Graphics_D3D11_RenderVertexBatch(-1, onWorker);
}

int Graphics_D3D11_RefreshDrawMode()
{
    if (NoDevice()) return -1;
    Graphics_D3D11_StateCache_RefreshAll();
    D3D11_DRAW_SETTINGS& d = D3D11State.Draw;
    d.ForceResend = 1;
    int custom[7];
    std::memcpy(custom, d.CustomBlend, sizeof(custom));
    Graphics_D3D11_StateCache_SetDrawBlend(d.BlendMode, custom, d.UseTransparentColor, d.UseTextureAlpha);
    Graphics_D3D11_DrawPrologue(0);
    d.ForceResend = 0;
    return 0;
}

void Graphics_D3D11_FillDrawBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->FlushVertexBatch = Graphics_D3D11_FlushVertexBatch;
    b->FillBox = Graphics_D3D11_FillBox;
    b->DrawLineBox = Graphics_D3D11_DrawLineBox;
    b->DrawBoxSet = Graphics_D3D11_DrawBoxSet;
    b->ClearDrawTarget = Graphics_D3D11_ClearDrawTarget;
    b->ClearDepthBuffer = Graphics_D3D11_ClearDepthBuffer;
    b->UpdateDiffuseColor = Graphics_D3D11_UpdateDiffuseColor;
    b->SetBlendMode = Graphics_D3D11_SetBlendMode;
    b->SetDrawBright = Graphics_D3D11_SetDrawBright;
    b->SetAlphaTestMode = Graphics_D3D11_SetAlphaTestMode;
    b->SetCustomBlendMode = Graphics_D3D11_SetCustomBlendMode;
    b->SetDrawClipRect = Graphics_D3D11_SetDrawClipRect;
    b->SetDrawSamplingMode = Graphics_D3D11_SetDrawSamplingMode;
    b->SetMaxAnisotropy = SetMaxAnisotropyBody;
    b->SetTextureAddressMode = SetTextureAddressModeBody;
    b->SetFogEnable = SetFogEnableBody;
    b->SetLightingEnable = SetLightingEnableBody;
    b->SetPixelOptionC = SetPixelOptionCBody;
    b->RefreshDeviceState = RefreshDeviceStateBody;
    b->SetFogMode = SetFogModeBody;
    b->SetFogColor = SetFogColorBody;
    b->SetFogStartEnd = SetFogStartEndBody;
    b->SetFogDensity = SetFogDensityBody;
    b->SetAmbientLight = SetAmbientLightBody;
    b->EnableLight = EnableLightBody;
    b->SetLight = SetLightBody;
    b->SetTextureAddressModeUV = SetTextureAddressModeUVBody;
    b->SetTextureTransformMatrix = SetTextureTransformMatrixBody;
    b->SetWorldMatrix = SetWorldMatrixBody;
    b->ChangeWorldMatrix = SetWorldMatrixBody;
    b->SetViewportMatrix = Graphics_D3D11_RefreshProjectionMatrix;
    b->RefreshDrawTargetAlphaFlag = RefreshDrawTargetAlphaFlagBody;
    b->GetDisplayColorFormat = GetDisplayColorFormatBody;
    b->SetLightingShaderFlag = SetLightingShaderFlagBody;
    b->SetViewMatrix = SetViewMatrixBody;
    b->SetProjectionMatrix = SetProjectionMatrixBody;
    b->SetDrawColorOffset = SetDrawColorOffsetBody;
    b->SetupSubBackBuffer = SetupSubBackBufferBody;
    b->SetupFrontScreenTimer = Graphics_D3D11_SetDrawTargetScreen;
    b->SetUsePixelLighting = SetUsePixelLightingBody;
    b->SetQuadMappingMode = SetQuadMappingModeBody;
    b->InitDeviceState = InitDeviceStateBody;
}

} // namespace Harvo
