// A 3D frame as a new user writes it: a ground of textured tiles in one
// indexed triangle list, a PMX model with textures, a sphere map and a motion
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
    // tile: grey with a dark rim.
    return WriteBmp(dir + L"\\body.bmp", 64, [](int x, int y) {
               return y / 8 % 4 == 1 ? 0x303040u : x / 8 % 2 ? 0xE0A070u : 0xC06040u;
           }) &&
           WriteBmp(dir + L"\\coat.bmp", 64, [](int x, int y) { return (x / 16 + y / 16) % 2 ? 0x4060C0u : 0x80A0E0u; }) &&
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

struct SCENE {
    int Tile = -1, Tree = -1, Flame = -1, Model = -1, Attach = -1;
    std::vector<VERTEX_3D_NORMAL> Ground;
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
}

bool LoadScene(SCENE* s, const wchar_t* model)
{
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
    return s->Tile > 0 && s->Tree > 0 && s->Flame > 0;
}

void FreeScene(SCENE* s)
{
    if (s->Model > 0) MV1DeleteModelHandle(s->Model);
    for (int g : {s->Tile, s->Tree, s->Flame}) {
        if (g > 0) DisposeGraph(g);
    }
}

// One frame: the ground first, then the model, the billboards and the text line.
bool DrawSceneFrame(const SCENE& s, int frame)
{
    bool ok = ClearDrawTarget(nullptr) == 0;
    ok = RenderIndexedTriangleList3D(s.Ground.data(), static_cast<int>(s.Ground.size()), s.GroundIndices.data(),
                                     static_cast<int>(s.GroundIndices.size() / 3), s.Tile, FALSE) == 0 && ok;
    if (s.Model > 0) {
        ok = MV1SetAttachedAnimTime(s.Model, s.Attach, 15.0f + frame) == 0 && ok;
        ok = MV1RenderModel(s.Model) == 0 && ok;
    }
    const VEC3 trees[] = {{-9, 3, 4}, {8, 3, 6}, {-4, 3, -8}};
    for (const VEC3& t : trees) ok = RenderGraphBillboard(t, 0.5f, 0.5f, 6.0f, 0.0f, s.Tree, TRUE, FALSE, FALSE) == 0 && ok;
    const VEC3 flames[] = {{4, 1, -4}, {-6, 1, -2}};
    for (const VEC3& f : flames) ok = RenderGraphBillboard(f, 0.5f, 0.5f, 2.0f, 0.0f, s.Flame, TRUE, FALSE, FALSE) == 0 && ok;
    char text[64];
    std::snprintf(text, sizeof text, "Frame %04d", frame);
    ok = RenderString(12, 12, text, 0xFFFFFF, 0) == 0 && ok;
    return ok;
}

struct RUN {
    bool Loaded = false;
    int FailedFrames = 0;
    std::vector<PIXEL> Picture;
    std::vector<std::string> CacheDifferences;
};

// Starts the back-end, draws two frames of the scene (presenting the first) and reads the second.
RUN RunScene(TEST_BACKEND backend, const wchar_t* model)
{
    RUN r;
    HarvoTest::UseWindowModeInBackground();
    SetUseDirect3DVersion(VERSIONS[backend]);
    SetScreenMode(WIDTH, HEIGHT, 32, 60);
    if (StartLibrary() != 0) return r;
    SCENE scene;
    r.Loaded = LoadScene(&scene, model);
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
};

// Where the model stands, Direct3D 11's picture with the model differs from the one without it; elsewhere the
// ground, the billboards and the text must read back as Direct3D 11 draws them (a tile edge or a billboard
// outline may fall a pixel over), and the model's own pixels as bright as there, neither black nor lit more.
TEST_F(ModelSceneFrame, TheGroundAndTheBillboardsAfterAModelShowWhatDirect3D11Shows)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_D3D11, "Direct3D 11 draws the picture the others are compared with");
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "models are not drawn on the software renderer");
    RUN empty = RunScene(HarvoTest::BACKEND_D3D11, nullptr);
    ASSERT_TRUE(empty.Loaded);
    for (const wchar_t* model : {L"figure.pmx", L"plain.pmd"}) {
        std::string name(model, model + std::wcslen(model));
        RUN reference = RunScene(HarvoTest::BACKEND_D3D11, model);
        RUN drawn = RunScene(HarvoTest::TestBackend, model);
        ASSERT_TRUE(reference.Loaded && drawn.Loaded) << name;
        ASSERT_EQ(drawn.Picture.size(), reference.Picture.size()) << name;
        EXPECT_EQ(drawn.FailedFrames, 0) << name;
        EXPECT_TRUE(drawn.CacheDifferences.empty()) << name << ": " << drawn.CacheDifferences.front();
        std::vector<bool> figure(reference.Picture.size());
        int figurePixels = 0;
        for (size_t i = 0; i < figure.size(); i++) {
            const PIXEL &a = reference.Picture[i], &b = empty.Picture[i];
            figure[i] = std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B) > 6;
            figurePixels += figure[i] ? 1 : 0;
        }
        ASSERT_GT(figurePixels, 2000) << name;
        std::vector<PIXEL> sceneWant = reference.Picture, sceneGot = drawn.Picture;
        long long wantLight = 0, gotLight = 0;
        for (size_t i = 0; i < figure.size(); i++) {
            if (!figure[i]) continue;
            wantLight += Brightness(reference.Picture[i]);
            gotLight += Brightness(drawn.Picture[i]);
            sceneWant[i] = sceneGot[i] = PIXEL{};
        }
        HarvoTest::PICTURE_DIFFERENCE d = HarvoTest::ComparePictures(sceneGot, sceneWant, WIDTH, 8);
        EXPECT_LT(d.OffEdge, WIDTH * HEIGHT / 500)
            << name << ": " << d.OffEdge << " pixels off the edges differ, the first at " << d.FirstX << ", " << d.FirstY;
        EXPECT_NEAR(static_cast<double>(gotLight) / wantLight, 1.0, 0.08) << name << ": the model's brightness";
    }
}

} // namespace
