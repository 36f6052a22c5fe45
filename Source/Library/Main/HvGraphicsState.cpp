// Graphics draw state: the record GRAPHICS_DRAW_STATE with DrawStateDirty, its
// reset at graphics start-up, and the setters and getters of blend, bright,
// colour offset, alpha test, sampling, addressing, draw area, depth, culling and
// fog. Setters compare, wait, flush, store, mark dirty and push to the platform
// layer's dispatchers in that order.
// Calls: HvGraphicsGraph, HvGraphicsScreen, HvGraphicsSoftBlend,
// HvGraphicsTransform, HvMask, HvMemImg, HvModelRender, Windows/HvGraphicsWin,
// Windows/HvWindow; reads the records of HvGraphics, HvGraphicsCamera.
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"
#include "HvMask.h"
#include "HvModel.h"
#include "HvWindow.h"
#include "Public/HarvoGraphics.h"

#include <cstddef>
#include <cstring>
#include <utility>

namespace Harvo {

namespace {

// Setter steps beyond the compare and the store.
enum SETTER_STEP {
    // The steps are bits, so a setter can ask for either or both, as STEP_FLUSH | STEP_DIRTY does.
    STEP_FLUSH = 1,
    STEP_DIRTY = 2,
};

const int ADDRESS_CLAMP = 3;
const int COMPARE_LESS_EQUAL = 4;
const int FILL_SOLID = 3;
const int FOG_LINEAR = 3;
const float FOG_END_DEFAULT = 1500.0f;
const float DRAW_2D_DEPTH_DEFAULT = 0.2f;
const uint32_t WHITE = 0x00FFFFFF;

} // namespace

// Graphics_InitDrawState clears this record from ZTest2D to its end, so where a new field is
// declared decides whether it survives a reset.
GRAPHICS_DRAW_STATE GraphicsDrawState;
// Setters here only raise this flag, for values that are picked up later rather than passed
// straight to the platform layer.
int DrawStateDirty;

namespace {

// Clamps instead of wrapping: -5 gives 0 and 300 gives 255.
int Clamp255(int value)
{
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

// The kernel of the plain int setters: nothing when every field already holds the
// value; otherwise the flush, the store and the dirty mark. True when stored.
template <size_t N>
bool StoreInts(int steps, int* const (&fields)[N], int value)
{
    // One differing field is enough to store them all, so a pair that was split by a 3D-only
    // setter is made equal again.
    bool same = true;
    for (int* field : fields) same = same && *field == value;
    if (same) return false;
    // The flush comes before the store because the vertices already batched belong to the old
    // value.
    if (steps & STEP_FLUSH) Graphics_FlushBatch();
    for (int* field : fields) *field = value;
    if (steps & STEP_DIRTY) DrawStateDirty = 1;
    return true;
}

// The result tells the caller whether the value changed; several setters call the platform layer
// only then.
bool StoreInt(int steps, int* field, int value)
{
    int* const fields[] = {field};
    return StoreInts(steps, fields, value);
}

// The address-mode arrays of the sampler, or of all for -1; false for another sampler.
bool SamplerRange(int sampler, int* first, int* end)
{
    // The result is a half-open range: -1 gives 0 to SAMPLER_COUNT, and sampler 2 gives 2 to 3.
    if (sampler == -1) {
        *first = 0;
        *end = SAMPLER_COUNT;
        return true;
    }
    // The outputs stay unset here, so a caller must not read them after false.
    if (sampler < 0 || sampler >= SAMPLER_COUNT) return false;
    *first = sampler;
    *end = sampler + 1;
    return true;
}

// Stores U, V and, when given, W for the samplers; false when all already held them.
bool StoreAddressModes(int first, int end, int modeU, int modeV, const int* modeW)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    // A null modeW leaves W out of both the comparison and the store. One sampler that differs is
    // enough for the whole range to be written, after a single flush.
    bool same = true;
    for (int i = first; i < end; i++) {
        same = same && d.AddressModeU[i] == modeU && d.AddressModeV[i] == modeV &&
               (modeW == nullptr || d.AddressModeW[i] == *modeW);
    }
    if (same) return false;
    Graphics_FlushBatch();
    for (int i = first; i < end; i++) {
        d.AddressModeU[i] = modeU;
        d.AddressModeV[i] = modeV;
        if (modeW != nullptr) d.AddressModeW[i] = *modeW;
    }
    DrawStateDirty = 1;
    return true;
}

} // namespace

// Setters call this after their comparison, so a call that changes nothing never waits. It also
// returns at once during event processing, so a setter called from there does not enter the wait.
void Graphics_WaitWhileInactive()
{
    if (WindowState.Active || WindowState.InsideEventProcessing) return;
    Window_WaitWhileInactive();
}

// A model waiting in its instanced batch is never behind batched vertices: every draw after it sends it first.
void Graphics_FlushBatch()
{
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
}

// Order matters here: the record is zeroed first, then the defaults that are not zero are stored,
// and only then do the public setters run, because they compare with what the record holds and
// push through the path in use.
int Graphics_InitDrawState()
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    // The requested draw area and the large-coordinate mode are carried across the clearing by
    // hand, wherever they lie in the record.
    int requested[4];
    std::memcpy(requested, d.RequestedDrawArea, sizeof requested);
    int largeCoordinates = d.LargeCoordinate3DMode;
    char* from = reinterpret_cast<char*>(&d.ZTest2D);
    // The length runs from ZTest2D to the end of the record, so fields declared before ZTest2D
    // keep their values. Byte-wise clearing also requires the record to stay a plain data type.
    std::memset(from, 0, sizeof d - static_cast<size_t>(from - reinterpret_cast<char*>(&d)));
    Graphics_ResetTransformState();
    CameraState = CAMERA_STATE{};
    std::memcpy(d.RequestedDrawArea, requested, sizeof requested);
    d.LargeCoordinate3DMode = largeCoordinates;

