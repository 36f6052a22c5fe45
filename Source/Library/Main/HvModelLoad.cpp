// Model loading: the public load functions from a path or a memory image,
// their dispatch to the calling thread or the asynchronous loader, and the
// road of one load (read the image, offer it to the readers, build the
// back-end buffers, make the model). No state of its own; reads the loader
// table of ModelState.
// Calls: HvASyncLoad, HvFile, HvHandle, HvModel, HvModelInstance,
// HvModelLoader0, HvModelLoader2, HvModelLoader3, HvModelLoader4,
// HvModelLoaderVmdCamera, HvModelMV1Read, HvModelString, HvPath, HvSystem,
// Windows/HvGraphicsWin, Windows/HvModelWin, Windows/HvWindow.
#include "HvModel.h"

#include "HvASyncLoad.h"
#include "HvCharName.h"
#include "HvFile.h"
#include "HvGraphicsDispatch.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvModelDispatch.h"
#include "HvModelLoader.h"
#include "HvModelLoaderX.h"
#include "HvModelMV1.h"
#include "HvSystem.h"
#include "HvWindow.h"

namespace Harvo {

namespace {

// A load runs in two halves: the dispatch functions make a Model handle and run the load at once
// or queue it, and the two Base functions turn file bytes into a ModelBase and then fill that
// handle. A queued load takes the same Base functions through a callback that unpacks the
// parameters, so both ways share one code path. A file load goes straight to the built-in readers,
// while an image load first asks the loaders the application registered. Both end in FinishLoad,
// which takes over the image and parameter blocks.
const int ABSOLUTE_PATH_BYTES = 2048;
// Sizes here count bytes, and the arrays halve them because wchar_t takes two: 3072 gives 1536
// characters, the ending zero included. The path functions receive sizeof, so they too are told
// bytes.
const int NAME_BYTES = 3072;
const int DIRECTORY_BYTES = 2048;
// One below the largest int, so that even the biggest image with its extra zero byte counts
// 0x7FFFFFFF bytes, and its length still fits the int that FileSize holds.
const int64_t MAX_FILE_SIZE = 0x7FFFFFFE;

// A reader gives a ModelBase handle, or a negative value to let the next one try. It must not free
// the image or the parameters, since later readers and FinishLoad still use them.
typedef int (*MV1_BUILTIN_READER)(const MV1_LOAD_PARAM* loadParam, int async);

// The built-in file readers in the order they are tried; each file format's
// reader joins this table when it exists, and the null entry ends it.
const MV1_BUILTIN_READER BuiltinReaders[] = {MV1_LoadMV1Model, MV1_LoadMqoModel, MV1_LoadXModel, MV1_LoadPmxModel,
                                             MV1_LoadPmdModel, MV1_LoadVmdAsModel, nullptr};

int TryBuiltinReaders(const MV1_LOAD_PARAM* loadParam, int async)
{
    for (int i = 0; BuiltinReaders[i] != nullptr; i++) {
        int base = BuiltinReaders[i](loadParam, async);
        // Zero is a valid handle, so only negative values pass the image on: with results -1, -1,
        // 0 the search stops at the third reader and gives 0.
        if (base >= 0) return base;
    }
    return -1;
}

// Goes through the registered loaders in table order, the first handle winning. They are not told
// whether the load is asynchronous.
int TryApplicationLoaders(const MV1_LOAD_PARAM* loadParam)
{
    const MV1_LOADER_REGISTRY& registry = ModelState.Loaders;
    for (int i = 0; i < registry.Num; i++) {
        int base = registry.Loaders[i](loadParam);
        if (base >= 0) return base;
    }
    return -1;
}

bool ModelSystemReady()
{
    // The order matters: the shaders are requested only once the model system has started.
    return ModelState.Started && Graphics_Platform_LoadModelShaders() >= 0;
}

// Reads the whole stream into a block one byte longer, ending in a zero byte; null on failure.
uint8_t* ReadWholeStream(uintptr_t stream, int* size, const wchar_t* absolutePath)
{
    // The length is found by seeking to the end, so the position must go back to the start before
    // the read. The stream stays open on every path; closing it is the caller's part.
    File_SourceSeek(stream, 0, SEEK_END);
    int64_t length = File_SourceTell(stream);
    File_SourceSeek(stream, 0, SEEK_SET);
    if (length < 0 || length > MAX_FILE_SIZE) {
        Log_AddFormatW(L"Model File Memory Alloc Error : %s", absolutePath);
        return nullptr;
    }
    uint8_t* image = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(length) + 1, HV_HERE));
    if (image == nullptr) {
        Log_AddFormatW(L"Model File Memory Alloc Error : %s", absolutePath);
        return nullptr;
    }
    size_t read = File_SourceRead(image, 1, static_cast<size_t>(length), stream);
    // A short read fails the whole load, so the readers get a complete image or none. An empty
    // stream passes with size 0 and a block holding just the zero byte.
    if (read != static_cast<size_t>(length)) {
        Memory_Free(image);
        Log_AddFormatW(L"Model File Open Error : %s", absolutePath);
        return nullptr;
    }
    // The extra byte is not counted in the size handed back.
    image[length] = 0;
    *size = static_cast<int>(length);
    return image;
}

