// Graph textures on Direct3D 11: graphs made, filled, drawn into, locked and
// captured on a real device, with every texture read back through a staging
// copy of the test's own and compared with colours (or compressed blocks) the
// test computes; the device objects behind each kind of graph, made once or
// made again.
#include "HvGraphTexels.h"

#include "Harvo.h"
#include "HvHandle.h"
#include "HvTestEntries.h"
#include "HvTestGraphs.h"

#include <atomic>
#include <cstring>

using namespace Harvo;
using HarvoTest::MakeRenderTarget;

namespace HarvoTest {

namespace {

// Shorthand for the library's own packing, so the tests hand RenderBox whatever layout
// MakeColorCode produces instead of building the number themselves.
unsigned int Code(int r, int g, int b)
{
    return MakeColorCode(r, g, b);
}

// Adds nothing to DrawDevice. TEST_F takes its first argument as both fixture class and suite
// name, so this gives the tests below a suite of their own.
class GraphTexture : public DrawDevice {};

// The pixels of an open graph lock, read and written as colours.
struct LOCKED {
    // LockGraphPixels fills the three fields through their addresses. Before a lock succeeds
    // Format is null, and At, Read and Write would dereference it, so the tests assert on the lock
    // and on Format first.
    int Pitch = 0;
    void* Pixels = nullptr;
    const COLOR_FORMAT_DESC* Format = nullptr;

    // Pitch counts bytes, not pixels, and there is no bounds check. With a 4-byte format and a
    // 20-pixel row, Pitch is 80 and (7, 3) lies 3 * 80 + 7 * 4 = 268 bytes into the lock.
    uint8_t* At(int x, int y) const { return static_cast<uint8_t*>(Pixels) + y * Pitch + x * Format->PixelByte; }
    RGBA Read(int x, int y) const
    {
        // Zeroed first because the copy fills just PixelByte bytes; with a 16-bit format the upper
        // half would otherwise be garbage handed to the unpacker.
        uint32_t value = 0;
        memcpy(&value, At(x, y), Format->PixelByte);
        RGBA read = {};
        BaseImage_UnpackColor(Format, value, &read.R, &read.G, &read.B, &read.A);
        // Alpha is overwritten so that a read compares equal to Pattern and to the literals with
        // alpha 255, whether or not the locked format has an alpha channel. A test that cares
        // about alpha cannot use Read.
        read.A = 255;
        return read;
    }
    void Write(int x, int y, int r, int g, int b) const
    {
        // Packs opaque, then copies PixelByte bytes and no more, so with a narrow format the
        // neighbouring pixel keeps its value.
        uint32_t value = BaseImage_PackColor(Format, r, g, b, 255);
        memcpy(At(x, y), &value, Format->PixelByte);
    }
};

// Every texel of a width x height texture: the box colour inside [left, right) x [top, bottom), else clear.
void ExpectBoxOnClear(const TEXELS& texels, int width, int height, RECT box, RGBA inside, RGBA clear)
{
    // At indexes its vector unchecked, and a failed read-back yields an empty TEXELS of width 0,
    // so this must stop the loop before it starts. An ASSERT here returns from the helper alone;
    // the calling test runs on.
    ASSERT_EQ(texels.Width, width);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // Right and bottom are exclusive, as in RenderBox. An empty box such as {0, 0, 0, 0}
            // therefore contains no pixel, and the whole texture is expected to hold the clear
            // colour.
            bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            ASSERT_EQ(texels.At(x, y), in ? inside : clear) << x << ", " << y;
        }
    }
}

} // namespace

// A graph made from an image is something to sample, not to draw into, so it must have a resource
// view and no target views. The texels are compared with Pattern itself and not with Stored, which
// also demands a format that keeps eight bits a channel.
TEST_F(GraphTexture, LoadedGraphHoldsItsPixelsInItsTexture)
{
    int graph = MakePatternGraph(40, 24);
    ASSERT_GE(graph, 0);
    GRAPH_TEXTURE_D3D11* t = FirstTexture(graph);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->ResourceView, nullptr);
    EXPECT_EQ(t->TargetViews, nullptr);
    TEXELS texels = ReadGraph(graph);
    // The texture may be larger than the graph, so its size is a lower bound, and the loops stay
    // inside the graph's 40 x 24. Asserting it also keeps At within its vector.
    ASSERT_GE(texels.Width, 40);
    ASSERT_GE(texels.Height, 24);
    for (int y = 0; y < 24; y++) {
        for (int x = 0; x < 40; x++) ASSERT_EQ(texels.At(x, y), Pattern(x, y)) << x << ", " << y;
    }
}

// Saves the pattern, loads it through the public file reader and compares texels, once for each
// file type. The size, 33 x 17, is one past a power of two each way.
TEST_F(GraphTexture, GraphsLoadedFromFilesHoldTheFilesPixels)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    struct CASE {
        const wchar_t* Name;
        bool Png;
    };
    const CASE cases[] = {{L"HarvoGraphTexture.bmp", false}, {L"HarvoGraphTexture.png", true}};
    for (const CASE& c : cases) {
        std::wstring path = std::wstring(folder) + c.Name;
        BASEIMAGE image = MakePattern(33, 17);
        ASSERT_EQ(c.Png ? BaseImage_SavePngW(path.c_str(), &image, 6) : BaseImage_SaveBmpW(path.c_str(), &image), 0);
        BaseImage_Free(&image);
        int graph = ReadGraphFromFileW(path.c_str());
        // Deleted before the handle is checked, because a failing ASSERT leaves the test at once
        // and would leave the file in the temporary folder.
        DeleteFileW(path.c_str());
        ASSERT_GE(graph, 0);
        TEXELS texels = ReadGraph(graph);
        ASSERT_GE(texels.Width, 33);
        ASSERT_GE(texels.Height, 17);
        for (int y = 0; y < 17; y++) {
            for (int x = 0; x < 33; x++) {
                // The wanted colour goes through the texture's own format, so a loader that picks
                // a narrower format still passes as long as it rounds as BaseImage_PackColor does.
                RGBA wanted = Stored(graph, Pattern(x, y));
                ASSERT_EQ(texels.At(x, y), wanted) << x << ", " << y;
            }
        }
        EXPECT_EQ(DisposeGraph(graph, 0), 0);
    }
}

// The last case is a surface of a thousand rows, every texel checked.
TEST_F(GraphTexture, PlainUploadRepeatsTheLastColumnAndRowInsideALargerTexture)
{
    struct CASE {
        int TextureWidth, TextureHeight, Width, Height;
        bool ColumnRepeated, RowRepeated;
    };
    // The first and last cases have spare texels both ways. The second has no spare column and the
    // third no spare row, so the matching check below is skipped and the upload has to stay within
    // a texture that ends where the image does.
    const CASE cases[] = {{128, 64, 100, 60, true, true},
                          {100, 64, 100, 60, false, true},
                          {128, 60, 100, 60, true, false},
                          {512, 1024, 300, 1000, true, true}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height << " in " << c.TextureWidth << " x "
                                        << c.TextureHeight);
        ID3D11Texture2D* texture = MakeTexture(c.TextureWidth, c.TextureHeight, 1);
        ASSERT_NE(texture, nullptr);
        // A texture created without initial data has undefined contents. Zeros make a missing
        // repeat certain to show, since a pattern texel has alpha 255 and a blue of at least 1.
        // The row pitch is four bytes a texel, as B8G8R8A8 needs.
        std::vector<uint32_t> zeros(static_cast<size_t>(c.TextureWidth) * c.TextureHeight, 0);
        D3D11DeviceContext_UpdateSubresource(texture, 0, nullptr, zeros.data(), c.TextureWidth * 4, 0);
        BASEIMAGE image = MakePattern(c.Width, c.Height);
        GRAPH_SHARED_IMAGE shared = {};
        // Source and destination are the same rectangle, so the upload neither scales nor shifts
        // and texel (x, y) must equal Pattern(x, y).
        const RECT whole = {0, 0, c.Width, c.Height};
        EXPECT_EQ(Graphics_D3D11_BltBmpOrBaseImageToGraph3_NoMipMapBlt(
                      &shared, &whole, &whole, texture, c.TextureWidth, c.TextureHeight, c.Width, c.Height, &image,
                      nullptr, Graphics_D3D11_GetDxgiColorFormat(DXGI_FORMAT_B8G8R8A8_UNORM), 0, 0, 0),
                  0);
        BaseImage_Free(&image);
        TEXELS texels = ReadLevel(texture);
        D3D11Texture2D_Release(texture);
        const RGBA empty = {0, 0, 0, 0};
        for (int y = 0; y < c.Height; y++) {
            for (int x = 0; x < c.Width; x++) ASSERT_EQ(texels.At(x, y), Pattern(x, y)) << x << ", " << y;
            // Filtering at the image's edge blends in the texel beyond it, so that texel has to
            // repeat the edge or a seam appears. With 100 columns in 128, texel 100 of a row must
            // equal column 99. One repeated column is checked; those further out are not.
            if (c.TextureWidth > c.Width) {
                ASSERT_EQ(texels.At(c.Width, y), c.ColumnRepeated ? Pattern(c.Width - 1, y) : empty) << y;
            }
        }
        if (c.TextureHeight > c.Height) {
            for (int x = 0; x < c.Width; x++) {
                ASSERT_EQ(texels.At(x, c.Height), c.RowRepeated ? Pattern(x, c.Height - 1) : empty) << x;
            }
        }
        // The corner belongs to neither loop above. For 100 x 60 in 128 x 64, texel (100, 60) must
        // be Pattern(99, 59), which is (239, 157, 159).
        if (c.TextureWidth > c.Width && c.TextureHeight > c.Height) {
            EXPECT_EQ(texels.At(c.Width, c.Height), Pattern(c.Width - 1, c.Height - 1));
        }
    }
}

