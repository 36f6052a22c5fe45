// Graph formats and creation settings: the mapping of format requests to the
// colour-format table, the request builder on both paths, the table itself,
// the setters with their stored forms, and the setup-parameter fillers.
#include "HvGraphTestSupport.h"

#include "Public/HarvoGraph.h"

#include <climits>
#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Checks how stored creation settings turn into texture formats. A test changes settings through
// the public setters, reads them back as one GRAPH_SETUP_PARAM through LoadSetup, and passes that,
// sometimes edited by hand, to the request builder. The index selector and the format table are
// tested on their own, with requests built field by field. The settings and GraphicsState are
// shared library state, so the order of setters and snapshots inside a test matters: a snapshot
// does not follow later changes.
class GraphFormat : public GraphFixture {};

TEXTURE_FORMAT_REQUEST Request(int bits, int alpha, int key, int rt, int channels = 0, int channelBits = 0,
                               int floats = 0, int block = 0)
{
    TEXTURE_FORMAT_REQUEST r;
    // Fields without a parameter here, such as MipLevels and Hardware, must be zero rather than
    // stack garbage, because the selector receives the whole structure.
    memset(&r, 0, sizeof(r));
    r.BitDepth = static_cast<uint8_t>(bits);
    r.AlphaChannel = static_cast<uint8_t>(alpha);
    r.UseColorKey = static_cast<uint8_t>(key);
    r.RenderTarget = static_cast<uint8_t>(rt);
    r.ChannelCount = static_cast<uint8_t>(channels);
    r.ChannelBitDepth = static_cast<uint8_t>(channelBits);
    r.FloatChannels = static_cast<uint8_t>(floats);
    r.BlockKind = static_cast<uint8_t>(block);
    return r;
}

TEST_F(GraphFormat, RequestsMapToTheStandardColorFormatIndex)
{
    struct CASE {
        TEXTURE_FORMAT_REQUEST Request;
        int Index;
    };
    // At 16 bits, alpha gives 8, a colour key 10 and neither 6. As a render target, alpha or a key
    // gives 37, neither gives 35, and a depth of 0 gives 36. A channel count moves the choice to
    // the channel formats, where the float flag separates 28 from 29. Block kind 6 wins over
    // depth, alpha, key and render target, giving 17.
    const CASE cases[] = {
        {Request(32, 1, 0, 0), 9},          {Request(32, 0, 0, 0), 7},          {Request(16, 0, 1, 0), 10},
        {Request(16, 1, 0, 1), 37},         {Request(16, 0, 1, 1), 37},         {Request(16, 0, 0, 1), 35},
        {Request(0, 0, 0, 1), 36},          {Request(16, 0, 0, 0), 6},          {Request(16, 1, 0, 0), 8},
        {Request(32, 0, 1, 0), 11},         {Request(16, 0, 0, 0, 1, 0), 28},   {Request(16, 0, 0, 0, 1, 0, 1), 29},
        {Request(8, 0, 0, 0, 1, 0), 27},    {Request(32, 0, 0, 1, 1, 32, 1), 44},
        {Request(32, 1, 1, 1, 0, 0, 0, 6), 17},
        {Request(4, 1, 0, 0), 2},           {Request(8, 0, 1, 0), 5},           {Request(8, 0, 0, 0), 1},
        {Request(32, 0, 0, 0, 2, 8), 31},   {Request(32, 0, 0, 0, 2, 0), 32},   {Request(32, 0, 0, 0, 2, 0, 1), 33},
        {Request(32, 0, 0, 1, 2, 32, 1), 48}, {Request(32, 0, 0, 0, 4, 16), 24}, {Request(32, 0, 0, 1, 4, 16), 38},
        {Request(32, 0, 0, 0, 4, 16, 1), 25}, {Request(32, 0, 0, 0, 4, 32, 1), 26}, {Request(32, 0, 0, 1, 4, 0, 1), 39},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(Graphics_SelectTextureFormatIndex(&c.Request), c.Index)
            << "bits " << int(c.Request.BitDepth) << " alpha " << int(c.Request.AlphaChannel) << " channels "
            << int(c.Request.ChannelCount);
    }
}

