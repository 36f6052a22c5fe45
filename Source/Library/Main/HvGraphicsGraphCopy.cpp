// Images into graphs: the one copy path by which pixels of an image pair enter
// a graph (device upload or software image), the tile clipping the back-ends
// use, the graph set-up for an image pair with the colour-key edge fill, and
// the division of one image into cell graphs. Reads GRAPH_MODULE_STATE.
// Calls: HvBaseImage, HvBaseImageCopy, HvBaseImagePixel, HvGraphicsGraph,
// HvGraphicsGraphFormat, HvGraphicsGraphLoad, HvHandle, HvMemImg, HvModelRender,
// Windows/HvBaseImageWin, Windows/HvGraphicsWin, Windows/HvWindow; reads the
// records of HvGraphics.
#include "HvGraphicsGraph.h"
#include "HvGraphics.h"
#include "HvGraphicsDispatch.h"
#include "HvLog.h"
#include "HvModel.h"
#include "HvWindow.h"
#include "Public/HarvoGraph.h"

#include <cstring>
#include <initializer_list>

namespace Harvo {

namespace {

// Kinds 1 to 7 count as block-compressed, stored in 4x4 pixel blocks. An image of a kind outside
// that range is read at its exact size, and the software branch of the copy core leaves it
// unexpanded.
int IsBlockFormat(const BASEIMAGE* image)
{
    return image->ColorData.FormatKind >= 1 && image->ColorData.FormatKind <= 7;
}

// Any face count but 0 is a cube map's: the expansion and the uploads read six faces from such an image.
int IsCubeImage(const BASEIMAGE* image)
{
    return image->GraphDataCount != 0;
}

int RoundUp4(int value)
{
    // For sizes and edges from zero up: 5 to 8 give 8, and a multiple of four stays as it is.
    return (value + 3) / 4 * 4;
}

// How far a rectangle may reach into an image: a block-compressed one to the end of its last blocks.
int BlockExtent(const BASEIMAGE* image, int size)
{
    // A block-compressed image 10 pixels wide may be read up to 12, because its third block column
    // is stored whole; an uncompressed one stops at 10.
    return IsBlockFormat(image) ? RoundUp4(size) : size;
}

// An expanded copy holds whole blocks, face after face: its size becomes theirs, so that the back-ends find
// each face pitch x height bytes after the last.
void CoverExpandedBlocks(BASEIMAGE* image)
{
    // A 10x6 image becomes 12x8. These are the same limits BlockExtent gave before the expansion,
    // so a rectangle clipped earlier still fits and needs no second clip.
    image->Width = RoundUp4(image->Width);
    image->Height = RoundUp4(image->Height);
}

// Moves the left/top edge of a rectangle inside [0, limit) and shifts the destination with it.
void ClipAxis(LONG* low, LONG* high, int* dest, int limit)
{
    // With low at -3 and dest at 10, low becomes 0 and dest 13, so the first pixel that exists
    // still lands where it would have without the clip.
    if (*low < 0) {
        *dest -= *low;
        *low = 0;
    }
    // The high edge moves without touching the destination. It can end up at or below the low edge
    // when the rectangle lies wholly outside; the caller has to test for that empty result.
    if (*high > limit) *high = limit;
}

// The counterpart of ClipAxis for the target side. A start of 0, size 20 and dest -5 become start
// 5, size 15 and dest 0. The size can drop to zero or below, which the caller tests after trimming
// the other end as well.
void ClipNegativeDestination(LONG* sourceStart, int* size, int* dest)
{
    if (*dest >= 0) return;
    *sourceStart -= *dest;
    *size += *dest;
    *dest = 0;
}

void WaitWhileInactive(int onLoader)
{
    // A loader thread goes straight on, and so does a caller already inside event processing; only
    // ordinary calls made while the window is inactive are held here.
    if (!onLoader && !WindowState.Active && !WindowState.InsideEventProcessing) Window_WaitWhileInactive();
}

int ColorKeyWanted()
{
    // Turns the library-wide "no conversion" setting into the flag the copy takes. The refills
    // that accept bitmaps or images through RefillPair use this; the set-up path reads the same
    // choice from its own GRAPH_SETUP_PARAM instead.
    return GraphModule.Settings.NoColorKeyConversion == 0 ? 1 : 0;
}

// The image pair of a refill: bitmap views or the caller's images; -1 when the colour source is unusable.
int RefillPair(const BASEIMAGE* templateImage, HBITMAP colorBitmap, HBITMAP alphaBitmap, int bitmapFlag,
               const BASEIMAGE* color, const BASEIMAGE* alpha, BASEIMAGE* colorView, BASEIMAGE* alphaView,
               const BASEIMAGE** colorOut, const BASEIMAGE** alphaOut)
{
    // Without the bitmap flag the caller's images pass straight through, and only the colour image
    // is required.
    if (!bitmapFlag) {
        *colorOut = color;
        *alphaOut = alpha;
        return color != nullptr ? 0 : -1;
    }
    // From here on the image arguments are ignored. The out pointers refer to the views the caller
    // supplied, so those must stay alive until the copy is finished.
    if (Graphics_BitmapToBaseImageView(templateImage, colorBitmap, colorView) < 0) return -1;
    *colorOut = colorView;
    // A missing or unreadable alpha bitmap is no failure: the pair simply goes on without alpha,
    // whereas an unusable colour bitmap ends the refill.
    int hasAlpha = alphaBitmap != nullptr && Graphics_BitmapToBaseImageView(templateImage, alphaBitmap, alphaView) == 0;
    *alphaOut = hasAlpha ? alphaView : nullptr;
    return 0;
}

// Transparent-edge fill into a working A8R8G8B8 image; 0 when it ran.
int FillColorKeyEdges(const BASEIMAGE* color, uint32_t key, BASEIMAGE* work)
{
    // Works in two passes: the first copies the image with its keyed pixels made transparent, the
    // second gives keyed pixels the colour of a visible neighbour, so that filtering at an edge
    // does not blend in the key colour. On success the work image belongs to the caller, who frees
    // it with BaseImage_Free.
    if (BaseImage_CreateARGB8(color->Width, color->Height, work) < 0) return -1;
    // The key is laid out as 0xRRGGBB: 0x00FF00 gives kr 0, kg 255 and kb 0. Bits above 23 are
    // ignored.
    int kr = (key >> 16) & 0xFF, kg = (key >> 8) & 0xFF, kb = key & 0xFF;
    int hasAlpha = color->ColorData.AlphaWidth != 0;
    // Tests the source image and not the work image. A pixel that was just filled therefore still
    // counts as keyed and does not pass its new colour on, which keeps the fill one pixel wide.
    auto isKey = [&](int x, int y) {
        int r = 0, g = 0, b = 0;
        BaseImage_GetPixelRGBA(const_cast<BASEIMAGE*>(color), x, y, &r, &g, &b, nullptr);
        return r == kr && g == kg && b == kb;
    };
    for (int y = 0; y < color->Height; y++) {
        for (int x = 0; x < color->Width; x++) {
            int r = 0, g = 0, b = 0, a = 255;
            BaseImage_GetPixelRGBA(const_cast<BASEIMAGE*>(color), x, y, &r, &g, &b, &a);
            int keyed = r == kr && g == kg && b == kb;
            // A keyed pixel keeps its colour here but gets alpha 0. Other pixels keep their alpha
            // only if the source format has alpha bits; otherwise they are opaque.
            BaseImage_SetPixelRGBA(work, x, y, r, g, b, keyed ? 0 : hasAlpha ? a : 255);
        }
    }
    // Left, above, right and below. A keyed pixel that touches the visible area only at a corner
    // is not filled.
    static const int Neighbours[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (int y = 0; y < color->Height; y++) {
        for (int x = 0; x < color->Width; x++) {
            if (isKey(x, y)) continue;
            int r = 0, g = 0, b = 0;
            BaseImage_GetPixelRGBA(const_cast<BASEIMAGE*>(color), x, y, &r, &g, &b, nullptr);
            for (const auto& n : Neighbours) {
                int nx = x + n[0], ny = y + n[1];
                // The bounds are tested before isKey, so no pixel outside the image is read.
                if (nx < 0 || ny < 0 || nx >= color->Width || ny >= color->Height || !isKey(nx, ny)) continue;
                // When several visible pixels border the same keyed one, the last in scan order
                // wins: the one below overrides right, right overrides left, and left overrides
                // above. Alpha stays 0, so only the hidden colour changes.
                BaseImage_SetPixelRGBA(work, nx, ny, r, g, b, 0);
            }
        }
    }
    return 0;
}

int IsPalette8(const COLOR_FORMAT_DESC& f)
{
    // One byte per pixel with the palette colours laid out as 0xRRGGBB. Other one-byte layouts are
    // not treated as palette images.
    return f.PixelByte == 1 && f.RedMask == 0xFF0000 && f.GreenMask == 0xFF00 && f.BlueMask == 0xFF;
}

int PaletteHasAlpha(const COLOR_FORMAT_DESC& f)
{
    // MaxPaletteNo is the index of the last entry, not a count, hence the <=. The second bound
    // keeps the loop inside 256 entries whatever the image header says.
    for (int i = 0; i <= f.MaxPaletteNo && i < 256; i++) {
        if ((f.Palette[i] >> 24) != 0) return 1;
    }
    return 0;
}

// Sets the transparent palette index of a palette software set from the library-wide colour key.
void SetTransparentPaletteIndex(GRAPH_SHARED_IMAGE* set)
{
    MEMIMG_SHARED* base = set->SoftwareImage.Base;
    // Does nothing unless the graph's format asks for a palette and its software image really has
    // one, so the copy core can call this after each software copy.
    if (!set->Format.PaletteTexture || base == nullptr || !base->UsePalette) return;
    uint32_t key = GraphModule.Settings.ColorKey;
    int colorType = set->Format.BitDepth == 16 ? 0 : 1;
    // The key is packed in the same colour format as the palette entries, so the two can be
    // compared as plain numbers instead of being split into channels.
    uint32_t packed = BaseImage_PackColor(MemImg_GetColorFormat(colorType, set->Format.AlphaChannel, 0),
                                          (key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF, 255);
    // For colour type 1 the top byte is left out of the comparison, so an entry's alpha does not
    // prevent a match; for the other type the full 16 bits are compared.
    uint32_t mask = base->ColorType == 1 ? 0xFFFFFF : 0xFFFF;
    int entryBytes = MemImg_PaletteEntryBytes(base);
    // Index 0 remains the transparent index when no entry matches the key.
    base->TransColor = 0;
    for (int i = 0; i < 256; i++) {
        // Cleared for each entry because a palette entry may be shorter than four bytes; the bytes
        // memcpy does not fill must be zero and not left from the entry before.
        uint32_t entry = 0;
        memcpy(&entry, base->Palette + i * entryBytes, static_cast<size_t>(entryBytes));
        if ((entry & mask) == (packed & mask)) {
            // The first match wins, so if the key colour occurs at indices 3 and 7, only index 3
            // becomes transparent.
            base->TransColor = static_cast<uint32_t>(i);
            return;
        }
    }
}

void ReleaseExpanded(BASEIMAGE* image, int expanded)
{
    // The image structures in the copy core are shallow copies of the caller's. Without the flag,
    // this could free pixels the caller still owns.
    if (expanded) BaseImage_FreeLoaded(image);
}

} // namespace

// ---------------------------------------------------------------------------
// The copy core.

int Graphics_CopyBaseImageToGraph(const RECT* source, int destX, int destY, int graph, const BASEIMAGE* color,
                                  const BASEIMAGE* alpha, int isBlendGraph, int colorKey, int tileMode, int onLoader)
{
    // Gives 0 for a copy that ran and also for a rectangle with nothing left to read, and -1 for a
    // refusal or failure. The source rectangle, the images and the destination are adjusted on
    // local copies, so the caller's structures stay unchanged.
    if (!GraphicsState.Initialized || source == nullptr || color == nullptr) return -1;
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, onLoader);
    if (record == nullptr || record->SharedImage == nullptr) return -1;
    // A model waiting in its instanced batch may read the graph: it is drawn with the old pixels.
    if (!onLoader && Graphics_HardwarePathUsable()) MV1_FlushInstancedDraw();
    GRAPH_SHARED_IMAGE* set = record->SharedImage;
    // A block-compressed copy keeps its own size, from which its mip levels and faces are laid out; the
    // rectangle may still reach to the end of its last blocks.
    BASEIMAGE wc = *color;
    // Zeroed so that a missing alpha image has a null GraphData, which the later hasAlpha test
    // relies on. An alpha image without pixels is treated the same way.
    BASEIMAGE wa = {};
    if (alpha != nullptr) wa = *alpha;
    // Cube images go only into cube graphs and flat images only into flat graphs; a mismatch in
    // either direction is refused before anything is copied.
    if ((IsCubeImage(&wc) ? 1 : 0) != (set->Format.CubeMap ? 1 : 0)) return -1;
    RECT rect = *source;
    // Blocks cannot be split, so the edges go to multiples of four: a rectangle from 0 to 10
    // becomes 0 to 12. This comes before the clipping, which uses equally rounded limits and so
    // leaves the last block whole.
    if (IsBlockFormat(&wc)) {
        rect.left = RoundUp4(rect.left);
        rect.top = RoundUp4(rect.top);
        rect.right = RoundUp4(rect.right);
        rect.bottom = RoundUp4(rect.bottom);
    }
    // The rectangle never reaches outside the images it reads.
    ClipAxis(&rect.left, &rect.right, &destX, BlockExtent(&wc, wc.Width));
    ClipAxis(&rect.top, &rect.bottom, &destY, BlockExtent(&wc, wc.Height));
    int hasAlpha = wa.GraphData != nullptr;
    if (hasAlpha) {
        // Both images are read with one rectangle, so a smaller alpha image shortens it for the
        // colour image too. The left and top edges need no such step, being non-negative already.
        if (rect.right > BlockExtent(&wa, wa.Width)) rect.right = BlockExtent(&wa, wa.Width);
        if (rect.bottom > BlockExtent(&wa, wa.Height)) rect.bottom = BlockExtent(&wa, wa.Height);
    }
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // A rectangle wholly outside the images is not an error: the graph keeps its pixels and the
    // call reports success.
    if (width <= 0 || height <= 0) return 0;
    int expandColor = 0, expandAlpha = 0;
    if (set->Format.Hardware) {
        // The back-end decides which compressed formats it needs expanded for this graph. A kind
        // of -1 tells it that there is no alpha image.
        Graphics_Platform_GetBaseImageConvFlags(set, wc.ColorData.FormatKind, &expandColor,
                                                hasAlpha ? wa.ColorData.FormatKind : -1, &expandAlpha);
        // Drops whatever the back-end reported for alpha when there is none, so that the expansion
        // below is not run on the zeroed structure.
        expandAlpha = hasAlpha && expandAlpha;
    } else {
        // The software copy works on plain pixels, so a block-compressed image is expanded for it
        // without exception.
        expandColor = IsBlockFormat(&wc);
        expandAlpha = hasAlpha && IsBlockFormat(&wa);
    }
    int colorExpanded = 0, alphaExpanded = 0;
    if (expandColor) {
        if (BaseImage_ExpandBlockCompressedWithBc7(&wc, 0) < 0) {
            Log_AddTextW(L"標準イメージ用のメモリ確保に失敗しました\n");
            return -1;
        }
        // Only a changed pixel pointer shows that the expansion made a new buffer. That buffer has
        // to be released here; an unchanged one belongs to the caller.
        colorExpanded = wc.GraphData != color->GraphData;
        CoverExpandedBlocks(&wc);
    }
    if (expandAlpha) {
        if (BaseImage_ExpandBlockCompressedWithBc7(&wa, 0) < 0) {
            // The colour image may already hold an expanded buffer of its own, which has to go
            // before this early return.
            ReleaseExpanded(&wc, colorExpanded);
            Log_AddTextW(L"標準イメージ用のメモリ確保に失敗しました\n");
            return -1;
        }
        alphaExpanded = wa.GraphData != alpha->GraphData;
        CoverExpandedBlocks(&wa);
    }
    int result = 0;
    if (set->Format.Hardware) {
        // The back-end receives the source rectangle after clipping and the destination shifted
        // with it. Its negative results are folded into a single -1.
        result = Graphics_Platform_BltBmpOrBaseImageToGraph3(&rect, destX, destY, graph, &wc, hasAlpha ? &wa : nullptr,
                                                             isBlendGraph, colorKey, tileMode, onLoader) < 0
                     ? -1
                     : 0;
    } else {
        MEMIMG* target = &set->SoftwareImage;
        // A destination left of or above the graph starts further into the image instead of writing outside it.
        ClipNegativeDestination(&rect.left, &width, &destX);
        ClipNegativeDestination(&rect.top, &height, &destY);
        // In tile mode 1 the destination is counted in the whole shared software image; otherwise
        // it is counted in the part of it that this graph shows.
        int limitW = tileMode == 1 ? target->Width : record->Width;
        int limitH = tileMode == 1 ? target->Height : record->Height;
        if (destX + width > limitW) width = limitW - destX;
        if (destY + height > limitH) height = limitH - destY;
        // Added only after the trimming, because the limits above are relative to the graph. A 40
        // pixel wide copy into a 32 pixel wide cell at UsePosX 64 is cut to 32 and lands on 64 to
        // 96; with the offset added first, the trim would compare 64 with a limit of 32 and drop
        // the copy.
        if (tileMode != 1) {
            destX += record->UsePosX;
            destY += record->UsePosY;
        }
        // Unlike a rectangle that misses the source, a software copy that misses the target is
        // reported as -1.
        if (width <= 0 || height <= 0) {
            result = -1;
        } else {
            MemImg_CopyFromBaseImage(&wc, hasAlpha ? &wa : nullptr, target, rect.left, rect.top, width, height, destX,
                                     destY, colorKey);
            // Has to follow the copy, since the index is searched for in the palette as it stands
            // afterwards.
            SetTransparentPaletteIndex(set);
        }
    }
    // Success and failure of the copy both pass through here, so the expanded buffers are released
    // in either case.
    ReleaseExpanded(&wc, colorExpanded);
    ReleaseExpanded(&wa, alphaExpanded);
    return result;
}

// Fills a graph from the point x, y of the image onwards and notes that point in the graph record.
// The position is stored before the copy and stays even if the copy fails.
int Graphics_CopyImagesToGraph(const BASEIMAGE* color, const BASEIMAGE* alpha, int x, int y, int graph, int colorKey,
                               int onLoader)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, onLoader);
    if (record == nullptr || !GraphicsState.Initialized || color == nullptr) return -1;
    record->SourcePosX = x;
    record->SourcePosY = y;
    record->SourcePosXF = static_cast<float>(x);
    record->SourcePosYF = static_cast<float>(y);
    // Takes the full image size from x, y and so reaches past the image for any positive offset.
    // The copy core cuts it: with x = 16 in a 64 pixel wide image, 16 to 80 becomes 16 to 64.
    RECT rect = {x, y, x + color->Width, y + color->Height};
    int isBlend = record->SharedImage != nullptr ? record->SharedImage->Format.IsBlendGraph : 0;
    return Graphics_CopyBaseImageToGraph(&rect, 0, 0, graph, color, alpha, isBlend, colorKey, 0, onLoader);
}

