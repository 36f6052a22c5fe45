// Image transfer into graph textures on Direct3D 9: a tile covered whole goes
// through a pooled system-memory texture, a part of a tile is staged at the
// origin of a pooled surface of its size and copied to its place; read back.
#include "HvD3D9TestSupport.h"

#include "HvBaseImage.h"
#include "HvClock.h"
#include "HvGraphicsDispatch.h"
#include "HvGraphicsD3D9Pool.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsShader.h"
#include "HvTestBlockDds.h"
#include "HvTestEntries.h"
#include "../../Source/Library/Public/HarvoDraw.h"
#include "../../Source/Library/Public/HarvoGraphMemory.h"

#include <algorithm>
#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Every texel differs: (x * 8, y * 11, (x + y) * 5).
uint32_t Texel(int x, int y)
{
    return static_cast<uint32_t>(x * 8 & 255) << 16 | static_cast<uint32_t>(y * 11 & 255) << 8 |
           static_cast<uint32_t>((x + y) * 5 & 255);
}

// The patch's texels differ from the graph's everywhere.
uint32_t PatchTexel(int x, int y)
{
    return ~Texel(x + 3, y + 5) & 0xFFFFFFu;
}

bool MakeImage(int width, int height, uint32_t (*texel)(int, int), BASEIMAGE* image)
{
    *image = {};
    if (BaseImage_CreateARGB8(width, height, image) < 0) return false;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t t = texel(x, y);
            BaseImage_SetPixelRGBA(image, x, y, t >> 16 & 255, t >> 8 & 255, t & 255, 255);
        }
    }
    return true;
}

// A graph of Texel of 16 x 16 tiles; -1 when it cannot be made.
int MakeTiledGraph(int width, int height)
{
    BASEIMAGE image;
    if (!MakeImage(width, height, Texel, &image)) return -1;
    SetMaxTextureSize(16);
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    SetMaxTextureSize(0);
    BaseImage_Free(&image);
    return graph;
}

// The graph's pixels as 0xRRGGBB through a lock; empty when the lock fails or has another layout.
std::vector<uint32_t> ReadGraph(int graph, int width, int height)
{
    int pitch = 0;
    void* bits = nullptr;
    const COLOR_FORMAT_DESC* format = nullptr;
    if (LockGraphPixels(graph, &pitch, &bits, &format, 0) != 0) return {};
    std::vector<uint32_t> words;
    if (bits != nullptr && format != nullptr && format->PixelByte == 4 && format->RedMask == 0x00FF0000u) {
        for (int y = 0; y < height; y++) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(bits) + y * pitch);
            for (int x = 0; x < width; x++) words.push_back(row[x] & 0xFFFFFFu);
        }
    }
    UnlockGraphPixels(graph);
    return words;
}

template <typename POOL>
int FreeEntriesOfSize(const POOL& pool, int width, int height)
{
    int n = 0;
    for (const auto& e : pool.Entries) n += e.Valid && !e.InUse && e.Width == width && e.Height == height;
    return n;
}

} // namespace

// A graph of 16 x 16 tiles, 30 x 21: its first tile is covered whole, the
// others in part. A patch then lands at (9, 7), across a tile edge.
TEST_F(D3D9Device, WholeTilesComeFromThePoolAndPiecesLandAtTheirPlace)
{
    const int w = 30, h = 21;
    Graphics_D3D9_FreeSysMemPools();
    int graph = MakeTiledGraph(w, h);
    ASSERT_GE(graph, 0);
    ASSERT_GT(Graphics_GetGraphRecord(graph, 0)->DrawInfoCount, 1);
    EXPECT_GE(FreeEntriesOfSize(D3D9SysMemTextures, 16, 16), 1) << "the whole tile went through a pooled texture";

    std::vector<uint32_t> words = ReadGraph(graph, w, h);
    ASSERT_EQ(words.size(), static_cast<size_t>(w * h));
    for (int i = 0; i < w * h; i++) ASSERT_EQ(words[i], Texel(i % w, i / w)) << i % w << ", " << i / w;

    BASEIMAGE patch;
    ASSERT_TRUE(MakeImage(15, 12, PatchTexel, &patch));
    const RECT source = {2, 1, 13, 9};
    const int atX = 9, atY = 7;
    ASSERT_EQ(Graphics_CopyBaseImageToGraph(&source, atX, atY, graph, &patch, nullptr, 0, 0, 0, 0), 0);
    BaseImage_Free(&patch);
    EXPECT_GE(FreeEntriesOfSize(D3D9SysMemSurfaces, 16 - atX, source.bottom - source.top), 1)
        << "the part inside the first tile was staged in a pooled surface of its size";
    words = ReadGraph(graph, w, h);
    ASSERT_EQ(words.size(), static_cast<size_t>(w * h));
    int misses = 0;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            bool inside = x >= atX && x < atX + (source.right - source.left) && y >= atY &&
                          y < atY + (source.bottom - source.top);
            uint32_t want = inside ? PatchTexel(x - atX + source.left, y - atY + source.top) : Texel(x, y);
            if (words[y * w + x] == want || misses++ >= 3) continue;
            ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << words[y * w + x] << " for " << want;
        }
    }
    EXPECT_EQ(misses, 0);
    DisposeGraph(graph);
}

