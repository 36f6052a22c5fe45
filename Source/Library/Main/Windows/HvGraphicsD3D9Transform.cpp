// Direct3D 9 fixed-function transform and lighting: world, view and
// projection matrices (the projection composed with the viewport and draw
// area), lights, material, ambient colour, fog and texture transforms, each
// sent to the device and written in the built-in shaders' form into constant
// set 0; and the geometry half of the draw preparation (depth, culling, fog,
// lighting, shading and address modes from the graphics core's draw state).
// Owns no record of its own (the fields are the state cache's Fixed part).
// Calls: HvD3D9Wrap, HvGraphicsD3D9Draw, HvGraphicsD3D9ShaderConstant,
// HvGraphicsD3D9StateCache, ../HvGraphicsLight, ../HvMathMatrix; reads the
// records of HvGraphicsD3D9, ../HvGraphicsState, ../HvGraphicsTransform.
#include "HvGraphicsD3D9State.h"
#include "../HvGraphics.h"
#include "../HvMath.h"

#include <cmath>
#include <cstring>

namespace Harvo {

namespace {

// Vertex float registers of constant set 0.
const int VS_AMBIENT = 1, VS_PROJECTION = 2, VS_VIEW = 6, VS_FOG = 10, VS_MATERIAL = 11, VS_LIGHTS = 14;
// The texture transform lies below the world matrix: the model drawing writes its bone matrices from
// register 94 upwards into this set, past the world matrix, which every 3D draw sends again.
const int VS_COLOR_SOURCE = 43, VS_WORLD = 94, VS_TEXTURE = 56;
// Pixel float registers of constant set 0.
const int PS_AMBIENT = 1, PS_MATERIAL = 2, PS_FOG_COLOR = 8, PS_LIGHT_COLORS = 9, PS_LIGHTS = 32;
// The unit eye-space vectors towards the first three lights, for the shader model 2 pixel shaders that bend
// the directional lights by a normal map (their light blocks from register 32 lie past ps_2_0's registers).
const int PS_TOWARDS_LIGHTS = 24, PS_TOWARDS_COUNT = 3;
// Vertex bool registers: fog kinds 0-3, fog on 3, then three per light.
const int VB_FOG_ON = 3, VB_LIGHTS = 4;
const int LIGHT_BLOCK = 7;
const int VS_LIGHT_LIMIT = 4;
const float E = 2.7182817f;

bool NoDevice()
{
    return !Direct3DDevice9_IsCreated();
}

D3D9_FIXED_FUNCTION& Fixed()
{
    return D3D9State.Fixed;
}

void SetFloats(int type, int first, const float* values, int registers)
{
    Graphics_D3D9_SetBackendConstants(type, first, values, registers);
}

void SetBool(int first, int value)
{
    BOOL b = value ? TRUE : FALSE;
    Graphics_D3D9_SetBackendConstants(D3D9_CONSTANT_VERTEX_BOOL, first, &b, 1);
}

void SetTransposed(int first, const D3DMATRIX& m)
{
    float t[16];
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) t[r * 4 + c] = m.m[c][r];
    }
    SetFloats(D3D9_CONSTANT_VERTEX_FLOAT, first, t, 4);
}

// The built-in 3D vertex shaders move the texture coordinate (u, v, 0, 1) by the first two columns of
// stage 0's texture transform, the identity while it is off.
void SetShaderTextureTransform(int enable, const D3DMATRIX& m)
{
    float columns[8];
    for (int c = 0; c < 2; c++) {
        for (int r = 0; r < 4; r++) columns[c * 4 + r] = enable == 1 ? m.m[r][c] : (r == c ? 1.0f : 0.0f);
    }
    SetFloats(D3D9_CONSTANT_VERTEX_FLOAT, VS_TEXTURE, columns, 2);
}

D3DMATRIX ToD3D(const MAT4& m)
{
    D3DMATRIX d;
    static_assert(sizeof(d.m) == sizeof(m.m), "both matrices are four rows of four floats");
    std::memcpy(d.m, m.m, sizeof(d.m));
    return d;
}

VEC3 Transform(const VEC3& p, const MAT4& m, float w)
{
    return VEC3{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + w * m.m[3][0],
                p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + w * m.m[3][1],
                p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + w * m.m[3][2]};
}

void Product(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b, float* out)
{
    out[0] = a.r * b.r;
    out[1] = a.g * b.g;
    out[2] = a.b * b.b;
    out[3] = a.a * b.a;
}