int Graphics_CopyImagesToGraphRect(const BASEIMAGE* color, const BASEIMAGE* alpha, const RECT* source, int destX,
                                   int destY, int graph, int colorKey, int onLoader)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, onLoader);
    if (record == nullptr || !GraphicsState.Initialized || source == nullptr) return -1;
    // Stores which image pixel would lie at the graph's own left edge, not the rectangle's corner.
    // With source->left 100 and destX 20 this is 80. It may be negative when the image starts
    // further inside the graph.
    record->SourcePosX = source->left - destX;
    record->SourcePosY = source->top - destY;
    record->SourcePosXF = static_cast<float>(record->SourcePosX);
    record->SourcePosYF = static_cast<float>(record->SourcePosY);
    int isBlend = record->SharedImage != nullptr ? record->SharedImage->Format.IsBlendGraph : 0;
    return Graphics_CopyBaseImageToGraph(source, destX, destY, graph, color, alpha, isBlend, colorKey, 0, onLoader);
}

// Copies part of an image into an existing graph, from bitmaps or from images. Unlike
// Graphics_RefillGraphFromImages it leaves the graph's restore source alone.
int Graphics_CopyImagesToGraphAt(const BASEIMAGE* templateImage, HBITMAP colorBitmap, HBITMAP alphaBitmap,
                                 int bitmapFlag, const BASEIMAGE* color, const BASEIMAGE* alpha, const RECT* source,
                                 int destX, int destY, int graph)
{
    // The bitmap views live on this stack frame. The copy is finished before the function returns,
    // so nothing needs to hold on to them.
    BASEIMAGE colorView, alphaView;
    const BASEIMAGE *c = nullptr, *a = nullptr;
    if (RefillPair(templateImage, colorBitmap, alphaBitmap, bitmapFlag, color, alpha, &colorView, &alphaView, &c, &a) <
        0) {
        return -1;
    }
    return Graphics_CopyImagesToGraphRect(c, a, source, destX, destY, graph, ColorKeyWanted(), 0);
}

