// Reading pixels back on Direct3D 9: graph locks gathered tile by tile and
// written back, render-target graphs and screen pixels through pooled
// system-memory surfaces, and the pools themselves (reuse by key, the limit
// per key, eviction, expiry, device re-creation).
#include "HvD3D9TestSupport.h"

#include "HvBaseImage.h"
#include "HvClock.h"
#include "HvGraphicsD3D9Pool.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPixel.h"
#include "HvTestEntries.h"
#include "HvTestGraphs.h"

#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Every texel differs: (x * 8, y * 11, (x + y) * 5, 255).
uint32_t Texel(int x, int y)
{
    return 0xFF000000u | static_cast<uint32_t>(x * 8 & 255) << 16 | static_cast<uint32_t>(y * 11 & 255) << 8 |
           static_cast<uint32_t>((x + y) * 5 & 255);
}

int MakeTexelGraph(int width, int height)
{
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(width, height, &image) < 0) return -1;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t t = Texel(x, y);
            BaseImage_SetPixelRGBA(&image, x, y, t >> 16 & 255, t >> 8 & 255, t & 255, 255);
        }
    }
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    BaseImage_Free(&image);
    return graph;
}

// The locked image as 32-bit A8R8G8B8 words; empty when the lock fails or has another format.
std::vector<uint32_t> LockedWords(int graph, int width, int height, int writeOnly, void** pixels = nullptr)
{
    int pitch = 0;
    void* bits = nullptr;
    const COLOR_FORMAT_DESC* format = nullptr;
    if (LockGraphPixels(graph, &pitch, &bits, &format, writeOnly) != 0) return {};
    std::vector<uint32_t> words;
    if (bits != nullptr && format != nullptr && format->PixelByte == 4 && format->RedMask == 0x00FF0000u &&
        format->BlueMask == 0x000000FFu && pitch == width * 4) {
        words.resize(static_cast<size_t>(width) * height);
        std::memcpy(words.data(), bits, words.size() * 4);
    }
    if (pixels != nullptr) *pixels = bits;
    return words;
}

int ValidSurfaceEntries(int width, int height)
{
    int n = 0;
    for (const auto& e : D3D9SysMemSurfaces.Entries) n += e.Valid && e.Width == width && e.Height == height;
    return n;
}

} // namespace

// A graph of several tiles comes back whole at the graph's pitch; what is written into the lock image
// reaches the textures, with a read-write lock and with a write-only one.
TEST_F(D3D9Device, GraphLockGathersEveryTileAndTheUnlockWritesItBack)
{
    const int w = 30, h = 21;
    SetMaxTextureSize(16);
    int graph = MakeTexelGraph(w, h);
    SetMaxTextureSize(0);
    ASSERT_GE(graph, 0);
    ASSERT_GT(Graphics_GetGraphRecord(graph, 0)->DrawInfoCount, 1);

    void* pixels = nullptr;
    std::vector<uint32_t> words = LockedWords(graph, w, h, 0, &pixels);
    ASSERT_EQ(words.size(), static_cast<size_t>(w * h));
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) ASSERT_EQ(words[y * w + x] & 0xFFFFFF, Texel(x, y) & 0xFFFFFF) << x << ", " << y;
    }
    uint32_t* image = static_cast<uint32_t*>(pixels);
    for (int i = 0; i < w * h; i++) image[i] = ~image[i] | 0xFF000000u;
    ASSERT_EQ(UnlockGraphPixels(graph), 0);
    EXPECT_EQ(UnlockGraphPixels(graph), -1) << "not locked any more";

    words = LockedWords(graph, w, h, 0);
    ASSERT_EQ(words.size(), static_cast<size_t>(w * h));
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) ASSERT_EQ(words[y * w + x] & 0xFFFFFF, ~Texel(x, y) & 0xFFFFFF) << x << ", " << y;
    }
    ASSERT_EQ(UnlockGraphPixels(graph), 0);

    ASSERT_EQ(LockedWords(graph, w, h, 1, &pixels).size(), static_cast<size_t>(w * h));
    image = static_cast<uint32_t*>(pixels);
    for (int i = 0; i < w * h; i++) image[i] = 0xFF123456u + static_cast<uint32_t>(i % 7);
    ASSERT_EQ(UnlockGraphPixels(graph), 0);
    words = LockedWords(graph, w, h, 0);
    ASSERT_EQ(words.size(), static_cast<size_t>(w * h));
    for (int i = 0; i < w * h; i++) ASSERT_EQ(words[i] & 0xFFFFFF, 0x123456u + static_cast<uint32_t>(i % 7)) << i;
    ASSERT_EQ(UnlockGraphPixels(graph), 0);

    // The pixels also draw: the graph at (40, 50) shows the written texels.
    ASSERT_EQ(RenderGraph(40, 50, graph, 0), 0);
    int width = 0;
    std::vector<PIXEL> screen = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(screen.empty());
    for (int i : {0, 17, w * h - 1}) {
        uint32_t v = 0x123456u + static_cast<uint32_t>(i % 7);
        EXPECT_TRUE(Near(At(screen, width, 40 + i % w, 50 + i / w), v >> 16 & 255, v >> 8 & 255, v & 255, 0)) << i;
    }
    DisposeGraph(graph);
}