    for (int i = 0; i < SAMPLER_COUNT; i++) {
        // Zero counts as not set, so a mode that already holds another value is kept.
        if (d.AddressModeU[i] == 0) d.AddressModeU[i] = ADDRESS_CLAMP;
        if (d.AddressModeV[i] == 0) d.AddressModeV[i] = ADDRESS_CLAMP;
        if (d.AddressModeW[i] == 0) d.AddressModeW[i] = ADDRESS_CLAMP;
    }
    // Zero would not do as the empty value: Graphics_SetBlendGraph also writes -1 when no blend
    // graph is attached.
    d.BlendGraph = -1;
    DrawStateDirty = 1;
    d.Draw2DDepth = DRAW_2D_DEPTH_DEFAULT;
    d.ZCompare2D = d.ZCompare3D = COMPARE_LESS_EQUAL;
    d.SamplingMode = 0;
    d.MaxAnisotropy = 1;
    d.FillMode = FILL_SOLID;
    d.BlendMode = DRAW_BLEND_NONE;
    d.AlphaTestMode = -1;

    // These setters return early when the record already holds the value, so what is pushed
    // depends on the state left by the lines above.
    SetDrawBrightColor(255, 255, 255);
    SetDrawColorOffset(0, 0, 0);
    SetFogFormula(FOG_LINEAR);
    ChangeFogColor(255, 255, 255);
    SetFogRange(0.0f, FOG_END_DEFAULT);
    MaskState.Enabled = 1;
    MaskState.Active = 0;

    // The first target gets a defined value before SetDrawTargetScreen runs, and the size below is
    // asked of whatever RenderTargets[0] holds after that call.
    d.RenderTargets[0] = DRAW_SCREEN_BACK;
    d.RenderTargetSurfaces[0] = 0;
    d.RenderTargetMipLevels[0] = 0;
    SetDrawTargetScreen(DRAW_SCREEN_FRONT);
    int width = 0, height = 0;
    Graphics_QueryDrawScreenSize(d.RenderTargets[0], 0, &width, &height);
    // This also writes RequestedDrawArea, so the rectangle restored above lasts no longer than up
    // to here.
    SetDrawClipRect(0, 0, width, height);

