// The graphics platform layer: every dispatcher reaches the body of the active
// back-end with its arguments unchanged, a missing body fails unless its
// back-end leaves the slot neutral, every slot of the three
// back-ends has a body or a reason, the back-end selection order, the settings
// made before start-up (the application's device callbacks reach both
// back-ends, the shader choices the back-ends that keep them), the block
// kinds a texture takes as they are, the shader model of a feature level,
// the front screen's repaint timer, the display's refresh rate, and the
// monitor and mode tables (a monitor's entry and log line from what its
// device context, the monitor query of either character set and the DPI
// query report).
#include <gtest/gtest.h>

#include "HvGraphicsD3D11.h"
#include "HvGraphicsD3D11State.h"
#include "HvGraphicsD3D9.h"
#include "HvGraphicsD3D9Shader.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"
#include "HvMemory.h"
#include "HvSystem.h"
#include "HvTestEntries.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"
#include "HvWindow.h"
#include "HvWindowShape.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoGraphicsPlatform.h"
#include "Public/HarvoMath.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace Harvo;

namespace {

// What the last recording body saw.
std::string Recorded;
uint64_t RecordedSum;

RECT RectArg = {3, 5, 7, 11};
VEC3 VecArg = {1.5f, 2.5f, 3.5f};

// A value of each argument type that differs by position, so swapped or
// dropped arguments change the fingerprint.
template <typename T>
T ArgValue(size_t index)
{
    if constexpr (std::is_same_v<T, const RECT*>) {
        return &RectArg;
    } else if constexpr (std::is_same_v<T, const VEC3*>) {
        return &VecArg;
    } else if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(static_cast<uintptr_t>(0x1000 * (index + 1)));
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(index) + static_cast<T>(0.25);
    } else {
        return static_cast<T>(index * 3 + 1);
    }
}

template <typename T>
uint64_t Fingerprint(T value, size_t index)
{
    uint64_t weight = index + 1;
    if constexpr (std::is_same_v<T, const RECT*>) {
        return weight * (value->left + 10 * value->top + 100 * value->right + 1000 * value->bottom);
    } else if constexpr (std::is_same_v<T, const VEC3*>) {
        return weight * static_cast<uint64_t>(value->x * 4 + value->y * 40 + value->z * 400);
    } else if constexpr (std::is_pointer_v<T>) {
        return weight * static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        return weight * static_cast<uint64_t>(value * 8);
    } else {
        return weight * static_cast<uint64_t>(value);
    }
}

template <typename... A, size_t... I>
uint64_t FingerprintAll(std::index_sequence<I...>, A... args)
{
    return (uint64_t{0} + ... + Fingerprint(args, I));
}

template <typename R>
R Marker()
{
    if constexpr (std::is_pointer_v<R>) {
        return reinterpret_cast<R>(static_cast<uintptr_t>(0x5150));
    } else {
        return static_cast<R>(7);
    }
}

struct OUTCOME {
    uint64_t SentSum;
    bool Marked;
    bool Neutral;
    // The failure result of the operation: -1, or null for the pointer answers.
    bool Failed;
};

template <typename R, typename... A, size_t... I>
OUTCOME CallWithValues(R (*dispatcher)(A...), R neutral, std::index_sequence<I...>)
{
    OUTCOME outcome;
    outcome.SentSum = FingerprintAll(std::index_sequence<I...>{}, ArgValue<A>(I)...);
    R result = dispatcher(ArgValue<A>(I)...);
    outcome.Marked = result == Marker<R>();
    outcome.Neutral = result == neutral;
    if constexpr (std::is_pointer_v<R>) {
        outcome.Failed = result == nullptr;
    } else {
        outcome.Failed = result == -1;
    }
    return outcome;
}

template <typename R, typename... A>
OUTCOME CallWithValues(R (*dispatcher)(A...), R neutral)
{
    return CallWithValues(dispatcher, neutral, std::index_sequence_for<A...>{});
}

struct DISPATCH_CASE {
    const char* Name;
    OUTCOME (*Run)();
};