// A part of a larger image across several tiles locks at its own place in that image, and its unlock
// writes only there.
TEST_F(D3D9Device, APartsLockedPixelsGoBackToItsOwnPlace)
{
    const int w = 30, h = 21, px = 5, py = 3, pw = 20, ph = 12;
    SetMaxTextureSize(16);
    int graph = MakeTexelGraph(w, h);
    SetMaxTextureSize(0);
    ASSERT_GE(graph, 0);
    int part = CreateSubGraph(px, py, pw, ph, graph);
    ASSERT_GE(part, 0);
    ASSERT_GT(Graphics_GetGraphRecord(part, 0)->DrawInfoCount, 1);

    void* pixels = nullptr;
    std::vector<uint32_t> words = LockedWords(part, pw, ph, 0, &pixels);
    ASSERT_EQ(words.size(), static_cast<size_t>(pw * ph));
    for (int i = 0; i < pw * ph; i++) ASSERT_EQ(words[i] & 0xFFFFFF, Texel(px + i % pw, py + i / pw) & 0xFFFFFF) << i;
    uint32_t* image = static_cast<uint32_t*>(pixels);
    for (int i = 0; i < pw * ph; i++) image[i] = 0xFF050607u;
    ASSERT_EQ(UnlockGraphPixels(part), 0);

    words = LockedWords(graph, w, h, 0);
    ASSERT_EQ(words.size(), static_cast<size_t>(w * h));
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const bool inside = x >= px && x < px + pw && y >= py && y < py + ph;
            ASSERT_EQ(words[y * w + x] & 0xFFFFFF, inside ? 0x050607u : Texel(x, y) & 0xFFFFFF) << x << ", " << y;
        }
    }
    ASSERT_EQ(UnlockGraphPixels(graph), 0);
    DisposeGraph(part);
    DisposeGraph(graph);
}

// The plain device takes the same copies through a render-target surface.
TEST(D3D9ReadBack, APlainDeviceLocksAGraphToo)
{
    StartOnD3D9(1);
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(Direct3D9_IsEx(), 0);
    const int w = 9, h = 7;
    int graph = MakeTexelGraph(w, h);
    ASSERT_GE(graph, 0);
    std::vector<uint32_t> words = LockedWords(graph, w, h, 0);
    ASSERT_EQ(words.size(), static_cast<size_t>(w * h));
    for (int i = 0; i < w * h; i++) EXPECT_EQ(words[i] & 0xFFFFFF, Texel(i % w, i / w) & 0xFFFFFF) << i;
    EXPECT_EQ(UnlockGraphPixels(graph), 0);
    DisposeGraph(graph);
    EXPECT_EQ(EndLibrary(), 0);
    RestoreD3D11Choice();
}