// Uploads one 8 x 8 image into a texture with levels of 8, 4, 2 and 1 texels and reads two of the
// smaller ones back. Nothing but the upload can have filled them, as the texture starts without
// data.
TEST_F(GraphTexture, MipUploadBuildsEverySmallerLevel)
{
    ID3D11Texture2D* texture = MakeTexture(8, 8, 4);
    ASSERT_NE(texture, nullptr);
    // Left half red, right half blue.
    BASEIMAGE image = {};
    BaseImage_CreateARGB8(8, 8, &image);
    for (int y = 0; y < 8; y++) {
        // The colours change at x = 4, on a boundary of the 2 x 2 and 4 x 4 groups that shrink
        // into one texel. Levels 1 and 2 thus hold pure colours, and the halves mix for the first
        // time in level 3.
        for (int x = 0; x < 8; x++) BaseImage_SetPixelRGBA(&image, x, y, x < 4 ? 200 : 0, 0, x < 4 ? 0 : 100, 255);
    }
    GRAPH_SHARED_IMAGE shared = {};
    shared.MipLevels = 4;
    const RECT whole = {0, 0, 8, 8};
    EXPECT_EQ(Graphics_D3D11_BltBmpOrBaseImageToGraph3_MipMapBlt(&shared, &whole, &whole, texture, 8, 8, &image,
                                                                 nullptr,
                                                                 Graphics_D3D11_GetDxgiColorFormat(DXGI_FORMAT_B8G8R8A8_UNORM),
                                                                 0, 0, 0),
              0);
    BaseImage_Free(&image);
    TEXELS level1 = ReadLevel(texture, 1);
    TEXELS level3 = ReadLevel(texture, 3);
    D3D11Texture2D_Release(texture);
    ASSERT_EQ(level1.Width, 4);
    // Level 1 texel (1, 3) stands for columns 2-3 and rows 6-7, which are red throughout, and (2,
    // 0) for columns 4-5, which are blue. Averages of equal values allow an exact comparison.
    EXPECT_EQ(level1.At(1, 3), (RGBA{200, 0, 0, 255}));
    EXPECT_EQ(level1.At(2, 0), (RGBA{0, 0, 100, 255}));
    ASSERT_EQ(level3.Width, 1);
    RGBA mixed = level3.At(0, 0);
    // The single texel averages both halves: (200 + 0) / 2 = 100 red and (0 + 100) / 2 = 50 blue.
    // The tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(mixed.R, 100, 1);
    EXPECT_NEAR(mixed.B, 50, 1);
    EXPECT_EQ(mixed.G, 0);
}

// The raw blocks of one level of a block-compressed texture.
static std::vector<uint8_t> ReadBlocks(ID3D11Texture2D* texture, int level)
{
    std::vector<uint8_t> blocks;
    D3D11_TEXTURE2D_DESC desc = {};
    D3D11Texture2D_GetDesc(texture, &desc);
    // Width alone gives the number of blocks both across and down, so the texture must be square.
    // The shift is clamped to 1 because a level is at least one texel wide.
    const int side = static_cast<int>(desc.Width) >> level > 0 ? static_cast<int>(desc.Width) >> level : 1;
    // Rounds up to whole 4 x 4 blocks: sides of 8, 4, 2 and 1 texels give 2, 1, 1 and 1 blocks.
    const int across = (side + 3) / 4;
    ReadStaged(texture, level, true, [&](const D3D11_MAPPED_SUBRESOURCE& mapped) {
        for (int row = 0; row < across; row++) {
            // RowPitch may be larger than the blocks need, so each row of blocks is copied by
            // itself and the padding is dropped; 16 is the size of a BC3 block in bytes. If the
            // staging copy cannot be made or mapped, the result stays empty.
            const uint8_t* from = static_cast<const uint8_t*>(mapped.pData) + static_cast<size_t>(row) * mapped.RowPitch;
            blocks.insert(blocks.end(), from, from + across * 16);
        }
    });
    return blocks;
}

// A DXT5 image goes into a DXT5 texture as it is, every level of it, but only over the whole texture: one
// that covers a part is refused with the message and leaves the texture's blocks as they were.
TEST_F(GraphTexture, BlockImagesGoUpUnconvertedAndOnlyOverTheWholeTexture)
{
    // The log must contain this text character for character, the line break included. It says
    // that an image in a standard format cannot be transferred to a DXT texture.
    const std::wstring refused = L"DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません\n";
    struct CASE {
        int Levels;
        RECT Destination;
        bool Sent;
    };
    // The refused rectangles are whole 4 x 4 blocks, one at the origin and one in the far corner,
    // so what refuses them is that they cover a part and not that they cut through a block.
    const CASE cases[] = {{1, {0, 0, 8, 8}, true}, {1, {0, 0, 4, 4}, false}, {4, {0, 0, 8, 8}, true},
                          {4, {4, 4, 8, 8}, false}};
    // The levels one after another, as an 8 x 8 file stores them: 4 + 1 + 1 + 1 blocks.
    const int levelBlocks[4] = {4, 1, 1, 1};
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Levels << " levels into (" << c.Destination.left << ", "
                                        << c.Destination.top << ")-(" << c.Destination.right << ", "
                                        << c.Destination.bottom << ")");
        std::vector<std::vector<uint8_t>> before, image;
        std::vector<uint8_t> stored;
        std::vector<D3D11_SUBRESOURCE_DATA> initial;
        for (int l = 0; l < c.Levels; l++) {
            // Old and new bytes cannot be confused: the old ones are 0x11 to 0x14 by level, while
            // the new ones start at 0x80 and rise by 16 a level. The remainder by 37 makes the
            // four blocks of level 0 differ from one another, so swapped blocks would show.
            before.emplace_back(static_cast<size_t>(levelBlocks[l]) * 16, static_cast<uint8_t>(0x11 + l));
            std::vector<uint8_t> blocks(static_cast<size_t>(levelBlocks[l]) * 16);
            for (size_t i = 0; i < blocks.size(); i++) blocks[i] = static_cast<uint8_t>(0x80 + 16 * l + i % 37);
            image.push_back(blocks);
            stored.insert(stored.end(), blocks.begin(), blocks.end());
        }
        for (int l = 0; l < c.Levels; l++) {
            // For a block format the pitch is the bytes in a row of blocks, not of texels: 2 * 16
            // = 32 for level 0 and 16 for the smaller levels.
            const UINT across = l == 0 ? 2 : 1;
            initial.push_back(D3D11_SUBRESOURCE_DATA{before[l].data(), across * 16, 0});
        }
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = 8;
        desc.Height = 8;
        desc.MipLevels = static_cast<UINT>(c.Levels);
        desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_BC3_UNORM;
        desc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        ID3D11Texture2D* texture = nullptr;
        ASSERT_GE(D3D11Device_CreateTexture2D(&desc, initial.data(), &texture), 0);
        // The image is put together by hand around `stored`, which owns the bytes and has to
        // outlive the upload. BaseImage_Free is therefore not called on it.
        BASEIMAGE color = {};
        color.ColorData.FormatKind = 5;
        color.Width = 8;
        color.Height = 8;
        color.MipMapCount = c.Levels;
        color.GraphData = stored.data();
        GRAPH_SHARED_IMAGE shared = {};
        shared.MipLevels = c.Levels;
        // The source starts at the origin and takes the destination's size, so scaling plays no
        // part in whether the image is sent.
        const RECT source = {0, 0, c.Destination.right - c.Destination.left, c.Destination.bottom - c.Destination.top};
        int result = -1;
        const std::wstring log = CaptureLog([&] {
            // A single level goes through the plain upload and several through the mip-map upload;
            // both must keep the same rule. The colour format is null here, where the uncompressed
            // uploads above pass one.
            result = c.Levels < 2 ? Graphics_D3D11_BltBmpOrBaseImageToGraph3_NoMipMapBlt(
                                        &shared, &source, &c.Destination, texture, 8, 8, 8, 8, &color, nullptr,
                                        nullptr, 0, 0, 0)
                                  : Graphics_D3D11_BltBmpOrBaseImageToGraph3_MipMapBlt(
                                        &shared, &source, &c.Destination, texture, 8, 8, &color, nullptr, nullptr,
                                        0, 0, 0);
        });
        // A refusal also returns 0, so the result does not tell the cases apart. The message in
        // the log and the blocks read back below do.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(log.find(refused) != std::wstring::npos, !c.Sent);
        for (int l = 0; l < c.Levels; l++) {
            EXPECT_EQ(ReadBlocks(texture, l), c.Sent ? image[l] : before[l]) << "level " << l;
        }
        D3D11Texture2D_Release(texture);
    }
}