namespace {

// Every texel of every face and level differs.
uint32_t LayeredTexel(int face, int level, int x, int y)
{
    return 0xFF000000u | static_cast<uint32_t>(face * 40 + level * 9) << 16 | static_cast<uint32_t>(x * 13 & 255) << 8 |
           static_cast<uint32_t>(y * 17 & 255);
}

int LevelSize(int size, int level)
{
    return std::max(size >> level, 1);
}

// An ARGB8 image of the given faces (1 or 6), each holding its levels one after the other.
std::vector<uint32_t> LayeredWords(int width, int height, int faces, int levels)
{
    std::vector<uint32_t> words;
    for (int f = 0; f < faces; f++) {
        for (int l = 0; l < levels; l++) {
            for (int y = 0; y < LevelSize(height, l); y++) {
                for (int x = 0; x < LevelSize(width, l); x++) words.push_back(LayeredTexel(f, l, x, y));
            }
        }
    }
    return words;
}

} // namespace

// Mip levels and cube faces of a tile covered whole go together through one
// pooled texture of the tile's kind; each face and level reads back exact.
// Vertices given the graph's own texture coordinates take those of the tile they are drawn with: a
// part of a graph of 16 x 16 tiles from x 8 to 24 has the right half of the first texture as its first
// tile and the whole second texture as its second.
TEST_F(D3D9Device, VerticesInGraphCoordinatesTakeTheirTilesOwnRange)
{
    int whole = MakeTiledGraph(30, 21);
    ASSERT_GE(whole, 0);
    const int partX = 8;
    int graph = CreateSubGraph(partX, 0, 16, 16, whole);
    ASSERT_GE(graph, 0);
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    int tile = -1;
    for (int i = 0; i < record->DrawInfoCount; i++) {
        const GRAPH_DRAW_VERTEX* v = record->DrawInfo[i].Vertex;
        if (v[0].x > 0.0f && v[0].y == 0.0f) tile = i;
    }
    ASSERT_GT(tile, 0);
    const GRAPH_DRAW_VERTEX* corner = record->DrawInfo[tile].Vertex;
    const int tw = static_cast<int>(corner[3].x - corner[0].x), th = static_cast<int>(corner[3].y - corner[0].y);
    ASSERT_EQ(tw, 8);
    // The quad covers tw x th pixels from (40, 30), pixel centres half a pixel in as on every back-end.
    const float left = 40.0f, top = 30.0f;
    VERTEX2D quad[6] = {};
    const int order[6] = {0, 1, 2, 3, 2, 1};
    for (int i = 0; i < 6; i++) {
        int k = order[i];
        quad[i].X = left + (k & 1) * tw;
        quad[i].Y = top + (k >> 1) * th;
        quad[i].Rhw = 1.0f;
        quad[i].Color = COLOR_BGRA8{255, 255, 255, 255};
    }
    ASSERT_EQ(Graphics_Platform_DrawVertexArray2D(quad, 6, PRIMITIVE_TRIANGLE_LIST, record, 0, 1, 0, 0, 0, tile, 0), 0);
    int misses = 0;
    for (int y = 0; y < th; y++) {
        for (int x = 0; x < tw; x++) {
            uint32_t got = static_cast<uint32_t>(GetScreenPixel(40 + x, 30 + y)) & 0xFFFFFFu;
            uint32_t want = Texel(partX + static_cast<int>(corner[0].x) + x, y);
            if (got == want || misses++ >= 3) continue;
            ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << got << " for " << want;
        }
    }
    EXPECT_EQ(misses, 0);
    DisposeGraph(graph);
    DisposeGraph(whole);
}