#define HV_TEST_CASE(ret, name, params, args, neutral) \
    {#name, [] { return CallWithValues(&Graphics_Platform_##name, static_cast<ret>(neutral)); }},
const DISPATCH_CASE DispatchCases[] = {HV_GRAPHICS_DISPATCH(HV_TEST_CASE)};
#undef HV_TEST_CASE

// Every body of a table replaced by one that records its name, prefixed by the back-end.
template <int BACKEND>
void InstallRecorders(GRAPHICS_BACKEND_BODIES& bodies)
{
#define HV_TEST_RECORDER(ret, name, params, args, neutral) \
    bodies.name = [](auto... a) -> ret { \
        Recorded = std::string(BACKEND == 2 ? "D3D11:" : "D3D9:") + #name; \
        RecordedSum = FingerprintAll(std::index_sequence_for<decltype(a)...>{}, a...); \
        return Marker<ret>(); \
    };
    HV_GRAPHICS_DISPATCH(HV_TEST_RECORDER)
#undef HV_TEST_RECORDER
}

class PlatformGuard : public testing::Test {
protected:
    GRAPHICS_BACKEND_BODIES SavedD3D11 = GraphicsD3D11Bodies;
    GRAPHICS_BACKEND_BODIES SavedD3D9 = GraphicsD3D9Bodies;
    GRAPHICS_PLATFORM_STATE SavedPlatform = GraphicsPlatform;
    GRAPHICS_SYSTEM_STATE SavedGraphics = GraphicsState;

    void TearDown() override
    {
        GraphicsD3D11Bodies = SavedD3D11;
        GraphicsD3D9Bodies = SavedD3D9;
        GraphicsPlatform = SavedPlatform;
        GraphicsState = SavedGraphics;
    }
};

class Dispatch : public PlatformGuard {
protected:
    void SetUp() override
    {
        InstallRecorders<2>(GraphicsD3D11Bodies);
        InstallRecorders<1>(GraphicsD3D9Bodies);
    }
};

TEST_F(Dispatch, EveryDispatcherReachesTheActiveBodyWithItsArguments)
{
    struct SELECTOR {
        int Api;
        const char* Prefix;
    };
    for (const SELECTOR& selector : {SELECTOR{2, "D3D11:"}, SELECTOR{1, "D3D9:"}}) {
        GraphicsPlatform.Api = selector.Api;
        for (const DISPATCH_CASE& c : DispatchCases) {
            Recorded.clear();
            RecordedSum = 0;
            OUTCOME outcome = c.Run();
            EXPECT_EQ(Recorded, std::string(selector.Prefix) + c.Name);
            EXPECT_EQ(RecordedSum, outcome.SentSum) << c.Name << " changed its arguments";
            EXPECT_TRUE(outcome.Marked) << c.Name << " did not pass the body's result on";
        }
    }
}

TEST_F(Dispatch, WithoutHardwareBackEndNoBodyIsCalledAndTheResultIsNeutral)
{
    for (int api : {0, 3, -1}) {
        GraphicsPlatform.Api = api;
        for (const DISPATCH_CASE& c : DispatchCases) {
            Recorded.clear();
            OUTCOME outcome = c.Run();
            EXPECT_TRUE(Recorded.empty()) << c.Name << " called " << Recorded;
            EXPECT_TRUE(outcome.Neutral) << c.Name;
        }
    }
}

// With every body gone, an operation the back-end leaves neutral answers its neutral result and any
// other fails (the Direct3D 9 tests see the log line on a started device).
TEST_F(Dispatch, AMissingBodyFailsUnlessItsSlotIsNeutral)
{
    GraphicsPlatform.Api = GRAPHICS_PLATFORM_D3D9;
    GraphicsD3D9Bodies = GRAPHICS_BACKEND_BODIES{};
    int neutralSlots = 0;
    for (const DISPATCH_CASE& c : DispatchCases) {
        const bool neutral = std::any_of(GraphicsD3D9NeutralSlots.Slots,
                                         GraphicsD3D9NeutralSlots.Slots + GraphicsD3D9NeutralSlots.Count,
                                         [&](const GRAPHICS_NEUTRAL_SLOT& slot) { return std::strcmp(slot.Slot, c.Name) == 0; });
        neutralSlots += neutral;
        const OUTCOME outcome = c.Run();
        EXPECT_TRUE(neutral ? outcome.Neutral : outcome.Failed) << c.Name;
    }
    EXPECT_EQ(neutralSlots, GraphicsD3D9NeutralSlots.Count);
}

// Every slot of the body table, by name and place.
struct SLOT {
    const char* Name;
    size_t Offset;
};

#define HV_TEST_SLOT(ret, name, params, args, neutral) SLOT{#name, offsetof(GRAPHICS_BACKEND_BODIES, name)},
const SLOT Slots[] = {HV_GRAPHICS_LIFECYCLE(HV_TEST_SLOT) HV_GRAPHICS_DISPATCH(HV_TEST_SLOT)
                          HV_GRAPHICS_DISPATCH_SPECIAL(HV_TEST_SLOT)};
#undef HV_TEST_SLOT

bool Filled(const GRAPHICS_BACKEND_BODIES& bodies, size_t offset)
{
    void* body = nullptr;
    std::memcpy(&body, reinterpret_cast<const char*>(&bodies) + offset, sizeof body);
    return body != nullptr;
}

// Each hardware back-end fills every slot, or names it on its neutral list with what it leaves out;
// a filled slot left on the list, or a list entry that names no slot, is a stale list.
TEST(BodyTables, EveryHardwareSlotHasABodyOrItsBackEndSaysWhyItIsNeutral)
{
    struct BACK_END {
        const char* Name;
        const GRAPHICS_BACKEND_BODIES* Bodies;
        const GRAPHICS_NEUTRAL_SLOT_LIST* Neutral;
    };
    for (const BACK_END& b : {BACK_END{"Direct3D 11", &GraphicsD3D11Bodies, &GraphicsD3D11NeutralSlots},
                              BACK_END{"Direct3D 9", &GraphicsD3D9Bodies, &GraphicsD3D9NeutralSlots}}) {
        for (const SLOT& slot : Slots) {
            const GRAPHICS_NEUTRAL_SLOT* neutral = Graphics_Platform_FindNeutralSlot(b.Bodies, slot.Offset);
            if (Filled(*b.Bodies, slot.Offset)) {
                EXPECT_EQ(neutral, nullptr) << b.Name << ": " << slot.Name << " has a body but is listed neutral";
                continue;
            }
            ASSERT_NE(neutral, nullptr) << b.Name << ": " << slot.Name << " has no body";
            EXPECT_STREQ(neutral->Slot, slot.Name) << b.Name;
            EXPECT_GT(std::strlen(neutral->Why), 20u) << b.Name << ": " << slot.Name;
        }
        for (int i = 0; i < b.Neutral->Count; i++) {
            const GRAPHICS_NEUTRAL_SLOT& entry = b.Neutral->Slots[i];
            EXPECT_TRUE(std::any_of(std::begin(Slots), std::end(Slots),
                                    [&](const SLOT& slot) { return slot.Offset == entry.Offset; }))
                << b.Name << ": " << entry.Slot;
        }
    }
}

// The software renderer has no body table: every dispatcher answers its neutral result there and the
// graphics core draws into the software screen itself. Each slot is on one of three lists: what the
// core's software path does itself, what has nothing to do without a device, and what the software
// path does not do yet (to shrink as it learns them).
const char* const SoftwareServed[] = {
    // Life cycle, present and the screen.
    "SetupDevice", "FinishDeviceSetup", "RecreateDevice", "ReleaseDeviceObjects", "TerminateDevice", "Present",
    "CopyScreenRectToWindow", "SetupFrontScreenTimer", "WaitVerticalBlank", "GetScreenColorFormat",
    "GetDisplayColorFormat", "GetVideoMemorySize", "SetupZBuffer",
    // Graphs as software images.
    "CreateGraphImageTexture", "ReleaseGraphImageTexture", "GetBaseImageConvFlags", "BltBmpOrBaseImageToGraph3",
    "FillGraph", "LockGraph", "UnlockGraph", "LockDrawTarget", "UnlockDrawTarget", "GetPixel", "GetPixelF",
    "FloodFill", "ClearDrawTarget", "SetRenderTarget", "RefreshDrawTargetAlphaFlag", "SetDrawClipRect",
    // The draw state the software blitters read.
    "UpdateDiffuseColor", "SetAlphaTestMode", "SetBlendMode", "SetDrawBright", "SetCustomBlendMode", "SetBlendGraph",
    "SetDrawSamplingMode", "FlushVertexBatch",
    // 2D drawing.
    "DrawPixel", "DrawPixelSet", "DrawLine", "DrawLineSet", "DrawLineBox", "FillBox", "DrawBoxSet", "DrawCircle",
    "DrawCircleThick", "DrawOval", "DrawOvalThick", "DrawTriangle", "DrawQuadrangle", "DrawQuadrangleF", "DrawGraph",
    "DrawGraphStretched", "DrawGraphRotated", "DrawGraphRotatedF", "DrawGraphQuad", "DrawGraphQuadF",
    "DrawQuadList2D", "DrawTriangleList2D", "DrawVertexArray2D", "DrawPrimitive2D", "DrawIndexedPrimitive2D",
    "DrawIndexed32Primitive2D",
};

const char* const SoftwareWithoutDevice[] = {
    // Device queries and settings: no device, nothing to report or keep.
    "IsDeviceCreated", "GetShaderModelLevel", "GetMultiSampleQuality", "InitDeviceState", "RefreshDeviceState",
    "SetDeviceLostCallback", "SetDeviceRestoreCallback", "CheckDeviceLost", "ReleaseSystemMemoryPools",
    "ReleaseIdleSysMemTextures", "ReleaseIdleSysMemSurfaces", "SetDialogBoxMode", "SetupSubBackBuffer",
    "SetPresentVSync", "AllowHardwareVertexProcessing", "SetUseShaders", "SetUse2DShaders", "SetGraphCreateFlag",
    "SetQuadMappingMode", "CopyMovieFrameToGraph", "GetDefaultColorFormat",
    // Depth buffers and multiple render targets of the device.
    "CopyGraphZBuffer", "ClearDepthBuffer", "SetShaderRenderTarget", "SetupDrawTargetDepthBuffer",
    "CheckZBufferGraph",
    // Device transforms, samplers, fog and lights of the 3D pipeline.
    "SetWorldMatrix", "ApplyViewMatrix", "ChangeWorldMatrix", "SetViewMatrix", "SetProjectionMatrix",
    "RefreshProjectionMatrix", "SetViewportMatrix", "SetTextureTransformMatrix", "SetMaxAnisotropy",
    "SetTextureAddressMode", "SetTextureAddressModeUV", "ReapplyFogEnable", "SetFogEnable", "SetFogMode",
    "SetFogColor", "SetFogStartEnd", "SetFogDensity", "SetLightingEnable", "SetAmbientLight", "EnableLight",
    "SetLight", "SetLightingShaderFlag", "SetPixelOptionC", "SetUsePixelLighting",
    // Device buffers, shaders, their constants and shadow maps.
    "CreateVertexBuffer", "SetVertexBufferData", "ReleaseVertexBuffer", "CreateIndexBuffer", "SetIndexBufferData",
    "ReleaseIndexBuffer", "CreateShader", "ReleaseShader", "GetShaderConstantIndex",
    "GetShaderConstantRegisterCount", "GetShaderConstantDefaultValue", "SetShaderConstants",
    "ResetShaderConstants", "CreateShaderConstantBuffer", "GetShaderConstantBufferData", "SetShaderConstantBuffer",
    "UpdateShaderConstantBuffer", "ReleaseShaderConstantBuffer", "LoadModelShaders", "CreateShadowMap",
    "ReleaseShadowMap", "BeginShadowMapDraw", "EndShadowMapDraw", "SetUseShadowMap", "UpdateShadowMapParams",
    "UpdateShadowMapMatrices", "DrawShaderPrimitive2D", "DrawIndexedShaderPrimitive2D",
    "DrawIndexed32ShaderPrimitive2D", "DrawShaderPrimitive3D", "DrawIndexedShaderPrimitive3D",
    "DrawIndexed32ShaderPrimitive3D", "DrawShaderPrimitiveBuffer", "DrawIndexedShaderPrimitiveBuffer",
};

const char* const SoftwareNotYet[] = {
    // Copying a screen into a graph.
    "CopyScreenRectToGraph",
    // The colour offset.
    "SetDrawColorOffset",
    // 3D drawing: points, lines, triangles, graphs in the scene and the 3D and buffer forms of the arrays.
    "DrawPrimitive3D", "DrawIndexedPrimitive3D", "DrawIndexed32Primitive3D", "DrawPrimitive3DSimple",
    "DrawIndexedPrimitive3DSimple", "DrawIndexed32Primitive3DSimple", "DrawPrimitiveBuffer",
    "DrawIndexedPrimitiveBuffer", "DrawPixel3D", "DrawLine3D", "DrawTriangle3D", "DrawBillboard3D",
    "DrawBillboardQuad3D",
};

TEST(BodyTables, EverySlotIsPlacedOnceOnTheSoftwareRenderersLists)
{
    std::vector<std::string> placed(std::begin(SoftwareServed), std::end(SoftwareServed));
    placed.insert(placed.end(), std::begin(SoftwareWithoutDevice), std::end(SoftwareWithoutDevice));
    placed.insert(placed.end(), std::begin(SoftwareNotYet), std::end(SoftwareNotYet));
    for (const SLOT& slot : Slots) {
        EXPECT_EQ(std::count(placed.begin(), placed.end(), slot.Name), 1) << slot.Name;
    }
    for (const std::string& name : placed) {
        EXPECT_TRUE(std::any_of(std::begin(Slots), std::end(Slots), [&](const SLOT& slot) { return name == slot.Name; }))
            << name << " is no slot";
    }
}

// A body may change the structure it receives without touching the caller's.
TEST_F(Dispatch, BodiesReceiveCopiesOfRectanglesAndPositions)
{
    GraphicsPlatform.Api = GRAPHICS_PLATFORM_D3D11;
    GraphicsD3D11Bodies.ClearDrawTarget = [](const RECT* rect) {
        const_cast<RECT*>(rect)->left = 99;
        return 0;
    };
    GraphicsD3D11Bodies.DrawPixel3D = [](const VEC3* position, int, int, RECT*) {
        const_cast<VEC3*>(position)->x = 99.0f;
        return 0;
    };
    RECT rect = {1, 2, 3, 4};
    VEC3 position = {1.0f, 2.0f, 3.0f};
    RECT covered = {};
    Graphics_Platform_ClearDrawTarget(&rect);
    Graphics_Platform_DrawPixel3D(&position, 0, 0, &covered);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(position.x, 1.0f);
    // A null rectangle stays null, and an out rectangle is the caller's own.
    GraphicsD3D11Bodies.ClearDrawTarget = [](const RECT* rect) { return rect == nullptr ? 5 : 6; };
    EXPECT_EQ(Graphics_Platform_ClearDrawTarget(nullptr), 5);
    GraphicsD3D11Bodies.DrawPixel3D = [](const VEC3*, int, int, RECT* out) {
        out->right = 42;
        return 0;
    };
    Graphics_Platform_DrawPixel3D(&position, 0, 0, &covered);
    EXPECT_EQ(covered.right, 42);
}

int CopyCalls;
int CountCopy(HWND, const RECT*, const RECT*)
{
    return ++CopyCalls;
}

// On every path: the hardware back-ends' bodies, and the software path (which answers 0 for work it did,
// or found nothing to do for: no screen image here).
TEST_F(Dispatch, CopyScreenRectToWindowRefusesEmptyRectanglesBeforeAnyBody)
{
    GraphicsD3D9Bodies.CopyScreenRectToWindow = CountCopy;
    GraphicsD3D11Bodies.CopyScreenRectToWindow = CountCopy;
    const RECT good = {0, 0, 10, 10};
    const RECT flat = {0, 5, 10, 5};
    const RECT thin = {4, 0, 4, 10};
    struct CASE {
        const RECT* Source;
        const RECT* Destination;
        bool Refused;
    };
    for (int api : {GRAPHICS_PLATFORM_D3D9, GRAPHICS_PLATFORM_D3D11, GRAPHICS_PLATFORM_SOFTWARE}) {
        GraphicsPlatform.Api = api;
        for (const CASE& c : {CASE{&flat, &good, true}, CASE{&good, &thin, true}, CASE{nullptr, &good, true},
                              CASE{&good, nullptr, true}, CASE{&good, &good, false}}) {
            CopyCalls = 0;
            const int result = Graphics_Platform_CopyScreenRectToWindow(nullptr, c.Source, c.Destination);
            const bool software = api == GRAPHICS_PLATFORM_SOFTWARE;
            EXPECT_EQ(result, c.Refused ? -1 : software ? 0 : 1) << api;
            EXPECT_EQ(CopyCalls, c.Refused || software ? 0 : 1) << api;
        }
    }
}

TEST_F(Dispatch, GetPixelFWithoutBackEndAnswersMinusOne)
{
    GraphicsPlatform.Api = GRAPHICS_PLATFORM_SOFTWARE;
    VEC4 out = {};
    VEC4 result = Graphics_Platform_GetPixelF(&out, 1, 1);
    for (float v : {out.x, out.y, out.z, out.w, result.x, result.w}) EXPECT_EQ(v, -1.0f);
}

int ZBufferCalls11;
int ZBufferCalls9;
TEST_F(Dispatch, SetupZBufferBeforeSelectionReachesBothBackEnds)
{
    GraphicsD3D11Bodies.SetupZBuffer = [](int, int, int) { return ++ZBufferCalls11 * 0 - 1; };
    GraphicsD3D9Bodies.SetupZBuffer = [](int, int, int) { return ++ZBufferCalls9 * 0 - 1; };
    GraphicsPlatform.Api = GRAPHICS_PLATFORM_SOFTWARE;
    ZBufferCalls11 = ZBufferCalls9 = 0;
    EXPECT_EQ(Graphics_Platform_SetupZBuffer(256, 256, 20), 0);
    EXPECT_EQ(ZBufferCalls11, 1);
    EXPECT_EQ(ZBufferCalls9, 1);
    GraphicsPlatform.Api = GRAPHICS_PLATFORM_D3D11;
    EXPECT_EQ(Graphics_Platform_SetupZBuffer(256, 256, 20), -1);
    EXPECT_EQ(ZBufferCalls9, 1);
}

// Which block kinds reach a graph's Direct3D 11 texture as they are (flag 0) and which the caller expands first
// (flag 1), by the texture's format; without a hardware texture every block kind is expanded, an alpha kind
// below 0 (no alpha image) raises nothing, and null flags are simply not written.
TEST(ConversionFlags, Direct3D11KeepsABlockKindOnlyInTheTextureFormatOfThatKind)
{
    struct CASE {
        const char* Name;
        int Hardware;
        DXGI_FORMAT Format;
        // The one block kind the texture takes as it is, 0 for none.
        int KeptKind;
    };
    const CASE cases[] = {
        {"no hardware texture", 0, DXGI_FORMAT_BC1_UNORM, 0}, {"plain texture", 1, DXGI_FORMAT_R8G8B8A8_UNORM, 0},
        {"BC1", 1, DXGI_FORMAT_BC1_UNORM, 1},                 {"BC2", 1, DXGI_FORMAT_BC2_UNORM, 3},
        {"BC3", 1, DXGI_FORMAT_BC3_UNORM, 5},                 {"BC7", 1, DXGI_FORMAT_BC7_UNORM, 6},
        {"BC7 sRGB", 1, DXGI_FORMAT_BC7_UNORM_SRGB, 7},
    };
    const int role = 0;
    const DXGI_FORMAT saved = D3D11Formats.Roles[role];
    for (const CASE& c : cases) {
        D3D11Formats.Roles[role] = c.Format;
        GRAPH_SHARED_IMAGE image = {};
        image.Format.Hardware = c.Hardware;
        image.ColorFormatIndex = role;
        for (int kind = 0; kind <= 7; kind++) {
            const int expand = kind != 0 && kind != c.KeptKind ? 1 : 0;
            int color = 77, alpha = 77;
            EXPECT_EQ(GraphicsD3D11Bodies.GetBaseImageConvFlags(&image, kind, &color, kind, &alpha), 0);
            EXPECT_EQ(color, expand) << c.Name << ", kind " << kind;
            EXPECT_EQ(alpha, expand) << c.Name << ", alpha kind " << kind;
            alpha = 77;
            EXPECT_EQ(GraphicsD3D11Bodies.GetBaseImageConvFlags(&image, kind, &color, -1, &alpha), 0);
            EXPECT_EQ(alpha, 0) << c.Name << ", kind " << kind << " without an alpha image";
            EXPECT_EQ(GraphicsD3D11Bodies.GetBaseImageConvFlags(&image, kind, nullptr, kind, nullptr), 0);
        }
    }
    D3D11Formats.Roles[role] = saved;
}

// The shader model times 100 that a Direct3D 11 device's feature level gives; a level it does not name gives 0.
TEST(ShaderModel, Direct3D11AnswersByTheFeatureLevel)
{
    const int saved = D3D11DeviceState.FeatureLevel;
    struct CASE {
        int Level;
        int Model;
    };
    for (const CASE& c : {CASE{0, 0}, CASE{D3D_FEATURE_LEVEL_9_1, 200}, CASE{D3D_FEATURE_LEVEL_9_2, 200},
                          CASE{D3D_FEATURE_LEVEL_9_3, 200}, CASE{D3D_FEATURE_LEVEL_10_0, 400},
                          CASE{D3D_FEATURE_LEVEL_10_1, 400}, CASE{D3D_FEATURE_LEVEL_11_0, 500},
                          CASE{D3D_FEATURE_LEVEL_11_1, 500}, CASE{0xC000, 0}}) {
        D3D11DeviceState.FeatureLevel = c.Level;
        EXPECT_EQ(GraphicsD3D11Bodies.GetShaderModelLevel(), c.Model) << std::hex << c.Level;
    }
    D3D11DeviceState.FeatureLevel = saved;
}

class Callbacks : public PlatformGuard {};

void LostMark(uint64_t) {}
void RestoredMark(uint64_t) {}

// The application's callbacks are kept by both back-ends whichever is active, also before one is chosen, so
// the back-end that starts (or takes over) later calls them too.
TEST_F(Callbacks, TheApplicationsCallbacksReachBothBackEnds)
{
    for (int api : {GRAPHICS_PLATFORM_SOFTWARE, GRAPHICS_PLATFORM_D3D11, GRAPHICS_PLATFORM_D3D9}) {
        GraphicsPlatform.Api = api;
        const uint64_t data = 100 + static_cast<uint64_t>(api);
        ASSERT_EQ(SetGraphicsLostCallback(LostMark, data), 0);
        ASSERT_EQ(SetGraphicsRestoredCallback(RestoredMark, data + 10), 0);
        EXPECT_EQ(D3D11Backend.DeviceLostCallback, &LostMark) << api;
        EXPECT_EQ(D3D11Backend.DeviceLostData, data) << api;
        EXPECT_EQ(D3D11Backend.DeviceRestoreCallback, &RestoredMark) << api;
        EXPECT_EQ(D3D11Backend.DeviceRestoreData, data + 10) << api;
        EXPECT_EQ(D3D9Backend.DeviceLostCallback, &LostMark) << api;
        EXPECT_EQ(D3D9Backend.DeviceLostData, data) << api;
        EXPECT_EQ(D3D9Backend.DeviceRestoreCallback, &RestoredMark) << api;
        EXPECT_EQ(D3D9Backend.DeviceRestoreData, data + 10) << api;
        SetGraphicsLostCallback(nullptr, 0);
        SetGraphicsRestoredCallback(nullptr, 0);
    }
}

// The shader choices reach the back ends that keep them whichever is active, also before one is chosen: the
// Direct3D 9 shader switch reaches Direct3D 9, the alternate 3D shaders reach both, so the back end that starts
// later honours a choice made before start-up.
TEST_F(Callbacks, ShaderChoicesReachTheirBackEndsWhicheverIsActive)
{
    for (int api : {GRAPHICS_PLATFORM_SOFTWARE, GRAPHICS_PLATFORM_D3D11, GRAPHICS_PLATFORM_D3D9}) {
        GraphicsPlatform.Api = api;
        for (int on : {0, 1}) {
            ASSERT_EQ(SetUseShadersOnD3D9(on), 0);
            EXPECT_EQ(D3D9Shaders.SwitchedOff, on ? 0 : 1) << api;
            ASSERT_EQ(SetForceAlternate3DShaders(on ? 0 : 7), 0);
            EXPECT_EQ(D3D9Shaders.PerPixelSwitch, on ? 0 : 1) << api;
            EXPECT_EQ(D3D11Screen.UsePixelLighting, on ? 0 : 1) << api;
        }
    }
    SetUseShadersOnD3D9(1);
    SetForceAlternate3DShaders(0);
}

struct TIMER_CALL {
    HWND Window;
    UINT_PTR Id;
    UINT Milliseconds;
    bool Procedure;
};
std::vector<TIMER_CALL> TimerCalls;

class FrontScreen : public PlatformGuard {};

// The front screen as draw screen starts the 32 ms repaint timer on the main window on every path: each
// hardware back-end with its own procedure, the software path through the dispatcher itself; any other
// screen starts none.
TEST_F(FrontScreen, TheRepaintTimerStartsOnEveryPath)
{
    WinAPI_EnsureLoaded();
    const WINAPI_TABLE savedApi = WinAPI;
    const HWND savedWindow = WindowState.MainWindow;
    const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7A0));
    WindowState.MainWindow = window;
    WinAPI.SetTimer = [](HWND w, UINT_PTR id, UINT ms, TIMERPROC procedure) -> UINT_PTR {
        TimerCalls.push_back(TIMER_CALL{w, id, ms, procedure != nullptr});
        return id;
    };
    for (int api : {GRAPHICS_PLATFORM_SOFTWARE, GRAPHICS_PLATFORM_D3D9, GRAPHICS_PLATFORM_D3D11}) {
        GraphicsPlatform.Api = api;
        for (int screen : {-4, -2, -3, 0}) {
            TimerCalls.clear();
            EXPECT_EQ(Graphics_Platform_SetupFrontScreenTimer(screen), 0) << api << " " << screen;
            if (screen != -4) {
                EXPECT_TRUE(TimerCalls.empty()) << api << " " << screen;
                continue;
            }
            ASSERT_EQ(TimerCalls.size(), 1u) << api;
            EXPECT_EQ(TimerCalls[0].Window, window) << api;
            EXPECT_EQ(TimerCalls[0].Id, 0x7FFFu) << api;
            EXPECT_EQ(TimerCalls[0].Milliseconds, 32u) << api;
            EXPECT_TRUE(TimerCalls[0].Procedure) << api;
        }
    }
    WinAPI = savedApi;
    WindowState.MainWindow = savedWindow;
}

