// The input layouts: the model formats built element by element, and every
// standard and simple-transfer layout made against its vertex shader on the
// real device under Wine.
#include <gtest/gtest.h>

#include "HvGraphicsD3D11Shader.h"
#include "HvGraphicsPlatform.h"
#include "HvTestLibrary.h"
#include "HvTestEntries.h"
#include "HvWinAPI.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using namespace Harvo;
using HarvoTest::StartedLibrary;
using HarvoTest::CaptureLog;

namespace {

// Fixture for tests that need the started library on Direct3D 11. Count reads the library's own
// tally of live input layouts, so a leaked or missing layout shows as a changed number.
class LayoutDevice : public StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    }
    int Count() const { return D3D11DeviceState.ObjectCount.Count[D3D11_OBJECT_INPUT_LAYOUT]; }
};

TEST_F(LayoutDevice, StartUpMakesTheStandardAndTransferLayoutsWithBgraColours)
{
    for (ID3D11InputLayout* layout : D3D11InputLayouts.Standard) EXPECT_NE(layout, nullptr);
    EXPECT_NE(D3D11InputLayouts.SimpleTransfer, nullptr);
    EXPECT_NE(D3D11InputLayouts.SimpleTransferTex8, nullptr);
    // The standard layouts and the two transfer layouts together.
    EXPECT_EQ(Count(), 10);
    // Feature level 11_0 takes BGRA vertex colours; the transfer formats have none.
    int colours = 0;
    for (const D3D11_VERTEX_FORMAT& f : D3D11StandardVertexFormats) {
        for (int e = 0; e < f.ElementCount; e++) {
            if (strcmp(f.Elements[e].SemanticName, "COLOR") != 0) continue;
            EXPECT_EQ(f.Elements[e].Format, DXGI_FORMAT_B8G8R8A8_UNORM) << f.Name;
            colours++;
        }
    }
    // Guards the loop above, which would also pass if no element were named COLOR.
    EXPECT_EQ(colours, 12);
    for (int e = 0; e < D3D11SimpleTransferTex8VertexFormat.ElementCount; e++) {
        EXPECT_EQ(D3D11SimpleTransferTex8VertexFormat.Elements[e].Format, DXGI_FORMAT_R32G32_FLOAT);
    }
}

// A device made later in the run may take RGBA vertex colours: the standard layouts follow the device they
// are made for, not the first one.
TEST_F(LayoutDevice, ColourElementsFollowTheDeviceTheyAreMadeFor)
{
    const int saved = D3D11Caps.VertexColorBGRA;
    // Going to 1 and back to 0 shows that the format is rewritten in both directions and does not
    // stick after the first change.
    for (int bgra : {0, 1, 0}) {
        D3D11Caps.VertexColorBGRA = bgra;
        ASSERT_EQ(Graphics_D3D11_InputLayout_Create(), 0);
        const DXGI_FORMAT wanted = bgra ? DXGI_FORMAT_B8G8R8A8_UNORM : DXGI_FORMAT_R8G8B8A8_UNORM;
        for (const D3D11_VERTEX_FORMAT& f : D3D11StandardVertexFormats) {
            for (int e = 0; e < f.ElementCount; e++) {
                if (strcmp(f.Elements[e].SemanticName, "COLOR") == 0) EXPECT_EQ(f.Elements[e].Format, wanted) << f.Name;
            }
        }
    }
    // The layouts are made once more after the real capability is back, so they match the device
    // again.
    D3D11Caps.VertexColorBGRA = saved;
    ASSERT_EQ(Graphics_D3D11_InputLayout_Create(), 0);
}

TEST_F(LayoutDevice, AskingTwiceForAModelLayoutMakesItOnce)
{
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupModel(), 1);
    // Emptying the model slots first makes sure that the next call really creates a layout, and
    // that the count taken here does not include it.
    ASSERT_EQ(Graphics_D3D11_InputLayout_Model_Release(), 0);
    const int before = Count();
    ASSERT_EQ(Graphics_D3D11_InputLayout_Model_Create(1, 1), 0);
    ID3D11InputLayout* first = D3D11InputLayouts.Model[1][1];
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(Graphics_D3D11_InputLayout_Model_Create(1, 1), 0);
    EXPECT_EQ(D3D11InputLayouts.Model[1][1], first);
    EXPECT_EQ(Count(), before + 1);
}

// Creating twice in a row must still end at 10: the second call may not leave the first call's
// layouts alive beside its own.
TEST_F(LayoutDevice, ReleaseAndCreateAgainKeepTheCount)
{
    ASSERT_EQ(Graphics_D3D11_InputLayout_Release(), 0);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(D3D11InputLayouts.Standard[7], nullptr);
    ASSERT_EQ(Graphics_D3D11_InputLayout_Create(), 0);
    ASSERT_EQ(Graphics_D3D11_InputLayout_Create(), 0);
    EXPECT_EQ(Count(), 10);
}

