// A 3D frame as a new user writes it: a ground of textured tiles in one
// indexed triangle list, a PMX model with textures of 1024 x 1024, a sphere map and a motion
// (or a PMD model in material colours), tree and flame billboards, a
// directional light, fog and a text line, drawn for two frames on the test
// program's back-end and read back against the same frames drawn on
// Direct3D 11 in the same program: the ground, the billboards and the model
// each show what Direct3D 11 shows.
#include "../Draw/HvDrawTestSupport.h"

#include "Harvo.h"
#include "HvBaseImage.h"
#include "../Model/HvModelTestSupport.h"
#include "HvTestD3D9Cache.h"
#include "HvTestModelFiles.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using namespace Harvo;
using HarvoTest::PIXEL;
using HarvoTest::TEST_BACKEND;

namespace {

const int WIDTH = 640;
const int HEIGHT = 480;
const int VERSIONS[] = {3, 2, 1};
const int TILES = 8;
const int MODEL_TEXTURE_SIZE = 1024;

std::wstring Folder()
{
    return HarvoTest::TempPath(L"harvo-scene");
}

// A 24-bit BMP whose texel (x, y) the colour function gives as 0xRRGGBB.
template <typename COLOUR> bool WriteBmp(const std::wstring& path, int size, COLOUR colour)
{
    BASEIMAGE image = {};
    if (BaseImage_CreateXRGB8(size, size, &image) < 0) return false;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            unsigned c = colour(x, y);
            BaseImage_SetPixelRGBA(&image, x, y, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 255);
        }
    }
    bool saved = BaseImage_SaveBmpW(path.c_str(), &image) == 0;
    BaseImage_Free(&image);
    return saved;
}

const char* const BONES[] = {"root", "waist", "chest", "neck", "head"};
const int BONE_COUNT = 5;
const int RINGS = 9;
const float HEIGHT_OF_BODY = 8.0f;

// A square column of RINGS rings over BONE_COUNT chained bones, each ring weighted between the two bones
// around it (two-bone PMX vertices), so that the column bends with a motion.
struct COLUMN {
    std::vector<HarvoTest::PmxVertex> Vertices;
    std::vector<uint32_t> Indices;
};

