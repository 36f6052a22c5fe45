// Direct3D 9 drawing: the vertex batch (vertices of one format and primitive
// type gathered and drawn in one call), the draw-mode prologue, boxes, lines,
// pixels and box, line and pixel sets, clearing, and the draw-setting bodies
// (blend, bright, alpha test, custom blend, draw area, sampling). Owns the
// batch record.
// Calls: HvD3D9Wrap, HvGraphicsD3D9, HvGraphicsD3D9BaseShader,
// HvGraphicsD3D9StateCache, HvGraphicsD3D9Transform, HvThreadWin, ../HvASyncLoad,
// ../HvModelRender, ../HvSystem; reads the records of ../HvGraphics, ../HvGraphicsState.
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsD3D9Shader.h"
#include "../HvASyncLoad.h"
#include "../HvDraw.h"
#include "../HvGraphics.h"
#include "../HvGraphicsGraph.h"
#include "../HvGraphicsPlatform.h"
#include "../HvGraphicsShader.h"
#include "../HvModel.h"
#include "../HvSystem.h"
#include "../HvThread.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Harvo {

namespace {

// A batch is one 64 KB array per vertex kind (the untextured one 64,512 bytes), so that a draw from
// memory stays within 64 KB.
const int BatchBytes = 64 << 10;
const int UntexturedBatchBytes = 64512;
// The dynamic buffer is a ring of segments of many batches each (plus room to start a batch on a whole
// vertex); a batch never straddles two. Every lock appends (D3DLOCK_NOOVERWRITE): a segment is written again only
// after the device has finished its draws, told by an event query issued when the ring left it. A discard
// of a large buffer can make a driver wait until the device is idle (under Wine each discard of the 16 MB
// buffer waited 70-130 ms with the rendering threads behind); a discard is the fall-back when no query works.
const int SegmentCount = 4;
const UINT SegmentBytes = (4 << 20) + 256;
const UINT BufferBytes = SegmentCount * SegmentBytes;
// Tries, 1 ms apart, before a segment's query is given up and the buffer discarded.
const int SegmentWaitTries = 2000;
const float EdgeOffset = -0.5f;

// A dynamic vertex buffer takes each batch, in the ring segment being written.
struct D3D9_VERTEX_BATCH {
    alignas(16) uint8_t Vertices[BatchBytes];
    DWORD FVF;
    UINT Stride;
    D3DPRIMITIVETYPE Type;
    int Count;
    IDirect3DVertexBuffer9* Buffer;
    UINT BufferUsed;
    int Segment;
    // Issued when the ring left the segment; null until first needed.
    IDirect3DQuery9* SegmentQueries[SegmentCount];
    bool SegmentIssued[SegmentCount];
    // The buffer cannot be made: batches go through DrawPrimitiveUP.
    int NoBuffer;
};

D3D9_VERTEX_BATCH Batch;
// Set while the device set-up brings the state cache to its defaults.
bool SettingUpState = false;

bool NoDevice()
{
    return !Direct3DDevice9_IsCreated();
}

UINT PrimitiveCount(D3DPRIMITIVETYPE type, int vertices)
{
    switch (type) {
    case D3DPT_TRIANGLELIST: return vertices / 3;
    case D3DPT_LINELIST: return vertices / 2;
    case D3DPT_TRIANGLESTRIP: return vertices - 2;
    case D3DPT_LINESTRIP: return vertices - 1;
    default: return vertices;
    }
}

D3DCOLOR ScaleColor(int color, D3DCOLOR draw)
{
    uint32_t r = (static_cast<uint32_t>(color) >> 16) & 0xFF;
    uint32_t g = (static_cast<uint32_t>(color) >> 8) & 0xFF;
    uint32_t b = static_cast<uint32_t>(color) & 0xFF;
    return (draw & 0xFF000000u) | (((draw >> 16) & 0xFF) * r / 255) << 16 | (((draw >> 8) & 0xFF) * g / 255) << 8 |
           ((draw & 0xFF) * b / 255);
}


void SortCorners(int& x1, int& y1, int& x2, int& y2)
{
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
}

bool ClipRect(int& left, int& top, int& right, int& bottom)
{
    if (GraphicsDrawState.User2DMatrixEnabled) return true;
    const int* area = GraphicsDrawState.DrawArea;
    if (left < area[0]) left = area[0];
    if (top < area[1]) top = area[1];
    if (right > area[2]) right = area[2];
    if (bottom > area[3]) bottom = area[3];
    return left < right && top < bottom;
}

D3D9_VERTEX_2D Vertex(float x, float y, D3DCOLOR color)
{
    return D3D9_VERTEX_2D{x, y, GraphicsDrawState.Draw2DDepth, 1.0f, color};
}

} // namespace