// Runs the same drawing without and with multisampling. The pixels are checked twice, through
// GetScreenPixel while the graph is still the draw screen, and in its texture after drawing has
// moved back to the screen.
TEST_F(GraphTexture, BoxesDrawnIntoARenderTargetGraphLandInItsTexture)
{
    for (int samples : {0, 4}) {
        int graph = MakeRenderTarget(64, 32, samples);
        ASSERT_GE(graph, 0);
        ASSERT_EQ(SetDrawTargetScreen(graph), 0);
        SetClearColor(0, 0, 255, 255);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderBox(8, 4, 24, 12, Code(255, 128, 0), 1), 0);
        EXPECT_EQ(FirstTexture(graph)->MultiSampleTexture != nullptr, samples > 1);
        // Both colours are taken as the graph's format stores them, because a render target may
        // have 16 bits a pixel and 128 green need not come back as 128.
        const RGBA box = Stored(graph, RGBA{255, 128, 0, 255});
        const RGBA clear = Stored(graph, RGBA{0, 0, 255, 255});
        // Read while still drawn into: a multisampled graph is resolved for the read.
        const uint32_t boxCode = 0xFF000000u | box.R << 16 | box.G << 8 | box.B;
        // The box spans columns 8 to 23 and rows 4 to 11, so (23, 11) is its last pixel and (24,
        // 11) the first one to its right. Column 64 is one past the graph and must answer -1.
        EXPECT_EQ(static_cast<uint32_t>(GetScreenPixel(23, 11)), boxCode) << samples;
        EXPECT_EQ(static_cast<uint32_t>(GetScreenPixel(24, 11)), 0xFF000000u | clear.B) << samples;
        EXPECT_EQ(GetScreenPixel(64, 0), -1);
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        // ReadGraph copies the single-sampled Texture and not its multisampled twin, so with 4
        // samples this passes only if the drawing has been resolved by now.
        TEXELS texels = ReadGraph(graph);
        ASSERT_EQ(texels.Width, 64);
        for (int y = 0; y < 32; y++) {
            for (int x = 0; x < 64; x++) {
                bool inside = x >= 8 && x < 24 && y >= 4 && y < 12;
                RGBA wanted = inside ? box : clear;
                ASSERT_EQ(texels.At(x, y), wanted) << samples << " samples at " << x << ", " << y;
            }
        }
        EXPECT_EQ(DisposeGraph(graph, 0), 0);
    }
}

// A multisampled graph that a shader render-target slot gives up for another graph has what was drawn
// into it resolved into its texture, from which it is sampled.
TEST_F(GraphTexture, AGraphThatLeavesAShaderTargetSlotHoldsWhatWasDrawn)
{
    int drawn = MakeRenderTarget(32, 16, 4);
    // The level count is a setting that applies to render targets made afterwards, so it is saved
    // and put back right after `next` is made. `next` needs two levels because level 1 is bound
    // below.
    const int savedLevels = GetRenderTargetMipLevels();
    SetRenderTargetMipLevels(2);
    int next = MakeRenderTarget(32, 16);
    SetRenderTargetMipLevels(savedLevels);
    ASSERT_GE(drawn, 0);
    ASSERT_GE(next, 0);
    ASSERT_NE(FirstTexture(drawn)->MultiSampleTexture, nullptr);
    ASSERT_EQ(SetDrawTargetScreen(drawn), 0);
    SetClearColor(0, 0, 255, 255);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderBox(8, 4, 24, 12, Code(255, 128, 0), 1), 0);
    // Binding level 1 of `next` to slot 0 takes the place of `drawn`. No SetDrawTargetScreen comes
    // between this and the read, so the resolve has to happen in the slot change itself.
    ASSERT_EQ(BindShaderRenderTarget(0, next, 0, 1), 0);
    ExpectBoxOnClear(ReadGraph(drawn), 32, 16, RECT{8, 4, 24, 12}, Stored(drawn, RGBA{255, 128, 0, 255}),
                     Stored(drawn, RGBA{0, 0, 255, 255}));
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
}

// A shader target slot given anything but a graph is emptied in the draw state (face and level too) and
// unbound; a graph that is no render target is refused.
TEST_F(GraphTexture, AShaderTargetSlotGivenNoGraphIsEmptiedAndUnbound)
{
    int target = MakeRenderTarget(32, 16);
    int plain = MakePatternGraph(8, 8);
    // Disposed of at once so that its number becomes a stale handle; the slot must treat it like
    // no handle at all.
    int deleted = MakeRenderTarget(8, 8);
    ASSERT_GE(target, 0);
    ASSERT_GE(plain, 0);
    ASSERT_EQ(DisposeGraph(deleted, 0), 0);
    struct CASE {
        const char* What;
        int Handle, Result;
    };
    const CASE cases[] = {{"no handle", -1, 0}, {"a deleted graph", deleted, 0}, {"a plain graph", plain, -1}};
    for (const CASE& c : cases) {
        // Each round starts with a bound slot, so the emptying checked below is a real change and
        // not what the round before left behind.
        ASSERT_EQ(BindShaderRenderTarget(1, target, 0, 0), 0);
        ASSERT_EQ(D3D11State.TargetViews[1], FirstTexture(target)->TargetViews[0]);
        // Surface 2 and level 1 are passed on purpose: the zeros expected below then show that the
        // values of an emptied slot are cleared and not stored.
        EXPECT_EQ(BindShaderRenderTarget(1, c.Handle, 2, 1), c.Result) << c.What;
        if (c.Result < 0) continue;
        EXPECT_EQ(GraphicsDrawState.RenderTargets[1], 0) << c.What;
        EXPECT_EQ(GraphicsDrawState.RenderTargetSurfaces[1], 0) << c.What;
        EXPECT_EQ(GraphicsDrawState.RenderTargetMipLevels[1], 0) << c.What;
        EXPECT_EQ(D3D11State.TargetViews[1], nullptr) << c.What;
    }
    // The refused case ends its round without looking at the slot, so it is emptied here for the
    // tests that follow.
    ASSERT_EQ(BindShaderRenderTarget(1, -1, 0, 0), 0);
}

// A capture of a multisampled draw screen into a render-target graph takes what was drawn so far.
TEST_F(GraphTexture, ACaptureOfAMultisampledDrawScreenTakesWhatWasDrawn)
{
    int drawn = MakeRenderTarget(32, 16, 4);
    int copy = MakeRenderTarget(20, 10);
    ASSERT_GE(drawn, 0);
    ASSERT_GE(copy, 0);
    ASSERT_EQ(SetDrawTargetScreen(drawn), 0);
    SetClearColor(0, 0, 255, 255);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderBox(8, 4, 24, 12, Code(255, 128, 0), 1), 0);
    // Captured while `drawn` is still the draw screen. The rectangle starts at (6, 3), so the box
    // at (8, 4)-(24, 12) lands at (2, 1)-(18, 9) in the 20 x 10 copy.
    ASSERT_EQ(CaptureDrawTargetToGraph(6, 3, 26, 13, copy), 0);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    ExpectBoxOnClear(ReadGraph(copy), 20, 10, RECT{2, 1, 18, 9}, Stored(copy, RGBA{255, 128, 0, 255}),
                     Stored(copy, RGBA{0, 0, 255, 255}));
}