TIMERPROC ArmedProcedure;
int TimerKills;

// A tick of the repaint timer kills it and sets it again with the same procedure only while the front
// screen (surface 0) is the draw target and no layered-window setting is on: the software path's timer
// and Direct3D 9's alike.
TEST_F(FrontScreen, EachTickStopsOffTheFrontScreenOrOnALayeredWindow)
{
    WinAPI_EnsureLoaded();
    const WINAPI_TABLE savedApi = WinAPI;
    const HWND savedWindow = WindowState.MainWindow;
    const int savedActive = WindowState.Active;
    const int savedTarget = GraphicsDrawState.RenderTargets[0], savedSurface = GraphicsDrawState.RenderTargetSurfaces[0];
    const WINDOW_SHAPE_STATE savedShape = WindowShapeState;
    const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7A0));
    WindowState.MainWindow = window;
    // Inactive: a tick repaints nothing, so only its timer calls are seen.
    WindowState.Active = 0;
    WinAPI.SetTimer = [](HWND, UINT_PTR id, UINT, TIMERPROC procedure) -> UINT_PTR {
        ArmedProcedure = procedure;
        return id;
    };
    WinAPI.KillTimer = [](HWND, UINT_PTR id) -> BOOL {
        TimerKills += id == 0x7FFF;
        return TRUE;
    };
    struct CASE {
        int Target, Surface, ColorKey, Alpha;
        bool Rearmed;
    } cases[] = {{-4, 0, 0, 0, true}, {-2, 0, 0, 0, false}, {-4, 1, 0, 0, false}, {-4, 0, 1, 0, false},
                 {-4, 0, 0, 1, false}};
    for (int api : {GRAPHICS_PLATFORM_SOFTWARE, GRAPHICS_PLATFORM_D3D9}) {
        GraphicsPlatform.Api = api;
        ArmedProcedure = nullptr;
        ASSERT_EQ(Graphics_Platform_SetupFrontScreenTimer(-4), 0);
        const TIMERPROC procedure = ArmedProcedure;
        ASSERT_NE(procedure, nullptr) << api;
        for (const CASE& c : cases) {
            SCOPED_TRACE(testing::Message() << "api " << api << " target " << c.Target << " surface " << c.Surface
                                            << " layered " << c.ColorKey << c.Alpha);
            GraphicsDrawState.RenderTargets[0] = c.Target;
            GraphicsDrawState.RenderTargetSurfaces[0] = c.Surface;
            WindowShapeState.LayeredColorKey = c.ColorKey;
            WindowShapeState.LayeredAlpha = c.Alpha;
            ArmedProcedure = nullptr;
            TimerKills = 0;
            procedure(window, WM_TIMER, 0x7FFF, 0);
            EXPECT_EQ(TimerKills, 1);
            EXPECT_EQ(ArmedProcedure, c.Rearmed ? procedure : nullptr);
        }
    }
    WinAPI = savedApi;
    WindowState.MainWindow = savedWindow;
    WindowState.Active = savedActive;
    GraphicsDrawState.RenderTargets[0] = savedTarget;
    GraphicsDrawState.RenderTargetSurfaces[0] = savedSurface;
    WindowShapeState = savedShape;
}