COLUMN Column()
{
    COLUMN c;
    const float corners[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    for (int side = 0; side < 4; side++) {
        float nx = corners[side][1] + corners[side + 1][1] == 0 ? corners[side][0] : 0;
        float nz = corners[side][0] + corners[side + 1][0] == 0 ? corners[side][1] : 0;
        uint32_t first = static_cast<uint32_t>(c.Vertices.size());
        for (int r = 0; r < RINGS; r++) {
            float t = static_cast<float>(r) / (RINGS - 1);
            float bone = t * (BONE_COUNT - 1);
            int b0 = std::min(static_cast<int>(bone), BONE_COUNT - 2);
            for (int k = 0; k < 2; k++) {
                const float* p = corners[side + k];
                HarvoTest::PmxVertex v = {{p[0], t * HEIGHT_OF_BODY, p[1]}, {nx, 0, nz}, {(side + k) / 4.0f, 1.0f - t}, {},
                                          1, {b0, b0 + 1, -1, -1}, {1.0f - (bone - b0), 0, 0, 0}, 1.0f};
                c.Vertices.push_back(v);
            }
        }
        for (uint32_t r = 0; r + 1 < RINGS; r++) {
            uint32_t a = first + 2 * r, b = a + 1, d = a + 2, e = a + 3;
            c.Indices.insert(c.Indices.end(), {a, d, b, b, d, e});
        }
    }
    return c;
}

HarvoTest::PmxFile FigurePmx()
{
    HarvoTest::PmxFile f;
    COLUMN c = Column();
    f.Vertices = c.Vertices;
    f.Indices = c.Indices;
    f.Textures = {L"body.bmp", L"shine.sph", L"coat.bmp"};
    // Two sides of the column in each of two materials, the second with its own texture.
    uint32_t half = static_cast<uint32_t>(c.Indices.size() / 2);
    HarvoTest::PmxMaterial body = {L"body", L"body", {1, 1, 1, 1}, {0.2f, 0.2f, 0.2f}, 10, {0.5f, 0.5f, 0.5f}, 0x10,
                                   {0, 0, 0, 1}, 1.0f, 0, 1, 1, 1, 0, half};
    HarvoTest::PmxMaterial coat = {L"coat", L"coat", {0.9f, 0.9f, 1, 1}, {0.1f, 0.1f, 0.1f}, 5, {0.4f, 0.4f, 0.5f}, 0x10,
                                   {0.2f, 0, 0, 1}, 1.0f, 2, 1, 2, 1, 1, half};
    f.Materials = {body, coat};
    for (int b = 0; b < BONE_COUNT; b++) {
        std::wstring name(BONES[b], BONES[b] + std::strlen(BONES[b]));
        HarvoTest::PmxBone bone = {name, name, {0, b * HEIGHT_OF_BODY / (BONE_COUNT - 1), 0}, b - 1, 0x1E, 0, 0, 0, {}};
        f.Bones.push_back(bone);
    }
    f.Morphs = {{L"swell", 1, {{0, {0, 0.1f, 0}}}}};
    return f;
}

// The same column in material colours with a sphere map.
HarvoTest::PmdFile FigurePmd()
{
    HarvoTest::PmdFile f;
    COLUMN c = Column();
    for (const HarvoTest::PmxVertex& v : c.Vertices) {
        HarvoTest::PmdVertex d = {{v.Position[0], v.Position[1], v.Position[2]}, {v.Normal[0], v.Normal[1], v.Normal[2]},
                                  {v.UV[0], v.UV[1]},
                                  {static_cast<uint16_t>(v.Bone[0]), static_cast<uint16_t>(v.Bone[1])},
                                  static_cast<uint8_t>(v.Weight[0] * 100.0f + 0.5f), 0};
        f.Vertices.push_back(d);
    }
    for (uint32_t i : c.Indices) f.Indices.push_back(static_cast<uint16_t>(i));
    HarvoTest::PmdMaterial body = {{0.2f, 0.6f, 0.7f, 1}, 10, {0.2f, 0.2f, 0.2f}, {0.1f, 0.3f, 0.35f}, 0, 1,
                                   static_cast<uint32_t>(c.Indices.size()), "shine.sph"};
    f.Materials = {body};
    for (int b = 0; b < BONE_COUNT; b++) {
        f.Bones.push_back({BONES[b], static_cast<uint16_t>(b == 0 ? 0xFFFF : b - 1), 0,
                           {0, b * HEIGHT_OF_BODY / (BONE_COUNT - 1), 0}});
    }
    f.Optional = false;
    return f;
}

// The chest and the neck lean to the side and back over 30 frames.
HarvoTest::VmdFile Sway()
{
    HarvoTest::VmdFile f;
    for (const char* bone : {"chest", "neck"}) {
        for (uint32_t frame : {0u, 30u}) {
            double angle = frame == 0 ? 0.0 : 0.35;
            HarvoTest::VmdBoneKey k{bone, frame, {0, 0, 0},
                                    {0, 0, static_cast<float>(std::sin(angle / 2)), static_cast<float>(std::cos(angle / 2))},
                                    {}, false};
            for (auto& curve : k.Curve) {
                curve[0] = curve[1] = 20;
                curve[2] = curve[3] = 107;
            }
            f.Bones.push_back(k);
        }
    }
    return f;
}

const wchar_t* const SCENE_FILES[] = {L"figure.pmx", L"figure000.vmd", L"plain.pmd", L"plain000.vmd",
                                      L"body.bmp",   L"coat.bmp",      L"shine.sph", L"tile.bmp"};

bool WriteSceneFiles()
{
    std::wstring dir = Folder();
    CreateDirectoryW(dir.c_str(), nullptr);
    auto write = [](const std::wstring& path, const std::vector<uint8_t>& bytes) {
        HarvoTest::WriteAll(path, bytes.data(), bytes.size());
    };
    write(dir + L"\\figure.pmx", HarvoTest::WritePmx(FigurePmx()));
    write(dir + L"\\figure000.vmd", HarvoTest::WriteVmd(Sway()));
    write(dir + L"\\plain.pmd", HarvoTest::WritePmd(FigurePmd()));
    write(dir + L"\\plain000.vmd", HarvoTest::WriteVmd(Sway()));
    // The body: warm stripes with a dark band; the coat: blue checks; the sphere map: a light spot; the
    // tile: grey with a dark rim. The body and the coat are as large as a real model's textures, so that the
    // model is drawn from their smaller mip levels.
    const int big = MODEL_TEXTURE_SIZE, cell = big / 8;
    return WriteBmp(dir + L"\\body.bmp", big, [cell](int x, int y) {
               return y / cell % 4 == 1 ? 0x303040u : x / cell % 2 ? 0xE0A070u : 0xC06040u;
           }) &&
           WriteBmp(dir + L"\\coat.bmp", big, [cell](int x, int y) {
               return (x / (2 * cell) + y / (2 * cell)) % 2 ? 0x4060C0u : 0x80A0E0u;
           }) &&
           WriteBmp(dir + L"\\shine.sph", 32, [](int x, int y) {
               int spot = 255 - ((x - 16) * (x - 16) + (y - 12) * (y - 12)) / 2;
               return static_cast<unsigned>(std::max(spot, 140)) * 0x010101u;
           }) &&
           WriteBmp(dir + L"\\tile.bmp", 32, [](int x, int y) {
               bool rim = x < 2 || y < 2 || x >= 30 || y >= 30;
               return rim ? 0x505848u : (x + y) % 16 < 8 ? 0xB8C0B0u : 0xA0A898u;
           });
}

// A graph of a shape on clear texels: alpha 255 inside, 0 outside.
template <typename INSIDE> int ShapeGraph(int size, unsigned colour, INSIDE inside)
{
    int image = CreateSoftImageA8R8G8B8(size, size);
    if (image < 0) return -1;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            bool in = inside(x, y);
            WriteSoftImagePixel(image, x, y, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, in ? 255 : 0);
        }
    }
    int graph = MakeGraphFromSoftImage(image);
    DisposeSoftImage(image);
    return graph;
}

