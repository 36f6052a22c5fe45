// Shared fixture: render-target graphs made the way an application asks for them.
#pragma once

namespace HarvoTest {

// An empty render-target graph; samples 0 = single-sampled, bits 0 = the current creation depth, onLoader 1 =
// made as a loader thread makes it. The handle or -1.
int MakeRenderTarget(int width, int height, int samples = 0, int bits = 0, int onLoader = 0);

// A graph of one colour with an alpha channel, in device textures on Direct3D; the handle or -1.
int MakeSolidGraph(int width, int height, int r, int g, int b, int a = 255);

} // namespace HarvoTest
