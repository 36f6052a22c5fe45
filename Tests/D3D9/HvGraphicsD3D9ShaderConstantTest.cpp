// The Direct3D 9 shader-constant cache: the highest active set wins a
// register, resets hand it back to a lower set (also for the application's
// clears reaching past the pixel float bank), inactive sets only store,
// mask changes send what changed, and the used runs merge and split; the
// back-end's own state lands in set 0 at its registers.
#include "HvD3D9TestSupport.h"

#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class D3D9ConstantCache : public D3D9Device {
protected:
    void SetUp() override
    {
        D3D9Device::SetUp();
        Graphics_D3D9_ShaderConstants_Initialize(&Cache);
    }

    // The x component of a vertex float register as the device copy holds it.
    float DeviceX(int reg) const
    {
        float v[4];
        std::memcpy(v, Cache.Device[D3D9_CONSTANT_VERTEX_FLOAT].Values + reg * 16, sizeof(v));
        return v[0];
    }

    static void Set(D3D9_SHADER_CONSTANT_CACHE* cache, int set, int reg, float x, int markUsed = 1)
    {
        const float v[4] = {x, 0, 0, 0};
        ASSERT_EQ(Graphics_D3D9_ShaderConstants_Set(cache, D3D9_CONSTANT_VERTEX_FLOAT, set, reg, v, 1, markUsed), 0);
    }

    D3D9_SHADER_CONSTANT_CACHE Cache;
};

std::vector<std::pair<int, int>> Runs(const D3D9_SHADER_CONSTANT_SET& set)
{
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < set.RunCount; i++) runs.emplace_back(set.Runs[i][0], set.Runs[i][1]);
    return runs;
}

} // namespace

TEST_F(D3D9ConstantCache, TheHighestActiveSetWinsAndAResetHandsTheRegisterBack)
{
    ASSERT_EQ(Graphics_D3D9_ShaderConstants_SetUseMask(&Cache, 9), 0);
    Set(&Cache, 0, 10, 1.0f);
    Set(&Cache, 3, 10, 3.0f);
    EXPECT_EQ(DeviceX(10), 3.0f);
    // Set 0 writes again under set 3: stored, not shown.
    Set(&Cache, 0, 10, 2.0f);
    EXPECT_EQ(DeviceX(10), 3.0f);
    ASSERT_EQ(Graphics_D3D9_ShaderConstants_Reset(&Cache, D3D9_CONSTANT_VERTEX_FLOAT, 3, 10, 1), 0);
    EXPECT_EQ(DeviceX(10), 2.0f);
    // A register no other set uses keeps its device value after the reset: nothing is sent.
    Set(&Cache, 3, 20, 7.0f);
    ASSERT_EQ(Graphics_D3D9_ShaderConstants_Reset(&Cache, D3D9_CONSTANT_VERTEX_FLOAT, 3, 20, 1), 0);
    EXPECT_EQ(DeviceX(20), 7.0f);
    EXPECT_EQ(Cache.Winner[D3D9_CONSTANT_VERTEX_FLOAT][20], 0xFF);
    // A reset over both kinds: register 30 goes back to set 0's value, register 31 keeps what it showed.
    Set(&Cache, 0, 30, 4.0f);
    Set(&Cache, 3, 30, 5.0f);
    Set(&Cache, 3, 31, 6.0f);
    ASSERT_EQ(Graphics_D3D9_ShaderConstants_Reset(&Cache, D3D9_CONSTANT_VERTEX_FLOAT, 3, 30, 2), 0);
    EXPECT_EQ(DeviceX(30), 4.0f);
    EXPECT_EQ(DeviceX(31), 6.0f);
}

// The application's pixel float clears reach register 256 while the bank ends at 224: a clear reaching past
// the bank still ends the application's claims on the registers inside it, so the library's value shows
// again when the application's set is next switched on.
TEST_F(D3D9ConstantCache, APixelFloatClearPastTheBankEndsTheApplicationsClaims)
{
    D3D9_SHADER_CONSTANT_CACHE& library = D3D9Constants;
    const float mine[4] = {1.0f, 0, 0, 0};
    const float application[4] = {5.0f, 0, 0, 0};
    auto deviceX = [&](int reg) {
        float v[4];
        std::memcpy(v, library.Device[D3D9_CONSTANT_PIXEL_FLOAT].Values + reg * 16, sizeof(v));
        return v[0];
    };
    struct CASE {
        int First, Count;
    };
    for (const CASE& c : {CASE{200, 24}, CASE{200, 56}, CASE{210, 46}}) {
        SCOPED_TRACE(testing::Message() << c.First << " + " << c.Count);
        ASSERT_EQ(Graphics_D3D9_ShaderConstants_SetUseMask(&library, 1), 0);
        ASSERT_EQ(Graphics_D3D9_ShaderConstants_Set(&library, D3D9_CONSTANT_PIXEL_FLOAT, 0, 210, mine, 1, 1), 0);
        ASSERT_EQ(SetPixelConstantFloat4(210, application), 0);
        ASSERT_EQ(library.Used[D3D9_CONSTANT_PIXEL_FLOAT][3][210], 1) << "the application's set holds it";
        ASSERT_EQ(ClearPixelConstantFloats(c.First, c.Count), 0);
        EXPECT_EQ(library.Used[D3D9_CONSTANT_PIXEL_FLOAT][3][210], 0);
        ASSERT_EQ(Graphics_D3D9_ShaderConstants_SetUseMask(&library, 9), 0);
        EXPECT_EQ(deviceX(210), 1.0f);
    }
    ASSERT_EQ(Graphics_D3D9_ShaderConstants_SetUseMask(&library, 1), 0);
}

