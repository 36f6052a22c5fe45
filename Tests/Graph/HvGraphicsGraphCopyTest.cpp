// Images into graphs: the tile clipping, what the copy core hands to the
// back-end (rectangles kept inside the images, block rounding, cube-map
// agreement), the software copy, the image-pair set-up with the colour-key
// edge fill, and creation from base images on a loader thread.
#include "HvGraphTestSupport.h"

#include "HvHandle.h"
#include "HvMemory.h"
#include "Public/HarvoGraph.h"

#include <thread>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Adds nothing to the fixture but a suite name of its own, and with it one library start and end
// around these tests.
class GraphCopy : public GraphFixture {};

// Takes edges, not a size: right and bottom are one past the last column and row.
RECT Rect(int l, int t, int r, int b)
{
    return RECT{l, t, r, b};
}

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(GraphCopy, TileClippingGivesTextureAndSourceRectangles)
{
    struct CASE {
        int TileX, TileY, TileW, TileH, SrcX, SrcY;
        int Width, Height, DestX, DestY, Block;
        int Result;
        RECT Texture, Source;
    };
    // Row two: the tile starts at image column 64 and the image is 100 wide, so 36 columns land at
    // texture 0 to 36. Row three shifts only the texture side, by SrcX 5 and SrcY 6. Row four: a
    // destination of -10 makes the source start at 10 and fill the 64-wide tile up to 74. Row five
    // sets Block: destination edges 1 and 11 become 4 and 12, and the source edge 10 becomes 12.
    // In the last three the image merely touches the tile's edge, which counts as no overlap.
    const CASE cases[] = {
        {0, 0, 64, 64, 0, 0, 32, 16, 8, 4, 0, 0, Rect(8, 4, 40, 20), Rect(0, 0, 32, 16)},
        {64, 0, 64, 64, 0, 0, 100, 10, 0, 0, 0, 0, Rect(0, 0, 36, 10), Rect(64, 0, 100, 10)},
        {64, 0, 64, 64, 5, 6, 100, 10, 0, 0, 0, 0, Rect(5, 6, 41, 16), Rect(64, 0, 100, 10)},
        {0, 0, 64, 64, 0, 0, 200, 10, -10, 0, 0, 0, Rect(0, 0, 64, 10), Rect(10, 0, 74, 10)},
        {0, 0, 64, 64, 0, 0, 10, 10, 1, 1, 1, 0, Rect(4, 4, 12, 12), Rect(0, 0, 12, 12)},
        {0, 0, 64, 64, 0, 0, 10, 10, 64, 0, 0, -1, {}, {}},
        {64, 0, 64, 64, 0, 0, 10, 10, 54, 0, 0, -1, {}, {}},
        {0, 64, 64, 64, 0, 0, 10, 10, 0, 54, 0, -1, {}, {}},
    };
    for (const CASE& c : cases) {
        GRAPH_DRAW_INFO piece = {};
        piece.DrawX = c.TileX;
        piece.DrawY = c.TileY;
        piece.Width = c.TileW;
        piece.Height = c.TileH;
        piece.SrcX = c.SrcX;
        piece.SrcY = c.SrcY;
        RECT texture = {}, source = {};
        EXPECT_EQ(Graphics_ClipRectToDrawTile(&piece, 0, 0, c.Width, c.Height, c.DestX, c.DestY, &texture,
                                              &source, c.Block),
                  c.Result);
        // A refused case has no expected rectangles, so there is nothing to compare.
        if (c.Result != 0) continue;
        EXPECT_TRUE(Same(texture, c.Texture)) << texture.left << "," << texture.top << "," << texture.right << ","
                                              << texture.bottom;
        EXPECT_TRUE(Same(source, c.Source)) << source.left << "," << source.top << "," << source.right << ","
                                            << source.bottom;
    }
    // The texture-tile form takes a source origin, here (3, 2). The tile begins at column 64 of a
    // 100-wide area, leaving 36 columns, and the origin moves the source to 64 + 3 = 67 up to 100
    // + 3 = 103, rows 2 to 12.
    GRAPH_TEXTURE_TILE tile = {};
    tile.X = 64;
    tile.Width = tile.Height = 64;
    RECT texture = {}, source = {};
    EXPECT_EQ(Graphics_ClipRectToTextureTile(&tile, 3, 2, 100, 10, 0, 0, &texture, &source, 0), 0);
    EXPECT_TRUE(Same(texture, Rect(0, 0, 36, 10)));
    EXPECT_TRUE(Same(source, Rect(67, 2, 103, 12)));
}

