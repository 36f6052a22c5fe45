// Direct3D 9 state cache: every render, sampler and texture-stage state, the
// textures, render targets, vertex format, viewport, scissor rectangle and
// transforms as last sent, so that a repeated value costs nothing; the blend
// and texture-stage record with the blend-mode table and the fixed-function
// stage programs it is built from. Owns D3D9_STATE_CACHE D3D9State. Pending
// drawing goes out before a state change.
// Calls: HvD3D9Wrap, HvGraphicsD3D9, HvGraphicsD3D9BaseShader,
// HvGraphicsD3D9Draw, HvGraphicsD3D9ShaderConstant, HvGraphicsD3D9Texture,
// HvGraphicsD3D9Transform, ../HvGraphicsBuiltinTexture, ../HvGraphicsGraph, ../HvModelRender;
// reads the records of ../HvGraphicsState.
#include "HvGraphicsD3D9State.h"
#include "../HvGraphics.h"
#include "HvGraphicsD3D9Shader.h"
#include "../HvGraphicsGraph.h"
#include "../HvLog.h"
#include "../HvModel.h"
#include "HvGraphicsD3D9.h"

#include <cstring>

namespace Harvo {

// The single record of what the device was last told. The setters below skip a value that matches
// it, so a state they manage that is changed directly on the device leaves the record stale, and a
// later request for the recorded value would not be sent.
D3D9_STATE_CACHE D3D9State;

namespace {

// The marker for "leave this device value alone": SetStageField and SetBlendField send nothing for
// it. It is also placed in the 16-bit members of STAGE_OP, so it has to fit in an int16_t.
const int K = D3D9_KEEP;

// The six factors and operations go to the blend record as they stand. Type selects the stage
// program, On switches blending, Separate switches the separate alpha factors, and Test lets a
// textured draw with blending drop pixels of alpha 0. Rows are found by mode number, and the
// record builder names rows 14 and 16 directly, so inserting or reordering rows breaks it.
struct BLEND_ROW {
    int Src, Dest, Op, SrcAlpha, DestAlpha, OpAlpha;
    int Type, On, Separate, Test;
};

// One row per blend mode; K leaves the device value.
const BLEND_ROW BlendRows[DRAW_BLEND_MODE_COUNT] = {
    {K, K, D3DBLENDOP_ADD, K, K, D3DBLENDOP_ADD, 0, 0, 0, 1},
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0, 1, 0, 1},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, 0, 1, 0, 1},
    {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, D3DBLEND_INVDESTALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0, 1, 0, 1},
    {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_SRCALPHA, D3DBLENDOP_ADD, 0, 1, 0, 0},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, 0, 1, 0, 1},
    {K, K, D3DBLENDOP_ADD, K, K, D3DBLENDOP_ADD, 0, 0, 0, 1},
    {K, K, D3DBLENDOP_ADD, K, K, D3DBLENDOP_ADD, 0, 0, 0, 1},
    {D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLENDOP_ADD, 0, 1, 0, 0},
    {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, D3DBLEND_INVDESTALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0, 1, 0, 0},
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 2, 1, 0, 1},
    {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_SRCALPHA, D3DBLENDOP_ADD, 1, 1, 0, 1},
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 3, 1, 0, 1},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, 3, 1, 0, 1},
    {D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0, 1, 0, 0},
    {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0, 1, 0, 0},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0, 1, 0, 1},
    {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 4, 1, 0, 1},
    {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 4, 1, 0, 1},
    {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 4, 1, 0, 1},
    {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 5, 1, 0, 1},
    {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 6, 1, 0, 1},
    {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 6, 1, 0, 1},
    {D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0, 1, 0, 0},
    {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0, 1, 0, 0},
    {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLENDOP_ADD, 0, 1, 0, 0},
    {D3DBLEND_DESTCOLOR, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLENDOP_ADD, 0, 1, 1, 0},
    {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0, 1, 1, 0},
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0, 1, 1, 0},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0, 1, 1, 0},
    {D3DBLEND_DESTCOLOR, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DBLEND_INVSRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0, 1, 1, 0},
    {D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD, D3DBLEND_INVSRCCOLOR, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD, 0, 1, 1, 0},
    {K, K, K, K, K, K, 0, 0, 0, 0},
};

// The position is the caller's code: code 4 gives D3DBLEND_SRCALPHA and code 9 gives
// D3DBLEND_INVDESTALPHA. Reordering the entries would change the meaning of custom blend settings
// already held by callers.
const int CustomFactors[] = {D3DBLEND_ZERO,        D3DBLEND_ONE,          D3DBLEND_SRCCOLOR,  D3DBLEND_INVSRCCOLOR,
                             D3DBLEND_SRCALPHA,    D3DBLEND_INVSRCALPHA,  D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR,
                             D3DBLEND_DESTALPHA,   D3DBLEND_INVDESTALPHA, D3DBLEND_SRCALPHASAT};
// Indexed by the caller's code in the same way: code 0 adds, code 2 gives D3DBLENDOP_REVSUBTRACT,
// which subtracts the source from the destination.
const int CustomOps[] = {D3DBLENDOP_ADD, D3DBLENDOP_SUBTRACT, D3DBLENDOP_REVSUBTRACT, D3DBLENDOP_MIN, D3DBLENDOP_MAX};

// Stage-program notation: arguments and operations.
const int16_t DIF = D3DTA_DIFFUSE, CUR = D3DTA_CURRENT, TEX = D3DTA_TEXTURE, TFC = D3DTA_TFACTOR;
// Modifiers joined to an argument with a bitwise or: NOT uses one minus the value, REP copies the
// argument's alpha into its colour channels. DIF | REP is therefore the vertex alpha used as a
// grey colour.
const int16_t NOT = D3DTA_COMPLEMENT, REP = D3DTA_ALPHAREPLICATE;
const int16_t SEL1 = D3DTOP_SELECTARG1, SEL2 = D3DTOP_SELECTARG2, MOD = D3DTOP_MODULATE;
// BDA and BCA compute Arg1 * a + Arg2 * (1 - a), where a is the vertex alpha or the alpha of the
// stage before. BFA below does the same with the alpha of the texture factor.
const int16_t MOD4X = D3DTOP_MODULATE4X, BDA = D3DTOP_BLENDDIFFUSEALPHA, BCA = D3DTOP_BLENDCURRENTALPHA;
const int16_t DIS = D3DTOP_DISABLE, ADD = D3DTOP_ADD, SUB = D3DTOP_SUBTRACT, BFA = D3DTOP_BLENDFACTORALPHA;
// The blend-graph vertices' specular colour is white: a constant one.
const int16_t ONE = D3DTA_SPECULAR;

// One half of a stage, colour or alpha: an operation with its two arguments. K as an argument
// means the operation does not read it, so the device's old value may stay.
struct STAGE_OP {
    int16_t Op, Arg1, Arg2;
};

// Joins a colour half and an alpha half into a stage record. The members not named here stay zero:
// no texture is bound and the result goes to the current register, not the temporary one. Textures
// are filled in after the program is complete.
D3D9_TEXTURE_STAGE_INFO Stage(int coord, STAGE_OP color, STAGE_OP alpha)
{
    D3D9_TEXTURE_STAGE_INFO s = {};
    s.TextureCoordIndex = coord;
    s.ColorOp = color.Op;
    s.ColorArg1 = color.Arg1;
    s.ColorArg2 = color.Arg2;
    s.AlphaOp = alpha.Op;
    s.AlphaArg1 = alpha.Arg1;
    s.AlphaArg2 = alpha.Arg2;
    return s;
}

// The disabling stage closes every program.
void Terminate(D3D9_BLEND_INFO* info, int16_t arg)
{
    // The closing stage is written behind the counted ones without raising the count.
    // ApplyBlendInfo relies on this and sends UseTextureStageNum + 1 stages. For programs ending
    // with DIF the coordinate index and result register are set to 0, otherwise both are left as
    // they are on the device.
    int n = info->UseTextureStageNum;
    info->TextureStageInfo[n] = Stage(arg == DIF ? 0 : K, {DIS, arg, arg}, {DIS, arg, arg});
    info->TextureStageInfo[n].ResultTempArg = arg == DIF ? 0 : K;
}

void Push(D3D9_BLEND_INFO* info, D3D9_TEXTURE_STAGE_INFO stage)
{
    // Raises the count with each stage, so the order of Push calls is the order in which the
    // device runs the stages, and the coordinate number given to a stage is independent of its
    // position.
    info->TextureStageInfo[info->UseTextureStageNum++] = stage;
}

// Untextured drawing by blend-mode type.
void UntexturedProgram(int type, D3D9_BLEND_INFO* info)
{
    // Without a texture the alpha comes straight from the vertex, whatever the type.
    const STAGE_OP alpha = {SEL2, DIF, DIF};
    // Indexed by the row's Type, 0 to 6. Type 1 fades the vertex colour towards the white factor
    // as its alpha falls: at alpha 0 the stage gives white, and the ZERO / SRCCOLOR blend of that
    // row then leaves the target unchanged.
    static const STAGE_OP colors[7] = {{SEL2, DIF, DIF},        {BDA, DIF, TFC},          {SEL1, DIF | NOT, DIF},
                                       {MOD4X, DIF, TEX},       {MOD, DIF, DIF | REP},    {MOD, DIF | NOT, DIF | REP},
                                       {MOD4X, DIF, TEX}};
    Push(info, Stage(0, colors[type], alpha));
    // Type 6 needs two multiplications, by four times the colour and by the vertex alpha. One
    // stage holds a single operation, so the alpha is multiplied in by a second stage.
    if (type == 6) Push(info, Stage(0, {MOD, CUR, DIF | REP}, {SEL1, CUR, DIF}));
    Terminate(info, DIF);
}

