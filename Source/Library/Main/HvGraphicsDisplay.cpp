// Displays and full screen: the display table queries and the choice of a
// display, the four full-screen resolution modes with the display mode each
// uses, the rectangle the screen is scaled into and the conversion of
// positions between display and screen, and the screen-size and depth-buffer
// setters. Reads the platform layer's display table.
// Calls: HvGraphics, HvGraphicsScreenMode, HvMathMatrix, HvMemImg,
// Windows/HvGraphicsWin, Windows/HvWindowStyle; reads the records of
// Windows/HvWindow.
#include "HvGraphics.h"
#include "HvGraphicsDispatch.h"
#include "HvGraphicsPlatform.h"
#include "HvMemImg.h"
#include "HvWindow.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoMath.h"

namespace Harvo {

namespace {

// Answers questions about the displays and works out how the screen is shown in full screen. The
// display table is built on first demand; indexed queries then read it through one range-checked
// lookup. The requested resolution mode is kept apart from the one in effect, because the
// selection may fall back from the first to another and record that in the shared graphics state.
// The mode in effect then decides whether positions pass through unchanged or are scaled through a
// centred rectangle that keeps the screen's proportions, so a display mode has to be selected
// before mode 3 can be fitted.
const DISPLAY_MODE NO_MODE = {-1, -1, -1, -1};

// The setup call runs only while the table pointer is null, so repeated queries cost one
// comparison; a failed setup is tried again on the next query if the pointer is still null.
bool DisplayTableReady()
{
    return GraphicsPlatform.Displays != nullptr || Graphics_Platform_SetupDisplayInfo() == 0;
}

// The display of an index, building the table first; null when the table cannot be built or the index is out of
// range.
const DISPLAY_MONITOR* DisplayAt(int index)
{
    if (!DisplayTableReady() || index < 0 || index >= GraphicsPlatform.DisplayCount) return nullptr;
    return &GraphicsPlatform.Displays[index];
}

// The selected display, else the primary one; null without a table.
const DISPLAY_MONITOR* CurrentDisplay()
{
    // Checked before DisplayAt, which would otherwise build the table; this lookup never triggers
    // the setup itself.
    if (GraphicsPlatform.Displays == nullptr) return nullptr;
    return DisplayAt(Graphics_Platform_GetTargetMonitor());
}

DISPLAY_MODE DesktopModeOf(const DISPLAY_MONITOR& display)
{
    return DISPLAY_MODE{display.Width, display.Height, display.ColorBitDepth, display.RefreshRate};
}

// The product is widened to 64 bits before multiplying, so large sizes cannot overflow an int.
long long Area(const DISPLAY_MODE& mode)
{
    return static_cast<long long>(mode.Width) * mode.Height;
}

// The largest mode by area (the first of equals), among those of one depth when depth > 0.
const DISPLAY_MODE* LargestMode(const DISPLAY_MONITOR& display, int depth)
{
    const DISPLAY_MODE* best = nullptr;
    for (int i = 0; i < display.ModeCount; i++) {
        const DISPLAY_MODE& mode = display.Modes[i];
        if (depth > 0 && mode.ColorBitDepth != depth) continue;
        // The strict comparison is what keeps the first of equal areas; table order therefore
        // decides between modes that differ only in depth or refresh rate.
        if (best == nullptr || Area(mode) > Area(*best)) best = &mode;
    }
    return best;
}

DISPLAY_MODE LargestModeOfDepth(const DISPLAY_MONITOR* display, int depth)
{
    if (display == nullptr || display->ModeCount == 0) return NO_MODE;
    const DISPLAY_MODE* sameDepth = LargestMode(*display, depth);
    const DISPLAY_MODE* any = LargestMode(*display, 0);
    // Size wins over depth: the mode of the wanted depth is taken only if it is as large as the
    // largest of any depth. With 1280x720 at 16 bits and 1920x1080 at 32 bits, asking for 16
    // returns the 32-bit mode. The second pointer cannot be null here, since an empty mode list
    // has already returned.
    return sameDepth != nullptr && Area(*sameDepth) >= Area(*any) ? *sameDepth : *any;
}

// Mode 2: a mode k times the screen in both directions with the smallest k, preferring the screen's depth and
// refresh rate; false when no mode is a multiple. exact is set when the mode is the screen's own at k = 1.
bool MultipleOfScreen(const DISPLAY_MONITOR* display, DISPLAY_MODE* out, bool* exact)
{
    *exact = false;
    if (display == nullptr) return false;
    const GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    // Three candidates are tracked at once: slot 0 for any multiple, slot 1 for one that also has
    // the screen's depth, slot 2 for one that has the refresh rate as well.
    const DISPLAY_MODE* found[3] = {};
    int factors[3] = {};
    for (int i = 0; i < display->ModeCount; i++) {
        const DISPLAY_MODE& mode = display->Modes[i];
        // The screen size must be nonzero, as it is the divisor;
        // Graphics_SelectFullScreenDisplayMode fills in 640x480 before calling.
        if (mode.Width % g.ScreenWidth != 0 || mode.Height % g.ScreenHeight != 0) continue;
        int k = mode.Width / g.ScreenWidth;
        // Both directions need the same factor. For a 640x480 screen, 1280x960 gives 2 and 2 and
        // is kept, while 1280x480 gives 2 and 1 and is dropped. A factor of 0 comes from a mode of
        // zero width.
        if (k == 0 || mode.Height / g.ScreenHeight != k) continue;
        bool depth = mode.ColorBitDepth == g.ScreenColorBitDepth;
        // A screen refresh rate of 0 means no preference, so a matching depth is then enough for
        // the strictest slot.
        bool rate = depth && (g.ScreenRefreshRate == 0 || mode.RefreshRate == g.ScreenRefreshRate);
        const bool kinds[3] = {true, depth, rate};
        for (int kind = 0; kind < 3; kind++) {
            if (kinds[kind] && (found[kind] == nullptr || k < factors[kind])) {
                found[kind] = &mode;
                factors[kind] = k;
            }
        }
        // Nothing later can beat a factor of 1 in the strictest slot, which is also the first one
        // consulted below.
        if (rate && k == 1) break;
    }
    // The strictest slot wins even with a larger factor: a mode at 3 times the size with the right
    // depth and rate is preferred to one at 1 time with another depth.
    for (int kind = 2; kind >= 0; kind--) {
        if (found[kind] == nullptr) continue;
        *out = *found[kind];
        *exact = kind == 2 && factors[kind] == 1;
        return true;
    }
    return false;
}

// The display size the screen is fitted into in full screen.
void FullScreenDisplaySize(int mode, int* width, int* height)
{
    // Mode 3 is measured against the display mode that was selected for it; the others are
    // measured against the desktop size.
    if (mode == 3) {
        *width = GraphicsState.FullScreenDisplayMode.Width;
        *height = GraphicsState.FullScreenDisplayMode.Height;
        return;
    }
    const DISPLAY_MONITOR* display = CurrentDisplay();
    DISPLAY_MODE desktop = display != nullptr ? DesktopModeOf(*display) : Graphics_Platform_GetDesktopMode();
    *width = desktop.Width;
    *height = desktop.Height;
}

// Mode 2 is left out because it stays in effect only when the display mode equals the screen size,
// where positions need no scaling.
bool ScalesToFit(int mode)
{
    return mode == 0 || mode == 1 || mode == 3;
}

} // namespace

int GetStoredScreenMode(int* width, int* height, int* colorBitDepth)
{
    if (width != nullptr) *width = GraphicsState.ScreenWidth;
    if (height != nullptr) *height = GraphicsState.ScreenHeight;
    if (colorBitDepth != nullptr) *colorBitDepth = GraphicsState.ScreenColorBitDepth;
    return 0;
}

int QueryScreenBitDepth()
{
    return GetScreenBitDepth();
}

// Off the hardware path the format is derived from the software screen image, so the result is
// null until that image has a base.
const COLOR_FORMAT_DESC* Graphics_GetScreenColorInfo()
{
    if (Graphics_HardwarePathUsable()) return Graphics_Platform_GetScreenColorFormat();
    const MEMIMG_SHARED* base = GraphicsState.ScreenImage.Base;
    return base != nullptr ? MemImg_GetColorFormat(base->ColorType, base->UseAlpha, base->UsePalette) : nullptr;
}

// The size is stored twice: as given, so that a 0 can still be recognised as unset, and with 640
// or 480 in place of a 0. The projection gets the second pair and never sees a zero size.
void Graphics_SetMainScreenSize(int width, int height)
{
    GraphicsState.ScreenWidth = width;
    GraphicsState.ScreenHeight = height;
    GraphicsState.ScreenWidthOrDefault = width != 0 ? width : 640;
    GraphicsState.ScreenHeightOrDefault = height != 0 ? height : 480;
    Math_SetProjectionScreenSize(GraphicsState.ScreenWidthOrDefault, GraphicsState.ScreenHeightOrDefault);
}

int EnableSmallScreenEmulation(int flag)
{
    // Refused once the main window exists, so it has to be called before that. Passing 0 clears
    // the flag only; a screen size and filter set by an earlier call stay.
    if (WindowState.MainWindow != nullptr) return -1;
    GraphicsState.Emulate320x240 = flag;
    if (flag == 0) return 0;
    SetScreenMode(320, 240, GraphicsState.ScreenColorBitDepth, GraphicsState.ScreenRefreshRate);
    SetFullScreenFilter(1, 0);
    return 0;
}

int SetDepthBufferSize(int width, int height)
{
    return Graphics_SetDepthBufferFormat(width, height, -1);
}

int SetDepthBufferBitDepth(int bitDepth)
{
    return Graphics_SetDepthBufferFormat(-1, -1, bitDepth);
}

int Graphics_SetDepthBufferFormat(int width, int height, int bitDepth)
{
    return Graphics_Platform_SetupZBuffer(width, height, bitDepth);
}

// Sets both the requested mode and the one in effect, dropping any earlier fallback. Repeating the
// requested mode returns early and leaves a fallback in place.
int SelectFullScreenMode(int mode)
{
    if (GraphicsState.FullScreenResolutionMode == mode) return 0;
    GraphicsState.FullScreenResolutionMode = mode;
    GraphicsState.FullScreenResolutionModeInEffect = mode;
    // Only a window already in full screen has to be restyled and its screen mode changed;
    // otherwise storing the mode is enough.
    if (WindowState.MainWindow != nullptr && WindowState.Settings.WindowMode == 0) {
        Window_ApplyWindowStyle(1);
        Graphics_ChangeScreenMode(-1, -1, -1, 0, -1, 1);
    }
    return 0;
}

int QueryFullScreenMode(int* requested, int* inEffect)
{
    if (requested != nullptr) *requested = GraphicsState.FullScreenResolutionMode;
    if (inEffect != nullptr) *inEffect = GraphicsState.FullScreenResolutionModeInEffect;
    return 0;
}

int Graphics_IsDisplayModeFullScreen()
{
    // Resolution mode 0 does not count, because it keeps the desktop's own display mode.
    return WindowState.Settings.WindowMode == 0 && GraphicsState.FullScreenResolutionModeInEffect != 0 ? 1 : 0;
}

DISPLAY_MODE QueryFullScreenDisplayMode()
{
    if (!Graphics_IsDisplayModeFullScreen()) return NO_MODE;
    // A width of 0 marks that nothing has been selected yet, so the selection runs on first use.
    if (GraphicsState.FullScreenDisplayMode.Width == 0) Graphics_SelectFullScreenDisplayMode();
    return GraphicsState.FullScreenDisplayMode;
}

int SetFullScreenFilter(int filter, int parameter)
{
    GraphicsState.FullScreenScalingFilter = filter;
    GraphicsState.FullScreenScalingParam = parameter;
    return 0;
}

// Falls back along the chain 2, 1, 3, storing the step in FullScreenResolutionModeInEffect while
// the requested mode stays as it was.
int Graphics_SelectFullScreenDisplayMode()
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    if (g.ScreenWidth == 0 || g.ScreenHeight == 0) Graphics_SetMainScreenSize(640, 480);
    bool table = DisplayTableReady();
    // The default image colour type is changed together with the depth, so that both describe
    // 16-bit colour.
    if (g.ScreenColorBitDepth == 0) {
        g.ScreenColorBitDepth = 16;
        MemImg_SetDefaultColorType(MEMIMG_COLOR_R5G6B5);
    }
    const DISPLAY_MONITOR* display = table ? CurrentDisplay() : nullptr;
    // Each pass either chooses a mode or hands over to another resolution mode; four passes reach every mode.
    for (int pass = 0; pass < 4; pass++) {
        int mode = g.FullScreenResolutionModeInEffect;
        bool exact = false;
        if (mode == 0) {
            g.FullScreenDisplayMode = display != nullptr ? DesktopModeOf(*display) : Graphics_Platform_GetDesktopMode();
            return 0;
        }
        if (mode == 1) {
            // The desktop mode serves only if the whole screen fits in it: a 1024x768 screen on an
            // 800x600 desktop moves on to mode 3.
            if (display != nullptr && display->Width >= g.ScreenWidth && display->Height >= g.ScreenHeight) {
                g.FullScreenDisplayMode = DesktopModeOf(*display);
                return 0;
            }
            g.FullScreenResolutionModeInEffect = 3;
        } else if (mode == 2) {
            if (!MultipleOfScreen(display, &g.FullScreenDisplayMode, &exact)) {
                g.FullScreenResolutionModeInEffect = 1;
                continue;
            }
            // An inexact multiple keeps the display mode just found but switches to mode 3, so
            // that the screen is scaled up to it. A 640x480 screen shown in 1280x960 takes this
            // path.
            if (!exact) g.FullScreenResolutionModeInEffect = 3;
            return 0;
        } else if (mode == 3) {
            g.FullScreenDisplayMode = LargestModeOfDepth(display, g.ScreenColorBitDepth);
            return 0;
        } else {
            // An unknown mode leaves the stored display mode untouched.
            return 0;
        }
    }
    return 0;
}

