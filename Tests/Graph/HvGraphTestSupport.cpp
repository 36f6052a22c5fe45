/*
 * Swaps the Direct3D 11 function table for lambdas that log what they are given into one shared
 * Backend object under its mutex, so a test can inspect what reached the platform layer. The
 * library starts once per suite. Before a test the fixture saves the global graphics state, clears
 * the log, installs the recorders and sets fixed device limits. Afterwards it deletes the test's
 * graphs while the recorders still stand, and only then restores the saved state. The free
 * functions below build the images, graphs and files that tests feed in.
 */
#include "HvGraphTestSupport.h"

#include "Harvo.h"
#include "HvGraphicsD3D11.h"
#include "HvHandle.h"
#include "HvMemory.h"
#include "HvSystem.h"
#include "HvTestLibrary.h"
#include "Public/HarvoGraph.h"

#include <algorithm>
#include <cstring>

using namespace Harvo;

namespace HarvoTest {

RECORDING_BACKEND Backend;

// Takes Backend.Lock itself, and std::mutex is not recursive, so a caller must not hold that lock.
// Names match by exact content.
int CallCount(const char* name)
{
    std::lock_guard<std::mutex> guard(Backend.Lock);
    int count = 0;
    for (const std::string& call : Backend.Calls) count += call == name ? 1 : 0;
    return count;
}

namespace {

// The graphs the library had made before the test (its own, such as the default font's glyph cache):
// their textures are real, so they are left to EndLibrary and the real bodies, not deleted through the
// recorders, which would keep the textures and with them the device alive.
std::vector<int> LibraryGraphs;

// Filter for Handle_DeleteAll in TearDown: 1 marks a handle that was already in the snapshot taken
// by SetUp, 0 one that the test made.
int MadeBeforeTheTest(HANDLE_HEADER* block)
{
    return std::find(LibraryGraphs.begin(), LibraryGraphs.end(), block->Handle) != LibraryGraphs.end() ? 1 : 0;
}

// Locks on its own, so a recorder calls it before taking Backend.Lock for its other data; calling
// it with the lock held would lock the same mutex twice.
void Note(const char* name)
{
    std::lock_guard<std::mutex> guard(Backend.Lock);
    Backend.Calls.push_back(name);
}

void InstallRecorders(GRAPHICS_BACKEND_BODIES& bodies)
{
    // Resetting the whole table first means that no Direct3D 11 body from before stays reachable
    // through an entry that is not set below.
    bodies = GRAPHICS_BACKEND_BODIES{};
    bodies.CreateGraphImageTexture = [](GRAPH_SHARED_IMAGE*, int onWorker) {
        Note("CreateGraphImageTexture");
        std::lock_guard<std::mutex> guard(Backend.Lock);
        Backend.CreateOnWorker.push_back(onWorker);
        // The call is logged before the forced failure, so a test can count attempts that failed
        // as well.
        return Backend.FailCreate ? -1 : 0;
    };
    bodies.ReleaseGraphImageTexture = [](GRAPH_SHARED_IMAGE*) {
        Note("ReleaseGraphImageTexture");
        return 0;
    };
    // Answers from ExpandBlocks for colour and alpha alike, and leaves no entry in the call log.
    bodies.GetBaseImageConvFlags = [](GRAPH_SHARED_IMAGE*, int, int* colorFlag, int, int* alphaFlag) {
        if (colorFlag != nullptr) *colorFlag = Backend.ExpandBlocks;
        if (alphaFlag != nullptr) *alphaFlag = Backend.ExpandBlocks;
        return 0;
    };
    // Fills a local record first and takes the lock only to append it. The colour image must be
    // present, since its size is read unconditionally; alpha may be null.
    bodies.BltBmpOrBaseImageToGraph3 = [](const RECT* source, int x, int y, int graph, const BASEIMAGE* color,
                                          const BASEIMAGE* alpha, int option, int transparent, int tileMode,
                                          int onWorker) {
        RECORDED_UPLOAD u = {};
        u.Source = *source;
        u.X = x;
        u.Y = y;
        u.Graph = graph;
        u.Option = option;
        u.ColorKey = transparent;
        u.TileMode = tileMode;
        u.OnWorker = onWorker;
        u.ColorWidth = color->Width;
        u.ColorHeight = color->Height;
        u.HasAlpha = alpha != nullptr;
        // A block-compressed image is read in whole blocks, to the end of its last ones.
        const bool blocks = color->ColorData.FormatKind != 0;
        // Rounds up to a multiple of four: a size of 10 gives 13 / 4 = 3 blocks, so 12, while 8
        // stays 8.
        auto extent = [blocks](int size) { return blocks ? (size + 3) / 4 * 4 : size; };
        u.InsideImage = source->left >= 0 && source->top >= 0 && source->right <= extent(color->Width) &&
                        source->bottom <= extent(color->Height);
        // The pixel is read only when the rectangle is non-empty and inside the image, so a wrong
        // rectangle is recorded for the test to report instead of being read through.
        if (color->GraphData != nullptr && u.InsideImage && source->right > source->left &&
            color->ColorData.PixelByte == 4) {
            u.FirstPixel = BaseImage_GetPixelARGB8(color, source->left, source->top) & 0xFFFFFF;
        }
        // Copied now because the caller may free the image once the copy returns. Pixel (x, y)
        // ends up at index y * Width + x.
        if (color->GraphData != nullptr && color->Width * color->Height <= 256) {
            for (int py = 0; py < color->Height; py++) {
                for (int px = 0; px < color->Width; px++) u.Pixels.push_back(BaseImage_GetPixelARGB8(color, px, py));
            }
        }
        Note("BltBmpOrBaseImageToGraph3");
        std::lock_guard<std::mutex> guard(Backend.Lock);
        Backend.Uploads.push_back(u);
        return 0;
    };
    bodies.SetShaderRenderTarget = [](int, int, int, int) {
        Note("SetShaderRenderTarget");
        return 0;
    };
    bodies.SetRenderTarget = [](int, int, int, GRAPH_HANDLE*, GRAPH_HANDLE*, SHADOW_MAP_HANDLE*, SHADOW_MAP_HANDLE*) {
        Note("SetRenderTarget");
        return 0;
    };
    bodies.CheckZBufferGraph = [](int, GRAPH_HANDLE*) {
        Note("CheckZBufferGraph");
        return 0;
    };
    bodies.UnlockGraph = [](GRAPH_HANDLE*) {
        Note("UnlockGraph");
        return 0;
    };
    bodies.CopyGraphZBuffer = [](GRAPH_HANDLE*, GRAPH_HANDLE*) {
        Note("CopyGraphZBuffer");
        return 0;
    };
}

} // namespace

void GraphFixture::SetUpTestSuite()
{
    UseWindowModeInBackground();
    ApplyBackendChoice();
    ASSERT_EQ(StartLibrary(), 0);
}

// The end of the library releases every Direct3D 11 object, as in a program without the recorders.
void GraphFixture::TearDownTestSuite()
{
    EXPECT_EQ(EndLibrary(), 0);
    // EXPECT rather than ASSERT lets the loop go on, so one run reports every kind that still has
    // live objects.
    for (int i = 0; i < D3D11_OBJECT_KIND_COUNT; i++) {
        EXPECT_EQ(D3D11DeviceState.ObjectCount.Count[i], 0) << "live Direct3D 11 objects of kind " << i;
    }
}

void GraphFixture::SetUp()
{
    SavedD3D11 = GraphicsD3D11Bodies;
    SavedPlatform = GraphicsPlatform;
    SavedGraphics = GraphicsState;
    SavedDraw = GraphicsDrawState;
    SavedSettings = GraphModule.Settings;
    // The saved copy drops the divided-handle array, so the restore in TearDown agrees with the
    // SetCreateDivGraphHandle(nullptr, 0) call just before it.
    SavedSettings.DivHandles = nullptr;
    SavedSettings.DivHandleCount = 0;
    {
        std::lock_guard<std::mutex> guard(Backend.Lock);
        Backend.Calls.clear();
        Backend.Uploads.clear();
        Backend.CreateOnWorker.clear();
        Backend.ExpandBlocks = 0;
        Backend.FailCreate = 0;
    }
    LibraryGraphs.clear();
    // Must run before the test makes a graph: whatever is alive at this point counts as the
    // library's own.
    Handle_ForEachBlock(HANDLE_TYPE_GRAPH, [](HANDLE_HEADER* block) { LibraryGraphs.push_back(block->Handle); });
    InstallRecorders(GraphicsD3D11Bodies);
    GraphicsPlatform.Api = GRAPHICS_PLATFORM_D3D11;
    GraphicsState.Initialized = 1;
    GraphicsState.ScreenColorBitDepth = 32;
    GraphicsState.Caps.RenderTargetCount = 8;
    for (int& target : GraphicsDrawState.RenderTargets) target = -1;
    GraphicsDrawState.RenderTargets[0] = -2;
    GraphicsDrawState.DepthBufferGraph = -2;
    UseDevice(4096, 0);
}

void GraphFixture::TearDown()
{
    System_SetAsyncLoadFlag(0);
    // Runs before the bodies are restored, because the test's graphs were created by recorders
    // that made no texture; their release has to go to the recorders too.
    Handle_DeleteAll(HANDLE_TYPE_GRAPH, MadeBeforeTheTest);
    SetCreateDivGraphHandle(nullptr, 0);
    GraphModule.Settings = SavedSettings;
    GraphicsD3D11Bodies = SavedD3D11;
    GraphicsPlatform = SavedPlatform;
    GraphicsState = SavedGraphics;
    GraphicsDrawState = SavedDraw;
}

// Leaves GraphicsPlatform.Api alone, so calling it after UseSoftwarePath does not fully return to
// the Direct3D 11 path.
void GraphFixture::UseDevice(int maxTexture, int pow2Required, int squareOnly)
{
    GraphicsState.HardwareFlag = 1;
    GraphicsState.DrawToUserScreenBuffer = 0;
    GraphicsState.Caps.MaxTextureSize = maxTexture;
    GraphicsState.Caps.TexturePow2Required = pow2Required;
    GraphicsState.Caps.TextureNonPow2Conditional = 0;
    GraphicsState.Caps.TextureSquareOnly = squareOnly;
}

// Holds until TearDown restores the saved state. Tests call it before making the graphs that
// should live in software images.
void GraphFixture::UseSoftwarePath()
{
    GraphicsState.HardwareFlag = 0;
    GraphicsPlatform.Api = GRAPHICS_PLATFORM_SOFTWARE;
}

// With seed 0x40, pixel (3, 2) is 0x00030240. The seed is added, not merged, so a large one
// carries into the higher bytes.
BASEIMAGE MakeImage(int width, int height, uint32_t seed)
{
    BASEIMAGE image;
    EXPECT_EQ(BaseImage_CreateWithFormat(width, height, MemImg_GetColorFormat(1, 0, 0), &image), 0);
    for (int y = 0; y < height; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(image.GraphData) + y * image.Pitch);
        for (int x = 0; x < width; x++) {
            row[x] = ((static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) << 8)) + seed;
        }
    }
    return image;
}