    Graphics_ResetTransformState();
    d.ViewportScale = 1.0f;
    DrawStateDirty = 1;
    return 0;
}

int FlushPendingDraws()
{
    Graphics_FlushBatch();
    return 0;
}

int SetBlendState(int mode, int param)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    // Two comparisons are made: the first on the value as passed, the second after clamping. With
    // 255 stored, a call with 300 passes the first and stops at the second.
    if (d.BlendMode == mode && d.BlendParam == param) return 0;
    param = Clamp255(param);
    // A call repeated with a parameter out of range changes nothing either.
    if (d.BlendMode == mode && d.BlendParam == param) return 0;
    Graphics_WaitWhileInactive();
    // A change of the parameter alone does not raise the flag; it reaches the blitters and the
    // platform layer through the calls below.
    if (d.BlendMode != mode) DrawStateDirty = 1;
    d.BlendMode = mode;
    d.BlendParam = param;
    // The software blitters are told on either path, unlike the bright colour, which goes to only
    // one of the two.
    MemImg_SetDrawBlendMode(mode, param);
    if (Graphics_HardwarePathUsable()) Graphics_Platform_SetBlendMode(mode, param);
    return 0;
}

int SetBlendStateCustom(int enable, int colorSrc, int colorDest, int colorOp, int alphaSrc, int alphaDest,
                        int alphaOp, int param)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    const int values[7] = {enable, colorSrc, colorDest, colorOp, alphaSrc, alphaDest, alphaOp};
    // The order of this array must match CustomBlend, since it is compared and copied as one block
    // and QueryBlendStateCustom reads it back by index.
    bool valuesSame = std::memcmp(d.CustomBlend, values, sizeof values) == 0;
    if (d.BlendMode == DRAW_BLEND_CUSTOM && valuesSame && d.BlendParam == param) return 0;
    Graphics_WaitWhileInactive();
    // As in SetBlendState, a new parameter alone leaves the flag as it is; a change of mode or of
    // one of the seven values raises it.
    if (d.BlendMode != DRAW_BLEND_CUSTOM || !valuesSame) DrawStateDirty = 1;
    d.BlendMode = DRAW_BLEND_CUSTOM;
    std::memcpy(d.CustomBlend, values, sizeof values);
    d.BlendParam = Clamp255(param);
    if (Graphics_HardwarePathUsable()) {
        Graphics_Platform_SetCustomBlendMode(enable, colorSrc, colorDest, colorOp, alphaSrc, alphaDest, alphaOp,
                                             d.BlendParam);
    }
    return 0;
}

int SetAlphaInNoBlendMode(int flag)
{
    // There is no comparison, so each call marks the state dirty. Graphics_GetDrawDiffuseColor
    // reads the flag to decide whether BlendParam is used as alpha without blending.
    GraphicsDrawState.AlphaInNoBlendMode = flag;
    DrawStateDirty = 1;
    return 0;
}

int SetAlphaChannelBlend(int flag)
{
    // Without the capability nothing is stored, and the caller gets -1.
    if (!GraphicsState.Caps.SeparateAlphaBlendSupported) return -1;
    // The field holds the opposite of the flag, and QueryAlphaChannelBlend turns it back: a flag
    // of 5 is stored as 0 and read back as 1.
    StoreInt(STEP_DIRTY, &GraphicsDrawState.KeepDestAlpha, flag == 0 ? 1 : 0);
    return 0;
}

int SetIgnoreTextureColor(int flag)
{
    StoreInt(STEP_DIRTY, &GraphicsDrawState.IgnoreTextureColor, flag);
    return 0;
}