TEST_F(GraphCopy, RefillFromAnOriginNeverReadsPastTheImage)
{
    int graph = MakeGraph(16, 16);
    BASEIMAGE image = MakeImage(16, 16, 0x10);
    Backend.Uploads.clear();
    // The graph is 16 by 16, but from origin (8, 4) the image has just 8 by 12 pixels left, so the
    // upload has to shrink to that.
    EXPECT_EQ(Graphics_CopyImagesToGraph(&image, nullptr, 8, 4, graph, 0, 0), 0);
    ASSERT_EQ(Backend.Uploads.size(), 1u);
    // This reference is good only until the next copy appends to Uploads, which may move the
    // elements; the later checks index the vector again.
    const RECORDED_UPLOAD& u = Backend.Uploads[0];
    EXPECT_TRUE(u.InsideImage);
    EXPECT_TRUE(Same(u.Source, Rect(8, 4, 16, 16)));
    // Pixel (8, 4) is 0x080400, plus the seed 0x10.
    EXPECT_EQ(u.FirstPixel, 0x080410u);
    EXPECT_EQ(Record(graph)->SourcePosX, 8);

    // Clipping the source's left and top edges moves the destination by the same amount: 1 + 4 = 5
    // across and 1 + 2 = 3 down.
    RECT outside = Rect(-4, -2, 40, 8);
    EXPECT_EQ(Graphics_CopyImagesToGraphRect(&image, nullptr, &outside, 1, 1, graph, 0, 0), 0);
    ASSERT_EQ(Backend.Uploads.size(), 2u);
    EXPECT_TRUE(Backend.Uploads[1].InsideImage);
    EXPECT_TRUE(Same(Backend.Uploads[1].Source, Rect(0, 0, 16, 8)));
    EXPECT_EQ(Backend.Uploads[1].X, 5);
    EXPECT_EQ(Backend.Uploads[1].Y, 3);

    // With an alpha image smaller than the colour image, the rectangle shrinks to the 8 by 8 area
    // that both have.
    BASEIMAGE alpha = MakeImage(8, 8);
    RECT whole = Rect(0, 0, 16, 16);
    EXPECT_EQ(Graphics_CopyImagesToGraphRect(&image, &alpha, &whole, 0, 0, graph, 0, 0), 0);
    EXPECT_TRUE(Same(Backend.Uploads.back().Source, Rect(0, 0, 8, 8)));
    BaseImage_Free(&alpha);
    BaseImage_Free(&image);
}

TEST_F(GraphCopy, CopyRecordsTheSourcePositionOfARectangle)
{
    int graph = MakeGraph(64, 64);
    BASEIMAGE image = MakeImage(64, 64);
    RECT rect = Rect(16, 8, 48, 40);
    EXPECT_EQ(Graphics_CopyImagesToGraphRect(&image, nullptr, &rect, 4, 4, graph, 1, 0), 0);
    // The recorded position is the rectangle's corner minus the destination: 16 - 4 = 12 and 8 - 4
    // = 4. It is where the graph's own origin falls in the image.
    EXPECT_EQ(Record(graph)->SourcePosX, 12);
    EXPECT_EQ(Record(graph)->SourcePosY, 4);
    // The copy's last two arguments, 1 and 0, arrive as the colour-key and tile-mode values.
    EXPECT_EQ(Backend.Uploads.back().ColorKey, 1);
    EXPECT_EQ(Backend.Uploads.back().TileMode, 0);
    BaseImage_Free(&image);
}