// Back-end selection with set-up bodies that record their order and answer as told.
std::vector<std::string> SetupOrder;
int D3D11Answer;
int D3D9Answer;

class Selection : public PlatformGuard {
protected:
    void SetUp() override
    {
        SetupOrder.clear();
        GraphicsD3D11Bodies.SetupDevice = [] {
            SetupOrder.push_back("D3D11");
            return D3D11Answer;
        };
        GraphicsD3D9Bodies.SetupDevice = [] {
            SetupOrder.push_back("D3D9");
            return D3D9Answer;
        };
        GraphicsState.NotUseHardware = 0;
        GraphicsPlatform.NotUseDirect3D11 = 0;
        GraphicsPlatform.Api = -7;
    }
};

TEST_F(Selection, FallsFromDirect3D11ToDirect3D9ToSoftware)
{
    struct CASE {
        int NotUseHardware;
        int NotUseDirect3D11;
        int D3D11;
        int D3D9;
        std::vector<std::string> Order;
        int Api;
    };
    const CASE cases[] = {
        {0, 0, 0, 0, {"D3D11"}, GRAPHICS_PLATFORM_D3D11},
        {0, 0, -1, 0, {"D3D11", "D3D9"}, GRAPHICS_PLATFORM_D3D9},
        {0, 0, -1, -1, {"D3D11", "D3D9"}, GRAPHICS_PLATFORM_SOFTWARE},
        {0, 1, 0, 0, {"D3D9"}, GRAPHICS_PLATFORM_D3D9},
        {0, 1, 0, -1, {"D3D9"}, GRAPHICS_PLATFORM_SOFTWARE},
        // Software only selects the software path, whatever an earlier start left in the selector.
        {1, 0, 0, 0, {}, GRAPHICS_PLATFORM_SOFTWARE},
    };
    const int savedCentres = GraphicsState.Caps.PixelCenterCoordinates;
    for (const CASE& c : cases) {
        SetUp();
        GraphicsState.NotUseHardware = c.NotUseHardware;
        GraphicsPlatform.NotUseDirect3D11 = c.NotUseDirect3D11;
        D3D11Answer = c.D3D11;
        D3D9Answer = c.D3D9;
        // As an earlier Direct3D 11 device left it: the software path shifts by half a pixel again.
        GraphicsState.Caps.PixelCenterCoordinates = 1;
        EXPECT_EQ(Graphics_Platform_SetupDevice(), 0);
        EXPECT_EQ(SetupOrder, c.Order);
        EXPECT_EQ(GraphicsPlatform.Api, c.Api);
        if (c.Api == GRAPHICS_PLATFORM_SOFTWARE) EXPECT_EQ(QueryPixelCenterFlag(), 0);
    }
    GraphicsState.Caps.PixelCenterCoordinates = savedCentres;
}

