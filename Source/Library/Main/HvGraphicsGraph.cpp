// Graph handles: the graph handle type, the record behind a graph with its
// texture set, the tiling of a set into device textures, the draw pieces, the
// queries, sub-graphs and the handle dump. Owns GRAPH_MODULE_STATE; reads the
// core's device capabilities and draw-state slots.
// Calls: HvASyncLoad, HvBaseImagePixel, HvGraphicsGraphFormat,
// HvGraphicsGraphLoad, HvGraphicsScreen, HvGraphicsShadowMap, HvHandle,
// HvMemImg, HvModelRender, Windows/HvGraphicsWin, Windows/HvThreadWin; reads the records of
// HvGraphics, HvGraphicsState.
#include "HvGraphicsGraph.h"
#include "HvASyncLoad.h"
#include "HvChar.h"
#include "HvGraphics.h"
#include "HvGraphicsDispatch.h"
#include "HvGraphicsShader.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvModel.h"
#include "HvUseCLib.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoGraphics.h"

#include <cstring>

namespace Harvo {

// Keeps graphs as handle records that share a reference-counted set holding the image, either in
// device textures or in one software image. Graphics_SetupGraphImage splits the size into tiles,
// allocates the set and creates the textures, then Graphics_BuildGraphDrawInfo cuts the graph's
// rectangle into one draw piece per tile it touches. A sub-graph takes the source's set, adds its
// offset to the source's position and builds its own pieces, so no pixels are copied. The
// reference count changes under the restore lock, and the last graph to let go frees the set.
// Growing the piece list can move a record, so a record pointer must be fetched again after a
// build.
GRAPH_MODULE_STATE GraphModule;

namespace {

// Lower and upper limit of one tiling side, and the device-rule test of step 1.
struct SPLIT_LIMITS {
    // 4 for block-compressed formats, whose sides come in whole blocks of four pixels, else 1.
    int Min;
    // The caller's own limit when it is not 0, else the device's largest texture side.
    int Max;
};

// Nonzero when a texture side may be other than a power of two, either freely or under the
// device's conditional support. Graphics_SplitTextureSize then takes a length that fits as it is.
int Pow2Free()
{
    return GraphicsState.Caps.TexturePow2Required == 0 || GraphicsState.Caps.TextureNonPow2Conditional == 1;
}

// The set of a valid graph; null for an invalid handle or a graph not set up.
GRAPH_SHARED_IMAGE* SetOf(GRAPH_HANDLE* graph)
{
    return graph != nullptr ? graph->SharedImage : nullptr;
}

// A null set answers 0, the same as a software set, so callers that go on to use the software
// image test for null first.
int IsHardwareSet(const GRAPH_SHARED_IMAGE* set)
{
    return set != nullptr && set->Format.Hardware != 0;
}

// Takes the source's texture set for one more graph under the restore lock; null when it has none.
GRAPH_SHARED_IMAGE* AcquireSharedImage(GRAPH_HANDLE* source)
{
    Graphics_EnterShareLock();
    GRAPH_SHARED_IMAGE* set = source->SharedImage;
    // Counted inside the lock, so a graph deleted on another thread at the same moment can't see
    // the count reach 0 and free the set being taken.
    if (set != nullptr) set->RefCount++;
    Graphics_LeaveShareLock();
    return set;
}

// Detaches a graph's set under the restore lock; the set when this graph was its last user, else null.
GRAPH_SHARED_IMAGE* DetachSharedImage(GRAPH_HANDLE* graph)
{
    Graphics_EnterShareLock();
    GRAPH_SHARED_IMAGE* set = graph->SharedImage;
    graph->SharedImage = nullptr;
    // The decrement and the test are one step under the lock: of two graphs letting go together,
    // just one gets the set back and frees it.
    int last = set != nullptr && --set->RefCount <= 0;
    Graphics_LeaveShareLock();
    return last ? set : nullptr;
}

// Lets go of the graph's share of its set, and frees the set with its textures or software image
// when no other graph uses it. Does nothing more for a graph that was never set up.
void ReleaseSharedImage(GRAPH_HANDLE* graph)
{
    // The software view belongs to this graph alone, so it goes even when the set lives on. It has
    // to go before the detach, which clears the pointer that tells a software graph from a
    // hardware one.
    if (graph->SharedImage != nullptr && !IsHardwareSet(graph->SharedImage)) MemImg_Free(&graph->SoftwareImage);
    GRAPH_SHARED_IMAGE* set = DetachSharedImage(graph);
    if (set == nullptr) return;
    // -1 stands for no movie; Graphics_SetupGraphImage puts it there because the zeroed block
    // would otherwise hold 0.
    if (set->MovieHandle != -1) Handle_Delete(set->MovieHandle);
    if (IsHardwareSet(set)) {
        Graphics_Platform_ReleaseGraphImageTexture(set);
    } else {
        MemImg_Free(&set->SoftwareImage);
    }
    // The tile table and the back-end's texture records sit in the same block behind the set, so
    // this one free covers them too.
    Memory_Free(set);
}

// Fills one axis of a draw piece with integer positions.
void PieceAxisInt(int tilePos, int tileSize, int usePos, int size, int* draw, int* src, int* width)
{
    // The tile runs past the end of the used span. With a used span of 100 to 300, a tile at 0 of
    // size 256 gives draw 0, source 100, width 156; the next at 256 of size 128 runs beyond and
    // gives draw 156, source 0, width 44. The two widths add up to the 200 used.
    int beyond = tilePos + tileSize > usePos + size;
    if (tilePos > usePos) {
        *draw = tilePos - usePos;
        *src = 0;
        *width = beyond ? usePos + size - tilePos : tileSize;
    } else {
        *draw = 0;
        *src = usePos - tilePos;
        *width = beyond ? size : tilePos + tileSize - usePos;
    }
}

// The same cut as PieceAxisInt in floats, so a sub-graph with a fractional position or size keeps
// its fractions.
void PieceAxisFloat(float tilePos, float tileSize, float usePos, float size, float* draw, float* src, float* width)
{
    int beyond = tilePos + tileSize > usePos + size;
    if (tilePos > usePos) {
        *draw = tilePos - usePos;
        *src = 0.0f;
        *width = beyond ? usePos + size - tilePos : tileSize;
    } else {
        *draw = 0.0f;
        *src = usePos - tilePos;
        *width = beyond ? size : tilePos + tileSize - usePos;
    }
}

// The integer size of a float span, widened when the fraction is above 0.01 and kept inside the tile.
int FloatSpanToInt(float src, float width, int srcInt, int tileSize)
{
    // Measured from the truncated source position, so the fraction cut from the start is covered
    // as well. Source 10.5 and width 20.25 give 30.75 - 10 = 20.75, which becomes 21; in a tile of
    // 30 that is cut back to 20.
    float span = src + width - static_cast<float>(srcInt);
    int result = static_cast<int>(span);
    // The tolerance keeps a tiny float rounding error from adding a whole pixel.
    if (span - static_cast<float>(result) > 0.01f) result++;
    if (srcInt + result > tileSize) result = tileSize - srcInt;
    return result;
}

// Both spans are half-open, so a tile ending at 256 does not touch a span starting at 256. The two
// halves of the test cover whichever span starts first.
int OverlapsInt(int tilePos, int tileSize, int usePos, int size)
{
    return (tilePos <= usePos && usePos < tilePos + tileSize) || (usePos <= tilePos && tilePos < usePos + size);
}

// The float form of OverlapsInt, with the same half-open ends.
int OverlapsFloat(float tilePos, float tileSize, float usePos, float size)
{
    return (tilePos <= usePos && usePos < tilePos + tileSize) || (usePos <= tilePos && tilePos < usePos + size);
}

// Fills the four corners in the order top-left, top-right, bottom-left, bottom-right from the
// piece's float fields, which must be set before the call.
void FillPieceGeometry(GRAPH_DRAW_INFO* piece, const GRAPH_TEXTURE_TILE* tile, float heightF, float slope)
{
    float x0 = piece->DrawXF, x1 = piece->DrawXF + piece->WidthF;
    float y0 = piece->DrawYF, y1 = piece->DrawYF + piece->HeightF;
    // Texture coordinates divide by the full texture side, not the used part: 100 used pixels in a
    // 128 texture end at 0.78125.
    float tw = static_cast<float>(tile->TextureWidth), th = static_cast<float>(tile->TextureHeight);
    float u0 = piece->SrcXF / tw, u1 = (piece->SrcXF + piece->WidthF) / tw;
    float v0 = piece->SrcYF / th, v1 = (piece->SrcYF + piece->HeightF) / th;
    const GRAPH_DRAW_VERTEX corners[4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x0, y1, u0, v1}, {x1, y1, u1, v1}};
    for (int i = 0; i < 4; i++) {
        piece->Vertex[i] = corners[i];
        // Tells on which side of the graph's diagonal, from bottom-left to top-right, the corner
        // lies; 1 is the upper-left half, the diagonal included. For a 100 x 50 graph the slope is
        // 0.5: corner (100, 0) gives 0 <= 0 and so 1, corner (100, 50) gives 50 <= 0 and so 0.
        piece->DiagonalSide[i] = corners[i].y <= heightF - corners[i].x * slope ? 1 : 0;
    }
}

// Lays the tile table out from the two size lists; returns the tile count, -1 past the limits.
int LayOutTiles(const int* across, int columns, const int* down, int rows, GRAPH_TEXTURE_TILE* tiles)
{
    // Tested before the first write, since the caller's table holds GRAPH_TILES_MAX entries.
    if (columns * rows > GRAPH_TILES_MAX) return -1;
    int top = 0;
    for (int y = 0; y < rows; y++) {
        int left = 0;
        for (int x = 0; x < columns; x++) {
            GRAPH_TEXTURE_TILE& tile = tiles[y * columns + x];
            tile.X = left;
            tile.Y = top;
            tile.TextureWidth = across[x];
            tile.TextureHeight = down[y];
            left += across[x];
        }
        top += down[y];
    }
    int count = columns * rows;
    // On a device that takes other shapes the plain grid, row by row, is the result.
    if (!GraphicsState.Caps.TextureSquareOnly) return count;
    int existing = count;
    // The loop stops at the grid's own tiles; the squares appended behind them need no cutting.
    for (int i = 0; i < existing; i++) {
        GRAPH_TEXTURE_TILE& tile = tiles[i];
        int w = tile.TextureWidth, h = tile.TextureHeight;
        if (w == h) continue;
        int s = w < h ? w : h;
        // The number of squares along the longer side. A 256 x 64 tile has s = 64 and k = 4: the
        // tile itself shrinks to the first square and three more are added at offsets 64, 128 and
        // 192.
        int k = (w < h ? h : w) / s;
        // The tile being cut keeps its slot, so k - 1 new slots are needed.
        if (count + k - 1 > GRAPH_TILES_MAX) return -1;
        for (int j = 1; j < k; j++) {
            GRAPH_TEXTURE_TILE& extra = tiles[count++];
            // Only the longer side's position moves on; the other stays that of the tile being
            // cut.
            extra.X = tile.X + (w > h ? j * s : 0);
            extra.Y = tile.Y + (h > w ? j * s : 0);
            extra.TextureWidth = s;
            extra.TextureHeight = s;
        }
        tile.TextureWidth = s;
        tile.TextureHeight = s;
    }
    return count;
}

// Creates the set's single software image, which the graph and its sub-graphs later see through
// views of their own. -1 when the memory image cannot be made.
int SetupSoftwareImage(GRAPH_SHARED_IMAGE* set, int width, int height)
{
    const TEXTURE_FORMAT_REQUEST& f = set->Format;
    // A blend graph is stored as one 8-bit channel, with no colour key, palette or alpha.
    if (f.IsBlendGraph) {
        if (MemImg_Create(&set->SoftwareImage, width, height, -1, 0, MEMIMG_COLOR_MONO8, 0, 0, 0, nullptr) < 0) {
            Log_AddTextW(L"ブレンド画像用メモリイメージの作成に失敗しました\n");
            return -1;
        }
        return 0;
    }
    int is16 = f.BitDepth == 16;
    set->ColorFormatIndex = is16 ? (f.AlphaChannel ? SOFTWARE_COLOR_FORMAT_16_ALPHA : SOFTWARE_COLOR_FORMAT_16)
                                 : (f.AlphaChannel ? SOFTWARE_COLOR_FORMAT_32_ALPHA : SOFTWARE_COLOR_FORMAT_32);
    // A palette image takes this fixed key. Otherwise the key colour of the creation settings is
    // repacked into the image's own pixel format, so it can be compared with stored pixels.
    uint32_t key = 0xFFFF;
    if (!f.PaletteTexture) {
        uint32_t c = GraphModule.Settings.ColorKey;
        key = BaseImage_PackColor(MemImg_GetColorFormat(is16 ? 0 : 1, f.AlphaChannel, 0), (c >> 16) & 0xFF,
                                  (c >> 8) & 0xFF, c & 0xFF, 255);
    }
    if (MemImg_Create(&set->SoftwareImage, width, height, -1, key, is16 ? 0 : 1, f.PaletteTexture, f.AlphaChannel, 0,
                      nullptr) < 0) {
        Log_AddTextW(L"メモリイメージの作成に失敗しました\n");
        return -1;
    }
    return 0;
}

// Reads one entry of a software graph's palette (first or saved); -1 when it has none.
int ReadPaletteEntry(int graph, int index, int saved, int* r, int* g, int* b)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || index < 0 || index >= 256) return -1;
    GRAPH_SHARED_IMAGE* set = SetOf(record);
    if (set == nullptr || IsHardwareSet(set)) return -1;
    MEMIMG_SHARED* base = record->SoftwareImage.Base;
    // Of palette images, just colour types 0 and 1 are read; the same test guards
    // RevertGraphPalette.
    if (base == nullptr || !base->UsePalette || (base->ColorType != 0 && base->ColorType != 1)) return -1;
    const uint8_t* palette = saved ? base->PaletteCopy : base->Palette;
    int entryBytes = MemImg_PaletteEntryBytes(base);
    // Starts at 0 because an entry may be shorter than four bytes, and the bytes not copied must
    // not carry rubbish into the unpacking.
    uint32_t entry = 0;
    memcpy(&entry, palette + index * entryBytes, static_cast<size_t>(entryBytes));
    BaseImage_UnpackColor(base->ColorFormat, entry, r, g, b, nullptr);
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Host view of the graphics core.