// Builds the base's shared buffers, frees the load's image and parameters, and makes the model; a failure
// deletes the base.
int FinishLoad(int model, int base, MV1_LOAD_PARAM* loadParam, int async, const wchar_t* failureText,
               const wchar_t* fileName)
{
    // The buffers are built first, while the image and parameters still exist. Both blocks are
    // then freed whether or not a reader succeeded, so the base must keep no pointer into them.
    if (base >= 0) MV1_Platform_SetupModelBaseVertexBuffer(base, 1, async);
    Memory_Free(loadParam->FileImage);
    Memory_Free(loadParam);
    if (base < 0) return -1;
    if (MV1MakeModel(model, base, async) == 0) return 0;
    // The name is still valid although the parameters are gone, because its characters belong to
    // the caller. Without a name the text is logged with no argument, so it must hold no format
    // field.
    if (fileName != nullptr) Log_AddFormatW(failureText, fileName);
    else Log_AddFormatW(failureText);
    MV1_DeleteModelBase(base);
    return -1;
}

// The values must be taken in exactly the order the file dispatch puts them: block, handle, path,
// directory, name. A change on one side needs the same change on the other.
void LoadModelFromFile_ASyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    size_t size = 0;
    const MV1_LOAD_PARAM* loadParam = static_cast<const MV1_LOAD_PARAM*>(AsyncLoad_GetBlock(area, &cursor, &size));
    int model = AsyncLoad_GetInt(area, &cursor);
    const wchar_t* path = AsyncLoad_GetStringW(area, &cursor);
    const wchar_t* directory = AsyncLoad_GetStringW(area, &cursor);
    const wchar_t* name = AsyncLoad_GetStringW(area, &cursor);
    // A block of another size cannot be this structure and counts as a failed load.
    int result = size == sizeof(MV1_LOAD_PARAM) ? MV1_LoadModelFromFileBase(loadParam, model, path, directory, name, 1)
                                                : -1;
    // Reached on success and failure alike, so the handle does not stay pending.
    Handle_EndPendingAsyncLoad(model, result);
}

// Mirrors the order of the image dispatch: block, handle, image, size, then the three callback
// values, which travel as plain pointers and are cast back here.
void LoadModelFromImage_ASyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    size_t size = 0;
    const MV1_LOAD_PARAM* loadParam = static_cast<const MV1_LOAD_PARAM*>(AsyncLoad_GetBlock(area, &cursor, &size));
    int model = AsyncLoad_GetInt(area, &cursor);
    const void* image = AsyncLoad_GetPointer(area, &cursor);
    int imageSize = AsyncLoad_GetInt(area, &cursor);
    MV1_FILE_CALLBACKS callbacks;
    callbacks.FileReadFunc = reinterpret_cast<MV1_FILE_READ_FUNC>(AsyncLoad_GetPointer(area, &cursor));
    callbacks.FileReleaseFunc = reinterpret_cast<MV1_FILE_RELEASE_FUNC>(AsyncLoad_GetPointer(area, &cursor));
    callbacks.FileUserData = AsyncLoad_GetPointer(area, &cursor);
    int result = size == sizeof(MV1_LOAD_PARAM)
                     ? MV1_LoadModelFromImageBase(loadParam, model, image, imageSize, callbacks, 1)
                     : -1;
    Handle_EndPendingAsyncLoad(model, result);
}

// The Model handle for a load, after waiting while the main window is inactive.
int NewModelHandle()
{
    Window_WaitWhileInactive();
    return MV1_AddModelHandle(0);
}

} // namespace