TEST_F(Selection, MissingDirect3D9BackEndCountsAsFailure)
{
    GraphicsD3D9Bodies.SetupDevice = nullptr;
    D3D11Answer = -1;
    EXPECT_EQ(Graphics_Platform_SetupDevice(), 0);
    EXPECT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_SOFTWARE);
}

class Settings : public PlatformGuard {};

TEST_F(Settings, UseDirect3DVersionSetsTheThreeFlags)
{
    struct CASE {
        int Version;
        int Result;
        int NotUseHardware;
        int NotUseDirect3D11;
        int NotUseDirect3D9Ex;
    };
    const CASE cases[] = {
        {0, 0, 1, 1, 1}, {1, 0, 0, 1, 1}, {2, 0, 0, 1, 0}, {3, 0, 0, 0, 5}, {4, -1, 5, 5, 5}, {-1, -1, 5, 5, 5},
    };
    for (const CASE& c : cases) {
        GraphicsState.NotUseHardware = 5;
        GraphicsPlatform.NotUseDirect3D11 = 5;
        GraphicsPlatform.NotUseDirect3D9Ex = 5;
        EXPECT_EQ(SetUseDirect3DVersion(c.Version), c.Result) << c.Version;
        EXPECT_EQ(GraphicsState.NotUseHardware, c.NotUseHardware) << c.Version;
        EXPECT_EQ(GraphicsPlatform.NotUseDirect3D11, c.NotUseDirect3D11) << c.Version;
        EXPECT_EQ(GraphicsPlatform.NotUseDirect3D9Ex, c.NotUseDirect3D9Ex) << c.Version;
    }
}

