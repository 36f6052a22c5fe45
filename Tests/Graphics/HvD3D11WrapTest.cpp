// The Direct3D 11 device layer: the feature-level list, the adapter choice,
// the counted wrappers and their main-thread forms, multisample fitting, and
// the whole run ending with every live-object count at 0.
#include <gtest/gtest.h>

#include "HvGraphicsD3D11.h"
#include "HvGraphicsPlatform.h"
#include "HvTestLibrary.h"
#include "Public/HarvoGraphicsPlatform.h"

#include <vector>

using namespace Harvo;
using HarvoTest::StartedLibrary;

namespace {

// Runs after every test of the executable: whatever a test created it released.
class ObjectCountsAtZero : public testing::Environment {
public:
    void TearDown() override
    {
        for (int i = 0; i < D3D11_OBJECT_KIND_COUNT; i++) {
            EXPECT_EQ(D3D11DeviceState.ObjectCount.Count[i], 0) << "live objects of kind " << i;
        }
    }
};
testing::Environment* const CountCheck = testing::AddGlobalTestEnvironment(new ObjectCountsAtZero);

TEST(FeatureLevels, ListHoldsTheLevelsAtOrAboveTheMinimum)
{
    struct CASE {
        int Minimum;
        std::vector<int> Levels;
    };
    const CASE cases[] = {
        {0xA100, {0xB100, 0xB000, 0xA100}},
        {0x9100, {0xB100, 0xB000, 0xA100, 0xA000, 0x9300, 0x9200, 0x9100}},
        {0xB000, {0xB100, 0xB000}},
        {0xB100, {0xB100}},
        {0xC000, {}},
    };
    for (const CASE& c : cases) {
        D3D_FEATURE_LEVEL list[7] = {};
        int count = D3D11_BuildFeatureLevelList(c.Minimum, list);
        EXPECT_EQ(std::vector<int>(list, list + count), c.Levels) << std::hex << c.Minimum;
    }
}

TEST(FeatureLevels, MinimumAbove11_1IsRefused)
{
    int saved = D3D11DeviceState.MinimumFeatureLevel;
    struct CASE {
        int Level;
        int Result;
        int Stored;
    };
    for (const CASE& c : {CASE{0xA000, 0, 0xA000}, CASE{0xB200, -1, 0xA000}, CASE{0xC000, -1, 0xA000},
                          CASE{-1, -1, 0xA000}, CASE{0xB100, 0, 0xB100}, CASE{0, 0, 0}}) {
        EXPECT_EQ(SetDirect3D11MinimumFeatureLevel(c.Level), c.Result) << std::hex << c.Level;
        EXPECT_EQ(D3D11DeviceState.MinimumFeatureLevel, c.Stored) << std::hex << c.Level;
    }
    D3D11DeviceState.MinimumFeatureLevel = saved;
}

DXGI_ADAPTER_INFO Adapter(std::initializer_list<std::pair<RECT, int>> outputs)
{
    DXGI_ADAPTER_INFO info = {};
    for (const auto& output : outputs) {
        info.Outputs[info.OutputCount].DesktopCoordinates = output.first;
        info.Outputs[info.OutputCount].AttachedToDesktop = output.second;
        info.OutputCount++;
    }
    return info;
}

TEST(AdapterChoice, ContainingOutputFirstThenLargestOverlap)
{
    const RECT left = {0, 0, 1000, 1000};
    const RECT right = {1000, 0, 2000, 1000};
    const RECT away = {5000, 0, 6000, 1000};
    struct CASE {
        const char* What;
        std::vector<DXGI_ADAPTER_INFO> Adapters;
        int Current;
        RECT Window;
        int Chosen;
    };
    const CASE cases[] = {
        {"current adapter holds the window", {Adapter({{left, 1}}), Adapter({{left, 1}})}, 1, {10, 10, 100, 100}, 1},
        {"another adapter holds it", {Adapter({{away, 1}}), Adapter({{right, 1}})}, 0, {1100, 10, 1200, 100}, 1},
        {"edges count as inside", {Adapter({{away, 1}}), Adapter({{left, 1}})}, 0, {0, 0, 1000, 1000}, 1},
        {"unattached output still holds it", {Adapter({{away, 1}}), Adapter({{left, 0}})}, 0, {10, 10, 20, 20}, 1},
        {"straddling: larger overlap wins", {Adapter({{left, 1}}), Adapter({{right, 1}})}, 0, {900, 0, 1300, 100}, 1},
        {"equal overlap: lower index", {Adapter({{right, 1}}), Adapter({{left, 1}})}, 5, {900, 0, 1100, 100}, 0},
        {"unattached outputs give no overlap", {Adapter({{left, 1}}), Adapter({{right, 0}})}, 0, {900, 0, 1300, 100}, 0},
        {"no overlap keeps the index", {Adapter({{left, 1}}), Adapter({{right, 1}})}, 1, {3000, 0, 3100, 100}, 1},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(D3D11_ChooseAdapterIndex(c.Adapters.data(), static_cast<int>(c.Adapters.size()), c.Current,
                                           c.Window),
                  c.Chosen)
            << c.What;
    }
}

// Wrappers on a device of their own, made through the library's own steps.
class Device : public StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        Graphics_Platform_TerminateDevice();
        ASSERT_EQ(D3D11_LoadDLL(), 0);
        ASSERT_EQ(DXGI_LoadDLL(1), 0);
        ASSERT_EQ(Graphics_D3D11_CreateDeviceAndReadCaps(), 0);
    }
    void TearDown() override
    {
        D3D11_ReleaseDeviceAndAdapters();
        D3D11_FreeDLL();
        DXGI_FreeDLL(1);
        StartedLibrary::TearDown();
    }
    static int Count(D3D11_OBJECT_KIND kind) { return D3D11DeviceState.ObjectCount.Count[kind]; }
};