// Each enabled light's ambient by the material's, and the global term, into the shader registers.
void RefreshAmbientConstants()
{
    D3D9_FIXED_FUNCTION& f = Fixed();
    const D3DMATERIAL9& m = f.Material;
    for (int i = 0; i <= f.MaxEnabledLightIndex && i < D3D9_SHADER_LIGHT_COUNT; i++) {
        if (!f.LightEnabled[i]) continue;
        float p[4];
        Product(f.Lights[i].Ambient, m.Ambient, p);
        if (i < VS_LIGHT_LIMIT) {
            SetFloats(D3D9_CONSTANT_VERTEX_FLOAT, VS_LIGHTS + LIGHT_BLOCK * i + 4, p, 1);
            SetFloats(D3D9_CONSTANT_PIXEL_FLOAT, PS_LIGHT_COLORS + 3 * i + 2, p, 1);
        }
        SetFloats(D3D9_CONSTANT_PIXEL_FLOAT, PS_LIGHTS + LIGHT_BLOCK * i + 4, p, 1);
    }
    const float* a = f.AmbientColor;
    const float g[4] = {a[0] * m.Ambient.r + m.Emissive.r, a[1] * m.Ambient.g + m.Emissive.g,
                        a[2] * m.Ambient.b + m.Emissive.b, a[3] * m.Ambient.a + m.Emissive.a};
    SetFloats(D3D9_CONSTANT_VERTEX_FLOAT, VS_AMBIENT, g, 1);
    SetFloats(D3D9_CONSTANT_PIXEL_FLOAT, PS_AMBIENT, g, 1);
}

// Registers 1 and 2 of a light block: view-space position and direction.
// The position goes by the core's view matrix; the direction is turned by the given one, which the model
// renderer sets with other matrices in between.
void LightPlacement(const D3DLIGHT9& light, const MAT4& turn, float (*out)[4])
{
    const VEC3 position = {light.Position.x, light.Position.y, light.Position.z};
    const VEC3 direction = {light.Direction.x, light.Direction.y, light.Direction.z};
    VEC3 p = Transform(position, TransformState.ViewMatrix, 1.0f);
    VEC3 d = Transform(direction, turn, 0.0f);
    const float rows[2][4] = {{p.x, p.y, p.z, 1.0f}, {d.x, d.y, d.z, 0.0f}};
    std::memcpy(out, rows, sizeof(rows));
}

// The first three lights give the pixel shaders their unit vector towards the light, from the view-space
// direction.
void WriteTowardsLight(int index, const float* direction)
{
    if (index >= PS_TOWARDS_COUNT) return;
    const float* d = direction;
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const float scale = length > 0.0f ? -1.0f / length : 0.0f;
    const float towards[4] = {d[0] * scale, d[1] * scale, d[2] * scale, 0.0f};
    SetFloats(D3D9_CONSTANT_PIXEL_FLOAT, PS_TOWARDS_LIGHTS + index, towards, 1);
}

void WriteLightBlock(int index)
{
    const D3DLIGHT9& l = Fixed().Lights[index];
    float block[LIGHT_BLOCK][4];
    LightPlacement(l, TransformState.ViewMatrix, block);
    const D3DCOLORVALUE* colors[3] = {&l.Diffuse, &l.Specular, &l.Ambient};
    for (int c = 0; c < 3; c++) {
        const float row[4] = {colors[c]->r, colors[c]->g, colors[c]->b, colors[c]->a};
        std::memcpy(block[2 + c], row, sizeof(row));
    }
    float cosTheta = std::cos(l.Theta * 0.5f), cosPhi = std::cos(l.Phi * 0.5f);
    float spread = std::fabs(cosTheta - cosPhi) < 1e-7f ? 100000.0f : 1.0f / (cosTheta - cosPhi);
    const float ranges[2][4] = {{l.Range * l.Range, l.Falloff, l.Attenuation0, l.Attenuation1},
                                {l.Attenuation2, cosPhi, spread, 0.0f}};
    std::memcpy(block[5], ranges, sizeof(ranges));
    if (index < VS_LIGHT_LIMIT) {
        SetFloats(D3D9_CONSTANT_VERTEX_FLOAT, VS_LIGHTS + LIGHT_BLOCK * index, block[0], LIGHT_BLOCK);
        SetFloats(D3D9_CONSTANT_PIXEL_FLOAT, PS_LIGHT_COLORS + 3 * index, block[2], 3);
    }
    SetFloats(D3D9_CONSTANT_PIXEL_FLOAT, PS_LIGHTS + LIGHT_BLOCK * index, block[0], LIGHT_BLOCK);
    WriteTowardsLight(index, block[1]);
}