void Graphics_D3D9_SendColorOffset()
{
    const int* offset = GraphicsDrawState.ColorOffset;
    const float values[4] = {0.0f, offset[0] / 255.0f, offset[1] / 255.0f, offset[2] / 255.0f};
    Graphics_D3D9_SetBackendConstants(D3D9_CONSTANT_PIXEL_FLOAT, COLOR_OFFSET_REGISTER, values, 1);
}

static_assert(sizeof(VERTEX3D) < SegmentBytes - BatchBytes && sizeof(D3D9_VERTEX_2D_BLEND) < SegmentBytes - BatchBytes,
              "a segment holds a whole batch after its start is put on a whole vertex");

UINT Graphics_D3D9_VertexStride(DWORD fvf)
{
    switch (fvf) {
    case D3D9_FVF_2D: return sizeof(D3D9_VERTEX_2D);
    case D3D9_FVF_2D_TEX: return sizeof(D3D9_VERTEX_2D_TEX);
    case D3D9_FVF_2D_BLEND: return sizeof(D3D9_VERTEX_2D_BLEND);
    case D3D9_FVF_3D: return sizeof(D3D9_VERTEX_3D);
    case D3D9_FVF_3D_TEX: return sizeof(VERTEX_3D);
    default: return sizeof(VERTEX3D);
    }
}

D3DCOLOR Graphics_D3D9_UserColor(int color)
{
    return ScaleColor(color, Graphics_D3D9_GetDiffuseColor());
}

// Pixel centres sit on integer coordinates: a box edge lies half a pixel before them, so that a
// multisampled target has its edge pixels whole, not cut through their centres.
void Graphics_D3D9_WriteRect(D3D9_VERTEX_2D* out, int left, int top, int right, int bottom, D3DCOLOR color)
{
    Graphics_D3D9_WriteSpanRect(out, left + EdgeOffset, top, right + EdgeOffset, bottom, color);
}

void Graphics_D3D9_WriteSpanRect(D3D9_VERTEX_2D* out, float l, int top, float r, int bottom, D3DCOLOR color)
{
    float t = top + EdgeOffset, b = bottom + EdgeOffset;
    out[0] = Vertex(l, t, color);
    out[1] = Vertex(r, t, color);
    out[2] = Vertex(l, b, color);
    out[3] = Vertex(r, b, color);
    out[4] = Vertex(l, b, color);
    out[5] = Vertex(r, t, color);
}

bool Graphics_D3D9_AppendRect(int left, int top, int right, int bottom, D3DCOLOR color)
{
    auto* out = static_cast<D3D9_VERTEX_2D*>(Graphics_D3D9_Batch_Reserve(D3D9_FVF_2D, D3DPT_TRIANGLELIST, 6));
    if (out == nullptr) return false;
    Graphics_D3D9_WriteRect(out, left, top, right, bottom, color);
    Graphics_D3D9_Batch_Advance(6);
    return true;
}

bool Graphics_D3D9_AppendLine(float ax, float ay, float bx, float by, D3DCOLOR color)
{
    auto* out = static_cast<D3D9_VERTEX_2D*>(Graphics_D3D9_Batch_Reserve(D3D9_FVF_2D, D3DPT_LINELIST, 2));
    if (out == nullptr) return false;
    out[0] = Vertex(ax, ay, color);
    out[1] = Vertex(bx, by, color);
    Graphics_D3D9_Batch_Advance(2);
    return true;
}

bool Graphics_D3D9_AppendPoint(int x, int y, D3DCOLOR color)
{
    auto* out = static_cast<D3D9_VERTEX_2D*>(Graphics_D3D9_Batch_Reserve(D3D9_FVF_2D, D3DPT_POINTLIST, 1));
    if (out == nullptr) return false;
    out[0] = Vertex(static_cast<float>(x), static_cast<float>(y), color);
    Graphics_D3D9_Batch_Advance(1);
    return true;
}

