// Soft images: the handle type 2 "SoftImage" and its check, creation by pixel
// format, queries and palettes, the pixel and image operations (each handed to
// the image module), the layered-window display, loading from files and memory
// (at once or on a loader thread) and saving. Owns the module's started mark.
// Calls: HvASyncLoad, HvBaseImage, HvBaseImageBmp, HvBaseImageCopy,
// HvBaseImageDds, HvBaseImageDraw, HvBaseImageJpeg, HvBaseImageLoad,
// HvBaseImagePixel, HvBaseImagePng, HvDrawGraphUtil, HvGraphicsPixel, HvHandle,
// HvPath, HvSystem, Windows/HvBaseImageWin, Windows/HvWindow,
// Windows/HvWindowShape.
#include "HvSoftImage.h"
#include "HvASyncLoad.h"
#include "HvCharName.h"
#include "HvDraw.h"
#include "HvFile.h"
#include "Public/HarvoDraw.h"
#include "HvGraphics.h"
#include "HvSystem.h"
#include "HvWindow.h"
#include "HvWindowShape.h"

#include <cstring>

namespace Harvo {

namespace {

// Counted in wchar_t units, not bytes.
const int FULL_PATH_UNITS = 1024;

struct SOFT_IMAGE_MODULE {
    // Set by SoftImage_Initialize and cleared by SoftImage_Terminate; each returns -1 when the
    // mark shows its work is already done.
    int Initialized;
};

SOFT_IMAGE_MODULE SoftImageModule;

// Looks the handle up without waiting for a pending load and without looking at LoadResult. The
// loader thread needs this form: through SoftImage_GetRecord it would wait for the very request it
// is running.
SOFT_IMAGE_RECORD* RecordNoWait(int handle)
{
    if (!Handle_HasType(handle, HANDLE_TYPE_SOFTIMAGE)) return nullptr;
    return reinterpret_cast<SOFT_IMAGE_RECORD*>(Handle_IsValid(handle));
}

// May block, since SoftImage_GetRecord waits for a pending load. The pointer leads into the
// handle's own record, so it must not be kept beyond the life of the handle.
BASEIMAGE* ImageOf(int handle)
{
    SOFT_IMAGE_RECORD* record = SoftImage_GetRecord(handle);
    return record != nullptr ? &record->Image : nullptr;
}

// Runs an image operation on a checked soft image; -1 for a bad handle.
template <typename OP>
int WithImage(int handle, OP op)
{
    // The operation's own result is passed on, so -1 can mean a bad handle or a failure reported
    // by the operation.
    BASEIMAGE* image = ImageOf(handle);
    return image != nullptr ? op(image) : -1;
}

// The same for two soft images, the source checked first.
template <typename OP>
int WithImages(int source, int destination, OP op)
{
    // When the source is bad the destination is not looked up, so a load still pending on the
    // destination is not waited for.
    BASEIMAGE* from = ImageOf(source);
    if (from == nullptr) return -1;
    BASEIMAGE* to = ImageOf(destination);
    return to != nullptr ? op(from, to) : -1;
}

// The shape shared by the creators that need nothing beyond a size. Those with a further argument,
// such as a palette flag or a format, go to CreateWith through a lambda of their own.
typedef int (*IMAGE_CREATOR)(int width, int height, BASEIMAGE* image);

// A new soft image whose picture the creator describes and allocates; no handle is left behind on failure.
template <typename CREATE>
int CreateWith(CREATE create)
{
    int handle = Handle_Create(HANDLE_TYPE_SOFTIMAGE, 0, -1);
    if (handle == -1) return -1;
    // The handle was made a moment ago and has no load queued, so there is nothing to wait for.
    SOFT_IMAGE_RECORD* record = RecordNoWait(handle);
    // A creator reports failure with a negative value. The handle is then deleted here, so callers
    // see either a handle with a picture or -1.
    if (record == nullptr || create(&record->Image) < 0) {
        Handle_Delete(handle);
        return -1;
    }
    return handle;
}

int CreateByFormat(int width, int height, IMAGE_CREATOR creator)
{
    // Capturing by reference is enough, because CreateWith runs the lambda before it returns.
    return CreateWith([&](BASEIMAGE* image) { return creator(width, height, image); });
}

// ---- Loading ----------------------------------------------------------------------

bool IsPlainMasked(const COLOR_FORMAT_DESC& f)
{
    // Tests the layout shared by the ARGB8 and XRGB8 families: four bytes a pixel, no palette,
    // red, green and blue in the lower three bytes. The top byte is left out on purpose, as its
    // use is what tells the two families apart; InFamilyFormat checks it.
    return f.FormatKind == 0 && f.ChannelNum == 0 && f.ChannelBitDepth == 0 && f.FloatTypeFlag == 0 &&
           f.ColorBitDepth == 32 && f.PixelByte == 4 && f.MaxPaletteNo == 0 && f.RedMask == 0x00FF0000 &&
           f.GreenMask == 0x0000FF00 && f.BlueMask == 0x000000FF;
}

// True when the decoded picture is already in the family's format.
bool InFamilyFormat(const COLOR_FORMAT_DESC& f, SOFT_IMAGE_FAMILY family)
{
    // The decoded family takes the picture as the decoder left it, so SoftImage_LoadPicture does
    // no conversion for it.
    if (family == SOFT_IMAGE_FAMILY_DECODED) return true;
    if (!IsPlainMasked(f)) return false;
    // The top byte must be declared as alpha here and as unused for XRGB8. A 32-bit picture
    // without alpha is therefore converted when ARGB8 is asked for, although its colour bytes
    // already lie in the right places.
    if (family == SOFT_IMAGE_FAMILY_ARGB8) return f.NoneMask == 0 && f.AlphaMask == 0xFF000000;
    return f.NoneMask == 0xFF000000 && f.AlphaMask == 0;
}

// The last step of both loader requests, for success and failure alike. The order matters: result
// stored, load finished, failed handle deleted.
void StoreResultAndFinish(int handle, int result)
{
    // The load still counts as pending here, so the waiting lookup cannot be used.
    SOFT_IMAGE_RECORD* record = RecordNoWait(handle);
    if (record != nullptr) {
        // A failed picture is emptied and marked before the handle counts as loaded;
        // the record check then treats the handle as gone until it is deleted.
        if (result < 0) BaseImage_Free(&record->Image);
        record->Header.LoadResult = result;
    }
    // Reached also when the record was not found or the load failed, so that no path leaves the
    // load unfinished. Deleting comes after it, since finishing still needs the handle.
    Handle_FinishPendingAsyncLoad(handle);
    if (result < 0) Handle_Delete(handle);
}

// The family is a template argument because the callback receives nothing but the request. Each
// family thus has a callback of its own and the family need not be packed with the parameters.
template <SOFT_IMAGE_FAMILY FAMILY>
void LoadFromFileRequest(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    size_t size = 0;
    // The values come back in the order in which ReadBody packed them: parameter block, handle,
    // full path. A change on one side has to be made on the other as well.
    const void* param = AsyncLoad_GetBlock(area, &cursor, &size);
    int handle = AsyncLoad_GetInt(area, &cursor);
    const wchar_t* name = AsyncLoad_GetStringW(area, &cursor);
    // A block of another size is not read as load parameters. It counts as a failed load, so the
    // handle is still finished and deleted below.
    int result = size == sizeof(BASEIMAGE_LOAD_PARAM)
                     ? SoftImage_LoadPicture(handle, static_cast<const BASEIMAGE_LOAD_PARAM*>(param), name, nullptr,
                                             0, 1, FAMILY)
                     : -1;
    StoreResultAndFinish(handle, result);
}

template <SOFT_IMAGE_FAMILY FAMILY>
void LoadFromMemoryRequest(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    size_t size = 0;
    // Same rule as for files, with the order parameter block, handle, image pointer, image size.
    const void* param = AsyncLoad_GetBlock(area, &cursor, &size);
    int handle = AsyncLoad_GetInt(area, &cursor);
    const void* image = AsyncLoad_GetPointer(area, &cursor);
    int imageSize = AsyncLoad_GetInt(area, &cursor);
    // The null file name makes SoftImage_LoadPicture take the memory route; the 1 tells it that it
    // runs inside the request.
    int result = size == sizeof(BASEIMAGE_LOAD_PARAM)
                     ? SoftImage_LoadPicture(handle, static_cast<const BASEIMAGE_LOAD_PARAM*>(param), nullptr, image,
                                             imageSize, 1, FAMILY)
                     : -1;
    StoreResultAndFinish(handle, result);
}

// Queues the load through the handle module, which counts the pending load under the type lock
// before the request can run, so that a fast loader still finishes it.
template <typename PACK>
int QueueLoad(int handle, ASYNC_LOAD_CALLBACK callback, PACK pack)
{
    // On success the handle is returned while its picture may still be loading. Calls that go
    // through SoftImage_GetRecord wait for it, so the caller can use the handle right away.
    if (Handle_QueueAsyncRequest(handle, callback, pack) == 0) return handle;
    // Nothing was queued, so no loader thread will delete this handle; it has to go here.
    DisposeSoftImage(handle);
    return -1;
}

// The body every load form ends in: a file name, or a memory image. A null image is refused by the
// decoder, so on a loader thread it fails like any other damaged image.
int ReadBody(const wchar_t* fileName, const void* image, int size, bool fromMemory, int async,
             SOFT_IMAGE_FAMILY family, ASYNC_LOAD_CALLBACK fileRequest, ASYNC_LOAD_CALLBACK memoryRequest)
{
    // While the main window is inactive the load is held back, before any handle exists. Calls
    // made from inside event processing skip the wait.
    if (!WindowState.Active && !WindowState.InsideEventProcessing) Window_WaitWhileInactive();
    int handle = Handle_Create(HANDLE_TYPE_SOFTIMAGE, 0, -1);
    if (handle == -1) return -1;
    BASEIMAGE_LOAD_PARAM param;
    BaseImage_InitLoadParam(&param, 0);
    if (!async) {
        // The load runs on the calling thread with the request flag at 0. SoftImage_LoadPicture
        // leaves the handle in place when it fails, so it is disposed of here.
        if (SoftImage_LoadPicture(handle, &param, fileName, image, size, 0, family) >= 0) return handle;
        DisposeSoftImage(handle);
        return -1;
    }
    // The flag decides, not the pointer: a null memory image must still take the memory request
    // and fail there.
    if (fromMemory) {
        // The lambda refers to locals of this function, so the packing has to be done before
        // QueueLoad returns.
        return QueueLoad(handle, memoryRequest, [&](uint8_t* area, int* cursor) {
            // This order is the one LoadFromMemoryRequest reads in.
            AsyncLoad_PutBlock(area, cursor, &param, sizeof(param));
            AsyncLoad_PutInt(area, cursor, handle);
            AsyncLoad_PutPointer(area, cursor, image);
            AsyncLoad_PutInt(area, cursor, size);
        });
    }
    wchar_t fullPath[FULL_PATH_UNITS];
    // Resolved on the calling thread, before queuing, so the loader thread does not depend on the
    // current directory at the time it runs. The size is given in bytes, hence sizeof and not
    // FULL_PATH_UNITS.
    File_MakeAbsolutePathW(fileName, fullPath, sizeof(fullPath), nullptr);
    return QueueLoad(handle, fileRequest, [&](uint8_t* area, int* cursor) {
        // This order is the one LoadFromFileRequest reads in. The path goes in as a string,
        // because the buffer above is gone once this function returns.
        AsyncLoad_PutBlock(area, cursor, &param, sizeof(param));
        AsyncLoad_PutInt(area, cursor, handle);
        AsyncLoad_PutStringW(area, cursor, fullPath);
    });
}

// Binds both callbacks to one family, so that the family used at once and the one used on the
// loader thread cannot differ.
template <SOFT_IMAGE_FAMILY FAMILY>
int ReadFileBody(const wchar_t* fileName, int async)
{
    return ReadBody(fileName, nullptr, 0, false, async, FAMILY, LoadFromFileRequest<FAMILY>,
                    LoadFromMemoryRequest<FAMILY>);
}

template <SOFT_IMAGE_FAMILY FAMILY>
int ReadMemoryBody(const void* image, int size, int async)
{
    return ReadBody(nullptr, image, size, true, async, FAMILY, LoadFromFileRequest<FAMILY>,
                    LoadFromMemoryRequest<FAMILY>);
}

} // namespace

// ---- The handle type ------------------------------------------------------------------

void SoftImage_InitHandle(HANDLE_HEADER*)
{
}

// The type's terminate callback. It frees the picture and leaves the record itself to the handle
// module. The cast relies on the handle header standing at the start of SOFT_IMAGE_RECORD.
int SoftImage_TerminateHandle(HANDLE_HEADER* block)
{
    BaseImage_Free(&reinterpret_cast<SOFT_IMAGE_RECORD*>(block)->Image);
    return 0;
}

int SoftImage_Initialize()
{
    // A second start is refused, so the type is not registered twice.
    if (SoftImageModule.Initialized) return -1;
    // Creation and loading call Handle_Create with this type, so none of them can work before this
    // registration.
    Handle_RegisterType(HANDLE_TYPE_SOFTIMAGE, sizeof(SOFT_IMAGE_RECORD), SOFT_IMAGE_HANDLE_MAX, SoftImage_InitHandle,
                        SoftImage_TerminateHandle, nullptr, L"SoftImage");
    SoftImageModule.Initialized = 1;
    return 0;
}

int SoftImage_Terminate()
{
    // Without a start before it there is no type to unregister.
    if (!SoftImageModule.Initialized) return -1;
    SoftImageModule.Initialized = 0;
    Handle_UnregisterType(HANDLE_TYPE_SOFTIMAGE);
    return 0;
}

int SoftImage_DeleteAll()
{
    return Handle_DeleteAll(HANDLE_TYPE_SOFTIMAGE, nullptr);
}

// A failed wait still counts when the load finished meanwhile and the soft image survived it.
// A handle whose load failed counts as gone at once: the loader thread deletes
// it right after finishing, and no call may meet it in between.
SOFT_IMAGE_RECORD* SoftImage_GetRecord(int handle)
{
    // The lookup behind nearly all operations here. It returns a record whose load is over and did
    // not fail, or null.
    SOFT_IMAGE_RECORD* record = RecordNoWait(handle);
    if (record != nullptr && record->Header.PendingLoads != 0) {
        int waited = AsyncLoad_WaitRequest(record->Header.RequestIndex);
        // Looked up again, because the loader thread deletes a failed handle and the pointer from
        // before the wait may no longer be valid.
        record = RecordNoWait(handle);
        // A negative wait result alone is not enough to give up; the load must also still be
        // pending. If it ended in the meantime, the LoadResult test below decides.
        if (record != nullptr && waited < 0 && record->Header.PendingLoads != 0) return nullptr;
    }
    if (record == nullptr || record->Header.LoadResult < 0) return nullptr;
    return record;
}

// ---- Creation ---------------------------------------------------------------------------

int CreateSoftImage(int width, int height)
{
    // The plain form stands for 32-bit ARGB, so such an image suits the ARGB8 unchecked pixel
    // functions.
    return CreateSoftImageA8R8G8B8(width, height);
}

int CreateSoftImageA8R8G8B8(int width, int height)
{
    return CreateByFormat(width, height, BaseImage_CreateARGB8);
}

int CreateSoftImageX8R8G8B8(int width, int height)
{
    return CreateByFormat(width, height, BaseImage_CreateXRGB8);
}

int CreateSoftImageR8G8B8(int width, int height)
{
    return CreateByFormat(width, height, BaseImage_CreateRGB8);
}

int CreateSoftImageA8B8G8R8(int width, int height)
{
    return CreateByFormat(width, height, BaseImage_CreateABGR8);
}

int CreateSoftImageB8G8R8A8(int width, int height)
{
    return CreateByFormat(width, height, BaseImage_CreateBGRA8);
}

int CreateSoftImageR8G8B8A8(int width, int height)
{
    return CreateByFormat(width, height, BaseImage_CreateRGBA8);
}

int CreateSoftImageA4R4G4B4(int width, int height)
{
    return CreateByFormat(width, height, BaseImage_CreateA4R4G4B4);
}

int CreateSoftImageA1R5G5B5(int width, int height)
{
    return CreateByFormat(width, height, BaseImage_CreateA1R5G5B5);
}

int CreateSoftImageX1R5G5B5(int width, int height)
{
    return CreateByFormat(width, height, BaseImage_CreateX1R5G5B5);
}

int CreateSoftImageR5G5B5A1(int width, int height)
{
    return CreateByFormat(width, height, BaseImage_CreateR5G5B5A1);
}

int CreateSoftImageR5G6B5(int width, int height)
{
    return CreateByFormat(width, height, BaseImage_CreateR5G6B5);
}

int CreateSoftImagePal8(int width, int height, int paletteAlpha)
{
    // Not through CreateByFormat, since this creator takes the palette alpha flag as a fourth
    // argument.
    return CreateWith([&](BASEIMAGE* image) { return BaseImage_CreatePal8(width, height, image, paletteAlpha); });
}

int CreateSoftImageRGBAF16(int width, int height)
{
    return CreateByFormat(width, height, BaseImage_CreateRGBAF16);
}

int CreateSoftImageRGBAF32(int width, int height)
{
    return CreateByFormat(width, height, BaseImage_CreateRGBAF32);
}

int CreateSoftImageWithFormat(int width, int height, const COLOR_FORMAT_DESC* format)
{
    // Refused before a handle is made, so there is nothing to undo.
    if (format == nullptr) return -1;
    return CreateWith([&](BASEIMAGE* image) { return BaseImage_CreateWithFormat(width, height, format, image); });
}

// ---- Deletion and queries -------------------------------------------------------------------

int DisposeSoftImage(int handle)
{
    // Waits for a pending load before deleting. A handle whose load failed gives -1 here and is
    // left to the loader thread, which deletes it itself.
    if (SoftImage_GetRecord(handle) == nullptr) return -1;
    Handle_Delete(handle);
    return 0;
}

int QuerySoftImageSize(int handle, int* width, int* height)
{
    return WithImage(handle, [&](BASEIMAGE* image) {
        // Either pointer may be null when the caller wants just one of the two sizes.
        if (width != nullptr) *width = image->Width;
        if (height != nullptr) *height = image->Height;
        return 0;
    });
}

int QuerySoftImagePitch(int handle)
{
    // The distance in bytes from one row to the next, which may be more than the width times the
    // pixel size.
    return WithImage(handle, [](BASEIMAGE* image) { return image->Pitch; });
}

void* QuerySoftImagePixelAddress(int handle)
{
    // WithImage returns an int, so the address is fetched directly, and a bad handle gives null
    // here, not -1. The address is of use as long as the soft image keeps this picture.
    BASEIMAGE* image = ImageOf(handle);
    return image != nullptr ? image->GraphData : nullptr;
}

int HasSoftImageAlphaChannel(int handle)
{
    return WithImage(handle, [](BASEIMAGE* image) {
        // Pixels of one byte are palette indices, so they count as having no alpha channel
        // whatever the mask says.
        return image->ColorData.AlphaMask != 0 && image->ColorData.PixelByte > 1 ? 1 : 0;
    });
}

int IsSoftImagePaletted(int handle)
{
    // A bad handle gives -1, which is also nonzero; callers should compare with 1 and not just
    // test for truth.
    return WithImage(handle, [](BASEIMAGE* image) { return image->ColorData.PixelByte == 1 ? 1 : 0; });
}

int QuerySoftImageAlphaUse(int handle)
{
    // Left to the image module, unlike HasSoftImageAlphaChannel, which answers from the format
    // description without looking at the pixels.
    return WithImage(handle, [](BASEIMAGE* image) { return BaseImage_CheckAlphaUse(image); });
}

int ReadSoftImagePaletteEntry(int handle, int index, int* r, int* g, int* b, int* a)
{
    // The index and the output pointers go on as they are; no range is checked at this level.
    return WithImage(handle, [&](BASEIMAGE* image) { return BaseImage_GetPaletteEntry(image, index, r, g, b, a); });
}

int WriteSoftImagePaletteEntry(int handle, int index, int r, int g, int b, int a)
{
    return WithImage(handle, [&](BASEIMAGE* image) { return BaseImage_SetPaletteEntry(image, index, r, g, b, a); });
}

// ---- Pixels -------------------------------------------------------------------------------------

int ReadSoftImagePixel(int handle, int x, int y, int* r, int* g, int* b, int* a)
{
    // Each call repeats the full handle check, including a wait for a pending load. The unchecked
    // functions further down leave that out for loops over many pixels.
    return WithImage(handle, [&](BASEIMAGE* image) { return BaseImage_GetPixelRGBA(image, x, y, r, g, b, a); });
}

int ReadSoftImagePixelF(int handle, int x, int y, float* r, float* g, float* b, float* a)
{
    return WithImage(handle, [&](BASEIMAGE* image) { return BaseImage_GetPixelRGBAF(image, x, y, r, g, b, a); });
}

int ReadSoftImagePixelIndex(int handle, int x, int y)
{
    // Reads the palette index itself and not the colour behind it, so it is meant for the images
    // IsSoftImagePaletted reports.
    return WithImage(handle, [&](BASEIMAGE* image) { return BaseImage_GetPixelPaletteCode(image, x, y); });
}

int WriteSoftImagePixel(int handle, int x, int y, int r, int g, int b, int a)
{
    return WithImage(handle, [&](BASEIMAGE* image) { return BaseImage_SetPixelRGBA(image, x, y, r, g, b, a); });
}

int WriteSoftImagePixelF(int handle, int x, int y, float r, float g, float b, float a)
{
    return WithImage(handle, [&](BASEIMAGE* image) { return BaseImage_SetPixelRGBAF(image, x, y, r, g, b, a); });
}

int WriteSoftImagePixelIndex(int handle, int x, int y, int index)
{
    return WithImage(handle, [&](BASEIMAGE* image) { return BaseImage_SetPixelPaletteCode(image, x, y, index); });
}

namespace {

// Finds the pixel with no check at all. The caller must hold a live handle whose load is over, an
// image of four bytes a pixel, and a position inside it.
uint32_t* UncheckedPixel(int handle, int x, int y)
{
    // The slot is taken by the index bits alone. The other bits of the handle are ignored, so an
    // outdated handle would reach whatever occupies the slot now.
    SOFT_IMAGE_RECORD* record =
        reinterpret_cast<SOFT_IMAGE_RECORD*>(HandleTypes[HANDLE_TYPE_SOFTIMAGE].Slots[handle & HANDLE_INDEX_BITS]);
    BASEIMAGE& image = record->Image;
    // Row and column are widened before they are multiplied. With a pitch of 1024, x = 3 and y = 2
    // give 2 * 1024 + 3 * 4 = 2060 bytes from the start.
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(image.GraphData) +
                                       static_cast<ptrdiff_t>(y) * image.Pitch + static_cast<ptrdiff_t>(x) * 4);
}

} // namespace