TEST_F(Settings, HardwareSwitchedBackOnStillExcludesDirect3D11)
{
    ASSERT_EQ(SetUseHardware(0), 0);
    ASSERT_EQ(SetUseHardware(1), 0);
    EXPECT_EQ(GraphicsState.NotUseHardware, 0);
    EXPECT_EQ(GraphicsPlatform.NotUseDirect3D11, 1);
    ASSERT_EQ(SetUseDirect3DVersion(1), 0);
    ASSERT_EQ(SetUseDirect3DVersion(3), 0);
    EXPECT_EQ(GraphicsPlatform.NotUseDirect3D11, 0);
}

TEST_F(Settings, DesktopCompositionAndDialogBoxMode)
{
    EXPECT_EQ(SetDesktopCompositionOff(1), 0);
    EXPECT_EQ(Graphics_Platform_GetDesktopComposition(), 2);
    EXPECT_EQ(SetDesktopCompositionOff(0), 0);
    EXPECT_EQ(Graphics_Platform_GetDesktopComposition(), 1);
    EXPECT_EQ(SetDialogBoxModeFlag(3), 0);
    EXPECT_EQ(GetDialogBoxModeFlag(), 3);
}

// The software path's re-creation with a new mode takes the size through the core's setter, so the size
// the core draws and projects with follows too.
TEST_F(Settings, SoftwareRecreationWithANewModeSetsTheWholeScreenSize)
{
    const int savedNoGraphics = System_GetNoGraphicsFlag();
    System_SetNoGraphicsFlag(1);
    GraphicsState.HardwareFlag = 0;
    GraphicsState.ScreenWidthOrDefault = 640;
    GraphicsState.ScreenHeightOrDefault = 480;
    EXPECT_EQ(Graphics_Platform_RecreateDevice(1, 800, 608, 16, 75), 0);
    EXPECT_EQ(GraphicsState.ScreenWidth, 800);
    EXPECT_EQ(GraphicsState.ScreenHeight, 608);
    EXPECT_EQ(GraphicsState.ScreenWidthOrDefault, 800);
    EXPECT_EQ(GraphicsState.ScreenHeightOrDefault, 608);
    EXPECT_EQ(GraphicsState.ScreenColorBitDepth, 16);
    EXPECT_EQ(GraphicsState.ScreenRefreshRate, 75);
    System_SetNoGraphicsFlag(savedNoGraphics);
    Math_SetProjectionScreenSize(SavedGraphics.ScreenWidthOrDefault, SavedGraphics.ScreenHeightOrDefault);
}