void Graphics_EnterShareLock()
{
    // Does nothing until Graphics_InitializeGraphs has created the lock. Each call needs its
    // Graphics_LeaveShareLock.
    if (GraphModule.RestoreLockCreated) Thread_EnterLock(&GraphModule.RestoreLock, HV_HERE);
}

void Graphics_LeaveShareLock()
{
    if (GraphModule.RestoreLockCreated) Thread_LeaveLock(&GraphModule.RestoreLock);
}

// Unbinds the graph wherever it is a draw target or the depth buffer, so that no slot still names
// it once its textures are gone. Graphics_DeleteGraphRecord runs this first.
void Graphics_ReleaseGraphDrawTargetUses(int graph)
{
    // At most eight slots are walked, whatever the device reports.
    int count = GraphicsState.Caps.RenderTargetCount > 8 ? 8 : GraphicsState.Caps.RenderTargetCount;
    for (int i = 0; i < count; i++) {
        // Slot 0 goes back to -4, the value QueryGraphSize also takes for the screen, since there
        // must be a main target; the other slots are emptied with -1.
        if (GraphicsDrawState.RenderTargets[i] == graph) BindShaderRenderTarget(i, i == 0 ? -4 : -1, 0, 0);
    }
    if (GraphicsDrawState.DepthBufferGraph == graph) SetDrawTargetDepthBuffer(-2);
}