// How the ground's tiles reach the back-end: one indexed triangle list, a plain triangle list, or a vertex
// buffer of the plain list's vertices.
enum GROUND_FORM { GROUND_INDEXED, GROUND_ARRAY, GROUND_BUFFER };

struct SCENE_SETUP {
    const wchar_t* Model = nullptr;
    GROUND_FORM Ground = GROUND_INDEXED;
    // The model casts its shadow on the ground through a shadow map.
    bool Shadow = false;
};

struct SCENE {
    SCENE_SETUP Setup;
    int Tile = -1, Tree = -1, Flame = -1, Model = -1, Attach = -1, ShadowMap = -1, GroundBuffer = -1;
    std::vector<VERTEX_3D_NORMAL> Ground, GroundList;
    std::vector<uint16_t> GroundIndices;
};

void BuildGround(SCENE* s)
{
    const float size = 4.0f, half = TILES * size / 2;
    for (int z = 0; z < TILES; z++) {
        for (int x = 0; x < TILES; x++) {
            uint16_t first = static_cast<uint16_t>(s->Ground.size());
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const auto& c : corners) {
                VERTEX_3D_NORMAL v = {};
                v.Position = VEC3{(x + c[0]) * size - half, 0, (z + c[1]) * size - half};
                v.Normal = VEC3{0, 1, 0};
                v.Diffuse = COLOR_BGRA8{255, 255, 255, 255};
                v.Specular = COLOR_BGRA8{0, 0, 0, 0};
                v.U = c[0];
                v.V = c[1];
                s->Ground.push_back(v);
            }
            for (int i : {0, 3, 1, 1, 3, 2}) s->GroundIndices.push_back(static_cast<uint16_t>(first + i));
        }
    }
    for (uint16_t i : s->GroundIndices) s->GroundList.push_back(s->Ground[i]);
}

