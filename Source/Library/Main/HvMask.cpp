// Mask screen: the module record MASK_SCREEN_STATE, the "Mask" handle type's
// registration, the open/close/use switches, set-up and enlargement of the
// mask screen, the masked-draw hooks with the software copy-back, and the
// dispatch of the mask's GPU side to the active back-end.
// Calls: HvGraphics, HvGraphicsGraph, HvGraphicsSoft, HvGraphicsState,
// HvHandle, HvMaskHandle, HvMemImg; reads the records of Windows/HvGraphicsWin,
// Windows/HvMaskD3D11, Windows/HvMaskD3D9.
#include "HvMask.h"
#include "HvGraphics.h"
#include "HvGraphicsPlatform.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "Public/HarvoMask.h"

#include <cstring>

namespace Harvo {

// Keeps a byte mask over the draw target and lets drawing reach the target only where that mask
// allows. The outermost begin copies the target into a scratch image, drawing then lands there,
// and the matching end copies the permitted pixels back; where the hardware path is usable, both
// steps go to the active back-end instead. MaskState is shared by all of this, and its Active flag
// decides whether drawing is diverted. Mask_Initialize has to succeed before the screen can be
// opened, and opening makes the buffers before drawing is switched over. A pending draw is closed
// before the use switch or the mask graph changes, so it ends under the settings it began with.
MASK_SCREEN_STATE MaskState;

namespace {

void InitHandleBlock(HANDLE_HEADER*)
{
}

// Rounds the row length up to a multiple of 4 bytes: width 5 gives 8 / 4 * 4 = 8, and width 8
// gives 11 / 4 * 4 = 8.
int MaskPitch(int width)
{
    return (width + 3) / 4 * 4;
}

bool HardwarePath()
{
    return Graphics_HardwarePathUsable();
}

// The software image of the current draw target: the draw-target graph's, else the screen's.
MEMIMG* SoftwareDrawTarget()
{
    MEMIMG* image = Graphics_SoftDrawScreenImage();
    return MemImg_IsValid(image) ? image : nullptr;
}

// Software drawing goes into the work image while the mask is active, else into the draw target's image.
void SelectSoftwareTarget()
{
    MASK_SCREEN_STATE& m = MaskState;
    // Without a valid work image, drawing falls through to the ordinary target even while Active
    // is set.
    if (m.Active && MemImg_IsValid(&m.WorkImage)) {
        GraphicsState.SoftDrawTarget = &m.WorkImage;
        return;
    }
    Graphics_SelectSoftDrawTarget();
}

// Copies a rectangle between two images of one pixel size at the same place, clipped to both.
void CopyImageRect(MEMIMG* destination, const MEMIMG* source, RECT rect)
{
    if (!MemImg_IsValid(destination) || !MemImg_IsValid(source)) return;
    // Images of different pixel size are left alone, with nothing reported to the caller.
    if (MemImg_PixelBytes(source) != MemImg_PixelBytes(destination)) return;
    Mask_ClipRect(&rect, RECT{0, 0, source->Width, source->Height});
    Mask_ClipRect(&rect, RECT{0, 0, destination->Width, destination->Height});
    // Comparing for equality is enough, because Mask_ClipRect never leaves right below left or
    // bottom below top.
    if (rect.left == rect.right || rect.top == rect.bottom) return;
    MemImg_CopyRect(destination, source, &rect, rect.left, rect.top);
}

// Carries the work image's pixels into the target where the mask lets them through.
template <typename PIXEL>
void CopyBackThroughMask(MEMIMG* target, const RECT& rect, int inverted)
{
    const MASK_SCREEN_STATE& m = MaskState;
    const MEMIMG& work = m.WorkImage;
    for (LONG y = rect.top; y < rect.bottom; y++) {
        const uint8_t* mask = m.Buffer + static_cast<size_t>(m.Pitch) * y;
        const auto* from = reinterpret_cast<const PIXEL*>(work.Pixels + static_cast<size_t>(work.Base->Pitch) * y);
        auto* to = reinterpret_cast<PIXEL*>(target->Pixels + static_cast<size_t>(target->Base->Pitch) * y);
        for (LONG x = rect.left; x < rect.right; x++) {
            // Not inverted, a mask byte of 0 compares false == false and the pixel is copied,
            // while 255 keeps the target's pixel. Inverted, 255 compares true == true and is
            // copied, while 0 is not.
            if ((mask[x] != 0) == (inverted != 0)) to[x] = from[x];
        }
    }
}

void SoftwareEndDraw(RECT rect)
{
    MASK_SCREEN_STATE& m = MaskState;
    MEMIMG* target = SoftwareDrawTarget();
    // The work image holds the drawing and the buffer holds the mask, so if either is absent there
    // is nothing to carry back.
    if (!m.Active || m.Buffer == nullptr || !MemImg_IsValid(&m.WorkImage) || target == nullptr) return;
    // The target may be larger than the mask screen was made; nothing past it is read.
    Mask_ClipRect(&rect, RECT{0, 0, m.Width, m.Height});
    Mask_ClipRect(&rect, RECT{0, 0, target->Width, target->Height});
    int inverted = m.InvertFlag == 1 ? 1 : 0;
    int bytes = MemImg_PixelBytes(target);
    // Both images are read through one PIXEL type below, so their pixel sizes must agree. Sizes
    // other than 2 and 4 bytes copy nothing.
    if (bytes != MemImg_PixelBytes(&m.WorkImage)) return;
    if (bytes == 2) CopyBackThroughMask<uint16_t>(target, rect, inverted);
    if (bytes == 4) CopyBackThroughMask<uint32_t>(target, rect, inverted);
}

// Software half of a set-up: the work image at the new size, carrying the old one's pixels.
int SetupWorkImage(MEMIMG* old)
{
    MASK_SCREEN_STATE& m = MaskState;
    // A work image that is still valid is reused. An enlarging Mask_SetupScreen clears the record
    // first, which is what forces a new one here.
    if (!MemImg_IsValid(&m.WorkImage)) {
        if (MemImg_CreateDefault(&m.WorkImage, m.Width, m.Height, -1) < 0) {
            Log_AddTextW(L"マスク用 MEMIMG の作成に失敗しました");
            return -1;
        }
        m.WorkImageCreated = 1;
    }
    if (old != nullptr && MemImg_IsValid(old)) {
        CopyImageRect(&m.WorkImage, old, RECT{0, 0, old->Width, old->Height});
        MemImg_Free(old);
    }
    return 0;
}

MASK_PLATFORM_BODIES* ActiveMaskBodies()
{
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11) return &MaskD3D11Bodies;
    return GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9 ? &MaskD3D9Bodies : nullptr;
}

} // namespace