int Graphics_RefillGraphFromImages(const BASEIMAGE* templateImage, HBITMAP colorBitmap, HBITMAP alphaBitmap,
                                   int bitmapFlag, const BASEIMAGE* color, const BASEIMAGE* alpha, int x, int y,
                                   int graph)
{
    if (!GraphicsState.Initialized) return -1;
    BASEIMAGE colorView, alphaView;
    const BASEIMAGE *c = nullptr, *a = nullptr;
    if (RefillPair(templateImage, colorBitmap, alphaBitmap, bitmapFlag, color, alpha, &colorView, &alphaView, &c, &a) <
        0) {
        return -1;
    }
    int result = Graphics_CopyImagesToGraph(c, a, x, y, graph, ColorKeyWanted(), 0);
    // After a failed copy the earlier restore source stays in place, so a restore does not bring
    // in an image that was never taken over.
    if (result != 0) return result;
    if (bitmapFlag) {
        // The bitmaps and their template are recorded, not the views c and a point to, because
        // those views are local and end with this call.
        Graphics_SetRestoreSourceDefault(graph, nullptr, templateImage, colorBitmap, alphaBitmap, nullptr, 0, nullptr,
                                         0, nullptr, nullptr, 0, 0, 0, -1, 0);
    } else {
        Graphics_SetRestoreSourceDefault(graph, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, color,
                                         alpha, 0, 0, 0, -1, 0);
    }
    return result;
}

