// The native-object entry points on the running back-end: a Direct3D 11 graph
// over a texture the test fills keeps its pixels and holds one reference of
// its own; the test's render-target view becomes the draw screen; the
// Direct3D 9 adapter list answers without a Direct3D 9 device and its
// identifiers select displays; the GDI copies bring in the pixels of a window
// the test painted.
#include "HvGraphMemoryTestSupport.h"

#include "HvGraphicsD3D11Texture.h"
#include "HvGraphics.h"
#include "HvGraphicsPlatform.h"
#include "HvMask.h"
#include "HvWindow.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace HarvoTest {
namespace {

// Taking and dropping a reference leaves the count as it was, and Release returns the count after
// the drop, so the result is the number held at this moment. With two holders AddRef makes 3 and
// Release returns 2. The object must still be alive, so a caller asks before its own last Release.
ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// An R8G8B8A8 texture of the test pattern made on the library's device by the test itself.
ID3D11Texture2D* PatternTexture(int width, int height, UINT bind)
{
    // The pixels are built row by row from the top, so pixel (x, y) lands at index y * width + x,
    // the layout the row pitch below describes.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            RGBA c = Pattern(x, y);
            // Red goes into the lowest byte and alpha into the highest, which on a little-endian
            // machine puts R, G, B, A in memory in the order of the texture format. A colour of 1,
            // 2, 3, 255 becomes 0xFF030201.
            pixels.push_back(static_cast<uint32_t>(c.A) << 24 | static_cast<uint32_t>(c.B) << 16 |
                             static_cast<uint32_t>(c.G) << 8 | static_cast<uint32_t>(c.R));
        }
    }
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = static_cast<UINT>(width);
    desc.Height = static_cast<UINT>(height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = bind;
    // The second member is the bytes per row, 32 for a width of 8. Direct3D copies the data while
    // it creates the texture, so the vector may go out of scope afterwards.
    D3D11_SUBRESOURCE_DATA data = {pixels.data(), static_cast<UINT>(width * 4), 0};
    ID3D11Texture2D* texture = nullptr;
    // A negative HRESULT means failure and gives the caller null. On success the caller owns the
    // single reference and has to release it.
    if (GetD3D11Device()->CreateTexture2D(&desc, &data, &texture) < 0) return nullptr;
    return texture;
}

// Packs the colour as 0xRRGGBB without alpha, so it can be compared with a screen pixel masked to
// its low 24 bits. Red 1, green 2, blue 3 gives 0x010203.
unsigned int Rgb(RGBA c)
{
    return static_cast<unsigned int>(c.R << 16 | c.G << 8 | c.B);
}

using NativeObjects = GraphSource;

// On Direct3D 9 its device and back buffer; the Direct3D 11 entry points answer null.
void ExpectDirect3D9Objects()
{
    // The fatal assertion leaves this helper at once, so the reference counting below does not run
    // on a null device.
    ASSERT_NE(GetD3D9Device(), nullptr);
    EXPECT_NE(GetD3D9BackBufferSurface(), nullptr);
    EXPECT_EQ(GetD3D11Device(), nullptr);
    EXPECT_EQ(GetD3D11DeviceContext(), nullptr);
    EXPECT_EQ(GetD3D11BackBufferTexture2D(), nullptr);
    // The two Direct3D 9 back-ends are told apart here: 2 for BACKEND_D3D9EX and 1 for the other.
    // The Direct3D 11 branch of the test expects 3.
    EXPECT_EQ(Graphics_Platform_GetDeviceKind(), TestBackend == BACKEND_D3D9EX ? 2 : 1);
    IDirect3DDevice9* device = GetD3D9Device();
    // The count is taken before and after one more call of the getter. A getter that added a
    // reference for its caller would show up as before + 1.
    ULONG before = References(device);
    GetD3D9Device();
    EXPECT_EQ(References(device), before);
    // A valid render-target graph is used so that the null answer comes from the back-end in use
    // and not from a bad handle.
    int target = MakeRenderTargetGraph(8, 8);
    ASSERT_GE(target, 0);
    EXPECT_EQ(GetGraphD3D11Texture2D(target), nullptr);
    DisposeGraph(target, 0);
}