// With no active back-end, or with an empty table entry, the dispatcher answers 0, which callers
// read as success. That is why Mask_SetupScreen and Mask_ReleaseScreen can call MoveAside and
// Release without testing the path first.
#define HV_MASK_DEFINE_DISPATCHER(name, params, args) \
    int Mask_Platform_##name params \
    { \
        MASK_PLATFORM_BODIES* bodies = ActiveMaskBodies(); \
        if (bodies == nullptr || bodies->name == nullptr) return 0; \
        return bodies->name args; \
    }
HV_MASK_PLATFORM(HV_MASK_DEFINE_DISPATCHER)
#undef HV_MASK_DEFINE_DISPATCHER

RECT Mask_DrawAreaRect()
{
    const int* area = GraphicsDrawState.DrawArea;
    return RECT{area[0], area[1], area[2], area[3]};
}

// A rectangle wholly outside collapses onto the nearest edge: left 700, right 800 in bounds 0 to
// 640 becomes 640, 640, which callers recognise as empty.
void Mask_ClipRect(RECT* rect, const RECT& bounds)
{
    if (rect->right < rect->left) rect->right = rect->left;
    if (rect->bottom < rect->top) rect->bottom = rect->top;
    auto clamp = [](LONG value, LONG low, LONG high) { return value < low ? low : value > high ? high : value; };
    rect->left = clamp(rect->left, bounds.left, bounds.right);
    rect->right = clamp(rect->right, bounds.left, bounds.right);
    rect->top = clamp(rect->top, bounds.top, bounds.bottom);
    rect->bottom = clamp(rect->bottom, bounds.top, bounds.bottom);
}