// A fill of a multisampled render-target graph reaches the texture it is drawn from.
TEST_F(GraphTexture, AFilledMultisampledGraphDrawsItsFillColour)
{
    int graph = MakeRenderTarget(32, 16, 4);
    ASSERT_GE(graph, 0);
    ASSERT_EQ(SetDrawTargetScreen(graph), 0);
    // The box makes the old contents uneven, so a fill that reached the multisampled twin but not
    // the sampled texture would leave a colour other than the fill's in the read below.
    ASSERT_EQ(RenderBox(8, 4, 24, 12, Code(255, 128, 0), 1), 0);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    ASSERT_EQ(FillGraph(graph, 0, 255, 255, 255), 0);
    const RGBA fill = Stored(graph, RGBA{0, 255, 255, 255});
    // The empty rectangle makes every texel an outside one, so the whole graph is compared with
    // the fill colour.
    ExpectBoxOnClear(ReadGraph(graph), 32, 16, RECT{0, 0, 0, 0}, fill, fill);
}

// Reads the 640 x 480 screen by integer pixel, by float pixel and by capture into an image, with
// positions just outside the screen or the image mixed in.
TEST_F(GraphTexture, ScreenPixelsReadBackWhatWasDrawn)
{
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    SetClearColor(10, 20, 30, 255);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderBox(100, 50, 140, 70, Code(250, 200, 150), 1), 0);
    // The code is alpha, red, green and blue from the top byte down: 250, 200, 150 is FA C8 96,
    // and the clear colour 10, 20, 30 is 0A 14 1E. Column 139 is the box's last, so 140 already
    // shows the clear colour.
    EXPECT_EQ(static_cast<uint32_t>(GetScreenPixel(100, 50)), 0xFFFAC896u);
    EXPECT_EQ(static_cast<uint32_t>(GetScreenPixel(139, 69)), 0xFFFAC896u);
    EXPECT_EQ(static_cast<uint32_t>(GetScreenPixel(140, 69)), 0xFF0A141Eu);
    EXPECT_EQ(GetScreenPixel(640, 0), -1);
    EXPECT_EQ(GetScreenPixel(-1, 0), -1);
    FLOAT_COLOR c = GetScreenPixelColorF(120, 60);
    EXPECT_FLOAT_EQ(c.r, 250 / 255.0f);
    EXPECT_FLOAT_EQ(c.g, 200 / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 150 / 255.0f);
    // Row 480 is one past the bottom. The float reader reports that with -1 in its channels, a
    // value no stored colour unpacks to.
    FLOAT_COLOR outside = GetScreenPixelColorF(0, 480);
    EXPECT_EQ(outside.r, -1.0f);
    EXPECT_EQ(outside.a, -1.0f);

    BASEIMAGE image = {};
    ASSERT_EQ(BaseImage_CreateARGB8(60, 40, &image), 0);
    ASSERT_EQ(CaptureDrawTargetToBaseImage(90, 40, 150, 80, &image), 0);
    for (int y = 0; y < 40; y++) {
        for (int x = 0; x < 60; x++) {
            int r, g, b, a;
            BaseImage_GetPixelRGBA(&image, x, y, &r, &g, &b, &a);
            // Image pixel (x, y) shows screen pixel (x + 90, y + 40), so the box at (100,
            // 50)-(140, 70) appears at (10, 10)-(50, 30) in the image.
            bool inside = x + 90 >= 100 && x + 90 < 140 && y + 40 >= 50 && y + 40 < 70;
            RGBA wanted = inside ? RGBA{250, 200, 150, 255} : RGBA{10, 20, 30, 255};
            ASSERT_EQ((RGBA{r, g, b, a}), wanted) << x << ", " << y;
        }
    }
    // Two separate limits: the first rectangle is 61 wide for an image of 60, and the second, 41 x
    // 10, fits the image but reaches column 641 of a 640-wide screen.
    EXPECT_EQ(CaptureDrawTargetToBaseImage(0, 0, 61, 40, &image), -1);
    EXPECT_EQ(CaptureDrawTargetToBaseImage(600, 0, 641, 10, &image), -1);
    BaseImage_Free(&image);
}

TEST_F(GraphTexture, CapturesIntoGraphsCopyTheScreenRectangle)
{
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    SetClearColor(0, 0, 0, 255);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderBox(20, 20, 30, 25, Code(0, 255, 0), 1), 0);
    // A render-target graph takes the transfer blit, a plain graph the lock and upload.
    int targets[] = {MakeRenderTarget(16, 8), MakePatternGraph(16, 8)};
    for (int graph : targets) {
        ASSERT_GE(graph, 0);
        // Nine rows do not go into a graph of eight. The refusal comes before the capture that
        // succeeds, whose full comparison would show anything left behind.
        EXPECT_EQ(CaptureDrawTargetToGraph(16, 18, 32, 27, graph), -1);
        ASSERT_EQ(CaptureDrawTargetToGraph(16, 18, 32, 26, graph), 0);
        TEXELS texels = ReadGraph(graph);
        const RGBA box = Stored(graph, RGBA{0, 255, 0, 255});
        const RGBA clear = Stored(graph, RGBA{0, 0, 0, 255});
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < 16; x++) {
                bool inside = x + 16 >= 20 && x + 16 < 30 && y + 18 >= 20 && y + 18 < 25;
                RGBA wanted = inside ? box : clear;
                ASSERT_EQ(texels.At(x, y), wanted) << graph << " at " << x << ", " << y;
            }
        }
    }
    // The source rectangle is exactly where the box landed in the captured graph: 20 - 16 = 4 and
    // 20 - 18 = 2 for its corner. Placed at (1, 1), its first pixel is the green one read on the
    // next line.
    EXPECT_EQ(CopyGraphRectToGraph(targets[1], 4, 2, 14, 7, 1, 1, targets[0]), 0);
    EXPECT_EQ(ReadGraph(targets[0]).At(1 + 20 - 16 - 4, 1 + 20 - 18 - 2), Stored(targets[0], RGBA{0, 255, 0, 255}));
    // A source 17 wide reaches past the 16-wide graph and is refused, not cut down.
    EXPECT_EQ(CopyGraphRectToGraph(targets[1], 0, 0, 17, 8, 0, 0, targets[0]), -1);
    // A destination left of or above the graph would write outside it.
    const TEXELS before = ReadGraph(targets[0]);
    EXPECT_EQ(CopyGraphRectToGraph(targets[1], 0, 0, 4, 4, -2, 0, targets[0]), -1);
    EXPECT_EQ(CopyGraphRectToGraph(targets[1], 0, 0, 4, 4, 0, -2, targets[0]), -1);
    EXPECT_EQ(ReadGraph(targets[0]).At(0, 0), before.At(0, 0));
    // A part of a larger graph is read at its own place, into either kind of graph.
    int source = MakePatternGraph(40, 30);
    int part = CreateSubGraph(10, 5, 20, 20, source);
    ASSERT_GE(part, 0);
    for (int graph : targets) {
        ASSERT_EQ(CopyGraphRectToGraph(part, 2, 3, 10, 8, 0, 0, graph), 0);
        // Offsets add up: the part begins at (10, 5) in its parent and the copy at (2, 3) in the
        // part, so destination (0, 0) shows parent pixel (12, 8). The last pixel copied, (9, 7) of
        // the part, lands at (7, 4).
        RGBA wanted = Stored(graph, Pattern(10 + 2, 5 + 3));
        EXPECT_EQ(ReadGraph(graph).At(0, 0), wanted) << graph;
        wanted = Stored(graph, Pattern(10 + 9, 5 + 7));
        EXPECT_EQ(ReadGraph(graph).At(7, 4), wanted) << graph;
    }
    // A part of a render-target graph receives the screen at its own place in the larger texture, and the
    // texels around it keep what they held.
    int parent = MakeRenderTarget(32, 32);
    ASSERT_GE(parent, 0);
    // Blue appears in neither the screen nor the box, so a texel outside the part that the capture
    // touched would stand out.
    ASSERT_EQ(FillGraph(parent, 0, 0, 255, 255), 0);
    int inner = CreateSubGraph(8, 6, 16, 8, parent);
    ASSERT_GE(inner, 0);
    ASSERT_EQ(CaptureDrawTargetToGraph(16, 18, 32, 26, inner), 0);
    TEXELS all = ReadGraph(parent);
    const RGBA box = Stored(parent, RGBA{0, 255, 0, 255}), clear = Stored(parent, RGBA{0, 0, 0, 255});
    const RGBA blue = Stored(parent, RGBA{0, 0, 255, 255});
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) {
            // Takes a texel of the parent back to the screen pixel it should show: minus the
            // part's place, plus the capture's origin. The box is thus expected at (12, 8)-(22,
            // 13) in the parent. The flag `part` below hides the graph handle of that name.
            const int sx = x - 8 + 16, sy = y - 6 + 18;
            const bool part = x >= 8 && x < 24 && y >= 6 && y < 14;
            const bool inBox = sx >= 20 && sx < 30 && sy >= 20 && sy < 25;
            const RGBA wanted = !part ? blue : inBox ? box : clear;
            ASSERT_EQ(all.At(x, y), wanted) << x << ", " << y;
        }
    }
}

