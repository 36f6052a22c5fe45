#include "HvTestGraphs.h"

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
    SetCreateRenderTargetFlag(0);
    SetRenderTargetMultiSample(0, 0);
    SetCreateGraphColorBitDepth(savedBits);
    return graph;
}

} // namespace HarvoTest