namespace {

void ClipAndAppend(int left, int top, int right, int bottom, D3DCOLOR color)
{
    if (ClipRect(left, top, right, bottom)) Graphics_D3D9_AppendRect(left, top, right, bottom, color);
}

// Axis-aligned lines move a tenth back along themselves, both ends: the first pixel lit, the last not. An
// end left on a pixel centre lies on its diamond's corner, and a line leaving upward or leftward from there
// does not light its first pixel.
void LineEnds(int x1, int y1, int x2, int y2, float* ax, float* ay, float* bx, float* by)
{
    *ax = static_cast<float>(x1);
    *ay = static_cast<float>(y1);
    *bx = static_cast<float>(x2);
    *by = static_cast<float>(y2);
    if (x1 == x2) {
        float d = y1 < y2 ? -0.1f : 0.1f;
        *ay += d;
        *by += d;
    } else if (y1 == y2) {
        float d = x1 < x2 ? -0.1f : 0.1f;
        *ax += d;
        *bx += d;
    }
}

D3DCOLOR ItemColor(uint32_t color, int alpha)
{
    return static_cast<D3DCOLOR>(alpha & 0xFF) << 24 | (color & 0xFFFFFF);
}

int Graphics_D3D9_FillBox(int x1, int y1, int x2, int y2, int color)
{
    if (NoDevice()) return -1;
    SortCorners(x1, y1, x2, y2);
    if (!ClipRect(x1, y1, x2, y2)) return 0;
    Graphics_D3D9_ApplyDrawMode(nullptr, 0, 0);
    Graphics_D3D9_AppendRect(x1, y1, x2, y2, Graphics_D3D9_UserColor(color));
    return 0;
}

// Four one-pixel bars along the border; every border pixel is covered once.
int Graphics_D3D9_DrawBox(int x1, int y1, int x2, int y2, int color)
{
    if (NoDevice()) return -1;
    SortCorners(x1, y1, x2, y2);
    if (x1 == x2 || y1 == y2) return 0;
    Graphics_D3D9_ApplyDrawMode(nullptr, 0, 0);
    D3DCOLOR c = Graphics_D3D9_UserColor(color);
    ClipAndAppend(x1, y1, x2, y1 + 1, c);
    if (y2 - y1 > 1) ClipAndAppend(x1, y2 - 1, x2, y2, c);
    if (y2 - y1 > 2) {
        ClipAndAppend(x1, y1 + 1, x1 + 1, y2 - 1, c);
        if (x2 - x1 > 1) ClipAndAppend(x2 - 1, y1 + 1, x2, y2 - 1, c);
    }
    return 0;
}

// The set starts a batch of its own.
int Graphics_D3D9_FillBoxSet(const BOX_SET_ITEM* items, int count)
{
    if (NoDevice()) return -1;
    if (count < 0 || (count > 0 && items == nullptr)) return -1;
    Graphics_D3D9_FlushVertexBatch(0);
    Graphics_D3D9_ApplyDrawMode(nullptr, 0, 0);
    for (int i = 0; i < count; i++) {
        BOX_SET_ITEM item = items[i];
        SortCorners(item.X1, item.Y1, item.X2, item.Y2);
        if (!Graphics_D3D9_AppendRect(item.X1, item.Y1, item.X2, item.Y2, ItemColor(item.Color, item.Alpha))) break;
    }
    return 0;
}

int Graphics_D3D9_DrawLine(int x1, int y1, int x2, int y2, int color)
{
    if (NoDevice()) return -1;
    if (x1 == x2 && y1 == y2) return 0;
    Graphics_D3D9_ApplyDrawMode(nullptr, 0, 0);
    float ax, ay, bx, by;
    LineEnds(x1, y1, x2, y2, &ax, &ay, &bx, &by);
    Graphics_D3D9_AppendLine(ax, ay, bx, by, Graphics_D3D9_UserColor(color));
    return 0;
}

// A set is drawn at once, after what waits in the batch, in calls of up to CHUNK items of PER vertices.
template <int PER, int CHUNK, typename ITEM, typename WRITE>
void DrawSetAtOnce(D3DPRIMITIVETYPE type, const ITEM* items, int count, WRITE write)
{
    Graphics_D3D9_FlushVertexBatch(0);
    Graphics_D3D9_EnsureSceneBegun();
    Graphics_D3D9_ApplyDrawMode(nullptr, 0, 0);
    Graphics_D3D9_SelectVertexFormat(1);
    static D3D9_VERTEX_2D chunk[PER * CHUNK];
    int waiting = 0;
    auto draw = [&] {
        Graphics_D3D9_StateCache_DrawPrimitiveUP(type, static_cast<UINT>(waiting), chunk, sizeof(D3D9_VERTEX_2D));
        GraphicsState.DrawCallCount++;
        waiting = 0;
    };
    for (int i = 0; i < count; i++) {
        write(items[i], chunk + waiting * PER);
        if (++waiting == CHUNK) draw();
    }
    if (waiting > 0) draw();
}

int Graphics_D3D9_DrawLineSet(const LINE_SET_ITEM* items, int count)
{
    if (NoDevice()) return -1;
    if (count > 0 && items == nullptr) return -1;
    DrawSetAtOnce<2, 500>(D3DPT_LINELIST, items, count, [](const LINE_SET_ITEM& item, D3D9_VERTEX_2D* out) {
        float ax, ay, bx, by;
        LineEnds(item.X1, item.Y1, item.X2, item.Y2, &ax, &ay, &bx, &by);
        D3DCOLOR c = ItemColor(item.Color, item.Alpha);
        out[0] = Vertex(ax, ay, c);
        out[1] = Vertex(bx, by, c);
    });
    return 0;
}

int DrawPixelBody(int x, int y, int color)
{
    if (NoDevice()) return -1;
    Graphics_D3D9_ApplyDrawMode(nullptr, 0, 0);
    Graphics_D3D9_AppendPoint(x, y, Graphics_D3D9_UserColor(color));
    return 0;
}

int DrawPixelSetBody(const PIXEL_SET_ITEM* items, int count)
{
    if (NoDevice()) return -1;
    if (count > 0 && items == nullptr) return -1;
    DrawSetAtOnce<1, 1000>(D3DPT_POINTLIST, items, count, [](const PIXEL_SET_ITEM& item, D3D9_VERTEX_2D* out) {
        *out = Vertex(static_cast<float>(item.X), static_cast<float>(item.Y), ItemColor(item.Color, item.Alpha));
    });
    return 0;
}

// Clears the rectangle (the whole target for none or an empty one) with the given flags; a clear is no
// drawing, so neither the draw area's viewport nor its scissor rectangle bounds it.
void ClearRect(const RECT* rect, DWORD flags, D3DCOLOR colour)
{
    D3DRECT area = {};
    if (rect != nullptr) area = D3DRECT{rect->left, rect->top, rect->right, rect->bottom};
    bool part = rect != nullptr && area.x1 < area.x2 && area.y1 < area.y2;
    const D3DVIEWPORT9 kept = D3D9State.Viewport;
    D3DSURFACE_DESC desc = {};
    Direct3DSurface9_GetDesc(D3D9State.Targets[0], &desc);
    const D3DVIEWPORT9 whole = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    Graphics_D3D9_StateCache_SetViewport(&whole);
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    Direct3DDevice9_Clear(part ? 1 : 0, part ? &area : nullptr, flags, colour, 1.0f, 0);
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    Graphics_D3D9_StateCache_SetViewport(&kept);
}

// The bound targets to the clear colour and the depth buffer to 1; a rectangle clears only its part.
int Graphics_D3D9_ClearDrawTarget(const RECT* rect)
{
    if (NoDevice()) return -1;
    Graphics_D3D9_FlushVertexBatch(0);
    Graphics_D3D9_EnsureSceneEnded();
    const GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    ClearRect(rect, D3DCLEAR_TARGET, D3DCOLOR_ARGB(g.ClearAlpha, g.ClearRed, g.ClearGreen, g.ClearBlue));
    // Apart: a target drawn without a depth buffer refuses a depth clear, which must not keep its colour.
    if (D3D9Backend.ZBuffer != nullptr) ClearRect(rect, D3DCLEAR_ZBUFFER, 0);
    return 0;
}

int Graphics_D3D9_ClearDrawTargetZBuffer(const RECT* rect)
{
    if (NoDevice()) return -1;
    Graphics_D3D9_FlushVertexBatch(0);
    Graphics_D3D9_EnsureSceneEnded();
    if (D3D9Backend.ZBuffer != nullptr) ClearRect(rect, D3DCLEAR_ZBUFFER, 0);
    return 0;
}

void MarkBlendDirty()
{
    Graphics_D3D9_FlushVertexBatch(0);
    D3D9State.Draw.BlendDirty = 1;
}

int SetBlendModeBody(int mode, int parameter)
{
    if (mode < 0 || mode >= DRAW_BLEND_MODE_COUNT) return -1;
    D3D9_DRAW_SETTINGS& d = D3D9State.Draw;
    if (!D3D9State.ForceResend && d.BlendMode == mode && d.BlendParam == parameter) return 0;
    MarkBlendDirty();
    d.BlendMode = mode;
    d.BlendParam = parameter;
    return 0;
}

int SetDrawBrightBody(int r, int g, int b)
{
    D3D9_DRAW_SETTINGS& d = D3D9State.Draw;
    d.BrightRed = r;
    d.BrightGreen = g;
    d.BrightBlue = b;
    return 0;
}

// The pixel shaders add the draw state's colour offset from register 22.
int SetDrawColorOffsetBody(int, int, int)
{
    if (NoDevice()) return -1;
    if (!D3D9State.ForceResend) Graphics_D3D9_FlushVertexBatch(0);
    Graphics_D3D9_SendColorOffset();
    return 0;
}

int SetAlphaTestModeBody(int mode, int reference)
{
    D3D9_DRAW_SETTINGS& d = D3D9State.Draw;
    if (mode < -1 || mode > D3DCMP_ALWAYS) return -1;
    if (!D3D9State.ForceResend && d.AlphaTestMode == mode && d.AlphaTestParam == reference) return 0;
    MarkBlendDirty();
    d.AlphaTestMode = mode;
    d.AlphaTestParam = reference;
    return 0;
}

// Codes outside the library's factors (0-10) and operations (0-4) are refused.
int SetCustomBlendModeBody(int enable, int source, int destination, int operation, int sourceAlpha,
                           int destinationAlpha, int alphaOperation, int parameter)
{
    if (Graphics_D3D9_CustomBlendFactor(source) < 0 || Graphics_D3D9_CustomBlendFactor(destination) < 0 ||
        Graphics_D3D9_CustomBlendFactor(sourceAlpha) < 0 || Graphics_D3D9_CustomBlendFactor(destinationAlpha) < 0 ||
        Graphics_D3D9_CustomBlendOp(operation) < 0 || Graphics_D3D9_CustomBlendOp(alphaOperation) < 0) {
        return -1;
    }
    const int custom[7] = {enable, source, destination, operation, sourceAlpha, destinationAlpha, alphaOperation};
    D3D9_DRAW_SETTINGS& d = D3D9State.Draw;
    if (!D3D9State.ForceResend && d.BlendMode == DRAW_BLEND_CUSTOM && d.BlendParam == parameter &&
        std::equal(custom, custom + 7, d.CustomBlend)) {
        return 0;
    }
    MarkBlendDirty();
    std::copy(custom, custom + 7, d.CustomBlend);
    d.BlendMode = DRAW_BLEND_CUSTOM;
    d.BlendParam = parameter;
    return 0;
}

int SetDrawClipRectBody(int x1, int y1, int x2, int y2)
{
    if (NoDevice() || x1 >= x2 || y1 >= y2) return -1;
    Graphics_D3D9_SetDrawAreaViewport(RECT{x1, y1, x2, y2});
    // The projection maps onto the draw area: it changes with it.
    Graphics_D3D9_RefreshProjection();
    return 0;
}

} // namespace