TEST_F(D3D9Device, RenderTargetGraphsAndScreenPixelsReadWhatWasDrawn)
{
    const int w = 20, h = 12;
    int target = MakeRenderTarget(w, h);
    ASSERT_GE(target, 0);
    ASSERT_EQ(SetDrawTargetScreen(target), 0);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderBox(2, 3, 9, 8, MakeColorCode(10, 200, 30), 1), 0);
    ASSERT_EQ(SetDrawTargetScreen(DRAW_SCREEN_BACK), 0);
    std::vector<uint32_t> words = LockedWords(target, w, h, 0);
    ASSERT_EQ(words.size(), static_cast<size_t>(w * h));
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            bool inside = x >= 2 && x < 9 && y >= 3 && y < 8;
            ASSERT_EQ(words[y * w + x] & 0xFFFFFF, inside ? 0x0AC81Eu : 0u) << x << ", " << y;
        }
    }
    ASSERT_EQ(UnlockGraphPixels(target), 0);
    DisposeGraph(target);

    Graphics_D3D9_FreeSysMemPools();
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderBox(100, 60, 140, 90, MakeColorCode(250, 128, 5), 1), 0);
    const int points[][2] = {{100, 60}, {139, 89}, {99, 60}, {140, 75}, {120, 91}};
    for (const auto& p : points) {
        bool inside = p[0] >= 100 && p[0] < 140 && p[1] >= 60 && p[1] < 90;
        EXPECT_EQ(static_cast<uint32_t>(GetScreenPixel(p[0], p[1])), inside ? 0xFFFA8005u : 0xFF000000u)
            << p[0] << ", " << p[1];
    }
    EXPECT_EQ(ValidSurfaceEntries(1, 1), 1) << "every pixel read borrows the same pooled surface";
    for (const auto& e : D3D9SysMemSurfaces.Entries) EXPECT_FALSE(e.Valid && e.InUse);

    const RECT rect = {98, 58, 103, 62};
    BASEIMAGE view = {};
    ASSERT_EQ(Graphics_LockScreenPixels(&rect, &view, -1, -1, -1, 1, 0), 0);
    ASSERT_EQ(view.Width, 5);
    ASSERT_EQ(view.Height, 4);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 5; x++) {
            uint32_t v;
            std::memcpy(&v, static_cast<const uint8_t*>(view.GraphData) + y * view.Pitch + x * 4, 4);
            EXPECT_EQ(v & 0xFFFFFF, x >= 2 && y >= 2 ? 0xFA8005u : 0u) << x << ", " << y;
        }
    }
    EXPECT_EQ(Graphics_UnlockScreenPixels(), 0);
    const RECT outside = {630, 470, 700, 500};
    EXPECT_EQ(Graphics_LockScreenPixels(&outside, &view, -1, -1, -1, 1, 0), -1);
}