int Mask_CheckScreenFormats(bool colorFormat, bool alphaFormat)
{
    // Colour is tested first, so when both formats are missing only the colour message is logged.
    if (!colorFormat) {
        Log_AddTextW(L"マスク描画用カラーバッファで使用できるテクスチャフォーマットがありませんでした");
        return -1;
    }
    if (!alphaFormat) {
        Log_AddTextW(L"マスク描画用アルファチャンネルバッファで使用できるテクスチャフォーマットがありませんでした");
        return -1;
    }
    return 0;
}

RECT Mask_ScreenRect()
{
    return RECT{0, 0, MaskState.Width, MaskState.Height};
}

bool Mask_ClipToScreen(RECT* rect)
{
    Mask_ClipRect(rect, Mask_ScreenRect());
    return rect->left < rect->right && rect->top < rect->bottom;
}

MASK_SOURCE Mask_DrawSource()
{
    MASK_SCREEN_STATE& m = MaskState;
    const GRAPH_HANDLE* graph = Graphics_GetGraphRecord(m.MaskGraph, 1);
    // A handle that no longer yields a record is reset to 0, and the null Graph returned makes the
    // mask image serve instead.
    if (m.MaskGraph != 0 && graph == nullptr) m.MaskGraph = 0;
    return MASK_SOURCE{graph, m.MaskGraphChannel, m.InvertFlag != 0};
}

void Mask_UpdateScreenRect(int left, int top, int right, int bottom)
{
    // The software path reads MaskState.Buffer directly, so it has no mirror to refresh.
    if (!HardwarePath()) return;
    RECT rect = {left, top, right, bottom};
    if (Mask_ClipToScreen(&rect)) Mask_Platform_UpdateRect(&rect);
}

int Mask_Initialize()
{
    MASK_SCREEN_STATE& m = MaskState;
    if (m.SetupFlag) return -1;
    if (Handle_RegisterType(HANDLE_TYPE_MASK, sizeof(MASK_HANDLE), MASK_HANDLE_MAX, InitHandleBlock,
                            Mask_FreeHandleBlock, nullptr, L"Mask") < 0) {
        return -1;
    }
    // Set only after registration succeeds, so a failed call can be repeated; a call after success
    // returns -1.
    m.SetupFlag = 1;
    return 0;
}

int Mask_Terminate()
{
    MASK_SCREEN_STATE& m = MaskState;
    if (!m.SetupFlag) return -1;
    // The flag must still be set here, because CloseMaskScreen refuses to work without it. The
    // masks are released while their handle type is still registered.
    CloseMaskScreen();
    ReleaseAllMasks();
    m.SetupFlag = 0;
    Handle_UnregisterType(HANDLE_TYPE_MASK);
    return 0;
}

int Mask_SetupScreen(int keep, int width, int height)
{
    MASK_SCREEN_STATE& m = MaskState;
    if (keep == 0) return 0;
    if (m.Buffer != nullptr) {
        // Each dimension grows on its own: a 640x480 screen asked for 800x400 becomes 800x480.
        if (width < m.Width) width = m.Width;
        if (height < m.Height) height = m.Height;
    }
    bool enlarging = m.Buffer != nullptr && (width > m.Width || height > m.Height);
    // The new buffer comes first: when it cannot be made, the mask screen stays as it was.
    uint8_t* fresh = nullptr;
    int freshPitch = MaskPitch(width);
    if (m.Buffer == nullptr || enlarging) {
        fresh = static_cast<uint8_t*>(Memory_AllocZero(static_cast<size_t>(freshPitch) * height, HV_HERE));
        if (fresh == nullptr) return -1;
    }
    uint8_t* oldBuffer = m.Buffer;
    int oldPitch = m.Pitch, oldWidth = m.Width, oldHeight = m.Height;
    MEMIMG oldWork = {};
    if (enlarging) {
        // The old work image is set aside and the record cleared, so SetupWorkImage creates one at
        // the new size and then copies the old pixels across.
        oldWork = m.WorkImage;
        m.WorkImage = MEMIMG{};
        Mask_Platform_MoveAside();
    }
    m.Width = width;
    m.Height = height;
    if (fresh != nullptr) {
        m.Buffer = fresh;
        m.Pitch = freshPitch;
    }
    int result = 0;
    if (!HardwarePath()) {
        if (SetupWorkImage(enlarging ? &oldWork : nullptr) < 0) result = -1;
    } else if (Mask_Platform_Create(width, height) < 0) {
        result = -1;
    }
    if (enlarging) {
        // Copied row by row because the pitches can differ: going from width 640 to 800 moves each
        // row start from a multiple of 640 to a multiple of 800.
        for (int y = 0; y < oldHeight; y++) {
            std::memcpy(m.Buffer + static_cast<size_t>(m.Pitch) * y, oldBuffer + static_cast<size_t>(oldPitch) * y,
                        oldWidth);
        }
        Memory_Free(oldBuffer);
        // Runs after Mask_Platform_Create, so the back-end already has its new surfaces when the
        // old contents are brought over.
        if (HardwarePath() && Mask_Platform_CarryOver(oldWidth, oldHeight) < 0) result = -1;
    }
    return result;
}