// Without a device the monitor's adapter answers, through a factory made and released for it.
TEST(VideoMemory, AnsweredWithoutDeviceAndWithoutOutputs)
{
    WinAPI_EnsureLoaded();
    uint64_t total = 0;
    uint64_t inUse = ~uint64_t{0};
    int result = Graphics_Platform_GetVideoMemorySize(&total, &inUse);
    ASSERT_EQ(result, 0);
    EXPECT_GT(total, 0u);
    EXPECT_NE(inUse, ~uint64_t{0});
    EXPECT_EQ(Graphics_Platform_GetVideoMemorySize(nullptr, nullptr), result);
    EXPECT_EQ(DXGIFactory_IsCreated(), 0);
    EXPECT_EQ(D3D11DeviceState.DXGILibrary, nullptr);
}

int ReportedRate;

// The display's refresh rate as its device context reports it, refused below 20 Hz and without a context.
TEST(DisplayRefreshRate, RatesBelowTwentyAndAMissingContextAreRefused)
{
    WinAPI_EnsureLoaded();
    const WINAPI_TABLE saved = WinAPI;
    WinAPI.GetDeviceCaps = [](HDC, int index) { return index == VREFRESH ? ReportedRate : 0; };
    WinAPI.ReleaseDC = [](HWND, HDC) { return 1; };
    WinAPI.GetDC = [](HWND) { return reinterpret_cast<HDC>(static_cast<uintptr_t>(0x4D0)); };
    struct CASE {
        int Reported;
        int Result;
    };
    for (const CASE& c : {CASE{0, -1}, CASE{1, -1}, CASE{19, -1}, CASE{20, 20}, CASE{60, 60}, CASE{144, 144}}) {
        ReportedRate = c.Reported;
        EXPECT_EQ(Graphics_Platform_GetDisplayRefreshRate(), c.Result) << c.Reported;
    }
    WinAPI.GetDC = [](HWND) -> HDC { return nullptr; };
    ReportedRate = 60;
    EXPECT_EQ(Graphics_Platform_GetDisplayRefreshRate(), -1);
    WinAPI = saved;
}

// Mode lists: 16 bits and more, first occurrence wins, never past the allocation.
TEST(DisplayModes, ListKeepsUsableDistinctModesWithinItsCapacity)
{
    DISPLAY_MODE storage[4] = {};
    const DISPLAY_MODE guard = {-9, -9, -9, -9};
    storage[3] = guard;
    DISPLAY_MONITOR monitor = {};
    monitor.Modes = storage;
    struct CASE {
        DISPLAY_MODE Mode;
        int Added;
    };
    const CASE cases[] = {
        {{640, 480, 32, 60}, 1}, {{640, 480, 8, 60}, 0},  {{640, 480, 15, 60}, 0}, {{640, 480, 32, 60}, 0},
        {{640, 480, 32, 75}, 1}, {{800, 600, 16, 60}, 1}, {{1024, 768, 32, 60}, 0},
    };
    for (const CASE& c : cases) EXPECT_EQ(Graphics_Platform_AddDisplayMode(&monitor, 3, c.Mode), c.Added);
    EXPECT_EQ(monitor.ModeCount, 3);
    EXPECT_EQ(storage[1].RefreshRate, 75);
    EXPECT_EQ(std::memcmp(&storage[3], &guard, sizeof(guard)), 0);
}

class Monitors : public PlatformGuard {
protected:
    void SetUp() override
    {
        WinAPI_EnsureLoaded();
        GraphicsPlatform.Displays = nullptr;
        GraphicsPlatform.DisplayCount = 0;
        GraphicsPlatform.MonitorCapacity = 0;
    }
    void TearDown() override
    {
        Graphics_Platform_FreeDisplayInfo();
        PlatformGuard::TearDown();
    }
};

TEST_F(Monitors, TableDescribesTheDesktop)
{
    ASSERT_EQ(Graphics_Platform_SetupDisplayInfo(), 0);
    ASSERT_GE(GraphicsPlatform.DisplayCount, 1);
    ASSERT_LT(GraphicsPlatform.PrimaryDisplayIndex, GraphicsPlatform.DisplayCount);
    const DISPLAY_MONITOR& primary = GraphicsPlatform.Displays[GraphicsPlatform.PrimaryDisplayIndex];
    EXPECT_EQ(primary.IsPrimary, 1);
    EXPECT_EQ(primary.DesktopWidth, WinAPI.GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(primary.DesktopHeight, WinAPI.GetSystemMetrics(SM_CYSCREEN));
    EXPECT_GE(primary.ColorBitDepth, 16);
    EXPECT_NE(primary.DeviceName[0], 0);
    EXPECT_GT(primary.ModeCount, 0);
    for (int i = 0; i < primary.ModeCount; i++) {
        EXPECT_GE(primary.Modes[i].ColorBitDepth, 16);
        for (int j = 0; j < i; j++) {
            EXPECT_NE(std::memcmp(&primary.Modes[i], &primary.Modes[j], sizeof(DISPLAY_MODE)), 0);
        }
    }
}

// A monitor that appears between the counting and the filling pass finds the table full.
TEST_F(Monitors, FillPassNeverWritesPastTheTable)
{
    DISPLAY_MONITOR* table = static_cast<DISPLAY_MONITOR*>(Memory_AllocZero(sizeof(DISPLAY_MONITOR) * 2, HV_HERE));
    ASSERT_NE(table, nullptr);
    std::memset(&table[1], 0x5A, sizeof(DISPLAY_MONITOR));
    GraphicsPlatform.Displays = table;
    GraphicsPlatform.MonitorCapacity = 1;
    GraphicsPlatform.DisplayCount = 0;
    HMONITOR monitor = nullptr;
    WinAPI.EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR handle, HDC, LPRECT, LPARAM data) -> BOOL {
            *reinterpret_cast<HMONITOR*>(data) = handle;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&monitor));
    ASSERT_NE(monitor, nullptr);
    for (int i = 0; i < 3; i++) EXPECT_EQ(Graphics_Platform_EnumMonitorCallback(monitor, nullptr, nullptr, 0), TRUE);
    EXPECT_EQ(GraphicsPlatform.DisplayCount, 1);
    EXPECT_EQ(table[0].Monitor, monitor);
    const unsigned char* spare = reinterpret_cast<const unsigned char*>(&table[1]);
    for (size_t i = 0; i < sizeof(DISPLAY_MONITOR); i++) ASSERT_EQ(spare[i], 0x5A) << i;
    std::memset(&table[1], 0, sizeof(DISPLAY_MONITOR));
    GraphicsPlatform.MonitorCapacity = 2;
    Graphics_Platform_FreeDisplayInfo();
}

