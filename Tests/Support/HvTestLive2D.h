// Live2D fixtures: a writer of the stand-in core's moc layout from a plain
// description, quads for it, and the paths of the stand-in core DLLs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace HarvoTest {

struct TEST_MOC_PARAMETER {
    std::string Id;
    float Minimum;
    float Maximum;
    float Default;
};

struct TEST_MOC_PART {
    std::string Id;
    int Parent;
    float Opacity;
};

struct TEST_MOC_KEY {
    float Value;
    float Opacity;
    // 2 per vertex (x, y), added to the base positions.
    std::vector<float> Offsets;
};

struct TEST_MOC_DRAWABLE {
    std::string Id;
    int Part = -1;
    int Texture = 0;
    uint32_t Flags = 0;
    int DrawOrder = 0;
    float Opacity = 1.0f;
    std::vector<float> Positions;
    std::vector<float> Uvs;
    std::vector<uint16_t> Indices;
    std::vector<int> Masks;
    int KeyParameter = -1;
    std::vector<TEST_MOC_KEY> Keys;
};

struct TEST_MOC {
    float Width = 256;
    float Height = 256;
    float OriginX = 128;
    float OriginY = 128;
    float PixelsPerUnit = 256;
    std::vector<TEST_MOC_PARAMETER> Parameters;
    std::vector<TEST_MOC_PART> Parts;
    std::vector<TEST_MOC_DRAWABLE> Drawables;
};

// Where each record of a written moc starts, for tests that damage one field.
struct TEST_MOC_LAYOUT {
    uint32_t ParameterOffset;
    uint32_t PartOffset;
    uint32_t DrawableOffset;
    std::vector<uint32_t> IndexOffsets;
    std::vector<uint32_t> MaskOffsets;
};

std::vector<uint8_t> WriteTestMoc(const TEST_MOC& moc, TEST_MOC_LAYOUT* layout = nullptr);

// A quad from (x0, y0) to (x1, y1) in model units with the whole texture on it.
TEST_MOC_DRAWABLE TestMocQuad(const std::string& id, float x0, float y0, float x1, float y1, int texture = 0);

// Path of a stand-in core DLL beside the test program ("HvLive2DStandIn" and its variants).
std::wstring StandInCorePath(const wchar_t* variant);

} // namespace HarvoTest