// Subtraction on a device without blend operations: the vertex colour as it is, the stages after it
// disabled with their arguments left alone.
void SubtractWithoutBlendOpProgram(D3D9_BLEND_INFO* info)
{
    // The stages after the first are written out in full here instead of calling Terminate. Their
    // arguments are K, so applying the record changes their operations but not their arguments.
    Push(info, Stage(0, {SEL1, DIF, K}, {SEL2, K, DIF}));
    for (int i = 1; i < 12; i++) info->TextureStageInfo[i] = Stage(0, {DIS, K, K}, {DIS, K, K});
}

// The colour term of textured drawing by type, vertex-colour and vertex-alpha use.
STAGE_OP TextureColor(int type, int c, int d)
{
    // Types 2 and 5 invert the texture colour, and types 3 and 6 multiply by four, so a vertex
    // value of 64 gives about 64 / 255 * 4 = 1.0 and leaves the texture colour nearly as it is.
    // Types 4 and 5 multiply by the vertex alpha here when the vertex colour is unused. When both
    // are used, TexturedProgram adds a stage for the alpha.
    switch (type) {
    case 2: return c ? STAGE_OP{MOD, TEX | NOT, DIF} : STAGE_OP{SEL1, TEX | NOT, K};
    case 3:
    case 6: return STAGE_OP{MOD4X, TEX, DIF};
    case 4: return c ? STAGE_OP{MOD, TEX, DIF} : d ? STAGE_OP{MOD, TEX, DIF | REP} : STAGE_OP{SEL1, TEX, K};
    case 5:
        return c ? STAGE_OP{MOD, TEX | NOT, DIF} : d ? STAGE_OP{MOD, TEX | NOT, DIF | REP} : STAGE_OP{SEL1, TEX | NOT, K};
    default: return c ? STAGE_OP{MOD, TEX, DIF} : STAGE_OP{SEL1, TEX, K};
    }
}

// Textured drawing without a blend graph; v is the alpha variant (0: the texture's alpha unused).
void TexturedProgram(int type, int c, int d, int v, D3D9_BLEND_INFO* info)
{
    // Three cases: variant 0 takes the vertex alpha alone, an unused vertex alpha takes the
    // texture's alone, and otherwise the two are multiplied. A texel of alpha 128 under a vertex
    // alpha of 128 gives about 64.
    STAGE_OP alpha = v == 0 ? STAGE_OP{SEL2, K, DIF} : d == 0 ? STAGE_OP{SEL1, TEX, K} : STAGE_OP{MOD, TEX, DIF};
    Push(info, Stage(0, TextureColor(type, c, d), alpha));
    // The multiplying blend needs white where nothing should show. This stage mixes the colour so
    // far with the white factor by the current alpha, so alpha 0 yields white and the target keeps
    // its colour.
    if (type == 1) Push(info, Stage(1, {BCA, CUR, TFC}, {SEL1, CUR, K}));
    // Brings the vertex alpha into the colour where stage 0 had no room for it: types 4 and 5
    // already multiplied by the vertex colour, and type 6 spent its operation on the
    // multiplication by four. The alpha passes through unchanged.
    if (((type == 4 || type == 5) && c && d) || (type == 6 && d)) {
        Push(info, Stage(0, {MOD, CUR, DIF | REP}, {SEL1, CUR, K}));
    }
    Terminate(info, K);
}

IDirect3DDevice9* Device()
{
    return Direct3DDevice9_GetDevice();
}

// While set, the setters send a value even when the cache already holds it. Restore raises it for
// a whole pass, ForceRenderTarget for a single call.
bool Force()
{
    return D3D9State.ForceResend != 0;
}

// A state change first draws what waits under the old state: the vertex batch, then a model waiting in the
// instanced batch.
void DrawPending()
{
    // Callers run this before the device call, because batched vertices were meant for the state
    // that is still on the device. Calling it after the change would draw them with the new state.
    Graphics_D3D9_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
}

// Sends the stage's value unless the cache holds it already.
template <typename T>
bool Changed(T& cached, uint8_t& known, T value)
{
    // The known flag separates a zeroed cache from a value that really is 0. After Initialize
    // clears the cache, a request for 0 equals the stored 0 but is still sent, because nothing is
    // known about that state yet.
    if (known && cached == value && !Force()) return false;
    cached = value;
    known = 1;
    return true;
}

void SetStageField(int stage, D3DTEXTURESTAGESTATETYPE type, int value)
{
    // Checked before the cast to DWORD, where the marker would turn into an ordinary state value
    // and be sent.
    if (value == K) return;
    Graphics_D3D9_StateCache_SetTextureStageState(stage, type, static_cast<DWORD>(value));
}

void SetBlendField(D3DRENDERSTATETYPE state, int value)
{
    if (value != K) Graphics_D3D9_StateCache_SetRenderState(state, static_cast<DWORD>(value));
}

// The factor colour as floats in pixel float 5 for the base shaders: its bytes from the lowest (blue,
// green, red, alpha), each / 255.
void WriteFactorColor(uint32_t color)
{
    // For 0x80FF4000 the four floats are 0 / 255 = 0.0, 64 / 255 = 0.25, 255 / 255 = 1.0 and 128 /
    // 255 = 0.50.
    const float value[4] = {(color & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, ((color >> 16) & 0xFF) / 255.0f,
                            (color >> 24) / 255.0f};
    D3D9_STATE_CACHE& s = D3D9State;
    // Compared with its own copy, because the constant is stored apart from the render states. The
    // same colour also goes out as D3DRS_TEXTUREFACTOR in ApplyBlendInfo, which serves the
    // fixed-function stages.
    if (s.FactorColorKnown && !Force() && std::memcmp(s.FactorColor, value, sizeof(value)) == 0) return;
    std::memcpy(s.FactorColor, value, sizeof(value));
    s.FactorColorKnown = 1;
    Graphics_D3D9_ShaderConstants_Set(&D3D9Constants, D3D9_CONSTANT_PIXEL_FLOAT, 0, 5, value, 1, 1);
}

} // namespace

// Turns a custom blend code into a Direct3D factor. Codes run from 0 to 10, and a code outside the
// table gives -1 instead of reading past it.
int Graphics_D3D9_CustomBlendFactor(int code)
{
    return code >= 0 && code < static_cast<int>(sizeof(CustomFactors) / sizeof(CustomFactors[0])) ? CustomFactors[code]
                                                                                                   : -1;
}

// Codes run from 0 to 4; others give -1, as for the factors.
int Graphics_D3D9_CustomBlendOp(int code)
{
    return code >= 0 && code < static_cast<int>(sizeof(CustomOps) / sizeof(CustomOps[0])) ? CustomOps[code] : -1;
}

namespace {

// Fog values as the device keeps them: the float's bits.
DWORD FloatBits(float value)
{
    // Direct3D 9 takes float render states through a DWORD parameter, so the bit pattern is copied
    // and the number is not converted: 1.0f becomes 0x3F800000, not 1.
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Samplers 0-15 take the graphics core's address modes (a mode not set yet becomes clamping there) and the
// sampling mode's filters; the device's anisotropy of 1 is known without sending it.
void SetSamplersFromDrawState()
{
    D3D9_STATE_CACHE& s = D3D9State;
    GRAPHICS_DRAW_STATE& g = GraphicsDrawState;
    int* tables[3] = {g.AddressModeU, g.AddressModeV, g.AddressModeW};
    const D3DSAMPLERSTATETYPE kinds[3] = {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW};
    for (DWORD i = 0; i < D3D9_SAMPLER_COUNT; i++) {
        for (int k = 0; k < 3; k++) {
            // Written back into the core's own table, so the core and the device agree on the mode
            // from here on.
            if (tables[k][i] == 0) tables[k][i] = D3DTADDRESS_CLAMP;
            Graphics_D3D9_StateCache_SetSamplerState(i, kinds[k], static_cast<DWORD>(tables[k][i]));
        }
        Graphics_D3D9_StateCache_SetSamplingFilters(i, s.Draw.SamplingMode);
        // 1 is the Direct3D default, so a new device already has it. Marking it known makes
        // RefreshAll send it along with the other sampler states.
        s.SamplerStates[i][D3DSAMP_MAXANISOTROPY] = 1;
        s.SamplerStateKnown[i][D3DSAMP_MAXANISOTROPY] = 1;
    }
}

// The vertex shaders' texture samplers clamp and read the nearest texel of the top level (they are not
// cached: nothing else sets them).
void SetVertexTextureSamplers()
{
    const D3DSAMPLERSTATETYPE kinds[6] = {D3DSAMP_ADDRESSU,  D3DSAMP_ADDRESSV,  D3DSAMP_ADDRESSW,
                                          D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER};
    const DWORD values[6] = {D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP,
                             D3DTEXF_POINT,     D3DTEXF_POINT,     D3DTEXF_NONE};
    // These calls go around the cache, so RefreshAll cannot replay them. Both Initialize and
    // Restore have to call this function themselves.
    for (DWORD i = 0; i < 4; i++) {
        for (int k = 0; k < 6; k++) Device()->SetSamplerState(D3DVERTEXTEXTURESAMPLER0 + i, kinds[k], values[k]);
    }
}

// The first device's render states: lighting and specular on until a drawing decides, flat shading, no
// culling, dither or fog, normals kept at unit length, ambient from the material. The depth test stays on
// as device creation left it, without writes; the draw area is clipped by the scissor rectangle.
void SetFirstRenderStates()
{
    const struct {
        D3DRENDERSTATETYPE State;
        DWORD Value;
    } states[] = {
        {D3DRS_CULLMODE, D3DCULL_NONE},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_SHADEMODE, D3DSHADE_FLAT},
        {D3DRS_DITHERENABLE, FALSE},
        {D3DRS_SPECULARENABLE, TRUE},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_NORMALIZENORMALS, TRUE},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
        {D3DRS_FOGCOLOR, 0},
        {D3DRS_FOGSTART, FloatBits(0.0f)},
        {D3DRS_FOGEND, FloatBits(1.0f)},
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZWRITEENABLE, FALSE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_SCISSORTESTENABLE, TRUE},
    };
    // Sent through the cache and not straight to the device, so the values are recorded and
    // RefreshAll can give them to a later device.
    for (const auto& st : states) Graphics_D3D9_StateCache_SetRenderState(st.State, st.Value);
}

