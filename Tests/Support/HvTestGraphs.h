// Shared fixture: render-target graphs made the way an application asks for them.
#pragma once

namespace HarvoTest {

// An empty render-target graph; samples 0 = single-sampled, bits 0 = the current creation depth. The handle or -1.
int MakeRenderTarget(int width, int height, int samples = 0, int bits = 0);

} // namespace HarvoTest
