// Textures added to and deleted from model base data with models made from it,
// and texture graphs loaded from files: every model follows the base's list,
// a texture in use anywhere is kept, higher indices are renumbered, a deleted
// texture's graph goes, and the graph loader's three forms and its queue; a
// bump-image scale whose reload fails is not kept, model textures take the
// base's bump distance, and the built-in textures are made again only where missing.
#include "../Core/HvCoreTestSupport.h"
#include "../Model/HvModelTestSupport.h"

#include "HvModel.h"
#include "HvSystem.h"

#include <windows.h>

#include <cmath>
#include <initializer_list>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

std::wstring TempPath(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// A 4 x 2 picture of one colour (0xRRGGBB) in a file of the temporary folder.
std::wstring ColourFile(const wchar_t* name, uint32_t rgb)
{
    std::wstring path = TempPath(name);
    WriteBytes(path, MakeBmp(4, 2, 24, [rgb](int, int) { return rgb; }));
    return path;
}

bool AllPixels(int graph, int r, int g, int b)
{
    std::vector<int> c = GraphColours(graph);
    if (c.empty()) return false;
    for (size_t i = 0; i < c.size(); i += 3) {
        if (c[i] != r || c[i + 1] != g || c[i + 2] != b) return false;
    }
    return true;
}

class ModelBaseTexture : public ModelLibrary {
protected:
    void SetUp() override
    {
        ModelLibrary::SetUp();
        Bmp = SmallBmp(24, 0);
        Model = MV1LoadModelFromImage(Image(BuildTexturedQuad), static_cast<int>(sizeof(ModelImage)),
                                      ReadTextureFile, ReleaseTextureFile, &Bmp);
        ASSERT_NE(-1, Model);
        Copy = MV1CopyModel(Model);
        ASSERT_NE(-1, Copy);
        Base = MV1GetBaseHandleOfModel(Model);
        ASSERT_EQ(1, MV1GetBaseTextureCount(Base));
        Red = ColourFile(L"hv_base_texture_red.bmp", 0xff0000);
    }
    int Add(const wchar_t* name, const std::wstring& path)
    {
        return MV1AddModelBaseTexture(Base, name, path.c_str(), nullptr, nullptr, nullptr, 1, 1, 1, 0, 0.1f, 0, 0,
                                      0);
    }
    // Every model texture follows the base texture of its index.
    void ExpectLinked()
    {
        MV1_BASE_MODEL* base = BaseOf(Model);
        for (int model : {Model, Copy}) {
            ASSERT_EQ(base->TextureNum, MV1GetTextureCount(model));
            for (int i = 0; i < base->TextureNum; i++) {
                EXPECT_EQ(&base->Texture[i], Instance(model)->Textures[i].BaseTexture) << i;
            }
        }
    }

    std::vector<uint8_t> Bmp;
    std::wstring Red;
    int Model = -1;
    int Copy = -1;
    int Base = -1;
};

TEST_F(ModelBaseTexture, AnAddedTextureReachesTheBaseAndEveryModel)
{
    MV1_BASE_MODEL* base = BaseOf(Model);
    int firstGraph = base->Texture[0].GraphHandle;
    ASSERT_EQ(0, MV1AddModelBaseTexture(Base, L"red", Red.c_str(), nullptr, nullptr, nullptr, 2, 3, 1, 0, 0.1f, 7, 9,
                                        0));
    ASSERT_EQ(2, base->TextureNum);
    const MV1_BASE_TEXTURE& t = base->Texture[1];
    EXPECT_STREQ(L"red", t.NameW);
    EXPECT_STREQ(L"red", MV1GetTextureNameW(Model, 1));
    // The name also reads in the application's code, as the names of loaded textures do.
    EXPECT_STREQ("red", MV1GetTextureName(Model, 1));
    EXPECT_EQ(4, t.Width);
    EXPECT_EQ(2, t.Height);
    EXPECT_EQ(2, t.AddressModeU);
    EXPECT_EQ(3, t.AddressModeV);
    EXPECT_EQ(1, t.FilterMode);
    EXPECT_EQ(1, t.ReverseImage);
    EXPECT_EQ(1, t.ZeroAlphaBmpOpaque);
    EXPECT_EQ(1.0f, t.ScaleU);
    EXPECT_EQ(0, t.DefaultTextureFlag);
    EXPECT_TRUE(AllPixels(t.GraphHandle, 255, 0, 0));
    EXPECT_EQ(firstGraph, base->Texture[0].GraphHandle);
    ExpectLinked();
    for (int model : {Model, Copy}) {
        const MV1_INST_TEXTURE& own = Instance(model)->Textures[1];
        EXPECT_EQ(-1, own.OwnGraphHandle);
        EXPECT_EQ(2, own.AddressModeU);
        EXPECT_EQ(t.ColorFilePathW, own.ColorFilePathW);
        EXPECT_EQ(2, MV1GetTextureAddressModeU(model, 1));
    }
    int later = MV1CopyModel(Model);
    EXPECT_EQ(2, MV1GetTextureCount(later));

    // No name is "NoName"; a missing file gives the white stand-in picture.
    ASSERT_EQ(0, Add(nullptr, TempPath(L"hv_base_texture_missing.bmp")));
    EXPECT_STREQ(L"NoName", base->Texture[2].NameW);
    EXPECT_EQ(1, base->Texture[2].DefaultTextureFlag);
    EXPECT_TRUE(AllPixels(base->Texture[2].GraphHandle, 255, 255, 255));
    EXPECT_EQ(3, MV1GetTextureCount(later));
    ExpectLinked();
}

// The semi-transparency reported for a texture is the flag of what it draws with, as it was given: an
// application graph's flag on the model, then the base's, then the base's loaded image.
TEST_F(ModelBaseTexture, SemiTransparencyReportsTheFlagOfWhatTheTextureDrawsWith)
{
    const int graph = ReadGraphFromFileW(Red.c_str());
    ASSERT_GE(graph, 0);
    EXPECT_EQ(MV1GetTextureSemiTransState(Model, 0), MV1GetBaseTextureSemiTransState(Base, 0));
    ASSERT_EQ(0, MV1SetBaseTextureGraphHandle(Base, 0, graph, 3));
    EXPECT_EQ(MV1GetBaseTextureSemiTransState(Base, 0), 3);
    EXPECT_EQ(MV1GetTextureSemiTransState(Model, 0), 3);
    ASSERT_EQ(0, MV1SetTextureGraphHandle(Model, 0, graph, 2));
    EXPECT_EQ(MV1GetTextureSemiTransState(Model, 0), 2);
    EXPECT_EQ(MV1GetTextureSemiTransState(Copy, 0), 3);
    ASSERT_EQ(0, MV1SetTextureGraphHandle(Model, 0, -1, 0));
    ASSERT_EQ(0, MV1SetBaseTextureGraphHandle(Base, 0, -1, 0));
    EXPECT_EQ(MV1GetTextureSemiTransState(Model, 0), BaseOf(Model)->Texture[0].SemiTransFlag);
    DisposeGraph(graph);
}

TEST_F(ModelBaseTexture, AddingIsRefusedForBadHandlesAndUnreadablePictures)
{
    std::wstring junk = TempPath(L"hv_base_texture_junk.bmp");
    WriteBytes(junk, std::vector<uint8_t>(64, 'x'));
    const int graphs = GetGraphHandleCount();
    struct Case {
        const char* Name;
        int Handle;
        const std::wstring* Path;
    } cases[] = {{"model handle", Model, &Red}, {"no handle", -1, &Red}, {"junk file", Base, &junk}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(-1, MV1AddModelBaseTexture(c.Handle, L"x", c.Path->c_str(), nullptr, nullptr, nullptr, 1, 1, 1, 0,
                                             0.1f, 0, 0, 0));
        EXPECT_EQ(1, MV1GetBaseTextureCount(Base));
        EXPECT_EQ(graphs, GetGraphHandleCount());
        ExpectLinked();
    }
}

TEST_F(ModelBaseTexture, ATextureInUseIsKeptAndOutOfRangeIndicesAreRefused)
{
    ASSERT_EQ(0, Add(L"one", Red));
    struct Case {
        const char* Name;
        int (*Use)(int base, int model); // 0 when the use was set up
        int (*Drop)(int base, int model);
    } cases[] = {
        {"base diffuse layer", [](int b, int) { return MV1SetBaseMaterialDiffuseMapTexture(b, 0, 1); },
         [](int b, int) { return MV1SetBaseMaterialDiffuseMapTexture(b, 0, 0); }},
        {"base toon", [](int b, int) { return MV1SetBaseMaterialDiffuseGradTexture(b, 0, 1); },
         [](int b, int) { return MV1SetBaseMaterialDiffuseGradTexture(b, 0, -1); }},
        {"base sphere map", [](int b, int) { return MV1SetBaseMaterialSphereMapTexture(b, 0, 1); },
         [](int b, int) { return MV1SetBaseMaterialSphereMapTexture(b, 0, -1); }},
        {"model specular layer", [](int, int m) { return MV1SetMaterialSpecularMapTexture(m, 0, 1); },
         [](int, int m) { return MV1SetMaterialSpecularMapTexture(m, 0, -1); }},
        {"model toon", [](int, int m) { return MV1SetMaterialSpecularGradTexture(m, 0, 1); },
         [](int, int m) { return MV1SetMaterialSpecularGradTexture(m, 0, -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(0, c.Use(Base, Copy));
        EXPECT_EQ(-1, MV1DeleteModelBaseTexture(Base, 1));
        EXPECT_EQ(2, MV1GetBaseTextureCount(Base));
        ASSERT_EQ(0, c.Drop(Base, Copy));
    }
    EXPECT_EQ(-1, MV1DeleteModelBaseTexture(Base, 0)); // the quad's own texture
    EXPECT_EQ(-1, MV1DeleteModelBaseTexture(Base, 2));
    EXPECT_EQ(-1, MV1DeleteModelBaseTexture(Base, -1));
    EXPECT_EQ(-1, MV1DeleteModelBaseTexture(Model, 1));
    EXPECT_EQ(2, MV1GetBaseTextureCount(Base));
    EXPECT_EQ(0, MV1DeleteModelBaseTexture(Base, 1));
    EXPECT_EQ(1, MV1GetBaseTextureCount(Base));
    ExpectLinked();
}

TEST_F(ModelBaseTexture, DeletingRenumbersHigherIndicesAndFreesTheGraph)
{
    for (const wchar_t* name : {L"a", L"b", L"c"}) ASSERT_EQ(0, Add(name, Red));
    MV1_BASE_MODEL* base = BaseOf(Model);
    const int graphA = base->Texture[1].GraphHandle;
    ASSERT_EQ(0, MV1SetBaseMaterialDiffuseGradTexture(Base, 0, 3));
    ASSERT_EQ(0, MV1SetBaseMaterialSphereMapTexture(Base, 0, 2));
    ASSERT_EQ(0, MV1SetMaterialSpecularMapTexture(Model, 0, 3));
    ASSERT_EQ(0, MV1SetMaterialSphereMapTexture(Copy, 0, 2));
    ASSERT_EQ(0, MV1SetMaterialSpecularGradTexture(Copy, 0, -1));

    ASSERT_EQ(0, MV1DeleteModelBaseTexture(Base, 1));
    ASSERT_EQ(3, base->TextureNum);
    EXPECT_STREQ(L"b", base->Texture[1].NameW);
    EXPECT_STREQ(L"c", base->Texture[2].NameW);
    EXPECT_EQ(-1, QueryGraphSize(graphA, nullptr, nullptr));
    EXPECT_EQ(0, MV1GetBaseMaterialDiffuseMapTexture(Base, 0));
    EXPECT_EQ(2, MV1GetBaseMaterialDiffuseGradTexture(Base, 0));
    EXPECT_EQ(1, MV1GetBaseMaterialSphereMapTexture(Base, 0));
    EXPECT_EQ(2, MV1GetMaterialSpecularMapTexture(Model, 0));
    EXPECT_EQ(0, MV1GetMaterialDiffuseMapTexture(Model, 0));
    EXPECT_EQ(1, MV1GetMaterialSphereMapTexture(Copy, 0));
    EXPECT_EQ(-1, MV1GetMaterialSpecularGradTexture(Copy, 0));
    ExpectLinked();
    for (int model : {Model, Copy}) EXPECT_TRUE(AllPixels(MV1GetTextureGraphHandle(model, 2), 255, 0, 0));
}

// A bump-image scale whose reload fails is not kept, on a model and on a base, and the failure is logged:
// given again once the file reads, the same scale reloads the texture and is kept.
TEST_F(ModelBaseTexture, ABumpScaleWhoseReloadFailsIsNotKept)
{
    const std::wstring path = ColourFile(L"hv_base_texture_bump.bmp", 0x808080);
    ASSERT_EQ(0, MV1SetTextureColorFilePathW(Model, 0, path.c_str()));
    ASSERT_EQ(0, MV1SetBaseTextureColorFilePathW(Base, 0, path.c_str()));
    const std::vector<uint8_t> garbage(64, 'x');
    // Each form's failure line ends in a line end of its own, like the texture loads' other lines: the log
    // ends every entry, so an empty line follows it.
    const std::wstring baseLine = std::wstring(L"Load Texture Error : Texture File : Load Error : ") +
                                  BaseOf(Model)->Texture[0].NameW;
    const struct {
        const char* Name;
        int Handle;
        int (*Set)(int, int, float);
        float (*Get)(int, int);
        std::wstring Line;
    } forms[] = {{"model", Model, MV1SetTextureBumpImageScale, MV1GetTextureBumpImageScale,
                  L"Load Texture Error : テクスチャの読み込みに失敗しました"},
                 {"base", Base, MV1SetBaseTextureBumpImageScale, MV1GetBaseTextureBumpImageScale, baseLine}};
    for (const auto& f : forms) {
        const float before = f.Get(f.Handle, 0), wanted = before + 0.5f;
        WriteBytes(path, garbage);
        {
            LogCapture log(L"HvModelTextureReload.txt");
            EXPECT_EQ(-1, f.Set(f.Handle, 0, wanted)) << f.Name;
            EXPECT_NE(log.Text().find(Utf8(f.Line.c_str()) + "\r\n\r\n"), std::string::npos) << f.Name;
        }
        EXPECT_EQ(before, f.Get(f.Handle, 0)) << f.Name;
        WriteBytes(path, MakeBmp(4, 2, 24, [](int, int) { return 0x808080u; }));
        EXPECT_EQ(0, f.Set(f.Handle, 0, wanted)) << f.Name;
        EXPECT_EQ(wanted, f.Get(f.Handle, 0)) << f.Name;
    }
    DeleteFileW(path.c_str());
}

// Model textures take the base texture's bump distance, on the models that were there when it was added and on
// a model made after: switched to a normal map on the model, the heights 0, 64, 128, 192 across give the normals
// of that distance.
TEST_F(ModelBaseTexture, ModelTexturesTakeTheBaseBumpDistance)
{
    const int heights[4] = {0, 64, 128, 192};
    const std::wstring path = TempPath(L"hv_base_texture_heights.bmp");
    WriteBytes(path, MakeBmp(4, 2, 24, [&](int x, int) { return 0x010101u * static_cast<uint32_t>(heights[x]); }));
    const float distance = 2.0f;
    ASSERT_EQ(0, MV1AddModelBaseTexture(Base, L"heights", path.c_str(), nullptr, nullptr, nullptr, 1, 1, 1, 0,
                                        distance, 0, 0, 0));
    const int later = MV1CopyModel(Model);
    ASSERT_NE(-1, later);
    auto byte = [](double n) { return static_cast<int>((n + 1.0) * 127.5); };
    for (int model : {Model, Copy, later}) {
        SCOPED_TRACE(model);
        EXPECT_EQ(distance, MV1GetTextureBumpImageScale(model, 1));
        ASSERT_EQ(0, MV1SetTextureBumpImageFlag(model, 1, 1));
        std::vector<int> c = GraphColours(MV1GetTextureGraphHandle(model, 1));
        ASSERT_EQ(c.size(), 4u * 2 * 3);
        for (int x = 0; x < 4; x++) {
            // The normal of the slope to the next column (the last wraps to the first) at that pixel distance.
            const double dx = (heights[(x + 1) % 4] - heights[x]) / 255.0, length = std::sqrt(dx * dx + 4.0);
            // Within a step of the 16-bit screen's 5-bit channels; a distance of 0 would tilt them to 0 or 255.
            EXPECT_NEAR(byte(-dx / length), c[3 * x], 8) << x;
            EXPECT_NEAR(byte(0.0), c[3 * x + 1], 8) << x;
            EXPECT_NEAR(byte(distance / length), c[3 * x + 2], 8) << x;
        }
    }
    MV1DeleteModelHandle(later);
    DeleteFileW(path.c_str());
}

TEST_F(ModelBaseTexture, TextureGraphsLoadInEveryFormAndThroughTheQueue)
{
    std::wstring blue = ColourFile(L"hv_texture_graph_blue.bmp", 0x0000ff);
    char narrow[MAX_PATH];
    WideCharToMultiByte(CP_ACP, 0, blue.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr);
    std::string padded = std::string(narrow) + "trailing";
    const int graphs = GetGraphHandleCount();
    int loaded[] = {MV1LoadTextureGraphW(blue.c_str(), 0, 0), MV1LoadTextureGraph(narrow),
                    MV1LoadTextureGraphLen(padded.c_str(), strlen(narrow))};
    for (int graph : loaded) {
        ASSERT_GT(graph, 0);
        int w = 0, h = 0;
        EXPECT_EQ(0, QueryGraphSize(graph, &w, &h));
        EXPECT_EQ(4, w);
        EXPECT_EQ(2, h);
        EXPECT_TRUE(AllPixels(graph, 0, 0, 255));
        EXPECT_EQ(0, DisposeGraph(graph, 0));
    }
    EXPECT_EQ(-1, MV1LoadTextureGraphW(nullptr, 0, 0));
    EXPECT_EQ(-1, MV1LoadTextureGraph(nullptr));
    EXPECT_EQ(graphs, GetGraphHandleCount());

    System_SetAsyncLoadFlag(1);
    int queued = MV1LoadTextureGraph(narrow);
    System_SetAsyncLoadFlag(0);
    ASSERT_GT(queued, 0);
    EXPECT_EQ(0, WaitHandleAsyncLoad(queued));
    EXPECT_EQ(0, Handle_GetAsyncLoadResult(queued));
    EXPECT_TRUE(AllPixels(queued, 0, 0, 255));
    EXPECT_EQ(0, DisposeGraph(queued, 0));
}

// A texture graph takes its alpha from a file named like the colour file with "_a" before the extension when
// one lies beside it, and keeps the colour file's own (opaque) alpha without it.
TEST_F(ModelBaseTexture, ATextureGraphTakesItsAlphaFromTheFileBesideIt)
{
    struct CASE {
        const wchar_t* Name;
        const wchar_t* AlphaName; // null: no alpha file beside the colour file
        int Alpha;
    };
    const CASE cases[] = {{L"hv_texture_graph_wall.bmp", L"hv_texture_graph_wall_a.bmp", 0x40},
                          {L"hv_texture_graph_plain.bmp", nullptr, 255}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.Name)));
        std::wstring colour = ColourFile(c.Name, 0x00ff00);
        std::wstring alpha = c.AlphaName != nullptr ? ColourFile(c.AlphaName, 0x404040) : L"";
        int graph = MV1LoadTextureGraphW(colour.c_str(), 0, 0);
        ASSERT_GT(graph, 0);
        std::vector<int> channels = GraphChannels(graph, true);
        ASSERT_EQ(channels.size(), 4u * 4 * 2);
        for (size_t i = 0; i < channels.size(); i += 4) {
            EXPECT_EQ(0, channels[i]);
            EXPECT_EQ(255, channels[i + 1]);
            EXPECT_EQ(0, channels[i + 2]);
            EXPECT_NEAR(c.Alpha, channels[i + 3], 8) << i / 4;
        }
        EXPECT_EQ(0, DisposeGraph(graph, 0));
        DeleteFileW(colour.c_str());
        if (!alpha.empty()) DeleteFileW(alpha.c_str());
    }
}

// A built-in toon ramp: 256 x 8, the same in every row, grey(x) in column x (within a step of a 16-bit
// screen's 5-bit channels) and all of it opaque, black included: no transparent colour reaches it.
static void CheckRamp(int kind, std::initializer_list<int> columns, int (*grey)(int x))
{
    const int ramp = MV1GetDefaultRampTexture(kind);
    ASSERT_GT(ramp, 0);
    EXPECT_EQ(ramp, MV1GetDefaultRampTexture(kind));
    int width = 0, height = 0;
    ASSERT_EQ(0, QueryGraphSize(ramp, &width, &height));
    ASSERT_EQ(256, width);
    ASSERT_EQ(8, height);
    std::vector<int> c = GraphChannels(ramp, true);
    ASSERT_EQ(c.size(), 4u * 256 * 8);
    for (int y : {0, 5, 7}) {
        for (int x : columns) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            const int* p = &c[4 * (static_cast<size_t>(y) * 256 + x)];
            for (int k = 0; k < 3; k++) EXPECT_NEAR(grey(x), p[k], 8);
            EXPECT_EQ(255, p[3]);
        }
    }
}