void WriteFogConstants()
{
    const GRAPHICS_DRAW_STATE& g = GraphicsDrawState;
    float range = g.FogEnd - g.FogStart;
    const float fog[4] = {range != 0.0f ? g.FogEnd / range : 0.0f, range != 0.0f ? -1.0f / range : 0.0f,
                          g.FogDensity, E};
    SetFloats(D3D9_CONSTANT_VERTEX_FLOAT, VS_FOG, fog, 1);
}

DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

int SendResult(HRESULT result)
{
    return result == S_OK ? 0 : -1;
}

// The projection sent to the device: the core's projection, viewport and draw area. Direct3D 9 puts
// pixel centres on integer coordinates, so the picture moves half a pixel up and left to cover the
// same pixels as on the other back-ends.
int ComposeProjection()
{
    if (NoDevice()) return -1;
    const GRAPHICS_TRANSFORM_STATE& t = TransformState;
    MAT4 halfPixel = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-0.5f, -0.5f, 0, 1}}};
    MAT4 first, toArea, projection;
    if (GraphicsDrawState.Projection2DApplied) {
        first = t.User2DMatrix;
    } else {
        Mat4MultiplyOut(&first, &t.ProjectionMatrix, &t.ViewportMatrix);
    }
    Mat4MultiplyOut(&toArea, &first, &halfPixel);
    Mat4MultiplyOut(&projection, &toArea, &t.DrawAreaViewportInverse);
    int result = Graphics_D3D9_StateCache_SetProjectionMatrix(ToD3D(projection));
    if (GraphicsDrawState.Projection2DApplied) {
        // The 2D bodies have moved their vertices half a pixel already: the base 2D vertex shader takes
        // that back before the user matrix, so its pixels are those of the pre-transformed path.
        const MAT4 halfPixelBack = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.5f, 0, 1}}};
        MAT4 shader;
        Mat4MultiplyOut(&shader, &halfPixelBack, &projection);
        SetTransposed(VS_PROJECTION, ToD3D(shader));
    }
    return result;
}

D3DLIGHT9 ToD3DLight(const LIGHT_PARAM& p)
{
    D3DLIGHT9 l = {};
    l.Type = static_cast<D3DLIGHTTYPE>(p.Kind);
    l.Diffuse = D3DCOLORVALUE{p.Diffuse.r, p.Diffuse.g, p.Diffuse.b, p.Diffuse.a};
    l.Specular = D3DCOLORVALUE{p.Specular.r, p.Specular.g, p.Specular.b, p.Specular.a};
    l.Ambient = D3DCOLORVALUE{p.Ambient.r, p.Ambient.g, p.Ambient.b, p.Ambient.a};
    l.Position = D3DVECTOR{p.Position.x, p.Position.y, p.Position.z};
    l.Direction = D3DVECTOR{p.Direction.x, p.Direction.y, p.Direction.z};
    l.Range = p.Range;
    l.Falloff = p.Falloff;
    l.Attenuation0 = p.Attenuation0;
    l.Attenuation1 = p.Attenuation1;
    l.Attenuation2 = p.Attenuation2;
    l.Theta = p.Theta;
    l.Phi = p.Phi;
    return l;
}

D3DCOLORVALUE ToD3DColor(const FLOAT_COLOR& c)
{
    return D3DCOLORVALUE{c.r, c.g, c.b, c.a};
}

// A colour-source switch and its flag in vertex float 43 (x diffuse, y specular), when it changes.
int SetColorSource(D3DRENDERSTATETYPE state, DWORD value, int slot, int flag)
{
    D3D9_STATE_CACHE& s = D3D9State;
    if (s.RenderStateKnown[state] && s.RenderStates[state] == value && !s.ForceResend) return 0;
    Graphics_D3D9_StateCache_SetRenderState(state, value);
    float* source = D3D9State.Fixed.ColorSource;
    source[slot] = flag ? 1.0f : 0.0f;
    SetFloats(D3D9_CONSTANT_VERTEX_FLOAT, VS_COLOR_SOURCE, source, 1);
    return 0;
}

// ---- Bodies of the platform dispatchers.

int SetWorldMatrixBody(const MAT4* matrix)
{
    if (matrix == nullptr) return -1;
    return Graphics_D3D9_StateCache_SetWorldMatrix(ToD3D(*matrix));
}

