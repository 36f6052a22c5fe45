// Arrays drawn with the application's shaders on Direct3D 9: 2D vertices in
// screen pixels through the application's pixel shader, 3D ones through its
// vertex shader too, each with and without 16-bit and 32-bit indices; all six
// forms refused while the device has no programmable shaders, and drawn still
// with the built-in shaders switched off.
#include "HvD3D9TestSupport.h"
#include "HvTestShaderArchive.h"

#include <functional>

namespace Harvo {
extern const unsigned char TestShaderArchive[];
extern const size_t TestShaderArchiveSize;
} // namespace Harvo

using namespace Harvo;
using HarvoTest::PIXEL;

namespace {

// Entries of this folder's HvTestShaders.txt, in its order.
enum { PASS_THROUGH_VS, VERTEX_COLOUR_PS, SHADER_COUNT };

class D3D9UserShaderArrays : public HarvoTest::D3D9Device {
protected:
    void SetUp() override
    {
        HarvoTest::D3D9Device::SetUp();
        std::vector<unsigned char> vs = Shader(PASS_THROUGH_VS), ps = Shader(VERTEX_COLOUR_PS);
        int vertex = CreateVertexShaderFromMemory(vs.data(), static_cast<int>(vs.size()));
        int pixel = CreatePixelShaderFromMemory(ps.data(), static_cast<int>(ps.size()));
        ASSERT_GE(vertex, 0);
        ASSERT_GE(pixel, 0);
        ASSERT_EQ(BindVertexShader(vertex), 0);
        ASSERT_EQ(BindPixelShader(pixel), 0);
        SavedAvailable = GraphicsState.Caps.ApplicationShadersAvailable;
    }

    void TearDown() override
    {
        GraphicsState.Caps.ApplicationShadersAvailable = SavedAvailable;
        SetUseShadersOnD3D9(TRUE);
        HarvoTest::D3D9Device::TearDown();
    }

    static std::vector<unsigned char> Shader(int index)
    {
        return HarvoTest::ArchiveShader(TestShaderArchive, TestShaderArchiveSize, SHADER_COUNT, index);
    }

    // Form i of the six draws the box [20 + 100 i, 80 + 100 i) x [50, 110) of the screen in 0xFF40C080 (2D
    // in pixels, 3D in clip space); its result, and whether the box's pixels and none around it were drawn.
    struct OUTCOME {
        int Result;
        bool Drawn;
    };

    std::vector<OUTCOME> DrawEachForm()
    {
        ClearDrawTarget(nullptr);
        int width = 0;
        const size_t count = HarvoTest::ReadD3D9DrawTarget(&width).size();
        const float across = static_cast<float>(width), height = static_cast<float>(count / width);
        const COLOR_BGRA8 colour = {0x80, 0xC0, 0x40, 0xFF};
        const uint16_t indices16[6] = {0, 1, 2, 2, 1, 3};
        const uint32_t indices32[6] = {0, 1, 2, 2, 1, 3};
        std::vector<OUTCOME> outcomes;
        for (int form = 0; form < 6; form++) {
            SHADER_VERTEX_2D flat[4] = {};
            SHADER_VERTEX_3D deep[4] = {};
            for (int i = 0; i < 4; i++) {
                float x = 20.0f + 100.0f * form + (i % 2 ? 60.0f : 0.0f), y = i / 2 ? 110.0f : 50.0f;
                flat[i] = SHADER_VERTEX_2D{x, y, 0.0f, 1.0f, colour, colour, 0, 0, 0, 0};
                // Clip space of the pixel edges, a half pixel back for Direct3D 9's pixel centres.
                deep[i].Position = VEC3{(x - 0.5f) / across * 2 - 1, 1 - (y - 0.5f) / height * 2, 0.5f};
                deep[i].Diffuse = colour;
            }
            const SHADER_VERTEX_2D flatList[6] = {flat[0], flat[1], flat[2], flat[2], flat[1], flat[3]};
            const SHADER_VERTEX_3D deepList[6] = {deep[0], deep[1], deep[2], deep[2], deep[1], deep[3]};
            const std::function<int()> forms[] = {
                [&] { return RenderTriangleList2DShader(flatList, 2); },
                [&] { return RenderIndexedTriangleList2DShader(flat, 4, indices16, 2); },
                [&] { return RenderIndexedTriangleList2DShaderIndex32(flat, 4, indices32, 2); },
                [&] { return RenderTriangleList3DShader(deepList, 2); },
                [&] { return RenderIndexedTriangleList3DShader(deep, 4, indices16, 2); },
                [&] { return RenderIndexedTriangleList3DShaderIndex32(deep, 4, indices32, 2); },
            };
            outcomes.push_back(OUTCOME{forms[form](), false});
        }
        std::vector<PIXEL> pixels = HarvoTest::ReadD3D9DrawTarget(&width);
        for (int form = 0; form < 6; form++) {
            int left = 20 + 100 * form, inside = 0, outside = 0;
            for (int y = 40; y < 120; y++) {
                for (int x = left - 10; x < left + 70; x++) {
                    bool in = x >= left && x < left + 60 && y >= 50 && y < 110;
                    const PIXEL p = HarvoTest::At(pixels, width, x, y);
                    inside += in && HarvoTest::Near(p, 0x40, 0xC0, 0x80) ? 1 : 0;
                    outside += !in && !HarvoTest::Near(p, 0, 0, 0, 0) ? 1 : 0;
                }
            }
            outcomes[form].Drawn = inside == 60 * 60 && outside == 0;
        }
        return outcomes;
    }

    int SavedAvailable = 0;
};

TEST_F(D3D9UserShaderArrays, EveryArrayFormDrawsThroughTheApplicationsShaders)
{
    ASSERT_EQ(GraphicsState.Caps.ApplicationShadersAvailable, 1);
    std::vector<OUTCOME> outcomes = DrawEachForm();
    for (size_t i = 0; i < outcomes.size(); i++) {
        EXPECT_EQ(outcomes[i].Result, 0) << "form " << i;
        EXPECT_TRUE(outcomes[i].Drawn) << "form " << i;
    }
    // The application's shaders do not hang on the built-in ones.
    ASSERT_EQ(SetUseShadersOnD3D9(FALSE), 0);
    outcomes = DrawEachForm();
    for (size_t i = 0; i < outcomes.size(); i++) {
        EXPECT_EQ(outcomes[i].Result, 0) << "switched off, form " << i;
        EXPECT_TRUE(outcomes[i].Drawn) << "switched off, form " << i;
    }
}

TEST_F(D3D9UserShaderArrays, WithoutProgrammableShadersEveryArrayFormIsRefused)
{
    GraphicsState.Caps.ApplicationShadersAvailable = 0;
    std::vector<OUTCOME> outcomes = DrawEachForm();
    for (size_t i = 0; i < outcomes.size(); i++) {
        EXPECT_EQ(outcomes[i].Result, -1) << "form " << i;
        EXPECT_FALSE(outcomes[i].Drawn) << "form " << i;
    }
}

} // namespace