int ReportedDesktop[2];

// A monitor's entry from its device context: a desktop size reported below 1 in either direction gives the
// device's own size for both; without the DPI query the DPI stays 0 and the log line has no DPI part; a
// system without the wide entry points names the device through the narrow one.
TEST_F(Monitors, EntryTakesTheDeviceSizeForAMissingDesktopSizeAndLogsDpiOnlyWhenAsked)
{
    using HarvoTest::ScopedEntry;
    // The wide and the narrow entry point name different devices, so the entry shows which one answered.
    ScopedEntry<decltype(WinAPI.GetMonitorInfoW)> wide(WinAPI.GetMonitorInfoW, [](HMONITOR, LPMONITORINFO out) {
        MONITORINFOEXW* ex = reinterpret_cast<MONITORINFOEXW*>(out);
        ex->rcMonitor = RECT{0, 0, 1280, 720};
        ex->dwFlags = MONITORINFOF_PRIMARY;
        std::wcscpy(ex->szDevice, L"\\\\.\\DISPLAY1");
        return TRUE;
    });
    ScopedEntry<decltype(WinAPI.GetMonitorInfoA)> narrow(WinAPI.GetMonitorInfoA, [](HMONITOR, LPMONITORINFO out) {
        MONITORINFOEXA* ex = reinterpret_cast<MONITORINFOEXA*>(out);
        ex->rcMonitor = RECT{0, 0, 1280, 720};
        ex->dwFlags = MONITORINFOF_PRIMARY;
        std::strcpy(ex->szDevice, "\\\\.\\DISPLAY2");
        return TRUE;
    });
    ScopedEntry<decltype(WinAPI.CreateDCW)> create(WinAPI.CreateDCW,
                                                  [](LPCWSTR, LPCWSTR, LPCWSTR, const DEVMODEW*) {
                                                      return reinterpret_cast<HDC>(static_cast<uintptr_t>(0x4D0));
                                                  });
    ScopedEntry<decltype(WinAPI.DeleteDC)> remove(WinAPI.DeleteDC, [](HDC) { return TRUE; });
    ScopedEntry<decltype(WinAPI.GetDeviceCaps)> caps(WinAPI.GetDeviceCaps, [](HDC, int index) {
        switch (index) {
        case HORZRES: return 1280;
        case VERTRES: return 720;
        case DESKTOPHORZRES: return ReportedDesktop[0];
        case DESKTOPVERTRES: return ReportedDesktop[1];
        case BITSPIXEL: return 16;
        case PLANES: return 2;
        case VREFRESH: return 60;
        default: return 0;
        }
    });
    const auto dpiQuery = [](HMONITOR, MONITOR_DPI_TYPE type, UINT* x, UINT* y) -> HRESULT {
        *x = type == MDT_EFFECTIVE_DPI ? 96 : 1;
        *y = type == MDT_EFFECTIVE_DPI ? 120 : 1;
        return S_OK;
    };
    struct CASE {
        int Desktop[2];
        bool Dpi;
        int Ansi;
        int Width, Height;
        const wchar_t* Line;
    };
    const CASE cases[] = {
        {{0, 0}, false, 0, 1280, 720, L"No.0  モニター名：\\\\.\\DISPLAY1　1280x720　32bit　60Hz"},
        {{1920, 0}, true, 0, 1280, 720, L"No.0  モニター名：\\\\.\\DISPLAY1　1280x720　32bit　60Hz  96x120dpi"},
        {{1920, 1080}, true, 0, 1920, 1080, L"No.0  モニター名：\\\\.\\DISPLAY1　1920x1080　32bit　60Hz  96x120dpi"},
        {{1920, 1080}, true, 1, 1920, 1080, L"No.0  モニター名：\\\\.\\DISPLAY2　1920x1080　32bit　60Hz  96x120dpi"},
    };
    DISPLAY_MONITOR table[1];
    for (const CASE& c : cases) {
        ReportedDesktop[0] = c.Desktop[0];
        ReportedDesktop[1] = c.Desktop[1];
        ScopedEntry<decltype(WinAPI.GetDpiForMonitor)> dpi(WinAPI.GetDpiForMonitor, c.Dpi ? +dpiQuery : nullptr);
        std::memset(table, 0, sizeof(table));
        GraphicsPlatform.Displays = table;
        GraphicsPlatform.MonitorCapacity = 1;
        GraphicsPlatform.DisplayCount = 0;
        GraphicsPlatform.PrimaryDisplayIndex = -1;
        const HMONITOR handle = reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x77));
        WinAPIWrap_ForceAnsi = c.Ansi;
        std::wstring log = HarvoTest::CaptureLog([&] {
            EXPECT_EQ(Graphics_Platform_EnumMonitorCallback(handle, nullptr, nullptr, 0), TRUE);
        });
        WinAPIWrap_ForceAnsi = 0;
        const DISPLAY_MONITOR& m = table[0];
        EXPECT_EQ(GraphicsPlatform.DisplayCount, 1) << c.Line;
        EXPECT_EQ(GraphicsPlatform.PrimaryDisplayIndex, 0) << c.Line;
        EXPECT_EQ(m.Monitor, handle) << c.Line;
        EXPECT_EQ(m.Width, 1280) << c.Line;
        EXPECT_EQ(m.DesktopWidth, c.Width) << c.Line;
        EXPECT_EQ(m.DesktopHeight, c.Height) << c.Line;
        EXPECT_EQ(m.ColorBitDepth, 32) << c.Line;
        EXPECT_EQ(m.DpiX, c.Dpi ? 96 : 0) << c.Line;
        EXPECT_EQ(m.DpiY, c.Dpi ? 120 : 0) << c.Line;
        EXPECT_STREQ(m.DeviceName, c.Ansi ? L"\\\\.\\DISPLAY2" : L"\\\\.\\DISPLAY1") << c.Line;
        // The narrow system's log goes out through the narrow debug output, which the capture does not see.
        if (c.Ansi) continue;
        EXPECT_NE(log.find(c.Line), std::wstring::npos) << log;
        if (!c.Dpi) {
            EXPECT_EQ(log.find(L"dpi"), std::wstring::npos) << log;
        }
    }
    GraphicsPlatform.Displays = nullptr;
    GraphicsPlatform.MonitorCapacity = 0;
    GraphicsPlatform.DisplayCount = 0;
}

} // namespace