int SetViewMatrixBody(const MAT4* matrix)
{
    if (matrix == nullptr) return -1;
    return Graphics_D3D9_StateCache_SetViewMatrix(ToD3D(*matrix));
}

int RefreshProjectionMatrixBody(const MAT4*)
{
    return ComposeProjection();
}

int SetViewportMatrixBody(const MAT4*)
{
    return ComposeProjection();
}

// The matrix given, as it is: the composed projection is the refresh's work.
int SetProjectionMatrixBody(const MAT4* matrix)
{
    if (NoDevice() || matrix == nullptr) return -1;
    return Graphics_D3D9_StateCache_SetProjectionMatrix(ToD3D(*matrix));
}

int SetTextureTransformMatrixBody(int use, const MAT4* matrix, int sampler)
{
    const MAT4 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    return Graphics_D3D9_StateCache_SetTextureTransform(use, ToD3D(matrix != nullptr ? *matrix : identity), sampler);
}

// The switches reach the device at once; each drawing then sets them for its kind.
int SetFogEnableBody(int flag)
{
    Graphics_D3D9_InvalidatePrepare();
    return Graphics_D3D9_StateCache_SetFogEnable(flag);
}

int ReapplyFogEnableBody()
{
    return SetFogEnableBody(GraphicsDrawState.FogEnable);
}

// An unchanged mode writes nothing: its not-none flag would otherwise undo a later fog switch.
int SetFogModeBody(int mode)
{
    const D3D9_STATE_CACHE& s = D3D9State;
    if (NoDevice()) return 0;
    const DWORD value = static_cast<DWORD>(mode);
    if (s.RenderStateKnown[D3DRS_FOGVERTEXMODE] && s.RenderStates[D3DRS_FOGVERTEXMODE] == value && !s.ForceResend) {
        return 0;
    }
    if (D3D9Backend.UseProgrammableShaders) {
        static const int kinds[3] = {D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2};
        for (int i = 0; i < 3; i++) SetBool(i, mode == kinds[i]);
        SetBool(VB_FOG_ON, mode != D3DFOG_NONE);
    }
    return Graphics_D3D9_StateCache_SetRenderState(D3DRS_FOGVERTEXMODE, value);
}

int SetFogColorBody(int color)
{
    if (NoDevice()) return 0;
    uint32_t c = static_cast<uint32_t>(color);
    const float rgb[4] = {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, 1.0f};
    SetFloats(D3D9_CONSTANT_PIXEL_FLOAT, PS_FOG_COLOR, rgb, 1);
    return Graphics_D3D9_StateCache_SetRenderState(D3DRS_FOGCOLOR, c & 0xFFFFFF);
}

int SetFogStartEndBody(float start, float end)
{
    if (NoDevice()) return 0;
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_FOGSTART, FloatBits(start));
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_FOGEND, FloatBits(end));
    WriteFogConstants();
    return 0;
}

int SetFogDensityBody(float density)
{
    if (NoDevice()) return 0;
    WriteFogConstants();
    return Graphics_D3D9_StateCache_SetRenderState(D3DRS_FOGDENSITY, FloatBits(density));
}

int SetLightingEnableBody(int flag)
{
    Graphics_D3D9_InvalidatePrepare();
    return Graphics_D3D9_StateCache_SetLightingEnable(flag);
}

int SetAmbientLightBody(const float* color)
{
    if (color == nullptr) return -1;
    auto byte = [](float v) { return static_cast<uint32_t>(Math_DoubleToInt(static_cast<double>(v) * 255.0)) & 0xFF; };
    // The alpha byte stays 0: lighting and the shaders read only red, green and blue.
    return Graphics_D3D9_StateCache_SetAmbientColor(byte(color[0]) << 16 | byte(color[1]) << 8 | byte(color[2]));
}

int EnableLightBody(int slot, int on)
{
    if (slot < 0) return -1;
    return Graphics_D3D9_StateCache_SetLightEnable(slot, on);
}

int SetLightBody(int slot, const LIGHT_HANDLE* light)
{
    if (slot < 0 || light == nullptr) return -1;
    const D3DLIGHT9 l = ToD3DLight(light->Param);
    return Graphics_D3D9_StateCache_SetLight(slot, &l);
}

} // namespace

int Graphics_D3D9_RefreshProjection()
{
    return ComposeProjection();
}

int Graphics_D3D9_StateCache_SetLightingEnable(int flag)
{
    if (NoDevice()) return 0;
    return Graphics_D3D9_StateCache_SetRenderState(D3DRS_LIGHTING, flag ? TRUE : FALSE);
}