D3D11_BUFFER_DESC BufferDesc()
{
    D3D11_BUFFER_DESC desc = {};
    desc.ByteWidth = 256;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    return desc;
}

TEST_F(Device, CreatedOnFeatureLevel11_0WithItsAdapter)
{
    EXPECT_EQ(D3D11_IsDeviceCreated(), 1);
    EXPECT_GE(D3D11DeviceState.FeatureLevel, D3D_FEATURE_LEVEL_11_0);
    EXPECT_NE(D3D11DeviceState.Adapter, nullptr);
    EXPECT_NE(D3D11DeviceState.Adapter1, nullptr);
    EXPECT_NE(D3D11_GetImmediateContext(), nullptr);
    EXPECT_EQ(D3D11_GetDeferredContext(), nullptr);
    EXPECT_GE(D3D11DeviceState.AdapterCount, 1);
    EXPECT_EQ(Graphics_D3D11_GetShaderModelLevel(), 500);
}

TEST_F(Device, ReleasingTwiceDoesNothingTheSecondTime)
{
    EXPECT_EQ(D3D11_ReleaseDeviceAndAdapters(), 0);
    EXPECT_EQ(D3D11_IsDeviceCreated(), 0);
    EXPECT_EQ(DXGIFactory_IsCreated(), 0);
    EXPECT_EQ(D3D11_ReleaseDeviceAndAdapters(), 0);
}

TEST_F(Device, CountsFollowCreationAndEveryRelease)
{
    D3D11_BUFFER_DESC desc = BufferDesc();
    int before = Count(D3D11_OBJECT_BUFFER);
    ID3D11Buffer* buffer = nullptr;
    ASSERT_EQ(D3D11Device_CreateBuffer(&desc, nullptr, &buffer), S_OK);
    EXPECT_EQ(Count(D3D11_OBJECT_BUFFER), before + 1);
    // A failed creation is not counted.
    D3D11_BUFFER_DESC empty = desc;
    empty.ByteWidth = 0;
    ID3D11Buffer* none = nullptr;
    EXPECT_NE(D3D11Device_CreateBuffer(&empty, nullptr, &none), S_OK);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(Count(D3D11_OBJECT_BUFFER), before + 1);
    // The counter goes down on every release, whatever references remain.
    buffer->AddRef();
    D3D11Buffer_Release(buffer);
    EXPECT_EQ(Count(D3D11_OBJECT_BUFFER), before);
    buffer->AddRef();
    D3D11Buffer_Release(buffer);
    EXPECT_EQ(Count(D3D11_OBJECT_BUFFER), before - 1);
    buffer->Release();
    D3D11DeviceState.ObjectCount.Count[D3D11_OBJECT_BUFFER] = before;
}