// ---------------------------------------------------------------------------
// Module start and end.

void Graphics_MapToAffineHalf(const float* x, const float* y, float width, float height, const GRAPH_DRAW_VERTEX& p,
                              int upperLeft, float* sx, float* sy)
{
    // Each half is mapped from its own three corners: 0, 1 and 2 for the upper-left, 3, 2 and 1
    // for the lower-right. Both formulas give the same point along the shared diagonal, so the
    // halves meet without a gap. With x[0] = 10, x[1] = 210 and width 100, a point at (50, 0)
    // lands at 10 + 50 * 200 / 100 = 110. Width and height must not be 0.
    if (upperLeft) {
        *sx = x[0] + p.x * (x[1] - x[0]) / width + p.y * (x[2] - x[0]) / height;
        *sy = y[0] + p.y * (y[2] - y[0]) / height + p.x * (y[1] - y[0]) / width;
        return;
    }
    *sx = x[3] + (p.x - width) * (x[3] - x[2]) / width + (p.y - height) * (x[3] - x[1]) / height;
    *sy = y[3] + (p.y - height) * (y[3] - y[1]) / height + (p.x - width) * (y[3] - y[2]) / width;
}

int Graphics_InitializeGraphs()
{
    // Graphics_TerminateGraphs leaves the lock in place, so a second start must not initialise it
    // again.
    if (!GraphModule.RestoreLockCreated) {
        Thread_InitLock(&GraphModule.RestoreLock);
        GraphModule.RestoreLockCreated = 1;
    }
    // From here on the handle module calls back into this code: deleting a graph handle ends in
    // Graphics_DeleteGraphRecord, which releases what the record owns.
    Handle_RegisterType(HANDLE_TYPE_GRAPH, sizeof(GRAPH_HANDLE), GRAPH_HANDLE_MAX, Graphics_InitGraphRecord,
                        Graphics_DeleteGraphRecord, Graphics_DumpGraphRecord, L"Graph");
    Graphics_ResetGraphCreateSettings();
    GraphModule.Initialized = 1;
    return 0;
}

// Graphs marked to stay survive; those kept only until shut-down go when it runs.
int Graphics_IsGraphKeptOnReset(HANDLE_HEADER* block)
{
    // The cast relies on the handle header being the first member of the record, as do the other
    // callbacks.
    const GRAPH_HANDLE* graph = reinterpret_cast<const GRAPH_HANDLE*>(block);
    return graph->KeepOnDeleteAll || (graph->KeepUntilShutdown && !GraphicsState.ShuttingDown) ? 1 : 0;
}

// Graphs, then shadow maps, then the back-end's pooled work surfaces; the shadow maps' result.
int Graphics_DeleteAllGraphs(void*)
{
    Handle_DeleteAll(HANDLE_TYPE_GRAPH, Graphics_IsGraphKeptOnReset);
    int result = Graphics_DeleteAllShadowMaps();
    Graphics_Platform_ReleaseSystemMemoryPools();
    return result;
}

// Ends graph handling but keeps the restore lock for a later start.
int Graphics_TerminateGraphs()
{
    GraphModule.Initialized = 0;
    Handle_UnregisterType(HANDLE_TYPE_GRAPH);
    SetCreateDivGraphHandle(nullptr, 0);
    return 0;
}

// ---------------------------------------------------------------------------
// Records.

int Graphics_AllocGraphHandle(int wanted, int async)
{
    return Handle_Create(HANDLE_TYPE_GRAPH, async, wanted);
}