int SetDrawBrightColor(int r, int g, int b)
{
    // Bright is packed as 0xRRGGBB, so (255, 128, 0) becomes 0xFF8000. The arguments are compared
    // before clamping; one outside 0 to 255 never matches a stored channel and goes on to be
    // clamped.
    uint32_t bright = GraphicsDrawState.Bright;
    if (static_cast<int>((bright >> 16) & 0xFF) == r && static_cast<int>((bright >> 8) & 0xFF) == g &&
        static_cast<int>(bright & 0xFF) == b) {
        return 0;
    }
    r = Clamp255(r);
    g = Clamp255(g);
    b = Clamp255(b);
    GraphicsDrawState.Bright = static_cast<uint32_t>(r << 16 | g << 8 | b);
    // Only the path in use is told. The value is neither flushed for nor marked dirty here.
    if (Graphics_HardwarePathUsable()) {
        Graphics_Platform_SetDrawBright(r, g, b);
    } else {
        MemImg_SetDrawBright(GraphicsDrawState.Bright);
    }
    return 0;
}

void Graphics_PutDrawBright(uint32_t bright)
{
    // The top byte is dropped before comparing, so a packed colour that differs only in its alpha
    // changes nothing.
    bright &= WHITE;
    if ((GraphicsDrawState.Bright & WHITE) == bright) return;
    GraphicsDrawState.Bright = bright;
    if (Graphics_HardwarePathUsable()) {
        Graphics_Platform_UpdateDiffuseColor(static_cast<int>(bright));
    } else {
        MemImg_SetDrawBright(bright);
    }
}

int SetDrawColorOffset(int r, int g, int b)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (d.ColorOffset[0] == r && d.ColorOffset[1] == g && d.ColorOffset[2] == b) return 0;
    // Batched vertices must be drawn with the old offset before it is overwritten.
    Graphics_FlushBatch();
    const int values[3] = {r, g, b};
    for (int i = 0; i < 3; i++) {
        d.ColorOffset[i] = values[i];
        // The offsets are not clamped and may be negative; the float copy is in units of the full
        // channel, so 51 gives 0.2 and -255 gives -1.0. Both arrays must be kept in step.
        d.ColorOffsetF[i] = static_cast<float>(values[i] / 255.0);
    }
    if (Graphics_HardwarePathUsable()) Graphics_Platform_SetDrawColorOffset(r, g, b);
    return 0;
}

int SetAlphaTestMode(int mode, int ref)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (d.AlphaTestMode == mode && d.AlphaTestRef == ref) return 0;
    Graphics_WaitWhileInactive();
    d.AlphaTestMode = mode;
    // The reference is stored clamped, and the clamped value is what the platform layer gets.
    d.AlphaTestRef = Clamp255(ref);
    DrawStateDirty = 1;
    if (Graphics_HardwarePathUsable()) Graphics_Platform_SetAlphaTestMode(mode, d.AlphaTestRef);
    return 0;
}

int SetDrawSamplingMode(int mode)
{
    // The store comes first in the condition, so the value is recorded on the software path too;
    // only the push depends on the hardware path.
    if (StoreInt(STEP_DIRTY, &GraphicsDrawState.SamplingMode, mode) && Graphics_HardwarePathUsable()) {
        Graphics_Platform_SetDrawSamplingMode(mode);
    }
    return 0;
}

int SetAnisotropyLevel(int level)
{
    if (StoreInt(STEP_DIRTY, &GraphicsDrawState.MaxAnisotropy, level) && Graphics_HardwarePathUsable()) {
        Graphics_Platform_SetMaxAnisotropy(level);
    }
    return 0;
}

int SetSamplerAddressMode(int mode, int sampler)
{
    int first, end;
    // An unknown sampler is ignored and still reported as 0.
    if (!SamplerRange(sampler, &first, &end)) return 0;
    if (StoreAddressModes(first, end, mode, mode, &mode) && Graphics_HardwarePathUsable()) {
        // The platform layer gets the sampler as passed, so -1 reaches it as -1 and not as a
        // range.
        Graphics_Platform_SetTextureAddressMode(mode, sampler);
    }
    return 0;
}