TEST_F(Device, MarshallingFormsCallAtOnceOnTheMainThreadAndRefuseAWorkerFlag)
{
    D3D11_BUFFER_DESC desc = BufferDesc();
    ID3D11Buffer* buffer = nullptr;
    int before = Count(D3D11_OBJECT_BUFFER);
    EXPECT_EQ(D3D11Device_CreateBuffer_ASync(&desc, nullptr, &buffer, 1), -1);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(Count(D3D11_OBJECT_BUFFER), before);
    ASSERT_EQ(D3D11Device_CreateBuffer_ASync(&desc, nullptr, &buffer, 0), S_OK);
    EXPECT_EQ(Count(D3D11_OBJECT_BUFFER), before + 1);
    EXPECT_EQ(D3D11Buffer_Release_ASync(buffer, 1), -1);
    EXPECT_EQ(Count(D3D11_OBJECT_BUFFER), before + 1);
    EXPECT_EQ(D3D11Buffer_Release_ASync(buffer, 0), 0);
    EXPECT_EQ(Count(D3D11_OBJECT_BUFFER), before);
}

// The callback reads its arguments back from the request's slots.
TEST_F(Device, CallbackRunsTheCallFromTheRequestSlots)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = desc.Height = 4;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_RENDER_TARGET;
    ID3D11Texture2D* texture = nullptr;
    D3D11_CALL_REQUEST request = {};
    request.Params[0] = reinterpret_cast<uintptr_t>(&desc);
    request.Params[2] = reinterpret_cast<uintptr_t>(&texture);
    EXPECT_EQ(D3D11Device_CreateTexture2D_ASyncCallback(&request), S_OK);
    ASSERT_NE(texture, nullptr);
    D3D11_TEXTURE2D_DESC made = {};
    D3D11Texture2D_GetDesc(texture, &made);
    EXPECT_EQ(made.Width, 4u);
    D3D11_CALL_REQUEST release = {};
    release.Params[0] = reinterpret_cast<uintptr_t>(texture);
    EXPECT_EQ(D3D11Texture2D_Release_ASyncCallback(&release), 0);
}

// Reads texel (0, 0) of a texture back through a staging copy.
template <typename T>
T ReadFirstTexel(ID3D11Texture2D* texture)
{
    D3D11_TEXTURE2D_DESC desc = {};
    D3D11Texture2D_GetDesc(texture, &desc);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* staging = nullptr;
    T value = {};
    if (D3D11Device_CreateTexture2D(&desc, nullptr, &staging) != S_OK) return value;
    D3D11DeviceContext_CopyResource_ASync(staging, texture, 0);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (D3D11DeviceContext_Map_ASync(staging, 0, D3D11_MAP_READ, 0, &mapped, 0) == S_OK) {
        value = *static_cast<const T*>(mapped.pData);
        D3D11DeviceContext_Unmap_ASync(staging, 0, 0);
    }
    D3D11Texture2D_Release(staging);
    return value;
}

ID3D11Texture2D* MakeTexture(DXGI_FORMAT format, UINT bind)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = desc.Height = 4;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = bind;
    ID3D11Texture2D* texture = nullptr;
    D3D11Device_CreateTexture2D(&desc, nullptr, &texture);
    return texture;
}

