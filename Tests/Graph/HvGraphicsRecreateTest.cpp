// Graph textures made again after a new device, through the recording
// back-end: a set whose textures cannot be made again is marked without a log
// line, its graphs fail their draws, and a later successful re-creation clears
// the mark.
#include "HvGraphTestSupport.h"
#include "HvTestEntries.h"

#include "HvGraphicsD3D11Texture.h"
#include "Public/HarvoDraw.h"

using namespace Harvo;
using namespace HarvoTest;

namespace {

class GraphRecreate : public GraphFixture {};

TEST_F(GraphRecreate, AGraphWhoseTexturesCannotBeMadeAgainFailsItsDraws)
{
    int graph = MakeGraph(8, 8);
    ASSERT_GE(graph, 0);
    Backend.FailCreate = 1;
    std::wstring log = CaptureLog([] { EXPECT_EQ(Graphics_D3D11_RecreateHandleResources(), 0); });
    Backend.FailCreate = 0;
    EXPECT_EQ(log, L"");
    ASSERT_NE(Record(graph)->SharedImage, nullptr);
    EXPECT_EQ(Record(graph)->SharedImage->TexturesLost, 1);
    EXPECT_EQ(RenderGraph(0, 0, graph, FALSE), -1);
    EXPECT_EQ(Graphics_D3D11_RecreateHandleResources(), 0);
    EXPECT_EQ(Record(graph)->SharedImage->TexturesLost, 0);
}

} // namespace
