// Masks, shared internal header: the mask screen record MASK_SCREEN_STATE with
// the masked-draw hooks the drawing modules call, the mask handle block
// MASK_HANDLE, and the back-end dispatch of the mask's GPU side. The screen is
// HvMask.cpp, the handles HvMaskHandle.cpp, the Direct3D 11 and Direct3D 9
// sides Windows/HvMaskD3D11.cpp and Windows/HvMaskD3D9.cpp.
#pragma once

#include "HvCommon.h"
#include "HvGraphicsGraph.h"
#include "HvHandle.h"
#include "Public/HarvoMask.h"

namespace Harvo {

constexpr int MASK_HANDLE_MAX = 0x8000;

// The mask screen: one byte per draw-target pixel, 0 lets drawing through and
// any other value keeps the target's pixel (the invert flag swaps the two).
struct MASK_SCREEN_STATE {
    int SetupFlag;
    int Width;
    int Height;
    uint8_t* Buffer;
    int Pitch;
    // Graph handle used as the mask by the hardware back-ends instead of Buffer; 0 = none.
    int MaskGraph;
    // 0 alpha, 1 red, 2 green, 3 blue.
    int MaskGraphChannel;
    int InvertFlag;
    // A masked draw over the whole draw area is open on behalf of 3D drawing.
    int PendingEnd;
    int Created;
    int Enabled;
    // Enabled and Created both set: every drawing caller tests this.
    int Active;
    int Nesting;
    int WorkImageCreated;
    // The software path's scratch image, mask-screen size.
    MEMIMG WorkImage;
};

extern MASK_SCREEN_STATE MaskState;

struct MASK_HANDLE {
    HANDLE_HEADER Header;
    uint8_t* Data;
    int Pitch;
    int Width;
    int Height;
    int DataAllocated;
};

// ---- Module life and the screen (HvMask.cpp).
int Mask_Initialize();
int Mask_Terminate();
// Creates or enlarges the mask screen (it never shrinks); 0, -1 when a part could not be made.
int Mask_SetupScreen(int keep, int width, int height);
// Opens one level of masked drawing for the rectangle, clipped in place to the draw area; 0.
int Mask_BeginMaskedDraw(RECT* rect);
// Closes one level; the outermost carries the rectangle back through the mask; 0.
int Mask_EndMaskedDraw(RECT* rect);
void Mask_ClosePendingDraw();
// Opens the pending masked draw over the draw area that consecutive 3D draws share.
void Mask_OpenPendingDraw();
int Mask_ReleaseScreen();
int Mask_RestoreScreen();
int Mask_IsScreenEnabled();
// Points drawing at the draw target itself (false) or, while the mask screen is in use, back at the mask
// screen (true); the use switch is left as it is.
void Mask_RedirectDrawing(bool toMaskScreen);
// The draw area as a rectangle.
RECT Mask_DrawAreaRect();
// Clips the rectangle in place to the bounds: right and bottom first raised to left and top.
void Mask_ClipRect(RECT* rect, const RECT& bounds);
// Clips to the mask screen and hands the rectangle to the back-end's mirror of the buffer.
void Mask_UpdateScreenRect(int left, int top, int right, int bottom);

// Runs a 2D draw that touches the rectangle between the masked-draw hooks while the mask is active.
template <typename DRAW>
int Mask_DrawMasked(const RECT& rect, DRAW draw)
{
    if (!MaskState.Active) return draw();
    RECT begin = rect;
    Mask_BeginMaskedDraw(&begin);
    int result = draw();
    RECT end = rect;
    Mask_EndMaskedDraw(&end);
    return result;
}

// ---- Handles (HvMaskHandle.cpp).
int Mask_FreeHandleBlock(HANDLE_HEADER* block);
// The block of a valid mask, its pending load awaited; null otherwise.
MASK_HANDLE* Mask_GetHandle(int mask);
int Mask_AllocData(uint8_t** data, int* pitch, int width, int height, int* allocated);
int Mask_CopyImageToMask(BASEIMAGE* image, int x, int y, int mask);
// Raw bytes (rows width apart) into the rectangle at (x, y), clipped to the bounds:
// mode 2 copies every byte, mode 0 skips bytes of 255, any other mode bytes of 0.
int Mask_CopyDataRect(int x, int y, uint8_t* destination, int destinationPitch, int width, int height,
                      const uint8_t* source, int mode, const RECT& bounds);

// ---- What the back-ends share (HvMask.cpp).
// 0 when the back-end has the colour and the alpha texture formats a mask screen needs; -1, with the
// missing one logged, otherwise.
int Mask_CheckScreenFormats(bool colorFormat, bool alphaFormat);
// What the end of a masked draw lets the drawing through by: the mask graph's record and channel, or
// the mask image when Graph is null, and whether the mask is inverted.
struct MASK_SOURCE {
    const GRAPH_HANDLE* Graph;
    int Channel;
    bool Inverted;
};
// A mask graph freed since it was set is forgotten here.
MASK_SOURCE Mask_DrawSource();
// The whole mask screen, (0, 0) to its width and height.
RECT Mask_ScreenRect();
// The rectangle cut to the mask screen; false when nothing of it is left.
bool Mask_ClipToScreen(RECT* rect);

// ---- Back-end dispatch: (operation, parameters, argument names). Each
// back-end fills a table with its Mask_D3D11_ / Mask_D3D9_ bodies; the
// dispatcher Mask_Platform_<operation> calls the active back-end's body and
// answers 0 on the software path.
#define HV_MASK_PLATFORM(X) \
    X(MoveAside, (), ()) \
    X(Create, (int width, int height), (width, height)) \
    X(CarryOver, (int oldWidth, int oldHeight), (oldWidth, oldHeight)) \
    X(EndDraw, (const RECT* rect), (rect)) \
    X(BeginDraw, (const RECT* rect), (rect)) \
    X(Fill, (int flag), (flag)) \
    X(Release, (), ()) \
    X(SwitchTarget, (), ()) \
    X(UpdateRect, (const RECT* rect), (rect))

#define HV_MASK_BODY_FIELD(name, params, args) int(*name) params;
struct MASK_PLATFORM_BODIES {
    HV_MASK_PLATFORM(HV_MASK_BODY_FIELD)
};
#undef HV_MASK_BODY_FIELD

extern MASK_PLATFORM_BODIES MaskD3D11Bodies;
extern MASK_PLATFORM_BODIES MaskD3D9Bodies;

#define HV_MASK_DECLARE_DISPATCHER(name, params, args) int Mask_Platform_##name params;
HV_MASK_PLATFORM(HV_MASK_DECLARE_DISPATCHER)
#undef HV_MASK_DECLARE_DISPATCHER

} // namespace Harvo