int OpenMaskScreen()
{
    MASK_SCREEN_STATE& m = MaskState;
    if (!m.SetupFlag) return -1;
    Graphics_WaitWhileInactive();
    Graphics_FlushBatch();
    int width = 0, height = 0;
    GetMainScreenSize(&width, &height);
    // A draw target larger than the screen is covered too.
    if (GraphicsDrawState.DrawTargetWidth > width) width = GraphicsDrawState.DrawTargetWidth;
    if (GraphicsDrawState.DrawTargetHeight > height) height = GraphicsDrawState.DrawTargetHeight;
    Mask_SetupScreen(1, width, height);
    m.Created = 1;
    m.Active = m.Enabled;
    EnableMaskScreen(1);
    return 0;
}

int CloseMaskScreen()
{
    MASK_SCREEN_STATE& m = MaskState;
    if (!m.SetupFlag) return -1;
    // Switching off comes before the release, so a pending draw is carried back and drawing is
    // pointed away while the buffers still exist.
    if (m.Enabled) EnableMaskScreen(0);
    Mask_ReleaseScreen();
    m.Created = 0;
    m.Active = m.Enabled && m.Created ? 1 : 0;
    return 0;
}

int EnableMaskScreen(int flag)
{
    MASK_SCREEN_STATE& m = MaskState;
    if (!m.SetupFlag || m.Buffer == nullptr) return -1;
    // What waits to be drawn goes where it was drawn for, masked or not, before the flags change.
    Graphics_FlushBatch();
    // Closing carries pixels back only while Active is set, so it must precede the new flag;
    // otherwise switching off would drop the pending drawing.
    Mask_ClosePendingDraw();
    m.Enabled = flag;
    Mask_RedirectDrawing(true);
    return 0;
}

void Mask_RedirectDrawing(bool toMaskScreen)
{
    MASK_SCREEN_STATE& m = MaskState;
    // Active is derived afresh on each call and Enabled is untouched, so a later call with true
    // resumes masking if the screen is still in use.
    m.Active = toMaskScreen && m.Enabled && m.Created ? 1 : 0;
    if (HardwarePath()) {
        Mask_Platform_SwitchTarget();
    } else {
        SelectSoftwareTarget();
    }
}

int QueryMaskScreenEnabled()
{
    return MaskState.Enabled;
}

int Mask_IsScreenEnabled()
{
    return MaskState.Enabled;
}

int SetMaskInvert(int flag)
{
    MaskState.InvertFlag = flag;
    return 0;
}

int AssignMaskGraph(int graph)
{
    MASK_SCREEN_STATE& m = MaskState;
    if (!m.SetupFlag) return -1;
    int value = 0;
    if (graph != -1) {
        const GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
        // Only a hardware graph that is also a render target is accepted; a refused handle leaves
        // the current mask graph in place.
        if (record == nullptr || record->SharedImage == nullptr || !record->SharedImage->Format.Hardware ||
            !record->SharedImage->Format.RenderTarget) {
            return -1;
        }
        value = graph;
    }
    // What is already drawn is carried back through the old graph before the new one takes over. A
    // graph of -1 arrives here as 0, meaning none.
    if (value != m.MaskGraph) {
        Mask_ClosePendingDraw();
        m.MaskGraph = value;
    }
    return 0;
}