int SetSamplerAddressModeUV(int modeU, int modeV, int sampler)
{
    int first, end;
    if (!SamplerRange(sampler, &first, &end)) return 0;
    // The null keeps W as it was, where SetSamplerAddressMode sets all three.
    if (StoreAddressModes(first, end, modeU, modeV, nullptr) && Graphics_HardwarePathUsable()) {
        Graphics_Platform_SetTextureAddressModeUV(modeU, modeV, sampler);
    }
    return 0;
}

int SetClearColor(int red, int green, int blue, int alpha)
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    // The colour is stored without comparing or clamping, and this mark records that one has been
    // set.
    g.ClearColorSet = 1;
    g.ClearRed = red;
    g.ClearGreen = green;
    g.ClearBlue = blue;
    g.ClearAlpha = alpha;
    if (Graphics_HardwarePathUsable()) Graphics_Platform_SetBackgroundColor(red, green, blue, alpha);
    return 0;
}

// 0, or -1 when the draw screen has no size (only the requested area is stored then).
int SetDrawClipRect(int left, int top, int right, int bottom)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    // Batched draws and a pending mask draw belong to the old area, so both are finished before a
    // field changes.
    Graphics_FlushBatch();
    Mask_ClosePendingDraw();
    // The request is kept as passed, before swapping and clipping, and before the size query can
    // fail.
    d.RequestedDrawArea[0] = left;
    d.RequestedDrawArea[1] = top;
    d.RequestedDrawArea[2] = right;
    d.RequestedDrawArea[3] = bottom;
    int width, height;
    if (Graphics_QueryDrawScreenSize(d.RenderTargets[0], d.RenderTargetMipLevels[0], &width, &height) < 0) return -1;
    // Reversed edges are swapped, then each is clipped to the screen. On a 640 by 480 screen,
    // (700, -20, 100, 500) becomes (100, -20, 700, 500) and then (100, 0, 640, 480).
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const int area[4] = {left < 0 ? 0 : left > width ? width : left, top < 0 ? 0 : top > height ? height : top,
                         right < 0 ? 0 : right > width ? width : right,
                         bottom < 0 ? 0 : bottom > height ? height : bottom};
    for (int i = 0; i < 4; i++) {
        d.DrawArea[i] = area[i];
        d.DrawAreaF[i] = static_cast<float>(area[i]);
    }
    // A rectangle wholly outside collapses onto an edge: 650 to 700 on a screen 640 wide becomes
    // 640 to 640, which is empty. Right and bottom are exclusive, as the span writer's row test
    // reads them.
    d.DrawAreaEmpty = area[0] == area[2] || area[1] == area[3] ? 1 : 0;
    RECT softArea = {area[0], area[1], area[2], area[3]};
    MemImg_SetDrawArea(&softArea);
    // The software blitters have been given the empty area by now, but the viewport and the
    // platform layer keep their previous one; DrawAreaEmpty is what records the difference.
    if (d.DrawAreaEmpty) return 0;
    Graphics_SetDrawAreaViewport();
    if (Graphics_HardwarePathUsable()) Graphics_Platform_SetDrawClipRect(area[0], area[1], area[2], area[3]);
    return 0;
}

int ResetDrawClipRect()
{
    int width = 0, height = 0;
    // The size is asked at level 0, while SetDrawClipRect clips to the mip level in use.
    Graphics_QueryDrawScreenSize(GraphicsDrawState.RenderTargets[0], 0, &width, &height);
    return SetDrawClipRect(0, 0, width, height);
}