// Covers a render target, a part of a plain graph and then the whole plain graph. The order
// matters: the part is filled while the pattern still surrounds it, so a fill that spilled over
// would be seen.
TEST_F(GraphTexture, FillGraphReplacesOnlyTheGraphsOwnPixels)
{
    int target = MakeRenderTarget(32, 16);
    int plain = MakePatternGraph(32, 16);
    int part = CreateSubGraph(8, 4, 10, 6, plain);
    ASSERT_GE(target, 0);
    ASSERT_GE(plain, 0);
    ASSERT_GE(part, 0);
    // Channels out of range are clamped, not wrapped: 300 is stored as 255 and the alpha of -5 as
    // 0.
    EXPECT_EQ(FillGraph(target, 12, 34, 300, -5), 0);
    TEXELS filled = ReadGraph(target);
    EXPECT_EQ(filled.At(0, 0), Stored(target, RGBA{12, 34, 255, 0}));
    EXPECT_EQ(filled.At(31, 15), filled.At(0, 0));

    EXPECT_EQ(FillGraph(part, 90, 80, 70, 255), 0);
    TEXELS texels = ReadGraph(plain);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 32; x++) {
            bool inside = x >= 8 && x < 18 && y >= 4 && y < 10;
            RGBA wanted = inside ? RGBA{90, 80, 70, 255} : Pattern(x, y);
            ASSERT_EQ(texels.At(x, y), wanted) << x << ", " << y;
        }
    }
    EXPECT_EQ(FillGraph(-1, 0, 0, 0, 0), -1);
    EXPECT_EQ(FillGraph(plain, 1, 2, 3, 255), 0);
    texels = ReadGraph(plain);
    EXPECT_EQ(texels.At(0, 0), (RGBA{1, 2, 3, 255}));
    EXPECT_EQ(texels.At(31, 15), (RGBA{1, 2, 3, 255}));
}

// A lock hands out pixels in memory and the unlock puts them into the texture, so the texture is
// read back after each unlock. The first lock reads before it writes; the second replaces
// everything.
TEST_F(GraphTexture, LockedPixelsGoBackIntoTheGraphOnUnlock)
{
    int graph = MakePatternGraph(20, 10);
    ASSERT_GE(graph, 0);
    LOCKED lock;
    ASSERT_EQ(LockGraphPixels(graph, &lock.Pitch, &lock.Pixels, &lock.Format, 0), 0);
    ASSERT_NE(lock.Format, nullptr);
    // Rows are packed to the graph's own width, even where its texture is wider.
    EXPECT_EQ(lock.Pitch, 20 * lock.Format->PixelByte);
    // A graph that is already locked refuses a second lock. The null pointers leave the fields of
    // the open lock as they were, since they are used again below.
    EXPECT_EQ(LockGraphPixels(graph, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(lock.Read(7, 3), Pattern(7, 3));
    lock.Write(19, 9, 1, 2, 3);
    ASSERT_EQ(UnlockGraphPixels(graph), 0);
    TEXELS texels = ReadGraph(graph);
    EXPECT_EQ(texels.At(19, 9), (RGBA{1, 2, 3, 255}));
    // One pixel was written and its neighbour must have survived, so the unlock returns the pixels
    // read at the lock along with the changed one.
    EXPECT_EQ(texels.At(18, 9), Pattern(18, 9));

    // Write-only: every pixel written, none read first.
    ASSERT_EQ(LockGraphPixels(graph, &lock.Pitch, &lock.Pixels, &lock.Format, 1), 0);
    for (int y = 0; y < 10; y++) {
        for (int x = 0; x < 20; x++) lock.Write(x, y, 9, 8, 7);
    }
    ASSERT_EQ(UnlockGraphPixels(graph), 0);
    texels = ReadGraph(graph);
    EXPECT_EQ(texels.At(0, 0), (RGBA{9, 8, 7, 255}));
    EXPECT_EQ(texels.At(19, 9), (RGBA{9, 8, 7, 255}));
    EXPECT_EQ(LockGraphPixels(-2, &lock.Pitch, &lock.Pixels, &lock.Format, 0), -1);
}

// A part of a larger image locks at its own place in that image, and its unlock writes only there.
TEST_F(GraphTexture, APartsLockedPixelsGoBackToItsOwnPlace)
{
    int plain = MakePatternGraph(32, 16);
    int part = CreateSubGraph(8, 4, 10, 6, plain);
    ASSERT_GE(plain, 0);
    ASSERT_GE(part, 0);
    LOCKED lock;
    ASSERT_EQ(LockGraphPixels(part, &lock.Pitch, &lock.Pixels, &lock.Format, 0), 0);
    ASSERT_NE(lock.Format, nullptr);
    // The pitch follows the part's 10 columns and not the parent's 32, so pixel (2, 1) of the lock
    // is parent pixel (8 + 2, 4 + 1) = (10, 5).
    ASSERT_EQ(lock.Pitch, 10 * lock.Format->PixelByte);
    EXPECT_EQ(lock.Read(2, 1), Pattern(10, 5));
    for (int y = 0; y < 6; y++) {
        for (int x = 0; x < 10; x++) lock.Write(x, y, 5, 6, 7);
    }
    ASSERT_EQ(UnlockGraphPixels(part), 0);
    TEXELS texels = ReadGraph(plain);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 32; x++) {
            bool inside = x >= 8 && x < 18 && y >= 4 && y < 10;
            RGBA wanted = inside ? RGBA{5, 6, 7, 255} : Pattern(x, y);
            ASSERT_EQ(texels.At(x, y), wanted) << x << ", " << y;
        }
    }
}

// The loading thread makes a graph and a render target while this thread serves it. All checking
// of textures and views happens here after the job has ended.
TEST_F(GraphTexture, GraphsMadeOnALoaderThreadGetTheirTextures)
{
    std::atomic<int> graph{-1};
    std::atomic<int> target{-1};
    std::atomic<bool> finished{false};
    // The job is passed by address and captures the locals by reference, so they have to stay
    // alive until it ends; waiting for `finished` below is what ensures it.
    std::function<void()> body = [&graph, &target, &finished] {
        BASEIMAGE image = MakePattern(12, 6);
        graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 0, 1);
        BaseImage_Free(&image);
        target = MakeRenderTarget(8, 8, 0, 0, 1);
        // Set last, after both handles are stored, so once the main thread sees it the handles are
        // final. Setting it earlier would let the checks run on the initial -1.
        finished = true;
    };
    ASSERT_TRUE(QueueOnLoaderThread(&body));
    ASSERT_TRUE(ServeUntil(finished));
    ASSERT_GE(graph.load(), 0);
    TEXELS texels = ReadGraph(graph);
    ASSERT_GE(texels.Width, 12);
    EXPECT_EQ(texels.At(11, 5), Pattern(11, 5));
    EXPECT_EQ(texels.At(3, 2), Pattern(3, 2));
    // A render target made there has its views, cleared through the main thread.
    ASSERT_GE(target.load(), 0);
    GRAPH_TEXTURE_D3D11* t = FirstTexture(target);
    ASSERT_NE(t->TargetViews, nullptr);
    EXPECT_NE(t->TargetViews[0], nullptr);
    ASSERT_NE(t->DepthViews, nullptr);
    EXPECT_NE(t->DepthViews[0], nullptr);
    EXPECT_EQ(ReadGraph(target).At(7, 7), Stored(target, RGBA{0, 0, 0, 0}));
}

