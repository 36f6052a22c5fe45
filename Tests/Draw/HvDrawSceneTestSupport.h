// Shared by the tests of vertex arrays, 3D shapes, graphs in the 3D scene and
// the gauge: graphs made from a texel function, the read-back kept as a
// picture with its lit-pixel box.
#pragma once

#include "HvDrawTestSupport.h"
#include "HvTestCamera.h"

#include "../../Source/Library/Public/HarvoDraw.h"
#include "../../Source/Library/Public/HarvoGraph.h"
#include "../../Source/Library/Public/HarvoGraphics.h"
#include "../../Source/Library/Public/HarvoPrimitive.h"
#include "HvBaseImage.h"
#include "HvGraphicsGraph.h"

#include <cstdlib>
#include <functional>

namespace HarvoTest {

// A graph of the given texels, with an alpha channel.
inline int MakeTexelGraph(int width, int height, const std::function<PIXEL(int, int)>& texel)
{
    using namespace Harvo;
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(width, height, &image) < 0) return -1;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            PIXEL p = texel(x, y);
            BaseImage_SetPixelRGBA(&image, x, y, p.R, p.G, p.B, p.A);
        }
    }
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    BaseImage_Free(&image);
    return graph;
}

struct PICTURE {
    std::vector<PIXEL> Pixels;
    int Width = 0;
    int Height = 0;

    const PIXEL& At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    bool Lit(int x, int y) const
    {
        const PIXEL& p = At(x, y);
        return p.R != 0 || p.G != 0 || p.B != 0;
    }
    // The box (right and bottom exclusive) of the pixels whose colour is not black; empty when none.
    RECT LitBox() const
    {
        RECT box = {Width, Height, 0, 0};
        for (int y = 0; y < Height; y++) {
            for (int x = 0; x < Width; x++) {
                if (!Lit(x, y)) continue;
                box.left = x < box.left ? x : box.left;
                box.top = y < box.top ? y : box.top;
                box.right = x + 1 > box.right ? x + 1 : box.right;
                box.bottom = y + 1 > box.bottom ? y + 1 : box.bottom;
            }
        }
        return box;
    }
};

inline PICTURE ReadPicture()
{
    PICTURE picture;
    picture.Pixels = ReadDrawTarget(&picture.Width);
    picture.Height = picture.Width > 0 ? static_cast<int>(picture.Pixels.size()) / picture.Width : 0;
    return picture;
}

inline bool SameColour(const PIXEL& a, const PIXEL& b, int tolerance = 0)
{
    return std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance && std::abs(a.B - b.B) <= tolerance;
}

} // namespace HarvoTest