TEST_F(GraphFormat, HardwareRequestsTakeTheirMipLevelsAndRenderTargetRules)
{
    GRAPH_SETUP_PARAM p = LoadSetup();
    TEXTURE_FORMAT_REQUEST r;
    p.MipLevels = -1;
    // With -1 in both the setup and the last argument, the full chain is counted from the larger
    // side: 256 halves to 1 in 8 steps, so 9 levels. The 64 side alone would give 7.
    Graphics_BuildTextureFormatRequest(&r, &p, 256, 64, 0, 0, 8, 0, -1);
    EXPECT_EQ(r.MipLevels, 9);
    Graphics_BuildTextureFormatRequest(&r, &p, 1, 1, 0, 0, 8, 0, -1);
    EXPECT_EQ(r.MipLevels, 1);
    // A level count in the last argument takes precedence over the -1 in the setup.
    Graphics_BuildTextureFormatRequest(&r, &p, 256, 64, 0, 0, 8, 0, 3);
    EXPECT_EQ(r.MipLevels, 3);
    EXPECT_EQ(r.Hardware, 1);
    EXPECT_EQ(r.BitDepth, 32);

    p.RenderTarget = 1;
    p.UseColorKey = 1;
    p.ManagedTexture = 1;
    // A render target takes its levels from RenderTargetMipCount, not from the last argument: 0
    // gives one level although 5 are passed, and 4 gives four.
    p.RenderTargetMipCount = 0;
    Graphics_BuildTextureFormatRequest(&r, &p, 64, 64, 1, 0, 8, 0, 5);
    EXPECT_EQ(r.RenderTarget, 1);
    EXPECT_EQ(r.MipLevels, 1);
    EXPECT_EQ(r.UseColorKey, 0);
    EXPECT_EQ(r.ManagedTexture, 0);
    EXPECT_EQ(r.AlphaChannel, 0);
    p.RenderTargetMipCount = 4;
    Graphics_BuildTextureFormatRequest(&r, &p, 64, 64, 1, 0, 8, 0, 5);
    EXPECT_EQ(r.MipLevels, 4);

    // A fresh snapshot drops the render target fields set above. A blend graph then gets 32 bits
    // with alpha and no colour key, although the setup asks for 16.
    p = LoadSetup();
    p.IsBlendGraph = 1;
    p.ColorBitDepth = 16;
    Graphics_BuildTextureFormatRequest(&r, &p, 8, 8, 0, 0, 8, 0, -1);
    EXPECT_EQ(r.BitDepth, 32);
    EXPECT_EQ(r.AlphaChannel, 1);
    EXPECT_EQ(r.UseColorKey, 0);

    p = LoadSetup();
    // The request follows the screen's 16 bits unless something stronger applies: a palette image
    // keeps its own 4 bits, and the fifth argument set to 1 raises the depth to 32 and drops the
    // key.
    GraphicsState.ScreenColorBitDepth = 16;
    Graphics_BuildTextureFormatRequest(&r, &p, 8, 8, 0, 1, 4, 0, -1);
    EXPECT_EQ(r.BitDepth, 4);
    Graphics_BuildTextureFormatRequest(&r, &p, 8, 8, 0, 0, 8, 0, -1);
    EXPECT_EQ(r.BitDepth, 16);
    Graphics_BuildTextureFormatRequest(&r, &p, 8, 8, 1, 0, 8, 0, -1);
    EXPECT_EQ(r.BitDepth, 32);
    EXPECT_EQ(r.UseColorKey, 0);
}

