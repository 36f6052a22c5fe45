/*
 * Makes graphs for tests through the library's own creation calls. The render-target helper works
 * by changing global creation settings around a single create call, so the restore steps must
 * follow it.
 */
#include "HvTestGraphs.h"

#include "HvBaseImage.h"
#include "HvGraphicsGraph.h"
#include "Public/HarvoGraph.h"

namespace HarvoTest {

int MakeRenderTarget(int width, int height, int samples, int bits, int onLoader)
{
    using namespace Harvo;
    int savedBits = GetCreateGraphColorBitDepth();
    if (bits != 0) SetCreateGraphColorBitDepth(bits);
    SetCreateRenderTargetFlag(1);
    SetRenderTargetMultiSample(samples, 0);
    GRAPH_SETUP_PARAM param = {};
    Graphics_FillGraphSetupParams(&param);
    int graph = Graphics_CreateEmptyGraph(&param, width, height, 0, 0, 0, 0, onLoader);
    Graphics_ReleaseGraphSetupParams(&param);
    // These two go to 0 whatever they were before; only the bit depth returns to the caller's
    // value.
    SetCreateRenderTargetFlag(0);
    SetRenderTargetMultiSample(0, 0);
    SetCreateGraphColorBitDepth(savedBits);
    return graph;
}

int MakeSolidGraph(int width, int height, int r, int g, int b, int a)
{
    using namespace Harvo;
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(width, height, &image) < 0) return -1;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) BaseImage_SetPixelRGBA(&image, x, y, r, g, b, a);
    }
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    // Freed on failure too, since the handle or error is returned either way.
    BaseImage_Free(&image);
    return graph;
}

} // namespace HarvoTest