// ---- Dispatch.

int MV1_LoadModelFromFile_Dispatch(const MV1_LOAD_PARAM* loadParam, const wchar_t* path, int async)
{
    wchar_t name[NAME_BYTES / 2];
    wchar_t directory[DIRECTORY_BYTES / 2];
    MV1_SplitModelFilePath(path, name, sizeof name, directory, sizeof directory);
    int model = NewModelHandle();
    if (model < 0) return -1;
    // The request carries the parameters and strings themselves, since this function's buffers and
    // the caller's parameter block are gone before a queued load runs.
    if (async) {
        int queued = Handle_QueueAsyncRequest(model, LoadModelFromFile_ASyncCallback, [&](uint8_t* area, int* cursor) {
            AsyncLoad_PutBlock(area, cursor, loadParam, sizeof *loadParam);
            AsyncLoad_PutInt(area, cursor, model);
            AsyncLoad_PutStringW(area, cursor, path);
            AsyncLoad_PutStringW(area, cursor, directory);
            AsyncLoad_PutStringW(area, cursor, name);
        });
        // A queued load returns its handle before anything is read; a later failure reaches the
        // handle through the callback, not this return value.
        if (queued == 0) return model;
    } else if (MV1_LoadModelFromFileBase(loadParam, model, path, directory, name, 0) == 0) {
        return model;
    }
    // A refused queue request and a failed direct load both end here, so no unused handle is left
    // behind.
    MV1_DeleteModel(model);
    return -1;
}

int MV1_LoadModelFromImage_Dispatch(const MV1_LOAD_PARAM* loadParam, const void* image, int size,
                                    MV1_FILE_CALLBACKS callbacks, int async)
{
    int model = NewModelHandle();
    if (model < 0) return -1;
    if (async) {
        int queued = Handle_QueueAsyncRequest(model, LoadModelFromImage_ASyncCallback, [&](uint8_t* area, int* cursor) {
            AsyncLoad_PutBlock(area, cursor, loadParam, sizeof *loadParam);
            AsyncLoad_PutInt(area, cursor, model);
            // Just the address is queued, not the bytes. The application's image must therefore
            // stay valid until the load has made its own copy.
            AsyncLoad_PutPointer(area, cursor, image);
            AsyncLoad_PutInt(area, cursor, size);
            AsyncLoad_PutPointer(area, cursor, reinterpret_cast<const void*>(callbacks.FileReadFunc));
            AsyncLoad_PutPointer(area, cursor, reinterpret_cast<const void*>(callbacks.FileReleaseFunc));
            AsyncLoad_PutPointer(area, cursor, callbacks.FileUserData);
        });
        if (queued == 0) return model;
    } else if (MV1_LoadModelFromImageBase(loadParam, model, image, size, callbacks, 0) == 0) {
        return model;
    }
    MV1_DeleteModel(model);
    return -1;
}

// ---- The road of one load.

int MV1_LoadModelFromFileBase(const MV1_LOAD_PARAM* snapshot, int model, const wchar_t* path,
                              const wchar_t* directory, const wchar_t* name, int async)
{
    wchar_t absolutePath[ABSOLUTE_PATH_BYTES / 2];
    // The absolute path serves the log messages alone; the file is opened by the path as given, so
    // a failure here merely leaves the name in the messages empty.
    if (File_MakeAbsolutePathW(path, absolutePath, sizeof absolutePath, nullptr) < 0) absolutePath[0] = 0;
    if (!ModelSystemReady()) return -1;
    uintptr_t stream = File_SourceOpen(path, 0, 1, 0);
    if (stream == 0) {
        Log_AddFormatW(L"Model File Open Error : %s", absolutePath);
        return -1;
    }
    int size = 0;
    uint8_t* image = ReadWholeStream(stream, &size, absolutePath);
    // Closed before the result is tested, so the failure path does not leave the stream open.
    File_SourceClose(stream);
    if (image == nullptr) return -1;
    MV1_LOAD_PARAM* loadParam = static_cast<MV1_LOAD_PARAM*>(Memory_Alloc(sizeof(MV1_LOAD_PARAM), HV_HERE));
    if (loadParam == nullptr) {
        // FinishLoad is not reached from here, so the image has to be freed by hand.
        Memory_Free(image);
        return -1;
    }
    *loadParam = *snapshot;
    loadParam->FileImage = image;
    loadParam->FileSize = size;
    // The three strings are borrowed, from the dispatch's caller and stack or from the request's
    // area, and need to last until this function returns.
    loadParam->FilePath = path;
    loadParam->FileName = name;
    loadParam->Directory = directory;
    loadParam->FileCallbacks = nullptr;
    return FinishLoad(model, TryBuiltinReaders(loadParam, async), loadParam, async, L"MV1MakeModel Error : %s", name);
}