TEST_F(GraphFormat, SoftwareRequestsHaveOnlyTheSoftwareBytes)
{
    UseSoftwarePath();
    GRAPH_SETUP_PARAM p = LoadSetup();
    p.ColorBitDepth = 16;
    p.MipLevels = -1;
    p.CubeMap = 1;
    TEXTURE_FORMAT_REQUEST r;
    // Block kind 6, the cube map and the full mip chain are asked for on purpose, so the zeros
    // below show that the software path drops them. The depth is the setup's 16, not the palette's
    // 8.
    Graphics_BuildTextureFormatRequest(&r, &p, 64, 64, 0, 1, 8, 6, -1);
    EXPECT_EQ(r.Hardware, 0);
    EXPECT_EQ(r.SoftwareFormat, 1);
    EXPECT_EQ(r.BitDepth, 16);
    EXPECT_EQ(r.PaletteTexture, 1);
    EXPECT_EQ(r.BlockKind, 0);
    EXPECT_EQ(r.MipLevels, 0);
    EXPECT_EQ(r.CubeMap, 0);
    EXPECT_EQ(r.RenderTarget, 1);
    // The software path keeps 24 bits for a blend graph, where the hardware path above forces 32.
    p.ColorBitDepth = 24;
    p.IsBlendGraph = 1;
    Graphics_BuildTextureFormatRequest(&r, &p, 64, 64, 0, 0, 8, 0, -1);
    EXPECT_EQ(r.BitDepth, 24);
    EXPECT_EQ(r.RenderTarget, 0);
}

TEST_F(GraphFormat, TheColorFormatTableDescribesEveryIndex)
{
    // Valid indexes run from 0 to 48; both neighbours of that range give null instead of reading
    // outside the table.
    EXPECT_EQ(Graphics_GetColorFormatByIndex(49), nullptr);
    EXPECT_EQ(Graphics_GetColorFormatByIndex(-1), nullptr);
    COLOR_FORMAT_DESC zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(memcmp(Graphics_GetColorFormatByIndex(0), &zero, sizeof(zero)), 0);
    EXPECT_EQ(Graphics_GetColorFormatByIndex(6)->GreenMask, 0x07E0u);
    EXPECT_EQ(Graphics_GetColorFormatByIndex(10)->AlphaMask, 0x8000u);
    EXPECT_EQ(Graphics_GetColorFormatByIndex(12)->FormatKind, 1);
    EXPECT_EQ(Graphics_GetColorFormatByIndex(12)->ColorBitDepth, 4);
    EXPECT_EQ(Graphics_GetColorFormatByIndex(22)->FormatKind, 11);
    EXPECT_EQ(Graphics_GetColorFormatByIndex(22)->ColorBitDepth, 8);
    EXPECT_EQ(Graphics_GetColorFormatByIndex(29)->ChannelNum, 1);
    EXPECT_EQ(Graphics_GetColorFormatByIndex(29)->FloatTypeFlag, 1);
    // Two indexes can share one description byte for byte, so a description alone does not tell
    // which index it came from.
    EXPECT_EQ(memcmp(Graphics_GetColorFormatByIndex(44), Graphics_GetColorFormatByIndex(30), sizeof(zero)), 0);
    EXPECT_EQ(memcmp(Graphics_GetColorFormatByIndex(37), Graphics_GetColorFormatByIndex(9), sizeof(zero)), 0);
    // Pointers are compared here: the lookup has to return the table's own entry, not an equal
    // copy.
    EXPECT_EQ(Graphics_GetPlainTextureColorFormat(0, 1, 0, 0), Graphics_GetColorFormatByIndex(10));
    EXPECT_EQ(Graphics_GetStandardColorFormat(5), nullptr);
    EXPECT_EQ(Graphics_GetStandardColorFormat(1)->BlueMask, 0x003Eu);
    EXPECT_EQ(Graphics_GetStandardColorFormat(3)->RedMask, 0x000000FFu);
}