int RefillGraphFromBmp(const BASEIMAGE* templateImage, HBITMAP colorBitmap, HBITMAP alphaBitmap, int x, int y,
                       int graph)
{
    return Graphics_RefillGraphFromImages(templateImage, colorBitmap, alphaBitmap, 1, nullptr, nullptr, x, y, graph);
}

int Graphics_ClipRectToTextureTile(const GRAPH_TEXTURE_TILE* tile, int originX, int originY, int width, int height,
                                   int destX, int destY, RECT* textureRect, RECT* sourceRect, int block)
{
    // SrcX and SrcY stay zero, so the texture rectangle comes out relative to the tile's own
    // corner.
    GRAPH_DRAW_INFO piece = {};
    piece.DrawX = tile->X;
    piece.DrawY = tile->Y;
    piece.Width = tile->Width;
    piece.Height = tile->Height;
    return Graphics_ClipRectToDrawTile(&piece, originX, originY, width, height, destX, destY, textureRect, sourceRect,
                                       block);
}

int Graphics_ClipRectToDrawTile(const GRAPH_DRAW_INFO* piece, int originX, int originY, int width, int height,
                                int destX, int destY, RECT* textureRect, RECT* sourceRect, int block)
{
    // Intersects the destination rectangle with one piece and gives the shared part twice, in
    // texture and in source coordinates. For a piece at x 256, 256 wide, with destX 200, width 100
    // and originX 10, the texture part is 0 to 44 and the source part 66 to 110, both 44 wide when
    // SrcX is 0.
    int tx = piece->DrawX, ty = piece->DrawY, tw = piece->Width, th = piece->Height;
    // Rectangles that merely touch do not overlap, hence the equal signs. On -1 the two output
    // rectangles are left unwritten.
    if (tx >= width + destX || ty >= height + destY || destX >= tx + tw || destY >= ty + th) return -1;
    RECT t, s;
    // If the destination starts before the piece, the overlap begins at the piece's edge and the
    // skipped pixels are taken off the source. Otherwise it begins inside the piece and the source
    // is read from its start.
    if (destX < tx) {
        t.left = 0;
        s.left = tx - destX;
    } else {
        t.left = destX - tx;
        s.left = 0;
    }
    if (tx + tw < width + destX) {
        t.right = tw;
        s.right = tx + tw - destX;
    } else {
        t.right = width + destX - tx;
        s.right = width;
    }
    if (destY < ty) {
        t.top = 0;
        s.top = ty - destY;
    } else {
        t.top = destY - ty;
        s.top = 0;
    }
    if (ty + th < height + destY) {
        t.bottom = th;
        s.bottom = ty + th - destY;
    } else {
        t.bottom = height + destY - ty;
        s.bottom = height;
    }
    // Up to here the values were relative to the piece and to the copied area. These offsets move
    // them to the piece's place in its texture and to the area's place in the image.
    t.left += piece->SrcX;
    t.right += piece->SrcX;
    t.top += piece->SrcY;
    t.bottom += piece->SrcY;
    s.left += originX;
    s.right += originX;
    s.top += originY;
    s.bottom += originY;
    // The rounding comes last, because it is the final coordinates that must lie on block borders,
    // not the values before the offsets were added.
    if (block) {
        for (LONG* v : {&t.left, &t.top, &t.right, &t.bottom, &s.left, &s.top, &s.right, &s.bottom}) {
            *v = RoundUp4(*v);
        }
    }
    *textureRect = t;
    *sourceRect = s;
    return 0;
}