int SelectMaskGraphChannel(int channel)
{
    if (channel < 0 || channel > 3) return -1;
    MaskState.MaskGraphChannel = channel;
    return 0;
}

void Mask_ClosePendingDraw()
{
    MASK_SCREEN_STATE& m = MaskState;
    if (!m.PendingEnd) return;
    RECT area = Mask_DrawAreaRect();
    if (m.Active) Mask_EndMaskedDraw(&area);
    m.PendingEnd = 0;
}

void Mask_OpenPendingDraw()
{
    MASK_SCREEN_STATE& m = MaskState;
    if (!m.Active || m.PendingEnd) return;
    // PendingEnd is set only after the begin, because Mask_BeginMaskedDraw itself closes any
    // pending draw and would otherwise try to end the one being opened.
    RECT area = Mask_DrawAreaRect();
    Mask_BeginMaskedDraw(&area);
    m.PendingEnd = 1;
}

int Mask_BeginMaskedDraw(RECT* rect)
{
    MASK_SCREEN_STATE& m = MaskState;
    Mask_ClosePendingDraw();
    // Only the outermost level does any work: begin, begin, end, end takes Nesting through 1, 2,
    // 1, 0, copying in at the first and carrying back at the last.
    if (++m.Nesting != 1) return 0;
    Mask_ClipRect(rect, Mask_DrawAreaRect());
    if (HardwarePath()) {
        Mask_Platform_BeginDraw(rect);
        return 0;
    }
    MEMIMG* target = SoftwareDrawTarget();
    // The work image starts as a copy of the target, so pixels the draw does not touch return
    // unchanged when the rectangle is carried back.
    if (m.Active && target != nullptr) CopyImageRect(&m.WorkImage, target, *rect);
    return 0;
}

int Mask_EndMaskedDraw(RECT* rect)
{
    MASK_SCREEN_STATE& m = MaskState;
    // An end without its begin closes nothing.
    if (m.Nesting <= 0) return 0;
    if (--m.Nesting != 0) return 0;
    Mask_ClipRect(rect, Mask_DrawAreaRect());
    // An empty rectangle stops here, after the nesting level has already been closed.
    if (rect->left == rect->right || rect->top == rect->bottom) return 0;
    if (HardwarePath()) {
        Mask_Platform_EndDraw(rect);
        return 0;
    }
    SoftwareEndDraw(*rect);
    return 0;
}

int Mask_ReleaseScreen()
{
    MASK_SCREEN_STATE& m = MaskState;
    Memory_Free(m.Buffer);
    // A null Buffer marks the screen as absent: the next Mask_SetupScreen ignores the old Width
    // and Height, so it may create a smaller one.
    m.Buffer = nullptr;
    if (m.WorkImageCreated) {
        // Drawing is pointed away first, since SoftDrawTarget would otherwise still refer to the
        // work image after its pixels are freed.
        if (GraphicsState.SoftDrawTarget == &m.WorkImage) Graphics_SelectSoftDrawTarget();
        MemImg_Free(&m.WorkImage);
        m.WorkImage = MEMIMG{};
        m.WorkImageCreated = 0;
    }
    Mask_Platform_Release();
    return 0;
}

int Mask_RestoreScreen()
{
    MASK_SCREEN_STATE& m = MaskState;
    if (!m.SetupFlag) return -1;
    // Created serves as the keep argument, so a screen that was not open is not made here. An
    // existing buffer keeps at least its present size.
    Mask_SetupScreen(m.Created, GraphicsDrawState.DrawTargetWidth, GraphicsDrawState.DrawTargetHeight);
    // Enabling again points drawing back at the mask screen that was just set up.
    if (m.Enabled) EnableMaskScreen(1);
    return 0;
}

} // namespace Harvo