TEST_F(GraphCopy, EmptyRectanglesCubeMismatchesAndBadGraphs)
{
    int graph = MakeGraph(16, 16);
    BASEIMAGE image = MakeImage(16, 16);
    // Creating the graph has already uploaded once, so the checks compare against this count and
    // not against zero.
    size_t uploads = Backend.Uploads.size();
    // Left equals right, so the width is zero. That is a success with nothing to do, unlike the
    // refusals below.
    RECT empty = Rect(5, 0, 5, 16);
    EXPECT_EQ(Graphics_CopyBaseImageToGraph(&empty, 0, 0, graph, &image, nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(Backend.Uploads.size(), uploads);
    RECT whole = Rect(0, 0, 16, 16);
    image.GraphDataCount = 6;
    EXPECT_EQ(Graphics_CopyBaseImageToGraph(&whole, 0, 0, graph, &image, nullptr, 0, 0, 0, 0), -1);
    // Put back to zero so that the next refusal can come only from the bad handle, and the one
    // after only from the uninitialised state.
    image.GraphDataCount = 0;
    EXPECT_EQ(Graphics_CopyBaseImageToGraph(&whole, 0, 0, graph + 4, &image, nullptr, 0, 0, 0, 0), -1);
    GraphicsState.Initialized = 0;
    EXPECT_EQ(Graphics_CopyBaseImageToGraph(&whole, 0, 0, graph, &image, nullptr, 0, 0, 0, 0), -1);
    GraphicsState.Initialized = 1;
    EXPECT_EQ(Backend.Uploads.size(), uploads);
    BaseImage_Free(&image);
}

// Only an image of no face count goes into a plain graph: one with any other count would be read as six faces,
// past the pixels of a single image, on the device and the software path, plain or block-compressed.
TEST_F(GraphCopy, OnlyCubeMapsTakeFaceCounts)
{
    // The software pass comes second because nothing in the test switches back. The graph is made
    // inside the loop, after the switch, so it belongs to the path being checked.
    for (int software : {0, 1}) {
        if (software) UseSoftwarePath();
        int graph = MakeGraph(16, 16);
        ASSERT_GE(graph, 0);
        for (int kind : {0, 3}) {
            BASEIMAGE image = kind == 0 ? MakeImage(16, 16) : MakeBlockImage(16, 16, kind);
            RECT whole = Rect(0, 0, 16, 16);
            for (int count : {1, 2, 6}) {
                image.GraphDataCount = count;
                size_t uploads = Backend.Uploads.size();
                EXPECT_EQ(Graphics_CopyBaseImageToGraph(&whole, 0, 0, graph, &image, nullptr, 0, 0, 0, 0), -1)
                    << "software " << software << " kind " << kind << " count " << count;
                EXPECT_EQ(Backend.Uploads.size(), uploads);
            }
            // The same image, graph and rectangle succeed once the count is zero, which shows that
            // the count alone caused the refusals.
            image.GraphDataCount = 0;
            EXPECT_EQ(Graphics_CopyBaseImageToGraph(&whole, 0, 0, graph, &image, nullptr, 0, 0, 0, 0), 0)
                << "software " << software << " kind " << kind;
            BaseImage_Free(&image);
        }
    }
}

TEST_F(GraphCopy, BlockCompressedImagesGoInWholeBlocks)
{
    int graph = MakeGraph(16, 16);
    BASEIMAGE block = MakeBlockImage(10, 10, 3);
    // A left edge of 1 falls inside a block and moves up to the next block start, 4. The right and
    // bottom edges of 10 move up to 12, the end of the third block.
    RECT rect = Rect(1, 0, 10, 10);
    EXPECT_EQ(Graphics_CopyBaseImageToGraph(&rect, 0, 0, graph, &block, nullptr, 0, 0, 1, 0), 0);
    EXPECT_TRUE(Same(Backend.Uploads.back().Source, Rect(4, 0, 12, 12)));
    EXPECT_TRUE(Backend.Uploads.back().InsideImage);
    // The blocks keep the image's own size, from which their mip levels and faces are laid out.
    EXPECT_EQ(Backend.Uploads.back().ColorWidth, 10);
    EXPECT_EQ(Backend.Uploads.back().ColorHeight, 10);
    // A back-end that cannot take blocks gets the image expanded to single pixels: whole blocks of them.
    Backend.ExpandBlocks = 1;
    size_t uploads = Backend.Uploads.size();
    EXPECT_EQ(Graphics_CopyBaseImageToGraph(&rect, 0, 0, graph, &block, nullptr, 0, 0, 1, 0), 0);
    ASSERT_EQ(Backend.Uploads.size(), uploads + 1);
    // A width of 10 takes three blocks of four pixels, so the expanded image is 12 wide.
    EXPECT_EQ(Backend.Uploads.back().ColorWidth, 12);
    EXPECT_TRUE(Backend.Uploads.back().InsideImage);
    BaseImage_Free(&block);
}

TEST_F(GraphCopy, SoftwareCopiesClipToTheGraphAndConvertPixels)
{
    UseSoftwarePath();
    int graph = MakeGraph(8, 8);
    BASEIMAGE image = MakeImage(8, 8, 0x40);
    RECT whole = Rect(0, 0, 8, 8);
    // The graph is 8 wide, so a destination column of 8 leaves nothing to copy, and the software
    // path reports that as a failure.
    EXPECT_EQ(Graphics_CopyBaseImageToGraph(&whole, 8, 0, graph, &image, nullptr, 0, 0, 0, 0), -1);
    EXPECT_EQ(Graphics_CopyBaseImageToGraph(&whole, 2, 0, graph, &image, nullptr, 0, 0, 0, 0), 0);
    const MEMIMG& target = Record(graph)->SoftwareImage;
    const uint32_t* row = reinterpret_cast<const uint32_t*>(target.Pixels);
    // Starting at column 2, graph column 2 holds image column 0 and graph column 7 holds image
    // column 5. The mask leaves the top byte out of the comparison.
    EXPECT_EQ(row[2] & 0xFFFFFF, 0x000040u);
    EXPECT_EQ(row[7] & 0xFFFFFF, 0x050040u);
    // The sub-graph covers columns and rows 4 to 7 of its parent and draws into the parent's
    // pixels, so the checks keep reading the parent's image.
    int sub = CreateSubGraph(4, 4, 4, 4, graph);
    EXPECT_EQ(Graphics_CopyBaseImageToGraph(&whole, 0, 0, sub, &image, nullptr, 0, 0, 0, 0), 0);
    // Row 4 of the parent is the sub-graph's top row, and column 4 its left edge.
    const uint32_t* subRow = reinterpret_cast<const uint32_t*>(target.Pixels + 4 * target.Base->Pitch);
    EXPECT_EQ(subRow[4] & 0xFFFFFF, 0x000040u);
    // Column 3 lies just left of the sub-graph and must still hold the earlier copy: image pixel
    // (1, 4), so 0x010440.
    EXPECT_EQ(subRow[3] & 0xFFFFFF, 0x010440u);
    // A destination before the sub-graph's corner skips image pixels, leaving the pixels around it alone.
    EXPECT_EQ(Graphics_CopyBaseImageToGraph(&whole, -2, -1, sub, &image, nullptr, 0, 0, 0, 0), 0);
    // A destination of (-2, -1) skips two columns and one row, so the corner receives image pixel
    // (2, 1) and column 7 receives (5, 1).
    EXPECT_EQ(subRow[4] & 0xFFFFFF, 0x020140u);
    EXPECT_EQ(subRow[7] & 0xFFFFFF, 0x050140u);
    EXPECT_EQ(subRow[3] & 0xFFFFFF, 0x010440u);
    // Row 3 is just above the sub-graph and still holds image pixel (2, 3) from the first copy.
    const uint32_t* aboveRow = reinterpret_cast<const uint32_t*>(target.Pixels + 3 * target.Base->Pitch);
    EXPECT_EQ(aboveRow[4] & 0xFFFFFF, 0x020340u);
    // Skipping eight columns of an 8-wide image leaves nothing, so this is refused as well.
    EXPECT_EQ(Graphics_CopyBaseImageToGraph(&whole, -8, 0, sub, &image, nullptr, 0, 0, 0, 0), -1);
    BaseImage_Free(&image);
}

// Loads one image through the set-up with the edge fill on and returns the pixels that reached the back-end.
std::vector<uint32_t> FilledPixels(int width, int height, const std::vector<uint32_t>& pixels, uint32_t key)
{
    // Made only for its format and storage; the loop below overwrites the gradient with the
    // caller's pixels, given row by row.
    BASEIMAGE image = MakeImage(width, height);
    for (int y = 0; y < height; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(image.GraphData) + y * image.Pitch);
        for (int x = 0; x < width; x++) row[x] = pixels[y * width + x];
    }
    GRAPH_SETUP_PARAM param = LoadSetup();
    param.ColorKey = key;
    param.ColorKeyEdgeFill = 1;
    param.NoColorKeyConversion = 0;
    int graph = Graphics_AllocGraphHandle(-1, 0);
    // Cleared here so that the first record belongs to this set-up. The pixels are then taken from
    // that record, which outlives the freed image.
    Backend.Uploads.clear();
    EXPECT_EQ(Graphics_SetupGraphFromImages(&param, 0, graph, &image, nullptr, 0, 0), 0);
    BaseImage_Free(&image);
    // When nothing was uploaded, an empty vector makes the caller's comparison fail instead of
    // indexing an empty list.
    return Backend.Uploads.empty() ? std::vector<uint32_t>{} : Backend.Uploads[0].Pixels;
}

TEST_F(GraphCopy, EdgeFillGivesKeyPixelsTheColourOfTheirNeighbours)
{
    const uint32_t key = 0xFF00FF;
    // Both key pixels take the red of the middle one but keep alpha 0, while the middle pixel
    // becomes opaque: 0x00FF0000, 0xFFFF0000, 0x00FF0000.
    EXPECT_EQ(FilledPixels(3, 1, {key, 0xFF0000, key}, key),
              (std::vector<uint32_t>{0x00FF0000, 0xFFFF0000, 0x00FF0000}));
    // The key pixel has blue above and green below, and the expected 0x0000FF00 shows that the
    // lower neighbour decides.
    std::vector<uint32_t> column = FilledPixels(1, 3, {0x0000FF, key, 0x00FF00}, key);
    ASSERT_EQ(column.size(), 3u);
    EXPECT_EQ(column[1], 0x0000FF00u);
    EXPECT_EQ(column[0], 0xFF0000FFu);
    // Without a key pixel the colours stay as they are and only gain full alpha.
    std::vector<uint32_t> untouched = FilledPixels(2, 1, {0x102030, 0x405060}, key);
    EXPECT_EQ(untouched, (std::vector<uint32_t>{0xFF102030, 0xFF405060}));
}

TEST_F(GraphCopy, TopLeftKeyAndRefillSizes)
{
    // Pixel (0, 0) equals the seed, so the top-left corner holds exactly 0xFF00FF, the key that
    // the set-up must find and write back into the parameters.
    BASEIMAGE image = MakeImage(4, 4, 0xFF00FF);
    GRAPH_SETUP_PARAM param = LoadSetup();
    param.ColorKeyFromTopLeft = 1;
    int graph = Graphics_AllocGraphHandle(-1, 0);
    ASSERT_EQ(Graphics_SetupGraphFromImages(&param, 0, graph, &image, nullptr, 0, 0), 0);
    EXPECT_EQ(param.ColorKey, 0xFF00FFu);
    EXPECT_EQ(Record(graph)->SharedImage->ColorKey, 0xFF00FFu);
    // Half the graph's height, so the refill is refused; the original 4 by 4 image is then
    // accepted.
    BASEIMAGE other = MakeImage(4, 2);
    EXPECT_EQ(RefillGraphFromBaseImages(&other, nullptr, graph, 0), -1);
    EXPECT_EQ(RefillGraphFromBaseImages(&image, nullptr, graph, 0), 0);
    // An alpha image of another size than the colour image is refused both for a refill and for a
    // new graph.
    BASEIMAGE alpha = MakeImage(2, 2);
    EXPECT_EQ(RefillGraphFromBaseImages(&image, &alpha, graph, 0), -1);
    EXPECT_EQ(MakeGraphForBaseImages(&image, &alpha, 0), -1);
    BaseImage_Free(&alpha);
    BaseImage_Free(&other);
    BaseImage_Free(&image);
}

TEST_F(GraphCopy, ImageKindDecidesCubeMapPaletteAndChannels)
{
    BASEIMAGE cube = MakeImage(8, 8);
    // Six faces declared on an ordinary image are enough to make the set-up choose a cube map.
    cube.GraphDataCount = 6;
    GRAPH_SETUP_PARAM param = LoadSetup();
    int graph = Graphics_AllocGraphHandle(-1, 0);
    ASSERT_EQ(Graphics_SetupGraphForImage(&param, graph, &cube, nullptr, 0, 0), 0);
    EXPECT_EQ(param.CubeMap, 1);
    EXPECT_EQ(Record(graph)->SharedImage->Format.CubeMap, 1);
    BaseImage_Free(&cube);

    BASEIMAGE palette = {};
    BaseImage_DescribeFromMasks(&palette.ColorData, 8, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0);
    palette.ColorData.PixelByte = 1;
    palette.ColorData.MaxPaletteNo = 255;
    palette.ColorData.Palette[3] = 0x80000000;
    palette.Width = palette.Height = 4;
    palette.Pitch = 4;
    // Four rows of four one-byte pixels, so 16 bytes, each pixel being palette index 0.
    palette.GraphData = Memory_AllocZero(16, HV_HERE);
    // Filled afresh because the cube-map set-up above left CubeMap at 1 in these parameters.
    param = LoadSetup();
    int hardware = Graphics_AllocGraphHandle(-1, 0);
    ASSERT_EQ(Graphics_SetupGraphForImage(&param, hardware, &palette, nullptr, 0, 0), 0);
    EXPECT_EQ(Record(hardware)->SharedImage->Format.BitDepth, 8);
    UseSoftwarePath();
    int software = Graphics_AllocGraphHandle(-1, 0);
    ASSERT_EQ(Graphics_SetupGraphForImage(&param, software, &palette, nullptr, 0, 0), 0);
    // The image that gives an 8-bit format on the hardware path must not become a palette texture
    // on the software path.
    EXPECT_EQ(Record(software)->SharedImage->Format.PaletteTexture, 0);
    BaseImage_Free(&palette);
}

TEST_F(GraphCopy, BitmapsRefillGraphsAndAreRememberedByTheirPixels)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    // Pixel i holds 0x010101 * (i + 1), so the values run from 0x010101 to 0x080808 and each one
    // tells its position.
    for (int i = 0; i < 8; i++) static_cast<uint32_t*>(bits)[i] = 0x010101u * static_cast<uint32_t>(i + 1);
    // Supplies the pixel format; the upload takes its size from the bitmap, 4 wide, and not from
    // this 1 by 1 image.
    BASEIMAGE templateImage = MakeImage(1, 1);
    int graph = MakeGraph(4, 2);
    Backend.Uploads.clear();
    EXPECT_EQ(RefillGraphFromBmp(&templateImage, bitmap, nullptr, 0, 0, graph), 0);
    ASSERT_EQ(Backend.Uploads.size(), 1u);
    EXPECT_EQ(Backend.Uploads[0].ColorWidth, 4);
    EXPECT_EQ(Backend.Uploads[0].FirstPixel, 0x010101u);
    GRAPH_RESTORE_SOURCE* source = Record(graph)->RestoreSource;
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->RgbBaseImage, nullptr);
    // The restore source needs pixels of its own: the bits belong to the bitmap and go away with
    // DeleteObject below. The last pixel, 0x080808, shows that the copy is complete.
    EXPECT_NE(source->RgbBaseImage->GraphData, bits);
    EXPECT_EQ(static_cast<uint32_t*>(source->RgbBaseImage->GraphData)[7], 0x080808u);
    EXPECT_EQ(RefillGraphFromBmp(&templateImage, nullptr, nullptr, 0, 0, graph), -1);
    DeleteObject(bitmap);

    GRAPH_CREATE_PARAM param;
    Graphics_InitGraphCreateParam(&param);
    // Two 24-bit pixels take 6 bytes, and bitmap rows are padded to a multiple of four, hence the
    // two zeros at the end of each row.
    uint8_t rows[2][8] = {{1, 2, 3, 4, 5, 6, 0, 0}, {7, 8, 9, 10, 11, 12, 0, 0}};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biBitCount = 24;
    int made = Graphics_CreateGraphFromBmpParam(&param, 0, -1, &info, rows, nullptr, nullptr, 0, 0, 0);
    ASSERT_GT(made, 0);
    // Bottom-up rows: the second row in memory is the top of the picture.
    ASSERT_EQ(Backend.Uploads.back().Pixels.size(), 4u);
    // Bytes are stored blue, green, red, so 7, 8, 9 reads as 0x090807. The last pixel is the
    // second one of the first row in memory: 4, 5, 6 gives 0x060504.
    EXPECT_EQ(Backend.Uploads.back().Pixels[0] & 0xFFFFFF, 0x090807u);
    EXPECT_EQ(Backend.Uploads.back().Pixels[3] & 0xFFFFFF, 0x060504u);
    BaseImage_Free(&templateImage);
}

