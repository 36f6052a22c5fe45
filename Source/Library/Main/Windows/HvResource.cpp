// Program resources: finding, loading and locking a resource of the resource
// module, splitting a bitmap resource into its info block and rows, and the
// inactive-window image with its graph. Owns RESOURCE_STATE.
// Calls: HvWinAPIWrap, HvWindowSettings, ../HvBaseImage, ../HvBaseImageLoad,
// ../HvDrawGraph, ../HvGraphics, ../HvGraphicsDraw2D, ../HvGraphicsGraph,
// ../HvGraphicsGraphCopy, ../HvGraphicsGraphCreate, ../HvGraphicsGraphFormat,
// ../HvGraphicsPixel, ../HvGraphicsScreen, ../HvGraphicsState; reads the
// records of HvWindow, ../HvSystem.
#include "../HvResource.h"

#include "../HvGraphicsGraph.h"
#include "../HvMemory.h"
#include "../HvSystem.h"
#include "../HvWindow.h"
#include "Harvo.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

#include <climits>
#include <cstring>

namespace Harvo {

namespace {

// Fetches resources, copies bitmap resources into separate header and row blocks, and keeps a
// picture to show while the window is inactive. The public calls convert their text and end in the
// Window_ functions. The picture lives in ResourceState as a base image and a graph made from it;
// a non-null GraphData is the sign that there is one, and the graph can be made again from the
// image. Window_PresentAllowed reads the same record to hold back ordinary presents while the
// picture stands.
const size_t BITMAP_HEADER_BYTES = 40;
const size_t BITMAP_MASKS_BYTES = 12;
const int64_t BITMAP_SIDE_MAX = 0x10000;

// The outputs are written only when all the steps succeed. A resource that was not found arrives
// as a null handle and ends at the first test, so callers pass the FindResourceW result straight
// in. The locked memory belongs to the module and must not be freed.
int LoadLocked(HRSRC found, HMODULE module, void** data, size_t* size)
{
    if (found == nullptr) return -1;
    DWORD bytes = WinAPI.SizeofResource(module, found);
    if (bytes == 0) return -1;
    HGLOBAL loaded = WinAPI.LoadResource(module, found);
    if (loaded == nullptr) return -1;
    void* locked = WinAPI.LockResource(loaded);
    if (locked == nullptr) return -1;
    *data = locked;
    *size = bytes;
    return 0;
}

} // namespace

RESOURCE_STATE ResourceState;

int Window_LoadResourceData(const wchar_t* name, const wchar_t* type, void** data, size_t* size)
{
    WinAPI_EnsureLoaded();
    HMODULE module = Window_GetResourceModule();
    void* locked = nullptr;
    size_t bytes = 0;
    if (LoadLocked(WinAPI.FindResourceW(module, name, type), module, &locked, &bytes) != 0) return -1;
    // Either output may be null, for instance to ask just whether the resource exists.
    if (data != nullptr) *data = locked;
    if (size != nullptr) *size = bytes;
    return 0;
}

// Both blocks are new allocations which the caller has to release; on -1 nothing stays allocated
// and the outputs are untouched. The data must begin with the info header itself, with no bitmap
// file header in front.
int Window_SplitBitmapResource(const void* data, size_t size, BITMAPINFO** info, void** pixels)
{
    if (data == nullptr || size < BITMAP_HEADER_BYTES) return -1;
    BITMAPINFOHEADER header;
    memcpy(&header, data, BITMAP_HEADER_BYTES);
    int64_t width = header.biWidth;
    // Widened before the sign change, as the negated lowest int does not fit an int. A negative
    // height marks rows stored top-down; the header is copied unchanged, so the sign survives in
    // the info block.
    int64_t height = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
    int bits = header.biBitCount;
    if (width <= 0 || height == 0 || width > BITMAP_SIDE_MAX || height > BITMAP_SIDE_MAX || bits <= 0 || bits > 32) {
        return -1;
    }
    size_t colours = 0;
    // Without a table or masks the block is still 44 bytes, a BITMAPINFO with its one colour
    // entry, which stays zero.
    size_t infoBytes = BITMAP_HEADER_BYTES + 4;
    if (bits <= 8) {
        // Four bytes for each of 2^bits entries: 8 bits give 1024 bytes, so the rows start at
        // 1064.
        colours = static_cast<size_t>(4) << bits;
        infoBytes = BITMAP_HEADER_BYTES + colours;
    } else if (header.biCompression == BI_BITFIELDS) {
        colours = BITMAP_MASKS_BYTES;
        infoBytes = BITMAP_HEADER_BYTES + colours;
    }
    // Rows are padded to whole 32-bit units: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3
    // units, 12 bytes.
    size_t rowBytes = static_cast<size_t>(((width * bits + 31) / 32) * 4);
    size_t pixelBytes = rowBytes * static_cast<size_t>(height);
    size_t rowsAt = BITMAP_HEADER_BYTES + colours;
    // The order of the tests matters: size - rowsAt is unsigned and would wrap to a huge number if
    // the table ran past the end.
    if (rowsAt > size || pixelBytes > size - rowsAt) return -1;

    BITMAPINFO* block = static_cast<BITMAPINFO*>(Memory_AllocZero(infoBytes, HV_HERE));
    void* rows = Memory_Alloc(pixelBytes, HV_HERE);
    if (block == nullptr || rows == nullptr) {
        if (block != nullptr) Memory_Free(block);
        if (rows != nullptr) Memory_Free(rows);
        return -1;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    memcpy(block, bytes, BITMAP_HEADER_BYTES);
    memcpy(reinterpret_cast<uint8_t*>(block) + BITMAP_HEADER_BYTES, bytes + BITMAP_HEADER_BYTES, colours);
    memcpy(rows, bytes + rowsAt, pixelBytes);
    *info = block;
    *pixels = rows;
    return 0;
}

int Window_LoadBitmapResource(int id, BITMAPINFO** info, void** pixels)
{
    WinAPI_EnsureLoaded();
    HMODULE module = Window_GetResourceModule();
    HRSRC found = WinAPI.FindResourceW(module, MAKEINTRESOURCEW(id & 0xFFFF), MAKEINTRESOURCEW(2));
    void* data = nullptr;
    size_t size = 0;
    if (LoadLocked(found, module, &data, &size) != 0) return -1;
    return Window_SplitBitmapResource(data, size, info, pixels);
}

int Window_SetInactiveImage(const wchar_t* fileName, const void* memory, size_t size)
{
    if (fileName == nullptr && memory == nullptr) return 0;
    if (WindowState.MainWindow == nullptr) return 0;
    BASEIMAGE image;
    memset(&image, 0, sizeof(image));
    if (fileName == nullptr && size > INT_MAX) return -1;
    int decoded = fileName != nullptr
                      ? BaseImage_LoadColorAlphaW(fileName, nullptr, 0, 0, nullptr, 0, 0, &image, nullptr, 0, 0)
                      : BaseImage_LoadColorAlphaW(nullptr, memory, static_cast<int>(size), 1, nullptr, 0, 0, &image,
                                                  nullptr, 0, 0);
    if (decoded < 0) return -1;
    // The old image goes only after the new one has been decoded, so a file that cannot be read
    // leaves the current one in place.
    Window_ReleaseInactiveImage();
    // The plain copy hands the decoded data over to ResourceState, so the local image is not
    // freed.
    ResourceState.InactiveImage = image;
    // A failure here is not reported; Window_DrawInactiveImage tries again when the graph has no
    // record.
    ResourceState.InactiveGraph = Graphics_CreateGraphFromBaseImages(&ResourceState.InactiveImage, nullptr, 1, 0);
    return 0;
}

void Window_ReleaseInactiveImage()
{
    if (ResourceState.InactiveImage.GraphData == nullptr) return;
    BaseImage_FreeLoaded(&ResourceState.InactiveImage);
    DisposeGraph(ResourceState.InactiveGraph, 0);
    memset(&ResourceState.InactiveImage, 0, sizeof(ResourceState.InactiveImage));
    ResourceState.InactiveGraph = -1;
}

namespace {

// Draws the inactive-window image over the screen, presents, and puts the
// screen back as it was; the image is stretched when its size is not the screen's.
int PaintInactiveImageOverScreen(int screenWidth, int screenHeight)
{
    GRAPH_SETUP_PARAM param;
    Graphics_InitGraphSetupParams(&param, 32, 0, 0);
    int saved = Graphics_CreateEmptyGraph(&param, screenWidth, screenHeight, 0, 0, 0, 0, 0);
    if (saved < 0) return -1;
    // Keeps the current picture, because the image is drawn over it and the frame is put back
    // after the present.
    CaptureDrawTargetToGraph(0, 0, screenWidth, screenHeight, saved);
    int width = 0, height = 0;
    QueryGraphSize(ResourceState.InactiveGraph, &width, &height);
    if (width == screenWidth && height == screenHeight) {
        RenderGraph(0, 0, ResourceState.InactiveGraph, 0);
    } else {
        RenderGraphStretched(0, 0, screenWidth, screenHeight, ResourceState.InactiveGraph, 0);
    }
    RepaintScreen();
    RenderGraph(0, 0, saved, 0);
    DisposeGraph(saved, 0);
    return 0;
}

} // namespace

int Window_DrawInactiveImage()
{
    if (!SystemFlags.Started || GraphicsState.ShuttingDown) return 0;
    if (ResourceState.InactiveImage.GraphData == nullptr) return -1;
    WINDOW_SETTINGS& settings = WindowState.Settings;
    int runInBackground = settings.RunInBackground;
    // Both ways out below put the saved value back; a new return has to do the same.
    settings.RunInBackground = 1;
    if (Graphics_GetGraphRecord(ResourceState.InactiveGraph, 0) == nullptr) {
        ResourceState.InactiveGraph = Graphics_CreateGraphFromBaseImages(&ResourceState.InactiveImage, nullptr, 1, 0);
        if (ResourceState.InactiveGraph < 0) {
            settings.RunInBackground = runInBackground;
            return -1;
        }
    }
    // Makes Window_PresentAllowed answer true although the window is inactive and an image is set.
    ResourceState.DrawingInactiveImage = 1;
    DRAW_SETTINGS_SNAPSHOT snapshot;
    Graphics_CaptureScreenDrawSettings(&snapshot);
    SetDrawTargetScreen(-2);
    SetDrawSamplingMode(1);
    EnablePresentVSync(0);
    int screenWidth = 0, screenHeight = 0;
    GetMainScreenSize(&screenWidth, &screenHeight);
    int result = PaintInactiveImageOverScreen(screenWidth, screenHeight);
    // Reached whether or not the painting succeeded, so the draw settings, RunInBackground and the
    // flag go back in both cases.
    Graphics_ApplyScreenDrawSettings(&snapshot);
    settings.RunInBackground = runInBackground;
    ResourceState.DrawingInactiveImage = 0;
    return result;
}

// Refuses in one case: the window is inactive, an image is set and it is not being drawn at the
// moment.
bool Window_PresentAllowed()
{
    return WindowState.Active || ResourceState.DrawingInactiveImage || ResourceState.InactiveImage.GraphData == nullptr;
}

// Integer identifiers (pointer values up to 0xFFFF) pass unconverted.
int LocateProgramResource(const char* name, const char* type, void** data, size_t* size)
{
    // Declared at this level because the argument pointers refer to their text until the last call
    // returns.
    APP_TEXT_W wideName;
    APP_TEXT_W wideType;
    const wchar_t* nameArgument = reinterpret_cast<const wchar_t*>(name);
    const wchar_t* typeArgument = reinterpret_cast<const wchar_t*>(type);
    if (reinterpret_cast<uintptr_t>(name) > 0xFFFF) {
        if (wideName.Convert(name, APP_TEXT_TO_TERMINATOR) != 0) return -1;
        nameArgument = wideName.Text;
    }
    if (reinterpret_cast<uintptr_t>(type) > 0xFFFF) {
        if (wideType.Convert(type, APP_TEXT_TO_TERMINATOR) != 0) return -1;
        typeArgument = wideType.Text;
    }
    return Window_LoadResourceData(nameArgument, typeArgument, data, size);
}

int LocateProgramResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength, void** data,
                             size_t* size)
{
    // Integer identifiers do not work here: both arguments are read as text of the given length.
    if (name == nullptr || type == nullptr) return -1;
    APP_TEXT_W wideName;
    APP_TEXT_W wideType;
    if (wideName.Convert(name, nameLength) != 0 || wideType.Convert(type, typeLength) != 0) return -1;
    return Window_LoadResourceData(wideName.Text, wideType.Text, data, size);
}

int SetInactiveImageFromFile(const char* fileName)
{
    return SetInactiveImageFromFileLen(fileName, APP_TEXT_TO_TERMINATOR);
}

int SetInactiveImageFromFileLen(const char* fileName, size_t fileNameLength)
{
    APP_TEXT_W wide;
    if (wide.Convert(fileName, fileNameLength) != 0) return -1;
    return Window_SetInactiveImage(wide.Text, nullptr, 0);
}

int SetInactiveImageFromFileW(const wchar_t* fileName)
{
    return Window_SetInactiveImage(fileName, nullptr, 0);
}

int SetInactiveImageFromMemory(const void* image, size_t size)
{
    return Window_SetInactiveImage(nullptr, image, size);
}

} // namespace Harvo