TEST_F(NativeObjects, TheRunningBackEndAnswersWithItsObjects)
{
    HV_SKIP_ON_BACKEND(BACKEND_SOFT, "the software renderer has no Direct3D device (README limits)");
    // Whatever is neither skipped nor Direct3D 11 goes to the Direct3D 9 helper, and the return
    // keeps the Direct3D 11 expectations below from running there.
    if (TestBackend != BACKEND_D3D11) {
        ExpectDirect3D9Objects();
        return;
    }
    ASSERT_NE(GetD3D11Device(), nullptr);
    EXPECT_NE(GetD3D11DeviceContext(), nullptr);
    EXPECT_NE(GetD3D11BackBufferTexture2D(), nullptr);
    EXPECT_NE(GetD3D11BackBufferRenderTargetView(), nullptr);
    // The answer is compared with the level stored in the device state and not with a fixed
    // number, so the test does not depend on what the display adapter supports.
    EXPECT_EQ(GetD3D11FeatureLevel(), static_cast<int>(D3D11DeviceState.FeatureLevel));
    EXPECT_EQ(GetD3D9Device(), nullptr);
    EXPECT_EQ(GetD3D9BackBufferSurface(), nullptr);
    EXPECT_EQ(Graphics_Platform_GetDeviceKind(), 3);
    // The references stay the library's: handing them out adds none.
    ID3D11Device* device = GetD3D11Device();
    ULONG before = References(device);
    GetD3D11Device();
    EXPECT_EQ(References(device), before);

    // The graph has to be a render target, because the view expected below can only be made on a
    // texture bound as one.
    int target = MakeRenderTargetGraph(8, 8);
    ASSERT_GE(target, 0);
    EXPECT_NE(GetGraphD3D11Texture2D(target), nullptr);
    EXPECT_NE(GetGraphD3D11RenderTargetView(target), nullptr);
    // An invalid handle answers null in each of the three getters.
    EXPECT_EQ(GetGraphD3D11Texture2D(-1), nullptr);
    EXPECT_EQ(GetGraphD3D11RenderTargetView(-1), nullptr);
    EXPECT_EQ(GetGraphD3D11DepthStencilView(-1), nullptr);
    DisposeGraph(target, 0);
}

TEST_F(NativeObjects, GraphOverTheTestsTextureKeepsItsPixelsAndOneReference)
{
    HV_SKIP_ON_BACKEND(BACKEND_SOFT, "the software renderer has no Direct3D device (README limits)");
    HV_SKIP_ON_BACKEND(BACKEND_D3D9EX, "graphs over the application's Direct3D 11 textures and views exist only on Direct3D 11");
    HV_SKIP_ON_BACKEND(BACKEND_D3D9, "graphs over the application's Direct3D 11 textures and views exist only on Direct3D 11");
    ID3D11Texture2D* texture = PatternTexture(8, 6, D3D11_BIND_SHADER_RESOURCE);
    ASSERT_NE(texture, nullptr);
    // The count is read before the graph exists and is the baseline for the two checks below: one
    // more while the graph lives, and the same number again once it is disposed.
    const ULONG before = References(texture);
    int graph = CreateGraphFromD3D11Texture2D(texture);
    ASSERT_GE(graph, 0);
    EXPECT_EQ(References(texture), before + 1);
    // The same pointer has to come back, which shows that the graph uses the test's texture itself
    // and not a copy of its pixels.
    EXPECT_EQ(GetGraphD3D11Texture2D(graph), texture);
    EXPECT_TRUE(HoldsPixels(graph, 8, 6, PatternFrom(0, 0)));
    // The clear removes what was drawn earlier, so the pixel read below can only match through
    // this draw. The graph is drawn at the origin, which makes screen point (5, 3) the same as
    // texel (5, 3).
    ClearDrawTarget(nullptr);
    RenderGraph(0, 0, graph, FALSE);
    // The mask drops the top byte of the screen pixel, since Rgb leaves that byte at zero.
    EXPECT_EQ(static_cast<unsigned int>(GetScreenPixel(5, 3)) & 0xFFFFFF, Rgb(Pattern(5, 3)));
    DisposeGraph(graph, 0);
    // The test's own reference still keeps the texture alive here, so it can be asked for its
    // count after the graph is gone. Only then does the test give up its reference.
    EXPECT_EQ(References(texture), before);
    texture->Release();

    EXPECT_EQ(CreateGraphFromD3D11Texture2D(nullptr), -1);
}