// A bitmap is read in the template's format: one whose rows are narrower than that format's is refused before
// anything is read, by every form that takes bitmaps.
TEST_F(GraphCopy, NarrowBitmapsAreRefused)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    // Four 24-bit pixels make 12-byte rows, while the template's 32-bit format would read 16 bytes
    // per row.
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    BASEIMAGE templateImage = MakeImage(1, 1);
    int graph = MakeGraph(4, 2);
    // Two 2 by 2 cells match the 4 by 2 bitmap, so the divided refill is refused for the row width
    // and not for a wrong layout.
    int cells[2] = {MakeGraph(2, 2), MakeGraph(2, 2)};
    Backend.Uploads.clear();
    RECT whole = Rect(0, 0, 4, 2);
    EXPECT_EQ(RefillGraphFromBmp(&templateImage, bitmap, nullptr, 0, 0, graph), -1);
    EXPECT_EQ(Graphics_CopyImagesToGraphAt(&templateImage, bitmap, nullptr, 1, nullptr, nullptr, &whole, 0, 0, graph),
              -1);
    EXPECT_EQ(RefillDivGraphFromBmp(&templateImage, bitmap, nullptr, 2, 2, 1, 2, 2, cells, 0), -1);
    EXPECT_TRUE(Backend.Uploads.empty());
    // A refused refill must not leave the graph remembering the bitmap as its source.
    EXPECT_EQ(Record(graph)->RestoreSource, nullptr);
    DeleteObject(bitmap);
    BaseImage_Free(&templateImage);
}