// Which depth view goes with a target: its own if it has one, the screen's if the sizes match,
// otherwise none. Direct3D 11 wants colour and depth views of one size, hence a 64 x 32 target
// without its own buffer gets nothing from the 640 x 480 screen.
TEST_F(GraphTexture, RenderTargetsBindTheirOwnTheScreensOrNoDepthBuffer)
{
    enum BOUND { OWN, SCREEN, NONE };
    struct CASE {
        int OwnDepth, Bits, Width, Height;
        BOUND Bound;
    };
    const CASE cases[] = {{1, 16, 64, 32, OWN}, {1, 24, 64, 32, OWN}, {0, 16, 640, 480, SCREEN}, {0, 16, 64, 32, NONE}};
    for (const CASE& c : cases) {
        SetRenderTargetDepthBuffer(c.OwnDepth);
        SetRenderTargetDepthBitDepth(c.Bits);
        int graph = MakeRenderTarget(c.Width, c.Height);
        // Both settings go back to the values the other tests count on before anything is
        // asserted, so a failure below cannot carry them into the next test.
        SetRenderTargetDepthBuffer(1);
        SetRenderTargetDepthBitDepth(16);
        ASSERT_GE(graph, 0);
        GRAPH_TEXTURE_D3D11* t = FirstTexture(graph);
        EXPECT_EQ(t->DepthTexture != nullptr, c.OwnDepth == 1) << c.Bits;
        // Only a depth format other than D16 can be sampled.
        const int sampled = c.OwnDepth && c.Bits == 24 && D3D11Formats.Depth24.Texture != DXGI_FORMAT_D16_UNORM;
        EXPECT_EQ(t->DepthResourceView != nullptr, sampled == 1) << c.Bits;
        ASSERT_EQ(SetDrawTargetScreen(graph), 0);
        ID3D11DepthStencilView* wanted = c.Bound == OWN      ? t->DepthViews[0]
                                         : c.Bound == SCREEN ? D3D11Screen.DepthView
                                                             : nullptr;
        EXPECT_EQ(D3D11State.DepthView, wanted) << c.Width << " x " << c.Height;
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        // Returning to the screen has to bring its own depth view back, whatever the graph had
        // bound.
        EXPECT_EQ(D3D11State.DepthView, D3D11Screen.DepthView);
        EXPECT_EQ(DisposeGraph(graph, 0), 0);
    }
}

// A graph's depth buffer can be lent to another draw screen, but only at equal size. `target` is
// made without a buffer of its own so that what gets bound can be told apart.
TEST_F(GraphTexture, ADepthGraphServesDrawScreensOfItsOwnSize)
{
    SetRenderTargetDepthBuffer(0);
    int target = MakeRenderTarget(32, 16);
    SetRenderTargetDepthBuffer(1);
    int same = MakeRenderTarget(32, 16);
    int larger = MakeRenderTarget(64, 64);
    int screenSized = MakeRenderTarget(640, 480);
    for (int graph : {target, same, larger, screenSized}) ASSERT_GE(graph, 0);
    struct CASE {
        int DrawScreen, DepthGraph;
        ID3D11DepthStencilView* Wanted;
    };
    // A depth graph that does not fit is passed over, and the draw screen falls back to what it
    // has itself: nothing for `target`, the screen's own view for -2.
    const CASE cases[] = {{target, same, FirstTexture(same)->DepthViews[0]},
                          {target, larger, nullptr},
                          {-2, screenSized, FirstTexture(screenSized)->DepthViews[0]},
                          {-2, larger, D3D11Screen.DepthView}};
    for (const CASE& c : cases) {
        ASSERT_EQ(SetDrawTargetDepthBuffer(c.DepthGraph), 0);
        ASSERT_EQ(SetDrawTargetScreen(c.DrawScreen), 0);
        EXPECT_EQ(D3D11State.DepthView, c.Wanted) << c.DrawScreen << " with " << c.DepthGraph;
        // The targets must be bound even where the depth graph was passed over; a misfit may cost
        // the depth view but not the drawing.
        EXPECT_EQ(D3D11State.TargetsBound, 1);
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    }
    ASSERT_EQ(SetDrawTargetDepthBuffer(-2), 0);
    EXPECT_EQ(D3D11State.DepthView, D3D11Screen.DepthView);
}

// Replaces and then removes the depth buffer of the graph being drawn into. The bound view must
// follow both times, since the former one belongs to a buffer the graph has given up.
TEST_F(GraphTexture, ADepthBufferMadeAnewWhileDrawnIntoIsBoundAgain)
{
    int graph = MakeRenderTarget(32, 16);
    ASSERT_GE(graph, 0);
    ASSERT_EQ(SetDrawTargetScreen(graph), 0);
    ID3D11DepthStencilView* old = D3D11State.DepthView;
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(SetGraphDepthBuffer(graph, 1, 32), 0);
    GRAPH_TEXTURE_D3D11* t = FirstTexture(graph);
    // Compared with the graph's present view and not with `old`, because a new object may be given
    // the address of the released one.
    EXPECT_EQ(D3D11State.DepthView, t->DepthViews[0]);
    EXPECT_EQ(D3D11State.TargetsBound, 1);
    ASSERT_EQ(RenderBox(0, 0, 2, 2, Code(255, 255, 255), 1), 0);
    ASSERT_EQ(SetGraphDepthBuffer(graph, 0, -1), 0);
    EXPECT_EQ(t->DepthTexture, nullptr);
    EXPECT_EQ(D3D11State.DepthView, nullptr);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    EXPECT_EQ(ReadGraph(graph).At(1, 1), Stored(graph, RGBA{255, 255, 255, 255}));
    // The box covers columns 0 and 1, so column 2 must still hold the cleared value; changing the
    // depth buffer must not disturb the colours.
    EXPECT_EQ(ReadGraph(graph).At(2, 1), Stored(graph, RGBA{0, 0, 0, 0}));
}

// A read-back view covers the rectangle asked for inside the level's size; a rectangle that reaches
// past the level (or turns back on itself) gives no view, as the view would point past the copy.
TEST_F(GraphTexture, ReadBackViewsStayInsideTheLevel)
{
    D3D11_TEXTURE2D_DESC desc = {8, 8, 2, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                 D3D11_BIND_SHADER_RESOURCE, 0, 0};
    ID3D11Texture2D* texture = nullptr;
    ASSERT_GE(D3D11Device_CreateTexture2D(&desc, nullptr, &texture), 0);
    struct CASE {
        int Level;
        RECT Rect;
        int Result;
    };
    // Level 1 of the 8 x 8 texture is 4 x 4, so a rectangle valid for level 0 is refused there. An
    // empty rectangle, 3 to 3, is accepted with width 0, while one running from 5 back to 4 is
    // not.
    const CASE cases[] = {
        {0, {0, 0, 8, 8}, 0},   {1, {0, 0, 4, 4}, 0},   {1, {2, 1, 4, 3}, 0},  {0, {3, 3, 3, 5}, 0},
        {1, {0, 0, 8, 8}, -1},  {1, {0, 0, 5, 4}, -1},  {0, {-1, 0, 4, 4}, -1}, {0, {0, 0, 8, 9}, -1},
        {0, {5, 0, 4, 4}, -1},
    };
    for (const CASE& c : cases) {
        BASEIMAGE view = {};
        // Starts null so that a refusal can be seen to have left it alone. On success the view's
        // pixels belong to this copy, so it is released after the view has been looked at, once in
        // each round.
        ID3D11Texture2D* staging = nullptr;
        const int result = Graphics_D3D11_ReadBackTexture(texture, 0, c.Level, &c.Rect, &view, &staging);
        EXPECT_EQ(result, c.Result) << "level " << c.Level << " rect " << c.Rect.left << "," << c.Rect.top << ","
                                    << c.Rect.right << "," << c.Rect.bottom;
        if (result == 0) {
            EXPECT_EQ(view.Width, c.Rect.right - c.Rect.left);
            EXPECT_EQ(view.Height, c.Rect.bottom - c.Rect.top);
        } else {
            EXPECT_EQ(staging, nullptr);
        }
        Graphics_D3D11_ReleaseReadBackTexture(staging);
    }
    D3D11Texture2D_Release(texture);
}

