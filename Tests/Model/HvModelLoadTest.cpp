// The load settings as the conversion sees them: each setting changes the
// model base it is in force for, and a load takes the settings of its call,
// also when it then runs on a loader thread; a model file that reads short
// loads nothing.
#include "HvModelTestSupport.h"

#include "HvSystem.h"
#include "HvTestEntries.h"
#include "HvTestShortSource.h"

#include <cmath>

using namespace Harvo;
using namespace HarvoTest;

namespace {

void ResetSettings()
{
    MV1SetLoadModelIgnoreScaling(0);
    MV1SetLoadModelPositionOptimize(0);
    MV1SetLoadModelTextureLoad(1);
    MV1SetLoadModelRecalcNormals(0);
}

class LoadSettings : public ModelLibrary {
protected:
    void TearDown() override
    {
        SystemFlags.AsyncLoad = 0;
        ResetSettings();
        ModelLibrary::TearDown();
    }
};

// A scaled frame with a square of two triangles whose first corner is given twice, a normal of its own that
// points along the face, and a material that reads "paint.bmp".
bool BuildScaledQuad(MV1_READ_MODEL* m)
{
    MV1_READ_MATERIAL* material = MV1_ReadModel_AddMaterial(m, "painted");
    MV1_READ_TEXTURE* texture = MV1_ReadModel_AddTexture(m, "paint", "paint.bmp", nullptr, 0, 0, false, false, false, false);
    material->DiffuseTextureNum = 1;
    material->DiffuseTextures[0] = texture;
    MV1_READ_FRAME* frame = MV1_ReadModel_AddFrame(m, "quad", nullptr);
    frame->Scale = VEC3{2, 3, 4};
    MV1_READ_MESH* mesh = AddMesh(m, frame, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, {{0, 1, 2}, {4, 2, 3}});
    if (mesh == nullptr) return false;
    mesh->MaterialNum = 1;
    mesh->Materials[0] = material;
    mesh->NormalNum = 1;
    mesh->Normals = ChainArray<VEC3>(m, 1);
    mesh->Normals[0] = VEC3{1, 0, 0};
    for (int f = 0; f < mesh->FaceNum; f++)
        for (int k = 0; k < 3; k++) mesh->Faces[f].NormalIndex[k] = 0;
    return true;
}

struct Observed {
    VEC3 Scale;
    int Positions;
    bool Graph;
    VEC3 Normal;
};

Observed Observe(int model)
{
    const MV1_BASE_MODEL* base = Instance(model)->Base;
    const MV1_BASE_FRAME& frame = base->Frame[0];
    return Observed{frame.Scale, frame.PositionNum, base->Texture[0].GraphHandle > 0, frame.Normal[0].Normal};
}

struct SettingCase {
    const char* Name;
    std::function<void()> Set;
    VEC3 Scale;
    int Positions;
    bool Graph;
    float NormalZ;
};

TEST_F(LoadSettings, EachSettingShapesTheModelBasesLoadedWhileItHolds)
{
    std::vector<uint8_t> bmp = SmallBmp(24, 0);
    const std::vector<SettingCase> cases = {
        {"as the library starts", [] {}, {2, 3, 4}, 5, true, 0},
        {"scaling ignored", [] { MV1SetLoadModelIgnoreScaling(1); }, {1, 1, 1}, 5, true, 0},
        {"positions merged", [] { MV1SetLoadModelPositionOptimize(1); }, {2, 3, 4}, 4, true, 0},
        {"no texture images", [] { MV1SetLoadModelTextureLoad(0); }, {2, 3, 4}, 5, false, 0},
        {"normals recalculated", [] { MV1SetLoadModelRecalcNormals(1); }, {2, 3, 4}, 5, true, 1},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Set();
        const ModelImage* image = Image(BuildScaledQuad);
        int model = MV1LoadModelFromImage(image, static_cast<int>(sizeof(ModelImage)), ReadTextureFile, ReleaseTextureFile, &bmp);
        ResetSettings();
        ASSERT_GE(model, 0);
        Observed seen = Observe(model);
        EXPECT_EQ(seen.Scale.x, c.Scale.x);
        EXPECT_EQ(seen.Scale.y, c.Scale.y);
        EXPECT_EQ(seen.Scale.z, c.Scale.z);
        EXPECT_EQ(seen.Positions, c.Positions);
        EXPECT_EQ(seen.Graph, c.Graph);
        // The file's own normal points along x; the face's own normal along z.
        EXPECT_NEAR(std::fabs(seen.Normal.z), c.NormalZ, 1e-6f);
        EXPECT_STREQ(Instance(model)->Base->Texture[0].NameW, L"paint");
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

TEST_F(LoadSettings, ALoaderThreadUsesTheSettingsOfTheCall)
{
    std::vector<uint8_t> bmp = SmallBmp(24, 0);
    SystemFlags.AsyncLoad = 1;
    std::vector<int> models;
    for (int flag : {1, 0, 1}) {
        MV1SetLoadModelIgnoreScaling(flag);
        const ModelImage* image = Image(BuildScaledQuad);
        models.push_back(MV1LoadModelFromImage(image, static_cast<int>(sizeof(ModelImage)), ReadTextureFile, ReleaseTextureFile, &bmp));
    }
    MV1SetLoadModelIgnoreScaling(0);
    SystemFlags.AsyncLoad = 0;
    EXPECT_EQ(WaitAllAsyncLoads(), 0);
    const float expected[] = {1, 2, 1};
    for (size_t i = 0; i < models.size(); i++) {
        ASSERT_GE(models[i], 0);
        EXPECT_EQ(Observe(models[i]).Scale.x, expected[i]) << "load " << i;
        EXPECT_EQ(MV1DeleteModelHandle(models[i]), 0);
    }
}

} // namespace

// ---- Reading the model file.

namespace {

class ModelFileRead : public ModelLibrary {};

} // namespace

// The source yields the whole MQO text but may claim more: what follows "Eof" is never looked at, so only the
// short read itself can refuse the file.
TEST_F(ModelFileRead, AFileThatReadsShortLoadsNothing)
{
    const std::string text = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nObject \"a\" {\r\n depth 0\r\n"
                             " vertex 3 {\r\n 0 0 0\r\n 1 0 0\r\n 0 1 0\r\n }\r\n face 1 {\r\n 3 V(0 1 2)\r\n }\r\n}\r\nEof\r\n";
    for (int64_t missing : {0, 64}) {
        int model = 0;
        std::wstring log;
        {
            ShortSource source(text, static_cast<int64_t>(text.size()) + missing);
            log = CaptureLog([&] { model = MV1LoadModelFromFileW(L"short.mqo"); });
        }
        EXPECT_EQ(model >= 0, missing == 0) << missing;
        EXPECT_EQ(log.find(L"Model File Open Error") != std::wstring::npos, missing != 0) << missing;
        if (model >= 0) MV1DeleteModelHandle(model);
    }
}