TEST_F(D3D9Device, MipLevelsAndCubeFacesOfWholeTilesArriveExact)
{
    struct CASE {
        const char* Name;
        int Width, Height, Faces, Levels;
    };
    const CASE cases[] = {
        {"plain with four levels", 16, 8, 1, 4},
        {"cube with three levels", 8, 8, 6, 3},
        {"cube with one level", 4, 4, 6, 1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        Graphics_D3D9_FreeSysMemPools();
        std::vector<uint32_t> words = LayeredWords(c.Width, c.Height, c.Faces, c.Levels);
        BASEIMAGE image = {};
        ASSERT_EQ(BaseImage_CreateARGB8(1, 1, &image), 0);
        BASEIMAGE layered = image;
        layered.Width = c.Width;
        layered.Height = c.Height;
        layered.Pitch = c.Width * 4;
        layered.GraphData = words.data();
        layered.MipMapCount = c.Levels > 1 ? c.Levels : 0;
        layered.GraphDataCount = c.Faces == 6 ? 6 : 0;
        int graph = Graphics_CreateGraphFromBaseImages(&layered, nullptr, 1, 0);
        BaseImage_Free(&image);
        ASSERT_GE(graph, 0);
        int pooled = 0;
        for (const auto& e : D3D9SysMemTextures.Entries) {
            pooled += e.Valid && !e.InUse && e.Cube == (c.Faces == 6) && e.MipLevels == c.Levels &&
                      e.Width == c.Width;
        }
        EXPECT_EQ(pooled, 1) << "one pooled texture of the tile's kind took every face and level";
        for (int f = 0; f < c.Faces; f++) {
            for (int l = 0; l < c.Levels; l++) {
                int w = LevelSize(c.Width, l);
                int h = LevelSize(c.Height, l);
                const RECT whole = {0, 0, w, h};
                BASEIMAGE view = {};
                ASSERT_EQ(Graphics_LockScreenPixels(&whole, &view, graph, f, l, 1, 0), 0) << f << " / " << l;
                ASSERT_EQ(view.Width, w);
                ASSERT_EQ(view.Height, h);
                int misses = 0;
                for (int y = 0; y < h; y++) {
                    for (int x = 0; x < w; x++) {
                        uint32_t got = BaseImage_GetPixelARGB8(&view, x, y);
                        if (got == LayeredTexel(f, l, x, y) || misses++ >= 2) continue;
                        ADD_FAILURE() << "face " << f << " level " << l << " at " << x << ", " << y << ": "
                                      << std::hex << got << " for " << LayeredTexel(f, l, x, y);
                    }
                }
                Graphics_UnlockScreenPixels();
                EXPECT_EQ(misses, 0) << "face " << f << " level " << l;
            }
        }
        DisposeGraph(graph);
    }
}

// A graph of more mip levels than its image holds (model textures get a full chain) has the missing levels
// made from the first as it is filled: each level averages the one above, where levels never filled would
// read black as soon as a draw shows the graph smaller than its size. The left half of 8 x 8 is red, the
// right half blue: levels 1 and 2 keep the halves, the 1 x 1 level 3 is their mean.
TEST_F(D3D9Device, MipLevelsTheImageLacksAreMadeFromItsFirst)
{
    BASEIMAGE image = {};
    ASSERT_EQ(BaseImage_CreateARGB8(8, 8, &image), 0);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) BaseImage_SetPixelRGBA(&image, x, y, x < 4 ? 200 : 0, 0, x < 4 ? 0 : 100, 255);
    }
    GRAPH_CREATE_PARAM param;
    Graphics_InitGraphCreateParam(&param);
    param.SetupParam.MipLevels = -1;
    int graph = Graphics_CreateGraphFromBaseImageParam(&param, 0, -1, &image, nullptr, 1, 0, 0, 0);
    BaseImage_Free(&image);
    ASSERT_GE(graph, 0);
    ASSERT_EQ(Graphics_GetGraphRecord(graph, 0)->SharedImage->MipLevels, 4);
    struct CASE {
        int Level, X, Y;
        uint32_t Want;
    };
    const CASE cases[] = {{1, 1, 3, 0xFFC80000u}, {1, 2, 0, 0xFF000064u}, {2, 0, 1, 0xFFC80000u},
                          {2, 1, 0, 0xFF000064u}, {3, 0, 0, 0xFF640032u}};
    for (const CASE& c : cases) {
        int size = LevelSize(8, c.Level);
        const RECT whole = {0, 0, size, size};
        BASEIMAGE view = {};
        ASSERT_EQ(Graphics_LockScreenPixels(&whole, &view, graph, 0, c.Level, 1, 0), 0) << "level " << c.Level;
        uint32_t got = BaseImage_GetPixelARGB8(&view, c.X, c.Y);
        Graphics_UnlockScreenPixels();
        for (int shift : {0, 8, 16, 24}) {
            EXPECT_NEAR(static_cast<int>(got >> shift & 255), static_cast<int>(c.Want >> shift & 255), 1)
                << "level " << c.Level << " at " << c.X << ", " << c.Y << ": " << std::hex << got;
        }
    }
    DisposeGraph(graph);
}