bool LoadScene(SCENE* s, const SCENE_SETUP& setup)
{
    s->Setup = setup;
    const wchar_t* model = setup.Model;
    std::wstring dir = Folder();
    s->Tile = ReadGraphFromFileW((dir + L"\\tile.bmp").c_str());
    s->Tree = ShapeGraph(32, 0x208030, [](int x, int y) { return y > 2 && std::abs(x - 16) * 30 < y * 15; });
    s->Flame = ShapeGraph(32, 0xF0C040, [](int x, int y) { return (x - 16) * (x - 16) + (y - 16) * (y - 16) < 100; });
    BuildGround(s);
    if (model != nullptr) {
        s->Model = MV1LoadModelFromFileW((dir + L"\\" + model).c_str());
        if (s->Model < 0) return false;
        s->Attach = MV1AttachAnimSet(s->Model, 0);
    }
    if (setup.Ground == GROUND_BUFFER) {
        int count = static_cast<int>(s->GroundList.size());
        s->GroundBuffer = MakeVertexBuffer(count, 0);
        if (s->GroundBuffer < 0 || WriteVertexBufferData(0, s->GroundList.data(), count, s->GroundBuffer) < 0) return false;
    }
    if (setup.Shadow) {
        s->ShadowMap = CreateShadowMap(1024, 1024);
        if (s->ShadowMap < 0) return false;
        SetShadowMapLightDir(s->ShadowMap, VEC3{0.5f, -0.7f, 0.5f});
        SetShadowMapCoverArea(s->ShadowMap, VEC3{-16, -1, -16}, VEC3{16, 12, 16});
    }
    return s->Tile > 0 && s->Tree > 0 && s->Flame > 0;
}

void FreeScene(SCENE* s)
{
    if (s->Model > 0) MV1DeleteModelHandle(s->Model);
    if (s->GroundBuffer >= 0) DisposeVertexBuffer(s->GroundBuffer);
    if (s->ShadowMap >= 0) DisposeShadowMap(s->ShadowMap);
    for (int g : {s->Tile, s->Tree, s->Flame}) {
        if (g > 0) DisposeGraph(g);
    }
}

int DrawGround(const SCENE& s)
{
    int triangles = static_cast<int>(s.GroundIndices.size() / 3);
    switch (s.Setup.Ground) {
    case GROUND_ARRAY: return RenderTriangleList3D(s.GroundList.data(), triangles, s.Tile, FALSE);
    case GROUND_BUFFER: return RenderVertexBufferTriangles(s.GroundBuffer, s.Tile, FALSE);
    default:
        return RenderIndexedTriangleList3D(s.Ground.data(), static_cast<int>(s.Ground.size()), s.GroundIndices.data(),
                                           triangles, s.Tile, FALSE);
    }
}

