// Start-up cost as whole processes: this program run as "library" starts the
// library windowed at 1280 x 720 on Direct3D 11, presents one cleared frame
// and ends; run as "plain" it does the same with the platform calls alone
// (window class, window, device and swap chain, one clear and present). The
// roles "library-soft" and "plain-soft" do the same on the software renderer
// and with a plain GDI blit of a cleared 1280 x 720 image.
// Without an argument it starts itself in each role in turn, one warm-up each
// and then three rounds, the library and its plain twin one after the other,
// and prints the medians of wall time, CPU time and peak memory of each and
// the ratios. Each child reports its own CPU time and peak memory on its
// output as it ends; the wall time is the parent's.
#include "HvBenchD3D11.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const int Rounds = 3;

// The child's own figures on its output: CPU seconds and peak MiB.
void ReportSelf()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    // The K32 name is exported by kernel32 itself, so no psapi library has to be linked.
    K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    auto seconds = [](const FILETIME& time) {
        ULARGE_INTEGER value;
        value.LowPart = time.dwLowDateTime;
        value.HighPart = time.dwHighDateTime;
        // FILETIME counts units of 100 ns, ten million to the second.
        return static_cast<double>(value.QuadPart) / 1e7;
    };
    std::printf("%.4f %.2f\n", seconds(kernel) + seconds(user),
                static_cast<double>(std::max(memory.PeakWorkingSetSize, memory.PeakPagefileUsage)) / 1048576.0);
    std::fflush(stdout);
}

int RunLibrary()
{
    int width = 0;
    int height = 0;
    // A role that fails returns 1 without printing figures, and RunChild then reports the failure.
    if (!HarvoBench::StartOnDirect3D11(&width, &height)) return 1;
    Harvo::ClearDrawTarget(nullptr);
    Harvo::PresentScreen();
    Harvo::EndLibrary();
    ReportSelf();
    return 0;
}

int RunLibrarySoft()
{
    using namespace Harvo;
    WindowState.Settings.WindowMode = 1;
    WindowState.Settings.RunInBackground = 1;
    SetScreenMode(1280, 720, 32, 60);
    SetUseHardware(0);
    // A start that still ends up on the hardware renderer counts as a failure, so that its figures
    // are not taken for the software renderer's.
    if (StartLibrary() < 0 || GraphicsState.HardwareFlag) return 1;
    ClearDrawTarget(nullptr);
    Harvo::PresentScreen();
    Harvo::EndLibrary();
    ReportSelf();
    return 0;
}

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreatePlainWindow()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.lpszClassName = L"PlainStart";
    if (RegisterClassExW(&windowClass) == 0) return nullptr;
    RECT frame = {0, 0, 1280, 720};
    // Grows the rectangle by the borders and caption so that the client area is 1280 x 720. Its
    // left and top become negative, hence the differences in the size below.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowExW(0, L"PlainStart", L"PlainStart", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                                  CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  instance, nullptr);
    return window;
}

// The window goes first, as a class cannot be unregistered while a window of it exists.
void DestroyPlainWindow(HWND window)
{
    DestroyWindow(window);
    UnregisterClassW(L"PlainStart", GetModuleHandleW(nullptr));
}

