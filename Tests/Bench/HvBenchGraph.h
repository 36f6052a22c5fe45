// Shared by the filter benchmark programs: a graph of pseudo-random pixels,
// the read-back that waits for the device, and the timing of a batch of calls
// ended by that read-back (HvBenchCommon.h gives the clock and the rounds).
#pragma once

#include "HvBenchCommon.h"

#include "HvBaseImage.h"
#include "HvGraphFilter.h"
#include "HvGraphicsGraph.h"

#include <cstdint>
#include <vector>

namespace HarvoBench {

// A width x height graph of pseudo-random ARGB pixels, the same on every call; -1 when it cannot be made.
inline int MakeNoiseGraph(int width, int height)
{
    using namespace Harvo;
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(width, height, &image) < 0) return -1;
    uint32_t x = 1;
    uint32_t* p = static_cast<uint32_t*>(image.GraphData);
    for (int i = 0; i < width * height; i++) p[i] = x = x * 1103515245u + 12345u;
    const int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    BaseImage_Free(&image);
    return graph;
}

// Reads the graph's first pixel so that the device has finished what it drew there.
inline void FinishGraph(int graph)
{
    using namespace Harvo;
    BASEIMAGE one = {};
    RECT r = {0, 0, 1, 1};
    if (GraphFilter_ReadGraphRect(graph, &one, &r) == 0) BaseImage_Free(&one);
}

// Seconds of `calls` calls of run(), ended by reading back `graph` when it is not -1.
template <typename RUN>
double TimeCalls(int calls, RUN run, int graph = -1)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < calls; i++) run();
    if (graph != -1) FinishGraph(graph);
    return Seconds(start);
}

// The median seconds of one call of run() over Rounds timed calls, after one untimed call that makes the
// shaders and work targets.
template <typename RUN>
double MedianOfRounds(RUN run)
{
    run();
    std::vector<double> t;
    for (int r = 0; r < Rounds; r++) t.push_back(TimeCalls(1, run));
    return Median(t);
}

} // namespace HarvoBench