TEST_F(GraphFormat, MaxTextureSizeRoundsUpToAPowerOfTwoThatAnIntHolds)
{
    struct CASE {
        int Size, Stored;
    };
    // 300 goes up to 512, while exact powers stay. Zero is kept as zero, and a negative size
    // becomes 1. Above 1 << 30 the value is held there, since the next power of two does not fit
    // in an int.
    const CASE cases[] = {{300, 512}, {256, 256}, {1, 1}, {0, 0}, {-7, 1},
                          {INT_MAX, 1 << 30}, {(1 << 30) + 1, 1 << 30}};
    for (const CASE& c : cases) {
        EXPECT_EQ(SetMaxTextureSize(c.Size), 0);
        EXPECT_EQ(LoadSetup().UserMaxTextureSize, c.Stored) << c.Size;
    }
}

TEST_F(GraphFormat, SettersStoreTheirValuesAndNegatedOnesReadBack)
{
    EXPECT_EQ(GetRenderTargetDepthBitDepth(), 16);
    EXPECT_EQ(GetRenderTargetDepthBuffer(), 1);
    // The sample count is limited to 16, so 32 is cut, while the quality passes unchanged.
    SetRenderTargetMultiSample(32, 5);
    GRAPH_SETUP_PARAM p = LoadSetup();
    EXPECT_EQ(p.SampleCount, 16);
    EXPECT_EQ(p.SampleQuality, 5);
    // This getter returns the stored, opposite form, so setting 0 reads back as 1. The auxiliary
    // flag below reads back as it was set and is inverted in the setup field instead.
    SetCheckDivGraphSize(0);
    EXPECT_EQ(GetCheckDivGraphSize(), 1);
    SetGraphCreateAuxFlag(0);
    EXPECT_EQ(GetGraphCreateAuxFlag(), 0);
    EXPECT_EQ(LoadSetup().KeepUntilShutdown, 1);
    SetRenderTargetDepthBuffer(0);
    EXPECT_EQ(GetRenderTargetDepthBuffer(), 0);
    EXPECT_EQ(LoadSetup().RenderTargetDepthBuffer, 0);
    SetUnmanagedTextureFlag(1);
    EXPECT_EQ(LoadSetup().ManagedTexture, 0);
    SetUseAlphaImageFile(0);
    EXPECT_EQ(LoadSetup().NoAlphaFile, 1);
    SetColorKeyConversion(0);
    EXPECT_EQ(LoadSetup().NoColorKeyConversion, 1);
    SetKeepGraphRestoreSource(0);
    EXPECT_EQ(GetKeepGraphRestoreSource(), 0);
    // The creation parameters copy the settings when they are initialised, so the setter has to
    // run first for NoRestoreSource to become 1.
    GRAPH_CREATE_PARAM create;
    Graphics_InitGraphCreateParam(&create);
    EXPECT_EQ(create.NoRestoreSource, 1);
    // Nonzero values are reduced to 1.
    SetCreateCubeMapFlag(5);
    EXPECT_EQ(GetCreateCubeMapFlag(), 1);
    SetRenderTargetSurfaceFormat(3);
    EXPECT_EQ(LoadSetup().PlatformFormat, 3);
}