// The linear ramp: grey x in column x.
TEST_F(ModelBaseTexture, TheLinearRampIsGreyByColumnAndOpaque)
{
    CheckRamp(-2, {0, 1, 100, 200, 255}, [](int x) { return x; });
}

// The four-step ramp: four bands of 64 columns at grey 0, 85, 170 and 255, opaque also under a transparent
// colour set to a band's grey.
TEST_F(ModelBaseTexture, TheFourStepRampHasFourOpaqueBands)
{
    ASSERT_EQ(0, SetColorKeyRGB(85, 85, 85));
    const int ramp = MV1GetDefaultRampTexture(-1);
    SetColorKeyRGB(0, 0, 0);
    ASSERT_GT(ramp, 0);
    CheckRamp(-1, {0, 63, 64, 127, 128, 191, 192, 255}, [](int x) { return 85 * (x / 64); });
}

// The built-in white and black textures are made again one by one: a lost black one comes back without a
// second white one over the white that still lives, and each deletion empties only its own slot.
TEST_F(ModelBaseTexture, TheBuiltInTexturesAreMadeAgainOnlyWhereMissing)
{
    ASSERT_EQ(0, MV1_CreateDefaultTextures());
    int* slots = ModelState.DefaultTextureGraph;
    const int white = slots[0];
    ASSERT_GT(white, 0);
    ASSERT_GT(slots[1], 0);
    ASSERT_EQ(0, DisposeGraph(slots[1], 0));
    ASSERT_EQ(-1, slots[1]);
    const int graphs = GetGraphHandleCount();
    ASSERT_EQ(0, MV1_CreateDefaultTextures());
    EXPECT_EQ(white, slots[0]);
    EXPECT_EQ(graphs + 1, GetGraphHandleCount());
    EXPECT_TRUE(AllPixels(slots[1], 0, 0, 0));
    EXPECT_TRUE(AllPixels(white, 255, 255, 255));
    const int black = slots[1];
    ASSERT_EQ(0, DisposeGraph(white, 0));
    EXPECT_EQ(-1, slots[0]);
    EXPECT_EQ(black, slots[1]);
}

