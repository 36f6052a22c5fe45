// Loading image files into graphs: the loading bodies of single and divided
// requests, the image pair of a request, the restore source a graph keeps for
// device loss (shared by reference count under the module's restore lock), and
// the public file-loading functions in their narrow, length and UTF-16 forms.
// Calls: HvBaseImage, HvBaseImageLoad, HvBaseImagePixel, HvDrawGraph, HvFile,
// HvGraphicsGraph, HvGraphicsGraphCopy, HvGraphicsGraphCreate,
// HvGraphicsGraphFormat, HvGraphicsMovie, HvGraphicsPixel, HvPath, HvSystem,
// Windows/HvBaseImageWin.
#include "HvGraphicsGraph.h"
#include "HvCharName.h"
#include "HvChar.h"
#include "HvDraw.h"
#include "HvFile.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"
#include "HvSystem.h"
#include "Public/HarvoGraph.h"

#include <cstring>
#include <cwchar>

namespace Harvo {

namespace {


// Rounds up to the next multiple of 8 by adding 7 and clearing the low three bits: 13 becomes 20,
// then 16, while 16 becomes 23 and falls back to 16. Zero stays zero.
size_t Align8(size_t value)
{
    return (value + 7) & ~static_cast<size_t>(7);
}

// Copies an image record and its pixels behind the head; returns the next free byte.
uint8_t* PlaceImage(uint8_t* at, const BASEIMAGE* image, BASEIMAGE** out)
{
    // The record goes at the given address itself, so the caller must pass a position aligned for
    // BASEIMAGE with enough room for the record and its rounded pixels.
    BASEIMAGE* copy = reinterpret_cast<BASEIMAGE*>(at);
    *copy = *image;
    // The size is cast without a check here; Graphics_SetRestoreSource has already turned away
    // images whose size is negative.
    size_t pixels = static_cast<size_t>(BaseImage_GetPixelDataSize(image));
    // The struct copy above also took over the caller's pixel pointer. It is replaced so that the
    // copy refers to its own bytes in the block and stays valid after the source image is freed.
    copy->GraphData = at + sizeof(BASEIMAGE);
    if (image->GraphData != nullptr) {
        memcpy(copy->GraphData, image->GraphData, pixels);
    } else {
        // An image without pixels is stored as zeros, because the block comes from
        // NewRestoreSource, which leaves everything after the head uninitialised.
        memset(copy->GraphData, 0, pixels);
    }
    *out = copy;
    // The pixel part is rounded so that a second image can follow directly. With 10 bytes of
    // pixels the step is sizeof(BASEIMAGE) + 16, the same sum Graphics_SetRestoreSource uses to
    // size the block.
    return at + sizeof(BASEIMAGE) + Align8(pixels);
}

// A restore source of `bytes` after its head; only the head is cleared, as the copies fill the rest.
GRAPH_RESTORE_SOURCE* NewRestoreSource(size_t head, size_t bytes)
{
    // Head and payload share one allocation, so a single Memory_Free releases both. A failed
    // allocation is returned as null, and the callers log it with their own message.
    void* block = Memory_Alloc(head + bytes, HV_HERE);
    if (block != nullptr) memset(block, 0, head);
    return static_cast<GRAPH_RESTORE_SOURCE*>(block);
}

// Expands the name to an absolute path before logging, so the message shows where the file was
// looked for and not just the relative name. The format must hold one wide string placeholder.
void LogWithAbsolutePath(const wchar_t* format, const wchar_t* name)
{
    // The constant counts bytes, hence the division for the element count, and sizeof(path) hands
    // the same byte size to the conversion. Zeroing the buffer leaves an empty string if nothing
    // gets written.
    wchar_t path[GRAPH_PATH_BUFFER_BYTES / sizeof(wchar_t)] = {};
    File_MakeAbsolutePathW(name, path, sizeof(path), nullptr);
    Log_AddFormatW(format, path);
}

} // namespace

// ---------------------------------------------------------------------------
// Restore sources.

void Graphics_ReleaseRestoreSource(GRAPH_RESTORE_SOURCE* source)
{
    // Null is accepted because Graphics_SetRestoreSource passes on whatever the graph held before,
    // which may be nothing.
    if (source == nullptr) return;
    Graphics_EnterShareLock();
    // The new count is kept in a local while the lock is held. Reading RefCount again after
    // leaving the lock could touch a block that another holder has just freed.
    int count = --source->RefCount;
    Graphics_LeaveShareLock();
    // The holder that brings the count to zero frees the block, outside the lock. File name, file
    // data and image copies all lie inside that block, so none of them is freed separately.
    if (count <= 0) Memory_Free(source);
}

// Leaves every source argument empty, so that Graphics_SetRestoreSource can take nothing but its
// partner branch. The default setting still applies: when it forbids restore sources, the graph
// ends up with none and the result is 0.
int Graphics_ShareRestoreSource(int graph, int shareWith, int onLoader)
{
    return Graphics_SetRestoreSourceDefault(graph, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr,
                                            nullptr, 0, 0, 0, shareWith, onLoader);
}

// Same as Graphics_SetRestoreSource, but the decision whether to keep a source comes from the
// module setting. The loading bodies below pass the value stored in their request's parameters
// instead.
int Graphics_SetRestoreSourceDefault(int graph, const wchar_t* fileName, const BASEIMAGE* templateImage,
                                     HBITMAP colorBitmap, HBITMAP alphaBitmap, const void* data, int size,
                                     const void* alphaData, int alphaSize, const BASEIMAGE* rgb,
                                     const BASEIMAGE* alpha, int mirror, int loaderConversion,
                                     int noColorKeyConversion, int shareWith, int onLoader)
{
    int noRestore = 0;
    Graphics_GetNoRestoreSourceSetting(&noRestore);
    return Graphics_SetRestoreSource(noRestore, graph, fileName, templateImage, colorBitmap, alphaBitmap, data, size,
                                     alphaData, alphaSize, rgb, alpha, mirror, loaderConversion, noColorKeyConversion,
                                     shareWith, onLoader);
}

// Replaces what a graph is restored from. A partner to share with wins, then a file name, then
// file data in memory, then images, so callers may pass several at once: a load from a file hands
// over both name and decoded images, and just the name is kept. Returns 0 on success, also when
// nothing is kept, and -1 on failure.
int Graphics_SetRestoreSource(int noRestore, int graph, const wchar_t* fileName, const BASEIMAGE* templateImage,
                              HBITMAP colorBitmap, HBITMAP alphaBitmap, const void* data, int size,
                              const void* alphaData, int alphaSize, const BASEIMAGE* rgb, const BASEIMAGE* alpha,
                              int mirror, int loaderConversion, int noColorKeyConversion, int shareWith, int onLoader)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, onLoader);
    if (record == nullptr) return -1;
    // A negative shareWith means no partner. A handle that yields no record is treated the same
    // way, so the call then falls through to the other sources.
    GRAPH_HANDLE* partner = shareWith >= 0 ? Graphics_GetGraphRecord(shareWith, onLoader) : nullptr;
    GRAPH_RESTORE_SOURCE* old = record->RestoreSource;
    // The record is detached before the old source is released, so it does not point at a freed
    // block. From here on the old source is gone whatever follows; an early return or a failure
    // leaves the graph with no restore source.
    record->RestoreSource = nullptr;
    Graphics_ReleaseRestoreSource(old);
    BASEIMAGE colorView, alphaView;
    // Bitmaps take the place of any images passed in. The views are locals, which is enough
    // because the image branch below copies records and pixels before this function returns.
    if (colorBitmap != nullptr) {
        if (Graphics_BitmapToBaseImageView(templateImage, colorBitmap, &colorView) < 0) return -1;
        rgb = &colorView;
        // An alpha bitmap that cannot be viewed is dropped and the colour image is used alone,
        // whereas a failing colour bitmap ends the call with -1.
        alpha = alphaBitmap != nullptr && Graphics_BitmapToBaseImageView(templateImage, alphaBitmap, &alphaView) == 0
                    ? &alphaView
                    : nullptr;
    }
    // Reached after the old source was released, so calling with no source at all is a way to
    // clear a graph's restore source.
    if (noRestore != 0 || (fileName == nullptr && data == nullptr && rgb == nullptr && partner == nullptr)) return 0;
    if (partner != nullptr) {
        // Reading the partner's pointer and raising the count happen under the same lock as the
        // decrement in Graphics_ReleaseRestoreSource, so the two count changes cannot overlap and
        // lose one.
        Graphics_EnterShareLock();
        record->RestoreSource = partner->RestoreSource;
        // A partner without a source is no error; this graph then has none either.
        if (record->RestoreSource != nullptr) record->RestoreSource->RefCount++;
        Graphics_LeaveShareLock();
        // The remaining arguments, such as mirror and the colour key settings, are ignored when
        // sharing, since the shared block already holds those of the graph that created it.
        return 0;
    }
    // The head is rounded to 8 bytes so that the data behind it, which may begin with a BASEIMAGE,
    // starts at an aligned offset.
    size_t head = Align8(sizeof(GRAPH_RESTORE_SOURCE));
    GRAPH_RESTORE_SOURCE* source = nullptr;
    if (fileName != nullptr) {
        // The name is stored as an absolute path, so a later change of the current directory does
        // not alter which file it means.
        wchar_t path[GRAPH_PATH_BUFFER_BYTES / sizeof(wchar_t)] = {};
        File_MakeAbsolutePathW(fileName, path, sizeof(path), nullptr);
        // Counts the terminator and converts to bytes: a path of 10 characters needs 11 elements,
        // which is 22 bytes where wchar_t has two.
        size_t bytes = (wcslen(path) + 1) * sizeof(wchar_t);
        source = static_cast<GRAPH_RESTORE_SOURCE*>(Memory_AllocZero(head + bytes, HV_HERE));
        if (source == nullptr) {
            Log_AddTextW(L"転送する画像ファイルのファイル名を保存するメモリ領域の確保に失敗しました\n");
            return -1;
        }
        // Points into the same block, just behind the head, so it must not be freed on its own.
        source->FileName = reinterpret_cast<wchar_t*>(reinterpret_cast<uint8_t*>(source) + head);
        memcpy(source->FileName, path, bytes);
    } else if (data != nullptr) {
        // Negative sizes count as zero, which keeps the conversion to size_t from turning them
        // into huge values.
        size_t colorBytes = size > 0 ? static_cast<size_t>(size) : 0;
        size_t alphaBytes = alphaData != nullptr && alphaSize > 0 ? static_cast<size_t>(alphaSize) : 0;
        // The two files are stored back to back without padding, as they are plain bytes. With 100
        // bytes of colour and 40 of alpha the payload is 140 bytes and the alpha part begins at
        // offset 100.
        source = NewRestoreSource(head, colorBytes + alphaBytes);
        if (source == nullptr) {
            Log_AddTextW(L"転送する画像データを保存するメモリ領域の確保に失敗しました\n");
            return -1;
        }
        uint8_t* at = reinterpret_cast<uint8_t*>(source) + head;
        source->ImageFileData = at;
        source->ImageFileSize = static_cast<int>(colorBytes);
        memcpy(at, data, colorBytes);
        // Without alpha data the alpha pointer and size keep the zeros that NewRestoreSource wrote
        // into the head.
        if (alphaBytes != 0) {
            source->AlphaFileData = at + colorBytes;
            source->AlphaFileSize = static_cast<int>(alphaBytes);
            memcpy(at + colorBytes, alphaData, alphaBytes);
        }
    } else {
        // An image whose data size is unknown cannot be copied, so nothing restores it.
        int64_t rgbBytes = BaseImage_GetPixelDataSize(rgb);
        // A missing alpha image counts as size 0, which keeps it apart from an alpha image of
        // unknown size, reported as a negative value.
        int64_t alphaBytes = alpha != nullptr ? BaseImage_GetPixelDataSize(alpha) : 0;
        if (rgbBytes < 0 || alphaBytes < 0) return -1;
        // Has to match what PlaceImage consumes: the record plus the pixel size rounded to 8.
        // Changing the layout in one place without the other would make the copies run past the
        // block.
        size_t bytes = sizeof(BASEIMAGE) + Align8(static_cast<size_t>(rgbBytes));
        if (alpha != nullptr) bytes += sizeof(BASEIMAGE) + Align8(static_cast<size_t>(alphaBytes));
        source = NewRestoreSource(head, bytes);
        if (source == nullptr) {
            Log_AddTextW(L"転送する基本イメージを保存するメモリ領域の確保に失敗しました\n");
            return -1;
        }
        // PlaceImage returns the address behind the colour image, which is where the alpha image
        // goes if there is one.
        uint8_t* at = PlaceImage(reinterpret_cast<uint8_t*>(source) + head, rgb, &source->RgbBaseImage);
        if (alpha != nullptr) PlaceImage(at, alpha, &source->AlphaBaseImage);
    }
    // The settings of the original load are kept beside the data, since the pixels depend on them
    // as well as on the source.
    source->Mirror = mirror;
    source->LoaderConversion = loaderConversion;
    source->NoColorKeyConversion = noColorKeyConversion;
    // The count starts at one for this graph; graphs that share the block later each add one.
    source->RefCount = 1;
    // The source is attached last, once it is completely filled, so the failure returns above
    // leave no partly built block in the record.
    record->RestoreSource = source;
    return 0;
}