void Graphics_D3D9_SetDrawAreaViewport(const RECT& area)
{
    const D3DVIEWPORT9 viewport = {static_cast<DWORD>(area.left), static_cast<DWORD>(area.top),
                                   static_cast<DWORD>(area.right - area.left),
                                   static_cast<DWORD>(area.bottom - area.top), 0.0f, 1.0f};
    Graphics_D3D9_StateCache_SetViewport(&viewport);
    Graphics_D3D9_StateCache_SetScissorRect(&area);
}

namespace {

int SetDrawSamplingModeBody(int mode)
{
    if (mode < 0 || mode > 2) return -1;
    D3D9State.Draw.SamplingMode = mode;
    if (NoDevice()) return 0;
    for (DWORD i = 0; i < D3D9_SAMPLER_COUNT; i++) Graphics_D3D9_StateCache_SetSamplingFilters(i, mode);
    return 0;
}

int InitDeviceStateBody()
{
    D3D9_DRAW_SETTINGS& d = D3D9State.Draw;
    d = D3D9_DRAW_SETTINGS{};
    d.BrightRed = d.BrightGreen = d.BrightBlue = 255;
    d.AlphaTestMode = -1;
    SettingUpState = true;
    int initialized = Graphics_D3D9_StateCache_Initialize();
    SettingUpState = false;
    if (initialized < 0) return -1;
    // The batch is left a point list holding one point at the origin; the start-up clear covers it.
    auto* point = static_cast<D3D9_VERTEX_2D*>(Graphics_D3D9_Batch_Reserve(D3D9_FVF_2D, D3DPT_POINTLIST, 1));
    if (point != nullptr) {
        point->x = point->y = point->z = 0.0f;
        point->rhw = 1.0f;
        Graphics_D3D9_Batch_Advance(1);
    }
    return 0;
}

int RefreshDeviceStateBody()
{
    if (NoDevice()) return -1;
    return Graphics_D3D9_StateCache_RefreshAll();
}

// The anti-aliased shapes put their colour straight into the core's bright colour; the draw colour follows it.
int UpdateDiffuseColorBody(int)
{
    uint32_t bright = GraphicsDrawState.Bright;
    return SetDrawBrightBody(static_cast<int>((bright >> 16) & 0xFF), static_cast<int>((bright >> 8) & 0xFF),
                             static_cast<int>(bright & 0xFF));
}

} // namespace

