// Direct3D 11 capabilities by feature level and the format choice with its
// fall-backs, against devices that support chosen sets of formats.
#include <gtest/gtest.h>

#include "HvGraphicsD3D11.h"

#include <map>

using namespace Harvo;

namespace {

// Each row is a D3D_FEATURE_LEVEL value, so 0xB100 is level 11_1 and 0x9300 is 9_3. No device is
// needed, because the limits come from the level alone.
TEST(Caps, LimitsFollowTheFeatureLevel)
{
    struct CASE {
        int Level;
        int Targets;
        int Size;
        int Primitives;
        int Bgra;
    };
    // From 0xA000 up the primitive count is the largest signed 32-bit int and BGRA vertex colours
    // are on. The 9_x levels turn BGRA off, and only 0x9100 drops to 0xFFFF primitives.
    const CASE cases[] = {
        {0xB100, 8, 16384, 2147483647, 1}, {0xB000, 8, 16384, 2147483647, 1}, {0xA100, 8, 8192, 2147483647, 1},
        {0xA000, 8, 8192, 2147483647, 1},  {0x9300, 4, 4096, 0xFFFFF, 0},     {0x9200, 1, 2048, 0xFFFFF, 0},
        {0x9100, 1, 2048, 0xFFFF, 0},
    };
    for (const CASE& c : cases) {
        // Cleared for each row, so a limit left unset shows as 0 instead of the previous row's
        // value.
        D3D11_CAPS caps = {};
        Graphics_D3D11_FillCaps(c.Level, &caps);
        EXPECT_EQ(caps.MaxRenderTargets, c.Targets) << std::hex << c.Level;
        EXPECT_EQ(caps.MaxTextureWidth, c.Size) << std::hex << c.Level;
        EXPECT_EQ(caps.TextureSizeLimit, c.Size) << std::hex << c.Level;
        EXPECT_EQ(caps.MaxPrimitiveCount, c.Primitives) << std::hex << c.Level;
        EXPECT_EQ(caps.VertexColorBGRA, c.Bgra) << std::hex << c.Level;
    }
}

// The pretend device: support bits per format, nothing for the rest.
std::map<DXGI_FORMAT, UINT> Supported;
UINT Query(DXGI_FORMAT format)
{
    // find leaves the map as it is, where operator[] would add a zero entry for each format asked
    // about.
    auto found = Supported.find(format);
    return found != Supported.end() ? found->second : 0;
}

const UINT Texture = D3D11_FORMAT_SUPPORT_TEXTURE2D;
// Includes the texture bit, so a Render format can also fill a texture role. The reverse fails:
// Texture alone is not enough for a render role.
const UINT Render = D3D11_FORMAT_SUPPORT_TEXTURE2D | D3D11_FORMAT_SUPPORT_RENDER_TARGET;
const UINT Depth = D3D11_FORMAT_SUPPORT_DEPTH_STENCIL;

// The map is taken by value because a caller may pass Supported itself; the move then empties the
// copy, not the global. Supported keeps this set after the return.
D3D11_FORMAT_TABLE Choose(std::map<DXGI_FORMAT, UINT> supported, int screenBits = 32)
{
    Supported = std::move(supported);
    // DXGI_FORMAT_UNKNOWN is 0, so a role that is never filled reads as UNKNOWN.
    D3D11_FORMAT_TABLE table = {};
    Graphics_D3D11_ChooseFormats(Query, screenBits, &table);
    return table;
}

TEST(Formats, PreferredFormatsWhenTheDeviceHasThem)
{
    D3D11_FORMAT_TABLE t = Choose({{DXGI_FORMAT_B5G6R5_UNORM, Render},
                                   {DXGI_FORMAT_B8G8R8X8_UNORM, Render},
                                   {DXGI_FORMAT_R8G8B8A8_UNORM, Render},
                                   {DXGI_FORMAT_D24_UNORM_S8_UINT, Depth},
                                   {DXGI_FORMAT_D32_FLOAT, Depth},
                                   {DXGI_FORMAT_BC1_UNORM, Texture},
                                   {DXGI_FORMAT_R32_FLOAT, Render}});
    EXPECT_EQ(t.Screen, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(t.Roles[6], DXGI_FORMAT_B5G6R5_UNORM);
    EXPECT_EQ(t.Roles[7], DXGI_FORMAT_B8G8R8X8_UNORM);
    EXPECT_EQ(t.Roles[12], DXGI_FORMAT_BC1_UNORM);
    EXPECT_EQ(t.Roles[30], DXGI_FORMAT_R32_FLOAT);
    EXPECT_EQ(t.Roles[44], DXGI_FORMAT_R32_FLOAT);
    EXPECT_EQ(t.Depth24.DepthView, DXGI_FORMAT_D24_UNORM_S8_UINT);
    // The texture is typeless because Direct3D 11 lets a depth view and a shader view of different
    // formats share only a typeless resource.
    EXPECT_EQ(t.Depth24.Texture, DXGI_FORMAT_R24G8_TYPELESS);
    EXPECT_EQ(t.Depth32.View, DXGI_FORMAT_R32_FLOAT);
    EXPECT_EQ(t.ScreenRender, DXGI_FORMAT_B8G8R8X8_UNORM);
    // R8_UNORM is not in the set above, so this choice does not depend on what the device reports.
    EXPECT_EQ(t.SingleChannel8, DXGI_FORMAT_R8_UNORM);
    // Runs again on the set left by the first call; only the screen depth differs, which moves
    // ScreenRender from B8G8R8X8 to B5G6R5.
    EXPECT_EQ(Choose(Supported, 16).ScreenRender, DXGI_FORMAT_B5G6R5_UNORM);
}

TEST(Formats, MissingFormatsFallBackAlongTheirRows)
{
    struct CASE {
        const char* What;
        std::map<DXGI_FORMAT, UINT> Supported;
        int Role;
        DXGI_FORMAT Expected;
    };
    // With an empty set, role 6 still ends at R8G8B8A8 while role 30 ends at UNKNOWN, so only some
    // rows have a last resort that needs no support. In the last row B8G8R8X8 is present but only
    // as a texture, so role 36 passes over it.
    const CASE cases[] = {
        {"16-bit colour takes B5G5R5A1", {{DXGI_FORMAT_B5G5R5A1_UNORM, Texture}}, 6, DXGI_FORMAT_B5G5R5A1_UNORM},
        {"32-bit colour takes the 16-bit one", {{DXGI_FORMAT_B5G5R5A1_UNORM, Texture}}, 7, DXGI_FORMAT_B5G5R5A1_UNORM},
        {"nothing: 16-bit colour is R8G8B8A8", {}, 6, DXGI_FORMAT_R8G8B8A8_UNORM},
        {"BC1 missing: the alpha-test format", {{DXGI_FORMAT_B5G5R5A1_UNORM, Texture}}, 12,
         DXGI_FORMAT_B5G5R5A1_UNORM},
        {"BC3 missing: the 32-bit alpha format", {}, 16, DXGI_FORMAT_R8G8B8A8_UNORM},
        {"one-channel float falls to two channels", {{DXGI_FORMAT_R32G32_FLOAT, Texture}}, 30,
         DXGI_FORMAT_R32G32_FLOAT},
        {"no candidate leaves the role empty", {}, 30, DXGI_FORMAT_UNKNOWN},
        {"render roles need render-target support", {{DXGI_FORMAT_B8G8R8X8_UNORM, Texture},
                                                     {DXGI_FORMAT_R8G8B8A8_UNORM, Render}},
         36, DXGI_FORMAT_R8G8B8A8_UNORM},
    };
    for (const CASE& c : cases) EXPECT_EQ(Choose(c.Supported).Roles[c.Role], c.Expected) << c.What;
}

TEST(Formats, DepthTriplesFallBackToSixteenBits)
{
    // Query answers 0 even for D16_UNORM here, so the sixteen-bit triple is used without being
    // supported.
    D3D11_FORMAT_TABLE none = Choose({});
    for (const D3D11_DEPTH_FORMAT& depth : {none.Depth16, none.Depth24, none.Depth32}) {
        EXPECT_EQ(depth.Texture, DXGI_FORMAT_D16_UNORM);
        EXPECT_EQ(depth.View, DXGI_FORMAT_R16_UNORM);
        EXPECT_EQ(depth.DepthView, DXGI_FORMAT_D16_UNORM);
    }
    D3D11_FORMAT_TABLE only24 = Choose({{DXGI_FORMAT_D24_UNORM_S8_UINT, Depth}});
    // A missing 32-bit depth tries 24 bits before it drops to 16.
    EXPECT_EQ(only24.Depth32.DepthView, DXGI_FORMAT_D24_UNORM_S8_UINT);
}

} // namespace