// One frame: the model into the shadow map when there is one, then the ground, the model, the billboards and
// the text line.
bool DrawSceneFrame(const SCENE& s, int frame)
{
    bool ok = true;
    if (s.Model > 0) ok = MV1SetAttachedAnimTime(s.Model, s.Attach, 15.0f + frame) == 0;
    if (s.ShadowMap >= 0) {
        ok = BeginShadowMapRendering(s.ShadowMap) == 0 && MV1RenderModel(s.Model) == 0 && EndShadowMapRendering() == 0 &&
             BindShadowMap(0, s.ShadowMap) == 0 && ok;
    }
    ok = ClearDrawTarget(nullptr) == 0 && ok;
    ok = DrawGround(s) == 0 && ok;
    if (s.Model > 0) ok = MV1RenderModel(s.Model) == 0 && ok;
    const VEC3 trees[] = {{-9, 3, 4}, {8, 3, 6}, {-4, 3, -8}};
    for (const VEC3& t : trees) ok = RenderGraphBillboard(t, 0.5f, 0.5f, 6.0f, 0.0f, s.Tree, TRUE, FALSE, FALSE) == 0 && ok;
    const VEC3 flames[] = {{4, 1, -4}, {-6, 1, -2}};
    for (const VEC3& f : flames) ok = RenderGraphBillboard(f, 0.5f, 0.5f, 2.0f, 0.0f, s.Flame, TRUE, FALSE, FALSE) == 0 && ok;
    char text[64];
    std::snprintf(text, sizeof text, "Frame %04d", frame);
    ok = RenderString(12, 12, text, 0xFFFFFF, 0) == 0 && ok;
    if (s.ShadowMap >= 0) ok = BindShadowMap(0, -1) == 0 && ok;
    return ok;
}

struct RUN {
    bool Loaded = false;
    int FailedFrames = 0;
    std::vector<PIXEL> Picture;
    std::vector<std::string> CacheDifferences;
};

// Starts the back-end, draws two frames of the scene (presenting the first) and reads the second.
RUN RunScene(TEST_BACKEND backend, const SCENE_SETUP& setup)
{
    RUN r;
    HarvoTest::UseWindowModeInBackground();
    SetUseDirect3DVersion(VERSIONS[backend]);
    SetScreenMode(WIDTH, HEIGHT, 32, 60);
    if (StartLibrary() != 0) return r;
    SCENE scene;
    r.Loaded = LoadScene(&scene, setup);
    if (r.Loaded) {
        SetDrawTargetScreen(DRAW_SCREEN_BACK);
        SetClearColor(150, 180, 220, 0);
        SetCameraClipRange(1.0f, 200.0f);
        UsePerspectiveCamera(0.8f);
        PointCamera(VEC3{-6, 9, -20}, VEC3{0, 3, 0});
        EnableLighting(1);
        SetDefaultLightDirectional(VEC3{0.5f, -0.7f, 0.5f});
        // The fog thickens past the billboards and the model, over the far tiles.
        EnableFog(1);
        ChangeFogColor(150, 180, 220);
        SetFogRange(30.0f, 80.0f);
        EnableDepthTest3D(1);
        EnableDepthWrite3D(1);
        for (int frame = 0; frame < 2; frame++) {
            DispatchWindowMessages();
            r.FailedFrames += DrawSceneFrame(scene, frame) ? 0 : 1;
            if (frame == 0) PresentScreen();
        }
        r.Picture = HarvoTest::ReadDrawTarget();
        if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9) r.CacheDifferences = HarvoTest::D3D9CacheDifferences();
    }
    FreeScene(&scene);
    EXPECT_EQ(EndLibrary(), 0);
    SetUseDirect3DVersion(VERSIONS[HarvoTest::TestBackend]);
    return r;
}

int Brightness(const PIXEL& p)
{
    return p.R + p.G + p.B;
}

