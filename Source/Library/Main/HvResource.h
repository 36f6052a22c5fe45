// Program resources (found, loaded and locked in the resource module; bitmap
// resources split into an info block and pixel rows) and the image the window
// shows while the application is inactive.
#pragma once

#include "HvCommon.h"
#include "HvASyncLoad.h"
#include "HvChar.h"
#include "HvGraphics.h"
#include "HvInput.h"
#include "HvWindow.h"
#include "../Public/HarvoWindow.h"

namespace Harvo {

struct RESOURCE_STATE {
    BASEIMAGE InactiveImage;
    int InactiveGraph;
    // 1 while the inactive-window image is being drawn (presents then go through).
    int DrawingInactiveImage;
};

extern RESOURCE_STATE ResourceState;

// 0 with the locked data and its size; -1 when missing, empty or not loadable.
int Window_LoadResourceData(const wchar_t* name, const wchar_t* type, void** data, size_t* size);
// 0 with an info block and a pixel block that the caller frees with Memory_Free; -1 on failure.
int Window_LoadBitmapResource(int id, BITMAPINFO** info, void** pixels);
// The body of the above on the resource's bytes: every part is checked against size.
int Window_SplitBitmapResource(const void* data, size_t size, BITMAPINFO** info, void** pixels);
int Window_SetInactiveImage(const wchar_t* fileName, const void* memory, size_t size);
// Shows the inactive-window image over the screen while the application is
// paused: 0 (also while the library shuts down), -1 without an image.
int Window_DrawInactiveImage();
// Window shut-down: frees the inactive-window image and deletes its graph.
void Window_ReleaseInactiveImage();
// While the application is inactive and shows its pause image, only the drawing of that image is presented.
bool Window_PresentAllowed();

} // namespace Harvo