IDirect3DSurface9* DrawSurface()
{
    // The sub back buffer takes precedence when there is one, and the back buffer is used
    // otherwise. Initialize and Restore both bind target 0 through this choice.
    return D3D9Backend.SubBackBuffer != nullptr ? D3D9Backend.SubBackBuffer : D3D9Backend.BackBuffer;
}

// The objects of the old device are gone: nothing is bound, the draw settings name no texture and the
// next drawing prepares and builds its blend record anew.
void ForgetDeviceObjects()
{
    // Pointers are dropped here without a Release call. Values that are not device objects, such
    // as render states, sampler states and transforms, stay in the cache on purpose, since
    // RefreshAll replays them on the new device.
    D3D9_STATE_CACHE& s = D3D9State;
    for (IDirect3DBaseTexture9*& texture : s.Textures) texture = nullptr;
    for (IDirect3DSurface9*& target : s.Targets) target = nullptr;
    s.StreamBuffer = nullptr;
    s.StreamStride = 0;
    s.IndexBuffer = nullptr;
    s.VertexShader = nullptr;
    s.VertexShaderIsBase2D = 0;
    s.PixelShader = nullptr;
    s.PixelShaderIsBase2D = 0;
    s.VertexDeclaration = nullptr;
    s.BlendPixelShader = nullptr;
    s.Blend = D3D9_BLEND_INFO{};
    s.SkipDraw = 0;
    // Together with the two dirty flags below, this makes the next ApplyBlendInfo build a full
    // record and not just rebind textures into stages of the old one.
    s.BuiltTextured = s.BuiltBlendTextured = 0;
    s.Draw.Texture = nullptr;
    s.Draw.BlendTexture = nullptr;
    s.Draw.BlendDirty = 1;
    s.Draw.TextureDirty = 1;
    s.LastPrepareFlags = -1;
}

// The cached texture transforms of stages 0-7 and the lights given, each with its switch.
void ResendFixedFunction()
{
    D3D9_FIXED_FUNCTION& f = D3D9State.Fixed;
    // The cached values are passed back to their own setter, which has an effect because Restore
    // has raised the force flag by this time.
    for (int stage = 0; stage < 8; stage++) {
        Graphics_D3D9_StateCache_SetTextureTransform(f.TextureTransformEnable[stage], f.TextureTransform[stage],
                                                     stage);
    }
    for (int i = 0; i < D3D9_LIGHT_COUNT; i++) {
        // A light that was not given has no data to send and its switch is left alone. The lights
        // go straight to the device, so they do not depend on the force flag.
        if (!f.LightKnown[i]) continue;
        Direct3DDevice9_SetLight(static_cast<DWORD>(i), &f.Lights[i]);
        Direct3DDevice9_LightEnable(static_cast<DWORD>(i), f.LightEnabled[i] ? TRUE : FALSE);
    }
}

} // namespace

// Sets up the cache for a newly created device. The draw settings are the one part that outlives
// the clearing. The cache is cleared before the device check, so it is emptied even when the
// result is -1. The force flag is cleared with it.
int Graphics_D3D9_StateCache_Initialize()
{
    D3D9_STATE_CACHE& s = D3D9State;
    D3D9_DRAW_SETTINGS draw = s.Draw;
    std::memset(&s, 0, sizeof(s));
    s.Draw = draw;
    // Both flags are raised because the kept settings were last turned into a blend record that
    // the clearing has just erased.
    s.Draw.BlendDirty = 1;
    s.Draw.TextureDirty = 1;
    if (!Direct3DDevice9_IsCreated()) return -1;
    SetSamplersFromDrawState();
    SetVertexTextureSamplers();
    SetFirstRenderStates();
    // Read back from the device so that RefreshAll has a material to send. If the read fails, the
    // material stays unknown and is skipped there.
    if (Direct3DDevice9_GetMaterial(&s.Fixed.Material) == S_OK) s.Fixed.MaterialKnown = 1;
    // Besides binding the surface, this fills the cached viewport and scissor rectangle with its
    // size. RefreshAll below sends both, so they need to be filled before it runs.
    Graphics_D3D9_StateCache_ForceRenderTarget(0, DrawSurface());
    s.LastPrepareFlags = -1;
    // The constant table is set up before the calls that follow, since RefreshAll sends its whole
    // content to the device.
    Graphics_D3D9_ShaderConstants_Initialize(&D3D9Constants);
    Graphics_D3D9_ShaderConstants_SetUseMask(&D3D9Constants, 1);
    Graphics_D3D9_SendColorOffset();
    Graphics_D3D9_SetupBaseShaders();
    // The core's fog, ambient colour and matrices, which outlive a shut-down of the library.
    Graphics_D3D9_RestoreFixedFunction();
    // Runs once the states above are recorded, so one pass brings the device level with the cache
    // before the first drawing is prepared.
    Graphics_D3D9_StateCache_RefreshAll();
    Graphics_D3D9_EnsureSceneBegun();
    Graphics_D3D9_PrepareDraw(nullptr, 0);
    return 0;
}

// Brings a replacement device to the state the old one had. Object pointers are forgotten first,
// then the setters run with the force flag up so that matching values are still sent, and
// RefreshAll replays the remaining cached values. Returns -1 without touching the cache when there
// is no device.
int Graphics_D3D9_StateCache_Restore()
{
    D3D9_STATE_CACHE& s = D3D9State;
    if (!Direct3DDevice9_IsCreated()) return -1;
    ForgetDeviceObjects();
    s.ForceResend = 1;
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_DITHERENABLE, FALSE);
    // Resets the cached viewport and scissor rectangle to the whole surface as well, so an area
    // set on the old device is not carried over.
    Graphics_D3D9_StateCache_SetRenderTarget(0, DrawSurface());
    SetVertexTextureSamplers();
    Graphics_D3D9_SetupBaseShaders();
    ResendFixedFunction();
    Graphics_D3D9_StateCache_ResetTexCoordIndices();
    Graphics_D3D9_StateCache_RefreshAll();
    // Lowered again at the end. If it stayed up, repeated values would be sent each time and the
    // cache would save nothing.
    s.ForceResend = 0;
    return 0;
}