TEST_F(GraphCopy, SoftwarePalettesAreReadAndRevertedPerEntry)
{
    UseSoftwarePath();
    int graph = MakeGraph(4, 4);
    MEMIMG_SHARED* base = Record(graph)->SoftwareImage.Base;
    int r = -1, g = -1, b = -1;
    // The image has no palette yet, so the query fails.
    EXPECT_EQ(QueryGraphPaletteEntry(graph, 5, &r, &g, &b), -1);
    // The image gets a palette block as a palette creation would give it; freeing the graph releases it.
    base->Palette = static_cast<uint8_t*>(Memory_AllocZero(2048, HV_HERE));
    ASSERT_NE(base->Palette, nullptr);
    // The block holds two tables of 256 four-byte entries: 1024 bytes in use, then 1024 bytes for
    // the saved copy.
    base->PaletteCopy = base->Palette + 1024;
    uint32_t* palette = reinterpret_cast<uint32_t*>(base->Palette);
    uint32_t* saved = reinterpret_cast<uint32_t*>(base->PaletteCopy);
    base->UsePalette = 1;
    base->PaletteCount = 6;
    // The two tables get different colours so that the queries show which one they read.
    palette[5] = 0x00102030;
    saved[5] = 0x00405060;
    EXPECT_EQ(QueryGraphPaletteEntry(graph, 5, &r, &g, &b), 0);
    EXPECT_EQ(r, 0x10);
    EXPECT_EQ(g, 0x20);
    EXPECT_EQ(b, 0x30);
    EXPECT_EQ(QueryGraphSavedPaletteEntry(graph, 5, &r, nullptr, nullptr), 0);
    EXPECT_EQ(r, 0x40);
    // Entries run from 0 to 255, so 256 is the first index out of range.
    EXPECT_EQ(QueryGraphPaletteEntry(graph, 256, &r, &g, &b), -1);
    EXPECT_EQ(RevertGraphPalette(graph), 0);
    EXPECT_EQ(palette[5], 0x00405060u);
    // PaletteCount is 6, so a revert covers entries 0 to 5; entry 6 keeps its zero although the
    // saved table now differs there.
    saved[6] = 7;
    RevertGraphPalette(graph);
    EXPECT_EQ(palette[6], 0u);
}

