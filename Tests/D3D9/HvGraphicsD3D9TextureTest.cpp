// Image transfer into graph textures on Direct3D 9: a tile covered whole goes
// through a pooled system-memory texture, a part of a tile is staged at the
// origin of a pooled surface of its size and copied to its place; read back.
#include "HvD3D9TestSupport.h"

#include "HvBaseImage.h"
#include "HvGraphicsD3D9Pool.h"
#include "HvGraphicsGraph.h"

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
    BASEIMAGE image;
    ASSERT_TRUE(MakeImage(w, h, Texel, &image));
    SetMaxTextureSize(16);
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    SetMaxTextureSize(0);
    BaseImage_Free(&image);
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