int RunPlain()
{
    HWND window = CreatePlainWindow();
    if (window == nullptr) return 1;
    // The signature of D3D11CreateDeviceAndSwapChain, which is looked up at run time; it must
    // match the system's declaration exactly.
    typedef HRESULT(WINAPI * CREATE)(IDXGIAdapter*, D3D_DRIVER_TYPE, HMODULE, UINT, const D3D_FEATURE_LEVEL*, UINT,
                                     UINT, const DXGI_SWAP_CHAIN_DESC*, IDXGISwapChain**, ID3D11Device**,
                                     D3D_FEATURE_LEVEL*, ID3D11DeviceContext**);
    HMODULE module = LoadLibraryA("d3d11.dll");
    FARPROC entry = module != nullptr ? GetProcAddress(module, "D3D11CreateDeviceAndSwapChain") : nullptr;
    CREATE create = nullptr;
    // Copying the bytes avoids a cast between unlike function pointer types. A missing DLL and a
    // missing entry both leave null, so the one test below covers both.
    std::memcpy(&create, &entry, sizeof(create));
    if (create == nullptr) return 1;
    DXGI_SWAP_CHAIN_DESC desc = {};
    desc.BufferDesc.Width = 1280;
    desc.BufferDesc.Height = 720;
    desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = window;
    desc.Windowed = TRUE;
    IDXGISwapChain* swapChain = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    if (create(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &desc, &swapChain,
               &device, nullptr, &context) < 0) {
        return 1;
    }
    ID3D11Texture2D* back = nullptr;
    ID3D11RenderTargetView* view = nullptr;
    // The result is not tested; back stays null on failure, and the steps that depend on it are
    // skipped.
    swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back));
    if (back != nullptr) device->CreateRenderTargetView(back, nullptr, &view);
    if (view != nullptr) {
        const float clear[4] = {0, 0, 0, 1};
        context->OMSetRenderTargets(1, &view, nullptr);
        context->ClearRenderTargetView(view, clear);
    }
    // A sync interval of 0 presents without waiting for the vertical blank, which would otherwise
    // add to the wall time.
    swapChain->Present(0, 0);
    // The views of the swap chain go before it, and the swap chain before the window it presents
    // to.
    if (view != nullptr) view->Release();
    if (back != nullptr) back->Release();
    context->Release();
    swapChain->Release();
    device->Release();
    DestroyPlainWindow(window);
    ReportSelf();
    return 0;
}

// The software twin: a cleared 32-bit image of the screen's size shown once through GDI.
int RunPlainSoft()
{
    HWND window = CreatePlainWindow();
    if (window == nullptr) return 1;
    // The image is part of the measured cost: 1280 x 720 x 4 bytes, about 3.5 MiB.
    std::vector<uint32_t> pixels(1280 * 720, 0xFF000000u);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 1280;
    // A negative height means that the first row in memory is the top one.
    info.bmiHeader.biHeight = -720;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(window);
    SetDIBitsToDevice(dc, 0, 0, 1280, 720, 0, 0, 0, 720, pixels.data(), &info, DIB_RGB_COLORS);
    // GDI may hold calls back in a batch; the flush has the blit carried out before the window
    // goes.
    GdiFlush();
    ReleaseDC(window, dc);
    DestroyPlainWindow(window);
    ReportSelf();
    return 0;
}

// Wall is measured by the parent around the child; the other two are parsed from the child's
// output.
struct RUN {
    double Wall = 0;
    double Cpu = 0;
    double PeakMiB = 0;
};

// This program started again with the role as its argument; false when it could not be run.
bool RunChild(const wchar_t* role, RUN* run)
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    wchar_t commandLine[MAX_PATH + 32];
    // The quotes keep a path with spaces in one piece. The buffer is a writable array because
    // CreateProcessW may change the command line in place.
    _snwprintf(commandLine, MAX_PATH + 32, L"\"%ls\" %ls", path, role);
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
    // The pipe is created with both ends inheritable, but the child needs only the write end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceFrequency(&frequency);
    // The clock starts before the process is created, so loading the program counts as part of the
    // start.
    QueryPerformanceCounter(&start);
    BOOL started =
        CreateProcessW(nullptr, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // The child has its own copy by now. If the parent kept this one open, the pipe would never
    // report its end and the read loop would hang.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return false;
    }
    char text[256] = {};
    DWORD length = 0, got = 0;
    // Reads until the child's end closes, before waiting for the process, so that the child cannot
    // block on a full pipe. One byte is kept back for the final zero.
    while (length < sizeof(text) - 1 && ReadFile(readEnd, text + length, sizeof(text) - 1 - length, &got, nullptr) &&
           got > 0) {
        length += got;
    }
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, 120000);
    QueryPerformanceCounter(&end);
    // Starts as a failure, so that an exit code that cannot be read does not pass for success.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run->Wall = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    // The figures are the child's last line.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) text[--length] = 0;
    // With the trailing line ends gone, the last newline left is the one before the figures, so
    // anything printed earlier is skipped. Without such a newline the whole text is the line.
    const char* last = std::strrchr(text, '\n');
    return code == 0 && std::sscanf(last != nullptr ? last + 1 : text, "%lf %lf", &run->Cpu, &run->PeakMiB) == 2;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void PrintLine(const char* what, const std::vector<double>& library, const std::vector<double>& plain)
{
    // Costs, not rates: a ratio above 1 means the library takes more than its plain twin.
    double a = Median(library), b = Median(plain);
    std::printf("  %-22s %10.3f  %10.3f  %6.2f\n", what, a, b, a / b);
}