int Graphics_SetBlendGraph(int graph, int kind, const int* params)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    GRAPH_HANDLE* record = nullptr;
    // A graph of 0 or below detaches the blend graph. A positive handle without a record fails
    // before anything is changed, so the previous blend graph stays attached.
    if (graph > 0) {
        record = Graphics_GetGraphRecord(graph, 0);
        if (record == nullptr) return -1;
    }
    d.BlendGraph = record != nullptr ? graph : -1;
    Graphics_WaitWhileInactive();
    // These stay zero for kind 2 and when detaching. Only kinds 0 and 1 with a record read params.
    int values[2] = {0, 0};
    if (record != nullptr && kind == 0) {
        // For kind 0 this is the cross-fade ratio. On the software path 64 turns a channel of 200
        // over a blend value of 0 into (200 * 191 + 0 * 64 + 127) / 255 = 150; 0 keeps the drawn
        // graph and 255 gives the blend graph.
        values[0] = Clamp255(params[0]);
    } else if (record != nullptr && kind == 1) {
        values[0] = Clamp255(params[0]);
        values[1] = Clamp255(params[1]);
        // Only the border kind writes these two, so other kinds and a detach leave the last border
        // values in the record.
        d.BlendGraphBorderParam = values[0];
        d.BlendGraphBorderRange = values[1];
    }
    if (Graphics_HardwarePathUsable()) {
        Graphics_Platform_SetBlendGraph(record, kind, values);
    } else {
        // On the software path a null record also frees the images kept for blended draws.
        Graphics_SoftSetBlendGraph(record, kind, values);
    }
    return 0;
}

int AttachBlendGraph(int graph, int borderParam, int borderRange)
{
    return SetBlendGraphWithKind(graph, 1, borderParam, borderRange);
}

int SetBlendGraphWithKind(int graph, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    // The arguments must be read before va_end, so the whole call is made inside the pair.
    int result = SetBlendGraphWithKindV(graph, kind, args);
    va_end(args);
    return result;
}

// Reads as many ints as the kind takes: kind 0 one, kind 1 two, kind 2 none.
int SetBlendGraphWithKindV(int graph, int kind, va_list args)
{
    // The kind is checked before the argument list is touched, since it decides how much is read.
    if (kind < 0 || kind > 2) return -1;
    int params[2] = {0, 0};
    // Reading an argument that was not passed is undefined, so the count must match the kind
    // exactly. A detach reads none, and its caller may leave the values out. Those passed must be
    // ints.
    int count = graph > 0 ? (kind == 0 ? 1 : kind == 1 ? 2 : 0) : 0;
    for (int i = 0; i < count; i++) params[i] = va_arg(args, int);
    return Graphics_SetBlendGraph(graph, kind, params);
}

int AllowHardwareVertexProcessing(int flag)
{
    return Graphics_Platform_AllowHardwareVertexProcessing(flag);
}

int SetBlendGraphOffset(int x, int y)
{
    // Nothing is flushed or pushed: the software path reads the offset each time it prepares a
    // blended draw, so a change applies from the next one.
    GraphicsDrawState.BlendGraphOffsetX = x;
    GraphicsDrawState.BlendGraphOffsetY = y;
    return 0;
}

int SetBlendGraphCoordMode(int mode)
{
    if (mode != 0 && mode != 1) return -1;
    GraphicsDrawState.BlendGraphCoordMode = mode;
    return 0;
}

int GetBlendState(int* mode, int* param)
{
    // Either pointer may be null when its value is not wanted; the parameter returned is the
    // clamped one.
    if (mode != nullptr) *mode = GraphicsDrawState.BlendMode;
    if (param != nullptr) *param = GraphicsDrawState.BlendParam;
    return 0;
}

int QueryBlendStateCustom(int* enable, int* colorSrc, int* colorDest, int* colorOp, int* alphaSrc, int* alphaDest,
                          int* alphaOp, int* param)
{
    int* const outs[7] = {enable, colorSrc, colorDest, colorOp, alphaSrc, alphaDest, alphaOp};
    for (int i = 0; i < 7; i++) {
        // The index follows the order in which SetBlendStateCustom filled the array. These values
        // remain readable after another blend mode is chosen.
        if (outs[i] != nullptr) *outs[i] = GraphicsDrawState.CustomBlend[i];
    }
    if (param != nullptr) *param = GraphicsDrawState.BlendParam;
    return 0;
}

int QueryAlphaChannelBlend()
{
    return GraphicsDrawState.KeepDestAlpha ? 0 : 1;
}