// Writes the cached values directly to the device, without the setters, so nothing is compared and
// no pending drawing is sent out. States whose known flag is down are left as the device has them.
// The cache itself changes only in the blend flag at the end.
int Graphics_D3D9_StateCache_RefreshAll()
{
    D3D9_STATE_CACHE& s = D3D9State;
    if (!Direct3DDevice9_IsCreated()) return -1;
    IDirect3DDevice9* device = Device();
    for (int i = 0; i < D3D9_RENDER_STATE_COUNT; i++) {
        if (s.RenderStateKnown[i]) device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(i), s.RenderStates[i]);
    }
    for (int t = 0; t < D3D9_SAMPLER_COUNT; t++) {
        for (int i = 0; i < D3D9_SAMPLER_STATE_COUNT; i++) {
            if (s.SamplerStateKnown[t][i]) {
                device->SetSamplerState(t, static_cast<D3DSAMPLERSTATETYPE>(i), s.SamplerStates[t][i]);
            }
        }
    }
    for (int t = 0; t < D3D9_STAGE_COUNT; t++) {
        for (int i = 0; i < D3D9_STAGE_STATE_COUNT; i++) {
            if (s.StageStateKnown[t][i]) {
                device->SetTextureStageState(t, static_cast<D3DTEXTURESTAGESTATETYPE>(i), s.StageStates[t][i]);
            }
        }
        // Textures have no known flag: a null entry is sent as well and unbinds whatever the stage
        // held.
        device->SetTexture(t, s.Textures[t]);
    }
    for (int i = 0; i < D3D9_TARGET_COUNT; i++) {
        // A null target 0 is skipped because the device refuses it. For the higher targets null is
        // a valid value that unbinds them, so it is sent.
        if (s.Targets[i] != nullptr || i > 0) device->SetRenderTarget(i, s.Targets[i]);
    }
    for (int i = 0; i < 4; i++) {
        static const D3DTRANSFORMSTATETYPE kinds[4] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_TEXTURE0};
        if (s.TransformKnown[i]) device->SetTransform(kinds[i], &s.Transforms[i]);
    }
    // At most one of this and the next line has something to send: SetFVF clears the cached
    // declaration, and SetVertexDeclaration sets the cached format to 0.
    if (s.VertexDeclaration != nullptr) device->SetVertexDeclaration(s.VertexDeclaration);
    if (s.FVF != 0) device->SetFVF(s.FVF);
    device->SetVertexShader(s.VertexShader);
    device->SetPixelShader(s.PixelShader);
    device->SetStreamSource(0, s.StreamBuffer, 0, s.StreamStride);
    device->SetIndices(s.IndexBuffer);
    if (s.Fixed.MaterialKnown) device->SetMaterial(&s.Fixed.Material);
    Graphics_D3D9_ShaderConstants_SendAll(&D3D9Constants);
    // Has to come after the render targets. Binding target 0 makes Direct3D 9 reset the viewport
    // to the full surface, which would undo a viewport sent earlier.
    device->SetViewport(&s.Viewport);
    device->SetScissorRect(&s.Scissor);
    // The next draw builds its blend record again and does not rely on one made before the
    // refresh.
    s.Draw.BlendDirty = 1;
    return 0;
}

// The common path for render states: range check, comparison, pending drawing, then the device
// call. A value already held returns 0 early, without breaking up the current batch. A state
// number outside the cache gives -1 and is not sent.
int Graphics_D3D9_StateCache_SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    D3D9_STATE_CACHE& s = D3D9State;
    if (state < 0 || state >= D3D9_RENDER_STATE_COUNT) return -1;
    if (!Changed(s.RenderStates[state], s.RenderStateKnown[state], value)) return 0;
    DrawPending();
    Device()->SetRenderState(state, value);
    // The blend record's alpha variant follows the depth test.
    if (state == D3DRS_ZENABLE) s.Draw.BlendDirty = 1;
    return 0;
}

// Just the value 1 turns the test on; other values, including other nonzero ones, turn it off. A
// real change also marks the blend record for rebuilding, through SetRenderState.
int Graphics_D3D9_StateCache_SetDepthEnable(int flag)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    return Graphics_D3D9_StateCache_SetRenderState(D3DRS_ZENABLE, flag == 1 ? D3DZB_TRUE : D3DZB_FALSE);
}

int Graphics_D3D9_StateCache_SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    D3D9_STATE_CACHE& s = D3D9State;
    if (sampler >= D3D9_SAMPLER_COUNT || type < 0 || type >= D3D9_SAMPLER_STATE_COUNT) return -1;
    if (!Changed(s.SamplerStates[sampler][type], s.SamplerStateKnown[sampler][type], value)) return 0;
    DrawPending();
    Device()->SetSamplerState(sampler, type, value);
    return 0;
}

// Each row holds the magnifying, minifying and mip-level filter. Mode 0 reads the nearest texel,
// mode 1 blends linearly, and mode 2 differs from mode 1 in its anisotropic minifying filter.
// Other modes give -1 and leave the sampler alone.
int Graphics_D3D9_StateCache_SetSamplingFilters(DWORD sampler, int mode)
{
    // Levels are chosen by the nearest level, else blended between the two nearest.
    static const DWORD filters[3][3] = {{D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT},
                                        {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
                                        {D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR}};
    if (mode < 0 || mode > 2) return -1;
    Graphics_D3D9_StateCache_SetSamplerState(sampler, D3DSAMP_MAGFILTER, filters[mode][0]);
    Graphics_D3D9_StateCache_SetSamplerState(sampler, D3DSAMP_MINFILTER, filters[mode][1]);
    Graphics_D3D9_StateCache_SetSamplerState(sampler, D3DSAMP_MIPFILTER, filters[mode][2]);
    return 0;
}

int Graphics_D3D9_StateCache_SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    D3D9_STATE_CACHE& s = D3D9State;
    if (stage >= D3D9_STAGE_COUNT || type < 0 || type >= D3D9_STAGE_STATE_COUNT) return -1;
    if (!Changed(s.StageStates[stage][type], s.StageStateKnown[stage][type], value)) return 0;
    DrawPending();
    Device()->SetTextureStageState(stage, type, value);
    return 0;
}

int Graphics_D3D9_StateCache_SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    D3D9_STATE_CACHE& s = D3D9State;
    if (stage >= D3D9_STAGE_COUNT) return -1;
    // Pointers are compared, not contents, so a texture whose texels changed while it stayed bound
    // counts as the same and is not bound again.
    if (s.Textures[stage] == texture && !Force()) return 0;
    DrawPending();
    s.Textures[stage] = texture;
    Device()->SetTexture(stage, texture);
    return 0;
}

int Graphics_D3D9_StateCache_ResetTexCoordIndices()
{
    // Gives stage n coordinate set n, up to the smaller of the device's stage limit and the
    // cache's. Restore needs this because blend records leave the index alone in stages where it
    // is K.
    DWORD stages = D3D9Backend.Caps.MaxTextureBlendStages;
    for (DWORD s = 0; s < stages && s < D3D9_STAGE_COUNT; s++) {
        Graphics_D3D9_StateCache_SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, s);
    }
    return 0;
}

// Sent every time; only a change draws the waiting batch first.
int Graphics_D3D9_StateCache_SetFVF(DWORD fvf)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    // A switch back from a vertex declaration counts as a change even when the format number is
    // the same, since the declaration has replaced the format on the device.
    if (D3D9State.FVF != fvf || D3D9State.VertexDeclaration != nullptr || Force()) Graphics_D3D9_FlushVertexBatch(0);
    D3D9State.FVF = fvf;
    D3D9State.VertexDeclaration = nullptr;
    Device()->SetFVF(fvf);
    return 0;
}

// Buffer and stride are compared together, because the same buffer read with another stride is
// another vertex layout. Unlike the state setters, this one sends out no pending drawing.
int Graphics_D3D9_StateCache_SetVertexBuffer(IDirect3DVertexBuffer9* buffer, UINT stride)
{
    D3D9_STATE_CACHE& s = D3D9State;
    if (s.StreamBuffer == buffer && s.StreamStride == stride && !Force()) return 0;
    s.StreamBuffer = buffer;
    s.StreamStride = stride;
    Device()->SetStreamSource(0, buffer, 0, stride);
    return 0;
}

int Graphics_D3D9_StateCache_SetIndexBuffer(IDirect3DIndexBuffer9* buffer)
{
    D3D9_STATE_CACHE& s = D3D9State;
    if (s.IndexBuffer == buffer && !Force()) return 0;
    s.IndexBuffer = buffer;
    Device()->SetIndices(buffer);
    return 0;
}

// A draw from memory leaves the device without stream 0 (and the indexed one without index buffer): the
// cache forgets them, so that the next draw from buffers binds them again.
int Graphics_D3D9_StateCache_DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride)
{
    D3D9_STATE_CACHE& s = D3D9State;
    HRESULT result = Direct3DDevice9_DrawPrimitiveUP(type, count, vertices, stride);
    // Forgotten whether or not the draw succeeded. Without this, the next SetVertexBuffer with the
    // former buffer would find it in the cache and return while stream 0 is empty.
    s.StreamBuffer = nullptr;
    s.StreamStride = 0;
    return result == S_OK ? 0 : -1;
}

int Graphics_D3D9_StateCache_DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                                   UINT count, const void* indices, D3DFORMAT indexFormat,
                                                   const void* vertices, UINT stride)
{
    D3D9_STATE_CACHE& s = D3D9State;
    HRESULT result = Direct3DDevice9_DrawIndexedPrimitiveUP(type, minIndex, vertexCount, count, indices, indexFormat,
                                                            vertices, stride);
    s.StreamBuffer = nullptr;
    s.StreamStride = 0;
    // The indexed draw clears the index buffer as well, so it is forgotten together with the
    // stream.
    s.IndexBuffer = nullptr;
    return result == S_OK ? 0 : -1;
}

// Binds a surface and, for target 0, moves the drawing area to the whole of it. A caller that
// wants a smaller viewport or scissor rectangle has to set it again after changing target 0.
// Higher targets accept null and leave the drawing area alone.
int Graphics_D3D9_StateCache_SetRenderTarget(int index, IDirect3DSurface9* surface)
{
    D3D9_STATE_CACHE& s = D3D9State;
    if (index < 0 || index >= D3D9_TARGET_COUNT) return -1;
    // The device refuses a null target 0.
    if (index == 0 && surface == nullptr) return -1;
    if (s.Targets[index] == surface && !Force()) return 0;
    DrawPending();
    // The cache is written after the device has accepted the surface. A refused one leaves the old
    // entry in place, so the same request is tried again next time.
    if (Device()->SetRenderTarget(index, surface) != S_OK) return -1;
    s.Targets[index] = surface;
    if (index != 0) return 0;
    D3DSURFACE_DESC desc = {};
    Direct3DSurface9_GetDesc(surface, &desc);
    // A 640 x 480 surface gives the viewport 0, 0, 640, 480 with depth 0 to 1. It is just recorded
    // here, because the device resets its own viewport to the full target when target 0 is set.
    D3DVIEWPORT9 viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    s.Viewport = viewport;
    s.Scissor = RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    Device()->SetScissorRect(&s.Scissor);
    return 0;
}