int Graphics_D3D9_SetSamplerFilter(DWORD sampler, int mode, int mipmapped)
{
    if (sampler >= D3D9_SAMPLER_COUNT || mode < -1 || mode > 2 || NoDevice()) return -1;
    Graphics_D3D9_StateCache_SetSamplingFilters(sampler, mode < 0 ? D3D9State.Draw.SamplingMode : mode);
    if (mipmapped) Graphics_D3D9_StateCache_SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    return 0;
}

namespace {

// The vertices a batch of the format holds; the last slot is never filled (see Reserve).
int BatchCapacity(DWORD fvf, UINT stride)
{
    return (fvf == D3D9_FVF_2D ? UntexturedBatchBytes : BatchBytes) / static_cast<int>(stride);
}

void DrawBatch(D3D9_VERTEX_BATCH& b);

} // namespace

void* Graphics_D3D9_Batch_Reserve(DWORD fvf, D3DPRIMITIVETYPE type, int vertices)
{
    D3D9_VERTEX_BATCH& b = Batch;
    if (NoDevice()) return nullptr;
    UINT stride = Graphics_D3D9_VertexStride(fvf);
    int capacity = BatchCapacity(fvf, stride);
    if (b.Count > 0 && (b.FVF != fvf || b.Type != type || b.Count + vertices >= capacity)) {
        DrawBatch(b);
    }
    if (vertices >= capacity) return nullptr;
    b.FVF = fvf;
    b.Stride = stride;
    b.Type = type;
    return b.Vertices + b.Count * stride;
}