TEST_F(D3D9ConstantCache, AnInactiveSetStoresUntilTheMaskSwitchesItOn)
{
    ASSERT_EQ(Graphics_D3D9_ShaderConstants_SetUseMask(&Cache, 1), 0);
    Set(&Cache, 0, 255, 1.0f);
    Set(&Cache, 3, 254, 5.0f);
    Set(&Cache, 3, 255, 6.0f);
    Set(&Cache, 3, 100, 9.0f, 0);
    EXPECT_EQ(DeviceX(255), 1.0f);
    EXPECT_EQ(DeviceX(254), 0.0f);
    ASSERT_EQ(Graphics_D3D9_ShaderConstants_SetUseMask(&Cache, 9), 0);
    // The run reaching the last register goes whole; the unmarked register is not considered.
    EXPECT_EQ(DeviceX(254), 5.0f);
    EXPECT_EQ(DeviceX(255), 6.0f);
    EXPECT_EQ(DeviceX(100), 0.0f);
    ASSERT_EQ(Graphics_D3D9_ShaderConstants_SetUseMask(&Cache, 1), 0);
    // Set 0 takes back what it uses; register 254 keeps the value it had.
    EXPECT_EQ(DeviceX(255), 1.0f);
    EXPECT_EQ(DeviceX(254), 5.0f);
}

TEST_F(D3D9ConstantCache, RangesOutsideATypeAreRefused)
{
    const float v[8] = {};
    EXPECT_EQ(Graphics_D3D9_ShaderConstants_Set(&Cache, D3D9_CONSTANT_PIXEL_FLOAT, 0, 223, v, 2, 1), -1);
    EXPECT_EQ(Graphics_D3D9_ShaderConstants_Set(&Cache, D3D9_CONSTANT_VERTEX_BOOL, 0, 16, v, 1, 1), -1);
    EXPECT_EQ(Graphics_D3D9_ShaderConstants_Set(&Cache, 6, 0, 0, v, 1, 1), -1);
    EXPECT_EQ(Graphics_D3D9_ShaderConstants_Set(&Cache, 0, 4, 0, v, 1, 1), -1);
    EXPECT_EQ(Graphics_D3D9_ShaderConstants_Reset(&Cache, 0, 0, -1, 1), -1);
    EXPECT_EQ(Graphics_D3D9_ShaderConstants_Set(&Cache, D3D9_CONSTANT_PIXEL_FLOAT, 0, 222, v, 2, 1), 0);
}

TEST(D3D9ConstantRuns, AddingMergesAndRemovingSplits)
{
    D3D9_SHADER_CONSTANT_SET set = {};
    Graphics_D3D9_ShaderConstants_ClearRuns(&set, 256);
    Graphics_D3D9_ShaderConstants_UpdateRuns(&set, 1, 10, 5);
    Graphics_D3D9_ShaderConstants_UpdateRuns(&set, 1, 30, 5);
    Graphics_D3D9_ShaderConstants_UpdateRuns(&set, 1, 0, 2);
    EXPECT_EQ(Runs(set), (std::vector<std::pair<int, int>>{{0, 2}, {10, 15}, {30, 35}}));
    // Touching on both sides joins three runs into one.
    Graphics_D3D9_ShaderConstants_UpdateRuns(&set, 1, 15, 15);
    EXPECT_EQ(Runs(set), (std::vector<std::pair<int, int>>{{0, 2}, {10, 35}}));
    Graphics_D3D9_ShaderConstants_UpdateRuns(&set, 0, 20, 3);
    EXPECT_EQ(Runs(set), (std::vector<std::pair<int, int>>{{0, 2}, {10, 20}, {23, 35}}));
    Graphics_D3D9_ShaderConstants_UpdateRuns(&set, 0, 1, 30);
    EXPECT_EQ(Runs(set), (std::vector<std::pair<int, int>>{{0, 1}, {31, 35}}));
    Graphics_D3D9_ShaderConstants_UpdateRuns(&set, 1, 40, 0);
    EXPECT_EQ(set.RunCount, 2);
    uint8_t map[256];
    std::memset(map, 0xFF, sizeof(map));
    Graphics_D3D9_ShaderConstants_PaintRuns(&set, map, 2);
    EXPECT_EQ(map[0], 2);
    EXPECT_EQ(map[1], 0xFF);
    EXPECT_EQ(map[34], 2);
    EXPECT_EQ(map[35], 0xFF);
}

