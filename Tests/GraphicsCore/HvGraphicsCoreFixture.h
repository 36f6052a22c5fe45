// Shared fixture of the graphics-core tests: a recording back-end installed in
// the Direct3D 11 body table (every dispatched operation appends one line with
// its name and arguments, in order), a graphics core that counts as started on
// it, and render-target graph records made through the handle manager.
#pragma once

#include <gtest/gtest.h>

#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"
#include "HvSystem.h"

#include <map>
#include <string>
#include <vector>

namespace HarvoTest {

// What reached the back-end, one entry per call, e.g. "SetBlendMode(1,255)".
extern std::vector<std::string> Calls;
// The last matrix each matrix operation received.
extern std::map<std::string, Harvo::MAT4> LastMatrix;
// The result the recording Present body returns.
extern int PresentResult;

// Entries of Calls whose name (text before the parenthesis) is the given one.
std::vector<std::string> CallsNamed(const std::string& name);
// Names only, in order.
std::vector<std::string> CallNames();

class RecordingBackEnd : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A graph record of the size; a render target and held in device textures unless said otherwise.
    int MakeGraph(int width, int height, int renderTarget = 1, int hardware = 1);
    void DeleteGraph(int graph);

private:
    Harvo::GRAPHICS_BACKEND_BODIES SavedD3D11{};
    Harvo::GRAPHICS_BACKEND_BODIES SavedD3D9{};
    Harvo::GRAPHICS_PLATFORM_STATE SavedPlatform{};
    Harvo::GRAPHICS_SYSTEM_STATE SavedGraphics{};
    Harvo::GRAPHICS_DRAW_STATE SavedDraw{};
    Harvo::GRAPHICS_TRANSFORM_STATE SavedTransform{};
    Harvo::CAMERA_STATE SavedCamera{};
    int SavedDirty = 0;
    int SavedStarted = 0;
    int SavedQuit = 0;
    bool RegisteredGraphType = false;
    std::vector<Harvo::GRAPH_SHARED_IMAGE*> Images;
};

} // namespace HarvoTest