// ---------------------------------------------------------------------------
// The image pair of a request.

void Graphics_GetRequestImages(const GRAPH_CREATE_REQUEST* request, GRAPH_LOAD_IMAGES* images)
{
    // Clearing everything sets Loaded to 0 and both image pointers to null. Together with the
    // result of -1 this is the answer for a request that names no source.
    memset(images, 0, sizeof(*images));
    images->Result = -1;
    const GRAPH_SETUP_PARAM& setup = request->CreateParam.SetupParam;
    if (request->FileName != nullptr || request->ImageFileData != nullptr) {
        // A file name takes precedence; memory data is used only when there is none. The flag is
        // passed twice, once for the colour source and once for the alpha source.
        int fromMemory = request->FileName == nullptr;
        // NoAlphaFile matters only for loads by name, where passing no alpha output leaves the
        // alpha image out. Loads from memory pass the output regardless.
        BASEIMAGE* alpha = fromMemory || !setup.NoAlphaFile ? &images->AlphaImage : nullptr;
        images->Result = BaseImage_LoadColorAlphaWithParamW(
            &request->CreateParam.LoadParam, request->FileName, request->ImageFileData,
            request->ImageFileSize > 0 ? static_cast<size_t>(request->ImageFileSize) : 0, fromMemory,
            request->AlphaFileData, request->AlphaFileSize > 0 ? static_cast<size_t>(request->AlphaFileSize) : 0,
            fromMemory, &images->RgbImage, alpha, 0, setup.NoColorKeyConversion);
        images->Rgb = &images->RgbImage;
        // Only a result of exactly 0 counts as having an alpha image. Other non-negative results
        // are successes with the colour image alone.
        images->Alpha = images->Result == 0 ? &images->AlphaImage : nullptr;
        images->Loaded = 1;
    } else if (request->BitmapHeader != nullptr) {
        // On failure the function returns with Result still -1 and Loaded still 0.
        if (BaseImage_CreateFromBitmapInfo(request->BitmapHeader, request->BitmapPixels, &images->RgbImage, 1) < 0) {
            return;
        }
        // Both header and pixels are needed; if one is missing the request is treated as having no
        // alpha bitmap.
        int hasAlpha = request->AlphaBitmapHeader != nullptr && request->AlphaBitmapPixels != nullptr;
        if (hasAlpha && BaseImage_CreateFromBitmapInfo(request->AlphaBitmapHeader, request->AlphaBitmapPixels,
                                                       &images->AlphaImage, 1) < 0) {
            // The colour image has to be freed here, because Loaded is not set yet and
            // Graphics_ReleaseRequestImages would therefore not free it.
            BaseImage_Free(&images->RgbImage);
            return;
        }
        images->Rgb = &images->RgbImage;
        images->Alpha = hasAlpha ? &images->AlphaImage : nullptr;
        images->Loaded = 1;
        images->Result = 1;
    } else if (request->RgbBaseImage != nullptr) {
        // These images belong to the caller and are used in place without a copy, so Loaded stays
        // 0 and they are not freed later. The const is cast away because mirroring below writes to
        // their pixels.
        images->Rgb = const_cast<BASEIMAGE*>(request->RgbBaseImage);
        images->Alpha = const_cast<BASEIMAGE*>(request->AlphaBaseImage);
        images->Result = 1;
    }
    // Flips the pixels in place. For images borrowed from the caller this is temporary, and
    // Graphics_ReleaseRequestImages has to run afterwards to undo it.
    if (images->Result >= 0 && request->Mirror == 1) {
        BaseImage_MirrorHorizontal(images->Rgb);
        if (images->Alpha != nullptr) BaseImage_MirrorHorizontal(images->Alpha);
    }
}