TEST_F(GraphFormat, ColorKeyIsStoredModulo256AndIgnoredOnEightBitScreens)
{
    // 300 modulo 256 is 44, or 0x2C, which gives 0x2C00FF. The base image state has its own copy
    // of the key, which must change together with the setting.
    EXPECT_EQ(SetColorKeyRGB(300, 0, 255), 0);
    EXPECT_EQ(LoadSetup().ColorKey, 0x2C00FFu);
    EXPECT_EQ(BaseImageState.ColorKey, 0x2C00FF);
    int r = -1, b = -1;
    // A null output pointer is skipped, and the other components are still written.
    EXPECT_EQ(GetColorKeyRGB(&r, nullptr, &b), 0);
    EXPECT_EQ(r, 0x2C);
    EXPECT_EQ(b, 0xFF);
    // On an 8-bit screen the setter reports success without storing, and the getter fails without
    // touching its outputs; r stays -1 to show this.
    GraphicsState.ScreenColorBitDepth = 8;
    EXPECT_EQ(SetColorKeyRGB(1, 2, 3), 0);
    r = -1;
    EXPECT_EQ(GetColorKeyRGB(&r, &r, &r), -1);
    EXPECT_EQ(r, -1);
    // Back at 32 bits the earlier key is still there, not 0x010203.
    GraphicsState.ScreenColorBitDepth = 32;
    EXPECT_EQ(LoadSetup().ColorKey, 0x2C00FFu);
}

TEST_F(GraphFormat, DividedHandleSettingsAreCopiedPrivately)
{
    int handles[4] = {11, 12, 13, 14};
    EXPECT_EQ(SetCreateDivGraphHandle(handles, 4), 0);
    // Changing the caller's array after the call must not change the setting.
    handles[0] = 99;
    // A null buffer asks for the count alone, so a caller can size its array first.
    EXPECT_EQ(QueryCreateDivGraphHandles(nullptr), 4);
    int out[4] = {};
    EXPECT_EQ(QueryCreateDivGraphHandles(out), 4);
    EXPECT_EQ(out[0], 11);
    GRAPH_SETUP_PARAM p = {};
    Graphics_FillGraphSetupParams(&p);
    ASSERT_NE(p.DivHandles, nullptr);
    EXPECT_EQ(p.DivHandleCount, 4);
    // Clearing the setting must not disturb p, which holds its own copy of the handles until
    // Graphics_ReleaseGraphSetupParams frees it and clears the pointer.
    SetCreateDivGraphHandle(nullptr, 0);
    EXPECT_EQ(QueryCreateDivGraphHandles(out), 0);
    EXPECT_EQ(p.DivHandles[3], 14);
    Graphics_ReleaseGraphSetupParams(&p);
    EXPECT_EQ(p.DivHandles, nullptr);
}

TEST_F(GraphFormat, LibraryGraphsUseFixedSetupValuesWhateverTheSettingsSay)
{
    // These values are the opposite of what the screen setup must contain, so a filler that read
    // the settings would fail the checks below.
    SetCreateRenderTargetFlag(0);
    SetUseColorKey(1);
    SetRenderTargetDepthBuffer(1);
    GRAPH_SETUP_PARAM p = {};
    Graphics_InitScreenSetupParams(&p, 32, 1);
    EXPECT_EQ(p.RenderTarget, 1);
    EXPECT_EQ(p.RenderTargetAlpha, 1);
    EXPECT_EQ(p.RenderTargetDepthBuffer, 0);
    EXPECT_EQ(p.UseColorKey, 0);
    EXPECT_EQ(p.ColorKey, 0xFF00FFu);
    // The same structure is filled again, so RenderTarget must be written back to 0 and not left
    // at 1 from the screen setup.
    Graphics_InitGraphSetupParams(&p, 16, 0, 1);
    EXPECT_EQ(p.ManagedTexture, 1);
    EXPECT_EQ(p.MipLevels, 1);
    EXPECT_EQ(p.UseColorKey, 1);
    EXPECT_EQ(p.RenderTarget, 0);
}

TEST_F(GraphFormat, StartUpResetsColorKeyUseAndDepth)
{
    SetGraphColorBitDepth(16);
    SetUseColorKey(0);
    Graphics_ResetGraphCreateSettings();
    EXPECT_EQ(GetGraphColorBitDepth(), 0);
    EXPECT_EQ(GetUseColorKey(), 1);
    // The setter must still work after the reset.
    SetGraphColorBitDepth(16);
    EXPECT_EQ(LoadSetup().ColorBitDepth, 16);
}

} // namespace