RECT Graphics_GraphRectInTile(const GRAPH_HANDLE* graph, const GRAPH_TEXTURE_TILE* tile, const RECT& rect)
{
    // Shifts a rectangle from graph coordinates to those of the tile's texture. With DrawX 0 and
    // SrcX 64, 5 to 15 becomes 69 to 79. The first piece on the tile decides, nothing is clipped,
    // and a tile the graph has no piece on returns the rectangle unchanged.
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        const GRAPH_DRAW_INFO& piece = graph->DrawInfo[i];
        if (piece.Tile != tile) continue;
        const int dx = piece.SrcX - piece.DrawX, dy = piece.SrcY - piece.DrawY;
        return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    }
    return rect;
}

// ---------------------------------------------------------------------------
// Set-up for an image pair.

int Graphics_SetupGraphForImage(GRAPH_SETUP_PARAM* param, int graph, const BASEIMAGE* color, const BASEIMAGE* alpha,
                                int textureFlag, int onLoader)
{
    if (!GraphicsState.Initialized || color == nullptr) return -1;
    WaitWhileInactive(onLoader);
    // The pair must agree in size here, although the copy core itself would accept a smaller alpha
    // image.
    if (alpha != nullptr && (alpha->Width != color->Width || alpha->Height != color->Height)) return -1;
    // Written into the caller's param before the possible copy into channelParam below, so both
    // carry it.
    param->CubeMap = color->GraphDataCount == 6 ? 1 : 0;
    const COLOR_FORMAT_DESC& f = color->ColorData;
    // A palette texture is chosen only if no separate alpha image has to be merged in and the
    // parameters do not forbid it. On the software path the palette must also be free of alpha.
    int palette = IsPalette8(f) && (Graphics_HardwarePathUsable() || !PaletteHasAlpha(f)) && alpha == nullptr &&
                  param->NoPaletteTexture == 0;
    GRAPH_SETUP_PARAM channelParam;
    GRAPH_SETUP_PARAM* use = param;
    // A format described by channel count and depth overrides those settings, on a local copy so
    // that the caller's param can serve again unchanged. The pointer to that copy is used only
    // until this function returns.
    if (f.ChannelNum != 0 && f.ChannelBitDepth != 0) {
        channelParam = *param;
        channelParam.ChannelBitDepth = f.ChannelBitDepth;
        if (param->RenderTarget) {
            channelParam.RenderTargetChannelCount = f.ChannelNum;
            channelParam.RenderTargetFloat = f.FloatTypeFlag;
        } else {
            channelParam.ChannelCount = f.ChannelNum;
            channelParam.ChannelFloat = f.FloatTypeFlag;
        }
        use = &channelParam;
    }
    // Alpha is requested if either source can supply it: alpha bits in the colour format or a
    // separate alpha image.
    int alphaWanted = f.AlphaWidth != 0 || alpha != nullptr;
    // A count of 0 means the image names no mip levels and is passed on as -1, while any other
    // count is passed as it is.
    int mip = color->MipMapCount == 0 ? -1 : color->MipMapCount;
    return Graphics_SetupGraphImage(use, graph, color->Width, color->Height, textureFlag, alphaWanted, palette, 8,
                                    f.FormatKind, mip, onLoader) < 0
               ? -1
               : 0;
}

// Prepares the images, then either sets the graph up or, with recreate, only checks that it fits,
// and finally copies the pixels. With recreate, textureFlag is not used and the graph keeps its
// format.
int Graphics_SetupGraphFromImages(GRAPH_SETUP_PARAM* param, int recreate, int graph, const BASEIMAGE* color,
                                  const BASEIMAGE* alpha, int textureFlag, int onLoader)
{
    if (color == nullptr) return -1;
    BASEIMAGE work = {};
    int filled = 0;
    if (!recreate && param->ColorKeyEdgeFill && !param->NoColorKeyConversion) {
        // If the fill cannot get its work image, filled stays 0 and the set-up goes on with the
        // original image.
        filled = FillColorKeyEdges(color, param->ColorKey, &work) == 0;
    }
    // These are shallow copies that share the pixels. They let the mask update below change the
    // format description without touching the caller's images.
    BASEIMAGE colorCopy = filled ? work : *color;
    BASEIMAGE alphaCopy = {};
    if (alpha != nullptr) alphaCopy = *alpha;
    BaseImage_UpdateUnusedMask(&colorCopy.ColorData);
    if (alpha != nullptr) BaseImage_UpdateUnusedMask(&alphaCopy.ColorData);
    const BASEIMAGE* a = alpha != nullptr ? &alphaCopy : nullptr;
    int result = 0;
    if (recreate) {
        // A loader thread refilling the graph is its pending load: it must not wait for itself.
        const GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, onLoader);
        const int w = record != nullptr ? record->Width : 0, h = record != nullptr ? record->Height : 0;
        // A refill does not resize: the graph and both images must have exactly the same size,
        // otherwise nothing is copied.
        if (record == nullptr || colorCopy.Width != w || colorCopy.Height != h ||
            (a != nullptr && (a->Width != w || a->Height != h))) {
            result = -1;
        }
    }
    if (result == 0 && param->ColorKeyFromTopLeft == 1) {
        // Stored in param before the set-up below is given it. The mask drops the pixel's alpha so
        // that only the colour makes up the key.
        param->ColorKey = BaseImage_GetPixelARGB8(&colorCopy, 0, 0) & 0xFFFFFF;
    }
    if (result == 0 && !recreate) {
        result = Graphics_SetupGraphForImage(param, graph, &colorCopy, a, textureFlag, onLoader);
    }
    if (result != -1) {
        // The result of the copy is not passed on: the return value tells whether the graph was
        // set up, or fitted for a refill.
        Graphics_CopyImagesToGraph(&colorCopy, a, 0, 0, graph, param->NoColorKeyConversion ? 0 : 1, onLoader);
    }
    // Only now, since colorCopy shares the work image's pixels and the copy above reads them.
    if (filled) BaseImage_Free(&work);
    return result;
}

