// Shared fixture of the graph tests: a started library with the graph handle
// type registered and a recording Direct3D 11 back-end, so that what reaches
// the platform layer can be checked; plus small image builders.
#pragma once

#include <gtest/gtest.h>

#include "HvBaseImage.h"
#include "HvGraphics.h"
#include "HvGraphicsDispatch.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"

#include <mutex>
#include <string>
#include <vector>

namespace HarvoTest {

struct RECORDED_UPLOAD {
    RECT Source;
    int X, Y;
    int Graph;
    int Option;
    int ColorKey;
    int TileMode;
    int OnWorker;
    int ColorWidth, ColorHeight;
    int HasAlpha;
    int InsideImage;
    uint32_t FirstPixel;
    // The whole colour image as 0xAARRGGBB, for images of up to 256 pixels.
    std::vector<uint32_t> Pixels;
};

struct RECORDING_BACKEND {
    std::mutex Lock;
    std::vector<std::string> Calls;
    std::vector<RECORDED_UPLOAD> Uploads;
    std::vector<int> CreateOnWorker;
    int ExpandBlocks = 0;
    int FailCreate = 0;
};

extern RECORDING_BACKEND Backend;

// Number of recorded calls of one operation.
int CallCount(const char* name);

class GraphFixture : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Device limits of the recording back-end.
    void UseDevice(int maxTexture, int pow2Required, int squareOnly = 0);
    void UseSoftwarePath();

private:
    Harvo::GRAPHICS_BACKEND_BODIES SavedD3D11{};
    Harvo::GRAPHICS_PLATFORM_STATE SavedPlatform{};
    Harvo::GRAPHICS_SYSTEM_STATE SavedGraphics{};
    Harvo::GRAPHICS_DRAW_STATE SavedDraw{};
    Harvo::GRAPH_CREATE_SETTINGS SavedSettings{};
};

// An X8R8G8B8 image whose pixel (x, y) is 0x00XXYY00 + seed, freed by the owner with BaseImage_Free.
Harvo::BASEIMAGE MakeImage(int width, int height, uint32_t seed = 0);
// A zero-filled image of the given format kind (block kinds included) without pixels beyond the record's needs.
Harvo::BASEIMAGE MakeBlockImage(int width, int height, int kind);
Harvo::GRAPH_HANDLE* Record(int graph);
Harvo::GRAPH_SETUP_PARAM LoadSetup();
// A graph made from a base image on the calling thread; -1 on failure.
int MakeGraph(int width, int height);
// The graph tests' folder under the temporary folder, made when missing.
std::wstring TestFolder();
// Writes the bytes as the whole file at the path.
void WriteTestFile(const std::wstring& path, const std::vector<uint8_t>& bytes);

} // namespace HarvoTest