// Every colour format a graph texture can have is described, so that transfers into it and locks of it
// know its layout: 25 formats, A8L8 and V8U8 in one record.
TEST(D3D9Formats, EveryTextureFormatHasItsLayout)
{
    struct CASE {
        D3DFORMAT Format;
        int Bits;
        uint32_t Red, Green, Blue, Alpha;
        int Channels, ChannelBits, Float;
    };
    const CASE cases[] = {
        {D3DFMT_R8G8B8, 24, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0},
        {D3DFMT_A8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0, 0, 0},
        {D3DFMT_X8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0},
        {D3DFMT_R5G6B5, 16, 0xF800, 0x7E0, 0x1F, 0, 0, 0, 0},
        {D3DFMT_X1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0, 0, 0, 0},
        {D3DFMT_A1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, 0, 0, 0},
        {D3DFMT_A4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0xF000, 0, 0, 0},
        {D3DFMT_R3G3B2, 8, 0xE0, 0x1C, 0x3, 0, 0, 0, 0},
        {D3DFMT_A8R3G3B2, 16, 0xE0, 0x1C, 0x3, 0xFF00, 0, 0, 0},
        {D3DFMT_X4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0, 0, 0, 0},
        {D3DFMT_A2B10G10R10, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, 0, 0, 0},
        {D3DFMT_A8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 0, 0, 0},
        {D3DFMT_X8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0, 0, 0, 0},
        {D3DFMT_G16R16, 0, 0, 0, 0, 0, 2, 16, 0},
        {D3DFMT_A2R10G10B10, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, 0, 0, 0},
        {D3DFMT_A16B16G16R16, 0, 0, 0, 0, 0, 4, 16, 0},
        {D3DFMT_L8, 0, 0, 0, 0, 0, 1, 8, 0},
        {D3DFMT_A8L8, 0, 0, 0, 0, 0, 2, 8, 0},
        {D3DFMT_V8U8, 0, 0, 0, 0, 0, 2, 8, 0},
        {D3DFMT_L16, 0, 0, 0, 0, 0, 1, 16, 0},
        {D3DFMT_R16F, 0, 0, 0, 0, 0, 1, 16, 1},
        {D3DFMT_G16R16F, 0, 0, 0, 0, 0, 2, 16, 1},
        {D3DFMT_A16B16G16R16F, 0, 0, 0, 0, 0, 4, 16, 1},
        {D3DFMT_R32F, 0, 0, 0, 0, 0, 1, 32, 1},
        {D3DFMT_G32R32F, 0, 0, 0, 0, 0, 2, 32, 1},
        {D3DFMT_A32B32G32R32F, 0, 0, 0, 0, 0, 4, 32, 1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Format));
        const COLOR_FORMAT_DESC* got = Graphics_D3D9_GetD3DFormatColorFormat(c.Format);
        ASSERT_NE(got, nullptr);
        COLOR_FORMAT_DESC expected;
        BaseImage_DescribeFromMasks(&expected, c.Bits, c.Red, c.Green, c.Blue, c.Alpha, c.Channels, c.ChannelBits,
                                    c.Float);
        EXPECT_EQ(std::memcmp(got, &expected, sizeof expected), 0);
    }
    EXPECT_EQ(Graphics_D3D9_GetD3DFormatColorFormat(D3DFMT_V8U8), Graphics_D3D9_GetD3DFormatColorFormat(D3DFMT_A8L8));
    for (D3DFORMAT other : {D3DFMT_UNKNOWN, D3DFMT_P8, D3DFMT_A8, D3DFMT_DXT1, D3DFMT_D16}) {
        EXPECT_EQ(Graphics_D3D9_GetD3DFormatColorFormat(other), nullptr) << static_cast<int>(other);
    }
}