int Graphics_D3D9_StateCache_ForceRenderTarget(int index, IDirect3DSurface9* surface)
{
    // The former flag is put back, not cleared, so a call made while a forced pass is running does
    // not end that pass.
    int saved = D3D9State.ForceResend;
    D3D9State.ForceResend = 1;
    int result = Graphics_D3D9_StateCache_SetRenderTarget(index, surface);
    D3D9State.ForceResend = saved;
    return result;
}

// The depth range takes no part in the comparison; a refused viewport stays uncached, to be tried again.
int Graphics_D3D9_StateCache_SetViewport(const D3DVIEWPORT9* viewport)
{
    D3D9_STATE_CACHE& s = D3D9State;
    const D3DVIEWPORT9& v = s.Viewport;
    bool same = v.X == viewport->X && v.Y == viewport->Y && v.Width == viewport->Width && v.Height == viewport->Height;
    if (same && !Force()) return 0;
    // During a forced resend the viewport goes out without drawing what is pending.
    if (!Force()) DrawPending();
    Graphics_D3D9_EnsureSceneEnded();
    HRESULT result = Device()->SetViewport(viewport);
    if (result != S_OK) {
        Log_AddFormatW(L"ビューポートのセットに失敗しました ErrorCode %x\n", static_cast<unsigned>(result));
        return -1;
    }
    s.Viewport = *viewport;
    return 0;
}

int Graphics_D3D9_StateCache_SetScissorRect(const RECT* rect)
{
    D3D9_STATE_CACHE& s = D3D9State;
    if (std::memcmp(&s.Scissor, rect, sizeof(*rect)) == 0 && !Force()) return 0;
    DrawPending();
    Graphics_D3D9_EnsureSceneEnded();
    // The comparison above covers all four edges byte for byte, so a rectangle that differs in one
    // edge is sent and recorded whole.
    s.Scissor = *rect;
    Device()->SetScissorRect(rect);
    return 0;
}

int Graphics_D3D9_StateCache_SetTransform(int index, const D3DMATRIX* matrix)
{
    // Index 0 is world, 1 view, 2 projection and 3 the first texture transform. RefreshAll has the
    // same table, and the two must stay in the same order or matrices would be replayed into the
    // wrong slot.
    static const D3DTRANSFORMSTATETYPE kinds[4] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_TEXTURE0};
    D3D9_STATE_CACHE& s = D3D9State;
    if (index < 0 || index >= 4) return -1;
    // The matrices are compared as bytes, so 0.0 and -0.0 count as different. That costs one extra
    // send and does not change the picture.
    if (s.TransformKnown[index] && std::memcmp(&s.Transforms[index], matrix, sizeof(*matrix)) == 0 && !Force()) {
        return 0;
    }
    DrawPending();
    s.Transforms[index] = *matrix;
    s.TransformKnown[index] = 1;
    Device()->SetTransform(kinds[index], matrix);
    return 0;
}

// A wipe's soft edge by its range: the stage-1 scale, and the factor alpha with the stage-0 operation
// (the blend graph's alpha plus or minus it).
struct WIPE_RAMP {
    int16_t ScaleOp;
    int16_t OffsetOp;
    int Offset;
};

// Turns wipe position p (0 to 255) and range r into stage settings. The scale of 4, 2 or 1 makes
// the edge about 64, 128 or 255 alpha steps wide. The offset moves that edge across the blend
// graph's alpha.
WIPE_RAMP WipeRamp(int p, int r)
{
    int top = r <= 64 ? 1280 : r <= 128 ? 768 : 512;
    int knee = r <= 64 ? 1024 : r <= 128 ? 512 : 256;
    int slope = r <= 64 ? 64 : r <= 128 ? 128 : 255;
    int16_t scale = r <= 64 ? MOD4X : r <= 128 ? static_cast<int16_t>(D3DTOP_MODULATE2X) : MOD;
    // Counts down from top to 0 as the position runs from 0 to 255. With r = 64 and p = 128, u =
    // 1280 - 642 = 638, which is below 1024, so 255 - 158 = 97 is subtracted. Alpha 97 then gives
    // 0, and alpha 161 is about full after the scale of 4.
    int u = top - p * top / 255;
    if (u < knee) return WIPE_RAMP{scale, SUB, 255 - u * 255 / knee};
    // The start of the wipe, where alpha is raised. With r = 64 and p = 0, u is 1280 and the
    // offset is 256 * 64 / 256 = 64, so even alpha 0 reaches about full after the scale and the
    // whole graph shows.
    return WIPE_RAMP{scale, ADD, (u - knee) * slope / 256};
}

const int16_t DIFA = DIF | REP;

// The graphics core's white texture on this device (a scene is begun first), or null.
IDirect3DTexture9* WhiteTexture()
{
    Graphics_D3D9_EnsureSceneBegun();
    GRAPH_HANDLE* white = Graphics_GetGraphRecord(Graphics_GetWhiteTexture(), 0);
    // A record without a drawable part counts as no white texture. The caller then stores a null
    // texture for the stage.
    if (white == nullptr || white->DrawInfoCount <= 0) return nullptr;
    return Graphics_D3D9_TileTexture(white->DrawInfo[0].Tile);
}

void PushOp(D3D9_BLEND_INFO* info, int coord, STAGE_OP color, STAGE_OP alpha)
{
    Push(info, Stage(coord, color, alpha));
}

// Cross-fade by type t: the blend graph at stage 0 (its coordinates), the drawn graph at stages 1 and 3.
void CrossFadeProgram(int t, int c, int d, D3D9_BLEND_INFO* info)
{
    // Mixes the two graphs by the factor alpha f: blend graph * f + drawn graph * (1 - f). A ratio
    // of 64 takes about a quarter of the blend graph and three quarters of the drawn one.
    auto p = [&] {
        PushOp(info, 0, {SEL1, TEX, K}, {SEL1, TEX, K});
        PushOp(info, 1, {BFA, CUR, TEX}, {BFA, CUR, TEX});
    };
    auto lerpByDifference = [&] {
        PushOp(info, 1, {SEL1, TEX, K}, {SEL1, TEX, K});
        PushOp(info, 0, {SUB, CUR, TEX}, {SUB, CUR, TEX});
        PushOp(info, 0, {MOD, CUR, TFC}, {MOD, CUR, TFC});
        PushOp(info, 0, {ADD, CUR, TEX}, {ADD, CUR, TEX});
        PushOp(info, 0, {MOD4X, CUR, DIF}, {MOD, CUR, DIF});
    };
    const STAGE_OP alphaOfCurrent = {SEL1, CUR, K};
    switch (t) {
    case 0:
        p();
        if (c || d) PushOp(info, 0, {MOD, CUR, DIF}, {MOD, CUR, DIF});
        break;
    case 2:
        p();
        PushOp(info, 0, {MOD, CUR | NOT, DIF}, {MOD, CUR, DIF});
        break;
    case 3: lerpByDifference(); break;
    case 4:
        p();
        if (c) PushOp(info, 0, {MOD, CUR, DIF}, {MOD, CUR, DIF});
        // With the vertex colour unused, its alpha is multiplied into colour and alpha in one
        // stage. With both in use the colour has been multiplied by the line above, and the next
        // line adds a stage that touches the colour alone.
        if (!c && d) PushOp(info, 0, {MOD, CUR, DIFA}, {MOD, CUR, DIF});
        if (c && d) PushOp(info, 0, {MOD, CUR, DIFA}, alphaOfCurrent);
        break;
    case 5:
        p();
        PushOp(info, 0, !c && d ? STAGE_OP{MOD, CUR | NOT, DIFA} : STAGE_OP{MOD, CUR | NOT, DIF}, {MOD, CUR, DIF});
        if (c && d) PushOp(info, 0, {MOD, CUR, DIFA}, alphaOfCurrent);
        break;
    case 6:
        lerpByDifference();
        if (d) PushOp(info, 0, {MOD, CUR, DIFA}, alphaOfCurrent);
        break;
    default: break;
    }
}