// The float depth travels as the address of the caller's copy; the colour as its array.
TEST_F(Device, ClearCallbacksUseTheValuesFromTheSlots)
{
    ID3D11Texture2D* depth = MakeTexture(DXGI_FORMAT_D32_FLOAT, D3D11_BIND_DEPTH_STENCIL);
    ID3D11Texture2D* color = MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    ASSERT_NE(depth, nullptr);
    ASSERT_NE(color, nullptr);
    ID3D11DepthStencilView* depthView = nullptr;
    ID3D11RenderTargetView* colorView = nullptr;
    ASSERT_EQ(D3D11Device_CreateDepthStencilView_ASync(depth, nullptr, &depthView, 0), S_OK);
    ASSERT_EQ(D3D11Device_CreateRenderTargetView_ASync(color, nullptr, &colorView, 0), S_OK);

    float depthValue = 0.25f;
    D3D11_CALL_REQUEST request = {};
    request.Params[0] = reinterpret_cast<uintptr_t>(depthView);
    request.Params[1] = D3D11_CLEAR_DEPTH;
    request.Params[2] = reinterpret_cast<uintptr_t>(&depthValue);
    request.Params[3] = 0;
    EXPECT_EQ(D3D11DeviceContext_ClearDepthStencilView_ASyncCallback(&request), 0);
    EXPECT_EQ(ReadFirstTexel<float>(depth), 0.25f);

    const float rgba[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    D3D11_CALL_REQUEST clear = {};
    clear.Params[0] = reinterpret_cast<uintptr_t>(colorView);
    clear.Params[1] = reinterpret_cast<uintptr_t>(rgba);
    EXPECT_EQ(D3D11DeviceContext_ClearRenderTargetView_ASyncCallback(&clear), 0);
    EXPECT_EQ(ReadFirstTexel<uint32_t>(color), 0xFF0000FFu);

    D3D11DepthStencilView_Release(depthView);
    D3D11RenderTargetView_Release(colorView);
    D3D11Texture2D_Release(depth);
    D3D11Texture2D_Release(color);
}

TEST_F(Device, MultisampleFitStaysWithinBothFormats)
{
    UINT count = 1;
    UINT quality = 5;
    EXPECT_EQ(D3D11Device_FitMultiSampleCountAndQuality(DXGI_FORMAT_R8G8B8A8_UNORM, &count, &quality, 0), 0);
    EXPECT_EQ(quality, 0u);

    UINT colorLevels = 0;
    UINT depthLevels = 0;
    ASSERT_EQ(D3D11Device_CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 4, &colorLevels), S_OK);
    ASSERT_EQ(D3D11Device_CheckMultisampleQualityLevels(DXGI_FORMAT_D16_UNORM, 4, &depthLevels), S_OK);
    ASSERT_GT(colorLevels, 0u);
    ASSERT_GT(depthLevels, 0u);
    count = 4;
    quality = 10000;
    EXPECT_EQ(D3D11Device_FitMultiSampleCountAndQuality(DXGI_FORMAT_R8G8B8A8_UNORM, &count, &quality, 1), 0);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(quality, (colorLevels < depthLevels ? colorLevels : depthLevels) - 1);

    // An unsupported count with the fail flag: refused, count unchanged.
    count = 3;
    quality = 2;
    UINT levels = 0;
    if (D3D11Device_CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 3, &levels) != S_OK || levels == 0) {
        EXPECT_EQ(D3D11Device_FitMultiSampleCountAndQuality(DXGI_FORMAT_R8G8B8A8_UNORM, &count, &quality, 1), -1);
        EXPECT_EQ(count, 3u);
        EXPECT_EQ(quality, 0u);
    }
    // Without the fail flag the count comes down to a supported one.
    count = 3;
    quality = 0;
    EXPECT_EQ(D3D11Device_FitMultiSampleCountAndQuality(DXGI_FORMAT_R8G8B8A8_UNORM, &count, &quality, 0), 0);
    EXPECT_GE(count, 1u);
    EXPECT_LE(count, 3u);
}

} // namespace
