// The Direct3D 9 back-end's state cache held against the device it caches:
// after a run of drawing, every value the cache believes the device holds is
// asked of the device, so that a draw which changes device state behind the
// cache's back shows as the state it left.
#pragma once

#include <string>
#include <vector>

namespace HarvoTest {

// One line per difference ("render state 7: cache 1, device 0"): the known render, sampler and
// texture-stage states, the stage textures, the shaders, the vertex declaration or format, stream 0, the
// index buffer and the constant registers the constant cache last sent. Pending drawing goes out first.
std::vector<std::string> D3D9CacheDifferences();

} // namespace HarvoTest
