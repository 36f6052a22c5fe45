// Shared by the model tests: a started library with a model loader that
// builds its intermediate model from a recipe the memory image names, the
// builder helpers recipes use, and access to the records of loaded models.
#pragma once

#include <gtest/gtest.h>

#include "Harvo.h"
#include "HvMemory.h"
#include "HvModelRead.h"
#include "HvTestLibrary.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace HarvoTest {

using ModelRecipe = std::function<bool(Harvo::MV1_READ_MODEL*)>;

// The memory image the test loader takes: a tag and the recipe that fills the intermediate model.
struct ModelImage {
    char Tag[8];
    const ModelRecipe* Recipe;
};

int TestModelLoader(const Harvo::MV1_LOAD_PARAM* loadParam);

class ModelLibrary : public StartedLibrary {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads through MV1LoadModelFromImage; the recipe and its image live as long as the fixture.
    int Load(ModelRecipe recipe);
    const ModelImage* Image(ModelRecipe recipe);

private:
    std::deque<ModelRecipe> Recipes;
    std::deque<ModelImage> Images;
};

// A model library for loader tests of file images; the physics mode goes back to 0 after each test.
class ModelFileLibrary : public ModelLibrary {
protected:
    void TearDown() override;
    int LoadBytes(const std::vector<uint8_t>& bytes, size_t size);
};

// ---- Files: a path in the temporary folder, and whole files read and written (empty when unreadable).

std::wstring TempPath(const wchar_t* name);
std::vector<uint8_t> ReadAll(const std::wstring& path);
void WriteAll(const std::wstring& path, const void* bytes, size_t size);

// ---- Builder helpers.

template <typename T> T* ChainArray(Harvo::MV1_READ_MODEL* model, size_t count)
{
    void* block = Harvo::MV1_MemChainAlloc(sizeof(T) * (count > 0 ? count : 1), &model->MemChain, __FILE__, __LINE__);
    if (block != nullptr) memset(block, 0, sizeof(T) * (count > 0 ? count : 1));
    return static_cast<T*>(block);
}

Harvo::MAT4 Identity();
// A mesh of the given positions and polygons (position indices), normals made by the conversion.
Harvo::MV1_READ_MESH* AddMesh(Harvo::MV1_READ_MODEL* model, Harvo::MV1_READ_FRAME* frame,
                              const std::vector<Harvo::VEC3>& positions, const std::vector<std::vector<int>>& faces);
// One skin weight of the mesh: the bone frame, the model-to-bone matrix and (position, weight) pairs.
void AddSkinWeight(Harvo::MV1_READ_MODEL* model, Harvo::MV1_READ_MESH* mesh, int boneFrame, const Harvo::MAT4& modelToBone,
                   const std::vector<std::pair<int, float>>& weights);
// A key set with explicit times; values holds the floats of every key in turn.
Harvo::MV1_READ_KEYSET* AddKeys(Harvo::MV1_READ_MODEL* model, Harvo::MV1_READ_ANIM* anim, int type, int dataType,
                                const std::vector<float>& times, const std::vector<float>& values);
Harvo::MV1_READ_ANIM* AddAnim(Harvo::MV1_READ_MODEL* model, Harvo::MV1_READ_ANIMSET* set, int frame, float maxTime);

// A bar along x of the given segments, a unit square across, skinned from frame 0 (at the origin) to
// frame 1 (at the middle); with a shape moving its far end and an animation set moving frame 1.
struct BarShape {
    int Segments = 4;
    float Length = 8.0f;
};
bool BuildSkinnedBar(Harvo::MV1_READ_MODEL* model, const BarShape& bar);

// Frames "root", "pad" and `driven` (both children of "root") and one animation set "swing" that moves
// `driven` from (0, 0, 0) at time 0 to (0, 3, 0) at time 10.
bool BuildSwingOf(Harvo::MV1_READ_MODEL* model, const char* driven);

// A triangle in the root frame, every corner blended evenly from n bone frames; bone k sits at (0, k, 0), so
// the skinned triangle is lifted by the mean (n + 1) / 2.
bool BuildEvenlyBlendedTriangle(Harvo::MV1_READ_MODEL* model, int bones);

// A quad whose material has one texture read from "paint.bmp" (through the load's file callbacks).
bool BuildTexturedQuad(Harvo::MV1_READ_MODEL* model);
// A BMP of 24 or 32 bits; pixels as 0xAARRGGBB (alpha only in 32 bits), rows from the top.
std::vector<uint8_t> MakeBmp(int width, int height, int bits, const std::function<uint32_t(int x, int y)>& pixel);
// A 2x2 BMP of 24 bits, or of 32 bits with the given alpha in every pixel.
std::vector<uint8_t> SmallBmp(int bits, uint8_t alpha);
// File callbacks that hand out the bytes of the std::vector<uint8_t> given as user data for "paint.bmp".
int ReadTextureFile(const char* path, void** image, int* size, void* user);
int ReleaseTextureFile(void* image, void* user);
// A graph's pixels, row after row, as red, green and blue from 0 to 255.
std::vector<int> GraphColours(int graph);
// The same with alpha after blue (255 for a format without alpha bits).
std::vector<int> GraphChannels(int graph, bool withAlpha);

// ---- Records of loaded models.

Harvo::MV1_INST_MODEL* Instance(int model);
// The model base of a model handle.
Harvo::MV1_BASE_MODEL* BaseOf(int model);
// The base's first material of that name, or null.
const Harvo::MV1_BASE_MATERIAL* MaterialNamed(const Harvo::MV1_BASE_MODEL* base, const char* name);
// Frame matrices brought up to date from the current attachments.
void UpdateFrames(Harvo::MV1_INST_MODEL* model);
Harvo::MAT4D FrameWorld(Harvo::MV1_INST_MODEL* model, int frame);
// The frame matrix as row vectors with the translation in the fourth row, like MAT4.
Harvo::MAT4D FromModelMatrix(const Harvo::MATRIX4X4CT& m);

void ExpectNearMatrix(const Harvo::MAT4D& actual, const Harvo::MAT4D& expected, double tolerance);
Harvo::MAT4D ToDouble(const Harvo::MAT4& m);

} // namespace HarvoTest
