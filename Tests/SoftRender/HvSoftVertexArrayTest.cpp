// The software renderer's 2D vertex arrays: every triangle of a list, strip,
// fan or index list lands on the screen exactly as the software 3D triangle
// draws it with the vertex colours on a copy of the screen.
#include "Harvo.h"
#include "HvGraphics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Harvo;

namespace {

// Makes a vertex with full alpha. COLOR_BGRA8 is filled blue first, so the colour arguments go in
// reversed.
VERTEX_2D_COLOR_UV Vertex(float x, float y, uint8_t r, uint8_t g, uint8_t b)
{
    return VERTEX_2D_COLOR_UV{x, y, 0.0f, 1.0f, COLOR_BGRA8{b, g, r, 255}, 0.5f, 0.5f};
}

class SoftwareVertexArrays : public testing::Test {
protected:
    // Stays in step with the screen: each test draws the same triangles on both and neither is
    // cleared in between, so every comparison also covers the earlier drawing.
    MEMIMG Copy{};
    void SetUp() override
    {
        SetBlendState(0, 0);
        SetDrawBrightColor(255, 255, 255);
        ResetDrawClipRect();
        SetClearColor(0, 0, 64, 255);
        ClearDrawTarget(nullptr);
        const MEMIMG& screen = GraphicsState.ScreenImage;
        ASSERT_EQ(MemImg_Create(&Copy, screen.Width, screen.Height, -1, 0, screen.Base->ColorType, 0, 0, 0, nullptr),
                  0);
        // Rows are copied one at a time because the two images may differ in pitch. Only the bytes
        // of visible pixels are taken, not any padding after them.
        for (int y = 0; y < screen.Height; y++) {
            memcpy(Copy.Pixels + y * Copy.Base->Pitch, screen.Pixels + y * screen.Base->Pitch,
                   static_cast<size_t>(screen.Width * MemImg_PixelBytes(&screen)));
        }
    }
    void TearDown() override { MemImg_Free(&Copy); }
    // The triangles (i, j, k) of the vertices drawn on the copy.
    void DrawOnCopy(const std::vector<VERTEX_2D_COLOR_UV>& v, const std::vector<int>& corners)
    {
        // Takes the corners three at a time; one or two left over at the end draw nothing.
        for (size_t i = 0; i + 2 < corners.size(); i += 3) {
            VERTEX_2D_COLOR_UV t[3] = {v[corners[i]], v[corners[i + 1]], v[corners[i + 2]]};
            MemImg_DrawTriangle3D(&Copy, nullptr, nullptr, t, 0, nullptr, 0, 0, 1, 0);
        }
    }
    // Compares raw values over the whole image, so a stray pixel outside the triangles counts too.
    int Differing() const
    {
        int n = 0;
        for (int y = 0; y < Copy.Height; y++) {
            for (int x = 0; x < Copy.Width; x++) {
                n += MemImg_GetPixelRaw(&Copy, x, y) != MemImg_GetPixelRaw(&GraphicsState.ScreenImage, x, y);
            }
        }
        return n;
    }
};

TEST_F(SoftwareVertexArrays, ListsStripsAndFansDrawTheirTriangles)
{
    std::vector<VERTEX_2D_COLOR_UV> v = {Vertex(10.5f, 12.25f, 255, 0, 0), Vertex(120.0f, 20.0f, 255, 0, 0),
                                         Vertex(40.0f, 90.5f, 255, 0, 0), Vertex(150.25f, 110.0f, 0, 255, 128)};
    // The count is of triangles, not vertices, so one triangle takes the first three and leaves
    // the fourth unused.
    EXPECT_EQ(RenderTriangleList2D(v.data(), 1, -5, 0), 0);
    DrawOnCopy(v, {0, 1, 2});
    EXPECT_EQ(Differing(), 0);
    // The vertex colour takes red 31 to 30 (times 255, shifted by 8).
    EXPECT_EQ(MemImg_GetPixelRaw(&GraphicsState.ScreenImage, 13, 14) >> 11, 30u);

    EXPECT_EQ(RenderPrimitives2D(v.data(), 4, PRIMITIVE_TRIANGLE_STRIP, -5, 0), 0);
    // A strip of four vertices makes two triangles, the second reusing vertices 1 and 2.
    DrawOnCopy(v, {0, 1, 2, 1, 2, 3});
    EXPECT_EQ(Differing(), 0);

    // Set before both drawings, since DrawOnCopy passes no blend mode of its own. Where the two
    // triangles meet, the result may depend on their order, so the copy follows the fan's.
    SetBlendState(2, 255);
    EXPECT_EQ(RenderPrimitives2D(v.data(), 4, PRIMITIVE_TRIANGLE_FAN, -5, 0), 0);
    // Each triangle of a fan starts at vertex 0, so the second is 0, 2, 3.
    DrawOnCopy(v, {0, 1, 2, 0, 2, 3});
    EXPECT_EQ(Differing(), 0);
}

TEST_F(SoftwareVertexArrays, IndexedTrianglesOutsideTheArrayAreNotDrawn)
{
    std::vector<VERTEX_2D_COLOR_UV> v = {Vertex(200.0f, 30.0f, 255, 128, 0), Vertex(300.0f, 60.0f, 0, 128, 255),
                                         Vertex(220.0f, 140.0f, 64, 64, 64)};
    const uint16_t indices[6] = {2, 0, 1, 0, 1, 3};
    EXPECT_EQ(RenderIndexedTriangleList2D(v.data(), 3, indices, 2, -5, 0), 0);
    // The corners keep the order of the index list, 2, 0, 1, as rounding may depend on which comes
    // first.
    DrawOnCopy(v, {2, 0, 1});
    EXPECT_EQ(Differing(), 0) << "the second triangle names vertex 3 of three";
    // Read as a signed number, 0x80000000 is negative and would pass a plain test for being below
    // 3. The whole triangle must be dropped, even though its other two indices are good.
    const uint32_t wide[3] = {1, 2, 0x80000000u};
    EXPECT_EQ(RenderIndexedTriangleList2DIndex32(v.data(), 3, wide, 1, -5, 0), 0);
    EXPECT_EQ(Differing(), 0);
}

} // namespace