// A graph made while texture format 8 (R3G3B2) or 9 (A8R3G3B2) is named gets its pixels converted into
// that format: each texel holds the top bits of the image's channels (and its alpha in the high byte).
// Wine's devices take neither format (the case skips there).
TEST_F(D3D9Device, ThreeThreeTwoFormatsTakeTheirPixels)
{
    struct CASE {
        int Number;
        D3DFORMAT Format;
        int Bytes;
    };
    const int w = 16, h = 8;
    auto channels = [](int x, int y, int* r, int* g, int* b, int* a) {
        *r = x & 7;
        *g = y & 7;
        *b = (x + y) & 3;
        *a = (x * 16 + y * 3) & 255;
    };
    int made = 0;
    for (const CASE& c : {CASE{8, D3DFMT_R3G3B2, 1}, CASE{9, D3DFMT_A8R3G3B2, 2}}) {
        SCOPED_TRACE(c.Number);
        if (Direct3D9_CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3D9Backend.DisplayFormat, 0, D3DRTYPE_TEXTURE,
                                        c.Format) != S_OK) {
            continue;
        }
        BASEIMAGE image = {};
        ASSERT_EQ(BaseImage_CreateARGB8(w, h, &image), 0);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                int r, g, b, a;
                channels(x, y, &r, &g, &b, &a);
                // The middle of each channel's step, whatever way the conversion rounds.
                BaseImage_SetPixelRGBA(&image, x, y, r << 5 | 0x10, g << 5 | 0x10, b << 6 | 0x20, a);
            }
        }
        ASSERT_EQ(SetRenderTargetSurfaceFormat(c.Number), 0);
        const int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
        ASSERT_EQ(SetRenderTargetSurfaceFormat(0), 0);
        BaseImage_Free(&image);
        ASSERT_GT(graph, 0);
        const RECT whole = {0, 0, w, h};
        BASEIMAGE view = {};
        ASSERT_EQ(Graphics_LockScreenPixels(&whole, &view, graph, 0, 0, 1, 0), 0);
        ASSERT_EQ(view.ColorData.PixelByte, c.Bytes);
        int misses = 0;
        for (int y = 0; y < h; y++) {
            const uint8_t* row = static_cast<const uint8_t*>(view.GraphData) + static_cast<size_t>(y) * view.Pitch;
            for (int x = 0; x < w; x++) {
                int r, g, b, a;
                channels(x, y, &r, &g, &b, &a);
                int expected = r << 5 | g << 2 | b;
                int got = row[x * c.Bytes];
                if (c.Bytes == 2) {
                    expected |= a << 8;
                    got |= row[x * 2 + 1] << 8;
                }
                misses += got != expected;
            }
        }
        Graphics_UnlockScreenPixels();
        EXPECT_EQ(misses, 0);
        DisposeGraph(graph);
        made++;
    }
    if (made == 0) GTEST_SKIP() << "the device takes neither 3-3-2 texture format";
}