// Fits the screen into the display with its proportions kept and centres it, leaving bars on two
// sides where the shapes differ. Outside modes 0, 1 and 3 the stored rectangle is left alone.
int Graphics_UpdateFullScreenScaleRect()
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    int mode = g.FullScreenResolutionModeInEffect;
    if (!ScalesToFit(mode)) return 0;
    int displayWidth = 0, displayHeight = 0;
    FullScreenDisplaySize(mode, &displayWidth, &displayHeight);
    if (g.ScreenWidth == 0) g.ScreenWidth = 640;
    if (g.ScreenHeight == 0) g.ScreenHeight = 480;
    // Full height is tried first. A 640x480 screen on 1920x1080 gives a width of 1440, so left is
    // 240 and the rectangle runs from 240 to 1680.
    int w = displayHeight * g.ScreenWidth / g.ScreenHeight, h = displayHeight;
    // Too wide, so the width is the limit instead: a 1920x1080 screen on 1280x1024 would need
    // 1820, and becomes 1280x720 with top at 152.
    if (w >= displayWidth) {
        w = displayWidth;
        h = displayWidth * g.ScreenHeight / g.ScreenWidth;
    }
    int left = (displayWidth - w) / 2, top = (displayHeight - h) / 2;
    g.FullScreenScaleRect = RECT{left, top, left + w, top + h};
    return 0;
}