int Graphics_CreateGraphFromBaseImages(const BASEIMAGE* color, const BASEIMAGE* alpha, int textureFlag, int onLoader)
{
    WaitWhileInactive(onLoader);
    GRAPH_SETUP_PARAM param = {};
    Graphics_FillGraphSetupParamsForLoad(&param);
    Graphics_ReleaseGraphSetupParams(&param);
    // A wanted handle above 0 is passed on to the allocation; anything else becomes -1, which
    // leaves the choice of handle to it.
    int graph = Graphics_AllocGraphHandle(param.WantedHandle > 0 ? param.WantedHandle : -1, onLoader);
    if (graph < 0) return -1;
    int rc = Graphics_SetupGraphFromImages(&param, 0, graph, color, alpha, textureFlag, onLoader);
    // The pending load is ended on success and on failure alike, and before the graph may be
    // disposed of below.
    if (onLoader) Handle_FinishPendingAsyncLoad(graph);
    if (rc < 0) {
        DisposeGraph(graph, 0);
        return -1;
    }
    return graph;
}

int RefillGraphFromBaseImages(const BASEIMAGE* color, const BASEIMAGE* alpha, int graph, int textureFlag)
{
    WaitWhileInactive(0);
    GRAPH_SETUP_PARAM param = {};
    Graphics_FillGraphSetupParamsForLoad(&param);
    Graphics_ReleaseGraphSetupParams(&param);
    // The 1 selects the refill path: no handle is allocated, and the images must match the size
    // the graph already has.
    return Graphics_SetupGraphFromImages(&param, 1, graph, color, alpha, textureFlag, 0);
}

// Makes a graph with the size and format that suit the images but copies no pixels into it. The
// handle belongs to the caller; if the set-up fails it is disposed of here and -1 is returned.
int MakeGraphForBaseImages(const BASEIMAGE* color, const BASEIMAGE* alpha, int textureFlag)
{
    WaitWhileInactive(0);
    GRAPH_SETUP_PARAM param = {};
    Graphics_FillGraphSetupParamsForLoad(&param);
    Graphics_ReleaseGraphSetupParams(&param);
    int graph = Graphics_AllocGraphHandle(param.WantedHandle > 0 ? param.WantedHandle : -1, 0);
    if (graph < 0) return -1;
    if (Graphics_SetupGraphForImage(&param, graph, color, alpha, textureFlag, 0) < 0) {
        DisposeGraph(graph, 0);
        return -1;
    }
    return graph;
}

// ---------------------------------------------------------------------------
// Division into cell graphs.

namespace {

// Describes how an image is divided into cells. The steps are distances between cell origins and
// can differ from the cell size. Whole and fractional steps are kept side by side because a graph
// record stores its source position in both forms.
struct CELL_GRID {
    int Count, Across, Down;
    int StepX, StepY;
    float StepXF, StepYF;
    int Mirror;
};

void CellOrigin(const CELL_GRID& grid, int index, int* x, int* y, float* xf, float* yf)
{
    // Cells are numbered row by row. With four columns and StepX 32, index 5 is column 1 of row 1
    // and lies at x 32; mirrored, its column counts from the right, so c is 2 and x is 64. Across
    // must not be zero, which the caller has checked.
    int column = index % grid.Across, row = index / grid.Across;
    int c = grid.Mirror ? grid.Across - 1 - column : column;
    *x = c * grid.StepX;
    *y = row * grid.StepY;
    *xf = static_cast<float>(c) * grid.StepXF;
    *yf = static_cast<float>(row) * grid.StepYF;
}

// The grid of a refill must lie inside the image (and the alpha image match it), whatever the graphs' sizes.
int GridFitsImage(const BASEIMAGE* color, const BASEIMAGE* alpha, const CELL_GRID& grid)
{
    if (color == nullptr) return 0;
    // The 64-bit product keeps a large column count times a large step from overflowing and
    // passing the test as a small or negative number. The full grid is measured, even if fewer
    // cells than it holds are used.
    if (color->Width < static_cast<int64_t>(grid.Across) * grid.StepX ||
        color->Height < static_cast<int64_t>(grid.Down) * grid.StepY) {
        return 0;
    }
    return alpha == nullptr || (alpha->Width == color->Width && alpha->Height == color->Height);
}

} // namespace

// The unnamed parameters are cell sizes, which are not needed: a cell is copied at the size its
// own record holds.
int Graphics_CopyImagesToDivGraphs(const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across,
                                   int down, int, int, float, int, float, int stepX, float stepXF, int stepY,
                                   float stepYF, int* cellGraphs, int mirror, int colorKey, int onLoader)
{
    // The grid must hold at least the requested cells, as 4 by 2 does for 7 but not for 9; it may
    // have unused places at the end.
    if (cellCount <= 0 || across <= 0 || down <= 0 || static_cast<int64_t>(across) * down < cellCount) return -1;
    if (!GraphicsState.Initialized || cellGraphs == nullptr) return -1;
    CELL_GRID grid = {cellCount, across, down, stepX, stepY, stepXF, stepYF, mirror};
    if (!GridFitsImage(color, alpha, grid)) return -1;
    GRAPH_HANDLE* first = Graphics_GetGraphRecord(cellGraphs[0], onLoader);
    if (first == nullptr) return -1;
    GRAPH_SHARED_IMAGE* set = first->SharedImage;
    int sharing = 0;
    for (int i = 0; i < cellCount; i++) {
        GRAPH_HANDLE* cell = Graphics_GetGraphRecord(cellGraphs[i], onLoader);
        if (cell == nullptr) return -1;
        // Counts the cells that use the first cell's shared image, to choose between one copy and
        // many.
        if (cell->SharedImage == set) sharing++;
        // The first cell too: mirrored, it lies at the right end of its row, and a restore copies each cell
        // from the origin it keeps.
        CellOrigin(grid, i, &cell->SourcePosX, &cell->SourcePosY, &cell->SourcePosXF, &cell->SourcePosYF);
    }
    // The copies' own results are not the refill's: one cell that cannot take
    // the image leaves the others refilled, and the caller still records the
    // new source for them.
    if (sharing == cellCount && set != nullptr) {
        // When the cells are all views of one shared image, a single copy in tile mode 1 refills
        // it, so the cells need not be copied in turn. The copy core cuts the rectangle to the
        // image if the set is larger.
        RECT all = {0, 0, set->Width, set->Height};
        Graphics_CopyBaseImageToGraph(&all, 0, 0, cellGraphs[0], color, alpha, set->Format.IsBlendGraph, colorKey, 1,
                                      onLoader);
        return 0;
    }
    for (int i = 0; i < cellCount; i++) {
        GRAPH_HANDLE* cell = Graphics_GetGraphRecord(cellGraphs[i], onLoader);
        if (cell == nullptr) return -1;
        // Cells with images of their own are copied one at a time, from the origin stored in the
        // first loop and at the cell's own size.
        RECT part = {cell->SourcePosX, cell->SourcePosY, cell->SourcePosX + cell->Width,
                     cell->SourcePosY + cell->Height};
        int isBlend = cell->SharedImage != nullptr ? cell->SharedImage->Format.IsBlendGraph : 0;
        Graphics_CopyBaseImageToGraph(&part, 0, 0, cellGraphs[i], color, alpha, isBlend, colorKey, 0, onLoader);
    }
    return 0;
}