// Ends the use of the pair from Graphics_GetRequestImages: images made for the request are freed,
// images borrowed from the caller are handed back unchanged. Request and pair must be the ones
// used there, since Mirror and Result decide what is undone.
void Graphics_ReleaseRequestImages(const GRAPH_CREATE_REQUEST* request, GRAPH_LOAD_IMAGES* images)
{
    if (images->Loaded) {
        BaseImage_FreeLoaded(&images->RgbImage);
        BaseImage_FreeLoaded(&images->AlphaImage);
        return;
    }
    // Mirroring a second time puts the caller's pixels back in their original order: a row 1 2 3
    // became 3 2 1 and becomes 1 2 3 again. The conditions repeat those of the first flip.
    if (request->Mirror == 1 && images->Result >= 0) {
        BaseImage_MirrorHorizontal(images->Rgb);
        if (images->Alpha != nullptr) BaseImage_MirrorHorizontal(images->Alpha);
    }
}

// ---------------------------------------------------------------------------
// Loading bodies.

int Graphics_LoadGraphFromRequest(GRAPH_CREATE_REQUEST* request, int onLoader)
{
    GRAPH_LOAD_IMAGES images;
    Graphics_GetRequestImages(request, &images);
    GRAPH_CREATE_PARAM& param = request->CreateParam;
    // A source that does not load as an image is tried as a movie next. That applies to new graphs
    // made from a file or from memory data; refills, bitmaps and base images fail here.
    if (images.Result == -1) {
        if (request->RefillExisting) return -1;
        if (request->FileName == nullptr && request->ImageFileData == nullptr) return -1;
        if (request->FileName != nullptr) {
            // Opened merely to see whether the file exists, so that a missing file gets its own
            // log message and is not handed to the movie code.
            uintptr_t stream = File_SourceOpen(request->FileName, 0, 1, 0);
            if (stream == 0) {
                LogWithAbsolutePath(L"画像ファイル %s がありません", request->FileName);
                return -1;
            }
            File_SourceClose(stream);
        }
        if (Graphics_CreateMovieGraph(&param, request->GraphHandle, request->FileName, request->ImageFileData,
                                      request->ImageFileSize, request->TextureOption, request->MovieOpenOption, 0,
                                      onLoader) != 0) {
            return -1;
        }
        // The first frame arrives with the first draw.
        Graphics_FillGraph(request->GraphHandle, 0, 0, 0, 0, onLoader);
        return 0;
    }
    // RefillExisting chooses between filling the graph the handle already names and setting up a
    // new one; the images are the already mirrored ones.
    int result = Graphics_SetupGraphFromImages(&param.SetupParam, request->RefillExisting, request->GraphHandle,
                                               images.Rgb, images.Alpha, request->TextureOption, onLoader);
    // A source is recorded only after the setup succeeded, and before the images are released,
    // because it may copy their pixels. Its result is not checked: a graph whose source could not
    // be saved still counts as loaded.
    if (result == 0) {
        Graphics_SetRestoreSource(param.NoRestoreSource, request->GraphHandle, request->FileName, nullptr, nullptr,
                                  nullptr, request->ImageFileData, request->ImageFileSize, request->AlphaFileData,
                                  request->AlphaFileSize, images.Rgb, images.Alpha, request->Mirror,
                                  param.LoadParam.UseColorKey, param.SetupParam.NoColorKeyConversion, -1, onLoader);
    }
    Graphics_ReleaseRequestImages(request, &images);
    return result;
}