// Looks the handle up and, unless noWait is set, waits for a pending load first, so the caller
// gets a graph that is set up. Null for a handle of another type, a deleted graph or a failed
// load. The pointer holds only until the record is resized or deleted.
GRAPH_HANDLE* Graphics_GetGraphRecord(int graph, int noWait)
{
    if (!Handle_HasType(graph, HANDLE_TYPE_GRAPH)) return nullptr;
    HANDLE_HEADER* block = Handle_IsValid(graph);
    // Code that runs as part of the load passes noWait: the graph still counts as pending then,
    // and waiting would mean waiting for itself.
    if (block == nullptr || noWait || block->PendingLoads == 0) return reinterpret_cast<GRAPH_HANDLE*>(block);
    // A failed wait still counts when the load finished meanwhile and the graph survived it.
    int waited = AsyncLoad_WaitRequest(block->RequestIndex);
    // The graph can be deleted or its record moved during the wait, so the earlier pointer is not
    // used again.
    block = Handle_IsValid(graph);
    if (block == nullptr || (waited < 0 && block->PendingLoads != 0)) return nullptr;
    return reinterpret_cast<GRAPH_HANDLE*>(block);
}

// Waits for a pending load as well, so the answer is about the finished graph.
int Graphics_IsValidGraphHandle(int graph)
{
    return Graphics_GetGraphRecord(graph, 0) != nullptr ? 1 : 0;
}

// Nothing to do at creation: Graphics_SetupGraphImage or Graphics_SetupSubGraph fills the record
// later.
void Graphics_InitGraphRecord(HANDLE_HEADER*)
{
}

int Graphics_DeleteGraphRecord(HANDLE_HEADER* block)
{
    GRAPH_HANDLE* graph = reinterpret_cast<GRAPH_HANDLE*>(block);
    // Must come before the textures are released, while the handle can still be unbound from the
    // draw targets.
    Graphics_ReleaseGraphDrawTargetUses(block->Handle);
    ReleaseSharedImage(graph);
    Memory_Free(graph->FullColorImage);
    graph->FullColorImage = nullptr;
    Memory_Free(graph->LockImage);
    graph->LockImage = nullptr;
    // Sub-graphs share the restore source with their parent, so it is released rather than freed
    // outright.
    Graphics_ReleaseRestoreSource(graph->RestoreSource);
    graph->RestoreSource = nullptr;
    // Tells the owner of the flag that the graph is gone. The int must outlive the graph, or be
    // taken off with SetGraphDeletedFlagPointer and null.
    if (graph->DeleteNotify != nullptr) *graph->DeleteNotify = 1;
    return 0;
}

void Graphics_DumpGraphRecord(HANDLE_HEADER* block)
{
    GRAPH_HANDLE* graph = reinterpret_cast<GRAPH_HANDLE*>(block);
    const wchar_t* file = graph->RestoreSource != nullptr && graph->RestoreSource->FileName != nullptr
                              ? graph->RestoreSource->FileName
                              : L"None";
    Log_AddFormatW(L"Handle:0x%08x Size:%dx%d UsePos:%d,%d File:%s", block->Handle, graph->Width, graph->Height,
                   graph->UsePosX, graph->UsePosY, file);
}

// Halves both sides once per level, rounding down. 256 x 64 gives 32 x 8 at level 3 and 2 x 1 at
// level 7.
int Graphics_GetMipLevelSize(int width, int height, int level, int* outWidth, int* outHeight)
{
    // Past 1 x 1 every further level is 1 x 1 too.
    for (int i = 0; i < level && (width > 1 || height > 1); i++) {
        width /= 2;
        height /= 2;
    }
    // The shorter side reaches 0 while the longer is still being halved, so each is raised to at
    // least 1.
    if (outWidth != nullptr) *outWidth = width < 1 ? 1 : width;
    if (outHeight != nullptr) *outHeight = height < 1 ? 1 : height;
    return 0;
}

// The second argument is ignored. The textures go only when no sub-graph still uses them.
int DisposeGraph(int graph, int)
{
    return Handle_Delete(graph);
}

// Splits one side of a graph into texture sides, largest first, and returns how many it wrote, or
// -1 when the limits contradict each other or the list is full. Their sum is at least length; the
// excess is padding. Columns and rows are split by separate calls.
int Graphics_SplitTextureSize(int length, int* sizes, int userMax, int blockCompressed)
{
    SPLIT_LIMITS limits = {blockCompressed ? 4 : 1, userMax != 0 ? userMax : GraphicsState.Caps.MaxTextureSize};
    if (limits.Max < limits.Min) return -1;
    if (Pow2Free() && length <= limits.Max) {
        // Rounded up to whole blocks when compressed: 10 becomes 12.
        sizes[0] = blockCompressed ? (length + 3) / 4 * 4 : length;
        return 1;
    }
    if (length <= limits.Min) {
        sizes[0] = limits.Min;
        return 1;
    }
    // Halves down from the limit to the first size not above the length, or to the minimum.
    int e = limits.Max;
    while (e > limits.Min && e > length) e >>= 1;
    // When the next size up still fits, one texture is enough. With a limit of 1024, length 300
    // stops at e = 256 and takes 512, while length 256 takes 256 itself. The product is made in 64
    // bits so a large limit can't overflow.
    if (2 * static_cast<int64_t>(e) <= limits.Max) {
        sizes[0] = e >= length ? e : 2 * e;
        return 1;
    }
    int count = 0;
    int rest = length;
    for (;;) {
        // The caller's arrays hold GRAPH_TILE_SIZES_MAX entries, so this is tested before each
        // write.
        if (count == GRAPH_TILE_SIZES_MAX) return -1;
        sizes[count++] = e;
        rest -= e;
        if (rest <= 0) break;
        // When the rest would fill more than three quarters of another e, the last texture is
        // doubled instead of adding smaller ones. Length 1500 with a limit of 1024 takes 1024,
        // leaving 476; e drops to 256, leaving 220, which is above 192, so that 256 becomes 512
        // and the result is 1024 and 512.
        if (rest > 3 * e / 4 && e < limits.Max) {
            sizes[count - 1] = 2 * e;
            break;
        }
        while (rest < e && e > limits.Min) e >>= 1;
    }
    int64_t merged = count >= 2 ? 2 * static_cast<int64_t>(sizes[count - 1]) : 0;
    // Two equal sizes at the end become one when the limit allows. A compressed length of 1030
    // with a limit of 1024 gives 1024, 4, 4, because e can't go below 4, and ends as 1024 and 8.
    if (count >= 2 && sizes[count - 1] == sizes[count - 2] && merged <= limits.Max) {
        sizes[count - 2] *= 2;
        count--;
    }
    return count;
}