// A depth graph larger than the render-target graph drawn into does not go with it (targets and depth are
// bound at one size only; a larger one would leave nothing bound): drawing reaches the graph.
TEST_F(GraphTexture, ADepthGraphLargerThanTheTargetLeavesTheTargetDrawn)
{
    int target = MakeRenderTarget(32, 16);
    int depth = MakeRenderTarget(64, 32);
    ASSERT_GE(target, 0);
    ASSERT_GE(depth, 0);
    ASSERT_EQ(SetGraphDepthBuffer(depth, 1, 32), 0);
    ASSERT_NE(FirstTexture(depth)->DepthViews, nullptr);
    ASSERT_EQ(SetDrawTargetScreen(target), 0);
    // The depth graph is chosen after the draw screen here, so the size rule has to hold when the
    // depth graph changes under a target that is already bound.
    ASSERT_EQ(SetDrawTargetDepthBuffer(depth), 0);
    EXPECT_NE(D3D11State.DepthView, FirstTexture(depth)->DepthViews[0]);
    ASSERT_EQ(RenderBox(0, 0, 2, 2, Code(255, 255, 255), 1), 0);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    ASSERT_EQ(SetDrawTargetDepthBuffer(-1), 0);
    EXPECT_EQ(ReadGraph(target).At(1, 1), Stored(target, RGBA{255, 255, 255, 255}));
    DisposeGraph(target, 0);
    DisposeGraph(depth, 0);
}

// A part of a render-target graph as draw screen reads its own pixels, at its place in the texture.
TEST_F(GraphTexture, APartAsDrawScreenReadsItsOwnPixels)
{
    int whole = MakeRenderTarget(64, 32);
    ASSERT_GE(whole, 0);
    ASSERT_EQ(SetDrawTargetScreen(whole), 0);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderBox(40, 8, 44, 12, Code(255, 255, 255), 1), 0);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    int part = CreateSubGraph(32, 0, 32, 32, whole);
    ASSERT_GE(part, 0);
    ASSERT_EQ(SetDrawTargetScreen(part), 0);
    // The part starts at column 32, so its pixel (9, 9) is (41, 9) of the whole, inside the box at
    // (40, 8)-(44, 12), and (1, 1) is (33, 1), outside it. The mask drops alpha, which is not
    // under test.
    EXPECT_EQ(static_cast<unsigned int>(GetScreenPixel(9, 9)) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(static_cast<unsigned int>(GetScreenPixel(1, 1)) & 0xFFFFFF, 0u);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    DisposeGraph(part, 0);
    DisposeGraph(whole, 0);
}

// Checks the views of a cube map, then draws into single levels and faces and reads each back
// through a screen lock. The level count and cube flag are settings for graphs made next, so each
// is reset right after its graph.
TEST_F(GraphTexture, MipLevelsAndCubeFacesAreDrawnAndReadOneByOne)
{
    SetRenderTargetMipLevels(3);
    int mipped = MakeRenderTarget(64, 32);
    SetRenderTargetMipLevels(1);
    SetCreateCubeMapFlag(1);
    int cube = MakeRenderTarget(16, 16, 4);
    SetCreateCubeMapFlag(0);
    ASSERT_GE(mipped, 0);
    ASSERT_GE(cube, 0);
    GRAPH_TEXTURE_D3D11* t = FirstTexture(cube);
    // Four samples were asked for, yet a cube map gets no multisampled twin; its faces are drawn
    // into directly.
    EXPECT_EQ(t->MultiSampleTexture, nullptr);
    D3D11_SHADER_RESOURCE_VIEW_DESC resource = {};
    t->ResourceView->GetDesc(&resource);
    EXPECT_EQ(resource.ViewDimension, D3D11_SRV_DIMENSION_TEXTURECUBE);
    for (int face = 0; face < 6; face++) {
        D3D11_RENDER_TARGET_VIEW_DESC view = {};
        ASSERT_NE(t->TargetViews[face], nullptr);
        t->TargetViews[face]->GetDesc(&view);
        EXPECT_EQ(view.ViewDimension, D3D11_RTV_DIMENSION_TEXTURE2DARRAY);
        // Each face has a view of exactly one array slice, so drawing into one face cannot reach
        // the others.
        EXPECT_EQ(view.Texture2DArray.FirstArraySlice, static_cast<UINT>(face));
        EXPECT_EQ(view.Texture2DArray.ArraySize, 1u);
    }
    struct CASE {
        int Graph, Surface, Level, Width, Height;
    };
    const CASE cases[] = {{mipped, 0, 1, 32, 16}, {mipped, 0, 2, 16, 8}, {cube, 3, 0, 16, 16}};
    for (const CASE& c : cases) {
        ASSERT_EQ(BindShaderRenderTarget(0, c.Graph, c.Surface, c.Level), 0);
        // The draw area takes the size of the bound level: 64 x 32 halves to 32 x 16 at level 1
        // and to 16 x 8 at level 2.
        EXPECT_EQ(GraphicsDrawState.DrawTargetWidth, c.Width);
        SetClearColor(0, 0, 0, 255);
        ClearDrawTarget(nullptr);
        // The box sits in the last four columns and two rows. Were the area still sized for level
        // 0 or the wrong level read, the corner pixel would not be white; column Width - 5, just
        // left of the box, must stay black.
        ASSERT_EQ(RenderBox(c.Width - 4, c.Height - 2, c.Width, c.Height, Code(255, 255, 255), 1), 0);
        const RECT whole = {0, 0, c.Width, c.Height};
        BASEIMAGE view = {};
        ASSERT_EQ(Graphics_LockScreenPixels(&whole, &view, c.Graph, c.Surface, c.Level, 1, 0), 0);
        EXPECT_EQ(view.Width, c.Width);
        EXPECT_EQ(view.Height, c.Height);
        int r = 0, g = 0, b = 0, a = 0;
        BaseImage_GetPixelRGBA(&view, c.Width - 1, c.Height - 1, &r, &g, &b, &a);
        EXPECT_EQ((RGBA{r, g, b, 255}), (RGBA{255, 255, 255, 255})) << c.Surface << " / " << c.Level;
        BaseImage_GetPixelRGBA(&view, c.Width - 5, c.Height - 1, &r, &g, &b, &a);
        EXPECT_EQ((RGBA{r, g, b, 255}), (RGBA{0, 0, 0, 255})) << c.Surface << " / " << c.Level;
        // The view is read before this call, and the next round can lock again because of it.
        Graphics_UnlockScreenPixels();
    }
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    // Level 1 is 32 wide, so 33 columns reach past it although level 0 would hold them. A refused
    // lock is not followed by an unlock.
    const RECT outside = {0, 0, 33, 16};
    BASEIMAGE view = {};
    EXPECT_EQ(Graphics_LockScreenPixels(&outside, &view, mipped, 0, 1, 1, 0), -1);
}

// Making a graph's objects again keeps every object it has, except a render target's depth buffer,
// which is made anew (the old one is held here so that the new one cannot take its address).
TEST_F(GraphTexture, MakingTheObjectsAgainKeepsThemAllButTheDepthBuffer)
{
    int plain = MakePatternGraph(8, 8);
    int target = MakeRenderTarget(16, 16);
    ASSERT_GE(plain, 0);
    ASSERT_GE(target, 0);
    for (int graph : {plain, target}) {
        GRAPH_SHARED_IMAGE* image = Graphics_GetGraphRecord(graph, 0)->SharedImage;
        GRAPH_TEXTURE_D3D11* t = FirstTexture(graph);
        // Copies the pointers, not the objects. TargetViews points to an array that could be
        // refilled in place, so its first view is saved separately and compared as well.
        const GRAPH_TEXTURE_D3D11 before = *t;
        ID3D11RenderTargetView* targetView = t->TargetViews != nullptr ? t->TargetViews[0] : nullptr;
        EXPECT_EQ(t->DepthTexture != nullptr, graph == target);
        if (before.DepthTexture != nullptr) before.DepthTexture->AddRef();
        ASSERT_EQ(Graphics_D3D11_CreateGraphImageTexture(image, 0), 0) << graph;
        EXPECT_EQ(t->Texture, before.Texture);
        EXPECT_EQ(t->MultiSampleTexture, before.MultiSampleTexture);
        EXPECT_EQ(t->ResourceView, before.ResourceView);
        EXPECT_EQ(t->TargetViews, before.TargetViews);
        if (targetView != nullptr) {
            EXPECT_EQ(t->TargetViews[0], targetView);
        }
        if (before.DepthTexture != nullptr) {
            EXPECT_NE(t->DepthTexture, nullptr);
            EXPECT_NE(t->DepthTexture, before.DepthTexture) << "the depth buffer is made anew";
            // Gives back the reference taken above. Without it the old depth buffer would stay
            // alive and upset tests that count live objects.
            before.DepthTexture->Release();
        }
    }
    EXPECT_EQ(DisposeGraph(plain, 0), 0);
    EXPECT_EQ(DisposeGraph(target, 0), 0);
}