// A software palette graph draws the first palette entry that holds the transparent colour, in the image's own
// pixel format, as transparent; without one, entry 0.
TEST_F(GraphCopy, SoftwarePaletteGraphsMakeTheFirstEntryOfTheColorKeyTransparent)
{
    UseSoftwarePath();
    // Set in the module's settings and not in the parameters below; TearDown puts the old settings
    // back.
    GraphModule.Settings.ColorKey = 0xFF00FF;
    // Entries are pairs of palette index and colour, and the rest of the palette stays zero. The
    // second case lists index 4 before 1 to show that the lowest index wins, not the order of
    // writing. In the last case 0xFB and 0xFF both keep 31 in five bits and 0x03 drops to 0, so
    // both colours pack to the same 16-bit value; at 32 bits they differ.
    const struct {
        const char* Name;
        int Bits;
        std::vector<std::pair<int, uint32_t>> Entries;
        uint32_t Transparent;
    } cases[] = {
        {"the key at entry 3", 32, {{3, 0xFF00FF}}, 3},
        {"the key at entries 4 and 1", 32, {{4, 0xFF00FF}, {1, 0xFF00FF}}, 1},
        {"no key in the palette", 32, {{2, 0x102030}}, 0},
        {"a colour beside the key", 32, {{2, 0xFB03FB}}, 0},
        {"16 bits: a colour beside the key packs as the key", 16, {{2, 0xFB03FB}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        BASEIMAGE palette = {};
        BaseImage_DescribeFromMasks(&palette.ColorData, 8, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0);
        palette.ColorData.PixelByte = 1;
        palette.ColorData.MaxPaletteNo = 255;
        for (const auto& entry : c.Entries) palette.ColorData.Palette[entry.first] = entry.second;
        palette.Width = palette.Height = 4;
        palette.Pitch = 4;
        palette.GraphData = Memory_AllocZero(16, HV_HERE);
        GRAPH_SETUP_PARAM param = LoadSetup();
        param.ColorBitDepth = c.Bits;
        int graph = Graphics_AllocGraphHandle(-1, 0);
        ASSERT_EQ(Graphics_SetupGraphFromImages(&param, 0, graph, &palette, nullptr, 0, 0), 0);
        // Checked with ASSERT because TransColor is compared as a palette index, which makes sense
        // only for a palette texture.
        ASSERT_EQ(Record(graph)->SharedImage->Format.PaletteTexture, 1);
        EXPECT_EQ(Record(graph)->SoftwareImage.Base->TransColor, c.Transparent);
        BaseImage_Free(&palette);
    }
}

TEST_F(GraphCopy, CreationFromBaseImagesOnALoaderThreadDoesNotWaitForItself)
{
    BASEIMAGE image = MakeImage(32, 16);
    int graph = -1;
    // The final argument, 1, says that the call runs on a worker thread. The lambda writes graph
    // by reference, so the join must come before the value is read.
    std::thread worker([&] { graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 0, 1); });
    worker.join();
    ASSERT_GT(graph, 0);
    // By the time the creation returns, the handle must no longer count as loading, or the size
    // query below could wait on it.
    EXPECT_EQ(Handle_IsAsyncLoading(graph), 0);
    int w = 0;
    EXPECT_EQ(QueryGraphSize(graph, &w, nullptr), 0);
    EXPECT_EQ(w, 32);
    ASSERT_FALSE(Backend.Uploads.empty());
    // Both recorders must see the worker flag, which shows that it travels through texture
    // creation as well as the pixel upload.
    EXPECT_EQ(Backend.Uploads.back().OnWorker, 1);
    EXPECT_EQ(Backend.CreateOnWorker.back(), 1);
    BaseImage_Free(&image);
}

} // namespace