// Wipe by type t: the blend graph at stage 0, the drawn graph at stage 1, or 2 after the scaling stage for
// alpha-channel transparency (v 1). The first stage's and the scaling stage's alpha operations are set later.
void WipeProgram(int t, int c, int d, int v, D3D9_BLEND_INFO* info)
{
    // Type 1 has no wipe program and leaves the stage count at 0. The caller checks the count
    // before it changes a stage's operation for this reason.
    if (t == 1) return;
    bool plain = (t == 0 || t == 4) && !c && !d && !v;
    PushOp(info, 0, {SEL2, K, DIF}, {static_cast<int16_t>(plain ? MOD : ADD), TEX, TFC});
    // Alpha-channel transparency uses stage 2 to multiply by the drawn texture's alpha, so the
    // scale of the soft edge needs a stage of its own. It multiplies by the constant one, and with
    // MODULATE4X in place of MOD the result is four times the alpha.
    if (v == 1) PushOp(info, 1, {SEL1, CUR, K}, {MOD, ONE, CUR});
    STAGE_OP alpha = {MOD, TEX, CUR};
    if (v == 0) alpha = d || ((t == 2 || t == 5) && !c) ? STAGE_OP{MOD, DIF, CUR} : STAGE_OP{MOD, CUR, DIF};
    // The drawn texture's stage. In variant 0 its alpha is the wipe's alpha times the vertex
    // alpha; in the others the texture's alpha takes the place of the vertex alpha, which is
    // multiplied in by the stage after.
    PushOp(info, 1, TextureColor(t, c, d), alpha);
    bool darken = t == 6 || ((t == 4 || t == 5) && c);
    if (d && v != 0) {
        PushOp(info, v == 1 ? 0 : 1, darken ? STAGE_OP{MOD, CUR, DIFA} : STAGE_OP{SEL1, CUR, K}, {MOD, DIF, CUR});
    } else if (d && darken) {
        PushOp(info, 0, {MOD, CUR, DIFA}, {SEL1, CUR, static_cast<int16_t>(t == 5 ? CUR : K)});
    }
}

// Alpha mask by type t: the drawn graph at stage 0, the blend graph at stage 1.
void MaskProgram(int t, int c, int d, D3D9_BLEND_INFO* info)
{
    const STAGE_OP alphaOfCurrent = {SEL1, CUR, K};
    switch (t) {
    case 0:
    case 4:
        // The graph's own alpha and the mask's alpha are multiplied over the first two stages, so
        // a pixel is visible where both are. An alpha of 128 in both gives about 64.
        PushOp(info, 1, t == 4 && d ? STAGE_OP{MOD, TEX, DIFA} : STAGE_OP{SEL1, TEX, K}, {SEL1, TEX, K});
        PushOp(info, 0, {SEL1, CUR, K}, {MOD, CUR, TEX});
        if (c || d) PushOp(info, 0, {MOD, CUR, DIF}, {MOD, CUR, DIF});
        break;
    case 2:
    case 5:
        PushOp(info, 0, {SEL1, TEX, K}, {SEL1, TEX, K});
        PushOp(info, 1, {SEL1, CUR, K}, {MOD, CUR, TEX});
        PushOp(info, 0, {MOD, CUR | NOT, DIF}, {MOD, CUR, DIF});
        if (t == 5 && d) PushOp(info, 0, {MOD, CUR, DIFA}, alphaOfCurrent);
        break;
    case 3:
    case 6:
        PushOp(info, 0, {SEL1, TEX, K}, {SEL1, TEX, K});
        // With neither vertex colour nor vertex alpha in use, the multiplication by four fits into
        // the mask's stage, and the program ends after two stages instead of three or more.
        if (!c && !d) {
            PushOp(info, 1, {MOD4X, CUR, DIF}, {MOD, CUR, TEX});
            break;
        }
        PushOp(info, 1, {SEL1, CUR, K}, {MOD, CUR, TEX});
        PushOp(info, 0, {MOD4X, CUR, DIF}, {MOD, CUR, DIF});
        if (t == 6 && d) PushOp(info, 0, {MOD, CUR, DIFA}, alphaOfCurrent);
        break;
    default: break;
    }
}

// A texture drawn through the blend graph's texture: program, stage textures, factor colour and alpha test.
void BuildBlendGraphInfo(const D3D9_DRAW_SETTINGS& draw, int type, D3D9_BLEND_INFO* out)
{
    int c = draw.ModulateColor;
    int d = draw.ModulateAlpha;
    // Alpha-channel transparency wins when both kinds are set, giving 1. Unlike the variant
    // computed in BuildBlendInfo, this one does not look at the depth test.
    int v = draw.AlphaChannelTrans ? 1 : draw.AlphaTestTrans ? 2 : 0;
    int transparent = draw.AlphaChannelTrans || draw.AlphaTestTrans;
    // The record keeps the texture as an integer, and ApplyBlendInfo casts it back to a pointer
    // when it binds the stage.
    auto bind = [out](int stage, IDirect3DTexture9* texture) {
        out->TextureStageInfo[stage].Texture = reinterpret_cast<uintptr_t>(texture);
    };
    // The stage of the drawn texture, for the ignored texture colour.
    int textureStage = 0;
    if (draw.BlendGraphType == 0) {
        CrossFadeProgram(type, c, d, out);
        out->AlphaTestEnable = draw.AlphaTestTrans || out->AlphaBlendEnable || draw.AlphaChannelTrans ? 1 : 0;
        out->AlphaRef = 0;
        out->AlphaFunc = D3DCMP_GREATER;
        // The ratio goes into the alpha byte, which the BFA operation reads, over a white colour.
        // A ratio of 64 gives 0x40FFFFFF. The low eight bits are used, so 255 stands for the blend
        // graph alone.
        out->FactorColor = static_cast<uint32_t>(draw.CrossFadeRatio & 0xFF) << 24 | 0xFFFFFFu;
        if (draw.IgnoreTextureColor && out->UseTextureStageNum > 0) {
            out->TextureStageInfo[0].ColorOp = SEL1;
            out->TextureStageInfo[0].ColorArg1 = DIF;
            // Stage 0 now supplies the vertex colour. The next stage passes it on, and in a
            // program of three stages the last one does too, since it would otherwise multiply by
            // the vertex colour a second time.
            for (int i = 1; i < out->UseTextureStageNum && i < 3; i++) {
                if (i == 2 && out->UseTextureStageNum != 3) break;
                out->TextureStageInfo[i].ColorOp = SEL1;
                out->TextureStageInfo[i].ColorArg1 = CUR;
            }
        }
        Terminate(out, K);
        bind(0, draw.BlendTexture);
        bind(1, draw.Texture);
        bind(3, draw.Texture);
        return;
    }
    if (draw.BlendGraphType == 1) {
        WipeProgram(type, c, d, v, out);
        // Must match the stage that WipeProgram gave the drawn graph, and the one
        // RebindDrawTextures uses when only textures change.
        textureStage = v == 1 ? 2 : 1;
        int p = draw.WipePosition;
        // A range of 0 or 1 is a hard edge, made by the alpha test without blending. At position
        // 100, pixels whose alpha is 100 or more pass and the rest are dropped.
        if (draw.WipeRange <= 1) {
            out->AlphaTestEnable = 1;
            // At position 0 a reference of 0 would let alpha 0 pass, as the test is
            // greater-or-equal. A transparent graph uses 1 instead, so that its fully transparent
            // texels stay hidden.
            out->AlphaRef = p == 0 && transparent ? 1 : p;
            out->AlphaFunc = D3DCMP_GREATEREQUAL;
            out->AlphaBlendEnable = 0;
            out->FactorColor = 0x00FFFFFFu;
            // The blend graph's alpha as it is: the border compares it with the reference.
            if (out->UseTextureStageNum > 0) out->TextureStageInfo[0].AlphaOp = ADD;
        } else {
            WIPE_RAMP ramp = WipeRamp(p, draw.WipeRange);
            out->AlphaTestEnable = 0;
            out->AlphaBlendEnable = 1;
            // The offset lies between 0 and 255 for positions in that range, so it fits the alpha
            // byte that TFC supplies to stage 0.
            out->FactorColor = static_cast<uint32_t>(ramp.Offset) << 24 | 0xFFFFFFu;
            if (out->UseTextureStageNum > 1) {
                out->TextureStageInfo[0].AlphaOp = ramp.OffsetOp;
                out->TextureStageInfo[1].AlphaOp = ramp.ScaleOp;
            }
        }
        if (draw.IgnoreTextureColor && textureStage < out->UseTextureStageNum) {
            // Stage 0 of a wipe outputs the vertex colour, so reading the current colour in place
            // of the texture removes the texture's colour. A multiplication becomes SEL2, which
            // passes on its vertex argument alone. The alpha half is untouched and the graph keeps
            // its shape.
            D3D9_TEXTURE_STAGE_INFO& t = out->TextureStageInfo[textureStage];
            if (t.ColorArg1 == TEX && t.ColorOp == SEL1) {
                t.ColorArg1 = CUR;
            } else if (t.ColorArg1 == (TEX | NOT) && t.ColorOp == SEL1) {
                t.ColorArg1 = CUR | NOT;
            } else if (t.ColorArg1 == TEX && (t.ColorOp == MOD || t.ColorOp == D3DTOP_MODULATE2X || t.ColorOp == MOD4X)) {
                t.ColorOp = SEL2;
            }
        }
        Terminate(out, K);
        bind(0, draw.BlendTexture);
        bind(textureStage, draw.Texture);
        return;
    }
    MaskProgram(type, c, d, out);
    out->AlphaTestEnable = out->AlphaBlendEnable ? 1 : 0;
    out->AlphaRef = 0;
    out->AlphaFunc = D3DCMP_GREATER;
    if (draw.IgnoreTextureColor && out->UseTextureStageNum > 0) out->TextureStageInfo[0].ColorArg1 = DIF;
    Terminate(out, K);
    bind(0, draw.Texture);
    bind(1, draw.BlendTexture);
}