void Graphics_D3D9_Batch_Advance(int vertices)
{
    Batch.Count += vertices;
}

namespace {

// Marks the end of a segment's draws in the device's command stream; false when no query can.
bool IssueSegmentQuery(D3D9_VERTEX_BATCH& b, int segment)
{
    IDirect3DQuery9*& query = b.SegmentQueries[segment];
    if (query == nullptr && Direct3DDevice9_CreateQuery(D3DQUERYTYPE_EVENT, &query) != S_OK) {
        query = nullptr;
        return false;
    }
    b.SegmentIssued[segment] = Direct3DQuery9_Issue(query, D3DISSUE_END) == S_OK;
    return b.SegmentIssued[segment];
}

// Waits until the device has finished the segment's draws; false when that cannot be told in time.
bool WaitForSegment(D3D9_VERTEX_BATCH& b, int segment)
{
    if (!b.SegmentIssued[segment]) return true;
    b.SegmentIssued[segment] = false;
    for (int tries = 0; tries < SegmentWaitTries; tries++) {
        HRESULT result = Direct3DQuery9_GetData(b.SegmentQueries[segment], nullptr, 0, D3DGETDATA_FLUSH);
        if (result != S_FALSE) return result == S_OK;
        Thread_SleepFor(1);
    }
    return false;
}

UINT AlignUp(UINT offset, UINT stride)
{
    return (offset + stride - 1) / stride * stride;
}

// Where the next batch of this many bytes goes and how the buffer is locked for it: behind the last one
// in the same segment, else at the start of the next segment once the device is done with it.
UINT PlaceBatch(D3D9_VERTEX_BATCH& b, UINT bytes, DWORD* flags)
{
    *flags = D3DLOCK_NOOVERWRITE;
    UINT offset = AlignUp(b.BufferUsed, b.Stride);
    if (offset + bytes <= (b.Segment + 1) * SegmentBytes) return offset;
    bool ready = IssueSegmentQuery(b, b.Segment);
    b.Segment = (b.Segment + 1) % SegmentCount;
    if (ready && WaitForSegment(b, b.Segment)) return AlignUp(b.Segment * SegmentBytes, b.Stride);
    // No query tells when the device is done: the driver renames the buffer.
    for (bool& issued : b.SegmentIssued) issued = false;
    b.Segment = 0;
    *flags = D3DLOCK_DISCARD;
    return 0;
}

// The vertices copied into the dynamic buffer; the first vertex's index there, or -1 to draw from memory.
int UploadBatch(D3D9_VERTEX_BATCH& b, int count)
{
    if (b.NoBuffer) return -1;
    if (b.Buffer == nullptr &&
        Direct3DDevice9_CreateVertexBuffer(BufferBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                           &b.Buffer, nullptr) != S_OK) {
        b.Buffer = nullptr;
        b.NoBuffer = 1;
        return -1;
    }
    UINT bytes = static_cast<UINT>(count) * b.Stride;
    DWORD flags = 0;
    UINT offset = PlaceBatch(b, bytes, &flags);
    void* data = nullptr;
    if (Direct3DVertexBuffer9_Lock(b.Buffer, offset, bytes, &data, flags) != S_OK) return -1;
    std::memcpy(data, b.Vertices, bytes);
    Direct3DVertexBuffer9_Unlock(b.Buffer);
    b.BufferUsed = offset + bytes;
    return static_cast<int>(offset / b.Stride);
}

// The vertex-format index of a batch kind.
int BatchFormatIndex(DWORD fvf)
{
    switch (fvf) {
    case D3D9_FVF_2D: return 1;
    case D3D9_FVF_2D_TEX: return 2;
    case D3D9_FVF_2D_BLEND: return 3;
    case D3D9_FVF_3D: return 5;
    default: return 6;
    }
}

// The waiting vertices drawn and the batch emptied, whatever a quit request says: vertices that no longer
// fit are drawn before the next ones, not dropped. A wipe at its end (the skip flag) shows nothing, here too.
void DrawBatch(D3D9_VERTEX_BATCH& b)
{
    int count = b.Count;
    b.Count = 0;
    Graphics_D3D9_EnsureSceneBegun();
    if (D3D9State.SkipDraw) return;
    Graphics_D3D9_SelectVertexFormat(BatchFormatIndex(b.FVF));
    int first = UploadBatch(b, count);
    if (first >= 0) {
        Graphics_D3D9_StateCache_SetVertexBuffer(b.Buffer, b.Stride);
        Direct3DDevice9_DrawPrimitive(b.Type, static_cast<UINT>(first), PrimitiveCount(b.Type, count));
    } else {
        Graphics_D3D9_StateCache_DrawPrimitiveUP(b.Type, PrimitiveCount(b.Type, count), b.Vertices, b.Stride);
    }
    GraphicsState.DrawCallCount++;
}

int FlushOnMainThread(ASYNC_MAIN_THREAD_CALL*)
{
    return Graphics_D3D9_FlushVertexBatch(0);
}

} // namespace

