/*
 * Replaces the Direct3D 11 body table with recorders that turn each call into one text line in
 * Calls, then return a neutral result. The recorders capture nothing, so they share
 * namespace-level state: Calls, LastMatrix and PresentResult. SetUp saves the global graphics
 * state, installs the recorders and starts with an empty log; TearDown puts the saved state back.
 * Tests read the log through CallsNamed and CallNames.
 */
#include "HvGraphicsCoreFixture.h"

#include "HvHandle.h"

#include <cstdio>
#include <type_traits>

using namespace Harvo;

namespace HarvoTest {

std::vector<std::string> Calls;
std::map<std::string, MAT4> LastMatrix;
// Read at each Present call, so a test can change the outcome between two frames; SetUp resets it
// to 0.
int PresentResult;

namespace {

template <typename T>
std::string FormatArg(const char* op, T value)
{
    char text[64];
    if constexpr (std::is_same_v<T, const MAT4*>) {
        if (value == nullptr) return "null";
        // Keyed by operation, so a later matrix replaces the earlier one, while a null matrix
        // leaves the last entry in place.
        LastMatrix[op] = *value;
        return "M";
    } else if constexpr (std::is_pointer_v<T>) {
        // Addresses differ from run to run, so only null or non-null is recorded, which keeps
        // expected lines stable.
        return value == nullptr ? "null" : "p";
    } else if constexpr (std::is_floating_point_v<T>) {
        // %g keeps six significant digits: 1.0f becomes "1", 0.5f "0.5" and 1234567.0
        // "1.23457e+06". Expected lines must use that form.
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    } else {
        return std::to_string(static_cast<long long>(value));
    }
}

template <typename R>
R Neutral()
{
    // Value-initialisation gives 0 for numbers and null for pointers.
    return R{};
}

template <typename... A>
void Record(const char* op, A... args)
{
    // The comma fold runs left to right, so arguments keep their order: 1 and 255 give "(1,255)",
    // and no arguments give "()".
    std::string line = std::string(op) + "(";
    int index = 0;
    ((line += (index++ == 0 ? "" : ",") + FormatArg(op, args)), ...);
    Calls.push_back(line + ")");
}

void InstallRecorders(GRAPHICS_BACKEND_BODIES& bodies)
{
    // Clearing first means that a body assigned nowhere below stays empty instead of reaching the
    // real back-end.
    bodies = GRAPHICS_BACKEND_BODIES{};
#define HV_TEST_RECORDER(ret, name, params, args, neutral) \
    bodies.name = [](auto... a) -> ret { \
        Record(#name, a...); \
        if (std::string(#name).rfind("Draw", 0) == 0) GraphicsState.DrawCallCount++; \
        return Neutral<ret>(); \
    };
    HV_GRAPHICS_DISPATCH(HV_TEST_RECORDER)
#undef HV_TEST_RECORDER
    bodies.SetupFrontScreenTimer = [](int screen) {
        Record("SetupFrontScreenTimer", screen);
        return 0;
    };
    bodies.SetupDevice = [] {
        Record("SetupDevice");
        GraphicsState.HardwareFlag = 1;
        return 0;
    };
    bodies.FinishDeviceSetup = [] {
        Record("FinishDeviceSetup");
        return 0;
    };
    bodies.TerminateDevice = [] {
        Record("TerminateDevice");
        GraphicsState.HardwareFlag = 0;
        return 0;
    };
    bodies.Present = [] {
        Record("Present");
        return PresentResult;
    };
}

} // namespace

std::vector<std::string> CallsNamed(const std::string& name)
{
    std::vector<std::string> out;
    for (const std::string& call : Calls) {
        // The parenthesis is part of the comparison, so "SetBlend" does not match
        // "SetBlendMode(1,255)".
        if (call.compare(0, name.size() + 1, name + "(") == 0) out.push_back(call);
    }
    return out;
}

std::vector<std::string> CallNames()
{
    std::vector<std::string> out;
    for (const std::string& call : Calls) out.push_back(call.substr(0, call.find('(')));
    return out;
}

void RecordingBackEnd::SetUp()
{
    SavedD3D11 = GraphicsD3D11Bodies;
    SavedD3D9 = GraphicsD3D9Bodies;
    SavedPlatform = GraphicsPlatform;
    SavedGraphics = GraphicsState;
    SavedDraw = GraphicsDrawState;
    SavedTransform = TransformState;
    SavedCamera = CameraState;
    SavedDirty = DrawStateDirty;
    SavedStarted = SystemFlags.Started;
    SavedQuit = SystemFlags.QuitRequested;
    SystemFlags.QuitRequested = 0;

    InstallRecorders(GraphicsD3D11Bodies);
    GraphicsD3D9Bodies = GRAPHICS_BACKEND_BODIES{};
    GraphicsPlatform.Api = GRAPHICS_PLATFORM_D3D11;
    GraphicsState = GRAPHICS_SYSTEM_STATE{};
    GraphicsState.HardwareFlag = 1;
    GraphicsState.Initialized = 1;
    GraphicsState.ScreenWidth = 640;
    GraphicsState.ScreenHeight = 480;
    GraphicsState.ScreenColorBitDepth = 32;
    GraphicsState.Caps.RenderTargetCount = 8;
    GraphicsState.Caps.BlendOpSupported = 1;
    GraphicsState.Caps.SeparateAlphaBlendSupported = 1;
    GraphicsState.Caps.PixelCenterCoordinates = 1;
    GraphicsDrawState = GRAPHICS_DRAW_STATE{};
    PresentResult = 0;
    Graphics_InitDrawState();
    // Cleared after Graphics_InitDrawState, so calls made during initialisation do not show up in
    // a test's log.
    Calls.clear();
    LastMatrix.clear();
}

void RecordingBackEnd::TearDown()
{
    if (RegisteredGraphType) Handle_UnregisterType(HANDLE_TYPE_GRAPH);
    // The images are freed after the type is unregistered, so the pointers in the graph records
    // stay valid during that step.
    for (GRAPH_SHARED_IMAGE* image : Images) delete image;
    GraphicsD3D11Bodies = SavedD3D11;
    GraphicsD3D9Bodies = SavedD3D9;
    GraphicsPlatform = SavedPlatform;
    GraphicsState = SavedGraphics;
    GraphicsDrawState = SavedDraw;
    TransformState = SavedTransform;
    CameraState = SavedCamera;
    DrawStateDirty = SavedDirty;
    SystemFlags.Started = SavedStarted;
    SystemFlags.QuitRequested = SavedQuit;
}

int RecordingBackEnd::MakeGraph(int width, int height, int renderTarget, int hardware)
{
    if (!HandleTypes[HANDLE_TYPE_GRAPH].Registered) {
        EXPECT_EQ(Handle_RegisterType(HANDLE_TYPE_GRAPH, sizeof(GRAPH_HANDLE), GRAPH_HANDLE_MAX, nullptr, nullptr,
                                      nullptr, L"Graph"),
                  0);
        // Remembered so that TearDown unregisters the type only if this fixture registered it.
        RegisteredGraphType = true;
    }
    int handle = Handle_Create(HANDLE_TYPE_GRAPH, 0, -1);
    EXPECT_GE(handle, 0);
    GRAPH_HANDLE* graph = reinterpret_cast<GRAPH_HANDLE*>(Handle_GetDataNoLock(handle));
    auto* image = new GRAPH_SHARED_IMAGE{};
    image->Format.RenderTarget = static_cast<uint8_t>(renderTarget);
    image->Format.Hardware = static_cast<uint8_t>(hardware);
    image->MovieHandle = -1;
    // The fixture owns the image: DeleteGraph drops just the handle, and the image lives until
    // TearDown.
    Images.push_back(image);
    graph->SharedImage = image;
    graph->Width = width;
    graph->Height = height;
    return handle;
}

void RecordingBackEnd::DeleteGraph(int graph)
{
    EXPECT_EQ(Handle_Delete(graph), 0);
}

} // namespace HarvoTest