// The role names must be the ones main compares its argument with.
struct ROLE_PAIR {
    const char* Title;
    const wchar_t* Library;
    const wchar_t* Plain;
};

const ROLE_PAIR Pairs[] = {
    {"Direct3D 11", L"library", L"plain"},
    {"software renderer", L"library-soft", L"plain-soft"},
};

// Index 0 is the library and 1 the plain twin, the order of the roles array in main.
struct FIGURES {
    std::vector<double> Wall[2], Cpu[2], Peak[2];
};

} // namespace

int main(int argc, char** argv)
{
    // An argument marks a child. An unknown one must end here, since falling through would make
    // the child start children of its own.
    if (argc > 1) {
        if (std::strcmp(argv[1], "library") == 0) return RunLibrary();
        if (std::strcmp(argv[1], "plain") == 0) return RunPlain();
        if (std::strcmp(argv[1], "library-soft") == 0) return RunLibrarySoft();
        if (std::strcmp(argv[1], "plain-soft") == 0) return RunPlainSoft();
        return 1;
    }
    const int pairCount = static_cast<int>(sizeof(Pairs) / sizeof(Pairs[0]));
    // The warm-up figures are overwritten and never printed; the runs bring the program and its
    // DLLs into the file cache and show early whether each role works.
    RUN warm;
    for (const ROLE_PAIR& pair : Pairs) {
        if (!RunChild(pair.Library, &warm) || !RunChild(pair.Plain, &warm)) {
            std::printf("a start-up program failed (%s)\n", pair.Title);
            return 1;
        }
    }
    FIGURES figures[sizeof(Pairs) / sizeof(Pairs[0])];
    for (int round = 0; round < Rounds; round++) {
        for (int p = 0; p < pairCount; p++) {
            const wchar_t* roles[2] = {Pairs[p].Library, Pairs[p].Plain};
            for (int side = 0; side < 2; side++) {
                RUN run;
                // One failed run ends the whole program, so each median below has exactly Rounds
                // values behind it.
                if (!RunChild(roles[side], &run)) {
                    std::printf("a start-up program failed (%s)\n", Pairs[p].Title);
                    return 1;
                }
                figures[p].Wall[side].push_back(run.Wall);
                figures[p].Cpu[side].push_back(run.Cpu);
                figures[p].Peak[side].push_back(run.PeakMiB);
            }
        }
    }
    std::printf("start, one frame, end as a whole process (median of %d rounds)\n", Rounds);
    for (int p = 0; p < pairCount; p++) {
        std::printf("%s\n  %-22s %10s  %10s  %6s\n", Pairs[p].Title, "figure", "library", "plain", "ratio");
        PrintLine("wall seconds", figures[p].Wall[0], figures[p].Wall[1]);
        PrintLine("CPU seconds", figures[p].Cpu[0], figures[p].Cpu[1]);
        PrintLine("peak memory MiB", figures[p].Peak[0], figures[p].Peak[1]);
    }
    return 0;
}