int Graphics_D3D9_StateCache_SetFogEnable(int flag)
{
    D3D9_STATE_CACHE& s = D3D9State;
    const DWORD value = flag ? TRUE : FALSE;
    if (NoDevice()) return 0;
    if (s.RenderStateKnown[D3DRS_FOGENABLE] && s.RenderStates[D3DRS_FOGENABLE] == value && !s.ForceResend) return 0;
    SetBool(VB_FOG_ON, flag);
    return Graphics_D3D9_StateCache_SetRenderState(D3DRS_FOGENABLE, value);
}

void Graphics_D3D9_SetBackendConstants(int type, int first, const void* values, int count)
{
    Graphics_D3D9_ShaderConstants_Set(&D3D9Constants, type, 0, first, values, count, 1);
}

int Graphics_D3D9_StateCache_SetAmbientColor(uint32_t color)
{
    if (NoDevice()) return 0;
    Graphics_D3D9_FlushVertexBatch(0);
    float* a = Fixed().AmbientColor;
    a[0] = ((color >> 16) & 0xFF) / 255.0f;
    a[1] = ((color >> 8) & 0xFF) / 255.0f;
    a[2] = (color & 0xFF) / 255.0f;
    a[3] = ((color >> 24) & 0xFF) / 255.0f;
    RefreshAmbientConstants();
    D3D9State.RenderStates[D3DRS_AMBIENT] = color;
    D3D9State.RenderStateKnown[D3DRS_AMBIENT] = 1;
    return SendResult(Direct3DDevice9_GetDevice()->SetRenderState(D3DRS_AMBIENT, color));
}

int Graphics_D3D9_StateCache_SetMaterial(const D3DMATERIAL9* material)
{
    D3D9_FIXED_FUNCTION& f = Fixed();
    if (NoDevice() || material == nullptr) return 0;
    if (f.MaterialKnown && std::memcmp(&f.Material, material, sizeof(*material)) == 0 &&
        std::memcmp(f.MaterialExtraSent, f.MaterialExtra, sizeof(f.MaterialExtra)) == 0 && !D3D9State.ForceResend) {
        return 0;
    }
    Graphics_D3D9_FlushVertexBatch(0);
    f.Material = *material;
    std::memcpy(f.MaterialExtraSent, f.MaterialExtra, sizeof(f.MaterialExtra));
    f.MaterialKnown = 1;
    const D3DMATERIAL9& m = *material;
    const float registers[3][4] = {{m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a},
                                   {m.Specular.r, m.Specular.g, m.Specular.b, m.Specular.a},
                                   {m.Power, f.MaterialExtra[0], f.MaterialExtra[1], f.MaterialExtra[2]}};
    SetFloats(D3D9_CONSTANT_VERTEX_FLOAT, VS_MATERIAL, registers[0], 3);
    SetFloats(D3D9_CONSTANT_PIXEL_FLOAT, PS_MATERIAL, registers[0], 3);
    RefreshAmbientConstants();
    return SendResult(Direct3DDevice9_SetMaterial(material));
}

int Graphics_D3D9_StateCache_SetLight(int index, const D3DLIGHT9* light)
{
    if (NoDevice()) return 0;
    Graphics_D3D9_FlushVertexBatch(0);
    if (index < D3D9_LIGHT_COUNT) {
        Fixed().Lights[index] = *light;
        Fixed().LightKnown[index] = 1;
    }
    if (index < D3D9_SHADER_LIGHT_COUNT) {
        WriteLightBlock(index);
        RefreshAmbientConstants();
    }
    if (index < VS_LIGHT_LIMIT) {
        SetBool(VB_LIGHTS + 3 * index + 1, light->Type == D3DLIGHT_POINT || light->Type == D3DLIGHT_SPOT);
        SetBool(VB_LIGHTS + 3 * index + 2, light->Type == D3DLIGHT_SPOT);
    }
    return SendResult(Direct3DDevice9_SetLight(static_cast<DWORD>(index), light));
}