int MV1_LoadModelFromImageBase(const MV1_LOAD_PARAM* snapshot, int model, const void* image, int size,
                               MV1_FILE_CALLBACKS callbacks, int async)
{
    // A negative size must be refused before the cast to size_t would turn it into a huge one.
    // Size 0 is let through and gives an image of just the zero byte.
    if (!ModelSystemReady() || image == nullptr || size < 0) return -1;
    uint8_t* copy = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(size) + 1, HV_HERE));
    MV1_LOAD_PARAM* loadParam = static_cast<MV1_LOAD_PARAM*>(Memory_Alloc(sizeof(MV1_LOAD_PARAM), HV_HERE));
    // One of the two may have succeeded, so both are released together.
    if (copy == nullptr || loadParam == nullptr) {
        Memory_Free(copy);
        Memory_Free(loadParam);
        Log_AddFormatW(L"モデルファイルイメージのデータを格納するメモリ領域の確保に失敗しました");
        return -1;
    }
    Memory_Copy(copy, image, static_cast<size_t>(size));
    copy[size] = 0;
    *loadParam = *snapshot;
    loadParam->FileImage = copy;
    loadParam->FileSize = size;
    loadParam->FilePath = L"";
    loadParam->FileName = L"";
    // The reverse of a file load: no directory, but callbacks through which further files can be
    // read.
    loadParam->Directory = nullptr;
    // Points at this function's own parameter, which outlives its use because FinishLoad frees the
    // parameter block before the return.
    loadParam->FileCallbacks = &callbacks;
    int base = TryApplicationLoaders(loadParam);
    if (base < 0) base = TryBuiltinReaders(loadParam, async);
    return FinishLoad(model, base, loadParam, async,
                      L"モデルファイルイメージからのモデル基本データからモデルデータへの変換に失敗しました", nullptr);
}

// ---- Public forms.

int MV1LoadModelFromFileW(const wchar_t* fileName)
{
    if (fileName == nullptr) return -1;
    MV1_LOAD_PARAM* loadParam = static_cast<MV1_LOAD_PARAM*>(Memory_Alloc(sizeof(MV1_LOAD_PARAM), HV_HERE));
    if (loadParam == nullptr) return -1;
    MV1_InitLoadParam(loadParam);
    int model = MV1_LoadModelFromFile_Dispatch(loadParam, fileName, System_GetAsyncLoadFlag());
    // Freed even when the load has only been queued, which works because the request holds its own
    // copy of the block.
    Memory_Free(loadParam);
    return model;
}

int MV1LoadModelFromFile(const char* fileName)
{
    return CharCode_CallWithWide(fileName, [](const wchar_t* wide) { return MV1LoadModelFromFileW(wide); });
}

int MV1LoadModelFromFileLen(const char* fileName, size_t fileNameLength)
{
    return CharCode_CallWithWideLen(fileName, fileNameLength,
                                    [](const wchar_t* wide) { return MV1LoadModelFromFileW(wide); });
}

// A null image is not refused here but in the Base function: a direct load then gives -1, while a
// queued one still returns a handle whose load fails later.
int MV1LoadModelFromImage(const void* image, int size, MV1_FILE_READ_FUNC readFunc, MV1_FILE_RELEASE_FUNC releaseFunc,
                          void* userData)
{
    MV1_LOAD_PARAM* loadParam = static_cast<MV1_LOAD_PARAM*>(Memory_Alloc(sizeof(MV1_LOAD_PARAM), HV_HERE));
    if (loadParam == nullptr) return -1;
    MV1_InitLoadParam(loadParam);
    MV1_FILE_CALLBACKS callbacks = {readFunc, releaseFunc, userData};
    int model = MV1_LoadModelFromImage_Dispatch(loadParam, image, size, callbacks, System_GetAsyncLoadFlag());
    Memory_Free(loadParam);
    return model;
}

} // namespace Harvo
