// Services of other modules that the menu, tool bar, window shape and resource
// modules call, declared as their owners give them; HvInterimSys.cpp holds
// minimal bodies until those modules land. A body that cannot do the real work
// returns the failure value.
#pragma once

#include "HvCommon.h"

namespace Harvo {

// ---- Character codes: the narrow and wide codes of the settings, one character.
int CharCode_GetCharCode();
int CharCode_GetWCharCode();
uint32_t CharCode_ConvertChar(uint32_t value, int sourceCode, int destinationCode);

// ---- Asynchronous loader: a call handed to the main thread.
struct ASYNC_MAIN_THREAD_CALL;
typedef int (*ASYNC_MAIN_THREAD_CALLBACK)(ASYNC_MAIN_THREAD_CALL* call);

struct ASYNC_MAIN_THREAD_CALL {
    ASYNC_MAIN_THREAD_CALLBACK Callback;
    int SlotIndex;
    int Result;
    intptr_t Data[8];
};

int AsyncLoad_RunOnMainThread(ASYNC_MAIN_THREAD_CALL* call);

// ---- Image records and the image module.
struct COLOR_FORMAT_DESC {
    int ColorBitDepth;
    int PixelByte;
    int RedWidth, GreenWidth, BlueWidth, AlphaWidth;
    int RedShift, GreenShift, BlueShift, AlphaShift;
    uint32_t RedMask, GreenMask, BlueMask, AlphaMask, NoneMask;
    int MaxPaletteNo;
    uint32_t Palette[256];
};

struct BASEIMAGE {
    COLOR_FORMAT_DESC ColorData;
    int Width;
    int Height;
    int Pitch;
    void* GraphData;
    int MipMapCount;
    int GraphDataCount;
};

int BaseImage_CreateXRGB8(int width, int height, BASEIMAGE* out);
int BaseImage_CopyTo(int x, int y, const BASEIMAGE* source, BASEIMAGE* destination);
uint32_t BaseImage_PackColor(const COLOR_FORMAT_DESC* format, int red, int green, int blue, int alpha);
int BaseImage_Free(BASEIMAGE* image);
int BaseImage_FreeLoaded(BASEIMAGE* image);
int BaseImage_MakeSubView(const BASEIMAGE* image, int x1, int y1, int x2, int y2, BASEIMAGE* out);
void BaseImage_DescribeARGB8(COLOR_FORMAT_DESC* format);
void BaseImage_DescribeXRGB8(COLOR_FORMAT_DESC* format);
int BaseImage_ConvertBlt(void* destination, int destinationPitch, const COLOR_FORMAT_DESC* destinationFormat,
                         const void* source, int sourcePitch, const COLOR_FORMAT_DESC* sourceFormat,
                         const void* alphaSource, int alphaPitch, const COLOR_FORMAT_DESC* alphaFormat,
                         POINT destinationPoint, const RECT* sourceRect, int flag0, int keyToAlpha, int key,
                         int flag3, int zeroColour, int alphaFromRed, int skipKey, int flag7);
// Decodes an image file (name) or a memory image (memory, size) as colour with alpha; negative on failure.
int BaseImage_LoadColorAlphaW(const wchar_t* fileName, const void* memory, size_t memorySize, BASEIMAGE* out);
HBITMAP BaseImage_CreateDIBFromFileW(const wchar_t* fileName, int upsideDown, const BASEIMAGE* source);
HBITMAP CreateDIBGraph(const BITMAPINFOHEADER* header, const void* rows, int flag, const BASEIMAGE* source);

// ---- Graphics core and platform layer.
int CaptureDrawTargetToBaseImage(int x1, int y1, int x2, int y2, BASEIMAGE* destination);
int Graphics_CreateGraphFromBaseImages(const BASEIMAGE* colour, const BASEIMAGE* alpha, int textureFlag,
                                       int asyncFlag);
int DisposeGraph(int graph, int ignored);
// The transparent (colour-key) colour as 0x00RRGGBB.
uint32_t Graphics_GetTransparentColor();
void Graphics_Platform_SetDialogBoxMode(int flag);

// ---- Input.
int GetMouseCursorPosition(int* x, int* y);
int Input_ConvertDikToVirtualKey(int keyCode);

// ---- Window settings of the window mode, size, cursor and settings modules.
int Window_ApplyWindowStyle(int centre);
void Window_SetNoActivateOnApply(int flag);
int SelectWindowStyle(int style);
int Window_GetStyleNumber();
int Window_FitSize();
int SetCursorVisible(int show);
int Window_GetCursorDisplaySetting();
int SetResourceModule(HMODULE module);
// The module resources are read from: the one set, else the program's own.
HMODULE Window_GetResourceModule();
HWND Window_GetOutputHWND();

} // namespace Harvo