int Graphics_DisplayToScreenPos(int x, int y, int* outX, int* outY)
{
    // Makes the position relative to the display's own corner, since the scale rectangle starts
    // from 0,0 there.
    x -= GraphicsState.FullScreenDisplayRect.left;
    y -= GraphicsState.FullScreenDisplayRect.top;
    int mode = GraphicsState.FullScreenResolutionModeInEffect;
    if (mode == 2) {
        *outX = x;
        *outY = y;
        return 0;
    }
    if (!ScalesToFit(mode)) return 0;
    // Recomputed on each scaled conversion, so the result follows the current screen and display
    // sizes. With the rectangle from 240 to 1680 and a 640-wide screen, x = 960 becomes 720 * 640
    // / 1440 = 320. Positions on the bars are not clamped: x = 0 gives -106.
    Graphics_UpdateFullScreenScaleRect();
    const RECT& r = GraphicsState.FullScreenScaleRect;
    // An empty rectangle would divide by zero; the outputs are then left unwritten although the
    // result is 0.
    if (r.right == r.left || r.bottom == r.top) return 0;
    *outX = (x - r.left) * GraphicsState.ScreenWidth / (r.right - r.left);
    *outY = (y - r.top) * GraphicsState.ScreenHeight / (r.bottom - r.top);
    return 0;
}

