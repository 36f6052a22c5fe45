// The demonstration application as a user runs it: it opens its window, keeps
// running, and ends with exit code 0 on Escape or when its window is closed.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

std::wstring DemoPath()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    folder.resize(folder.find_last_of(L"\\/") + 1);
    return folder + L"..\\Source\\Demo\\HarvoDemo.exe";
}

class RunningDemo : public testing::Test {
protected:
    PROCESS_INFORMATION Process = {};
    HWND Window = nullptr;

    void SetUp() override
    {
        std::wstring path = DemoPath();
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        BOOL started =
            CreateProcessW(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &Process);
        DWORD error = GetLastError();
        ASSERT_TRUE(started) << "cannot start the demonstration application (error " << error << ")";
        for (int i = 0; i < 400 && Window == nullptr; i++) {
            if (WaitForSingleObject(Process.hProcess, 50) == WAIT_OBJECT_0) break;
            Window = FindWindowW(L"H123987V", nullptr);
        }
        ASSERT_NE(Window, nullptr) << "the demonstration application's window did not appear";
    }

    void TearDown() override
    {
        if (WaitForSingleObject(Process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(Process.hProcess, 99);
        CloseHandle(Process.hThread);
        CloseHandle(Process.hProcess);
    }

    DWORD WaitForExit()
    {
        if (WaitForSingleObject(Process.hProcess, 20000) != WAIT_OBJECT_0) return 0xFFFF;
        DWORD code = 0;
        GetExitCodeProcess(Process.hProcess, &code);
        return code;
    }

    // Holds Escape, with the key repeats a held key sends, until the application
    // ends or ten seconds pass: on a busy machine one frame can outlast a short
    // press, and a poll after the release would never see the key down.
    void PressEscape()
    {
        SetForegroundWindow(Window);
        INPUT keys[2] = {};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = keys[1].ki.wVk = VK_ESCAPE;
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        for (int repeat = 0; repeat < 200 && WaitForSingleObject(Process.hProcess, 50) == WAIT_TIMEOUT; repeat++) {
            SendInput(1, &keys[0], sizeof(INPUT));
        }
        SendInput(1, &keys[1], sizeof(INPUT));
    }
};

} // namespace

TEST_F(RunningDemo, OpensItsWindowAndEndsOnEscape)
{
    RECT client;
    ASSERT_TRUE(GetClientRect(Window, &client));
    EXPECT_EQ(client.right - client.left, 1280);
    EXPECT_EQ(client.bottom - client.top, 720);
    wchar_t title[64] = L"unset";
    GetWindowTextW(Window, title, 64);
    EXPECT_STREQ(title, L"") << "the demonstration application sets an empty title";
    LONG_PTR style = GetWindowLongPtrW(Window, GWL_STYLE);
    EXPECT_NE(style & WS_MAXIMIZEBOX, 0) << "window style 7 has a maximise box";
    EXPECT_NE(style & WS_THICKFRAME, 0) << "the window can be resized";

    Sleep(300);
    EXPECT_EQ(WaitForSingleObject(Process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the loop keeps running";
    PressEscape();
    EXPECT_EQ(WaitForExit(), 0u);
}

TEST_F(RunningDemo, EndsWhenItsWindowIsClosed)
{
    PostMessageW(Window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(), 0u);
    EXPECT_EQ(FindWindowW(L"H123987V", nullptr), nullptr);
}

namespace {

// The window's client area as the user sees it, read from the screen at once:
// every pixel comes from one frame. (Read one by one, pixels can come from
// different frames, and a repaint between the demo's clear and its next draw
// shows the cleared screen.)
struct ClientImage {
    int Width = 0;
    std::vector<uint32_t> Pixels;
    COLORREF At(int x, int y) const
    {
        uint32_t p = Pixels[static_cast<size_t>(y) * Width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

ClientImage CaptureClient(HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    ClientImage image;
    image.Width = client.right;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, client.right, client.bottom, screen, origin.x, origin.y, SRCCOPY);
        const uint32_t* first = static_cast<const uint32_t*>(bits);
        image.Pixels.assign(first, first + static_cast<size_t>(client.right) * client.bottom);
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

} // namespace

TEST_F(RunningDemo, ShowsItsBoxOnTheClearedScreen)
{
    // The box's colour code is the frame number: red stays 0 for the first 65536 frames.
    auto boxShown = [](const ClientImage& image) {
        if (image.Pixels.size() != 1280u * 720u) return false;
        COLORREF colour = image.At(105, 105);
        return GetRValue(colour) == 0 && colour != RGB(17, 17, 17) && image.At(640, 400) == RGB(17, 17, 17);
    };
    ClientImage image = CaptureClient(Window);
    for (int i = 0; i < 200 && !boxShown(image); i++) {
        ASSERT_EQ(WaitForSingleObject(Process.hProcess, 50), static_cast<DWORD>(WAIT_TIMEOUT));
        image = CaptureClient(Window);
    }
    ASSERT_EQ(image.Pixels.size(), 1280u * 720u);
    const int inside[][2] = {{10, 10}, {105, 105}, {199, 199}};
    for (const auto& p : inside) {
        COLORREF colour = image.At(p[0], p[1]);
        EXPECT_EQ(GetRValue(colour), 0) << "box pixel (" << p[0] << ", " << p[1] << ")";
        EXPECT_NE(colour, RGB(17, 17, 17)) << "box pixel (" << p[0] << ", " << p[1] << ")";
    }
    const int outside[][2] = {{9, 100}, {200, 100}, {100, 200}, {640, 400}, {1279, 719}};
    for (const auto& p : outside) {
        EXPECT_EQ(image.At(p[0], p[1]), RGB(17, 17, 17)) << "background (" << p[0] << ", " << p[1] << ")";
    }
    PostMessageW(Window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(), 0u);
}

TEST_F(RunningDemo, PrintsItsFrameCountInWhiteAtTheTopLeft)
{
    // The count is drawn on every frame with the default font, over the box where they meet.
    auto whitePixels = [](const ClientImage& image) {
        int white = 0;
        for (int y = 0; y < 20; y++) {
            for (int x = 0; x < 24; x++) white += image.At(x, y) == RGB(255, 255, 255);
        }
        return white;
    };
    ClientImage image = CaptureClient(Window);
    for (int i = 0; i < 100 && (image.Pixels.size() != 1280u * 720u || whitePixels(image) < 6); i++) {
        ASSERT_EQ(WaitForSingleObject(Process.hProcess, 50), static_cast<DWORD>(WAIT_TIMEOUT));
        image = CaptureClient(Window);
    }
    ASSERT_EQ(image.Pixels.size(), 1280u * 720u);
    EXPECT_GE(whitePixels(image), 6);
    for (int x = 40; x < 60; x++) EXPECT_EQ(image.At(x, 5), RGB(17, 17, 17)) << x;
    PostMessageW(Window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(), 0u);
}