// Rebuilds what the graph draws from: a view into the set's image for a software graph, or one
// piece per touched tile for a hardware one. Needs the set and the graph's position and size in
// place. -1 without a set, when no tile is touched, or when the record cannot grow.
int Graphics_BuildGraphDrawInfo(int graph, int floatPositions, int onLoader)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, onLoader);
    GRAPH_SHARED_IMAGE* set = SetOf(record);
    if (set == nullptr) return -1;
    if (!IsHardwareSet(set)) {
        // A view is overwritten, not released, by the sub-image maker: drop the one a rebuild replaces.
        MemImg_Free(&record->SoftwareImage);
        MemImg_MakeSubImage(&record->SoftwareImage, &set->SoftwareImage, record->UsePosX, record->UsePosY,
                            record->Width, record->Height);
        return 0;
    }
    // The tiles are marked and counted in a first pass, because the record must have room for the
    // pieces before one is written.
    uint8_t marked[GRAPH_TILES_MAX] = {};
    int count = 0;
    for (int i = 0; i < set->TileCount && i < GRAPH_TILES_MAX; i++) {
        const GRAPH_TEXTURE_TILE& t = set->Tiles[i];
        // Tested against the used part of each tile, not its texture size, so the padding is never
        // drawn.
        int hit = floatPositions
                      ? OverlapsFloat(static_cast<float>(t.X), static_cast<float>(t.Width), record->UsePosXF,
                                      record->WidthF) &&
                            OverlapsFloat(static_cast<float>(t.Y), static_cast<float>(t.Height), record->UsePosYF,
                                          record->HeightF)
                      : OverlapsInt(t.X, t.Width, record->UsePosX, record->Width) &&
                            OverlapsInt(t.Y, t.Height, record->UsePosY, record->Height);
        marked[i] = hit ? 1 : 0;
        count += marked[i];
    }
    if (count == 0) {
        Log_AddTextW(L"テクスチャ描画情報の作成に失敗しました\n");
        return -1;
    }
    // The record has room for GRAPH_DRAW_INFO_INLINE pieces; only those beyond that need extra
    // space.
    size_t needed = sizeof(GRAPH_HANDLE) + static_cast<size_t>(count > GRAPH_DRAW_INFO_INLINE
                                                                   ? count - GRAPH_DRAW_INFO_INLINE
                                                                   : 0) * sizeof(GRAPH_DRAW_INFO);
    // The record grows but never shrinks, so a rebuild with fewer pieces keeps its block.
    if (needed > static_cast<size_t>(record->Header.BlockSize)) {
        if (Handle_ResizeData(graph, needed) < 0) {
            Log_AddTextW(L"画像描画情報格納用メモリの確保に失敗しました\n");
            return -1;
        }
        // Resizing may move the record, so it is fetched again before the piece pointer is taken.
        // A caller's own pointer is stale after this too.
        record = reinterpret_cast<GRAPH_HANDLE*>(Handle_GetDataNoLock(graph));
    }
    record->DrawInfoCount = count;
    float slope = record->HeightF / record->WidthF;
    GRAPH_DRAW_INFO* piece = record->DrawInfo;
    // Has to skip and stop exactly as the first pass did, or more pieces would be written than
    // were counted.
    for (int i = 0; i < set->TileCount && i < GRAPH_TILES_MAX; i++) {
        if (!marked[i]) continue;
        GRAPH_TEXTURE_TILE* t = &set->Tiles[i];
        if (floatPositions) {
            PieceAxisFloat(static_cast<float>(t->X), static_cast<float>(t->Width), record->UsePosXF, record->WidthF,
                           &piece->DrawXF, &piece->SrcXF, &piece->WidthF);
            PieceAxisFloat(static_cast<float>(t->Y), static_cast<float>(t->Height), record->UsePosYF,
                           record->HeightF, &piece->DrawYF, &piece->SrcYF, &piece->HeightF);
            // Both forms are kept in each piece: the floats decide here and the integers follow
            // from them, in the other branch the reverse.
            piece->DrawX = static_cast<int>(piece->DrawXF);
            piece->DrawY = static_cast<int>(piece->DrawYF);
            piece->SrcX = static_cast<int>(piece->SrcXF);
            piece->SrcY = static_cast<int>(piece->SrcYF);
            piece->Width = FloatSpanToInt(piece->SrcXF, piece->WidthF, piece->SrcX, t->Width);
            piece->Height = FloatSpanToInt(piece->SrcYF, piece->HeightF, piece->SrcY, t->Height);
        } else {
            PieceAxisInt(t->X, t->Width, record->UsePosX, record->Width, &piece->DrawX, &piece->SrcX, &piece->Width);
            PieceAxisInt(t->Y, t->Height, record->UsePosY, record->Height, &piece->DrawY, &piece->SrcY,
                         &piece->Height);
            piece->DrawXF = static_cast<float>(piece->DrawX);
            piece->DrawYF = static_cast<float>(piece->DrawY);
            piece->SrcXF = static_cast<float>(piece->SrcX);
            piece->SrcYF = static_cast<float>(piece->SrcY);
            piece->WidthF = static_cast<float>(piece->Width);
            piece->HeightF = static_cast<float>(piece->Height);
        }
        // Runs after both branches, since it reads the float fields.
        FillPieceGeometry(piece, t, record->HeightF, slope);
        piece->Tile = t;
        piece++;
    }
    return 0;
}