// A device that takes only power-of-two textures puts a 100 x 60 image in a 128 x 64 texture. The column
// and row past the image repeat its last ones (the corner its last pixel), so that a linear draw of the
// graph blends its edges with the image and not with what the texture held; pixels of 8 bytes get the row
// only. A patch that ends before the edge leaves the margin alone.
TEST_F(D3D9Device, TexturesLargerThanTheirImageRepeatItsEdgeIntoTheMargin)
{
    struct CASE {
        const char* Name;
        int FormatNumber, Bytes, Column;
    };
    const CASE cases[] = {{"32-bit", 0, 4, 1}, {"16-bit", 4, 2, 1}, {"64-bit", 16, 8, 0}};
    const int w = 100, h = 60;
    const GRAPHICS_CAPABILITIES savedCaps = GraphicsState.Caps;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        BASEIMAGE image;
        ASSERT_TRUE(MakeImage(w, h, Texel, &image));
        GraphicsState.Caps.TexturePow2Required = 1;
        GraphicsState.Caps.TextureNonPow2Conditional = 0;
        ASSERT_EQ(SetRenderTargetSurfaceFormat(c.FormatNumber), 0);
        int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
        ASSERT_EQ(SetRenderTargetSurfaceFormat(0), 0);
        GraphicsState.Caps = savedCaps;
        ASSERT_GE(graph, 0);
        const GRAPH_TEXTURE_TILE& tile = Graphics_GetGraphRecord(graph, 0)->SharedImage->Tiles[0];
        ASSERT_EQ(tile.TextureWidth, 128);
        ASSERT_EQ(tile.TextureHeight, 64);
        // A patch of the middle, ending before the edge, must leave the margin as the first transfer made it.
        const RECT middle = {10, 10, 50, 40};
        ASSERT_EQ(Graphics_CopyBaseImageToGraph(&middle, 10, 10, graph, &image, nullptr, 0, 0, 0, 0), 0);
        BaseImage_Free(&image);
        const RECT area = {0, 0, w + 1, h + 1};
        BASEIMAGE view = {};
        // The graphics core keeps its locks inside the graph: the back-end's own lock reaches the margin.
        GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
        ASSERT_EQ(Graphics_Platform_LockDrawTarget(&area, &view, graph, record, 0, 0, 1, 0), 0);
        ASSERT_EQ(view.ColorData.PixelByte, c.Bytes);
        auto pixel = [&](int x, int y) {
            const uint8_t* p = static_cast<const uint8_t*>(view.GraphData) + static_cast<size_t>(y) * view.Pitch +
                               static_cast<size_t>(x) * c.Bytes;
            return std::vector<uint8_t>(p, p + c.Bytes);
        };
        EXPECT_NE(pixel(middle.right, 20), pixel(middle.right - 1, 20)) << "the patch got no margin";
        int misses = 0;
        for (int x = 0; x < w; x++) misses += pixel(x, h) != pixel(x, h - 1);
        EXPECT_EQ(misses, 0) << "row " << h << " repeats row " << h - 1;
        if (c.Column) {
            misses = 0;
            for (int y = 0; y < h; y++) misses += pixel(w, y) != pixel(w - 1, y);
            EXPECT_EQ(misses, 0) << "column " << w << " repeats column " << w - 1;
            EXPECT_EQ(pixel(w, h), pixel(w - 1, h - 1)) << "the corner repeats the last pixel";
        }
        Graphics_Platform_UnlockDrawTarget();
        DisposeGraph(graph);
    }
}

// A piece of a tile goes through a pooled surface of its size: with every such surface lent the transfer
// gives up after about a second instead of waiting for ever, and goes through once one comes back.
TEST_F(D3D9Device, APieceWaitsForAPooledSurfaceOnlySoLong)
{
    BASEIMAGE image;
    ASSERT_TRUE(MakeImage(64, 64, Texel, &image));
    const int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    ASSERT_GE(graph, 0);
    const GRAPH_TEXTURE_D3D9* t = Graphics_D3D9_FirstTileObjects(Graphics_GetGraphRecord(graph, 0));
    ASSERT_NE(t, nullptr);
    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(t->Texture->GetLevelDesc(0, &desc), S_OK);
    std::vector<int> lent;
    for (int i = 0; i < 16; i++) {
        lent.push_back(Graphics_D3D9_AcquireSysMemSurface(10, 10, desc.Format, 0));
        ASSERT_GE(lent.back(), 0);
    }
    const RECT piece = {10, 10, 20, 20};
    const int start = System_GetMillisecondClock();
    EXPECT_EQ(Graphics_CopyBaseImageToGraph(&piece, 10, 10, graph, &image, nullptr, 0, 0, 0, 0), -1);
    EXPECT_GE(System_GetMillisecondClock() - start, 900) << "it waited for a surface to come back";
    for (int entry : lent) Graphics_D3D9_ReleaseSysMemSurface(entry, 0);
    EXPECT_EQ(Graphics_CopyBaseImageToGraph(&piece, 10, 10, graph, &image, nullptr, 0, 0, 0, 0), 0);
    BaseImage_Free(&image);
    DisposeGraph(graph);
}