int Graphics_D3D9_StateCache_SetLightEnable(int index, int enable)
{
    D3D9_FIXED_FUNCTION& f = Fixed();
    if (NoDevice()) return 0;
    Graphics_D3D9_FlushVertexBatch(0);
    if (index < D3D9_LIGHT_COUNT) {
        f.LightEnabled[index] = enable ? 1 : 0;
        if (enable == 1 && index > f.MaxEnabledLightIndex) f.MaxEnabledLightIndex = index;
        if (enable != 1 && index == f.MaxEnabledLightIndex) {
            int i = index;
            while (i > 0 && !f.LightEnabled[i]) i--;
            f.MaxEnabledLightIndex = i;
        }
        RefreshAmbientConstants();
    }
    if (D3D9Backend.UseProgrammableShaders && index < VS_LIGHT_LIMIT) SetBool(VB_LIGHTS + 3 * index, enable);
    return SendResult(Direct3DDevice9_LightEnable(static_cast<DWORD>(index), enable ? TRUE : FALSE));
}

int Graphics_D3D9_StateCache_SetViewMatrix(const D3DMATRIX& matrix)
{
    if (NoDevice()) return 0;
    Graphics_D3D9_StateCache_SetTransform(1, &matrix);
    SetTransposed(VS_VIEW, matrix);
    MAT4 turn;
    std::memcpy(&turn, &matrix, sizeof(turn));
    // The lights follow the view: their shader positions and directions are in view space.
    for (int i = 0; i < D3D9_SHADER_LIGHT_COUNT; i++) {
        float placement[2][4];
        LightPlacement(Fixed().Lights[i], turn, placement);
        if (i < VS_LIGHT_LIMIT) SetFloats(D3D9_CONSTANT_VERTEX_FLOAT, VS_LIGHTS + LIGHT_BLOCK * i, placement[0], 2);
        SetFloats(D3D9_CONSTANT_PIXEL_FLOAT, PS_LIGHTS + LIGHT_BLOCK * i, placement[0], 2);
        WriteTowardsLight(i, placement[1]);
    }
    return 0;
}

int Graphics_D3D9_StateCache_SetProjectionMatrix(const D3DMATRIX& matrix)
{
    if (NoDevice()) return 0;
    Graphics_D3D9_StateCache_SetTransform(2, &matrix);
    SetTransposed(VS_PROJECTION, matrix);
    return 0;
}

int Graphics_D3D9_StateCache_SetWorldMatrix(const D3DMATRIX& matrix)
{
    if (NoDevice()) return 0;
    Graphics_D3D9_StateCache_SetTransform(0, &matrix);
    SetTransposed(VS_WORLD, matrix);
    return 0;
}

// Stage -1 sets stages 0-3 alike. The matrix is stored in every case.
int Graphics_D3D9_StateCache_SetTextureTransform(int enable, const D3DMATRIX& matrix, int stage)
{
    D3D9_FIXED_FUNCTION& f = Fixed();
    if (stage < -1 || stage >= D3D9_STAGE_COUNT || NoDevice()) return 0;
    int first = stage < 0 ? 0 : stage, last = stage < 0 ? 3 : stage;
    if (stage >= 0 && (stage >= static_cast<int>(D3D9Backend.Caps.MaxTextureBlendStages) ||
                       (f.TextureTransformEnable[stage] == 0 && enable == 0))) {
        return 0;
    }
    Graphics_D3D9_FlushVertexBatch(0);
    for (int s = first; s <= last; s++) {
        DWORD flags = enable == 1 ? D3DTTFF_COUNT3 : D3DTTFF_DISABLE;
        Graphics_D3D9_StateCache_SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
        if (enable == 1) {
            Direct3DDevice9_SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + s), &matrix);
        }
        f.TextureTransformEnable[s] = enable;
        f.TextureTransform[s] = matrix;
    }
    if (first == 0) SetShaderTextureTransform(enable, matrix);
    return 0;
}

void Graphics_D3D9_RestoreFixedFunction()
{
    if (NoDevice()) return;
    const GRAPHICS_DRAW_STATE& g = GraphicsDrawState;
    const GRAPHICS_TRANSFORM_STATE& t = TransformState;
    SetFogModeBody(g.FogMode);
    SetFogColorBody(static_cast<int>(g.FogColor));
    SetFogStartEndBody(g.FogStart, g.FogEnd);
    SetFogDensityBody(g.FogDensity);
    SetFogEnableBody(g.FogEnable);
    const FLOAT_COLOR& a = LightingState.GlobalAmbient;
    const float ambient[3] = {a.r, a.g, a.b};
    SetAmbientLightBody(ambient);
    Graphics_D3D9_StateCache_SetWorldMatrix(ToD3D(t.WorldMatrix));
    Graphics_D3D9_StateCache_SetViewMatrix(ToD3D(t.ViewMatrix));
    ComposeProjection();
    SetShaderTextureTransform(Fixed().TextureTransformEnable[0], Fixed().TextureTransform[0]);
    LightingState.ForceLightPush = 1;
    LightingState.MaterialChanged = 1;
}