int CreateDivGraphFromGraphImage(GRAPH_SETUP_PARAM* param, int recreate, int baseGraph, const BASEIMAGE* color,
                                 const BASEIMAGE* alpha, int cellCount, int across, int down, int floatCells,
                                 int cellWidth, float cellWidthF, int cellHeight, float cellHeightF, int stepX,
                                 float stepXF, int stepY, float stepYF, int* cellGraphs, int textureFlag, int mirror,
                                 int onLoader)
{
    // With recreate the cells are refilled and baseGraph and textureFlag go unused. Otherwise the
    // whole image goes into baseGraph and the cells become parts of it. Cells already set up are
    // not undone on failure, so the caller must dispose of them.
    if (cellCount <= 0 || across <= 0 || down <= 0 || static_cast<int64_t>(across) * down < cellCount) return -1;
    if (color == nullptr || cellGraphs == nullptr) return -1;
    // A step of 0 stands for the cell size, meaning cells that lie edge to edge.
    CELL_GRID grid = {cellCount, across, down, stepX != 0 ? stepX : cellWidth, stepY != 0 ? stepY : cellHeight,
                      stepXF != 0.0f ? stepXF : cellWidthF, stepYF != 0.0f ? stepYF : cellHeightF, mirror};
    if (recreate) {
        BASEIMAGE colorCopy = *color, alphaCopy = {};
        BaseImage_UpdateUnusedMask(&colorCopy.ColorData);
        if (alpha != nullptr) {
            alphaCopy = *alpha;
            BaseImage_UpdateUnusedMask(&alphaCopy.ColorData);
        }
        // A refill on a loader thread is the cells' pending load: it must not wait for itself.
        if (Graphics_GetGraphRecord(cellGraphs[0], onLoader) == nullptr) return -1;
        if (!GridFitsImage(color, alpha, grid)) return -1;
        if (param->ColorKeyFromTopLeft == 1) param->ColorKey = BaseImage_GetPixelARGB8(color, 0, 0) & 0xFFFFFF;
        return Graphics_CopyImagesToDivGraphs(&colorCopy, alpha != nullptr ? &alphaCopy : nullptr, cellCount, across,
                                              down, floatCells, cellWidth, cellWidthF, cellHeight, cellHeightF,
                                              grid.StepX, grid.StepXF, grid.StepY, grid.StepYF, cellGraphs, mirror,
                                              param->NoColorKeyConversion ? 0 : 1, onLoader);
    }
    // The base graph must hold the image before the loop, because each cell is set up as a
    // rectangle within it.
    if (Graphics_SetupGraphFromImages(param, 0, baseGraph, color, alpha, textureFlag, onLoader) < 0) return -1;
    // Mirrored, the walk starts at the last column and goes left: four columns with a step of 32
    // give x 96, 64, 32 and 0.
    int start = mirror ? (across - 1) * grid.StepX : 0;
    float startF = mirror ? static_cast<float>(across - 1) * grid.StepXF : 0.0f;
    int step = mirror ? -grid.StepX : grid.StepX;
    float stepF = mirror ? -grid.StepXF : grid.StepXF;
    int checkSize = !Graphics_GetDivSizeCheckOff();
    int index = 0;
    // The index runs on across the rows and ends both loops once cellCount is reached, so a last
    // row may be only partly used.
    for (int r = 0; r < down && index < cellCount; r++) {
        for (int c = 0; c < across && index < cellCount; c++, index++) {
            int x = start + c * step, y = r * grid.StepY;
            float xf = startF + static_cast<float>(c) * stepF, yf = static_cast<float>(r) * grid.StepYF;
            // Measures by the step and not by the cell size. In an image 100 pixels wide, a fourth
            // column at 96 with a step of 32 would need 128 and fails.
            if (checkSize && (color->Width < x + grid.StepX || color->Height < y + grid.StepY)) {
                Log_AddTextW(L"グラフィックの分割に失敗しました。分割後の総サイズが分割元の画像よりも大きい指定に"
                             L"なってしまっています。 in CreateDivGraphFromGraphImage\n");
                return -1;
            }
            if (Graphics_SetupSubGraphChecked(cellGraphs[index], floatCells, x, xf, y, yf, cellWidth, cellWidthF,
                                              cellHeight, cellHeightF, baseGraph, onLoader) < 0) {
                Log_AddTextW(L"グラフィックの分割に失敗しました in CreateDivGraphFromGraphImage\n");
                return -1;
            }
        }
    }
    return 0;
}