// Gives an allocated graph its set, textures or software image, and first draw pieces. The unnamed
// argument is ignored. When creation fails after the set was attached, the set stays on the record
// and goes when the graph is deleted, so a caller that gets -1 still has to delete it.
int Graphics_SetupGraphImage(GRAPH_SETUP_PARAM* param, int graph, int width, int height, int, int alpha, int palette,
                             int paletteBits, int blockKind, int mipLevels, int onLoader)
{
    // Fetched without waiting, as this may be running as the graph's own load.
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 1);
    if (record == nullptr || width <= 0 || height <= 0) return -1;
    TEXTURE_FORMAT_REQUEST format;
    Graphics_BuildTextureFormatRequest(&format, param, width, height, alpha, palette, paletteBits, blockKind,
                                       mipLevels);
    int hardware = format.Hardware;
    int blockCompressed = format.BlockKind >= 1 && format.BlockKind <= 7;
    GRAPH_TEXTURE_TILE tiles[GRAPH_TILES_MAX] = {};
    int tileCount = 0;
    // A texture handed in from outside is taken whole as one tile, with no splitting.
    if (hardware && param->ExistingTexture != nullptr) {
        tileCount = 1;
    } else if (hardware) {
        int across[GRAPH_TILE_SIZES_MAX], down[GRAPH_TILE_SIZES_MAX];
        int columns = Graphics_SplitTextureSize(width, across, param->UserMaxTextureSize, blockCompressed);
        int rows = Graphics_SplitTextureSize(height, down, param->UserMaxTextureSize, blockCompressed);
        if (columns <= 0 || rows <= 0) return -1;
        // A render target has to lie in one texture, so a size that needs several is refused.
        if (format.RenderTarget && columns * rows > 1) return -1;
        tileCount = LayOutTiles(across, columns, down, rows, tiles);
        if (tileCount < 0) return -1;
    }
    // One block holds the set, then the tile table, then the back-end's bytes for each tile. A
    // software set has no tiles and needs just the first part.
    size_t bytes = sizeof(GRAPH_SHARED_IMAGE) +
                   static_cast<size_t>(tileCount) * (sizeof(GRAPH_TEXTURE_TILE) + GRAPH_PLATFORM_TEXTURE_BYTES);
    GRAPH_SHARED_IMAGE* set = static_cast<GRAPH_SHARED_IMAGE*>(Memory_AllocZero(bytes, HV_HERE));
    if (set == nullptr) {
        Log_AddTextW(L"グラフィックのオリジナル画像データ保存用メモリの確保に失敗しました\n");
        return -1;
    }
    record->SharedImage = set;
    if (hardware) {
        set->Tiles = reinterpret_cast<GRAPH_TEXTURE_TILE*>(set + 1);
        uint8_t* platform = reinterpret_cast<uint8_t*>(set->Tiles + tileCount);
        // Each tile points at its own slice of the tail, so the block must not be moved or resized
        // afterwards.
        for (int i = 0; i < tileCount; i++) set->Tiles[i].PlatformTexture = platform + i * GRAPH_PLATFORM_TEXTURE_BYTES;
    }
    set->MovieHandle = -1;
    set->Format = format;
    set->ColorKey = param->ColorKey;
    set->ExistingTexture = param->ExistingTexture;
    record->KeepOnDeleteAll = param->KeepOnDeleteAll;
    record->KeepUntilShutdown = param->KeepUntilShutdown;
    // A new graph covers its whole set; offsets appear only in sub-graphs.
    record->UsePosX = record->UsePosY = 0;
    record->UsePosXF = record->UsePosYF = 0.0f;
    record->Width = width;
    record->Height = height;
    record->WidthF = static_cast<float>(width);
    record->HeightF = static_cast<float>(height);
    set->Width = width;
    set->Height = height;
    // This graph is the first user; sub-graphs add themselves through AcquireSharedImage.
    set->RefCount = 1;
    if (hardware) {
        set->ColorFormatIndex = Graphics_SelectTextureFormatIndex(&format);
        set->TileCount = tileCount;
        set->MipLevels = format.MipLevels;
        for (int i = 0; i < tileCount; i++) {
            GRAPH_TEXTURE_TILE& tile = set->Tiles[i];
            if (set->ExistingTexture != nullptr) {
                tile.X = tile.Y = 0;
                tile.Width = tile.TextureWidth = width;
                tile.Height = tile.TextureHeight = height;
                continue;
            }
            tile.X = tiles[i].X;
            tile.Y = tiles[i].Y;
            tile.TextureWidth = tiles[i].TextureWidth;
            tile.TextureHeight = tiles[i].TextureHeight;
            // The used part stops at the graph's edge. For a width of 1500 split into 1024 and
            // 512, the second tile starts at 1024 and uses 476 of its 512.
            tile.Width = tile.TextureWidth < width - tile.X ? tile.TextureWidth : width - tile.X;
            tile.Height = tile.TextureHeight < height - tile.Y ? tile.TextureHeight : height - tile.Y;
        }
        if (format.RenderTarget && param->RenderTargetDepthBuffer == 1) {
            set->HasDepthBuffer = 1;
            int bits = param->RenderTargetDepthBitDepth;
            // 24 bits give 1, 32 bits give 2 and everything else 0; SetGraphDepthBuffer uses the
            // same codes.
            set->DepthFormat = bits == 24 ? 1 : bits == 32 ? 2 : 0;
        }
        if (Graphics_Platform_CreateGraphImageTexture(set, onLoader) == -1) return -1;
    } else if (SetupSoftwareImage(set, width, height) < 0) {
        return -1;
    }
    return Graphics_BuildGraphDrawInfo(graph, 0, onLoader) < 0 ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Sub-graphs.

int Graphics_CreateSubGraphHandle(int floatFlag, int xi, float xf, int yi, float yf, int wi, float wf, int hi,
                                  float hf, int source, int onLoader)
{
    // A handle value is asked for only when the settings hold one above 0.
    int wanted = GraphModule.Settings.WantedHandle > 0 ? GraphModule.Settings.WantedHandle : -1;
    int graph = Graphics_AllocGraphHandle(wanted, onLoader);
    if (graph < 0) return -1;
    int rc = Graphics_SetupSubGraphChecked(graph, floatFlag, xi, xf, yi, yf, wi, wf, hi, hf, source, onLoader);
    // Done on success and failure alike, so that nothing goes on waiting for this handle, and
    // before the failed graph is deleted.
    if (onLoader) Handle_FinishPendingAsyncLoad(graph);
    if (rc < 0) {
        DisposeGraph(graph, 0);
        return -1;
    }
    return graph;
}

// Refuses a start outside the source and clips a size that runs past its right or bottom edge,
// then hands over. The integer and the float rectangle are each checked on their own, since both
// are stored. In a source 256 wide, x 200 with width 100 becomes width 56.
int Graphics_SetupSubGraphChecked(int graph, int floatFlag, int xi, float xf, int yi, float yf, int wi, float wf,
                                  int hi, float hf, int source, int onLoader)
{
    GRAPH_HANDLE* s = Graphics_GetGraphRecord(source, onLoader);
    if (s == nullptr) return -1;
    if (xi < 0 || yi < 0 || xi >= s->Width || yi >= s->Height) return -1;
    if (xf < 0.0f || yf < 0.0f || xf >= s->WidthF || yf >= s->HeightF) return -1;
    // In 64 bits: a size near the int limit would wrap round past the clip.
    if (static_cast<int64_t>(xi) + wi > s->Width) wi = s->Width - xi;
    if (xf + wf > s->WidthF) wf = s->WidthF - xf;
    if (static_cast<int64_t>(yi) + hi > s->Height) hi = s->Height - yi;
    if (yf + hf > s->HeightF) hf = s->HeightF - yf;
    return Graphics_SetupSubGraph(graph, floatFlag, xi, xf, yi, yf, wi, wf, hi, hf, source, onLoader) == -1 ? -1 : 0;
}