TEST_F(LayoutDevice, LayoutWhoseShaderDoesNotMatchFailsWithItsLogLine)
{
    // The entry is put back before the results are checked, and the last line of the test makes
    // the full set again after the failed creation.
    SHADER_BLOB_REF saved = D3D11BaseShaderArchive.Refs.StandardVS[4];
    // The transfer shader reads float2 positions and no colour.
    D3D11BaseShaderArchive.Refs.StandardVS[4] = D3D11BaseShaderArchive.Refs.SimpleTransferTex8VS[0];
    int result = 0;
    std::wstring captured = CaptureLog([&] { result = Graphics_D3D11_InputLayout_Create(); });
    D3D11BaseShaderArchive.Refs.StandardVS[4] = saved;
    EXPECT_EQ(result, -1);
    EXPECT_NE(captured.find(L"各種 ID3D11InputLayout の作成.... 標準描画用の ID3D11InputLayout の作成に失敗\n"),
              std::wstring::npos);
    EXPECT_EQ(D3D11InputLayouts.Standard[4], nullptr);
    ASSERT_EQ(Graphics_D3D11_InputLayout_Create(), 0);
}

// Building a format needs no device, so this test runs without the fixture. The result is the
// number of elements: 6 plain, 2 more for bump, and 2 more for each skinning step, so (1, 2) gives
// 6 + 2 + 4 = 12.
TEST(ModelLayouts, ElementsFollowBumpAndSkinningWithARunningOffset)
{
    D3D11_VERTEX_FORMAT f;
    EXPECT_EQ(Graphics_D3D11_InputLayout_BuildModelFormat(0, 0, &f), 6);
    EXPECT_EQ(f.Stride, 64u);
    EXPECT_EQ(Graphics_D3D11_InputLayout_BuildModelFormat(1, 2, &f), 12);
    EXPECT_STREQ(f.Elements[11].SemanticName, "BLENDWEIGHT");
    EXPECT_EQ(f.Elements[11].SemanticIndex, 1u);
    // The last element starts at 112 and the stride is 128, so it takes 16 bytes and nothing
    // follows it.
    EXPECT_EQ(f.Elements[11].AlignedByteOffset, 112u);
    EXPECT_EQ(f.Stride, 128u);
    EXPECT_EQ(f.Elements[8].Format, DXGI_FORMAT_R8G8B8A8_UINT);
    EXPECT_EQ(Graphics_D3D11_InputLayout_BuildModelFormat(0, 1, &f), 8);
    EXPECT_STREQ(f.Elements[6].SemanticName, "BLENDINDICES");
    // Skinning data begins at 64, exactly where the plain format ends.
    EXPECT_EQ(f.Elements[6].AlignedByteOffset, 64u);
}

TEST_F(LayoutDevice, ModelLayoutWithoutItsVertexShaderFailsWithTheLogLine)
{
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupModel(), 1);
    // The archive carries every model shader: blank its entries so the vertex shader cannot be made.
    auto& refs = D3D11ModelShaderArchive.Refs;
    // A copy of the whole table, written back right after the call so that later tests find the
    // model shaders again.
    std::vector<SHADER_BLOB_REF> saved(std::begin(refs), std::end(refs));
    std::fill(std::begin(refs), std::end(refs), SHADER_BLOB_REF{});
    int result = 0;
    std::wstring captured = CaptureLog([&] { result = Graphics_D3D11_InputLayout_Model_Create(1, 2); });
    std::copy(saved.begin(), saved.end(), std::begin(refs));
    EXPECT_EQ(result, -1);
    EXPECT_NE(captured.find(L"Graphics_D3D11_InputLayout_Model_Create で頂点シェーダーの作成に失敗しました\n"),
              std::wstring::npos);
    EXPECT_EQ(D3D11InputLayouts.Model[1][2], nullptr);
    EXPECT_EQ(Graphics_D3D11_InputLayout_Model_Create(2, 0), -1);
}

// A bump or skinning value the layout table has no row for makes nothing and writes nowhere; the
// table's own values make their layout.
TEST_F(LayoutDevice, ModelLayoutValuesOutsideTheTableAreRefused)
{
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupModel(), 1);
    struct CASE {
        int Bump, Skinning, Result;
    };
    // Bump 0 to 1 and skinning 0 to 2 are valid. The other rows step just outside at either end of
    // each index, and the last is far outside both.
    const CASE cases[] = {{0, 0, 0}, {1, 2, 0}, {2, 0, -1}, {-1, 0, -1}, {0, 3, -1}, {0, -1, -1}, {7, 9, -1}};
    for (const CASE& c : cases) {
        EXPECT_EQ(Graphics_D3D11_InputLayout_Model_Create(c.Bump, c.Skinning), c.Result)
            << "bump " << c.Bump << " skinning " << c.Skinning;
        // The slot is looked up for accepted values only; the refused ones would index outside
        // Model here in the test itself.
        if (c.Result == 0) EXPECT_NE(D3D11InputLayouts.Model[c.Bump][c.Skinning], nullptr);
    }
}

} // namespace