void Graphics_D3D9_InvalidatePrepare()
{
    D3D9State.LastPrepareFlags = -1;
}

void Graphics_D3D9_PrepareGeometry(int flags)
{
    const GRAPHICS_DRAW_STATE& g = GraphicsDrawState;
    LIGHTING_STATE& l = LightingState;
    bool depth3D = (flags & D3D9_PREP_DEPTH_3D) != 0;
    int test = depth3D ? g.ZTest3D : g.ZTest2D;
    int write = depth3D ? g.ZWrite3D : g.ZWrite2D;
    bool depth = test != 0 && D3D9Backend.ZBuffer != nullptr;
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_ZENABLE, depth ? D3DZB_TRUE : D3DZB_FALSE);
    // Without the test the device writes no depth either; 3D drawing leaves the write switch as it was.
    if (depth || !depth3D) Graphics_D3D9_StateCache_SetRenderState(D3DRS_ZWRITEENABLE, depth && write ? TRUE : FALSE);
    if (depth) {
        Graphics_D3D9_StateCache_SetRenderState(D3DRS_ZFUNC, static_cast<DWORD>(depth3D ? g.ZCompare3D : g.ZCompare2D));
        Graphics_D3D9_StateCache_SetRenderState(
            D3DRS_DEPTHBIAS, FloatBits(static_cast<float>(depth3D ? g.ZBias3D : g.ZBias2D) / 16777215.0f));
    }
    // Mode 2 culls clockwise faces; any other non-zero mode the counter-clockwise ones.
    DWORD cull = D3DCULL_NONE;
    if ((flags & D3D9_PREP_CULLING) && g.CullMode != 0) cull = g.CullMode == 2 ? D3DCULL_CW : D3DCULL_CCW;
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_CULLMODE, cull);
    if (g.FillMode >= D3DFILL_POINT && g.FillMode <= D3DFILL_SOLID) {
        Graphics_D3D9_StateCache_SetRenderState(D3DRS_FILLMODE, static_cast<DWORD>(g.FillMode));
    }
    Graphics_D3D9_StateCache_SetFogEnable((flags & D3D9_PREP_FOG) && g.FogEnable ? 1 : 0);
    bool lighting = (flags & D3D9_PREP_LIGHTING) && !l.LightingOff;
    if (lighting && (l.LightsChanged || l.ForceLightPush)) Graphics_UpdateEnabledLights();
    if (lighting && l.MaterialChanged) {
        l.MaterialChanged = 0;
        const MATERIAL_PARAM& m = l.Material;
        const D3DMATERIAL9 material = {ToD3DColor(m.Diffuse), ToD3DColor(m.Ambient), ToD3DColor(m.Specular),
                                       ToD3DColor(m.Emissive), m.Power};
        Graphics_D3D9_StateCache_SetMaterial(&material);
    }
    Graphics_D3D9_StateCache_SetLightingEnable(lighting ? 1 : 0);
    if (lighting) {
        Graphics_D3D9_StateCache_SetUseVertexDiffuseColor(!l.VertexDiffuseOff);
        Graphics_D3D9_StateCache_SetUseVertexSpecularColor(!l.VertexSpecularOff);
    }
    bool specular = (flags & D3D9_PREP_SPECULAR) && !g.SpecularOff;
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_SPECULARENABLE, specular ? TRUE : FALSE);
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_SHADEMODE, (flags & D3D9_PREP_GOURAUD) ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
    // The draw state's U and V modes on samplers 0-7 (W kept), else clamping in U, V and W on samplers 0-3.
    bool address = (flags & D3D9_PREP_ADDRESS) != 0;
    auto mode = [address](int m) { return static_cast<DWORD>(address && m > 0 ? m : D3DTADDRESS_CLAMP); };
    for (DWORD i = 0; i < (address ? 8u : 4u); i++) {
        Graphics_D3D9_StateCache_SetSamplerState(i, D3DSAMP_ADDRESSU, mode(g.AddressModeU[i]));
        Graphics_D3D9_StateCache_SetSamplerState(i, D3DSAMP_ADDRESSV, mode(g.AddressModeV[i]));
        if (!address) Graphics_D3D9_StateCache_SetSamplerState(i, D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP);
    }
    DWORD most = D3D9Backend.Caps.MaxAnisotropy > 0 ? D3D9Backend.Caps.MaxAnisotropy : 1;
    DWORD anisotropy = g.MaxAnisotropy < 1 ? 1 : static_cast<DWORD>(g.MaxAnisotropy);
    if (anisotropy > most) anisotropy = most;
    for (DWORD i = 0; i < 8; i++) Graphics_D3D9_StateCache_SetSamplerState(i, D3DSAMP_MAXANISOTROPY, anisotropy);
}