int QueryIgnoreTextureColor()
{
    return GraphicsDrawState.IgnoreTextureColor;
}

int QueryDrawBright(int* r, int* g, int* b)
{
    // The channels are unpacked from the stored colour, so values passed out of range come back
    // clamped.
    uint32_t bright = GraphicsDrawState.Bright;
    if (r != nullptr) *r = static_cast<int>((bright >> 16) & 0xFF);
    if (g != nullptr) *g = static_cast<int>((bright >> 8) & 0xFF);
    if (b != nullptr) *b = static_cast<int>(bright & 0xFF);
    return 0;
}

int QueryDrawColorOffset(int* r, int* g, int* b)
{
    if (r != nullptr) *r = GraphicsDrawState.ColorOffset[0];
    if (g != nullptr) *g = GraphicsDrawState.ColorOffset[1];
    if (b != nullptr) *b = GraphicsDrawState.ColorOffset[2];
    return 0;
}

int QueryAlphaTestMode(int* mode, int* ref)
{
    if (mode != nullptr) *mode = GraphicsDrawState.AlphaTestMode;
    if (ref != nullptr) *ref = GraphicsDrawState.AlphaTestRef;
    return 0;
}

int QueryDrawSamplingMode()
{
    return GraphicsDrawState.SamplingMode;
}

int QueryAnisotropyLevel()
{
    return GraphicsDrawState.MaxAnisotropy;
}

int GetDrawClipRect(RECT* out)
{
    if (out == nullptr) return 0;
    // This is the area after swapping and clipping, not the rectangle that was requested.
    const int* area = GraphicsDrawState.DrawArea;
    *out = RECT{area[0], area[1], area[2], area[3]};
    return 0;
}

int QueryPixelCenterFlag()
{
    return GraphicsState.Caps.PixelCenterCoordinates;
}

uint32_t Graphics_GetDrawDiffuseColor()
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    // Alpha is 255 only when there is no blending and AlphaInNoBlendMode is 0. With blending on, a
    // parameter of 128 and a bright of 0xFF8000 give 0x80FF8000.
    uint32_t alpha = d.BlendMode != DRAW_BLEND_NONE || d.AlphaInNoBlendMode ? static_cast<uint32_t>(d.BlendParam) : 255;
    return alpha << 24 | (d.Bright & WHITE);
}

int EnableDepthTest(int flag)
{
    // Both fields are set, so a value chosen earlier for 3D alone is overwritten; call the 3D
    // setter after this one to keep them apart.
    int* const fields[] = {&GraphicsDrawState.ZTest2D, &GraphicsDrawState.ZTest3D};
    StoreInts(STEP_FLUSH | STEP_DIRTY, fields, flag);
    return 0;
}

int EnableDepthTest3D(int flag)
{
    StoreInt(STEP_FLUSH | STEP_DIRTY, &GraphicsDrawState.ZTest3D, flag);
    return 0;
}

int EnableDepthWrite(int flag)
{
    int* const fields[] = {&GraphicsDrawState.ZWrite2D, &GraphicsDrawState.ZWrite3D};
    StoreInts(STEP_FLUSH | STEP_DIRTY, fields, flag);
    return 0;
}

int EnableDepthWrite3D(int flag)
{
    StoreInt(STEP_FLUSH | STEP_DIRTY, &GraphicsDrawState.ZWrite3D, flag);
    return 0;
}

int SetDepthCompareFunc(int func)
{
    int* const fields[] = {&GraphicsDrawState.ZCompare2D, &GraphicsDrawState.ZCompare3D};
    StoreInts(STEP_FLUSH | STEP_DIRTY, fields, func);
    return 0;
}

int SetDepthCompareFunc3D(int func)
{
    StoreInt(STEP_FLUSH | STEP_DIRTY, &GraphicsDrawState.ZCompare3D, func);
    return 0;
}

int SetDepthBias(int bias)
{
    int* const fields[] = {&GraphicsDrawState.ZBias2D, &GraphicsDrawState.ZBias3D};
    StoreInts(STEP_FLUSH | STEP_DIRTY, fields, bias);
    return 0;
}