namespace {

// The graph drawn at (10, 20) over a grey screen: the pixel at (13, 23), inside its first block.
PIXEL FirstBlockDrawn(int graph)
{
    SetClearColor(128, 128, 128, 255);
    ClearDrawTarget(nullptr);
    EXPECT_EQ(RenderGraph(10, 20, graph, 0), 0);
    int width = 0;
    std::vector<PIXEL> pixels = ReadD3D9DrawTarget(&width);
    EXPECT_FALSE(pixels.empty());
    return pixels.empty() ? PIXEL{} : At(pixels, width, 13, 23);
}

} // namespace

// A plain image sent into a block-compressed graph leaves the graph's blocks as they were and is no
// failure (the message says why nothing came).
TEST_F(D3D9Device, PlainImagesLeaveBlockCompressedGraphsAsTheyWere)
{
    std::vector<uint8_t> file = MakeBlockDds(1, 8, 8, false);
    const int graph = MakeGraphFromMemory(file.data(), static_cast<int>(file.size()));
    ASSERT_GE(graph, 0);
    BASEIMAGE patch;
    ASSERT_TRUE(MakeImage(8, 8, PatchTexel, &patch));
    const RECT whole = {0, 0, 8, 8};
    EXPECT_EQ(Graphics_CopyBaseImageToGraph(&whole, 0, 0, graph, &patch, nullptr, 0, 0, 0, 0), 0);
    BaseImage_Free(&patch);
    const BLOCK_COLOUR want = FaceLevelColour(0, 0);
    const PIXEL got = FirstBlockDrawn(graph);
    EXPECT_TRUE(Near(got, want.R(), want.G(), want.B(), 2)) << got.R << " " << got.G << " " << got.B;
    DisposeGraph(graph);
}

// The refusal of a plain image by a block-compressed graph is logged once for each face of a one-level
// texture (a cube map's six) and once in all for a texture with levels.
TEST_F(D3D9Device, BlockCompressedGraphsReportARefusedImagePerFaceOfOneLevel)
{
    // A DXT1 cube map of 4 x 4 faces with one level: the full-chain file cut back to one block per face.
    std::vector<uint8_t> oneLevelCube = MakeBlockDds(1, 4, 4, true);
    oneLevelCube.resize(128);
    const uint32_t one = 1;
    std::memcpy(&oneLevelCube[28], &one, sizeof(one));
    for (int face = 0; face < 6; face++) AppendSolidBlock(1, FaceLevelColour(face, 0), &oneLevelCube);
    struct CASE {
        std::vector<uint8_t> File;
        int Levels, Faces, Messages;
    };
    const CASE cases[] = {{oneLevelCube, 1, 6, 6}, {MakeBlockDds(1, 8, 8, false), 4, 1, 1}};
    const std::wstring message = L"DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません\n";
    // Plain 4 x 4 images: one, and six faces one after another for the cube map.
    BASEIMAGE plain, faces;
    ASSERT_TRUE(MakeImage(4, 4, PatchTexel, &plain));
    ASSERT_TRUE(MakeImage(4, 4 * 6, PatchTexel, &faces));
    faces.Height = 4;
    faces.GraphDataCount = 6;
    for (const CASE& c : cases) {
        const BASEIMAGE* patch = c.Faces == 6 ? &faces : &plain;
        const int graph = MakeGraphFromMemory(c.File.data(), static_cast<int>(c.File.size()));
        ASSERT_GE(graph, 0);
        const GRAPH_SHARED_IMAGE* image = Graphics_GetGraphRecord(graph, 0)->SharedImage;
        ASSERT_EQ(Graphics_D3D9_ImageFormat(image), D3DFMT_DXT1);
        ASSERT_EQ(Graphics_D3D9_ImageLevelCount(image), c.Levels);
        ASSERT_EQ(Graphics_D3D9_ImageFaceCount(image), c.Faces);
        const RECT whole = {0, 0, 4, 4};
        int result = -1;
        const std::wstring log = CaptureLog(
            [&] { result = Graphics_CopyBaseImageToGraph(&whole, 0, 0, graph, patch, nullptr, 0, 0, 0, 0); });
        EXPECT_EQ(result, 0);
        int messages = 0;
        for (size_t at = log.find(message); at != std::wstring::npos; at = log.find(message, at + 1)) messages++;
        EXPECT_EQ(messages, c.Messages) << c.Faces << " faces of " << c.Levels << " levels";
        DisposeGraph(graph);
    }
    BaseImage_Free(&plain);
    BaseImage_Free(&faces);
}