// Loads one image and cuts it into cells, each with its own graph. Unlike the single load there is
// no movie fallback, so a source that is not a readable image fails at once.
int Graphics_LoadDivGraphFromRequest(GRAPH_CREATE_REQUEST* request, int onLoader)
{
    GRAPH_LOAD_IMAGES images;
    Graphics_GetRequestImages(request, &images);
    GRAPH_CREATE_PARAM& param = request->CreateParam;
    if (images.Result == -1) {
        if (request->FileName != nullptr) {
            LogWithAbsolutePath(L"画像ファイル %s のロードに失敗しました", request->FileName);
        }
        return -1;
    }
    // Cell size and step are passed both as int and as float, with FloatCells telling which kind
    // the request was made with.
    int result = CreateDivGraphFromGraphImage(
        &param.SetupParam, request->RefillExisting, request->WholeImageGraph, images.Rgb, images.Alpha,
        request->CellCount, request->CellsAcross, request->CellsDown, request->FloatCells, request->CellWidth,
        request->CellWidthF, request->CellHeight, request->CellHeightF, request->StepX, request->StepXF,
        request->StepY, request->StepYF, request->CellGraphs, request->TextureOption, request->Mirror, onLoader);
    if (result < 0) {
        if (request->FileName != nullptr) {
            LogWithAbsolutePath(L"画像ファイル %s の分割読み込みに失敗しました", request->FileName);
        }
        // Released on failure too, as borrowed images would otherwise stay mirrored and loaded
        // ones would stay allocated.
        Graphics_ReleaseRequestImages(request, &images);
        return result;
    }
    // The first cell's graph becomes the owner of the restore source, so the cell array must hold
    // at least one graph.
    int first = request->CellGraphs[0];
    Graphics_SetRestoreSource(param.NoRestoreSource, first, request->FileName, nullptr, nullptr, nullptr,
                              request->ImageFileData, request->ImageFileSize, request->AlphaFileData,
                              request->AlphaFileSize, images.Rgb, images.Alpha, request->Mirror,
                              param.LoadParam.UseColorKey, param.SetupParam.NoColorKeyConversion, -1, onLoader);
    // The other cells pass no source of their own and name the first cell as partner. With 4 cells
    // there is one block with a count of 4, freed when the last of these graphs lets go of it.
    // This has to follow the call for the first cell, whose source would not exist yet.
    for (int i = 1; i < request->CellCount; i++) {
        Graphics_SetRestoreSource(param.NoRestoreSource, request->CellGraphs[i], nullptr, nullptr, nullptr, nullptr,
                                  nullptr, 0, nullptr, 0, nullptr, nullptr, request->Mirror,
                                  param.LoadParam.UseColorKey, param.SetupParam.NoColorKeyConversion, first, onLoader);
    }
    Graphics_ReleaseRequestImages(request, &images);
    return 0;
}