int SetDepthBias3D(int bias)
{
    StoreInt(STEP_FLUSH | STEP_DIRTY, &GraphicsDrawState.ZBias3D, bias);
    return 0;
}

// Read when 2D vertices are built: nothing batched is flushed.
int SetDraw2DDepth(float z)
{
    GraphicsDrawState.Draw2DDepth = z;
    return 0;
}

int SetFaceCullingMode(int mode)
{
    // Culling asks for no flush, unlike the depth setters above; the new mode is only marked
    // dirty.
    StoreInt(STEP_DIRTY, &GraphicsDrawState.CullMode, mode);
    return 0;
}

int SetFaceCulling(int mode)
{
    return SetFaceCullingMode(mode);
}

int EnableFog(int flag)
{
    if (StoreInt(STEP_FLUSH | STEP_DIRTY, &GraphicsDrawState.FogEnable, flag) && Graphics_HardwarePathUsable()) {
        Graphics_Platform_SetFogEnable(flag);
    }
    return 0;
}

int SetFogFormula(int mode)
{
    // The mode is pushed directly and does not raise the dirty flag, where EnableFog does both.
    if (StoreInt(STEP_FLUSH, &GraphicsDrawState.FogMode, mode) && Graphics_HardwarePathUsable()) {
        Graphics_Platform_SetFogMode(mode);
    }
    return 0;
}

int ChangeFogColor(int r, int g, int b)
{
    // The channels are masked, not clamped: 256 becomes 0 and -1 becomes 255. Alpha is forced to
    // 255 so that equal colours compare equal as packed values.
    uint32_t color = 0xFF000000u | static_cast<uint32_t>((r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF));
    if (GraphicsDrawState.FogColor == color) return 0;
    Graphics_FlushBatch();
    GraphicsDrawState.FogColor = color;
    if (Graphics_HardwarePathUsable()) Graphics_Platform_SetFogColor(static_cast<int>(color));
    return 0;
}

// A NaN never equals the stored value, so it is always stored.
int ChangeFogDensity(float density)
{
    if (GraphicsDrawState.FogDensity == density) return 0;
    Graphics_FlushBatch();
    GraphicsDrawState.FogDensity = density;
    if (Graphics_HardwarePathUsable()) Graphics_Platform_SetFogDensity(density);
    return 0;
}

int SetFogRange(float start, float end)
{
    // Both ends must match to skip the call; changing one flushes once and pushes the two
    // together.
    if (GraphicsDrawState.FogStart == start && GraphicsDrawState.FogEnd == end) return 0;
    Graphics_FlushBatch();
    GraphicsDrawState.FogStart = start;
    GraphicsDrawState.FogEnd = end;
    if (Graphics_HardwarePathUsable()) Graphics_Platform_SetFogStartEnd(start, end);
    return 0;
}

int QueryFaceCullingMode()
{
    return GraphicsDrawState.CullMode;
}

int QueryFogEnabled()
{
    return GraphicsDrawState.FogEnable;
}

int QueryFogFormula()
{
    return GraphicsDrawState.FogMode;
}

int QueryFogColor(int* r, int* g, int* b)
{
    // The forced alpha byte is left out, and channels passed out of range come back wrapped.
    uint32_t color = GraphicsDrawState.FogColor;
    if (r != nullptr) *r = static_cast<int>((color >> 16) & 0xFF);
    if (g != nullptr) *g = static_cast<int>((color >> 8) & 0xFF);
    if (b != nullptr) *b = static_cast<int>(color & 0xFF);
    return 0;
}

int QueryFogRange(float* start, float* end)
{
    if (start != nullptr) *start = GraphicsDrawState.FogStart;
    if (end != nullptr) *end = GraphicsDrawState.FogEnd;
    return 0;
}

float QueryFogDensity()
{
    return GraphicsDrawState.FogDensity;
}

} // namespace Harvo