// Fills a graph as a part of the source. The graph must not have a set yet, as the pointer is
// overwritten, and the rectangle must already be clipped.
int Graphics_SetupSubGraph(int graph, int floatFlag, int xi, float xf, int yi, float yf, int wi, float wf, int hi,
                           float hf, int source, int onLoader)
{
    GRAPH_HANDLE* n = Graphics_GetGraphRecord(graph, onLoader);
    GRAPH_HANDLE* s = Graphics_GetGraphRecord(source, onLoader);
    // A graph can't be a part of itself: it would take a second count on its own set.
    if (n == nullptr || s == nullptr || n == s) return -1;
    n->SharedImage = AcquireSharedImage(s);
    if (n->SharedImage == nullptr) return -1;
    Graphics_ShareRestoreSource(graph, source, onLoader);
    n->SourcePosX = s->SourcePosX + xi;
    n->SourcePosY = s->SourcePosY + yi;
    n->SourcePosXF = s->SourcePosXF + xf;
    n->SourcePosYF = s->SourcePosYF + yf;
    // Offsets add up, so a part of a part still refers to the shared image: 64 inside a sub-graph
    // at 100 gives 164.
    n->UsePosX = s->UsePosX + xi;
    n->UsePosY = s->UsePosY + yi;
    n->UsePosXF = s->UsePosXF + xf;
    n->UsePosYF = s->UsePosYF + yf;
    n->Width = wi;
    n->Height = hi;
    n->WidthF = wf;
    n->HeightF = hf;
    n->KeepOnDeleteAll = s->KeepOnDeleteAll;
    n->KeepUntilShutdown = s->KeepUntilShutdown;
    // Comes last, as it reads the position and size set above and may move the record that n
    // points to.
    Graphics_BuildGraphDrawInfo(graph, floatFlag, onLoader);
    return 0;
}

// ---------------------------------------------------------------------------
// Public operations on a graph's textures.

int UnlockGraphPixels(int graph)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || record->Locked == 0) return -1;
    // Cleared before the platform call, so the graph counts as unlocked even when that call fails.
    record->Locked = 0;
    // A software graph needs no platform unlock.
    if (!IsHardwareSet(SetOf(record))) return 0;
    // A model waiting in its instanced batch was drawn with the texels the unlock now replaces.
    MV1_FlushInstancedDraw();
    return Graphics_Platform_UnlockGraph(record) < 0 ? -1 : 0;
}

// Changes the depth buffer of a render target's set, and so of each graph that shares it. -1 for a
// graph that is not a hardware render target.
int SetGraphDepthBuffer(int graph, int useDepthBuffer, int bits)
{
    GRAPH_SHARED_IMAGE* set = SetOf(Graphics_GetGraphRecord(graph, 0));
    if (!IsHardwareSet(set) || !set->Format.RenderTarget) return -1;
    // Negative bits keep the current depth format when there already is a depth buffer; otherwise
    // they fall through to format 0.
    int format = set->HasDepthBuffer == 1 && bits < 0 ? set->DepthFormat : bits == 24 ? 1 : bits == 32 ? 2 : 0;
    // The textures are made again only when something changes.
    if (useDepthBuffer != set->HasDepthBuffer || format != set->DepthFormat) {
        set->HasDepthBuffer = useDepthBuffer;
        set->DepthFormat = format;
        Graphics_Platform_CreateGraphImageTexture(set, 0);
    }
    return 0;
}

// Both graphs must have device textures. The platform call takes the destination first, like this
// function.
int CopyGraphDepthBuffer(int destination, int source)
{
    GRAPH_HANDLE* s = Graphics_GetGraphRecord(source, 0);
    GRAPH_HANDLE* d = Graphics_GetGraphRecord(destination, 0);
    if (!IsHardwareSet(SetOf(s)) || !IsHardwareSet(SetOf(d))) return -1;
    return Graphics_Platform_CopyGraphZBuffer(d, s) < 0 ? -1 : 0;
}

// Undoes palette changes by copying the saved palette over the current one. -1 for a hardware
// graph or one without a palette.
int RevertGraphPalette(int graph)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    GRAPH_SHARED_IMAGE* set = SetOf(record);
    if (set == nullptr || IsHardwareSet(set)) return -1;
    MEMIMG_SHARED* base = record->SoftwareImage.Base;
    if (base == nullptr || !base->UsePalette || (base->ColorType != 0 && base->ColorType != 1)) return -1;
    // Held within 0 to 256, so a bad count can't make the copy run past the 256 entries.
    int count = base->PaletteCount < 0 ? 0 : base->PaletteCount > 256 ? 256 : base->PaletteCount;
    memcpy(base->Palette, base->PaletteCopy, static_cast<size_t>(count * MemImg_PaletteEntryBytes(base)));
    return 0;
}

// 0 for an invalid handle too, not -1.
int IsGraphMultiSampled(int graph)
{
    GRAPH_SHARED_IMAGE* set = SetOf(Graphics_GetGraphRecord(graph, 0));
    return IsHardwareSet(set) && set->Format.SampleCount != 0 ? 1 : 0;
}

int SetGraphDiscardOnDeviceLost(int graph, int flag)
{
    // No wait is needed, as the flag doesn't depend on the loaded image; it can be set while the
    // load is still running.
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 1);
    if (record == nullptr) return -1;
    record->DiscardOnDeviceLost = flag != 0 ? 1 : 0;
    return 0;
}