// Which block kinds reach a graph's texture as they are (flag 0) and which the caller expands first (flag 1),
// by the texture's format: a DXT texture takes its own kind, the premultiplied DXT2 and DXT4 included, since
// an expanded image cannot be sent into a block texture; BC7 kinds and plain textures take none.
TEST_F(D3D9Device, ABlockKindIsKeptOnlyByATextureOfThatKind)
{
    struct CASE {
        int Role;
        D3DFORMAT Format;
        // The one block kind the texture takes as it is, 0 for none.
        int KeptKind;
    };
    const CASE cases[] = {{12, D3DFMT_DXT1, 1}, {13, D3DFMT_DXT2, 2}, {14, D3DFMT_DXT3, 3},
                          {15, D3DFMT_DXT4, 4}, {16, D3DFMT_DXT5, 5}, {0, D3DFMT_UNKNOWN, 0}};
    for (const CASE& c : cases) {
        const D3DFORMAT held = Graphics_D3D9_FormatOfRole(c.Role);
        if (c.Format != D3DFMT_UNKNOWN && held != c.Format) continue;
        GRAPH_SHARED_IMAGE image = {};
        image.Format.Hardware = 1;
        image.ColorFormatIndex = c.Role;
        for (int kind = 0; kind <= 7; kind++) {
            const int expand = kind != 0 && kind != c.KeptKind ? 1 : 0;
            int color = 77, alpha = 77;
            EXPECT_EQ(Graphics_Platform_GetBaseImageConvFlags(&image, kind, &color, kind, &alpha), 0);
            EXPECT_EQ(color, expand) << "role " << c.Role << ", kind " << kind;
            EXPECT_EQ(alpha, expand) << "role " << c.Role << ", alpha kind " << kind;
            alpha = 77;
            EXPECT_EQ(Graphics_Platform_GetBaseImageConvFlags(&image, kind, &color, -1, &alpha), 0);
            EXPECT_EQ(alpha, 0) << "role " << c.Role << ", kind " << kind << " without an alpha image";
        }
    }
}

// A DXT2 or DXT4 file shows its picture: in a texture of its own kind it stays compressed (expanded, it
// could not be sent there and the graph would stay empty); a device without that kind takes plain pixels.
TEST_F(D3D9Device, PremultipliedBlockFilesShowTheirPicture)
{
    for (int kind : {2, 4}) {
        std::vector<uint8_t> file = MakeBlockDds(kind, 8, 8, false);
        const int graph = MakeGraphFromMemory(file.data(), static_cast<int>(file.size()));
        ASSERT_GE(graph, 0);
        const D3DFORMAT format = Graphics_D3D9_ImageFormat(Graphics_GetGraphRecord(graph, 0)->SharedImage);
        const BLOCK_COLOUR want = FaceLevelColour(0, 0);
        const PIXEL got = FirstBlockDrawn(graph);
        EXPECT_TRUE(Near(got, want.R(), want.G(), want.B(), 4))
            << "DXT" << kind << " in texture format " << format << ": " << got.R << " " << got.G << " " << got.B;
        DisposeGraph(graph);
    }
}