TEST_F(D3D9Device, SystemMemoryPoolsReuseByKeyAndLimitEachKey)
{
    Graphics_D3D9_FreeSysMemPools();
    ASSERT_EQ(D3D9SysMemSurfaces.Count, 0);
    int a = Graphics_D3D9_AcquireSysMemSurface(8, 8, D3DFMT_A8R8G8B8, 0);
    int b = Graphics_D3D9_AcquireSysMemSurface(8, 8, D3DFMT_A8R8G8B8, 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    IDirect3DSurface9* surface = Graphics_D3D9_SysMemSurface(a);
    ASSERT_NE(surface, nullptr);
    D3DSURFACE_DESC desc = {};
    Direct3DSurface9_GetDesc(surface, &desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(Graphics_D3D9_ReleaseSysMemSurface(a, 0), 0);
    EXPECT_EQ(Graphics_D3D9_AcquireSysMemSurface(8, 8, D3DFMT_A8R8G8B8, 0), a);
    EXPECT_EQ(D3D9SysMemSurfaces.Entries[a].UseCount, 2u);
    EXPECT_NE(Graphics_D3D9_AcquireSysMemSurface(8, 8, D3DFMT_X8R8G8B8, 0), a) << "another format is another key";

    std::vector<int> held = {a, b};
    for (int i = 2; i < D3D9_SYSMEM_SAME_KEY_LIMIT; i++) held.push_back(Graphics_D3D9_AcquireSysMemSurface(8, 8, D3DFMT_A8R8G8B8, 0));
    for (int entry : held) ASSERT_GE(entry, 0);
    EXPECT_EQ(Graphics_D3D9_AcquireSysMemSurface(8, 8, D3DFMT_A8R8G8B8, 0), -1) << "a 17th of one key";
    EXPECT_GE(Graphics_D3D9_AcquireSysMemSurface(8, 9, D3DFMT_A8R8G8B8, 0), 0);
    for (int entry : held) Graphics_D3D9_ReleaseSysMemSurface(entry, 0);
    EXPECT_EQ(Graphics_D3D9_ReleaseSysMemSurface(-1, 0), 0);
    EXPECT_EQ(Graphics_D3D9_ReleaseSysMemSurface(D3D9_SYSMEM_POOL_ENTRIES, 0), 0);
    EXPECT_EQ(Graphics_D3D9_SysMemSurface(D3D9_SYSMEM_POOL_ENTRIES - 1), nullptr);

    // Textures, 2D and cube, keyed apart.
    int flat = Graphics_D3D9_AcquireSysMemTexture(0, 16, 16, 1, D3DFMT_A8R8G8B8, 0);
    int cube = Graphics_D3D9_AcquireSysMemTexture(1, 16, 16, 1, D3DFMT_A8R8G8B8, 0);
    ASSERT_GE(flat, 0);
    ASSERT_GE(cube, 0);
    EXPECT_NE(flat, cube);
    ASSERT_NE(Graphics_D3D9_SysMemTexture(cube), nullptr);
    EXPECT_EQ(Graphics_D3D9_SysMemTexture(flat)->GetType(), D3DRTYPE_TEXTURE);
    EXPECT_EQ(Graphics_D3D9_SysMemTexture(cube)->GetType(), D3DRTYPE_CUBETEXTURE);
    Graphics_D3D9_ReleaseSysMemTexture(flat, 0);
    EXPECT_EQ(Graphics_D3D9_AcquireSysMemTexture(0, 16, 16, 1, D3DFMT_A8R8G8B8, 0), flat);
    Graphics_D3D9_ReleaseSysMemTexture(flat, 0);
    Graphics_D3D9_ReleaseSysMemTexture(cube, 0);

    // A device re-creation keeps the entries and gives them new objects.
    const int kept = D3D9SysMemSurfaces.Count;
    int width = 0, height = 0;
    GetMainScreenSize(&width, &height);
    ASSERT_EQ(Graphics_Platform_RecreateDevice(1, width, height, 32, 0), 0);
    EXPECT_EQ(D3D9SysMemSurfaces.Count, kept);
    EXPECT_NE(Graphics_D3D9_SysMemSurface(a), nullptr);
    EXPECT_NE(Graphics_D3D9_SysMemTexture(cube), nullptr);
    EXPECT_EQ(Graphics_D3D9_AcquireSysMemSurface(8, 8, D3DFMT_A8R8G8B8, 0), a);
    Graphics_D3D9_ReleaseSysMemSurface(a, 0);
}

// Entries given back 2000 ms ago go with the expiry, younger ones stay; a full pool evicts the free entry
// used least (the later one on a tie) and fails only with every entry in use.
TEST_F(D3D9Device, SystemMemoryPoolsExpireAndEvict)
{
    Graphics_D3D9_FreeSysMemPools();
    int old = Graphics_D3D9_AcquireSysMemSurface(4, 4, D3DFMT_A8R8G8B8, 0);
    int young = Graphics_D3D9_AcquireSysMemSurface(4, 5, D3DFMT_A8R8G8B8, 0);
    int busy = Graphics_D3D9_AcquireSysMemSurface(4, 6, D3DFMT_A8R8G8B8, 0);
    Graphics_D3D9_ReleaseSysMemSurface(old, 0);
    Graphics_D3D9_ReleaseSysMemSurface(young, 0);
    const int now = System_GetMillisecondClock();
    D3D9SysMemSurfaces.Entries[old].ReleaseTime = now - D3D9_SYSMEM_EXPIRY_MS;
    D3D9SysMemSurfaces.Entries[young].ReleaseTime = now - D3D9_SYSMEM_EXPIRY_MS + 200;
    D3D9SysMemSurfaces.Entries[busy].ReleaseTime = now - 100000;
    EXPECT_EQ(Graphics_D3D9_ExpireSysMemSurfaces(), 0);
    EXPECT_FALSE(D3D9SysMemSurfaces.Entries[old].Valid);
    EXPECT_TRUE(D3D9SysMemSurfaces.Entries[young].Valid);
    EXPECT_TRUE(D3D9SysMemSurfaces.Entries[busy].Valid) << "in use";
    EXPECT_EQ(D3D9SysMemSurfaces.Count, 2);
    Graphics_D3D9_FreeSysMemPools();

    for (int i = 0; i < D3D9_SYSMEM_POOL_ENTRIES; i++) {
        ASSERT_EQ(Graphics_D3D9_AcquireSysMemSurface(i + 1, 1, D3DFMT_A8R8G8B8, 0), i);
        Graphics_D3D9_ReleaseSysMemSurface(i, 0);
        D3D9SysMemSurfaces.Entries[i].UseCount = i == 100 || i == 700 ? 1 : 3;
    }
    EXPECT_EQ(Graphics_D3D9_AcquireSysMemSurface(1, 2, D3DFMT_A8R8G8B8, 0), 700);
    EXPECT_EQ(D3D9SysMemSurfaces.Count, D3D9_SYSMEM_POOL_ENTRIES);
    EXPECT_EQ(D3D9SysMemSurfaces.Entries[700].Width, 1);
    EXPECT_EQ(D3D9SysMemSurfaces.Entries[700].Height, 2);
    for (auto& e : D3D9SysMemSurfaces.Entries) e.InUse = 1;
    EXPECT_EQ(Graphics_D3D9_AcquireSysMemSurface(1, 3, D3DFMT_A8R8G8B8, 0), -1) << "every entry in use";
    Graphics_D3D9_FreeSysMemPools();
    EXPECT_EQ(D3D9SysMemSurfaces.Count, 0);
}

// Pixels of float draw targets read as Direct3D 11 reads them: the channels a format lacks are 1.0, and
// the colour form cuts each channel to 0..255 rather than rounding it. The clear colour (100, 50, 200)
// stored in 16-bit floats lies just below 100 / 255 and 50 / 255: its colour form is 99 and 49. On the
// 9Ex device and the plain one.
TEST(D3D9ReadBack, FloatTargetsReadTheirMissingChannelsAsOne)
{
    struct CASE {
        const char* Name;
        int Format, Channels, Half;
    };
    const CASE cases[] = {{"R16F", 17, 1, 1}, {"G16R16F", 18, 2, 1}, {"R32F", 20, 1, 0}, {"G32R32F", 21, 2, 0}};
    for (int plain : {0, 1}) {
        SCOPED_TRACE(plain ? "plain" : "9Ex");
        StartOnD3D9(plain);
        ASSERT_EQ(StartLibrary(), 0);
        for (const CASE& c : cases) {
            SCOPED_TRACE(c.Name);
            ASSERT_EQ(SetRenderTargetSurfaceFormat(c.Format), 0);
            int target = MakeRenderTarget(8, 8);
            ASSERT_EQ(SetRenderTargetSurfaceFormat(0), 0);
            ASSERT_GE(target, 0);
            ASSERT_EQ(SetDrawTargetScreen(target), 0);
            SetClearColor(100, 50, 200, 25);
            ClearDrawTarget(nullptr);
            const FLOAT_COLOR f = GetScreenPixelColorF(3, 4);
            const uint32_t code = static_cast<uint32_t>(GetScreenPixel(3, 4));
            ASSERT_EQ(SetDrawTargetScreen(DRAW_SCREEN_BACK), 0);
            DisposeGraph(target);
            EXPECT_NEAR(f.r, 100.0f / 255.0f, 0.001f);
            EXPECT_NEAR(f.g, c.Channels >= 2 ? 50.0f / 255.0f : 1.0f, 0.001f);
            EXPECT_EQ(f.b, 1.0f);
            EXPECT_EQ(f.a, 1.0f);
            EXPECT_EQ(code & 0xFF0000FFu, 0xFF0000FFu) << std::hex << code;
            if (!c.Half) continue;
            EXPECT_EQ(code >> 16 & 255, 99u) << std::hex << code;
            EXPECT_EQ(code >> 8 & 255, c.Channels >= 2 ? 49u : 255u) << std::hex << code;
        }
        EXPECT_EQ(EndLibrary(), 0);
        RestoreD3D11Choice();
    }
}

// The colour form of a pixel read cuts each float channel to 0..255: at most 0 gives 0, at least 1.0 gives
// 255 (a float target can hold 1.5), values between are cut, not rounded; alpha is always 255.
TEST(D3D9ReadBack, TheColourFormOfAPixelSaturatesEachChannel)
{
    const struct {
        float Value;
        uint32_t Byte;
    } cases[] = {{-0.5f, 0}, {0.0f, 0}, {0.5f, 127}, {254.9f / 255.0f, 254}, {1.0f, 255}, {1.5f, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        const float red[4] = {c.Value, 0.0f, 0.0f, 0.0f}, green[4] = {0.0f, c.Value, 0.0f, 0.0f},
                    blue[4] = {0.0f, 0.0f, c.Value, 0.5f};
        EXPECT_EQ(static_cast<uint32_t>(Graphics_PixelColorCode(red)), 0xFF000000u | c.Byte << 16);
        EXPECT_EQ(static_cast<uint32_t>(Graphics_PixelColorCode(green)), 0xFF000000u | c.Byte << 8);
        EXPECT_EQ(static_cast<uint32_t>(Graphics_PixelColorCode(blue)), 0xFF000000u | c.Byte);
    }
}

// A pool object the device refuses is reported with its error code, size, format and the allocator's
// totals; the first failure of the process also lists the pool's entries, later ones do not.
TEST_F(D3D9Device, RefusedPoolSurfacesAreReportedAndThePoolListedOnce)
{
    D3D9_SYSMEM_SURFACE_ENTRY entry = {};
    entry.Width = 8;
    entry.Height = 4;
    entry.Format = static_cast<int32_t>(MAKEFOURCC('N', 'O', 'N', 'E'));
    const std::wstring first = CaptureLog([&] { EXPECT_EQ(Graphics_D3D9_CreateSysMemSurface(&entry), -1); });
    const std::wstring second = CaptureLog([&] { EXPECT_EQ(Graphics_D3D9_CreateSysMemSurface(&entry), -1); });
    const std::wstring line = L"メモリサーフェスの作成に失敗しました PosNo.1  エラーコード:0x";
    EXPECT_NE(first.find(line), std::wstring::npos) << first;
    EXPECT_NE(second.find(line), std::wstring::npos) << second;
    EXPECT_NE(second.find(L"SizeX:8 SizeY:4 Format:" + std::to_wstring(entry.Format) + L" 総メモリ確保数:"),
              std::wstring::npos)
        << second;
    EXPECT_EQ(second.find(L"PosNo.2"), std::wstring::npos) << "the pool is listed once per process";
    EXPECT_EQ(second.find(L"システムメモリ配置サーフェスの数"), std::wstring::npos);
}

// After a device is made anew, a free pool entry whose object cannot be made again is no longer lent out:
// a borrower would get an entry without a surface. One handed out keeps its place.
TEST_F(D3D9Device, PoolEntriesWithoutAnObjectAfterADeviceChangeAreNotLent)
{
    const D3DFORMAT none = static_cast<D3DFORMAT>(MAKEFOURCC('N', 'O', 'N', 'E'));
    const int free = Graphics_D3D9_AcquireSysMemSurface(8, 4, D3DFMT_A8R8G8B8, 0);
    const int lent = Graphics_D3D9_AcquireSysMemSurface(8, 2, D3DFMT_A8R8G8B8, 0);
    ASSERT_GE(free, 0);
    ASSERT_GE(lent, 0);
    ASSERT_EQ(Graphics_D3D9_ReleaseSysMemSurface(free, 0), 0);
    // Keys whose objects the device refuses, as a format the new device lacks would be.
    D3D9SysMemSurfaces.Entries[free].Format = static_cast<int32_t>(none);
    D3D9SysMemSurfaces.Entries[lent].Format = static_cast<int32_t>(none);
    CaptureLog([] {
        Graphics_D3D9_ReleaseSysMemObjects();
        Graphics_D3D9_RecreateSysMemObjects();
    });
    EXPECT_EQ(D3D9SysMemSurfaces.Entries[lent].Valid, 1);
    int again = -1;
    CaptureLog([&] { again = Graphics_D3D9_AcquireSysMemSurface(8, 4, none, 0); });
    if (again >= 0) EXPECT_NE(Graphics_D3D9_SysMemSurface(again), nullptr) << "entry " << again;
    EXPECT_EQ(Graphics_D3D9_ReleaseSysMemSurface(lent, 0), 0);
    Graphics_D3D9_FreeSysMemSurfaces(0);
}