TEST_F(NativeObjects, TheTestsViewBecomesTheDrawScreen)
{
    HV_SKIP_ON_BACKEND(BACKEND_SOFT, "the software renderer has no Direct3D device (README limits)");
    HV_SKIP_ON_BACKEND(BACKEND_D3D9EX, "graphs over the application's Direct3D 11 textures and views exist only on Direct3D 11");
    HV_SKIP_ON_BACKEND(BACKEND_D3D9, "graphs over the application's Direct3D 11 textures and views exist only on Direct3D 11");
    // The render-target flag is what allows CreateRenderTargetView to succeed on this texture.
    ID3D11Texture2D* texture = PatternTexture(16, 8, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    ASSERT_NE(texture, nullptr);
    ID3D11RenderTargetView* view = nullptr;
    // A null description gives a view with the texture's own format over its first level, here 16
    // x 8.
    ASSERT_GE(GetD3D11Device()->CreateRenderTargetView(texture, nullptr, &view), 0);

    // A depth view of another size is refused and the draw screen stays.
    D3D11_TEXTURE2D_DESC depthDesc = {};
    // The depth texture is 8 wide against the view's 16, while both are 8 high, so the width alone
    // makes the pair unequal.
    depthDesc.Width = 8;
    depthDesc.Height = 8;
    depthDesc.MipLevels = 1;
    depthDesc.ArraySize = 1;
    depthDesc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    depthDesc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
    depthDesc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    ID3D11Texture2D* depthTexture = nullptr;
    ID3D11DepthStencilView* depth = nullptr;
    ASSERT_GE(GetD3D11Device()->CreateTexture2D(&depthDesc, nullptr, &depthTexture), 0);
    ASSERT_GE(GetD3D11Device()->CreateDepthStencilView(depthTexture, nullptr, &depth), 0);
    // The screen in use is remembered, because a refused call must leave it selected and not fall
    // back to some other one.
    const int screen = GetDrawTargetScreen();
    EXPECT_EQ(SetDrawScreenD3D11View(view, depth), -1);
    EXPECT_EQ(GetDrawTargetScreen(), screen);

    // Without a depth view the same render-target view is accepted. The draw screen then reports
    // itself as -6, and the draw size follows the 16 x 8 texture.
    ASSERT_EQ(SetDrawScreenD3D11View(view, nullptr), 0);
    EXPECT_EQ(GetDrawTargetScreen(), -6);
    EXPECT_EQ(GraphicsDrawState.DrawTargetWidth, 16);
    EXPECT_EQ(GraphicsDrawState.DrawTargetHeight, 8);
    // The right and bottom edges are outside the box: (2, 1)-(6, 5) fills columns 2 to 5 and rows
    // 1 to 4, which is 16 pixels.
    RenderBox(2, 1, 6, 5, MakeColorCode(255, 0, 255), TRUE);
    // The draw screen goes back to -2 before the texture is read and the view released, so the
    // library no longer draws to the test's view at that point.
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);

    TEXELS drawn = ReadLevel(texture);
    // Stops the test before the loop asks for columns that a narrower result would not have.
    ASSERT_EQ(drawn.Width, 16);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 16; x++) {
            bool inside = x >= 2 && x < 6 && y >= 1 && y < 5;
            // Outside the box the pattern has to be intact, which shows that the switch to the
            // view did not clear it. Alpha is left out of the comparison.
            RGBA want = inside ? RGBA{255, 0, 255, 255} : Pattern(x, y);
            RGBA got = drawn.At(x, y);
            EXPECT_TRUE(got.R == want.R && got.G == want.G && got.B == want.B) << x << ", " << y << ": " << got;
        }
    }
    depth->Release();
    depthTexture->Release();
    view->Release();
    texture->Release();
}