// The texels of a model texture stay as the file holds them: the colour key
// that ordinary graphs take (black, on by default) makes none of them clear.
TEST_F(ModelBaseTexture, ModelTexturesKeepTheColourKeyColour)
{
    std::wstring path = TempPath(L"hv_texture_black_and_grey.bmp");
    WriteBytes(path, MakeBmp(4, 2, 24, [](int x, int) { return x < 2 ? 0x000000u : 0x808080u; }));
    ASSERT_EQ(1, GetUseColorKey());
    auto alphaOfBlack = [](int graph) {
        std::vector<int> c = GraphChannels(graph, true);
        return c.size() == 4 * 8 && c[0] == 0 && c[1] == 0 && c[2] == 0 ? c[3] : -1;
    };
    ASSERT_EQ(0, Add(L"black", path));
    int added = MV1GetBaseTextureCount(Base) - 1;
    int loaded = MV1LoadTextureGraphW(path.c_str(), 0, 0);
    ASSERT_GT(loaded, 0);
    EXPECT_EQ(255, alphaOfBlack(MV1GetTextureGraphHandle(Model, added)));
    EXPECT_EQ(255, alphaOfBlack(loaded));
    // An ordinary graph of the same file takes the key.
    int keyed = ReadGraphFromFileW(path.c_str());
    ASSERT_GT(keyed, 0);
    EXPECT_EQ(0, alphaOfBlack(keyed));
    EXPECT_EQ(0, DisposeGraph(keyed, 0));
    EXPECT_EQ(0, DisposeGraph(loaded, 0));
    DeleteFileW(path.c_str());
}

} // namespace