// The layout stays that of four-byte pixels and only FormatKind changes, so a 10 by 10 image gets
// 40 * 10 = 400 bytes.
BASEIMAGE MakeBlockImage(int width, int height, int kind)
{
    BASEIMAGE image = {};
    BaseImage_DescribeARGB8(&image.ColorData);
    image.ColorData.FormatKind = kind;
    image.Width = width;
    image.Height = height;
    image.Pitch = width * 4;
    image.GraphData = Memory_AllocZero(static_cast<size_t>(image.Pitch) * height, HV_HERE);
    return image;
}

GRAPH_HANDLE* Record(int graph)
{
    return Graphics_GetGraphRecord(graph, 0);
}

// The parameters are released before they are returned, so callers use the plain values, change
// fields as needed and have nothing to release.
GRAPH_SETUP_PARAM LoadSetup()
{
    GRAPH_SETUP_PARAM param = {};
    Graphics_FillGraphSetupParamsForLoad(&param);
    Graphics_ReleaseGraphSetupParams(&param);
    return param;
}

// The creation itself reaches the recorders, which is why tests clear Backend.Uploads or note its
// size afterwards.
int MakeGraph(int width, int height)
{
    BASEIMAGE image = MakeImage(width, height);
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 0, 0);
    BaseImage_Free(&image);
    return graph;
}

std::wstring TestFolder()
{
    wchar_t path[MAX_PATH];
    // The returned length excludes the terminator and the path ends in a backslash, so the folder
    // name is appended directly.
    DWORD length = GetTempPathW(MAX_PATH, path);
    std::wstring folder = std::wstring(path, length) + L"HarvoGraphTest";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// A failed ASSERT leaves only this function; the calling test goes on.
void WriteTestFile(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // WriteFile needs this count's address because no OVERLAPPED is passed.
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

} // namespace HarvoTest