// ---------------------------------------------------------------------------
// Name conversions of the public forms.

namespace {

// The public functions take a flag that switches textures off, the internal ones an option that
// switches them on: 0 becomes 1, and any other value becomes 0.
int NoTextureOption(int noTextureFlag)
{
    return noTextureFlag == 0 ? 1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Single-graph loads.

int Graphics_ReadGraphFileW(const wchar_t* fileName, int textureOption, int mirror, int movieOption)
{
    GRAPH_CREATE_PARAM param;
    Graphics_InitGraphCreateParam(&param);
    // The 0 and -1 ask for a new graph; ReloadGraphFromFileW passes 1 and an existing handle in
    // their place. Whether the load runs asynchronously is read from the system setting at the
    // time of the call.
    return Graphics_LoadGraphFromFileParam(&param, 0, -1, fileName, textureOption, mirror, movieOption,
                                           System_GetAsyncLoadFlag(), 0);
}

// Converts the narrow name to UTF-16 and continues in the W form, which does the loading; the
// result of the lambda becomes the result of the call.
int Graphics_ReadGraphFile(const char* fileName, int textureOption, int mirror, int movieOption)
{
    return CharCode_CallWithWide(fileName,
                    [&](const wchar_t* w) { return Graphics_ReadGraphFileW(w, textureOption, mirror, movieOption); });
}

// Takes the length of the name from the caller and converts straight to UTF-16, so it joins the W
// form without passing through the narrow one.
int Graphics_ReadGraphFileLen(const char* fileName, size_t length, int textureOption, int mirror, int movieOption)
{
    return CharCode_CallWithWideLen(fileName, length, [&](const wchar_t* w) {
        return Graphics_ReadGraphFileW(w, textureOption, mirror, movieOption);
    });
}

int ReadGraphFromFileW(const wchar_t* fileName, int noTextureFlag)
{
    return Graphics_ReadGraphFileW(fileName, NoTextureOption(noTextureFlag), 0, 0);
}

int ReadGraphFromFile(const char* fileName, int noTextureFlag)
{
    return Graphics_ReadGraphFile(fileName, NoTextureOption(noTextureFlag), 0, 0);
}

// Works on a narrow copy of the name and calls the plain narrow form, where the conversion to
// UTF-16 happens. Flags are therefore interpreted in one place.
int ReadGraphFromFileLen(const char* fileName, size_t length, int noTextureFlag)
{
    return CharCode_CallWithCopied(fileName, length, [&](const char* n) {
        return ReadGraphFromFile(n, noTextureFlag);
    });
}

// Differs from ReadGraphFromFileW in the mirror argument alone, which is fixed at 1.
int ReadMirroredGraphFromFileW(const wchar_t* fileName, int noTextureFlag)
{
    return Graphics_ReadGraphFileW(fileName, NoTextureOption(noTextureFlag), 1, 0);
}

int ReadMirroredGraphFromFile(const char* fileName, int noTextureFlag)
{
    return Graphics_ReadGraphFile(fileName, NoTextureOption(noTextureFlag), 1, 0);
}

int ReadMirroredGraphFromFileLen(const char* fileName, size_t length, int noTextureFlag)
{
    return CharCode_CallWithCopied(fileName, length, [&](const char* n) {
        return ReadMirroredGraphFromFile(n, noTextureFlag);
    });
}

// The texture option is fixed at 0 here, and any non-zero movie flag becomes the open option 2,
// with 0 staying 0.
int ReadMovieGraphFromFileW(const wchar_t* fileName, int movieFlag)
{
    return Graphics_ReadGraphFileW(fileName, 0, 0, movieFlag != 0 ? 2 : 0);
}

int ReadMovieGraphFromFile(const char* fileName, int movieFlag)
{
    return Graphics_ReadGraphFile(fileName, 0, 0, movieFlag != 0 ? 2 : 0);
}

int ReadMovieGraphFromFileLen(const char* fileName, size_t length, int movieFlag)
{
    return CharCode_CallWithCopied(fileName, length, [&](const char* n) {
        return ReadMovieGraphFromFile(n, movieFlag);
    });
}

// There is no blend parameter in the loading call, so the shared creation flag is switched on
// around it and the previous value put back. A failed load is reported through the returned value,
// so the flag is restored in that case too.
int ReadBlendGraphFromFileW(const wchar_t* fileName)
{
    int saved = GetCreateBlendGraphFlag();
    SetCreateBlendGraphFlag(1);
    int graph = ReadGraphFromFileW(fileName, 0);
    SetCreateBlendGraphFlag(saved);
    return graph;
}

// Goes through the W form, which keeps the saving and restoring of the blend flag in a single
// function.
int ReadBlendGraphFromFile(const char* fileName)
{
    return CharCode_CallWithWide(fileName, [](const wchar_t* w) { return ReadBlendGraphFromFileW(w); });
}

int ReadBlendGraphFromFileLen(const char* fileName, size_t length)
{
    return CharCode_CallWithWideLen(fileName, length, [](const wchar_t* w) { return ReadBlendGraphFromFileW(w); });
}

// Loads into the given graph instead of a new one: the 1 marks a refill and the handle takes the
// place of -1. The texture option is fixed at 1 and the movie option at 0.
int ReloadGraphFromFileW(const wchar_t* fileName, int graph, int mirror)
{
    GRAPH_CREATE_PARAM param;
    Graphics_InitGraphCreateParam(&param);
    return Graphics_LoadGraphFromFileParam(&param, 1, graph, fileName, 1, mirror, 0, System_GetAsyncLoadFlag(), 0);
}

int ReloadGraphFromFile(const char* fileName, int graph, int mirror)
{
    return CharCode_CallWithWide(fileName, [&](const wchar_t* w) { return ReloadGraphFromFileW(w, graph, mirror); });
}

int ReloadGraphFromFileLen(const char* fileName, size_t length, int graph, int mirror)
{
    return CharCode_CallWithWideLen(fileName, length, [&](const wchar_t* w) {
        return ReloadGraphFromFileW(w, graph, mirror);
    });
}

// Always loaded at once, whatever the asynchronous switch says; the graph is gone on return.
int RenderImageFileW(int x, int y, const wchar_t* fileName, int transparent)
{
    GRAPH_CREATE_PARAM param;
    Graphics_InitGraphCreateParam(&param);
    // The zero before the last argument is where the other loads pass the asynchronous setting.
    // The graph has to be complete here, as it is drawn and disposed of right away.
    int graph = Graphics_LoadGraphFromFileParam(&param, 0, -1, fileName, 1, 0, 0, 0, 0);
    if (graph < 0) return -1;
    RenderGraph(x, y, graph, transparent);
    DisposeGraph(graph, 0);
    // Success means that the file was loaded; the result of the drawing call is not passed on.
    return 0;
}

// The temporary graph is created, drawn and disposed of inside the lambda, so the converted name
// is needed no longer than this call.
int RenderImageFile(int x, int y, const char* fileName, int transparent)
{
    return CharCode_CallWithWide(fileName, [&](const wchar_t* w) { return RenderImageFileW(x, y, w, transparent); });
}

int RenderImageFileLen(int x, int y, const char* fileName, size_t length, int transparent)
{
    return CharCode_CallWithWideLen(fileName, length, [&](const wchar_t* w) {
        return RenderImageFileW(x, y, w, transparent);
    });
}

int ReloadMirroredGraphFromFileW(const wchar_t* fileName, int graph)
{
    return ReloadGraphFromFileW(fileName, graph, 1);
}

int ReloadMirroredGraphFromFile(const char* fileName, int graph)
{
    return ReloadGraphFromFile(fileName, graph, 1);
}

// Copies the name and calls the general reload with mirror set to 1, the same call
// ReloadMirroredGraphFromFile makes.
int ReloadMirroredGraphFromFileLen(const char* fileName, size_t length, int graph)
{
    return CharCode_CallWithCopied(fileName, length, [&](const char* n) { return ReloadGraphFromFile(n, graph, 1); });
}

// ---------------------------------------------------------------------------
// Divided loads.

int Graphics_ReadDivGraphFileW(const wchar_t* fileName, int cellCount, int across, int down, int floatCells,
                               int cellWidth, float cellWidthF, int cellHeight, float cellHeightF, int* cellGraphs,
                               int textureOption, int mirror, int stepX, float stepXF, int stepY, float stepYF)
{
    GRAPH_CREATE_PARAM param;
    Graphics_InitGraphCreateParam(&param);
    // The 0 after the parameters asks for new graphs, where Graphics_ReloadDivGraphFileW passes 1.
    // The handles of the cells go through the caller's array, which needs room for cellCount
    // entries.
    return Graphics_LoadDivGraphFromFileParam(&param, 0, fileName, cellCount, across, down, floatCells, cellWidth,
                                              cellWidthF, cellHeight, cellHeightF, cellGraphs, textureOption, mirror,
                                              stepX, stepXF, stepY, stepYF, System_GetAsyncLoadFlag(), 0);
}

namespace {

// The int variant of the divided W form: floats are the ints converted.
int DivIntW(const wchar_t* fileName, int cellCount, int across, int down, int sizeX, int sizeY, int* cellGraphs,
            int textureOption, int mirror, int strideX, int strideY)
{
    // A sizeX of 32 is passed as 32 and 32.0f, and the 0 before the sizes marks the int values as
    // the ones the caller gave.
    return Graphics_ReadDivGraphFileW(fileName, cellCount, across, down, 0, sizeX, static_cast<float>(sizeX), sizeY,
                                      static_cast<float>(sizeY), cellGraphs, textureOption, mirror, strideX,
                                      static_cast<float>(strideX), strideY, static_cast<float>(strideY));
}

// The float variant: ints are the floats truncated toward zero.
int DivFloatW(const wchar_t* fileName, int cellCount, int across, int down, float sizeX, float sizeY, int* cellGraphs,
              int textureOption, int mirror, float strideX, float strideY)
{
    // A sizeX of 32.5f is passed as 32 and 32.5f, and a stride of 0.5f as 0 and 0.5f. The 1 before
    // the sizes marks the float values as the exact ones.
    return Graphics_ReadDivGraphFileW(fileName, cellCount, across, down, 1, static_cast<int>(sizeX), sizeX,
                                      static_cast<int>(sizeY), sizeY, cellGraphs, textureOption, mirror,
                                      static_cast<int>(strideX), strideX, static_cast<int>(strideY), strideY);
}

} // namespace

// Narrow form for whole-number cells; DivIntW supplies the matching floats, so this function and
// its length form cannot differ in how they fill them.
int Graphics_ReadDivGraphFile(const char* fileName, int cellCount, int across, int down, int sizeX, int sizeY,
                              int* cellGraphs, int textureOption, int mirror, int strideX, int strideY)
{
    return CharCode_CallWithWide(fileName, [&](const wchar_t* w) {
        return DivIntW(w, cellCount, across, down, sizeX, sizeY, cellGraphs, textureOption, mirror, strideX, strideY);
    });
}

int Graphics_ReadDivGraphFileLen(const char* fileName, size_t length, int cellCount, int across, int down, int sizeX,
                                 int sizeY, int* cellGraphs, int textureOption, int mirror, int strideX, int strideY)
{
    return CharCode_CallWithWideLen(fileName, length, [&](const wchar_t* w) {
        return DivIntW(w, cellCount, across, down, sizeX, sizeY, cellGraphs, textureOption, mirror, strideX, strideY);
    });
}

// Narrow form for fractional cells. The sizes stay floats up to DivFloatW, which derives the
// truncated ints.
int Graphics_ReadDivGraphFileF(const char* fileName, int cellCount, int across, int down, float sizeX, float sizeY,
                               int* cellGraphs, int textureOption, int mirror, float strideX, float strideY)
{
    return CharCode_CallWithWide(fileName, [&](const wchar_t* w) {
        return DivFloatW(w, cellCount, across, down, sizeX, sizeY, cellGraphs, textureOption, mirror, strideX, strideY);
    });
}

int Graphics_ReadDivGraphFileFLen(const char* fileName, size_t length, int cellCount, int across, int down,
                                  float sizeX, float sizeY, int* cellGraphs, int textureOption, int mirror,
                                  float strideX, float strideY)
{
    return CharCode_CallWithWideLen(fileName, length, [&](const wchar_t* w) {
        return DivFloatW(w, cellCount, across, down, sizeX, sizeY, cellGraphs, textureOption, mirror, strideX, strideY);
    });
}

// Fixes mirror at 0 and turns the no-texture flag into the internal option;
// ReadMirroredDivGraphsFromFile is the same call with mirror at 1.
int ReadDivGraphsFromFile(const char* fileName, int cellCount, int across, int down, int sizeX, int sizeY,
                          int* cellGraphs, int noTextureFlag, int strideX, int strideY)
{
    return Graphics_ReadDivGraphFile(fileName, cellCount, across, down, sizeX, sizeY, cellGraphs,
                                     NoTextureOption(noTextureFlag), 0, strideX, strideY);
}

// The length forms of the public divided loads copy the name and call their plain counterpart, so
// the flag conversion is not repeated here and must not be applied twice.
int ReadDivGraphsFromFileLen(const char* fileName, size_t length, int cellCount, int across, int down, int sizeX,
                             int sizeY, int* cellGraphs, int noTextureFlag, int strideX, int strideY)
{
    return CharCode_CallWithCopied(fileName, length, [&](const char* n) {
        return ReadDivGraphsFromFile(n, cellCount, across, down, sizeX, sizeY, cellGraphs, noTextureFlag, strideX,
                                     strideY);
    });
}

int ReadDivGraphsFromFileF(const char* fileName, int cellCount, int across, int down, float sizeX, float sizeY,
                           int* cellGraphs, int noTextureFlag, float strideX, float strideY)
{
    return Graphics_ReadDivGraphFileF(fileName, cellCount, across, down, sizeX, sizeY, cellGraphs,
                                      NoTextureOption(noTextureFlag), 0, strideX, strideY);
}

int ReadDivGraphsFromFileFLen(const char* fileName, size_t length, int cellCount, int across, int down, float sizeX,
                              float sizeY, int* cellGraphs, int noTextureFlag, float strideX, float strideY)
{
    return CharCode_CallWithCopied(fileName, length, [&](const char* n) {
        return ReadDivGraphsFromFileF(n, cellCount, across, down, sizeX, sizeY, cellGraphs, noTextureFlag, strideX,
                                      strideY);
    });
}

int ReadMirroredDivGraphsFromFile(const char* fileName, int cellCount, int across, int down, int sizeX, int sizeY,
                                  int* cellGraphs, int noTextureFlag, int strideX, int strideY)
{
    return Graphics_ReadDivGraphFile(fileName, cellCount, across, down, sizeX, sizeY, cellGraphs,
                                     NoTextureOption(noTextureFlag), 1, strideX, strideY);
}

int ReadMirroredDivGraphsFromFileLen(const char* fileName, size_t length, int cellCount, int across, int down,
                                     int sizeX, int sizeY, int* cellGraphs, int noTextureFlag, int strideX,
                                     int strideY)
{
    return CharCode_CallWithCopied(fileName, length, [&](const char* n) {
        return ReadMirroredDivGraphsFromFile(n, cellCount, across, down, sizeX, sizeY, cellGraphs, noTextureFlag,
                                             strideX, strideY);
    });
}

// Fractional cells with mirror fixed at 1. The whole image is flipped before it is cut, as
// Graphics_GetRequestImages mirrors the images ahead of the split.
int ReadMirroredDivGraphsFromFileF(const char* fileName, int cellCount, int across, int down, float sizeX,
                                   float sizeY, int* cellGraphs, int noTextureFlag, float strideX, float strideY)
{
    return Graphics_ReadDivGraphFileF(fileName, cellCount, across, down, sizeX, sizeY, cellGraphs,
                                      NoTextureOption(noTextureFlag), 1, strideX, strideY);
}

int ReadMirroredDivGraphsFromFileFLen(const char* fileName, size_t length, int cellCount, int across, int down,
                                      float sizeX, float sizeY, int* cellGraphs, int noTextureFlag, float strideX,
                                      float strideY)
{
    return CharCode_CallWithCopied(fileName, length, [&](const char* n) {
        return ReadMirroredDivGraphsFromFileF(n, cellCount, across, down, sizeX, sizeY, cellGraphs, noTextureFlag,
                                              strideX, strideY);
    });
}

// Refills existing cell graphs, so the array is input here and must already hold their handles.
// Reloading offers no choice of steps or texture option: the steps are passed as 0 and the option
// as 1.
int Graphics_ReloadDivGraphFileW(const wchar_t* fileName, int cellCount, int across, int down, int floatCells,
                                 int cellWidth, float cellWidthF, int cellHeight, float cellHeightF, int* cellGraphs,
                                 int mirror)
{
    GRAPH_CREATE_PARAM param;
    Graphics_InitGraphCreateParam(&param);
    return Graphics_LoadDivGraphFromFileParam(&param, 1, fileName, cellCount, across, down, floatCells, cellWidth,
                                              cellWidthF, cellHeight, cellHeightF, cellGraphs, 1, mirror, 0, 0.0f, 0,
                                              0.0f, System_GetAsyncLoadFlag(), 0);
}

// Fills the int and float sizes itself, following the same rule as DivIntW, because that helper
// leads to the load that creates new graphs.
int ReloadDivGraphsFromFile(const char* fileName, int cellCount, int across, int down, int sizeX, int sizeY,
                            int* cellGraphs, int mirror)
{
    return CharCode_CallWithWide(fileName, [&](const wchar_t* w) {
        return Graphics_ReloadDivGraphFileW(w, cellCount, across, down, 0, sizeX, static_cast<float>(sizeX), sizeY,
                                            static_cast<float>(sizeY), cellGraphs, mirror);
    });
}

int ReloadDivGraphsFromFileLen(const char* fileName, size_t length, int cellCount, int across, int down, int sizeX,
                               int sizeY, int* cellGraphs, int mirror)
{
    return CharCode_CallWithWideLen(fileName, length, [&](const wchar_t* w) {
        return Graphics_ReloadDivGraphFileW(w, cellCount, across, down, 0, sizeX, static_cast<float>(sizeX), sizeY,
                                            static_cast<float>(sizeY), cellGraphs, mirror);
    });
}

// The float counterpart follows DivFloatW: a cell width of 16.75f is passed as 16 together with
// 16.75f, and the flag is set to 1.
int ReloadDivGraphsFromFileF(const char* fileName, int cellCount, int across, int down, float sizeX, float sizeY,
                             int* cellGraphs, int mirror)
{
    return CharCode_CallWithWide(fileName, [&](const wchar_t* w) {
        return Graphics_ReloadDivGraphFileW(w, cellCount, across, down, 1, static_cast<int>(sizeX), sizeX,
                                            static_cast<int>(sizeY), sizeY, cellGraphs, mirror);
    });
}

int ReloadDivGraphsFromFileFLen(const char* fileName, size_t length, int cellCount, int across, int down, float sizeX,
                                float sizeY, int* cellGraphs, int mirror)
{
    return CharCode_CallWithWideLen(fileName, length, [&](const wchar_t* w) {
        return Graphics_ReloadDivGraphFileW(w, cellCount, across, down, 1, static_cast<int>(sizeX), sizeX,
                                            static_cast<int>(sizeY), sizeY, cellGraphs, mirror);
    });
}

int ReloadMirroredDivGraphsFromFile(const char* fileName, int cellCount, int across, int down, int sizeX, int sizeY,
                                    int* cellGraphs)
{
    return ReloadDivGraphsFromFile(fileName, cellCount, across, down, sizeX, sizeY, cellGraphs, 1);
}

// Reaches the reload through the plain mirrored form, so the fixed mirror value is written there
// and not repeated here.
int ReloadMirroredDivGraphsFromFileLen(const char* fileName, size_t length, int cellCount, int across, int down,
                                       int sizeX, int sizeY, int* cellGraphs)
{
    return CharCode_CallWithCopied(fileName, length, [&](const char* n) {
        return ReloadMirroredDivGraphsFromFile(n, cellCount, across, down, sizeX, sizeY, cellGraphs);
    });
}

int ReloadMirroredDivGraphsFromFileF(const char* fileName, int cellCount, int across, int down, float sizeX,
                                     float sizeY, int* cellGraphs)
{
    return ReloadDivGraphsFromFileF(fileName, cellCount, across, down, sizeX, sizeY, cellGraphs, 1);
}

int ReloadMirroredDivGraphsFromFileFLen(const char* fileName, size_t length, int cellCount, int across, int down,
                                        float sizeX, float sizeY, int* cellGraphs)
{
    return CharCode_CallWithCopied(fileName, length, [&](const char* n) {
        return ReloadMirroredDivGraphsFromFileF(n, cellCount, across, down, sizeX, sizeY, cellGraphs);
    });
}

} // namespace Harvo