// While the application is inactive the switch to the application's view first waits, as every drawing call
// does, until it is active again.
TEST_F(NativeObjects, AnInactiveApplicationWaitsBeforeTheViewBecomesTheDrawScreen)
{
    HV_SKIP_ON_BACKEND(BACKEND_SOFT, "the software renderer has no Direct3D device (README limits)");
    HV_SKIP_ON_BACKEND(BACKEND_D3D9EX, "the application's Direct3D 11 views exist only on Direct3D 11");
    HV_SKIP_ON_BACKEND(BACKEND_D3D9, "the application's Direct3D 11 views exist only on Direct3D 11");
    ID3D11Texture2D* texture = PatternTexture(16, 8, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    ASSERT_NE(texture, nullptr);
    ID3D11RenderTargetView* view = nullptr;
    ASSERT_GE(GetD3D11Device()->CreateRenderTargetView(texture, nullptr, &view), 0);
    WINDOW_STATE& w = WindowState;
    // This setting is shared by the whole test program, so its value is kept and put back after
    // the call.
    const int background = w.Settings.RunInBackground;
    w.Settings.RunInBackground = 0;
    // Starting from 0 makes the 1 expected below proof that the wait happened during this call.
    w.WasPaused = 0;
    w.Active = 0;
    // The thread has to run before the call, because the call blocks this thread and nothing else
    // here would set Active again. The 100 milliseconds give the call time to find the application
    // inactive and start waiting.
    std::thread wake([&w] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        w.Active = 1;
    });
    // The result is kept and checked later, so that the thread is joined and the setting restored
    // first. A std::thread destroyed without a join ends the program.
    const int result = SetDrawScreenD3D11View(view, nullptr);
    wake.join();
    w.Settings.RunInBackground = background;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(w.WasPaused, 1) << "the switch waited while inactive";
    EXPECT_EQ(GetDrawTargetScreen(), -6);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    view->Release();
    texture->Release();
}