// 0 when the batch was drawn or empty, -1 without a device (the batch is kept). A loader thread hands the
// flush to the main thread, which alone touches the device; after a quit request the batch is dropped.
int Graphics_D3D9_FlushVertexBatch(int onWorker)
{
    if (onWorker) {
        ASYNC_MAIN_THREAD_CALL call = {};
        call.Callback = FlushOnMainThread;
        return AsyncLoad_RunOnMainThread(&call);
    }
    D3D9_VERTEX_BATCH& b = Batch;
    if (NoDevice()) return -1;
    if (b.Count == 0) return 0;
    if (System_IsQuitRequested()) {
        b.Count = 0;
        return 0;
    }
    DrawBatch(b);
    return 0;
}

void Graphics_D3D9_ReleaseBatchObjects()
{
    D3D9_VERTEX_BATCH& b = Batch;
    b.Count = 0;
    if (b.Buffer != nullptr && D3D9State.StreamBuffer == b.Buffer) D3D9State.StreamBuffer = nullptr;
    Direct3D9Object_ReleaseAndClear(b.Buffer);
    for (int i = 0; i < SegmentCount; i++) {
        Direct3D9Object_ReleaseAndClear(b.SegmentQueries[i]);
        b.SegmentIssued[i] = false;
    }
    b.BufferUsed = 0;
    b.Segment = 0;
    b.NoBuffer = 0;
}

D3DCOLOR Graphics_D3D9_GetDiffuseColor()
{
    const D3D9_DRAW_SETTINGS& d = D3D9State.Draw;
    const GRAPHICS_DRAW_STATE& core = GraphicsDrawState;
    auto clamp = [](int v) { return static_cast<D3DCOLOR>(v < 0 ? 0 : v > 255 ? 255 : v); };
    bool blendAlpha = core.BlendMode != DRAW_BLEND_NONE || core.AlphaInNoBlendMode;
    D3DCOLOR alpha = blendAlpha ? clamp(core.BlendParam) : 255;
    return alpha << 24 | clamp(d.BrightRed) << 16 | clamp(d.BrightGreen) << 8 | clamp(d.BrightBlue);
}

int Graphics_D3D9_GraphPrepareBits(const GRAPH_HANDLE* graph, int transparent)
{
    const TEXTURE_FORMAT_REQUEST& f = graph->SharedImage->Format;
    return (transparent ? D3D9_PREP_TRANSPARENT : 0) | D3D9_PREP_TEXTURED |
           (f.AlphaChannel ? D3D9_PREP_TEXTURE_ALPHA : 0) | (f.UseColorKey ? D3D9_PREP_TEXTURE_ALPHA_TEST : 0);
}