class ModelSceneFrame : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(WriteSceneFiles()); }

    static void TearDownTestSuite()
    {
        for (const wchar_t* file : SCENE_FILES) DeleteFileW((Folder() + L"\\" + file).c_str());
        RemoveDirectoryW(Folder().c_str());
    }

    // Draws the setup on Direct3D 11 and on the program's back-end. Where the model stands (where Direct3D
    // 11's picture of the figure run differs from the one of the empty run), the model's pixels must be as
    // bright as there, neither black nor lit more; elsewhere the ground with any shadow, the billboards and
    // the text must read back as Direct3D 11 draws them (a tile edge or a billboard outline may fall a pixel
    // over). The state cache must hold what the device holds.
    void ExpectAsOnDirect3D11(const SCENE_SETUP& setup, const RUN& empty, const RUN& figureRun, const std::string& name)
    {
        RUN reference = RunScene(HarvoTest::BACKEND_D3D11, setup);
        RUN drawn = RunScene(HarvoTest::TestBackend, setup);
        ASSERT_TRUE(reference.Loaded && drawn.Loaded) << name;
        ASSERT_EQ(drawn.Picture.size(), reference.Picture.size()) << name;
        EXPECT_EQ(reference.FailedFrames, 0) << name;
        EXPECT_EQ(drawn.FailedFrames, 0) << name;
        EXPECT_TRUE(drawn.CacheDifferences.empty()) << name << ": " << drawn.CacheDifferences.front();
        std::vector<PIXEL> sceneWant = reference.Picture, sceneGot = drawn.Picture;
        long long wantLight = 0, gotLight = 0;
        int figurePixels = 0, shadowPixels = 0;
        auto apart = [](const PIXEL& a, const PIXEL& b) { return std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B); };
        for (size_t i = 0; i < sceneWant.size(); i++) {
            if (apart(figureRun.Picture[i], empty.Picture[i]) <= 6) {
                shadowPixels += apart(reference.Picture[i], figureRun.Picture[i]) > 30 ? 1 : 0;
                continue;
            }
            figurePixels++;
            wantLight += Brightness(reference.Picture[i]);
            gotLight += Brightness(drawn.Picture[i]);
            sceneWant[i] = sceneGot[i] = PIXEL{};
        }
        ASSERT_GT(figurePixels, 2000) << name;
        // With a shadow map Direct3D 11 darkens ground the figure does not cover.
        if (setup.Shadow) {
            EXPECT_GT(shadowPixels, 1000) << name;
        }
        HarvoTest::PICTURE_DIFFERENCE d = HarvoTest::ComparePictures(sceneGot, sceneWant, WIDTH, 8);
        EXPECT_LT(d.OffEdge, WIDTH * HEIGHT / 500)
            << name << ": " << d.OffEdge << " pixels off the edges differ, the first at " << d.FirstX << ", " << d.FirstY;
        EXPECT_NEAR(static_cast<double>(gotLight) / wantLight, 1.0, 0.08) << name << ": the model's brightness";
    }
};

TEST_F(ModelSceneFrame, TheGroundAndTheBillboardsAfterAModelShowWhatDirect3D11Shows)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_D3D11, "Direct3D 11 draws the picture the others are compared with");
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "models are not drawn on the software renderer");
    RUN empty = RunScene(HarvoTest::BACKEND_D3D11, SCENE_SETUP{});
    ASSERT_TRUE(empty.Loaded);
    for (const wchar_t* model : {L"figure.pmx", L"plain.pmd"}) {
        SCENE_SETUP setup;
        setup.Model = model;
        RUN figure = RunScene(HarvoTest::BACKEND_D3D11, setup);
        ExpectAsOnDirect3D11(setup, empty, figure, std::string(model, model + std::wcslen(model)));
    }
}

// The model's shadow falls on a ground drawn as a plain triangle list and from a vertex buffer as it does on
// Direct3D 11.
TEST_F(ModelSceneFrame, AShadowFallsOnTheGroundOfEveryArrayForm)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_D3D11, "Direct3D 11 draws the picture the others are compared with");
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "models are not drawn on the software renderer");
    RUN empty = RunScene(HarvoTest::BACKEND_D3D11, SCENE_SETUP{});
    SCENE_SETUP setup;
    setup.Model = L"figure.pmx";
    RUN figure = RunScene(HarvoTest::BACKEND_D3D11, setup);
    ASSERT_TRUE(empty.Loaded && figure.Loaded);
    setup.Shadow = true;
    for (GROUND_FORM form : {GROUND_ARRAY, GROUND_BUFFER}) {
        setup.Ground = form;
        ExpectAsOnDirect3D11(setup, empty, figure, form == GROUND_ARRAY ? "triangle list" : "vertex buffer");
    }
}

} // namespace