// Making the test's view the draw screen goes the way of every draw-screen switch: the front screen it leaves
// is shown first, and the mask screen grows to the view's size while mask use stays on.
TEST_F(NativeObjects, TheTestsViewLeavesTheFrontScreenShownAndTheMaskScreenSized)
{
    HV_SKIP_ON_BACKEND(BACKEND_SOFT, "the software renderer has no Direct3D device (README limits)");
    HV_SKIP_ON_BACKEND(BACKEND_D3D9EX, "graphs over the application's Direct3D 11 textures and views exist only on Direct3D 11");
    HV_SKIP_ON_BACKEND(BACKEND_D3D9, "graphs over the application's Direct3D 11 textures and views exist only on Direct3D 11");
    // The texture is 1024 wide so that it exceeds the mask screen's 640, which is checked below
    // before the switch. With a smaller view the mask would have no reason to grow.
    ID3D11Texture2D* texture = PatternTexture(1024, 600, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    ASSERT_NE(texture, nullptr);
    ID3D11RenderTargetView* view = nullptr;
    ASSERT_GE(GetD3D11Device()->CreateRenderTargetView(texture, nullptr, &view), 0);
    // The front screen has to be the draw screen first, as the check on PresentTime is about
    // leaving it.
    ASSERT_EQ(SetDrawTargetScreen(-4), 0);
    ASSERT_EQ(OpenMaskScreen(), 0);
    ASSERT_EQ(MaskState.Width, 640);
    // The time is cleared right before the switch, so a value other than zero can only come from a
    // present made during it.
    GraphicsState.PresentTime[0] = 0;
    ASSERT_EQ(SetDrawScreenD3D11View(view, nullptr), 0);
    EXPECT_NE(GraphicsState.PresentTime[0], 0u) << "the front screen is shown before it is left";
    EXPECT_EQ(QueryMaskScreenEnabled(), 1);
    // The mask may be larger than the view, so the checks set a lower bound and not an exact size.
    EXPECT_GE(MaskState.Width, 1024);
    EXPECT_GE(MaskState.Height, 600);
    ASSERT_EQ(CloseMaskScreen(), 0);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    view->Release();
    texture->Release();
}

TEST_F(NativeObjects, Direct3D9AdaptersAnswerWithoutTheirDevice)
{
    // This test has no back-end skip, so the adapter list has to answer on the software renderer
    // and on Direct3D 11 as well.
    const int count = GetDirect3D9AdapterCount();
    ASSERT_GE(count, 1);
    char description[512];
    // The buffer is filled with a byte that is not zero, so the terminator found by memchr must
    // have been written by the call.
    memset(description, 0x55, sizeof(description));
    ASSERT_EQ(GetDirect3D9AdapterDescription(0, description), 0);
    EXPECT_NE(memchr(description, 0, sizeof(description)), nullptr);
    // Valid adapter numbers run from 0 to count - 1, so both neighbours of that range are refused.
    EXPECT_EQ(GetDirect3D9AdapterDescription(count, description), -1);
    EXPECT_EQ(GetDirect3D9AdapterDescription(-1, description), -1);
    EXPECT_EQ(GetDirect3D9AdapterDescription(0, nullptr), -1) << "a null buffer is refused, not written";
    EXPECT_EQ(GetDirect3D9AdapterIdentifier(count), nullptr);

    const GUID* identifier = GetDirect3D9AdapterIdentifier(0);
    ASSERT_NE(identifier, nullptr);
    EXPECT_EQ(SelectDisplayByDeviceIdentifier(identifier), 0);
    GUID unknown = *identifier;
    // Flipping some bits of one field always gives a different value, so this identifier cannot
    // equal the one it was copied from.
    unknown.Data1 ^= 0x5A5A5A5Au;
    EXPECT_EQ(SelectDisplayByDeviceIdentifier(&unknown), -1);
    EXPECT_EQ(SelectDisplayByDeviceIdentifier(nullptr), -1);
}

// ---- GDI copies of a window the test painted.

const COLORREF Left = RGB(200, 40, 10), Right = RGB(10, 90, 220);

// Paints the client area in two halves, which gives the copy tests a colour edge at a known
// column. With a client width of 40, columns 0 to 19 are Left and columns 20 to 39 are Right.
LRESULT CALLBACK PaintedProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_PAINT) {
        // BeginPaint marks the window as painted. Without it Windows would keep producing
        // WM_PAINT, and the message loop in PaintedWindow would not run dry.
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        RECT half = client;
        half.right = client.right / 2;
        HBRUSH brush = CreateSolidBrush(Left);
        FillRect(dc, &half, brush);
        DeleteObject(brush);
        // The right half starts at the column where the left one ended. FillRect leaves out the
        // right edge, so column 20 belongs to the second colour alone and no gap remains.
        half.left = half.right;
        half.right = client.right;
        brush = CreateSolidBrush(Right);
        FillRect(dc, &half, brush);
        DeleteObject(brush);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

// A visible top-most pop-up of 40 x 16 at (40, 40) of the screen, left half one colour and right half another.
HWND PaintedWindow()
{
    WNDCLASSW c = {};
    c.lpfnWndProc = PaintedProc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"HarvoPaintedWindow";
    // The result is not looked at: on a second call the class already exists, and CreateWindowExW
    // below finds it by name.
    RegisterClassW(&c);
    // A pop-up without a border has a client area as large as the window, so client point (0, 0)
    // is screen point (40, 40). Top-most keeps other ordinary windows from covering it in the
    // desktop copies.
    HWND window = CreateWindowExW(WS_EX_TOPMOST, c.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 40, 40, 40, 16, nullptr,
                                  nullptr, c.hInstance, nullptr);
    if (window == nullptr) return nullptr;
    // UpdateWindow sends a pending WM_PAINT straight to the window procedure, so the colours are
    // painted before the window is handed to a test. The loop below then deals with what is left
    // in the queue.
    UpdateWindow(window);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    return window;
}

// A COLORREF has no alpha, so the colour is made opaque to compare with graph pixels.
RGBA FromColorRef(COLORREF c)
{
    return RGBA{GetRValue(c), GetGValue(c), GetBValue(c), 255};
}

// 0xRRGGBB.
uint32_t RgbCode(COLORREF c)
{
    // A COLORREF keeps red in its lowest byte, so the channels change places here. RGB(200, 40,
    // 10) is 0x0A28C8 as a COLORREF and becomes 0xC8280A.
    return static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
}

TEST_F(NativeObjects, WindowCopyBringsThePaintedPixels)
{
    HWND window = PaintedWindow();
    ASSERT_NE(window, nullptr);
    // The graph has the size of the rectangle copied below: 40 - 16 = 24 columns and 12 - 4 = 8
    // rows, so each of its pixels gets checked.
    int graph = MakeEmptyGraph(24, 8);
    ASSERT_GE(graph, 0);
    // (16, 4)-(40, 12) of the client area: 4 columns of the left half, then 20 of the right.
    ASSERT_EQ(CopyWindowRectToGraph(window, 16, 4, 40, 12, graph, 0, 0), 0);
    EXPECT_TRUE(HoldsPixels(graph, 24, 8, [](int x, int) { return FromColorRef(x < 4 ? Left : Right); }));

    // A negative destination point moves the source instead.
    int small = MakeEmptyGraph(4, 4);
    // With -18 as the destination, source column 18 lands on graph column 0. Columns 18 and 19 are
    // still Left, 20 and 21 are Right, so the edge lies at x = 2.
    ASSERT_EQ(CopyWindowRectToGraph(window, 0, 0, 40, 16, small, -18, 0), 0);
    EXPECT_TRUE(HoldsPixels(small, 4, 4, [](int x, int) { return FromColorRef(x < 2 ? Left : Right); }));
    // A rectangle whose left and right edges are both 8 has no columns and is refused, and so is a
    // copy to an invalid graph.
    EXPECT_EQ(CopyWindowRectToGraph(window, 8, 8, 8, 12, graph, 0, 0), -1);
    EXPECT_EQ(CopyWindowRectToGraph(window, 0, 0, 4, 4, -1, 0, 0), -1);

    // The desktop holds the window at (40, 40) of the screen.
    ASSERT_EQ(CopyDesktopRectToGraph(56, 44, 80, 52, graph, 0, 0), 0);
    // Screen rectangle (56, 44)-(80, 52) less the window's position is (16, 4)-(40, 12), the part
    // copied from the window above, so the same pixels are expected.
    EXPECT_TRUE(HoldsPixels(graph, 24, 8, [](int x, int) { return FromColorRef(x < 4 ? Left : Right); }));

    int width = 0, height = 0, pitch = 0;
    const uint8_t* pixels = static_cast<const uint8_t*>(CaptureDesktopRect(56, 44, 80, 52, &width, &height, &pitch, 32));
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 8);
    // 24 pixels of 4 bytes give 96 bytes a row. At 24 bits the same row takes 72.
    EXPECT_EQ(pitch, 96);
    // The bytes of a pixel are in the order blue, green, red. Byte 2 of the first pixel is
    // therefore red, and byte 0 of pixel 5, which lies past the edge at column 4, is the blue of
    // Right.
    EXPECT_EQ(pixels[2], GetRValue(Left));
    EXPECT_EQ(pixels[5 * 4 + 0], GetBValue(Right));
    // A second capture of the same size reuses the buffer; other depths than 24 and 32 are refused.
    EXPECT_EQ(CaptureDesktopRect(56, 44, 80, 52, &width, &height, &pitch, 32), pixels);
    // The 32-bit pixels were read before this call, and the earlier pointer is not used after it,
    // since the buffer belongs to the library and is reused between captures.
    const uint8_t* packed = static_cast<const uint8_t*>(CaptureDesktopRect(56, 44, 80, 52, &width, &height, &pitch, 24));
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(pitch, 72);
    // Byte 1 of a packed pixel is green, and pixel 7 lies in the right-hand colour.
    EXPECT_EQ(packed[7 * 3 + 1], GetGValue(Right));
    EXPECT_EQ(CaptureDesktopRect(56, 44, 80, 52, &width, &height, &pitch, 16), nullptr);
    // The image capture asks the Direct3D 11 duplication first, then copies through GDI.
    BASEIMAGE captured = {};
    ASSERT_EQ(BaseImage_CreateXRGB8(24, 8, &captured), 0);
    ASSERT_EQ(BaseImage_CaptureDesktop(56, 44, 80, 52, &captured, 0, 0), 0);
    // Column 1 is left of the edge at column 4 and column 20 is right of it. The mask drops alpha,
    // as RgbCode leaves the top byte at zero.
    EXPECT_EQ(BaseImage_GetPixelARGB8(&captured, 1, 1) & 0xFFFFFF, RgbCode(Left));
    EXPECT_EQ(BaseImage_GetPixelARGB8(&captured, 20, 6) & 0xFFFFFF, RgbCode(Right));
    BaseImage_Free(&captured);

    // The screen placed wholly outside the window's client area leaves nothing to copy.
    EXPECT_EQ(CopyScreenToWindowAt(window, 4000, 0), -1);
    EXPECT_EQ(CopyScreenToWindowAt(window, 0, -4000), -1);

    DisposeGraph(small, 0);
    DisposeGraph(graph, 0);
    DestroyWindow(window);
}