int Graphics_ScreenToDisplayPos(int x, int y, int* outX, int* outY)
{
    int mode = GraphicsState.FullScreenResolutionModeInEffect;
    if (mode == 2) {
        *outX = x;
        *outY = y;
        return 0;
    }
    if (!ScalesToFit(mode) || GraphicsState.ScreenWidth == 0 || GraphicsState.ScreenHeight == 0) return 0;
    // Uses the rectangle as last computed, without refreshing it: 320 on a 640-wide screen becomes
    // 320 * 1440 / 640 + 240 = 960.
    const RECT& r = GraphicsState.FullScreenScaleRect;
    *outX = x * (r.right - r.left) / GraphicsState.ScreenWidth + r.left;
    *outY = y * (r.bottom - r.top) / GraphicsState.ScreenHeight + r.top;
    return 0;
}

int CountDisplays()
{
    return DisplayTableReady() ? GraphicsPlatform.DisplayCount : -1;
}

int DescribeDisplay(int index, int* x, int* y, int* width, int* height, int* isPrimary, int* refreshRate)
{
    const DISPLAY_MONITOR* display = DisplayAt(index);
    if (display == nullptr) return -1;
    if (x != nullptr) *x = display->Left;
    if (y != nullptr) *y = display->Top;
    // The size comes from the edges of the display's rectangle, not from the Width and Height
    // fields that the desktop mode uses.
    if (width != nullptr) *width = display->Right - display->Left;
    if (height != nullptr) *height = display->Bottom - display->Top;
    if (isPrimary != nullptr) *isPrimary = display->IsPrimary;
    if (refreshRate != nullptr) *refreshRate = display->RefreshRate;
    return 0;
}