TEST_F(D3D9ConstantCache, TheBackEndsStateLandsInSetZeroAtItsRegisters)
{
    const D3D9_SHADER_CONSTANT_SET& vs = D3D9Constants.Device[D3D9_CONSTANT_VERTEX_FLOAT];
    auto reg = [&](int r) {
        std::vector<float> v(4);
        std::memcpy(v.data(), vs.Values + r * 16, 16);
        return v;
    };
    ASSERT_EQ(Graphics_D3D9_StateCache_SetAmbientColor(0xFF804020u), 0);
    const float* a = D3D9State.Fixed.AmbientColor;
    EXPECT_FLOAT_EQ(a[0], 128 / 255.0f);
    EXPECT_FLOAT_EQ(a[1], 64 / 255.0f);
    EXPECT_FLOAT_EQ(a[2], 32 / 255.0f);
    EXPECT_FLOAT_EQ(a[3], 1.0f);
    ASSERT_EQ(SetFogRange(0.0f, 100.0f), 0);
    ASSERT_EQ(ChangeFogDensity(0.5f), 0);
    EXPECT_EQ(reg(10), (std::vector<float>{1.0f, -0.01f, 0.5f, 2.7182817f}));
    // A spot light with equal cone angles gets the large spread; the highest enabled light falls back.
    D3DLIGHT9 spot = {};
    spot.Type = D3DLIGHT_SPOT;
    spot.Theta = spot.Phi = 0.5f;
    ASSERT_EQ(Graphics_D3D9_StateCache_SetLight(2, &spot), 0);
    EXPECT_EQ(reg(14 + 7 * 2 + 6)[2], 100000.0f);
    ASSERT_EQ(Graphics_D3D9_StateCache_SetLightEnable(1, 1), 0);
    ASSERT_EQ(Graphics_D3D9_StateCache_SetLightEnable(5, 1), 0);
    EXPECT_EQ(D3D9State.Fixed.MaxEnabledLightIndex, 5);
    ASSERT_EQ(Graphics_D3D9_StateCache_SetLightEnable(1, 0), 0);
    EXPECT_EQ(D3D9State.Fixed.MaxEnabledLightIndex, 5);
    ASSERT_EQ(Graphics_D3D9_StateCache_SetLightEnable(5, 0), 0);
    EXPECT_EQ(D3D9State.Fixed.MaxEnabledLightIndex, 0);
}

// Vertex bools 0-3 of set 0 name the fog kind (linear, exponential, squared exponential, any): a new kind
// writes all four, the kind already in force writes none, so it cannot turn bool 3 back on after the fog
// was switched off.
TEST_F(D3D9ConstantCache, TheFogKindWritesItsFlagsOnlyWhenItChanges)
{
    const D3D9_SHADER_CONSTANT_SET& bools = D3D9Constants.Sets[D3D9_CONSTANT_VERTEX_BOOL][0];
    auto flags = [&] {
        std::vector<int> out;
        for (int r = 0; r < 4; r++) {
            BOOL b = FALSE;
            std::memcpy(&b, bools.Values + static_cast<size_t>(r) * bools.ElementSize, sizeof(b));
            out.push_back(b ? 1 : 0);
        }
        return out;
    };
    const int saved = D3D9Backend.UseProgrammableShaders;
    D3D9Backend.UseProgrammableShaders = 1;
    struct CASE {
        int Mode;
        std::vector<int> Flags;
    };
    const CASE cases[] = {{D3DFOG_EXP, {0, 1, 0, 1}},
                          {D3DFOG_NONE, {0, 0, 0, 0}},
                          {D3DFOG_EXP2, {0, 0, 1, 1}},
                          {D3DFOG_LINEAR, {1, 0, 0, 1}}};
    for (const CASE& c : cases) {
        ASSERT_EQ(Graphics_Platform_SetFogMode(c.Mode), 0);
        EXPECT_EQ(flags(), c.Flags) << "fog kind " << c.Mode;
    }
    ASSERT_EQ(Graphics_D3D9_StateCache_SetFogEnable(1), 0);
    ASSERT_EQ(Graphics_D3D9_StateCache_SetFogEnable(0), 0);
    EXPECT_EQ(flags()[3], 0);
    ASSERT_EQ(Graphics_Platform_SetFogMode(D3DFOG_LINEAR), 0);
    EXPECT_EQ(flags(), (std::vector<int>{1, 0, 0, 0})) << "the fog stays off";
    D3D9Backend.UseProgrammableShaders = saved;
}