// Wine has no desktop duplication: the Direct3D 11 captures fail cleanly, keep no copy, and the public
// captures above are served by GDI.
TEST_F(NativeObjects, DesktopDuplicationRefusedUnderWineFailsEveryCapture)
{
    HV_SKIP_ON_BACKEND(BACKEND_SOFT, "the software renderer has no Direct3D device (README limits)");
    HV_SKIP_ON_BACKEND(BACKEND_D3D9EX, "desktop duplication is a Direct3D 11 service");
    HV_SKIP_ON_BACKEND(BACKEND_D3D9, "desktop duplication is a Direct3D 11 service");
    // The frame capture is tried directly first, then through each entry point that builds on it.
    // A refusal has to come back as -1 or null and must leave both stored pointers null.
    EXPECT_EQ(Graphics_D3D11_CaptureDesktopFrame(), -1);
    EXPECT_EQ(D3D11Backend.Targets[0].Duplication, nullptr);
    EXPECT_EQ(D3D11Backend.Targets[0].DesktopCopy, nullptr);
    // The graph, and the image below, are valid and of the requested size, so the failure expected
    // from each capture does not come from a bad destination.
    int graph = MakeEmptyGraph(8, 8);
    EXPECT_EQ(Graphics_D3D11_CaptureDesktopToGraph(0, 0, 8, 8, graph, 0, 0), -1);
    BASEIMAGE image = {};
    BaseImage_CreateXRGB8(8, 8, &image);
    EXPECT_EQ(Graphics_D3D11_CaptureDesktopToBaseImage(0, 0, 8, 8, &image, 0, 0), -1);
    int width = 0, height = 0, pitch = 0;
    EXPECT_EQ(Graphics_D3D11_CaptureDesktopToBuffer(0, 0, 8, 8, &width, &height, &pitch, 32), nullptr);
    BaseImage_Free(&image);
    DisposeGraph(graph, 0);
}

} // namespace
} // namespace HarvoTest