namespace {

// Refill of existing cell graphs with steps equal to the cell size; the first graph keeps the source.
int RefillDivFromImages(const BASEIMAGE* templateImage, HBITMAP colorBitmap, HBITMAP alphaBitmap, int bitmapFlag,
                        const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across, int down,
                        int cellWidth, float cellWidthF, int cellHeight, float cellHeightF, int* cellGraphs,
                        int mirror)
{
    // The count is tested here because cellGraphs[0] is used below as the holder of the restore
    // source.
    if (!GraphicsState.Initialized || cellGraphs == nullptr || cellCount <= 0) return -1;
    BASEIMAGE colorView, alphaView;
    const BASEIMAGE *c = nullptr, *a = nullptr;
    if (RefillPair(templateImage, colorBitmap, alphaBitmap, bitmapFlag, color, alpha, &colorView, &alphaView, &c, &a) <
        0) {
        return -1;
    }
    // A refused refill copied nothing; its images as the source would restore pixels the graphs never showed.
    if (Graphics_CopyImagesToDivGraphs(c, a, cellCount, across, down, 0, cellWidth, cellWidthF, cellHeight,
                                       cellHeightF, cellWidth, cellWidthF, cellHeight, cellHeightF, cellGraphs, mirror,
                                       ColorKeyWanted(), 0) < 0) {
        return -1;
    }
    if (bitmapFlag) {
        // The mirror flag is stored with the source, since the same picture belongs to different
        // cells depending on it.
        Graphics_SetRestoreSourceDefault(cellGraphs[0], nullptr, templateImage, colorBitmap, alphaBitmap, nullptr, 0,
                                         nullptr, 0, nullptr, nullptr, mirror, 0, 0, -1, 0);
    } else {
        Graphics_SetRestoreSourceDefault(cellGraphs[0], nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0,
                                         color, alpha, mirror, 0, 0, -1, 0);
    }
    // The other cells refer to the source recorded on the first one instead of having it recorded
    // again for each.
    for (int i = 1; i < cellCount; i++) Graphics_ShareRestoreSource(cellGraphs[i], cellGraphs[0], 0);
    return 0;
}

} // namespace

int Graphics_RefillDivGraphFromImages(const BASEIMAGE* templateImage, HBITMAP colorBitmap, HBITMAP alphaBitmap,
                                      int bitmapFlag, const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount,
                                      int across, int down, int cellWidth, int cellHeight, int* cellGraphs, int mirror)
{
    return RefillDivFromImages(templateImage, colorBitmap, alphaBitmap, bitmapFlag, color, alpha, cellCount, across,
                               down, cellWidth, static_cast<float>(cellWidth), cellHeight,
                               static_cast<float>(cellHeight), cellGraphs, mirror);
}

int Graphics_RefillDivGraphFromImagesF(const BASEIMAGE* templateImage, HBITMAP colorBitmap, HBITMAP alphaBitmap,
                                       int bitmapFlag, const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount,
                                       int across, int down, float cellWidth, float cellHeight, int* cellGraphs,
                                       int mirror)
{
    // The whole-number sizes are the fractional ones cut off: 32.5 is passed as 32 and as 32.5.
    // The whole ones also serve as the steps checked against the image size.
    return RefillDivFromImages(templateImage, colorBitmap, alphaBitmap, bitmapFlag, color, alpha, cellCount, across,
                               down, static_cast<int>(cellWidth), cellWidth, static_cast<int>(cellHeight), cellHeight,
                               cellGraphs, mirror);
}

int MakeDivGraphsFromBaseImagesSync(const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across,
                                    int down, int floatCells, int cellWidth, float cellWidthF, int cellHeight,
                                    float cellHeightF, int* cellGraphs, int textureFlag, int mirror)
{
    if (cellGraphs == nullptr || cellCount <= 0) return -1;
    // If not even the base handle can be had, the caller finds -1 in each entry.
    for (int i = 0; i < cellCount; i++) cellGraphs[i] = -1;
    int base = Graphics_AllocGraphHandle(-1, 0);
    if (base < 0) return -1;
    for (int i = 0; i < cellCount; i++) cellGraphs[i] = 0;
    int made = 0;
    // Stops at the first allocation that fails, so made is the number of entries that hold real
    // handles; the entries after them stay 0.
    for (int handle; made < cellCount && (handle = Graphics_AllocGraphHandle(-1, 0)) >= 0; made++) {
        cellGraphs[made] = handle;
    }
    int result = -1;
    if (made == cellCount) {
        GRAPH_SETUP_PARAM param = {};
        Graphics_FillGraphSetupParamsForLoad(&param);
        Graphics_ReleaseGraphSetupParams(&param);
        // The zero steps make the division fall back to the cell size.
        result = CreateDivGraphFromGraphImage(&param, 0, base, color, alpha, cellCount, across, down, floatCells,
                                              cellWidth, cellWidthF, cellHeight, cellHeightF, 0, 0.0f, 0, 0.0f,
                                              cellGraphs, textureFlag, mirror, 0);
    }
    if (result < 0) {
        // Runs to made and not to cellCount, so that the entries without a handle of their own are
        // not disposed of.
        for (int i = 0; i < made; i++) DisposeGraph(cellGraphs[i], 0);
    }
    // The base was needed only while the cells were set up from it. It is released on success and
    // failure alike and is not handed to the caller.
    DisposeGraph(base, 0);
    return result < 0 ? -1 : 0;
}

int RefillDivGraphFromBaseImages(const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across, int down,
                                 int floatCells, int cellWidth, float cellWidthF, int cellHeight, float cellHeightF,
                                 int* cellGraphs, int textureFlag, int mirror)
{
    WaitWhileInactive(0);
    GRAPH_SETUP_PARAM param = {};
    Graphics_FillGraphSetupParamsForLoad(&param);
    Graphics_ReleaseGraphSetupParams(&param);
    // The base graph is passed as -1 because the refill path does not read it. The zero steps
    // again mean cells lying edge to edge.
    return CreateDivGraphFromGraphImage(&param, 1, -1, color, alpha, cellCount, across, down, floatCells, cellWidth,
                                        cellWidthF, cellHeight, cellHeightF, 0, 0.0f, 0, 0.0f, cellGraphs,
                                        textureFlag, mirror, 0);
}

int RefillDivGraphFromBmp(const BASEIMAGE* templateImage, HBITMAP colorBitmap, HBITMAP alphaBitmap, int cellCount,
                          int across, int down, int cellWidth, int cellHeight, int* cellGraphs, int mirror)
{
    // The 1 selects the bitmaps as the source, which is why the two image arguments can be null.
    return Graphics_RefillDivGraphFromImages(templateImage, colorBitmap, alphaBitmap, 1, nullptr, nullptr, cellCount,
                                             across, down, cellWidth, cellHeight, cellGraphs, mirror);
}

} // namespace Harvo