int Graphics_DeleteDiscardableGraphs()
{
    const HANDLE_TYPE_RECORD& type = HandleTypes[HANDLE_TYPE_GRAPH];
    if (!type.Registered) return 0;
    // The bounds are read afresh at each step because deleting a graph may change them. A negative
    // lowest index means no slot is used and ends the loop at once.
    for (int i = type.LowestUsed; i >= 0 && i <= type.HighestUsed && i < type.MaxCount; i++) {
        const GRAPH_HANDLE* slot = reinterpret_cast<const GRAPH_HANDLE*>(type.Slots[i]);
        // Each graph goes by its own flag. A sub-graph does not inherit it, so an unmarked one
        // stays and keeps the shared set alive.
        if (slot != nullptr && slot->SharedImage != nullptr && slot->DiscardOnDeviceLost) Handle_Delete(slot->Header.Handle);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Queries.

namespace {

// A shadow map handle's size, after its pending creation; false for any other value.
bool ShadowMapSize(int handle, int* width, int* height)
{
    const SHADOW_MAP_HANDLE* shadowMap = Graphics_GetShadowMapRecord(handle, 0);
    if (shadowMap == nullptr) return false;
    *width = shadowMap->Width;
    *height = shadowMap->Height;
    return true;
}

} // namespace

// Takes -4 and -2 for the screen, then a graph, then a shadow map. Either output may be null, and
// on -1 neither is written.
int QueryGraphSize(int graph, int* width, int* height)
{
    int w = 0, h = 0;
    if (graph == -4 || graph == -2) {
        w = GraphicsState.ScreenWidth;
        h = GraphicsState.ScreenHeight;
    } else if (GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0)) {
        w = record->Width;
        h = record->Height;
    } else if (!ShadowMapSize(graph, &w, &h)) {
        return -1;
    }
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return 0;
}

int QueryGraphSizeF(int graph, float* width, float* height)
{
    float w = 0.0f, h = 0.0f;
    int shadowWidth = 0, shadowHeight = 0;
    if (graph == -4 || graph == -2) {
        w = static_cast<float>(GraphicsState.ScreenWidth);
        h = static_cast<float>(GraphicsState.ScreenHeight);
    } else if (GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0)) {
        // The float size keeps the fraction that a sub-graph made by CreateSubGraphF may have.
        w = record->WidthF;
        h = record->HeightF;
    } else if (ShadowMapSize(graph, &shadowWidth, &shadowHeight)) {
        w = static_cast<float>(shadowWidth);
        h = static_cast<float>(shadowHeight);
    } else {
        return -1;
    }
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return 0;
}

// Gives the size of the first tile's texture, padding included, which may differ from the graph's
// own size: one 300 pixels wide may report 512. A graph split over several textures reports the
// first one only.
int QueryGraphTextureSize(int graph, int* width, int* height)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    GRAPH_SHARED_IMAGE* set = SetOf(record);
    int shadowWidth = 0, shadowHeight = 0;
    if (set == nullptr && ShadowMapSize(graph, &shadowWidth, &shadowHeight)) {
        if (width != nullptr) *width = shadowWidth;
        if (height != nullptr) *height = shadowHeight;
        return 0;
    }
    if (set == nullptr) return -1;
    // A software graph has no texture, so its own size is given instead.
    int hardware = IsHardwareSet(set) && set->TileCount > 0;
    if (width != nullptr) *width = hardware ? set->Tiles[0].TextureWidth : record->Width;
    if (height != nullptr) *height = hardware ? set->Tiles[0].TextureHeight : record->Height;
    return 0;
}

// The position counts from the corner of the whole shared image, not of the tile it falls in; 0, 0
// unless the graph is a sub-graph.
int QueryGraphRectInTexture(int graph, int* x, int* y, int* width, int* height)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr) return -1;
    if (x != nullptr) *x = record->UsePosX;
    if (y != nullptr) *y = record->UsePosY;
    if (width != nullptr) *width = record->Width;
    if (height != nullptr) *height = record->Height;
    return 0;
}

int GetGraphMipLevelCount(int graph)
{
    GRAPH_SHARED_IMAGE* set = SetOf(Graphics_GetGraphRecord(graph, 0));
    if (set == nullptr) return -1;
    // A software image has just its one level.
    return IsHardwareSet(set) ? set->MipLevels : 1;
}

int GetGraphHandleCount()
{
    int count = Handle_GetCount(HANDLE_TYPE_GRAPH);
    return count < 0 ? 0 : count;
}

int QueryGraphFileNameW(int graph, wchar_t* buffer)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || record->RestoreSource == nullptr || record->RestoreSource->FileName == nullptr) return -1;
    const wchar_t* name = record->RestoreSource->FileName;
    int length = static_cast<int>(wcslen(name));
    // Copies the terminator as well, so the buffer needs one character more than the returned
    // length. A null buffer just asks for the length.
    if (buffer != nullptr) memcpy(buffer, name, (static_cast<size_t>(length) + 1) * sizeof(wchar_t));
    return length;
}

int QueryGraphFileName(int graph, char* buffer)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || record->RestoreSource == nullptr || record->RestoreSource->FileName == nullptr) return -1;
    char converted[2048];
    int code = CharCode_GetCharCode();
    // Converted into a local buffer first, so the caller's buffer is untouched when the conversion
    // fails.
    int bytes = CharCode_ConvertString(record->RestoreSource->FileName, -1, CharCode_GetWCharCode(), converted,
                                       sizeof(converted), code);
    if (bytes <= 0) return -1;
    int unit = CharCode_GetUnitSize(code);
    if (buffer != nullptr) memcpy(buffer, converted, static_cast<size_t>(bytes));
    // The length in code units without the terminator: 10 bytes of one-byte units give 9. A
    // character of several units counts as several.
    return (bytes - unit) / unit;
}

int QueryGraphPaletteEntry(int graph, int index, int* r, int* g, int* b)
{
    return ReadPaletteEntry(graph, index, 0, r, g, b);
}

// Reads the saved palette, the one RevertGraphPalette restores from.
int QueryGraphSavedPaletteEntry(int graph, int index, int* r, int* g, int* b)
{
    return ReadPaletteEntry(graph, index, 1, r, g, b);
}

int SetGraphDeletedFlagPointer(int graph, int* flag)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr) return -1;
    // A graph has one such pointer; a new one replaces the old, and null stops the notice.
    record->DeleteNotify = flag;
    // Starts at 0; Graphics_DeleteGraphRecord writes 1.
    if (flag != nullptr) *flag = 0;
    return 0;
}

// Flag 0 builds the draw pieces from the integer rectangle; the floats are passed as well because
// the record keeps both.
int CreateSubGraph(int x, int y, int width, int height, int source)
{
    return Graphics_CreateSubGraphHandle(0, x, static_cast<float>(x), y, static_cast<float>(y), width,
                                         static_cast<float>(width), height, static_cast<float>(height), source, 0);
}

// Flag 1 builds the draw pieces from the float rectangle, while the converted integers serve the
// callers that ask for whole pixels.
int CreateSubGraphF(float x, float y, float width, float height, int source)
{
    // Saturating conversions: a cast of a value outside int range is undefined.
    return Graphics_CreateSubGraphHandle(1, Math_FloatToInt(x), x, Math_FloatToInt(y), y, Math_FloatToInt(width),
                                         width, Math_FloatToInt(height), height, source, 0);
}

} // namespace Harvo