// Channels are ORed into place unmasked: a value above 255 spills into the next channel.
void WriteSoftImagePixelARGB8Unchecked(int handle, int x, int y, int r, int g, int b, int a)
{
    *UncheckedPixel(handle, x, y) = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
                                    static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// The whole 32-bit word is stored, so with channels from 0 to 255 the unused top byte becomes 0.
void WriteSoftImagePixelXRGB8Unchecked(int handle, int x, int y, int r, int g, int b)
{
    *UncheckedPixel(handle, x, y) =
        static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

void ReadSoftImagePixelARGB8Unchecked(int handle, int x, int y, int* r, int* g, int* b, int* a)
{
    // For example, 0x80FF4020 gives a = 128, r = 255, g = 64 and b = 32. The value is unsigned, so
    // the shift by 24 brings in zeros and alpha stays within 0 to 255.
    uint32_t v = *UncheckedPixel(handle, x, y);
    *a = static_cast<int>(v >> 24);
    *r = static_cast<int>((v >> 16) & 0xFF);
    *g = static_cast<int>((v >> 8) & 0xFF);
    *b = static_cast<int>(v & 0xFF);
}

void ReadSoftImagePixelXRGB8Unchecked(int handle, int x, int y, int* r, int* g, int* b)
{
    // The top byte is dropped, so its content does not matter. All three pointers are written
    // without a null test.
    uint32_t v = *UncheckedPixel(handle, x, y);
    *r = static_cast<int>((v >> 16) & 0xFF);
    *g = static_cast<int>((v >> 8) & 0xFF);
    *b = static_cast<int>(v & 0xFF);
}

// ---- Whole images, rectangles and shapes ----------------------------------------------------------

int ClearSoftImageToColor(int handle, int r, int g, int b, int a)
{
    // The result of the fill is not passed on: any good handle gives 0.
    return WithImage(handle, [&](BASEIMAGE* image) {
        BaseImage_FillColor(image, r, g, b, a);
        return 0;
    });
}

int ZeroSoftImageRect(int handle, int x, int y, int width, int height)
{
    return WithImage(handle, [&](BASEIMAGE* image) { return BaseImage_ZeroRect(image, x, y, width, height); });
}

int RenderCircleOnSoftImage(int handle, int x, int y, int radius, int r, int g, int b, int a, int fill)
{
    return WithImage(handle,
                     [&](BASEIMAGE* image) { return BaseImage_DrawCircle(image, x, y, radius, r, g, b, a, fill); });
}

int RenderLineOnSoftImage(int handle, int x1, int y1, int x2, int y2, int r, int g, int b, int a)
{
    // Arguments are handed on unchanged, so lines that reach beyond the image are a matter for
    // BaseImage_DrawLine.
    return WithImage(handle, [&](BASEIMAGE* image) { return BaseImage_DrawLine(image, x1, y1, x2, y2, r, g, b, a); });
}

int ConvertSoftImageToStraightAlpha(int handle)
{
    return WithImage(handle, [](BASEIMAGE* image) { return BaseImage_UnpremultiplyAlpha(image); });
}

int ConvertSoftImageToPremultipliedAlpha(int handle)
{
    return WithImage(handle, [](BASEIMAGE* image) { return BaseImage_PremultiplyAlpha(image); });
}

int TurnSoftImage180(int handle)
{
    return WithImage(handle, [](BASEIMAGE* image) { return BaseImage_Turn180(image); });
}

int FlipSoftImageHorizontal(int handle)
{
    return WithImage(handle, [](BASEIMAGE* image) { return BaseImage_MirrorHorizontalPlain(image); });
}

int FlipSoftImageVertical(int handle)
{
    return WithImage(handle, [](BASEIMAGE* image) { return BaseImage_FlipVertical(image); });
}

int CopySoftImageRect(int srcX, int srcY, int width, int height, int source, int destX, int destY, int destination)
{
    // The argument order changes here. The public form puts the source handle between the
    // rectangle and the destination position, while the image module takes all numbers first and
    // the two images last.
    return WithImages(source, destination, [&](BASEIMAGE* from, BASEIMAGE* to) {
        return BaseImage_CopyRectTo(srcX, srcY, width, height, destX, destY, from, to);
    });
}

int BlendSoftImageRect(int srcX, int srcY, int width, int height, int source, int destX, int destY, int destination,
                       int opacity)
{
    // Both handles are checked, and their pending loads waited for, before any pixel is touched.
    return WithImages(source, destination, [&](BASEIMAGE* from, BASEIMAGE* to) {
        return BaseImage_BlendRectTo(srcX, srcY, width, height, destX, destY, from, to, opacity);
    });
}

int CopySoftImageRectKeyed(int srcX, int srcY, int width, int height, int source, int destX, int destY,
                           int destination, int keyR, int keyG, int keyB, int keyA)
{
    // The key colour follows the two images in the module call, after the same change of order as
    // in CopySoftImageRect.
    return WithImages(source, destination, [&](BASEIMAGE* from, BASEIMAGE* to) {
        return BaseImage_CopyRectKeyedTo(srcX, srcY, width, height, destX, destY, from, to, keyR, keyG, keyB, keyA);
    });
}

// ---- The screen, the desktop and the layered main window ------------------------------------------------

// Drawn through a temporary graph; 0 after a good check, also when none can be made.
int RenderSoftImage(int x, int y, int handle)
{
    return WithImage(handle, [&](BASEIMAGE* image) { return RenderBaseImage(x, y, image); });
}

int CaptureDrawTargetToSoftImage(int x1, int y1, int x2, int y2, int handle)
{
    return WithImage(handle, [&](BASEIMAGE* image) { return CaptureDrawTargetToBaseImage(x1, y1, x2, y2, image); });
}

int CaptureDrawTargetToSoftImageAt(int x1, int y1, int x2, int y2, int handle, int destX, int destY)
{
    // Goes to the graphics module directly, because CaptureDrawTargetToBaseImage has no parameters
    // for a destination position.
    return WithImage(handle, [&](BASEIMAGE* image) {
        return Graphics_CaptureScreenRectToBaseImage(x1, y1, x2, y2, image, destX, destY);
    });
}

int CaptureDesktopToSoftImage(int x1, int y1, int x2, int y2, int handle, int destX, int destY)
{
    return WithImage(handle,
                     [&](BASEIMAGE* image) { return BaseImage_CaptureDesktop(x1, y1, x2, y2, image, destX, destY); });
}

namespace {

// The shared end of the four layered-window forms, which differ in just two things: a rectangle or
// null for none, and whether the colours are already multiplied by alpha.
int ShowOnLayeredWindow(int handle, const RECT* rect, int premultiplied)
{
    return WithImage(handle, [&](BASEIMAGE* image) {
        return Window_UpdateLayeredWindowFromImage(image, rect, 1, premultiplied);
    });
}

} // namespace

int ShowSoftImageOnLayeredWindow(int handle)
{
    return ShowOnLayeredWindow(handle, nullptr, 0);
}

int ShowSoftImageRectOnLayeredWindow(int handle, int left, int top, int right, int bottom)
{
    // The four values are edges, not a position and a size. The local RECT is enough, as the
    // window is updated before this function returns.
    RECT rect = {left, top, right, bottom};
    return ShowOnLayeredWindow(handle, &rect, 0);
}

int ShowPremultipliedSoftImageOnLayeredWindow(int handle)
{
    return ShowOnLayeredWindow(handle, nullptr, 1);
}

int ShowPremultipliedSoftImageRectOnLayeredWindow(int handle, int left, int top, int right, int bottom)
{
    RECT rect = {left, top, right, bottom};
    return ShowOnLayeredWindow(handle, &rect, 1);
}

// ---- Loading ------------------------------------------------------------------------------------------

int SoftImage_LoadPicture(int handle, const BASEIMAGE_LOAD_PARAM* param, const wchar_t* fileName, const void* image,
                          int size, int requestFlag, SOFT_IMAGE_FAMILY family)
{
    // Inside a request the pending load is this one, so waiting for it would never end. Outside a
    // request the usual checked lookup applies.
    SOFT_IMAGE_RECORD* record = requestFlag ? RecordNoWait(handle) : SoftImage_GetRecord(handle);
    if (record == nullptr) return -1;
    // The missing name selects the memory route. A null name given to a file form that loads at
    // once therefore arrives as a null memory image of size 0.
    int fromMemory = fileName == nullptr ? 1 : 0;
    // Decodes straight into the record, so a picture already in the wanted format needs no copy.
    if (BaseImage_LoadWithParamW(param, fileName, image, fromMemory ? size : 0, fromMemory, 0, 0, 0, &record->Image,
                                 nullptr, nullptr) < 0) {
        return -1;
    }
    if (InFamilyFormat(record->Image.ColorData, family)) return 0;
    // The pixels change owner: decoded holds them from here on, and the record is emptied on the
    // next line so that the same buffer is not freed twice.
    BASEIMAGE decoded = record->Image;
    record->Image = BASEIMAGE{};
    // Block-compressed pixels (BC7 among them) are decoded before the copy into the family's format.
    if (BaseImage_ExpandBlockCompressedWithBc7(&decoded, 1) < 0) {
        // The record is already empty here, so this is the one picture left to free.
        BaseImage_Free(&decoded);
        return -1;
    }
    // The decoded family returned above, so whatever is not ARGB8 at this point is XRGB8.
    int made = family == SOFT_IMAGE_FAMILY_ARGB8 ? BaseImage_CreateARGB8(decoded.Width, decoded.Height, &record->Image)
                                                 : BaseImage_CreateXRGB8(decoded.Width, decoded.Height, &record->Image);
    // A failed creation is folded into the copy result, so that nothing is copied into a picture
    // that was not made and one test below covers both cases.
    int copied = made < 0 ? -1 : BaseImage_CopyTo(0, 0, &decoded, &record->Image);
    // Freed before the result is looked at, since the source is no longer needed in either case.
    BaseImage_Free(&decoded);
    if (copied < 0) {
        // Drops the new picture, so a failed conversion does not leave a partly filled image in
        // the record.
        BaseImage_Free(&record->Image);
        return -1;
    }
    return 0;
}

int SoftImage_ReadArgbFromFileW(const wchar_t* fileName, int async)
{
    // These forms take the async flag from the caller; the public ones below pass the system
    // setting instead.
    return ReadFileBody<SOFT_IMAGE_FAMILY_ARGB8>(fileName, async);
}

int SoftImage_ReadArgbFromMemory(const void* image, int size, int async)
{
    return ReadMemoryBody<SOFT_IMAGE_FAMILY_ARGB8>(image, size, async);
}

int SoftImage_ReadFromFileW(const wchar_t* fileName, int async)
{
    // The format stays as decoded and may have any pixel size, so the unchecked pixel functions
    // must not be used on the result without a look at its format.
    return ReadFileBody<SOFT_IMAGE_FAMILY_DECODED>(fileName, async);
}

int SoftImage_ReadFromMemory(const void* image, int size, int async)
{
    return ReadMemoryBody<SOFT_IMAGE_FAMILY_DECODED>(image, size, async);
}

int SoftImage_ReadXrgbFromFileW(const wchar_t* fileName, int async)
{
    return ReadFileBody<SOFT_IMAGE_FAMILY_XRGB8>(fileName, async);
}

int SoftImage_ReadXrgbFromMemory(const void* image, int size, int async)
{
    return ReadMemoryBody<SOFT_IMAGE_FAMILY_XRGB8>(image, size, async);
}

int ReadArgbSoftImageFromFileW(const wchar_t* fileName)
{
    // The setting is read at each call, so a change applies to later loads and not to those
    // already queued.
    return SoftImage_ReadArgbFromFileW(fileName, System_GetAsyncLoadFlag());
}

int ReadArgbSoftImageFromFile(const char* fileName)
{
    // The narrow name is converted first and the wide form does the rest, so both follow the same
    // path from there.
    return CharCode_CallWithWide(fileName, [](const wchar_t* w) { return ReadArgbSoftImageFromFileW(w); });
}

int ReadArgbSoftImageFromFileLen(const char* fileName, size_t length)
{
    // For names that need not end in a null character; the length says where they stop.
    return CharCode_CallWithWideLen(fileName, length, [](const wchar_t* w) { return ReadArgbSoftImageFromFileW(w); });
}

int ReadArgbSoftImageFromMemory(const void* image, int size)
{
    return SoftImage_ReadArgbFromMemory(image, size, System_GetAsyncLoadFlag());
}

int ReadSoftImageFromFileW(const wchar_t* fileName)
{
    return SoftImage_ReadFromFileW(fileName, System_GetAsyncLoadFlag());
}

int ReadSoftImageFromFile(const char* fileName)
{
    return CharCode_CallWithWide(fileName, [](const wchar_t* w) { return ReadSoftImageFromFileW(w); });
}

int ReadSoftImageFromFileLen(const char* fileName, size_t length)
{
    return CharCode_CallWithWideLen(fileName, length, [](const wchar_t* w) { return ReadSoftImageFromFileW(w); });
}

int ReadSoftImageFromMemory(const void* image, int size)
{
    // With the async setting on, the handle comes back before the image has been decoded, so the
    // caller must keep the memory until the load is over.
    return SoftImage_ReadFromMemory(image, size, System_GetAsyncLoadFlag());
}

int ReadXrgbSoftImageFromFileW(const wchar_t* fileName)
{
    return SoftImage_ReadXrgbFromFileW(fileName, System_GetAsyncLoadFlag());
}

int ReadXrgbSoftImageFromFile(const char* fileName)
{
    return CharCode_CallWithWide(fileName, [](const wchar_t* w) { return ReadXrgbSoftImageFromFileW(w); });
}

int ReadXrgbSoftImageFromFileLen(const char* fileName, size_t length)
{
    return CharCode_CallWithWideLen(fileName, length, [](const wchar_t* w) { return ReadXrgbSoftImageFromFileW(w); });
}

int ReadXrgbSoftImageFromMemory(const void* image, int size)
{
    return SoftImage_ReadXrgbFromMemory(image, size, System_GetAsyncLoadFlag());
}

// ---- Saving ---------------------------------------------------------------------------------------------

namespace {

// A Len form: the name cut and terminated, then the narrow form with it.
template <typename SAVE>
int SaveWithCopiedName(const char* fileName, size_t length, int handle, SAVE save)
{
    // A bad handle is refused before the name is copied. The save function called afterwards
    // checks the handle once more through WithImage.
    if (SoftImage_GetRecord(handle) == nullptr) return -1;
    return CharCode_CallWithCopied(fileName, length, save);
}

} // namespace

int WriteSoftImageAsBmp(const char* fileName, int handle)
{
    // A load still pending on the handle is waited for, so a soft image can be saved right after
    // an asynchronous read.
    return WithImage(handle, [&](BASEIMAGE* image) { return BaseImage_SaveBmp(fileName, image); });
}

int WriteSoftImageAsBmpLen(const char* fileName, size_t length, int handle)
{
    // The name n is the terminated copy; fileName itself may lack a terminator and must not be
    // handed to the plain form.
    return SaveWithCopiedName(fileName, length, handle, [&](const char* n) { return WriteSoftImageAsBmp(n, handle); });
}

int WriteSoftImageAsBmpW(const wchar_t* fileName, int handle)
{
    return WithImage(handle, [&](BASEIMAGE* image) { return BaseImage_SaveBmpW(fileName, image); });
}

int WriteSoftImageAsDds(const char* fileName, int handle)
{
    return WithImage(handle, [&](BASEIMAGE* image) { return BaseImage_SaveDds(fileName, image); });
}

int WriteSoftImageAsDdsLen(const char* fileName, size_t length, int handle)
{
    return SaveWithCopiedName(fileName, length, handle, [&](const char* n) { return WriteSoftImageAsDds(n, handle); });
}

int WriteSoftImageAsDdsW(const wchar_t* fileName, int handle)
{
    return WithImage(handle, [&](BASEIMAGE* image) { return BaseImage_SaveDdsW(fileName, image, 0, 1); });
}

int WriteSoftImageAsJpeg(const char* fileName, int handle, int quality, int further)
{
    // Quality and the further value are passed on without a range check at this level.
    return WithImage(handle, [&](BASEIMAGE* image) { return BaseImage_SaveJpeg(fileName, image, quality, further); });
}

int WriteSoftImageAsJpegLen(const char* fileName, size_t length, int handle, int quality, int further)
{
    return SaveWithCopiedName(fileName, length, handle,
                              [&](const char* n) { return WriteSoftImageAsJpeg(n, handle, quality, further); });
}

int WriteSoftImageAsJpegW(const wchar_t* fileName, int handle, int quality, int further)
{
    return WithImage(handle,
                     [&](BASEIMAGE* image) { return BaseImage_SaveJpegW(fileName, image, quality, further); });
}

int WriteSoftImageAsPng(const char* fileName, int handle, int compressionLevel)
{
    // The compression level too reaches the image module as given.
    return WithImage(handle, [&](BASEIMAGE* image) { return BaseImage_SavePng(fileName, image, compressionLevel); });
}

int WriteSoftImageAsPngLen(const char* fileName, size_t length, int handle, int compressionLevel)
{
    return SaveWithCopiedName(fileName, length, handle,
                              [&](const char* n) { return WriteSoftImageAsPng(n, handle, compressionLevel); });
}

int WriteSoftImageAsPngW(const wchar_t* fileName, int handle, int compressionLevel)
{
    return WithImage(handle,
                     [&](BASEIMAGE* image) { return BaseImage_SavePngW(fileName, image, compressionLevel); });
}

} // namespace Harvo