void Graphics_D3D9_BuildBlendInfo(const D3D9_DRAW_SETTINGS& draw, D3D9_BLEND_INFO* out,
                                  IDirect3DPixelShader9** shader)
{
    *out = D3D9_BLEND_INFO{};
    *shader = nullptr;
    // A local copy is adjusted below; the draw settings keep the mode the caller chose. The order
    // of the tests matters, because later ones override earlier ones.
    int mode = draw.BlendMode;
    bool blendGraph = draw.Texture != nullptr && draw.BlendTexture != nullptr;
    if (mode == DRAW_BLEND_NONE) {
        // Row 14 is ONE / ZERO: it overwrites the target's colour and alpha with the source's, so
        // the alpha of such a target is written too. A transparent graph, or a wipe, still needs
        // real blending, which the next two lines put back.
        if (GraphicsDrawState.DrawTargetHasAlpha) mode = 14;
        if (draw.Texture != nullptr && draw.AlphaChannelTrans) mode = DRAW_BLEND_ALPHA;
        if (blendGraph && (draw.BlendGraphType == 1 || draw.AlphaTestTrans)) mode = DRAW_BLEND_ALPHA;
    }
    // Row 16 uses D3DBLENDOP_REVSUBTRACT and is chosen where the device has blend operations.
    // Otherwise the mode keeps its own row, and an untextured draw gets the program made for that
    // case below.
    if (mode == DRAW_BLEND_SUB && (D3D9Backend.Caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP)) mode = 16;
    const BLEND_ROW& row = BlendRows[mode];
    if (mode == DRAW_BLEND_CUSTOM) {
        const int* c = draw.CustomBlend;
        *out = D3D9_BLEND_INFO{};
        // The custom list holds the switch, then source, destination and operation for colour,
        // then the same three for alpha. The separate-alpha switch still comes from the mode's
        // row, which is read further down for both branches.
        out->AlphaBlendEnable = c[0] ? 1 : 0;
        out->SrcBlend = Graphics_D3D9_CustomBlendFactor(c[1]);
        out->DestBlend = Graphics_D3D9_CustomBlendFactor(c[2]);
        out->BlendOp = Graphics_D3D9_CustomBlendOp(c[3]);
        out->SrcBlendAlpha = Graphics_D3D9_CustomBlendFactor(c[4]);
        out->DestBlendAlpha = Graphics_D3D9_CustomBlendFactor(c[5]);
        out->BlendOpAlpha = Graphics_D3D9_CustomBlendOp(c[6]);
    } else {
        out->AlphaBlendEnable = row.On;
        out->SrcBlend = row.Src;
        out->DestBlend = row.Dest;
        out->BlendOp = row.Op;
        out->SrcBlendAlpha = row.SrcAlpha;
        out->DestBlendAlpha = row.DestAlpha;
        out->BlendOpAlpha = row.OpAlpha;
    }
    // White and opaque, so an argument that reads the factor leaves the colour it is multiplied
    // with unchanged. Cross-fades and wipes replace it with their own value.
    out->FactorColor = 0xFFFFFFFFu;
    out->SeparateAlphaBlendEnable = row.Separate;
    // Starts from what the cache already holds, so a draw without an alpha test sends the same
    // values back and causes neither a device call nor a flush.
    out->AlphaRef = static_cast<int>(D3D9State.RenderStates[D3DRS_ALPHAREF]);
    out->AlphaFunc = D3D9State.RenderStateKnown[D3DRS_ALPHAFUNC] ? static_cast<int>(D3D9State.RenderStates[D3DRS_ALPHAFUNC])
                                                                  : D3DCMP_ALWAYS;
    // The texture's alpha (variant 1 its channel, 2 its tested alpha) is used when the graph is
    // transparent, and with the depth test on, so that its transparent texels write no depth.
    const bool depth = D3D9State.RenderStateKnown[D3DRS_ZENABLE] && D3D9State.RenderStates[D3DRS_ZENABLE] != 0;
    const int v = draw.AlphaChannelTrans ? 1 : draw.AlphaTestTrans || (depth && !blendGraph) ? 2 : 0;
    if (blendGraph) {
        BuildBlendGraphInfo(draw, row.Type, out);
    } else if (draw.Texture == nullptr && mode == DRAW_BLEND_SUB) {
        SubtractWithoutBlendOpProgram(out);
    } else if (draw.Texture == nullptr) {
        UntexturedProgram(row.Type, out);
        // Types 3 and 6 take the colour x 4 against the white texture.
        if (row.Type == 3 || row.Type == 6) out->TextureStageInfo[0].Texture = reinterpret_cast<uintptr_t>(WhiteTexture());
    } else {
        TexturedProgram(row.Type, draw.ModulateColor, draw.ModulateAlpha, v, out);
        // The factor is white here, so the texture's colour turns into a constant one and the
        // vertex colour is left. For an inverted texture the inverted white, black, takes its
        // place. The alpha argument still reads the texture.
        if (draw.IgnoreTextureColor && out->TextureStageInfo[0].ColorArg1 == TEX) out->TextureStageInfo[0].ColorArg1 = TFC;
        if (draw.IgnoreTextureColor && out->TextureStageInfo[0].ColorArg1 == (TEX | NOT)) {
            out->TextureStageInfo[0].ColorArg1 = TFC | NOT;
        }
        out->TextureStageInfo[0].Texture = reinterpret_cast<uintptr_t>(draw.Texture);
        if (draw.AlphaTestTrans) {
            out->AlphaTestEnable = 1;
            // The test is greater-than: alpha 16 is dropped and 17 is drawn.
            out->AlphaRef = 16;
            out->AlphaFunc = D3DCMP_GREATER;
        } else if (row.Test && out->AlphaBlendEnable) {
            out->AlphaTestEnable = 1;
            out->AlphaRef = 0;
            out->AlphaFunc = D3DCMP_GREATER;
        }
    }
    // A mode of -1 means no request. Otherwise the caller's test replaces whatever was chosen
    // above, including the test that forms a wipe's hard edge.
    if (draw.AlphaTestMode != -1) {
        out->AlphaTestEnable = 1;
        out->AlphaFunc = draw.AlphaTestMode;
        out->AlphaRef = draw.AlphaTestParam;
    }
    // Applied last so that it overrides the row and custom factors. New alpha = source * 0 +
    // target * 1, which is the target's own value, while the colour factors remain in force.
    if (draw.KeepDestAlpha) {
        out->SeparateAlphaBlendEnable = 1;
        out->SrcBlendAlpha = D3DBLEND_ZERO;
        out->DestBlendAlpha = D3DBLEND_ONE;
        out->BlendOpAlpha = D3DBLENDOP_ADD;
    }
    // The base pixel shaders replace the stages, except with a blend graph; the record still binds the
    // textures and carries the alpha test and blending.
    if (Graphics_D3D9_BaseShadersActive() && !blendGraph) {
        *shader = Graphics_D3D9_BasePixelShader(draw.Texture != nullptr, row.Type, draw.IgnoreTextureColor, v == 0);
    }
}

namespace {

// A graph drawn through a wipe standing at its end position shows nothing of itself.
int WipedOut(const D3D9_DRAW_SETTINGS& d)
{
    // This cannot be left to the hard edge: with the reference at 255 its greater-or-equal test
    // would still pass pixels of alpha 255. The result goes into SkipDraw instead.
    return d.Texture != nullptr && d.BlendTexture != nullptr && d.BlendGraphType == 1 && d.WipePosition == 255;
}

// The draw settings' textures are of the kinds the last built record was made for.
bool SameTextureKinds()
{
    const D3D9_STATE_CACHE& s = D3D9State;
    // Whether each texture is present decides which program is built. If one has appeared or gone
    // since the last build, the stages no longer fit and a rebind is not enough.
    return (s.Draw.Texture != nullptr) == (s.BuiltTextured != 0) &&
           (s.Draw.BlendTexture != nullptr) == (s.BuiltBlendTextured != 0);
}

void BindStageTexture(int stage, IDirect3DTexture9* texture)
{
    Graphics_D3D9_StateCache_SetTexture(stage, texture);
    // The stored record is updated with the device, so it keeps naming the textures that are
    // really bound.
    D3D9State.Blend.TextureStageInfo[stage].Texture = reinterpret_cast<uintptr_t>(texture);
}

// Only the textures changed: they go to the stages the last record gave them (the blend graph's by its
// kind), nothing else is sent.
int RebindDrawTextures()
{
    // The stage numbers here repeat those chosen by BuildBlendGraphInfo. A change to where a
    // program reads its textures has to be made in both places.
    D3D9_DRAW_SETTINGS& d = D3D9State.Draw;
    if (d.BlendTexture == nullptr) {
        BindStageTexture(0, d.Texture);
    } else if (d.BlendGraphType == 0) {
        BindStageTexture(0, d.BlendTexture);
        BindStageTexture(1, d.Texture);
        BindStageTexture(3, d.Texture);
    } else if (d.BlendGraphType == 1) {
        BindStageTexture(0, d.BlendTexture);
        BindStageTexture(d.AlphaChannelTrans ? 2 : 1, d.Texture);
    } else if (d.BlendGraphType == 2) {
        BindStageTexture(0, d.Texture);
        BindStageTexture(1, d.BlendTexture);
    }
    // Only this flag is lowered; the blend flag was already down when ApplyBlendInfo took this
    // way.
    d.TextureDirty = 0;
    return 0;
}

} // namespace

