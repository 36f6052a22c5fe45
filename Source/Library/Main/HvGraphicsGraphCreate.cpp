// Graph creation requests: the request builders, the single, divided and empty
// runners that make the handles first and either run the loading body at once
// or pack the request for a loader thread, and the three loader workers.
// Calls: HvASyncLoad, HvGraphicsGraph, HvGraphicsGraphFormat,
// HvGraphicsGraphLoad, HvHandle, HvPath, Windows/HvThreadWin, Windows/HvWindow.
#include "HvGraphicsGraph.h"
#include "HvASyncLoad.h"
#include "HvFile.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvWindow.h"

#include <cstring>

namespace Harvo {

namespace {

// Holds back only a thread that is not a loader, and only while the window is inactive. The
// InsideEventProcessing test keeps the wait from starting inside event handling. Loader threads
// pass straight through.
void WaitWhileInactive(int onLoader)
{
    if (!onLoader && !WindowState.Active && !WindowState.InsideEventProcessing) Window_WaitWhileInactive();
}

// Zero and negative values both become -1, the value this file passes to Graphics_AllocGraphHandle
// when no particular handle is wanted: 5 stays 5, while 0 becomes -1.
int WantedOrAny(int wanted)
{
    return wanted > 0 ? wanted : -1;
}

// Queues a packed request and raises the pending count of every handle under
// the graph type's lock, so that no worker finishes a count not yet raised.
int QueueRequest(ASYNC_LOAD_REQUEST* request, const int* handles, int count, int extraHandle)
{
    // The lock is held from queueing until the last count is raised. A worker may pick the request
    // up as soon as it is added, so releasing the lock in between would break the pairing of raise
    // and finish.
    LOCK_RECORD* lock = &HandleTypes[HANDLE_TYPE_GRAPH].Lock;
    Thread_EnterLock(lock, HV_HERE);
    // On failure the request is freed here, after the lock is left, and no count has been raised.
    // The caller must not free it again and only has to clean up its handles.
    if (AsyncLoad_AddRequest(request) < 0) {
        Thread_LeaveLock(lock);
        Memory_Free(request);
        return -1;
    }
    // Each count is raised with the request's own Index, which is read only after
    // AsyncLoad_AddRequest has succeeded.
    for (int i = 0; i < count; i++) Handle_AddPendingAsyncLoad(handles[i], request->Index);
    // A negative extraHandle means there is none, as for single graphs and divided refills.
    if (extraHandle >= 0) Handle_AddPendingAsyncLoad(extraHandle, request->Index);
    Thread_LeaveLock(lock);
    return 0;
}

// The optional items shared by the single and divided formats.
void PutImageItems(uint8_t* area, int* cursor, const GRAPH_CREATE_REQUEST* request, const wchar_t* path)
{
    // The items are path, colour image, alpha image, each present only when its pointer in the
    // request is set. GetImageItems must read them in this same order. The path argument is
    // written in place of FileName, so the caller has to resolve it first.
    if (request->FileName != nullptr) AsyncLoad_PutStringW(area, cursor, path);
    // Only the bytes of the record itself are packed; whatever the record points to is not copied
    // with it.
    if (request->RgbBaseImage != nullptr) AsyncLoad_PutBlock(area, cursor, request->RgbBaseImage, sizeof(BASEIMAGE));
    if (request->AlphaBaseImage != nullptr) {
        AsyncLoad_PutBlock(area, cursor, request->AlphaBaseImage, sizeof(BASEIMAGE));
    }
}

// Reads the optional items back into the request; the images land in the caller's records.
void GetImageItems(const uint8_t* area, int* cursor, GRAPH_CREATE_REQUEST* request, BASEIMAGE* rgb, BASEIMAGE* alpha)
{
    size_t size = 0;
    // In an unpacked request the old pointer serves only as a flag that the item was written. It
    // is then replaced, because the address belonged to the thread that queued the request.
    if (request->FileName != nullptr) request->FileName = AsyncLoad_GetStringW(area, cursor);
    if (request->RgbBaseImage != nullptr) {
        // The records are copied out to storage owned by the caller, so rgb and alpha must live as
        // long as the request that points to them.
        memcpy(rgb, AsyncLoad_GetBlock(area, cursor, &size), sizeof(BASEIMAGE));
        request->RgbBaseImage = rgb;
    }
    if (request->AlphaBaseImage != nullptr) {
        memcpy(alpha, AsyncLoad_GetBlock(area, cursor, &size), sizeof(BASEIMAGE));
        request->AlphaBaseImage = alpha;
    }
}

// Packs a request with the given writer (sizing pass first); null when it does not fit or memory runs out.
template <typename WRITER>
ASYNC_LOAD_REQUEST* PackRequest(ASYNC_LOAD_CALLBACK callback, WRITER write)
{
    // The writer runs twice: with a null area it only advances the cursor, which gives the size to
    // allocate, and then it writes for real. It must therefore put the same items both times and
    // have no side effects.
    int size = 0;
    write(static_cast<uint8_t*>(nullptr), &size);
    if (size < 0) return nullptr;
    ASYNC_LOAD_REQUEST* request = AsyncLoad_AllocRequest(size);
    if (request == nullptr) return nullptr;
    request->Callback = callback;
    int cursor = 0;
    write(AsyncLoad_GetParameters(request), &cursor);
    // A cursor that ends anywhere but at the measured size means the two passes disagreed, so the
    // request is dropped and not queued half valid.
    if (cursor != size) {
        Memory_Free(request);
        return nullptr;
    }
    return request;
}

// The result is stored before the pending load is finished, so code that waits for the count to
// drop finds LoadResult already set. If the handle is no longer valid the result is dropped, but
// the finish call is still made.
void StoreResultAndFinish(int graph, int result)
{
    HANDLE_HEADER* block = Handle_IsValid(graph);
    if (block != nullptr) block->LoadResult = result;
    Handle_FinishPendingAsyncLoad(graph);
}

// A refill reports 0 because the caller already has the handle; a new graph reports the handle
// itself. On a loader this also ends the pending load that the runner holds on the handle.
int FinishRequest(GRAPH_CREATE_REQUEST* request, int onLoader)
{
    if (onLoader) Handle_FinishPendingAsyncLoad(request->GraphHandle);
    return request->RefillExisting ? 0 : request->GraphHandle;
}

// The pending load is finished before the handle is deleted. A refilled graph belongs to the
// caller and survives the failure; otherwise the handle is deleted and the request's copy reset to
// -1.
int FailRequest(GRAPH_CREATE_REQUEST* request, int onLoader)
{
    if (onLoader) Handle_FinishPendingAsyncLoad(request->GraphHandle);
    if (!request->RefillExisting) {
        DisposeGraph(request->GraphHandle, 0);
        request->GraphHandle = -1;
    }
    return -1;
}

// Tolerates a partly built set: a base graph of -1 and cells of 0 or -1 are skipped. It must run
// before any of these handles is deleted.
void FinishDivHandles(GRAPH_CREATE_REQUEST* request)
{
    if (request->WholeImageGraph >= 0) Handle_FinishPendingAsyncLoad(request->WholeImageGraph);
    for (int i = 0; i < request->CellCount; i++) {
        if (request->CellGraphs[i] > 0) Handle_FinishPendingAsyncLoad(request->CellGraphs[i]);
    }
}

// Undoes a divided request at any stage after the handles were begun. If the second of three
// allocations fails, the cells hold a handle, -1 and 0: just the first is finished and deleted,
// then all three read -1 in the caller's array. A refill keeps its handles and only has its
// pending loads ended.
int FailDivRequest(GRAPH_CREATE_REQUEST* request, int onLoader)
{
    if (onLoader) FinishDivHandles(request);
    if (!request->RefillExisting) {
        for (int i = 0; i < request->CellCount; i++) {
            if (request->CellGraphs[i] > 0) DisposeGraph(request->CellGraphs[i], 0);
            request->CellGraphs[i] = -1;
        }
        if (request->WholeImageGraph >= 0) DisposeGraph(request->WholeImageGraph, 0);
        request->WholeImageGraph = -1;
    }
    return -1;
}

// Makes the cell handles (wanted values when the snapshot carries enough) and the base graph; -1 on failure.
int AllocDivHandles(GRAPH_CREATE_REQUEST* request, int onLoader)
{
    GRAPH_SETUP_PARAM& setup = request->CreateParam.SetupParam;
    // Clearing the whole array first lets FailDivRequest tell cells that were made from cells
    // never reached; otherwise it could delete whatever numbers the caller's array held.
    for (int i = 0; i < request->CellCount; i++) request->CellGraphs[i] = 0;
    // Wanted handles are used for all cells or for none. With 6 cells, a snapshot of 4 is ignored
    // and each cell asks for -1, while a snapshot of 8 supplies its first 6.
    int useWanted = setup.DivHandles != nullptr && setup.DivHandleCount >= request->CellCount;
    for (int i = 0; i < request->CellCount; i++) {
        request->CellGraphs[i] = Graphics_AllocGraphHandle(useWanted ? setup.DivHandles[i] : -1, onLoader);
        if (request->CellGraphs[i] < 0) return -1;
    }
    // The base graph never takes a wanted value. If making it fails, the cells already made are
    // left for FailDivRequest to delete.
    request->WholeImageGraph = Graphics_AllocGraphHandle(-1, onLoader);
    return request->WholeImageGraph < 0 ? -1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Single graphs.

int Graphics_LoadGraphRequest(GRAPH_CREATE_REQUEST* request, int async, int onLoader)
{
    // Three cases follow: a refill reuses a handle that must be idle, a request without a handle
    // gets a new one, and a request that brings a handle without being a refill uses it as it is.
    // Whichever applies, a loader holds a pending load on the handle until FinishRequest or
    // FailRequest ends it.
    WaitWhileInactive(onLoader);
    // A single graph never takes wanted divided handles: the snapshot's copy ends here.
    Graphics_ReleaseGraphSetupParams(&request->CreateParam.SetupParam);
    if (request->RefillExisting) {
        // Returns directly and not through FailRequest, since no pending load has been raised yet
        // that would need finishing.
        if (Handle_IsAsyncLoading(request->GraphHandle) > 0) return -1;
        // The index -1 stands for a load that has no queued request behind it, as the calling
        // loader does the work itself.
        if (onLoader) Handle_AddPendingAsyncLoad(request->GraphHandle, -1);
    } else if (request->GraphHandle <= 0) {
        request->GraphHandle = Graphics_AllocGraphHandle(WantedOrAny(request->CreateParam.SetupParam.WantedHandle),
                                                         onLoader);
        if (request->GraphHandle < 0) return -1;
    } else if (onLoader) {
        Handle_AddPendingAsyncLoad(request->GraphHandle, -1);
    }
    // A loader never queues further work from here: with onLoader set the body runs in place even
    // if async is asked for.
    if (async && !onLoader) {
        wchar_t path[GRAPH_PATH_BUFFER_BYTES / sizeof(wchar_t)] = {};
        // The path is made absolute now, so that a change of the current directory before the
        // worker runs does not alter which file is opened.
        if (request->FileName != nullptr) File_MakeAbsolutePathW(request->FileName, path, sizeof(path), nullptr);
        ASYNC_LOAD_REQUEST* queued = PackRequest(Graphics_LoadGraphRequestWorker, [&](uint8_t* area, int* cursor) {
            // The request is packed as raw bytes after its handle is filled in, so the worker
            // knows its target. Pointers to memory files and bitmaps travel as plain addresses,
            // and that memory must stay valid until the load has finished.
            AsyncLoad_PutBlock(area, cursor, request, sizeof(*request));
            PutImageItems(area, cursor, request, path);
        });
        // The null test comes first so that a failed packing is never queued. In either failure
        // the request memory is already dealt with, and only the graph handle remains to be
        // undone.
        if (queued == nullptr || QueueRequest(queued, &request->GraphHandle, 1, -1) < 0) {
            return FailRequest(request, onLoader);
        }
        // The handle is returned before the image is loaded. The outcome of the load itself is
        // stored later in the handle's LoadResult by the worker.
        return request->RefillExisting ? 0 : request->GraphHandle;
    }
    if (Graphics_LoadGraphFromRequest(request, onLoader) < 0) return FailRequest(request, onLoader);
    return FinishRequest(request, onLoader);
}

// Unpacks in the order the runner packed: request, then optional items. Failure cannot be returned
// to the caller from here, so it is recorded on the handle, and a handle made for this request is
// deleted only after its pending load is finished. A refilled graph is kept even when loading
// fails.
void Graphics_LoadGraphRequestWorker(ASYNC_LOAD_REQUEST* queued)
{
    const uint8_t* area = AsyncLoad_GetParameters(queued);
    int cursor = 0;
    size_t size = 0;
    GRAPH_CREATE_REQUEST request;
    memcpy(&request, AsyncLoad_GetBlock(area, &cursor, &size), sizeof(request));
    // These records back the request's image pointers and live on this stack, so the loading body
    // may use them only during the call.
    BASEIMAGE rgb, alpha;
    GetImageItems(area, &cursor, &request, &rgb, &alpha);
    int result = Graphics_LoadGraphFromRequest(&request, 1);
    StoreResultAndFinish(request.GraphHandle, result);
    if (!request.RefillExisting && result < 0) DisposeGraph(request.GraphHandle, 0);
}

// ---------------------------------------------------------------------------
// Divided graphs.

int Graphics_LoadDivGraphRequest(GRAPH_CREATE_REQUEST* request, int async, int onLoader)
{
    // Unlike the single runner this returns 0 on success, since the new handles are delivered
    // through the caller's CellGraphs array.
    WaitWhileInactive(onLoader);
    GRAPH_SETUP_PARAM& setup = request->CreateParam.SetupParam;
    int packed = async && !onLoader;
    // A queued request carries its handles in one 16-bit-sized block: larger requests are refused whole.
    int tooMany = packed && request->CellCount > GRAPH_DIV_PACK_MAX;
    // Refused before any handle is made, so the cell array is left untouched and only the snapshot
    // has to be released.
    if (request->CellCount <= 0 || request->CellGraphs == nullptr || tooMany) {
        Graphics_ReleaseGraphSetupParams(&setup);
        return -1;
    }
    // Set before anything can fail, because the cleanup helpers treat a value of 0 or more as a
    // base graph to finish and delete. A refill keeps -1 here, as it makes no base graph.
    request->WholeImageGraph = -1;
    if (!request->RefillExisting) {
        // AllocDivHandles reads the wanted values from the snapshot, so the snapshot may be
        // released only after it returns, whether it succeeded or not.
        int made = AllocDivHandles(request, onLoader);
        Graphics_ReleaseGraphSetupParams(&setup);
        if (made < 0) return FailDivRequest(request, onLoader);
    } else {
        Graphics_ReleaseGraphSetupParams(&setup);
        // All cells are checked before any count is raised. One busy cell then refuses the whole
        // refill without leaving the others marked as loading.
        for (int i = 0; i < request->CellCount; i++) {
            if (Handle_IsAsyncLoading(request->CellGraphs[i]) > 0) return -1;
        }
        if (onLoader) {
            for (int i = 0; i < request->CellCount; i++) Handle_AddPendingAsyncLoad(request->CellGraphs[i], -1);
        }
    }
    if (packed) {
        wchar_t path[GRAPH_PATH_BUFFER_BYTES / sizeof(wchar_t)] = {};
        if (request->FileName != nullptr) File_MakeAbsolutePathW(request->FileName, path, sizeof(path), nullptr);
        ASYNC_LOAD_REQUEST* queued = PackRequest(Graphics_LoadDivGraphRequestWorker, [&](uint8_t* area, int* cursor) {
            AsyncLoad_PutBlock(area, cursor, request, sizeof(*request));
            size_t handleBytes = static_cast<size_t>(request->CellCount) * sizeof(int);
            // The handles are packed by value because the caller's array may be gone when the
            // worker runs. With a 4-byte int, 5 cells take 20 bytes.
            AsyncLoad_PutBlock(area, cursor, request->CellGraphs, handleBytes);
            PutImageItems(area, cursor, request, path);
        });
        // The base graph goes along as the extra handle, so it is counted as loading together with
        // the cells.
        if (queued == nullptr ||
            QueueRequest(queued, request->CellGraphs, request->CellCount, request->WholeImageGraph) < 0) {
            return FailDivRequest(request, onLoader);
        }
        return 0;
    }
    if (Graphics_LoadDivGraphFromRequest(request, onLoader) < 0) return FailDivRequest(request, onLoader);
    // Pending loads first: deleting a graph with a pending load of this thread would wait for itself.
    if (onLoader) FinishDivHandles(request);
    // The base graph was made for this request alone, so its handle is deleted on success too and
    // just the cells are handed out.
    if (!request->RefillExisting) DisposeGraph(request->WholeImageGraph, 0);
    request->WholeImageGraph = -1;
    return 0;
}

// Finishes and cleans up from the packed handles even when its own working copy cannot be
// allocated; result then stays -1 and each handle is reported as failed. The packed handle block
// must be read between the request and the image items.
void Graphics_LoadDivGraphRequestWorker(ASYNC_LOAD_REQUEST* queued)
{
    const uint8_t* area = AsyncLoad_GetParameters(queued);
    int cursor = 0;
    size_t size = 0;
    GRAPH_CREATE_REQUEST request;
    memcpy(&request, AsyncLoad_GetBlock(area, &cursor, &size), sizeof(request));
    const void* handles = AsyncLoad_GetBlock(area, &cursor, &size);
    // An empty block still asks for one int, so a null result here means that memory ran out.
    int* cells = static_cast<int*>(Memory_Alloc(size > 0 ? size : sizeof(int), HV_HERE));
    BASEIMAGE rgb, alpha;
    GetImageItems(area, &cursor, &request, &rgb, &alpha);
    int result = -1;
    if (cells != nullptr) {
        memcpy(cells, handles, size);
        // The packed CellGraphs value is an address in the queueing thread's storage and must be
        // replaced before the loading body uses it.
        request.CellGraphs = cells;
        result = Graphics_LoadDivGraphFromRequest(&request, 1);
    } else {
        // Without a copy the packed handles are read in place, only to finish and delete them.
        request.CellGraphs = nullptr;
    }
    // Copies byte by byte because a handle in the packed area need not be aligned for an int. It
    // reads the packed block and not the cells array, so it works without that copy.
    auto cellAt = [&](int i) {
        int cell = 0;
        memcpy(&cell, static_cast<const uint8_t*>(handles) + i * sizeof(int), sizeof(int));
        return cell;
    };
    // Results are stored and pending loads finished for the base graph and all cells before the
    // first deletion below.
    if (request.WholeImageGraph >= 0) StoreResultAndFinish(request.WholeImageGraph, result);
    for (int i = 0; i < request.CellCount; i++) StoreResultAndFinish(cellAt(i), result);
    if (!request.RefillExisting) {
        // The base graph goes whether or not the load succeeded; the cells are deleted only when
        // result is negative, which the loop condition tests.
        DisposeGraph(request.WholeImageGraph, 0);
        for (int i = 0; i < request.CellCount && result < 0; i++) DisposeGraph(cellAt(i), 0);
    }
    Memory_Free(cells);
}

// ---------------------------------------------------------------------------
// Empty graphs.

int Graphics_SetupEmptyGraph(GRAPH_SETUP_PARAM* param, int graph, int width, int height, int ignored, int palette,
                             int paletteBits, int alpha, int onLoader)
{
    // The order changes on the way: alpha comes after the palette values in this function's
    // parameters but before them in the call.
    return Graphics_SetupGraphImage(param, graph, width, height, ignored, alpha, palette, paletteBits, 0, -1,
                                    onLoader);
}

int Graphics_CreateEmptyGraph(const GRAPH_SETUP_PARAM* param, int width, int height, int ignored, int palette,
                              int paletteBits, int async, int onLoader)
{
    WaitWhileInactive(onLoader);
    // The wanted handle comes from the module settings and not from param.
    int graph = Graphics_AllocGraphHandle(WantedOrAny(GraphModule.Settings.WantedHandle), onLoader);
    if (graph < 0) return -1;
    // Works on a copy because param is const, and clears the divided handles in it so that no
    // pointer to the caller's list is packed or passed on.
    GRAPH_SETUP_PARAM setup = *param;
    setup.DivHandles = nullptr;
    setup.DivHandleCount = 0;
    if (async && !onLoader) {
        // The worker reads these seven values back by position, so v[0] is the graph, v[1] the
        // width and v[6] the alpha setting. Any change here has to be made there too.
        int values[7] = {graph, width, height, ignored, palette, paletteBits, setup.EmptyGraphAlpha};
        ASYNC_LOAD_REQUEST* queued = PackRequest(Graphics_CreateEmptyGraphWorker, [&](uint8_t* area, int* cursor) {
            // Only the part of the record before NoColorKeyConversion is packed. The worker must
            // copy the same length, and fields from that one on read as zero there.
            AsyncLoad_PutBlock(area, cursor, &setup, offsetof(GRAPH_SETUP_PARAM, NoColorKeyConversion));
            for (int v : values) AsyncLoad_PutInt(area, cursor, v);
        });
        // If packing or queueing fails, control falls through to the common cleanup below; the
        // graph is not set up on this thread instead.
        if (queued != nullptr && QueueRequest(queued, &graph, 1, -1) == 0) return graph;
    } else if (Graphics_SetupEmptyGraph(&setup, graph, width, height, ignored, palette, paletteBits,
                                        setup.EmptyGraphAlpha, onLoader) == 0) {
        if (onLoader) Handle_FinishPendingAsyncLoad(graph);
        return graph;
    }
    // Reached by a failed queueing and by a failed direct setup. A loader ends its pending load
    // first, then the handle is deleted.
    if (onLoader) Handle_FinishPendingAsyncLoad(graph);
    DisposeGraph(graph, 0);
    return -1;
}

void Graphics_CreateEmptyGraphWorker(ASYNC_LOAD_REQUEST* queued)
{
    const uint8_t* area = AsyncLoad_GetParameters(queued);
    int cursor = 0;
    size_t size = 0;
    // Zeroed first because the copy below fills only the leading part of the record.
    GRAPH_SETUP_PARAM setup = {};
    memcpy(&setup, AsyncLoad_GetBlock(area, &cursor, &size), offsetof(GRAPH_SETUP_PARAM, NoColorKeyConversion));
    int v[7];
    for (int& value : v) value = AsyncLoad_GetInt(area, &cursor);
    int result = Graphics_SetupEmptyGraph(&setup, v[0], v[1], v[2], v[3], v[4], v[5], v[6], 1);
    // The failure is recorded and the pending load ended before the handle is deleted.
    StoreResultAndFinish(v[0], result);
    if (result < 0) DisposeGraph(v[0], 0);
}

// ---------------------------------------------------------------------------
// Request builders.

namespace {

// Zeroing makes every source pointer null, so a builder sets only the source it has. The member
// copy is shallow: the request shares the DivHandles pointer of param, which the runner then
// passes to Graphics_ReleaseGraphSetupParams.
GRAPH_CREATE_REQUEST NewRequest(const GRAPH_CREATE_PARAM* param, int refill)
{
    GRAPH_CREATE_REQUEST request;
    memset(&request, 0, sizeof(request));
    request.CreateParam = *param;
    request.RefillExisting = refill;
    return request;
}

// Stores both the integer and the float sizes without choosing between them. The cells pointer is
// the caller's own array, into which the runner writes new handles unless the request is a refill.
void SetCells(GRAPH_CREATE_REQUEST* r, int count, int across, int down, int floatCells, int w, float wf, int h,
              float hf, int* cells)
{
    r->CellCount = count;
    r->CellsAcross = across;
    r->CellsDown = down;
    r->FloatCells = floatCells;
    r->CellWidth = w;
    r->CellWidthF = wf;
    r->CellHeight = h;
    r->CellHeightF = hf;
    r->CellGraphs = cells;
}

} // namespace

// With refill 0 and graph 0 the runner makes a new handle and returns it; with refill set, graph
// must name an existing handle and success is 0. The file name is needed only during the call,
// since an asynchronous load packs its own absolute path.
int Graphics_LoadGraphFromFileParam(const GRAPH_CREATE_PARAM* param, int refill, int graph, const wchar_t* fileName,
                                    int textureOption, int mirror, int movieOption, int async, int onLoader)
{
    GRAPH_CREATE_REQUEST r = NewRequest(param, refill);
    r.GraphHandle = graph;
    r.FileName = fileName;
    r.TextureOption = textureOption;
    r.Mirror = mirror;
    r.MovieOpenOption = movieOption;
    return Graphics_LoadGraphRequest(&r, async, onLoader);
}

// Passes 0 for onLoader, so it is meant for threads other than the loaders. With async set, both
// memory blocks must outlive the load, because only their addresses are queued.
int Graphics_CreateGraphFromMemoryParam(const GRAPH_CREATE_PARAM* param, int refill, int graph, const void* data,
                                        int size, const void* alphaData, int alphaSize, int textureOption, int mirror,
                                        int async)
{
    GRAPH_CREATE_REQUEST r = NewRequest(param, refill);
    r.GraphHandle = graph;
    r.ImageFileData = data;
    r.ImageFileSize = size;
    r.AlphaFileData = alphaData;
    r.AlphaFileSize = alphaSize;
    r.TextureOption = textureOption;
    r.Mirror = mirror;
    return Graphics_LoadGraphRequest(&r, async, 0);
}

// Headers and pixels are both referred to by address, so an asynchronous load needs all four
// blocks kept until it has finished.
int Graphics_CreateGraphFromBmpParam(const GRAPH_CREATE_PARAM* param, int refill, int graph, const BITMAPINFO* header,
                                     const void* pixels, const BITMAPINFO* alphaHeader, const void* alphaPixels,
                                     int textureOption, int mirror, int async)
{
    GRAPH_CREATE_REQUEST r = NewRequest(param, refill);
    r.GraphHandle = graph;
    r.BitmapHeader = header;
    r.BitmapPixels = pixels;
    r.AlphaBitmapHeader = alphaHeader;
    r.AlphaBitmapPixels = alphaPixels;
    r.TextureOption = textureOption;
    r.Mirror = mirror;
    return Graphics_LoadGraphRequest(&r, async, 0);
}

// The two records are copied into a queued request, so they may go out of scope after the call,
// but data they point to must stay until the load is done.
int Graphics_CreateGraphFromBaseImageParam(const GRAPH_CREATE_PARAM* param, int refill, int graph,
                                           const BASEIMAGE* rgb, const BASEIMAGE* alpha, int textureOption,
                                           int mirror, int async, int onLoader)
{
    GRAPH_CREATE_REQUEST r = NewRequest(param, refill);
    r.GraphHandle = graph;
    r.RgbBaseImage = rgb;
    r.AlphaBaseImage = alpha;
    r.TextureOption = textureOption;
    r.Mirror = mirror;
    return Graphics_LoadGraphRequest(&r, async, onLoader);
}

// The one divided builder that sets the steps; in the others they stay zero from NewRequest.
int Graphics_LoadDivGraphFromFileParam(const GRAPH_CREATE_PARAM* param, int refill, const wchar_t* fileName,
                                       int cellCount, int across, int down, int floatCells, int cellWidth,
                                       float cellWidthF, int cellHeight, float cellHeightF, int* cellGraphs,
                                       int textureOption, int mirror, int stepX, float stepXF, int stepY,
                                       float stepYF, int async, int onLoader)
{
    GRAPH_CREATE_REQUEST r = NewRequest(param, refill);
    r.FileName = fileName;
    SetCells(&r, cellCount, across, down, floatCells, cellWidth, cellWidthF, cellHeight, cellHeightF, cellGraphs);
    r.TextureOption = textureOption;
    r.Mirror = mirror;
    r.StepX = stepX;
    r.StepXF = stepXF;
    r.StepY = stepY;
    r.StepYF = stepYF;
    return Graphics_LoadDivGraphRequest(&r, async, onLoader);
}

// The handles come back in cellGraphs and the return value is just 0 or -1. After a failure
// without refill, a cell array that was already being filled reads -1 throughout.
int Graphics_CreateDivGraphFromMemoryParam(const GRAPH_CREATE_PARAM* param, int refill, const void* data, int size,
                                           int cellCount, int across, int down, int floatCells, int cellWidth,
                                           float cellWidthF, int cellHeight, float cellHeightF, int* cellGraphs,
                                           int textureOption, int mirror, const void* alphaData, int alphaSize,
                                           int async, int onLoader)
{
    GRAPH_CREATE_REQUEST r = NewRequest(param, refill);
    r.ImageFileData = data;
    r.ImageFileSize = size;
    r.AlphaFileData = alphaData;
    r.AlphaFileSize = alphaSize;
    SetCells(&r, cellCount, across, down, floatCells, cellWidth, cellWidthF, cellHeight, cellHeightF, cellGraphs);
    r.TextureOption = textureOption;
    r.Mirror = mirror;
    return Graphics_LoadDivGraphRequest(&r, async, onLoader);
}

int Graphics_CreateDivGraphFromBmpParam(const GRAPH_CREATE_PARAM* param, int refill, const BITMAPINFO* header,
                                        const void* pixels, int cellCount, int across, int down, int floatCells,
                                        int cellWidth, float cellWidthF, int cellHeight, float cellHeightF,
                                        int* cellGraphs, int textureOption, int mirror, const BITMAPINFO* alphaHeader,
                                        const void* alphaPixels, int async)
{
    GRAPH_CREATE_REQUEST r = NewRequest(param, refill);
    r.BitmapHeader = header;
    r.BitmapPixels = pixels;
    r.AlphaBitmapHeader = alphaHeader;
    r.AlphaBitmapPixels = alphaPixels;
    SetCells(&r, cellCount, across, down, floatCells, cellWidth, cellWidthF, cellHeight, cellHeightF, cellGraphs);
    r.TextureOption = textureOption;
    r.Mirror = mirror;
    return Graphics_LoadDivGraphRequest(&r, async, 0);
}

// As in the single form, the records themselves are packed for an asynchronous load, while data
// behind their pointers has to stay valid until the cells are loaded.
int Graphics_CreateDivGraphFromBaseImageParam(const GRAPH_CREATE_PARAM* param, int refill, const BASEIMAGE* rgb,
                                              const BASEIMAGE* alpha, int cellCount, int across, int down,
                                              int floatCells, int cellWidth, float cellWidthF, int cellHeight,
                                              float cellHeightF, int* cellGraphs, int textureOption, int mirror,
                                              int async)
{
    GRAPH_CREATE_REQUEST r = NewRequest(param, refill);
    r.RgbBaseImage = rgb;
    r.AlphaBaseImage = alpha;
    SetCells(&r, cellCount, across, down, floatCells, cellWidth, cellWidthF, cellHeight, cellHeightF, cellGraphs);
    r.TextureOption = textureOption;
    r.Mirror = mirror;
    return Graphics_LoadDivGraphRequest(&r, async, 0);
}

} // namespace Harvo