// A multisampled render target on a single-sampled screen draws into its multisampled twin, samples its
// plain texture and needs a depth buffer of its own sampling even when none was asked for.
TEST_F(GraphTexture, AMultisampledTargetDrawsIntoItsTwinWithADepthBufferOfItsSampling)
{
    // The test rests on this: with a multisampled screen, the screen's depth buffer might match
    // the target and the reasons below would not hold.
    ASSERT_LE(GraphicsState.MultiSampleCount, 1);
    SetRenderTargetDepthBuffer(0);
    int graph = MakeRenderTarget(24, 8, 4);
    SetRenderTargetDepthBuffer(1);
    ASSERT_GE(graph, 0);
    GRAPH_TEXTURE_D3D11* t = FirstTexture(graph);
    ASSERT_NE(t->MultiSampleTexture, nullptr);
    D3D11_TEXTURE2D_DESC twin = {}, plain = {};
    t->MultiSampleTexture->GetDesc(&twin);
    t->Texture->GetDesc(&plain);
    EXPECT_GT(twin.SampleDesc.Count, 1u);
    EXPECT_EQ(plain.SampleDesc.Count, 1u);
    ID3D11Resource* drawn = nullptr;
    // GetResource adds a reference, so the result is released once compared; the same goes for
    // `sampled` below.
    t->TargetViews[0]->GetResource(&drawn);
    EXPECT_EQ(drawn, static_cast<ID3D11Resource*>(t->MultiSampleTexture));
    drawn->Release();
    D3D11_RENDER_TARGET_VIEW_DESC view = {};
    t->TargetViews[0]->GetDesc(&view);
    EXPECT_EQ(view.ViewDimension, D3D11_RTV_DIMENSION_TEXTURE2DMS);
    ID3D11Resource* sampled = nullptr;
    t->ResourceView->GetResource(&sampled);
    EXPECT_EQ(sampled, static_cast<ID3D11Resource*>(t->Texture));
    sampled->Release();
    ASSERT_NE(t->DepthTexture, nullptr) << "the screen's single-sampled buffer cannot serve it";
    D3D11_TEXTURE2D_DESC depth = {};
    t->DepthTexture->GetDesc(&depth);
    // Compared with the twin's actual count and not with 4. Direct3D 11 needs the same sampling in
    // colour and depth for the two to be bound together.
    EXPECT_EQ(depth.SampleDesc.Count, twin.SampleDesc.Count);
    D3D11_DEPTH_STENCIL_VIEW_DESC depthView = {};
    t->DepthViews[0]->GetDesc(&depthView);
    EXPECT_EQ(depthView.ViewDimension, D3D11_DSV_DIMENSION_TEXTURE2DMS);
    EXPECT_EQ(DisposeGraph(graph, 0), 0);
}

// Only a render target is cleared by the device: a plain graph is left to the graphics core's upload.
TEST_F(GraphTexture, TheDeviceFillLeavesAPlainGraphAlone)
{
    int graph = MakePatternGraph(8, 8);
    ASSERT_GE(graph, 0);
    const TEXELS before = ReadGraph(graph);
    // Called directly, past FillGraph, to see the device's answer by itself: 2 is neither success
    // nor the -1 of a failure, and the pixels must be unchanged.
    EXPECT_EQ(Graphics_D3D11_FillGraphColor(Graphics_GetGraphRecord(graph, 0), 10, 20, 30, 255), 2);
    const TEXELS after = ReadGraph(graph);
    // Two failed reads would both be empty and compare equal, so the width is asserted before the
    // comparison below can mean anything.
    ASSERT_EQ(after.Width, 8);
    EXPECT_TRUE(after.Pixels == before.Pixels);
    EXPECT_EQ(after.At(3, 5), Stored(graph, Pattern(3, 5)));
}

TEST_F(GraphTexture, MultiSampleQualityIsAskedOfTheDefaultRenderTargetFormat)
{
    EXPECT_EQ(Graphics_D3D11_GetMultiSampleQuality(1), 0);
    EXPECT_EQ(Graphics_D3D11_GetMultiSampleQuality(-1), -1) << "no count of samples";
    int atSixteen = Graphics_D3D11_GetMultiSampleQuality(16);
    // What the device answers for 16 samples varies, so no number is expected; a request for 64
    // must merely give the same answer.
    EXPECT_EQ(Graphics_D3D11_GetMultiSampleQuality(64), atSixteen);
    EXPECT_GE(Graphics_D3D11_GetMultiSampleQuality(4), 0);
}

TEST_F(GraphTexture, ANewDeviceGivesEveryGraphItsObjectsAgain)
{
    int plain = MakePatternGraph(20, 20);
    int target = MakeRenderTarget(16, 16);
    ASSERT_GE(plain, 0);
    ASSERT_GE(target, 0);
    // Counted after a present, which makes the virtual screen, so that both counts hold it.
    PresentScreen();
    const int before = TotalLiveObjects();
    // The handles stay valid while the objects behind them are replaced, so FirstTexture is asked
    // again below and no pointer is kept across this call.
    ASSERT_EQ(Graphics_Platform_RecreateDevice(0, 0, 0, 0, 0), 0);
    PresentScreen();
    // Equality works both ways: a higher count would mean old objects were left alive, a lower one
    // that some were not made again.
    EXPECT_EQ(TotalLiveObjects(), before);
    for (int graph : {plain, target}) {
        GRAPH_TEXTURE_D3D11* t = FirstTexture(graph);
        EXPECT_NE(t->Texture, nullptr);
        EXPECT_NE(t->ResourceView, nullptr);
    }
    ASSERT_NE(FirstTexture(target)->TargetViews, nullptr);
    // The new objects work: the render target is drawn into and the plain graph takes an upload.
    ASSERT_EQ(SetDrawTargetScreen(target), 0);
    SetClearColor(0, 0, 0, 255);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderBox(0, 0, 8, 8, Code(255, 255, 255), 1), 0);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    EXPECT_EQ(ReadGraph(target).At(7, 7), Stored(target, RGBA{255, 255, 255, 255}));
    EXPECT_EQ(FillGraph(plain, 40, 80, 120, 255), 0);
    EXPECT_EQ(ReadGraph(plain).At(19, 19), (RGBA{40, 80, 120, 255}));
}

// Compares the count of live device objects before and after a plain graph, a render target, a
// multisampled one and a part of the first have come and gone.
TEST_F(GraphTexture, DeletingGraphsReleasesEveryDeviceObject)
{
    int before = TotalLiveObjects();
    int graphs[] = {MakePatternGraph(30, 30), MakeRenderTarget(16, 16), MakeRenderTarget(24, 8, 4)};
    for (int graph : graphs) ASSERT_GE(graph, 0);
    int sub = CreateSubGraph(2, 2, 4, 4, graphs[0]);
    ASSERT_GE(sub, 0);
    EXPECT_GT(TotalLiveObjects(), before);
    // The second graph is the draw screen, with a box just drawn, when it is deleted, so objects
    // still bound for drawing must be let go as well.
    ASSERT_EQ(SetDrawTargetScreen(graphs[1]), 0);
    ASSERT_EQ(RenderBox(0, 0, 4, 4, Code(1, 2, 3), 1), 0);
    for (int graph : graphs) EXPECT_EQ(DisposeGraph(graph, 0), 0);
    // The part goes after the graph it was cut from, so the objects of their common image have to
    // be gone once the last of the two is deleted. The count is therefore taken after both.
    EXPECT_EQ(DisposeGraph(sub, 0), 0);
    // Deleting the graph being drawn into does not leave its old handle as the draw screen; -4 is
    // reported instead.
    EXPECT_EQ(GetDrawTargetScreen(), -4);
    EXPECT_EQ(TotalLiveObjects(), before);
}

} // namespace HarvoTest