// Gives other code the program type of a mode. A mode outside the table counts as type 0, the
// plain program.
int Graphics_D3D9_BlendModeType(int mode)
{
    return mode >= 0 && mode < DRAW_BLEND_MODE_COUNT ? BlendRows[mode].Type : 0;
}

// Sends a blend record through the cached setters. With a null record it builds one from the draw
// settings, or just rebinds textures, and returns -1 when nothing has changed, so that result is
// not always a failure. A caller's own record is sent without looking at the dirty flags and does
// not raise them.
int Graphics_D3D9_StateCache_ApplyBlendInfo(const D3D9_BLEND_INFO* record, int keepStageOps)
{
    D3D9_STATE_CACHE& s = D3D9State;
    if (!Direct3DDevice9_IsCreated()) return -1;
    D3D9_BLEND_INFO built;
    IDirect3DPixelShader9* shader = nullptr;
    if (record == nullptr) {
        if (!Force() && !s.Draw.BlendDirty && !s.Draw.TextureDirty) return -1;
        if (!Force() && !s.Draw.BlendDirty && SameTextureKinds()) return RebindDrawTextures();
        s.Draw.BlendDirty = 0;
        s.Draw.TextureDirty = 0;
        Graphics_D3D9_BuildBlendInfo(s.Draw, &built, &shader);
        // Worked out from the settings at build time, so a changed wipe position must raise the
        // blend flag to have an effect. A caller's own record clears it, since that drawing is not
        // part of the wipe.
        s.SkipDraw = WipedOut(s.Draw);
        s.BuiltTextured = s.Draw.Texture != nullptr;
        s.BuiltBlendTextured = s.Draw.BlendTexture != nullptr;
        s.BlendRecordBuilds++;
        record = &built;
    } else {
        s.SkipDraw = 0;
    }
    // A caller drawing with shaders of its own keeps them and its stage operations.
    if (!keepStageOps) {
        // For a caller's record the shader is null here, so a pixel shader left from earlier
        // drawing is removed and the texture stages take effect.
        s.BlendPixelShader = shader;
        if (shader != nullptr) {
            Graphics_D3D9_StateCache_SetPixelShader(shader, 1);
        } else {
            Graphics_D3D9_StateCache_ClearPixelShader(0);
        }
    }
    WriteFactorColor(record->FactorColor);
    const D3D9_BLEND_INFO& b = *record;
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_ALPHATESTENABLE, b.AlphaTestEnable ? TRUE : FALSE);
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_ALPHAREF, static_cast<DWORD>(b.AlphaRef));
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_ALPHAFUNC, static_cast<DWORD>(b.AlphaFunc));
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_ALPHABLENDENABLE, b.AlphaBlendEnable ? TRUE : FALSE);
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, b.SeparateAlphaBlendEnable ? TRUE : FALSE);
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_TEXTUREFACTOR, b.FactorColor);
    // Unlike the states above, these six may hold K, which leaves the device's factors as they
    // are. The rows with blending switched off use this for their factors.
    SetBlendField(D3DRS_SRCBLEND, b.SrcBlend);
    SetBlendField(D3DRS_DESTBLEND, b.DestBlend);
    SetBlendField(D3DRS_BLENDOP, b.BlendOp);
    SetBlendField(D3DRS_SRCBLENDALPHA, b.SrcBlendAlpha);
    SetBlendField(D3DRS_DESTBLENDALPHA, b.DestBlendAlpha);
    SetBlendField(D3DRS_BLENDOPALPHA, b.BlendOpAlpha);
    // The used stages and the disabling one after them.
    int stages = b.UseTextureStageNum + 1;
    // A program that fills the last stage has no room for a closing one, and the limit keeps the
    // loop within the device's stages.
    if (stages > D3D9_STAGE_COUNT) stages = D3D9_STAGE_COUNT;
    for (int i = 0; i < stages; i++) {
        const D3D9_TEXTURE_STAGE_INFO& t = b.TextureStageInfo[i];
        // Null is sent too, so a texture from earlier drawing does not stay bound in a stage of
        // this program or in its closing stage. Stages beyond that are not touched.
        Graphics_D3D9_StateCache_SetTexture(i, reinterpret_cast<IDirect3DBaseTexture9*>(t.Texture));
        SetStageField(i, D3DTSS_TEXCOORDINDEX, t.TextureCoordIndex);
        // Textures and coordinate indices are wanted by a caller's own shaders as well, so they
        // are sent before this point. Just the operations and arguments are left out.
        if (keepStageOps) continue;
        // Tested against K before the conversion: K would otherwise count as nonzero and select
        // the temporary register.
        if (t.ResultTempArg != K) SetStageField(i, D3DTSS_RESULTARG, t.ResultTempArg ? D3DTA_TEMP : D3DTA_CURRENT);
        SetStageField(i, D3DTSS_COLOROP, t.ColorOp);
        SetStageField(i, D3DTSS_COLORARG1, t.ColorArg1);
        SetStageField(i, D3DTSS_COLORARG2, t.ColorArg2);
        SetStageField(i, D3DTSS_ALPHAOP, t.AlphaOp);
        SetStageField(i, D3DTSS_ALPHAARG1, t.AlphaArg1);
        SetStageField(i, D3DTSS_ALPHAARG2, t.AlphaArg2);
    }
    s.Blend = b;
    return 0;
}

int Graphics_D3D9_StateCache_SetVertexShader(IDirect3DVertexShader9* shader, int flag)
{
    D3D9_STATE_CACHE& s = D3D9State;
    if (!Direct3DDevice9_IsCreated()) return -1;
    if (s.VertexShader == shader && !Force()) {
        // The flag is updated even when the shader is already bound, because the same shader may
        // now be set in another role and ClearVertexShader decides by this flag.
        s.VertexShaderIsBase2D = flag;
        return 0;
    }
    DrawPending();
    Direct3DDevice9_SetVertexShader(shader);
    s.VertexShader = shader;
    s.VertexShaderIsBase2D = flag;
    return 0;
}

// Works as SetVertexShader does, with the pixel shader's own flag, which ClearPixelShader reads.
int Graphics_D3D9_StateCache_SetPixelShader(IDirect3DPixelShader9* shader, int flag)
{
    D3D9_STATE_CACHE& s = D3D9State;
    if (!Direct3DDevice9_IsCreated()) return -1;
    if (s.PixelShader == shader && !Force()) {
        s.PixelShaderIsBase2D = flag;
        return 0;
    }
    DrawPending();
    Direct3DDevice9_SetPixelShader(shader);
    s.PixelShader = shader;
    s.PixelShaderIsBase2D = flag;
    return 0;
}

int Graphics_D3D9_StateCache_SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    D3D9_STATE_CACHE& s = D3D9State;
    if (!Direct3DDevice9_IsCreated()) return -1;
    // Pending drawing goes out just for a real change, but the cached format is cleared either
    // way, so RefreshAll does not send a format over the declaration.
    if (s.VertexDeclaration != declaration || Force()) {
        DrawPending();
        Direct3DDevice9_SetVertexDeclaration(declaration);
        s.VertexDeclaration = declaration;
    }
    // The declaration replaces the vertex format.
    s.FVF = 0;
    return 0;
}

// A kept base 2D shader still goes while every state is being resent, so that a new device starts clean.
int Graphics_D3D9_StateCache_ClearVertexShader(int keep)
{
    D3D9_STATE_CACHE& s = D3D9State;
    // With keep set, a base 2D shader stays bound, which saves unbinding and binding it again
    // between 2D draws.
    if (keep && s.VertexShaderIsBase2D && !Force()) return 0;
    Graphics_D3D9_StateCache_SetVertexShader(nullptr, 0);
    // The declaration goes with the shader, and is sent as null even without a cached one during a
    // forced resend.
    if (s.VertexDeclaration != nullptr || Force()) Graphics_D3D9_StateCache_SetVertexDeclaration(nullptr);
    s.FVF = 0;
    return 0;
}

int Graphics_D3D9_StateCache_ClearPixelShader(int keep)
{
    // The same rule as for the vertex shader. ApplyBlendInfo passes 0, so there the shader is
    // removed whatever its flag says.
    if (keep && D3D9State.PixelShaderIsBase2D && !Force()) return 0;
    return Graphics_D3D9_StateCache_SetPixelShader(nullptr, 0);
}

int Graphics_D3D9_StateCache_SetBlendInfo(const D3D9_BLEND_INFO* record, int keepStageOps)
{
    // Needed even if the record turns out to change little: the drawing waiting in the batches
    // belongs to the record that is being replaced.
    DrawPending();
    int result = Graphics_D3D9_StateCache_ApplyBlendInfo(record, keepStageOps);
    // The draw settings' record goes again at the next draw.
    D3D9State.Draw.BlendDirty = 1;
    return result;
}

} // namespace Harvo