int CountDisplayModes(int index)
{
    const DISPLAY_MONITOR* display = DisplayAt(index);
    return display != nullptr ? display->ModeCount : -1;
}

DISPLAY_MODE QueryDisplayModeAt(int modeIndex, int index)
{
    const DISPLAY_MONITOR* display = DisplayAt(index);
    // Failure is reported as a mode with -1 in its four fields, not through a return code.
    if (display == nullptr || modeIndex < 0 || modeIndex >= display->ModeCount) return NO_MODE;
    return display->Modes[modeIndex];
}

int QueryLargestDisplayMode(int* width, int* height, int index)
{
    const DISPLAY_MONITOR* display = DisplayAt(index);
    if (display == nullptr) return -1;
    const DISPLAY_MODE* largest = LargestMode(*display, 0);
    // A display with an empty mode list still succeeds, with a size of 0 by 0.
    if (width != nullptr) *width = largest != nullptr ? largest->Width : 0;
    if (height != nullptr) *height = largest != nullptr ? largest->Height : 0;
    return 0;
}

// A negative index picks the display under the mouse cursor; the choice counts from the next device creation.
int SelectDisplay(int index)
{
    if (!DisplayTableReady()) return -1;
    if (index < 0) {
        POINT cursor = Graphics_Platform_GetCursorPosition();
        for (int i = 0; i < GraphicsPlatform.DisplayCount; i++) {
            const DISPLAY_MONITOR& d = GraphicsPlatform.Displays[i];
            // Right and bottom edges are exclusive, so a cursor on the border between two
            // adjoining displays belongs to just one of them.
            if (cursor.x >= d.Left && cursor.x < d.Right && cursor.y >= d.Top && cursor.y < d.Bottom) {
                index = i;
                break;
            }
        }
    }
    // Also catches a cursor that lies on no display, as the index is then still negative; the
    // earlier choice stays in force.
    if (index < 0 || index >= GraphicsPlatform.DisplayCount) return -1;
    GraphicsPlatform.DisplaySelected = 1;
    GraphicsPlatform.SelectedDisplayIndex = index;
    return 0;
}

int SelectDisplayByIndex(int index)
{
    return SelectDisplay(index);
}

int GetDisplayRefreshRate()
{
    return Graphics_Platform_GetDisplayRefreshRate();
}

} // namespace Harvo