int Graphics_D3D9_StateCache_SetUseVertexDiffuseColor(int flag)
{
    return SetColorSource(D3DRS_DIFFUSEMATERIALSOURCE, flag ? D3DMCS_COLOR1 : D3DMCS_MATERIAL, 0, flag);
}

int Graphics_D3D9_StateCache_SetUseVertexSpecularColor(int flag)
{
    return SetColorSource(D3DRS_SPECULARMATERIALSOURCE, flag ? D3DMCS_COLOR2 : D3DMCS_MATERIAL, 1, flag);
}

namespace {

// Samplers 0-15, or every one for a negative index; none for one past them.
template <typename SET>
int ForSamplers(int sampler, SET set)
{
    if (sampler >= D3D9_SAMPLER_COUNT) return -1;
    DWORD first = sampler < 0 ? 0 : static_cast<DWORD>(sampler);
    DWORD end = sampler < 0 ? D3D9_SAMPLER_COUNT : first + 1;
    for (DWORD i = first; i < end; i++) set(i);
    return 0;
}

// The draw preparation sets the modes again by kind of drawing; these send them at once.
int SetTextureAddressModeBody(int mode, int sampler)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    Graphics_D3D9_InvalidatePrepare();
    return ForSamplers(sampler, [mode](DWORD i) {
        Graphics_D3D9_StateCache_SetSamplerState(i, D3DSAMP_ADDRESSU, static_cast<DWORD>(mode));
        Graphics_D3D9_StateCache_SetSamplerState(i, D3DSAMP_ADDRESSV, static_cast<DWORD>(mode));
    });
}

int SetTextureAddressModeUVBody(int modeU, int modeV, int sampler)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    Graphics_D3D9_InvalidatePrepare();
    return ForSamplers(sampler, [modeU, modeV](DWORD i) {
        Graphics_D3D9_StateCache_SetSamplerState(i, D3DSAMP_ADDRESSU, static_cast<DWORD>(modeU));
        Graphics_D3D9_StateCache_SetSamplerState(i, D3DSAMP_ADDRESSV, static_cast<DWORD>(modeV));
    });
}

// Every sampler, held to the device's largest level.
int SetMaxAnisotropyBody(int level)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    DWORD most = D3D9Backend.Caps.MaxAnisotropy > 0 ? D3D9Backend.Caps.MaxAnisotropy : 1;
    DWORD value = level < 1 ? 1 : static_cast<DWORD>(level) > most ? most : static_cast<DWORD>(level);
    Graphics_D3D9_InvalidatePrepare();
    return ForSamplers(-1, [value](DWORD i) { Graphics_D3D9_StateCache_SetSamplerState(i, D3DSAMP_MAXANISOTROPY, value); });
}

} // namespace

void Graphics_D3D9_FillTransformBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->SetTextureAddressMode = SetTextureAddressModeBody;
    b->SetTextureAddressModeUV = SetTextureAddressModeUVBody;
    b->SetMaxAnisotropy = SetMaxAnisotropyBody;
    b->SetWorldMatrix = SetWorldMatrixBody;
    b->ChangeWorldMatrix = SetWorldMatrixBody;
    b->ApplyViewMatrix = SetViewMatrixBody;
    b->SetViewMatrix = SetViewMatrixBody;
    b->RefreshProjectionMatrix = RefreshProjectionMatrixBody;
    b->SetProjectionMatrix = SetProjectionMatrixBody;
    b->SetViewportMatrix = SetViewportMatrixBody;
    b->SetTextureTransformMatrix = SetTextureTransformMatrixBody;
    b->SetFogEnable = SetFogEnableBody;
    b->ReapplyFogEnable = ReapplyFogEnableBody;
    b->SetFogMode = SetFogModeBody;
    b->SetFogColor = SetFogColorBody;
    b->SetFogStartEnd = SetFogStartEndBody;
    b->SetFogDensity = SetFogDensityBody;
    b->SetLightingEnable = SetLightingEnableBody;
    b->SetAmbientLight = SetAmbientLightBody;
    b->EnableLight = EnableLightBody;
    b->SetLight = SetLightBody;
}

} // namespace Harvo