namespace {

// How a transparent graph's alpha acts: a colour-keyed graph is alpha-tested only where that cuts the same
// pixels as blending would, under blend mode none or depth-only and not filtered linearly off the pixel grid;
// otherwise its key alpha is blended like an alpha channel, so that soft edges carry no key-colour fringe.
void GraphTransparency(int flags, int* alphaChannel, int* alphaTest)
{
    *alphaChannel = *alphaTest = 0;
    if (!(flags & D3D9_PREP_TEXTURED) || !(flags & D3D9_PREP_TRANSPARENT)) return;
    int keyed = (flags & D3D9_PREP_TEXTURE_ALPHA_TEST) ? 1 : 0;
    int channel = (flags & D3D9_PREP_TEXTURE_ALPHA) ? 1 : 0;
    if (!keyed && !channel) return;
    const GRAPHICS_DRAW_STATE& g = GraphicsDrawState;
    bool blended = g.BlendMode != DRAW_BLEND_NONE && g.BlendMode != DRAW_BLEND_DEPTH_ONLY;
    bool filtered = !(flags & D3D9_PREP_INTEGER_POSITION) && g.SamplingMode == 1;
    if (blended || filtered) {
        *alphaChannel = 1;
        return;
    }
    *alphaTest = keyed;
    *alphaChannel = channel;
}

void Prepare(IDirect3DTexture9* texture, int alphaChannel, int alphaTest, int flags, IDirect3DTexture9* blendTexture)
{
    D3D9_DRAW_SETTINGS& d = D3D9State.Draw;
    // A model waiting in its instanced batch is drawn before what follows it, and before the device
    // state is set for that: the model sets its own. The device set-up prepares too, before the model's
    // device objects are back.
    if (!SettingUpState) MV1_FlushInstancedDraw();
    // The geometry settings follow the draw state: prepared again after any change of it.
    if (flags != D3D9State.LastPrepareFlags || DrawStateDirty) {
        Graphics_D3D9_PrepareGeometry(flags);
        D3D9State.LastPrepareFlags = flags;
        DrawStateDirty = 0;
    }
    D3DCOLOR diffuse = Graphics_D3D9_GetDiffuseColor();
    // Text has its glyphs modulated by the bright colour even when that is white.
    bool tinted = (flags & D3D9_PREP_MODULATE_COLOR) || (diffuse & 0xFFFFFF) != 0xFFFFFF;
    int modulateColor = tinted || GraphicsDrawState.ForceDiffuseColor ? 1 : 0;
    int modulateAlpha = (flags & D3D9_PREP_MODULATE_ALPHA) || (diffuse >> 24) != 0xFF ? 1 : 0;
    const GRAPHICS_DRAW_STATE& core = GraphicsDrawState;
    if (d.IgnoreTextureColor != core.IgnoreTextureColor || d.KeepDestAlpha != core.KeepDestAlpha) {
        Graphics_D3D9_FlushVertexBatch(0);
        d.IgnoreTextureColor = core.IgnoreTextureColor;
        d.KeepDestAlpha = core.KeepDestAlpha;
        d.BlendDirty = 1;
    }
    if (d.AlphaChannelTrans != alphaChannel || d.AlphaTestTrans != alphaTest || d.ModulateColor != modulateColor ||
        d.ModulateAlpha != modulateAlpha) {
        Graphics_D3D9_FlushVertexBatch(0);
        d.AlphaChannelTrans = alphaChannel;
        d.AlphaTestTrans = alphaTest;
        d.ModulateColor = modulateColor;
        d.ModulateAlpha = modulateAlpha;
        d.BlendDirty = 1;
    }
    // Another texture of the same kind is bound without building the blend record again.
    if (d.Texture != texture || d.BlendTexture != blendTexture) {
        Graphics_D3D9_FlushVertexBatch(0);
        d.Texture = texture;
        d.BlendTexture = blendTexture;
        d.TextureDirty = 1;
    }
    Graphics_D3D9_StateCache_ApplyBlendInfo(nullptr, 0);
    // Vertices drawn through a blend graph are screen-space ones, whatever their depth settings.
    bool screen = (flags & D3D9_PREP_SCREEN_VERTICES) != 0 || blendTexture != nullptr;
    Graphics_D3D9_ApplyDrawShaders((flags & D3D9_PREP_DEPTH_3D) != 0 && !screen);
}

} // namespace

// The untextured shapes: their vertex colour is always used.
void Graphics_D3D9_ApplyDrawMode(IDirect3DTexture9* texture, int alphaChannel, int alphaTest)
{
    Prepare(texture, alphaChannel, alphaTest, D3D9_PREP_MODULATE_COLOR, nullptr);
}

void Graphics_D3D9_PrepareDraw(IDirect3DTexture9* texture, int flags)
{
    Graphics_D3D9_PrepareBlendDraw(texture, flags, nullptr);
}

void Graphics_D3D9_PrepareBlendDraw(IDirect3DTexture9* texture, int flags, IDirect3DTexture9* blendTexture)
{
    int alphaChannel = 0, alphaTest = 0;
    GraphTransparency(flags, &alphaChannel, &alphaTest);
    Prepare(texture, alphaChannel, alphaTest, flags, texture != nullptr ? blendTexture : nullptr);
}

void Graphics_D3D9_FillDrawBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->FlushVertexBatch = Graphics_D3D9_FlushVertexBatch;
    b->FillBox = Graphics_D3D9_FillBox;
    b->DrawLineBox = Graphics_D3D9_DrawBox;
    b->DrawBoxSet = Graphics_D3D9_FillBoxSet;
    b->DrawLine = Graphics_D3D9_DrawLine;
    b->DrawLineSet = Graphics_D3D9_DrawLineSet;
    b->DrawPixel = DrawPixelBody;
    b->DrawPixelSet = DrawPixelSetBody;
    b->ClearDrawTarget = Graphics_D3D9_ClearDrawTarget;
    b->ClearDepthBuffer = Graphics_D3D9_ClearDrawTargetZBuffer;
    b->SetBlendMode = SetBlendModeBody;
    b->SetDrawBright = SetDrawBrightBody;
    b->SetDrawColorOffset = SetDrawColorOffsetBody;
    b->SetAlphaTestMode = SetAlphaTestModeBody;
    b->SetCustomBlendMode = SetCustomBlendModeBody;
    b->SetDrawClipRect = SetDrawClipRectBody;
    b->SetDrawSamplingMode = SetDrawSamplingModeBody;
    b->InitDeviceState = InitDeviceStateBody;
    b->RefreshDeviceState = RefreshDeviceStateBody;
    b->UpdateDiffuseColor = UpdateDiffuseColorBody;
}

} // namespace Harvo
