// Models drawn on Direct3D 11 and on Direct3D 9 into a render-target graph and
// read back: a lit cube whose face colours are worked out here from the
// material and the light (directional, point and spot lights, per-vertex and
// per-pixel) with their specular highlights, unlit toon meshes, a material's
// added colour and the application's colour offset after it, a plain mesh
// lit without a light, the toon outline's width and its colour, the depth-test flag, the sphere map's image, a
// skinned bar bent at its second bone through four-bone, eight-bone and
// free-bone lists, under the free-bone slot rules and with bone slots or numbers naming no bone, a shape at three weights,
// instanced batches against single draws, a shadow with and without its fade
// range, the picture after the device is made again and one the restored callback
// draws into the draw area of the frame before, a textured cube loaded
// from an X file with its texture scale, shader variants without code, and
// the shaders a list is set up with by its kind, the lights and the alpha test,
// and the views the Direct3D 11 texture slots take.
#include "HvModelSceneSupport.h"
#include "HvTestD3D9Cache.h"
#include "HvTestEntries.h"

#include "HvGraphicsD3D11Shader.h"
#include "HvGraphicsD3D11Texture.h"
#include "HvGraphicsShader.h"
#include "HvModelD3D9.h"
#include "HvModelDispatch.h"

#include <functional>

using namespace SceneTest;

namespace {

TEST_P(ModelDraw, CubeFacesShowTheirDirectionalLightingPerVertexAndPerPixel)
{
    int model = LoadCube();
    ASSERT_GT(model, 0);
    MV1_BASE_FRAME* frame = &Instance(model)->Base->Frame[0];
    ASSERT_EQ(frame->NormalNum >= 6, true);
    for (int pixelLighting = 0; pixelLighting <= 1; pixelLighting++) {
        SetForceAlternate3DShaders(pixelLighting);
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        ASSERT_EQ(pixels.size(), static_cast<size_t>(WIDTH * HEIGHT));
        int seen = 0;
        for (const FACE& f : FACES) {
            if (!FaceVisible(f)) continue;
            seen++;
            float lambert = -Dot(f.Normal, LightDirection);
            ExpectPixel(At(pixels, f.Normal), Lit(lambert),
                        "face (" + std::to_string(f.Normal.x) + ", " + std::to_string(f.Normal.y) + ", " +
                            std::to_string(f.Normal.z) + ") per-pixel " + std::to_string(pixelLighting));
        }
        EXPECT_EQ(seen, 3);
        PIXEL corner = pixels[0];
        EXPECT_EQ(corner.R + corner.G + corner.B, 0) << "the background stays clear";
    }
    MV1DeleteModelHandle(model);
}


// A point light and a spot light far off along the directional light's way, their range long and their
// attenuation none, light the faces as the directional light does: the same computed colours.
TEST_P(ModelDraw, CubeFacesShowTheirPointAndSpotLightingPerVertexAndPerPixel)
{
    int model = LoadCube();
    ASSERT_GT(model, 0);
    const VEC3 away = Add(VEC3{0, 0, 0}, LightDirection, -1000.0f);
    for (int kind = 0; kind < 2; kind++) {
        if (kind == 0) {
            ASSERT_EQ(SetDefaultLightPoint(away, 5000.0f, 1.0f, 0.0f, 0.0f), 0);
        } else {
            ASSERT_EQ(SetDefaultLightSpot(away, LightDirection, 1.0f, 0.9f, 5000.0f, 1.0f, 0.0f, 0.0f), 0);
        }
        for (int pixelLighting = 0; pixelLighting <= 1; pixelLighting++) {
            SetForceAlternate3DShaders(pixelLighting);
            Clear();
            ASSERT_EQ(MV1RenderModel(model), 0);
            ExpectLitFaces(Read(), std::string(kind == 0 ? "point" : "spot") + " light, per-pixel " +
                                       std::to_string(pixelLighting));
        }
    }
    SetDefaultLightDirectional(LightDirection);
    MV1DeleteModelHandle(model);
}

// The world point on the face plane N.X = 1 seen through the centre of the pixel that shows q.
VEC3 PixelCentreOnFace(VEC3 q, VEC3 normal)
{
    VEC3D s = Graphics_ProjectToScreenD(VEC3D{q.x, q.y, q.z});
    VEC3D cx = {std::floor(s.x) + 0.5, std::floor(s.y) + 0.5, 0.0};
    VEC3D nearD = Graphics_UnprojectFromScreenD(cx);
    cx.z = 1.0;
    VEC3D farD = Graphics_UnprojectFromScreenD(cx);
    VEC3 a = {static_cast<float>(nearD.x), static_cast<float>(nearD.y), static_cast<float>(nearD.z)};
    VEC3 b = {static_cast<float>(farD.x), static_cast<float>(farD.y), static_cast<float>(farD.z)};
    VEC3 ab = Add(b, a, -1.0f);
    return Add(a, ab, (1.0f - Dot(normal, a)) / Dot(normal, ab));
}

VEC3 Cross(VEC3 a, VEC3 b)
{
    return VEC3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A per-vertex value interpolated at p as the rasteriser does (perspective-correct, so linear in the
// triangle's own plane), over the reference triangle of the face that holds p.
float Interpolated(const MV1_REF_POLY_LIST& list, VEC3 normal, VEC3 p, const std::function<float(VEC3)>& value)
{
    for (int i = 0; i < list.PolygonCount; i++) {
        const int* index = list.Polygons[i].VertexIndex;
        VEC3 c[3];
        bool onFace = true;
        for (int k = 0; k < 3; k++) {
            c[k] = list.Vertices[index[k]].Position;
            onFace = onFace && std::fabs(Dot(normal, c[k]) - 1.0f) < 1e-4f;
        }
        if (!onFace) continue;
        float area = Dot(normal, Cross(Add(c[1], c[0], -1.0f), Add(c[2], c[0], -1.0f)));
        float w[3];
        for (int k = 0; k < 3; k++) {
            w[k] = Dot(normal, Cross(Add(c[(k + 1) % 3], p, -1.0f), Add(c[(k + 2) % 3], p, -1.0f))) / area;
        }
        if (w[0] < -1e-4f || w[1] < -1e-4f || w[2] < -1e-4f) continue;
        return w[0] * value(c[0]) + w[1] * value(c[1]) + w[2] * value(c[2]);
    }
    ADD_FAILURE() << "no triangle of the face holds the probe";
    return 0.0f;
}

// Specular light adds (N.H)^power x light specular x material specular to the clamped lit colour; per vertex
// the highlight of the corners is interpolated, per pixel it is worked out at the pixel. The light is mirrored
// from the eye about the top face's normal, so that the highlight peaks at that face's centre: there the two
// ways differ by far more than the tolerance.
TEST_P(ModelDraw, CubeFacesShowTheirSpecularHighlightPerVertexAndPerPixel)
{
    const VEC3 light = Normalized(VEC3{3.0f, -3.0f, -5.0f});
    ASSERT_EQ(SetDefaultLightDirectional(light), 0);
    SetDefaultLightSpecular(FLOAT_COLOR{1, 1, 1, 1});
    CUBE_OPTIONS options;
    options.Specular = FLOAT_COLOR{0.4f, 0.3f, 0.2f, 1.0f};
    options.SpecularPower = 20.0f;
    int model = LoadCube(options);
    ASSERT_GT(model, 0);
    MV1_REF_POLY_LIST list = MV1GetRefPoly(model, -1, 0, 0);
    ASSERT_EQ(list.PolygonCount, 12);
    const float probes[2][2] = {{0.4f, 0.2f}, {-0.5f, 0.1f}};
    for (int pixelLighting = 0; pixelLighting <= 1; pixelLighting++) {
        SetForceAlternate3DShaders(pixelLighting);
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        bool perPixel = pixelLighting && PerPixelLightingDrawn();
        float strongest = 0.0f;
        for (const FACE& f : FACES) {
            if (!FaceVisible(f)) continue;
            // (N.H)^power with H halfway between the light and the eye, on faces the light reaches.
            auto highlight = [&](VEC3 p) {
                if (-Dot(f.Normal, light) <= 0) return 0.0f;
                VEC3 halfway = Normalized(Add(Normalized(Add(Eye, p, -1.0f)), light, -1.0f));
                float d = Dot(f.Normal, halfway);
                return d > 0 ? std::pow(d, options.SpecularPower) : 0.0f;
            };
            FLOAT_COLOR lit = LitColour(-Dot(f.Normal, light));
            for (const auto& probe : probes) {
                VEC3 q = Add(Add(f.Normal, f.U, probe[0]), f.V, probe[1]);
                VEC3 p = PixelCentreOnFace(q, f.Normal);
                float h = perPixel ? highlight(p) : Interpolated(list, f.Normal, p, highlight);
                strongest = std::max(strongest, h);
                auto c = [h](float litChannel, float specular) {
                    return Channel(std::min(litChannel, 1.0f) + h * specular);
                };
                PIXEL expected = {c(lit.r, options.Specular.r), c(lit.g, options.Specular.g),
                                  c(lit.b, options.Specular.b), 0};
                ExpectPixel(At(pixels, q), expected,
                            "face (" + std::to_string(f.Normal.x) + ", " + std::to_string(f.Normal.y) + ", " +
                                std::to_string(f.Normal.z) + ") probe " + std::to_string(probe[0]) + " per-pixel " +
                                std::to_string(pixelLighting));
            }
        }
        EXPECT_GT(strongest, 0.5f) << "the probes see the highlight";
    }
    MV1DeleteModelHandle(model);
}

// A normal map of one texel, (191, 128, 221), bends every face's normal towards its tangent (the
// direction of growing u): each face shows the lighting of the bent normal, along the tangent and
// binormal the loader made from the UVs, when lit per pixel. Lit per vertex a normal map has nothing to
// bend: Direct3D 11 leaves it out there, Direct3D 9 with shader model 3 lights such a mesh per pixel, and
// with shader model 2 (forced) its pixel shaders bend the directional lights.
TEST_P(ModelDraw, NormalMapsBendTheLightingPerPixel)
{
    int bump = HarvoTest::MakeSolidGraph(4, 4, 191, 128, 221);
    ASSERT_GT(bump, 0);
    int model = Load([](MV1_READ_MODEL* m) {
        if (!BuildCube(m, CUBE_OPTIONS())) return false;
        MV1_READ_MESH* mesh = m->FrameFirst->MeshFirst;
        MV1_READ_MATERIAL* material = mesh->Materials[0];
        material->NormalTextureNum = 1;
        material->NormalTextures[0] = MV1_ReadModel_AddTexture(m, "bump", "bump.bmp", nullptr, 0, 0, false, false, false, false);
        // Each face's corners (-U -V, -U +V, +U +V, +U -V) at u along U, v against V.
        const VEC4 uvs[4] = {{0, 1, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}};
        mesh->UVNum[0] = 4;
        mesh->UVs[0] = HarvoTest::ChainArray<VEC4>(m, 4);
        for (int i = 0; i < 4; i++) mesh->UVs[0][i] = uvs[i];
        for (int f = 0; f < mesh->FaceNum; f++) {
            for (int k = 0; k < 4; k++) mesh->Faces[f].UVIndex[0][k] = k;
        }
        return material->NormalTextures[0] != nullptr;
    });
    ASSERT_GT(model, 0);
    ASSERT_EQ(MV1SetTextureGraphHandle(model, 0, bump, FALSE), 0);
    const MV1_BASE_FRAME* frame = &Instance(model)->Base->Frame[0];
    const float texel[3] = {191 / 255.0f * 2 - 1, 128 / 255.0f * 2 - 1, 221 / 255.0f * 2 - 1};
    const DWORD vs = D3D9Backend.VertexShaderVersion, ps = D3D9Backend.PixelShaderVersion;
    for (int pass = 0; pass < (OnD3D9() ? 4 : 2); pass++) {
        int pixelLighting = pass % 2;
        if (pass == 2) {
            D3D9Backend.VertexShaderVersion = D3DVS_VERSION(2, 0);
            D3D9Backend.PixelShaderVersion = D3DPS_VERSION(2, 0);
        }
        SetForceAlternate3DShaders(pixelLighting);
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        bool bent = OnD3D9() || pixelLighting != 0;
        int seen = 0;
        for (const FACE& f : FACES) {
            if (!FaceVisible(f)) continue;
            const MV1_MESH_NORMAL* n = nullptr;
            for (int i = 0; i < frame->NormalNum && n == nullptr; i++) {
                if (Dot(frame->Normal[i].Normal, f.Normal) > 0.999f) n = &frame->Normal[i];
            }
            ASSERT_NE(n, nullptr);
            EXPECT_GT(Dot(n->Tangent, f.U), 0.999f) << "the tangent runs along the growing u";
            VEC3 normal = Normalized(Add(Add(Add(VEC3{0, 0, 0}, n->Tangent, texel[0]), n->Binormal, texel[1]), n->Normal, texel[2]));
            float lambert = -Dot(bent ? normal : f.Normal, LightDirection);
            seen++;
            ExpectPixel(At(pixels, f.Normal), Lit(lambert),
                        "face " + std::to_string(seen) + " pass " + std::to_string(pass));
        }
        EXPECT_EQ(seen, 3);
    }
    D3D9Backend.VertexShaderVersion = vs;
    D3D9Backend.PixelShaderVersion = ps;
    MV1DeleteModelHandle(model);
    DisposeGraph(bump);
}

TEST_P(ModelBarDraw, BarsBendAtTheirBoneThroughEveryListKind)
{
    const struct {
        int Roots;
        int VertexType;
    } cases[] = {{1, 1}, {5, 2}, {9, 3}};
    for (const auto& c : cases) {
        int model = Load([c](MV1_READ_MODEL* m) { return BuildSpreadBar(m, c.Roots); });
        ASSERT_GT(model, 0);
        MV1_INST_MODEL* record = Instance(model);
        // The rings of fewer influences (the ends) may go to a list of a smaller kind.
        bool kindFound = false;
        for (int t = 0; t < record->Base->TriangleListNum; t++) {
            kindFound = kindFound || record->Base->TriangleList[t].VertexType == c.VertexType;
        }
        EXPECT_TRUE(kindFound) << c.Roots << " root bones";
        std::vector<PIXEL> pixels = DrawTurned(model);
        std::string name = "list type " + std::to_string(c.VertexType);
        for (float x : {6.5f, 7.0f, 7.5f}) {
            ExpectPixel(At(pixels, Bent(VEC3{x, 0, -0.5f})), BarColour(model), name + " bent at x " + std::to_string(x));
            ExpectPixel(At(pixels, VEC3{x, 0, -0.5f}), PIXEL{0, 0, 0, 0}, name + " left its straight place");
        }
        ExpectPixel(At(pixels, VEC3{1.0f, 0, -0.5f}), BarColour(model), name + " root end");
        MV1DeleteModelHandle(model);
    }
}

// Skin-bone numbers come from the file: a free-bone vertex whose only bone names none of the frame's bones, or
// whose first bone number ends its list at once, is posed by the mesh's frame itself (the root, unmoved), so the
// bar stays straight where its bone turns.
TEST_P(ModelBarDraw, FreeBoneNumbersNamingNoBoneTakeTheFramesOwnMatrix)
{
    const struct {
        const char* Name;
        MV1_SKINBONE_BLEND First;
    } cases[] = {{"a number past the bones", {0x10000000, 1.0f}}, {"no first bone", {-1, 0.5f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int model = Load([](MV1_READ_MODEL* m) { return BuildSpreadBar(m, 9, false); });
        ASSERT_GT(model, 0);
        MV1_INST_MODEL* record = Instance(model);
        int freeLists = 0;
        for (int t = 0; t < record->Base->TriangleListNum; t++) {
            MV1_BASE_TRIANGLE_LIST* list = &record->Base->TriangleList[t];
            if (list->VertexType != 3 || list->MaxBoneNum < 2) continue;
            freeLists++;
            uint8_t* records = MV1_AlignPositions(list->NormalPosition);
            for (int v = 0; v < list->VertexNum; v++) {
                auto* pairs =
                    reinterpret_cast<MV1_SKINBONE_BLEND*>(records + static_cast<size_t>(v) * list->PosUnitSize + 32);
                pairs[0] = c.First;
                pairs[1] = MV1_SKINBONE_BLEND{-1, 0.0f};
            }
        }
        ASSERT_GT(freeLists, 0);
        std::vector<PIXEL> pixels = DrawTurned(model);
        for (float x : {1.0f, 4.0f, 6.5f, 7.5f}) {
            ExpectPixel(At(pixels, VEC3{x, 0, -0.5f}), BarColour(model), "straight at x " + std::to_string(x));
        }
        ExpectPixel(At(pixels, Bent(VEC3{7.0f, 0, -0.5f})), PIXEL{0, 0, 0, 0}, "not bent");
        MV1DeleteModelHandle(model);
    }
}

// The slot rules of free-bone vertices, every vertex of the bar's free-bone lists given the same slots: a first
// weight of exactly 1 takes that bone alone whatever the other slots hold; a bone number of -1 ends the slots,
// so what follows it adds nothing; a weight of 0 between used slots is passed over and the slots after it count.
// The bone turns the bar by 90 degrees about z at (4, 0, 0) and the root leaves it in place, so each rule puts
// the bar's front centre line somewhere of its own.
TEST_P(ModelBarDraw, FreeBoneSlotsFollowTheirWeightAndEndRules)
{
    const int BONE = -2, ROOT = -3, END = -1;
    auto turned = [](VEC3 p) { return VEC3{4.0f - p.y, p.x - 4.0f, p.z}; };
    auto mix = [](VEC3 a, float wa, VEC3 b, float wb) {
        return VEC3{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb};
    };
    const struct {
        const char* Name;
        int Bone[3];
        float Weight[3];
        float BoneShare, RootShare;
    } cases[] = {
        {"first weight 1 alone", {BONE, ROOT, ROOT}, {1.0f, 0.5f, 0.7f}, 1.0f, 0.0f},
        {"-1 ends the slots", {BONE, END, ROOT}, {0.5f, 0.0f, 0.5f}, 0.5f, 0.0f},
        {"weight 0 passed over", {BONE, ROOT, ROOT}, {0.5f, 0.0f, 0.5f}, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int model = Load([](MV1_READ_MODEL* m) { return BuildSpreadBar(m, 9, false); });
        ASSERT_GT(model, 0);
        MV1_INST_MODEL* record = Instance(model);
        const MV1_BASE_FRAME* holder = &record->Base->Frame[0];
        int boneNumber = -1, rootNumber = -1;
        for (int k = 0; k < holder->SkinBoneNum; k++) {
            if (holder->SkinBone[k]->BoneFrame == 1) boneNumber = k;
            if (holder->SkinBone[k]->BoneFrame == 0) rootNumber = k;
        }
        ASSERT_GE(boneNumber, 0);
        ASSERT_GE(rootNumber, 0);
        int freeLists = 0;
        for (int t = 0; t < record->Base->TriangleListNum; t++) {
            MV1_BASE_TRIANGLE_LIST* list = &record->Base->TriangleList[t];
            if (list->VertexType != 3 || list->MaxBoneNum < 4) continue;
            freeLists++;
            uint8_t* records = MV1_AlignPositions(list->NormalPosition);
            for (int v = 0; v < list->VertexNum; v++) {
                auto* pairs =
                    reinterpret_cast<MV1_SKINBONE_BLEND*>(records + static_cast<size_t>(v) * list->PosUnitSize + 32);
                for (int k = 0; k < 3; k++) {
                    int number = c.Bone[k] == BONE ? boneNumber : c.Bone[k] == ROOT ? rootNumber : -1;
                    pairs[k] = MV1_SKINBONE_BLEND{number, c.Weight[k]};
                }
                pairs[3] = MV1_SKINBONE_BLEND{-1, 0.0f};
            }
        }
        ASSERT_GT(freeLists, 0);
        std::vector<PIXEL> pixels = DrawTurned(model);
        for (float x : {3.0f, 5.0f, 6.5f}) {
            VEC3 p{x, 0, -0.5f};
            ExpectPixel(At(pixels, mix(turned(p), c.BoneShare, p, c.RootShare)), BarColour(model),
                        "posed at x " + std::to_string(x));
        }
        ExpectPixel(At(pixels, VEC3{6.5f, 0, -0.5f}), PIXEL{0, 0, 0, 0}, "left its straight place");
        MV1DeleteModelHandle(model);
    }
}

// Bone slots come from the file: where a four-bone list's slots name no bone of its table, the shader paths
// give them no weight, so the bar shrinks towards the root by the root's weight (to x (1 - x / 8), at most 2,
// the tip at the origin); the CPU path of Direct3D 9 gives their weight to the list's first bone, the root,
// and the bar stays straight. A bar of more bones drawn first leaves its matrices behind the list's own.
TEST_P(ModelBarDraw, BoneSlotsNamingNoBoneOfTheListAddNoBone)
{
    int wide = Load([](MV1_READ_MODEL* m) { return BuildSpreadBar(m, 5, false); });
    ASSERT_GT(wide, 0);
    DrawTurned(wide);
    int model = Load([](MV1_READ_MODEL* m) { return BuildSpreadBar(m, 1, false); });
    ASSERT_GT(model, 0);
    MV1_INST_MODEL* record = Instance(model);
    MV1_BASE_MODEL* base = record->Base;
    int patched = 0;
    for (int t = 0; t < base->TriangleListNum; t++) {
        MV1_BASE_TRIANGLE_LIST* list = &base->TriangleList[t];
        if (list->VertexType != 1) continue;
        ASSERT_EQ(list->UseBoneNum, 2);
        ASSERT_EQ(base->Frame[0].SkinBone[list->UseBone[0]]->BoneFrame, 0) << "the first bone is the root";
        uint8_t* records = MV1_AlignPositions(list->NormalPosition);
        for (int v = 0; v < list->VertexNum; v++) {
            uint8_t* r = records + static_cast<size_t>(v) * list->PosUnitSize;
            const float* weights = reinterpret_cast<const float*>(r);
            for (int i = 0; i < 4; i++) {
                if (weights[i] == 0.0f || r[44 + i] != 1) continue;
                r[44 + i] = static_cast<uint8_t>(list->UseBoneNum);
                patched++;
            }
        }
    }
    ASSERT_GT(patched, 0);
    MV1_Platform_ReleaseModelBaseVertexBuffer(record->BaseHandle);
    ASSERT_GE(MV1_Platform_SetupModelBaseVertexBuffer(record->BaseHandle, 1, 0), 0);
    for (int shadersOff = 0; shadersOff <= (OnD3D9() ? 1 : 0); shadersOff++) {
        SCOPED_TRACE(shadersOff ? "CPU path" : "shader path");
        ModelD3D9State.ShadersOff = shadersOff;
        std::vector<PIXEL> pixels = DrawTurned(model);
        const PIXEL bar = BarColour(model), none = {0, 0, 0, 0};
        ExpectPixel(At(pixels, VEC3{1.0f, 0, -0.5f}), bar, "near the root");
        for (float x : {3.0f, 6.5f, 7.5f}) {
            ExpectPixel(At(pixels, VEC3{x, 0, -0.5f}), shadersOff ? bar : none, "straight at x " + std::to_string(x));
        }
        ExpectPixel(At(pixels, Bent(VEC3{7.0f, 0, -0.5f})), none, "not bent");
    }
    ModelD3D9State.ShadersOff = 0;
    MV1DeleteModelHandle(model);
    MV1DeleteModelHandle(wide);
}

// Vertex colours refreshed from the materials reach the picture through four-bone, eight-bone and
// free-bone lists, on Direct3D 9 with and without its model shaders: a bar drawn with its vertex
// colours keeps them after its material changes, and shows the material's colour after the refresh.
TEST_P(ModelBarDraw, VertexColoursRefreshedFromTheMaterialsShowInEveryListKind)
{
    const FLOAT_COLOR tint = {0.2f, 0.6f, 0.4f, 1.0f};
    const PIXEL tinted = {Channel(tint.r), Channel(tint.g), Channel(tint.b), 0};
    for (int roots : {1, 5, 9}) {
        for (int shadersOff = 0; shadersOff <= (OnD3D9() ? 1 : 0); shadersOff++) {
            const std::string name = std::to_string(roots) + " root bones" + (shadersOff ? ", no shaders" : "");
            ModelD3D9State.ShadersOff = shadersOff;
            int model = Load([roots](MV1_READ_MODEL* m) { return BuildSpreadBar(m, roots, false); });
            ASSERT_GT(model, 0);
            ASSERT_EQ(MV1SetMeshUseVertexDiffuseColor(model, 0, 1), 0);
            const PIXEL before = BarColour(model);
            auto expectBar = [&](const PIXEL& colour, const std::string& what) {
                Clear();
                ASSERT_EQ(MV1RenderModel(model), 0);
                std::vector<PIXEL> pixels = Read();
                for (float x : {1.0f, 4.0f, 7.0f}) ExpectPixel(At(pixels, VEC3{x, 0, -0.5f}), colour, name + what);
            };
            expectBar(before, ", drawn first");
            ASSERT_EQ(MV1SetMaterialDiffuseColor(model, 0, tint), 0);
            expectBar(before, ", its material changed");
            ASSERT_EQ(MV1RefreshVertexColorsFromMaterials(model), 0);
            expectBar(tinted, ", refreshed");
            MV1DeleteModelHandle(model);
        }
    }
    ModelD3D9State.ShadersOff = 0;
}

TEST_P(ModelBarDraw, AShapeMovesTheBarsEndByItsWeight)
{
    int model = Load([](MV1_READ_MODEL* m) { return BuildSpreadBar(m, 1); });
    ASSERT_GT(model, 0);
    MV1_INST_MODEL* record = Instance(model);
    ASSERT_EQ(record->Base->ShapeNum, 1);
    for (float weight : {0.0f, 0.5f, 1.0f}) {
        record->Shapes[0].Weight = weight;
        record->Frames[0].ShapeChanged = 1;
        record->ShapeChanged = 1;
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        // The last segment's top edge at x = 7.9 rises by 0.95 of the end's lift (2 x weight).
        float top = 0.5f + 2.0f * weight * 0.95f;
        std::string name = "weight " + std::to_string(weight);
        ExpectPixel(At(pixels, VEC3{7.9f, top - 0.25f, -0.5f}), BarColour(model), name + " inside");
        ExpectPixel(At(pixels, VEC3{7.9f, top + 0.25f, -0.5f}), PIXEL{0, 0, 0, 0}, name + " above");
    }
    MV1DeleteModelHandle(model);
}

// A toon cube whose outline is its dot width of 5 pixels wide.
CUBE_OPTIONS OutlinedCube()
{
    CUBE_OPTIONS options;
    options.Type = 1;
    options.OutlineWidth = 0.0001f;
    options.OutlineDotWidth = 5.0f;
    return options;
}

// The outline is the material's outline colour, also on a mesh drawn with its vertex colours.
TEST_P(ModelDraw, AToonOutlineIsAtLeastItsDotWide)
{
    int model = LoadCube(OutlinedCube());
    ASSERT_GT(model, 0);
    EnableLighting(0);
    for (int vertexColours : {0, 1}) {
        SCOPED_TRACE(vertexColours ? "vertex colours" : "material colours");
        ASSERT_EQ(MV1SetMeshUseVertexDiffuseColor(model, 0, vertexColours), 0);
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        // Along the row through the cube's middle: the first lit pixels from the left are the outline's red.
        VEC3D centre = Graphics_ProjectToScreenD(VEC3D{0, 0, 0});
        int y = static_cast<int>(centre.y);
        int x = 0;
        while (x < WIDTH && pixels[static_cast<size_t>(y) * WIDTH + x].R + pixels[static_cast<size_t>(y) * WIDTH + x].G == 0) x++;
        ASSERT_LT(x, WIDTH / 2);
        int red = 0;
        while (x + red < WIDTH && pixels[static_cast<size_t>(y) * WIDTH + x + red].R == 255 &&
               pixels[static_cast<size_t>(y) * WIDTH + x + red].G == 0) {
            red++;
        }
        EXPECT_GE(red, 4) << "the outline covers its dot width";
        EXPECT_LE(red, 8);
    }
    MV1DeleteModelHandle(model);
}

// An outline colour outside 0-1 saturates on every path: red 1.5 shows as 255 and blue -0.25 as 0, the
// green half as 127 or 128 (the CPU path truncates, the shader path's target rounds).
TEST_P(ModelDraw, AnOutlineColourOutsideZeroToOneSaturates)
{
    int model = LoadCube(OutlinedCube());
    ASSERT_GT(model, 0);
    ASSERT_EQ(MV1SetMaterialOutlineColor(model, 0, FLOAT_COLOR{1.5f, 0.5f, -0.25f, 1.0f}), 0);
    EnableLighting(0);
    for (int shadersOff = 0; shadersOff <= (OnD3D9() ? 1 : 0); shadersOff++) {
        SCOPED_TRACE(shadersOff ? "CPU path" : "shader path");
        ModelD3D9State.ShadersOff = shadersOff;
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        // The first drawn pixel from the left on the row through the cube's middle is the outline's.
        const int y = static_cast<int>(Graphics_ProjectToScreenD(VEC3D{0, 0, 0}).y);
        const PIXEL* row = &pixels[static_cast<size_t>(y) * WIDTH];
        int x = 0;
        while (x < WIDTH / 2 && row[x].R + row[x].G + row[x].B == 0) x++;
        ASSERT_LT(x, WIDTH / 2);
        EXPECT_EQ(row[x + 1].R, 255);
        EXPECT_NEAR(row[x + 1].G, 127.5, 0.5);
        EXPECT_EQ(row[x + 1].B, 0);
    }
    ModelD3D9State.ShadersOff = 0;
    MV1DeleteModelHandle(model);
}

// A model's depth-test flag tests depth for any value but 0: a red cube, then a green one three times
// its size eight units behind it on the line of sight, shows the green one at the centre only with
// the second cube's test off.
TEST_P(ModelDraw, AnyDepthFlagButZeroTestsDepth)
{
    const int front = LoadCube(), back = LoadCube();
    ASSERT_GT(front, 0);
    ASSERT_GT(back, 0);
    ASSERT_EQ(MV1SetMaterialDiffuseColor(front, 0, FLOAT_COLOR{1, 0, 0, 1}), 0);
    ASSERT_EQ(MV1SetMaterialDiffuseColor(back, 0, FLOAT_COLOR{0, 1, 0, 1}), 0);
    const float away = 8.0f / std::sqrt(Dot(Eye, Eye));
    MAT4 m = {};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 3.0f;
    m.m[3][0] = -Eye.x * away;
    m.m[3][1] = -Eye.y * away;
    m.m[3][2] = -Eye.z * away;
    m.m[3][3] = 1;
    ASSERT_EQ(MV1SetMatrix(back, m), 0);
    EnableLighting(0);
    for (int flag : {0, 1, 2, -1}) {
        SCOPED_TRACE("depth flag " + std::to_string(flag));
        ASSERT_EQ(MV1SetModelUseZBuffer(back, flag), 0);
        Clear();
        ASSERT_EQ(MV1RenderModel(front), 0);
        ASSERT_EQ(MV1RenderModel(back), 0);
        // Unlit, each cube shows its diffuse colour.
        ExpectPixel(At(Read(), VEC3{0, 0, 0}), flag == 0 ? PIXEL{0, 255, 0, 0} : PIXEL{255, 0, 0, 0}, "centre");
    }
    MV1DeleteModelHandle(front);
    MV1DeleteModelHandle(back);
}

// Draws from memory leave the device without stream 0, and the grids of a trapezoid through the modified-graph
// mode and of a four-corner string without an index buffer too: the cube drawn after each of them, in this frame
// and the next ones, shows its lit faces as before it, and on Direct3D 9 the state cache holds what the device
// holds. The quadrangles and the slanted thick line are drawn at once, each by its own draw from memory.
TEST_P(ModelDraw, AModelDrawsAfterGridDrawnQuadranglesFrameAfterFrame)
{
    int model = LoadCube();
    ASSERT_GT(model, 0);
    int graph = HarvoTest::MakeSolidGraph(16, 16, 40, 200, 90);
    int font = CreateFontHandle(nullptr, 16, 4, -1, -1, -1, 0, -1);
    ASSERT_GT(graph, 0);
    ASSERT_GT(font, 0);
    const struct {
        const char* Name;
        std::function<int()> Draw;
    } between[] = {
        {"modified-graph trapezoid",
         [&] {
             if (SetModifiedGraphDrawMode(1) != 0) return -1;
             int result = RenderGraphQuad(20, 20, 100, 30, 110, 90, 10, 80, graph, FALSE);
             return SetModifiedGraphDrawMode(0) != 0 ? -1 : result;
         }},
        {"four-corner string",
         [&] { return RenderQuadStringToHandle(120, 20, 220, 30, 230, 60, 110, 50, 0xFFFFFF, font, 0, 0, "Grid"); }},
        {"filled quadrangle", [] { return RenderQuadrangle(20, 20, 100, 30, 110, 90, 10, 80, 0x28C85A, TRUE); }},
        {"outlined quadrangle", [] { return RenderQuadrangle(20, 20, 100, 30, 110, 90, 10, 80, 0x28C85A, FALSE); }},
        {"thick slanted line", [] { return RenderLine(20, 100, 120, 140, 0xFFFFFF, 5); }},
    };
    for (const auto& draw : between) {
        for (int frame = 0; frame < 3; frame++) {
            const std::string what = std::string(draw.Name) + ", frame " + std::to_string(frame);
            Clear();
            ASSERT_EQ(MV1RenderModel(model), 0) << what;
            ASSERT_EQ(draw.Draw(), 0) << what;
            Clear();
            ASSERT_EQ(MV1RenderModel(model), 0) << what;
            ExpectLitFaces(Read(), what);
            if (OnD3D9()) {
                std::vector<std::string> differences = HarvoTest::D3D9CacheDifferences();
                EXPECT_TRUE(differences.empty()) << what << ": " << differences.front();
            }
        }
    }
    DeleteFontHandle(font);
    DisposeGraph(graph);
    MV1DeleteModelHandle(model);
}

// Toon kind 2 takes the whole of the light's diffuse colour and the ambient terms, and its shading from its
// diffuse ramp at N.L: with a ramp of one colour every face shows that colour times diffuse + ambient, however
// squarely it faces the light.
TEST_P(ModelDraw, ToonKind2IsShadedByItsDiffuseRamp)
{
    const int rampColour[3] = {100, 200, 150};
    int ramp = HarvoTest::MakeSolidGraph(4, 4, rampColour[0], rampColour[1], rampColour[2]);
    ASSERT_GT(ramp, 0);
    CUBE_OPTIONS options;
    options.Type = 2;
    int model = Load([options](MV1_READ_MODEL* m) {
        if (!BuildCube(m, options)) return false;
        m->FrameFirst->MeshFirst->Materials[0]->DiffuseToonTexture =
            MV1_ReadModel_AddTexture(m, "ramp", "ramp.bmp", nullptr, 0, 0, false, false, false, false);
        return true;
    });
    ASSERT_GT(model, 0);
    ASSERT_EQ(MV1SetTextureGraphHandle(model, 0, ramp, FALSE), 0);
    ASSERT_EQ(MV1RenderModel(model), 0);
    std::vector<PIXEL> pixels = Read();
    const float diffuse[3] = {DIFFUSE.r, DIFFUSE.g, DIFFUSE.b};
    const float ambient[3] = {(GLOBAL_AMBIENT.r + LIGHT_AMBIENT.r) * AMBIENT.r + EMISSIVE.r,
                              (GLOBAL_AMBIENT.g + LIGHT_AMBIENT.g) * AMBIENT.g + EMISSIVE.g,
                              (GLOBAL_AMBIENT.b + LIGHT_AMBIENT.b) * AMBIENT.b + EMISSIVE.b};
    float colour[3];
    for (int k = 0; k < 3; k++) colour[k] = std::min(1.0f, diffuse[k] + ambient[k]) * rampColour[k] / 255.0f;
    const PIXEL expected = {Channel(colour[0]), Channel(colour[1]), Channel(colour[2]), 0};
    int seen = 0;
    float least = 1.0f, most = -1.0f;
    for (const FACE& f : FACES) {
        if (!FaceVisible(f)) continue;
        seen++;
        least = std::min(least, -Dot(f.Normal, LightDirection));
        most = std::max(most, -Dot(f.Normal, LightDirection));
        ExpectPixel(At(pixels, f.Normal), expected, "face " + std::to_string(seen), 3);
    }
    EXPECT_EQ(seen, 3);
    EXPECT_GT(most - least, 0.3f);
    MV1DeleteModelHandle(model);
    DisposeGraph(ramp);
}

// With the lighting off a toon mesh draws as unlit meshes do, its ramps and sphere map unread: every face
// shows the material's diffuse colour, for each toon kind and gradient blending, with either shader model.
TEST_P(ModelDraw, UnlitToonMeshesShowTheirDiffuseColour)
{
    const int sphereColour[3] = {100, 50, 200};
    int sphere = HarvoTest::MakeSolidGraph(4, 4, sphereColour[0], sphereColour[1], sphereColour[2]);
    ASSERT_GT(sphere, 0);
    const struct {
        const char* Name;
        int Kind, DiffuseBlend, SphereBlend;  // SphereBlend -1: no sphere map
    } cases[] = {{"kind 1, the ramp multiplies", 1, 2, -1},
                 {"kind 1, the ramp blended", 1, 0, -1},
                 {"kind 2", 2, 0, -1},
                 {"kind 2, the sphere map adds", 2, 0, 1}};
    const PIXEL expected = {Channel(DIFFUSE.r), Channel(DIFFUSE.g), Channel(DIFFUSE.b), 0};
    EnableLighting(0);
    for (const auto& c : cases) {
        CUBE_OPTIONS options;
        options.Type = c.Kind;
        int model = LoadCubeWithSphereMap(options, c.SphereBlend >= 0 ? sphere : 0);
        ASSERT_GT(model, 0);
        MV1_INST_MATERIAL* material = &Instance(model)->Materials[0];
        material->DiffuseToonBlendType = c.DiffuseBlend;
        material->DiffuseToonTexture = -1;
        material->SphereMapBlendType = c.SphereBlend >= 0 ? c.SphereBlend : 0;
        ExpectFacesOnEveryShaderModel(model, expected, c.Name);
        MV1DeleteModelHandle(model);
    }
    DisposeGraph(sphere);
}

// A material's added colour shows on its faces in place of the application's colour offset, which is back
// once the model is drawn: a box drawn after it gets the application's offset. Models draw on the device
// back-ends only, so the software renderer has no case here.
TEST_P(ModelDraw, AMaterialsAddedColourLeavesTheApplicationsOffsetAfterTheModel)
{
    const int add[3] = {0, 40, 60}, offset[3] = {20, 30, 40};
    int model = LoadCube();
    ASSERT_GT(model, 0);
    ASSERT_EQ(MV1SetMaterialDrawAddColor(model, 0, add[0], add[1], add[2]), 0);
    ASSERT_EQ(SetDrawColorOffset(offset[0], offset[1], offset[2]), 0);
    EnableLighting(0);
    const PIXEL faces = {Channel(DIFFUSE.r) + add[0], Channel(DIFFUSE.g) + add[1], Channel(DIFFUSE.b) + add[2], 0};
    ExpectFacesOnEveryShaderModel(model, faces, "added colour");
    int r = -1, g = -1, b = -1;
    QueryDrawColorOffset(&r, &g, &b);
    EXPECT_EQ(r, offset[0]);
    EXPECT_EQ(g, offset[1]);
    EXPECT_EQ(b, offset[2]);
    Clear();
    ASSERT_EQ(RenderBox(0, 0, 8, 8, 0x646464u, 1), 0);
    std::vector<PIXEL> pixels = Read();
    ExpectPixel(pixels[2 * WIDTH + 2], PIXEL{100 + offset[0], 100 + offset[1], 100 + offset[2], 0}, "box after the model");
    SetDrawColorOffset(0, 0, 0);
    MV1DeleteModelHandle(model);
}

// With the lighting on and no light enabled a plain mesh is lit by the ambient terms alone: every face shows
// global ambient x material ambient + emissive, not its diffuse colour, with or without a highlight colour,
// with either shader model.
TEST_P(ModelDraw, APlainMeshLitWithoutALightShowsItsAmbientTerms)
{
    const struct {
        const char* Name;
        FLOAT_COLOR Specular;
    } cases[] = {{"no highlight", {0, 0, 0, 0}}, {"a highlight colour", {0.4f, 0.3f, 0.2f, 1.0f}}};
    const PIXEL expected = {Channel(GLOBAL_AMBIENT.r * AMBIENT.r + EMISSIVE.r),
                            Channel(GLOBAL_AMBIENT.g * AMBIENT.g + EMISSIVE.g),
                            Channel(GLOBAL_AMBIENT.b * AMBIENT.b + EMISSIVE.b), 0};
    ASSERT_EQ(SetDefaultLightEnabled(0), 0);
    for (const auto& c : cases) {
        CUBE_OPTIONS options;
        options.Specular = c.Specular;
        int model = LoadCube(options);
        ASSERT_GT(model, 0);
        ExpectFacesOnEveryShaderModel(model, expected, c.Name);
        MV1DeleteModelHandle(model);
    }
    SetDefaultLightEnabled(1);
}

TEST_P(ModelDraw, InstancedBatchesDrawWhatSingleDrawsDraw)
{
    auto place = [](int model, int i) {
        MV1_INST_MODEL* record = Instance(model);
        record->Position = VEC3D{-3.0 + 0.5 * (i % 13), -2.5 + 0.5 * (i / 13), 2.0};
        record->Scale = VEC3{0.1f, 0.1f, 0.1f};
        Touch(record);
    };
    int single = LoadCube();
    MV1SetLoadModelUseInstancedDraw(1);
    int batched = LoadCube();
    MV1SetLoadModelUseInstancedDraw(0);
    ASSERT_GT(single, 0);
    ASSERT_GT(batched, 0);
    // Instanced batches need shaders; without them every copy is drawn on its own.
    bool instanced = GraphicsState.Caps.ShadersAvailable != 0;
    ASSERT_EQ(Instance(batched)->Base->UseInstancedDraw, instanced ? 1 : 0);
    if (instanced) {
        ASSERT_EQ(Instance(batched)->Base->TriangleList[0].MaxInstanceCount, 54);
    }
    FlushPendingDraws();
    int calls = GraphicsState.DrawCallCount;
    for (int i = 0; i < 130; i++) {
        place(single, i);
        ASSERT_EQ(MV1RenderModel(single), 0);
    }
    std::vector<PIXEL> expected = Read();
    int singleCalls = GraphicsState.DrawCallCount - calls;
    Clear();
    FlushPendingDraws();
    calls = GraphicsState.DrawCallCount;
    for (int i = 0; i < 130; i++) {
        place(batched, i);
        ASSERT_EQ(MV1RenderModel(batched), 0);
    }
    std::vector<PIXEL> actual = Read();
    EXPECT_EQ(GraphicsState.DrawCallCount - calls, instanced ? 3 : singleCalls) << "54 + 54 + 22 instances";
    int differing = 0, lit = 0;
    for (size_t i = 0; i < expected.size(); i++) {
        if (expected[i].R + expected[i].G + expected[i].B > 0) lit++;
        if (std::abs(expected[i].R - actual[i].R) > 1 || std::abs(expected[i].G - actual[i].G) > 1 ||
            std::abs(expected[i].B - actual[i].B) > 1) {
            differing++;
        }
    }
    EXPECT_GT(lit, 130 * 4);
    EXPECT_EQ(differing, 0);
    MV1DeleteModelHandle(single);
    MV1DeleteModelHandle(batched);
}

// A material type outside 1 to 8 (from a file or set by the application) shades as a plain material: the
// faces show the lighting the first test works out.
TEST_P(ModelDraw, MaterialTypesOutsideOneToEightShadeAsPlainMaterials)
{
    for (int type : {9, 100, -1}) {
        CUBE_OPTIONS options;
        options.Type = type;
        int model = LoadCube(options);
        ASSERT_GT(model, 0) << type;
        ASSERT_EQ(Instance(model)->Base->Material[0].Type, type);
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0) << type;
        std::vector<PIXEL> pixels = Read();
        int seen = 0;
        for (const FACE& f : FACES) {
            if (!FaceVisible(f)) continue;
            seen++;
            ExpectPixel(At(pixels, f.Normal), Lit(-Dot(f.Normal, LightDirection)), "type " + std::to_string(type));
        }
        EXPECT_EQ(seen, 3);
        MV1DeleteModelHandle(model);
    }
}

// A second diffuse layer whose blend type is outside 0 to 3 (damaged data, or a record written by the
// application) picks no shader past its table: the faces shade as with one layer.
TEST_P(ModelDraw, SecondLayerBlendTypesOutsideZeroToThreeShadeAsOneLayer)
{
    int model = LoadCube();
    ASSERT_GT(model, 0);
    MV1_INST_MATERIAL* material = &Instance(model)->Materials[0];
    for (int blendType : {4, 1000, -2}) {
        material->DiffuseLayerNum = 2;
        material->DiffuseLayer[1].Texture = -1;
        material->DiffuseLayer[1].BlendType = blendType;
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0) << blendType;
        ExpectLitFaces(Read(), "second layer blend type " + std::to_string(blendType));
    }
    MV1DeleteModelHandle(model);
}

// Variants the shader archive holds no code for: the mesh's lists are not drawn, and the failed
// creation is logged as a creation from nothing would be.
TEST_P(ModelDraw, AVariantWithoutShaderCodeIsLoggedAndNotDrawn)
{
    if (OnD3D9()) GTEST_SKIP() << "the Direct3D 11 shader archive";
    int model = LoadCube();
    ASSERT_GT(model, 0);
    ASSERT_EQ(MV1RenderModel(model), 0);
    SHADER_BLOB_REF* refs = D3D11ModelShaderArchive.Refs;
    ID3D11DeviceChild** slots = D3D11BuiltinShaders.ModelShaders;
    const std::vector<SHADER_BLOB_REF> savedRefs(refs, refs + D3D11_MODEL_SHADER_COUNT);
    const std::vector<ID3D11DeviceChild*> savedSlots(slots, slots + D3D11_MODEL_SHADER_COUNT);
    for (int i = 0; i < D3D11_MODEL_SHADER_COUNT; i++) {
        refs[i].Code = nullptr;
        slots[i] = nullptr;
    }
    Clear();
    const std::wstring log = HarvoTest::CaptureLog([&] { EXPECT_EQ(MV1RenderModel(model), 0); });
    const std::vector<PIXEL> pixels = Read();
    std::copy(savedRefs.begin(), savedRefs.end(), refs);
    std::copy(savedSlots.begin(), savedSlots.end(), slots);
    EXPECT_NE(log.find(L"MV1_D3D11_ShaderSetup で頂点シェーダーの作成に失敗しました その２\n"), std::wstring::npos) << log;
    int drawn = 0;
    for (const PIXEL& p : pixels) drawn += p.R + p.G + p.B != 0 ? 1 : 0;
    EXPECT_EQ(drawn, 0);
    MV1DeleteModelHandle(model);
}

// The shaders one list is set up with: a free-bone list takes the rigid list's, a skinned one others; with no
// light slot enabled the per-vertex pair serves however many lights the core counts, with one the per-pixel
// pair takes over beyond three; comparison 5 keeps the plain alpha variant and sends the material's
// reference, another comparison takes its own variant, no test sends -1; with the application's shaders asked
// for and none set, only the input layout is bound.
TEST_P(ModelDraw, TheShaderSetUpFollowsListKindsLightsAndAlphaTests)
{
    if (OnD3D9()) GTEST_SKIP() << "the Direct3D 11 model shader set-up";
    int model = LoadCube();
    ASSERT_GT(model, 0);
    ASSERT_EQ(MV1RenderModel(model), 0);
    FlushPendingDraws();
    MV1_INST_MESH* mesh = &Instance(model)->Meshes[0];
    MV1_INST_MATERIAL* material = mesh->Material;
    D3D11_FIXED_FUNCTION& fixed = D3D11State.Fixed;
    const int savedEnable[6] = {fixed.LightEnable[0], fixed.LightEnable[1], fixed.LightEnable[2],
                                fixed.LightEnable[3], fixed.LightEnable[4], fixed.LightEnable[5]};
    const int savedCount = LightingState.EnabledCount, savedPerPixel = D3D11Screen.UsePixelLighting;
    ASSERT_EQ(fixed.LightingEnable, 1);
    D3D11Screen.UsePixelLighting = 0;
    struct BOUND {
        ID3D11VertexShader* Vertex;
        ID3D11PixelShader* Pixel;
        bool operator==(const BOUND& o) const { return Vertex == o.Vertex && Pixel == o.Pixel; }
    };
    auto setUp = [&](int kind) {
        EXPECT_EQ(MV1_D3D11_ShaderSetup(mesh, kind, 0), 1) << kind;
        return BOUND{D3D11State.VertexShader, D3D11State.PixelShader};
    };
    for (int i = 0; i < 6; i++) fixed.LightEnable[i] = i == 0 ? 1 : 0;
    LightingState.EnabledCount = 1;
    const BOUND rigid = setUp(0);
    ASSERT_NE(rigid.Vertex, nullptr);
    EXPECT_TRUE(setUp(3) == rigid);
    EXPECT_NE(setUp(1).Vertex, rigid.Vertex);
    LightingState.EnabledCount = 4;
    EXPECT_NE(setUp(0).Vertex, rigid.Vertex);
    for (int& enable : fixed.LightEnable) enable = 0;
    LightingState.EnabledCount = 0;
    const BOUND dark = setUp(0);
    LightingState.EnabledCount = 4;
    EXPECT_TRUE(setUp(0) == dark);

    LightingState.EnabledCount = 0;
    material->UseAlphaTest = 1;
    material->AlphaFunc = 5;
    material->AlphaRef = 100;
    EXPECT_TRUE(setUp(0) == dark);
    EXPECT_EQ(D3D11State.AlphaTestRef, 100);
    material->AlphaFunc = 4;
    EXPECT_NE(setUp(0).Pixel, dark.Pixel);
    material->UseAlphaTest = 0;
    EXPECT_TRUE(setUp(0) == dark);
    EXPECT_EQ(D3D11State.AlphaTestRef, -1);

    const SHADER_DRAW_BINDINGS savedBindings = ShaderDrawBindings;
    ShaderDrawBindings.VertexShader = ShaderDrawBindings.GeometryShader = ShaderDrawBindings.PixelShader = 0;
    ModelState.UseUserShader = 1;
    Graphics_D3D11_StateCache_ResetVertexShader(0);
    const int layoutSet = MV1_D3D11_ShaderSetup(mesh, 0, 0);
    ID3D11VertexShader* vertexAfter = D3D11State.VertexShader;
    ID3D11InputLayout* layoutAfter = D3D11State.InputLayout;
    ModelState.UseUserShader = 0;
    ShaderDrawBindings = savedBindings;
    for (int i = 0; i < 6; i++) fixed.LightEnable[i] = savedEnable[i];
    LightingState.EnabledCount = savedCount;
    D3D11Screen.UsePixelLighting = savedPerPixel;
    EXPECT_EQ(layoutSet, 1);
    EXPECT_EQ(vertexAfter, nullptr);
    EXPECT_EQ(layoutAfter, D3D11InputLayouts.Model[0][0]);
    EXPECT_NE(layoutAfter, nullptr);
    MV1DeleteModelHandle(model);
}

// The type parameters of the drawn mesh's material are kept beside its material.
TEST_P(ModelDraw, TheDrawnMaterialsTypeParametersAreKeptBesideItsMaterial)
{
    if (OnD3D9()) GTEST_SKIP() << "the Direct3D 11 material record";
    int model = DrawCubeWithTypeParameters();
    ASSERT_GT(model, 0);
    const float expected[4] = {0.25f, 0.5f, 0.75f, 0.0f};
    for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(D3D11State.Fixed.MaterialTypeParam[k], expected[k]) << k;
    MV1DeleteModelHandle(model);
}

// A toon mesh binds the colour-to-full-brightness volume beside its ramps, clamped and linear; its built-in ramps
// sample with whatever sampler their slots hold, set here to point filtering.
TEST_P(ModelDraw, AToonMeshBindsTheBrightnessVolumeAndLeavesItsBuiltInRampsSamplers)
{
    if (OnD3D9()) GTEST_SKIP() << "the Direct3D 11 slots";
    ASSERT_NE(D3D11Backend.MaxLuminanceView, nullptr);
    const int sampling = QueryDrawSamplingMode();
    for (int kind : {1, 2}) {
        SCOPED_TRACE("toon kind " + std::to_string(kind));
        CUBE_OPTIONS options;
        options.Type = kind;
        int model = LoadCube(options);
        ASSERT_GT(model, 0);
        MV1_INST_MATERIAL* material = &Instance(model)->Materials[0];
        material->DiffuseToonTexture = -1;
        material->SpecularToonTexture = -2;
        ASSERT_EQ(SetDrawSamplingMode(0), 0);
        for (int slot : {3, 4, 6}) {
            ASSERT_EQ(Graphics_D3D11_StateCache_SetSamplerFilter(D3D11_FILTER_MIN_MAG_MIP_POINT, slot), 0);
            ASSERT_EQ(Graphics_D3D11_StateCache_SetSamplerAddressUVW(1, 1, 1, slot), 0);
        }
        ASSERT_EQ(MV1RenderModel(model), 0);
        EXPECT_EQ(D3D11State.Resources[6], D3D11Backend.MaxLuminanceView);
        const D3D11_SAMPLER_DESC& volume = D3D11State.SamplerDesc[6];
        EXPECT_EQ(volume.Filter, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
        EXPECT_EQ(volume.AddressU, D3D11_TEXTURE_ADDRESS_CLAMP);
        EXPECT_EQ(volume.AddressV, D3D11_TEXTURE_ADDRESS_CLAMP);
        EXPECT_EQ(volume.AddressW, D3D11_TEXTURE_ADDRESS_CLAMP);
        for (int slot : {3, 4}) EXPECT_EQ(D3D11State.SamplerDesc[slot].Filter, D3D11_FILTER_MIN_MAG_MIP_POINT) << slot;
        MV1DeleteModelHandle(model);
    }
    SetDrawSamplingMode(sampling);
}

// The views the slots are filled from: a model texture takes its own user graph, its own image, the base's
// user graph and the base's image in that order; handles naming nothing give null; the white one is made
// again once its graph is gone.
TEST_P(ModelDraw, SlotViewsFollowTheTexturesChoice)
{
    if (OnD3D9()) GTEST_SKIP() << "the Direct3D 11 views";
    enum { OWN_USER, OWN_IMAGE, BASE_USER, BASE_IMAGE, GRAPHS };
    int graphs[GRAPHS];
    for (int i = 0; i < GRAPHS; i++) {
        graphs[i] = HarvoTest::MakeSolidGraph(2, 2, 40 * i, 0, 0);
        ASSERT_GT(graphs[i], 0);
    }
    struct Case {
        int OwnUser, OwnImage, BaseUser, Chosen;
    };
    const Case cases[] = {
        {1, 1, 1, OWN_USER}, {1, 0, 0, OWN_USER},   {0, 1, 1, OWN_IMAGE},
        {0, 1, 0, OWN_IMAGE}, {0, 0, 1, BASE_USER}, {0, 0, 0, BASE_IMAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.OwnUser << c.OwnImage << c.BaseUser);
        MV1_BASE_TEXTURE base = {};
        base.GraphHandle = graphs[BASE_IMAGE];
        base.UseUserGraphHandle = c.BaseUser;
        base.UserGraphHandle = graphs[BASE_USER];
        MV1_INST_TEXTURE texture = {};
        texture.BaseTexture = &base;
        texture.UseUserGraphHandle = c.OwnUser;
        texture.UserGraphHandle = graphs[OWN_USER];
        texture.UseOwnImages = c.OwnImage;
        texture.OwnGraphHandle = graphs[OWN_IMAGE];
        ID3D11ShaderResourceView* wanted = MV1_D3D11_GetGraphTextureView(graphs[c.Chosen]);
        ASSERT_NE(wanted, nullptr);
        EXPECT_EQ(MV1_D3D11_GetTextureView(&texture), wanted);
    }
    const int gone = HarvoTest::MakeSolidGraph(2, 2, 0, 0, 0);
    DisposeGraph(gone);
    for (int bad : {-1, 0, gone}) EXPECT_EQ(MV1_D3D11_GetGraphTextureView(bad), nullptr) << bad;
    const int map = CreateShadowMap(64, 64);
    ASSERT_GT(map, 0);
    EXPECT_NE(MV1_D3D11_GetShadowMapTextureView(map), nullptr);
    DisposeShadowMap(map);
    for (int bad : {-1, 0, map, graphs[0]}) EXPECT_EQ(MV1_D3D11_GetShadowMapTextureView(bad), nullptr) << bad;
    ASSERT_NE(MV1_D3D11_GetWhiteTextureView(), nullptr);
    DisposeGraph(ModelState.DefaultTextureGraph[0]);
    ASSERT_EQ(ModelState.DefaultTextureGraph[0], -1);
    ID3D11ShaderResourceView* white = MV1_D3D11_GetWhiteTextureView();
    EXPECT_NE(white, nullptr);
    EXPECT_EQ(white, MV1_D3D11_GetGraphTextureView(ModelState.DefaultTextureGraph[0]));
    for (int graph : graphs) DisposeGraph(graph);
}

// A graph drawn before and after a textured model samples its own texture both times: the model binds its
// texture where ordinary drawing keeps its own, which must bind it again rather than trust its record.
TEST_P(ModelDraw, AGraphDrawnAgainAfterATexturedModelSamplesItsOwnTexture)
{
    const std::vector<uint8_t> cube = HarvoTest::MakeBmp(8, 4, 24, [](int x, int) { return x < 4 ? 0x31a2d6u : 0xde6121u; });
    const std::wstring picture = HarvoTest::TempPath(L"hv_model_redrawn_graph_cube.bmp");
    HarvoTest::WriteAll(picture, cube.data(), cube.size());
    const int model = Load([&](MV1_READ_MODEL* m) {
        if (!BuildCube(m, CUBE_OPTIONS())) return false;
        MV1_READ_MATERIAL* material = m->FrameFirst->MeshFirst->Materials[0];
        material->DiffuseTextureNum = 1;
        material->DiffuseTextures[0] =
            MV1_ReadModel_AddTextureW(m, L"cube", picture.c_str(), nullptr, 0, 0, false, false, false, false);
        return true;
    });
    ASSERT_GT(model, 0);
    const std::vector<uint8_t> pair = HarvoTest::MakeBmp(2, 1, 24, [](int x, int) { return x == 0 ? 0u : 0xffffffu; });
    const int graph = MakeGraphFromMemory(pair.data(), static_cast<int>(pair.size()));
    ASSERT_GT(graph, 0);
    ASSERT_EQ(0, SetDrawSamplingMode(0));
    Clear();
    ASSERT_EQ(0, RenderGraphStretched(0, 16, 64, 24, graph, 0));
    ASSERT_EQ(0, MV1RenderModel(model));
    ASSERT_EQ(0, RenderGraphStretched(0, 0, 64, 8, graph, 0));
    const std::vector<PIXEL> pixels = Read();
    for (int x = 0; x < 64; x++) EXPECT_EQ(x < 32 ? 0 : 255, pixels[static_cast<size_t>(4) * WIDTH + x].R) << x;
    DisposeGraph(graph, 0);
    MV1DeleteModelHandle(model);
    DeleteFileW(picture.c_str());
}

// A lit sphere drawn between two draws of the cube, frame after frame, leaves the cube's faces their lit
// colours: the shape's at-once draw changes no state the model's draw keeps cached. The sphere (no ambient
// in its material, white vertices) shows N.L of the light where it faces the camera.
TEST_P(ModelDraw, AModelDrawnAfterALitSphereKeepsItsLighting)
{
    int model = LoadCube();
    ASSERT_GT(model, 0);
    const VEC3 sphere = {-2.5f, -1.5f, -1.0f}, box = {2.5f, -1.0f, 0.5f};
    const VEC3 towardsEye = Normalized(Add(Eye, sphere, -1.0f));
    const float sphereLambert = -Dot(towardsEye, LightDirection);
    const int white = static_cast<int>(std::floor(255.0f * sphereLambert + 0.5f));
    for (int shaders = 0; shaders <= 1; shaders++) {
        SetForceAlternate3DShaders(shaders);
        for (int frame = 0; frame < 3; frame++) {
            SCOPED_TRACE("frame " + std::to_string(frame) + ", per-pixel " + std::to_string(shaders));
            Clear();
            ASSERT_EQ(MV1RenderModel(model), 0);
            EnableDepthTest3D(1);
            EnableDepthWrite3D(1);
            ASSERT_EQ(RenderSphere3D(sphere, 0.6f, 16, MakeColorCode(255, 255, 255), MakeColorCode(0, 0, 0), 1), 0);
            ASSERT_EQ(RenderCube3D(Add(box, VEC3{-0.4f, -0.4f, -0.4f}), Add(box, VEC3{0.4f, 0.4f, 0.4f}),
                                   MakeColorCode(255, 255, 255), MakeColorCode(0, 0, 0), 1), 0);
            EnableDepthTest3D(0);
            EnableDepthWrite3D(0);
            ASSERT_EQ(MV1RenderModel(model), 0);
            std::vector<PIXEL> pixels = Read();
            for (const FACE& f : FACES) {
                if (!FaceVisible(f)) continue;
                ExpectPixel(At(pixels, f.Normal), Lit(-Dot(f.Normal, LightDirection)), "cube face");
            }
            ExpectPixel(At(pixels, Add(sphere, towardsEye, 0.6f)), PIXEL{white, white, white, 0}, "sphere", 4);
            const int top = static_cast<int>(std::floor(255.0f * -LightDirection.y + 0.5f));
            ExpectPixel(At(pixels, Add(box, VEC3{0.0f, 0.4f, 0.0f})), PIXEL{top, top, top, 0}, "box top");
        }
    }
    MV1DeleteModelHandle(model);
}

// A model waiting in its instanced batch is drawn before whatever comes after it: a 3D polygon (read, or sent on
// by a flush), a billboard and a 2D vertex array drawn without depth test over its +x face cover it, a clear or
// a fill of the draw target leaves nothing of it, a pixel read sees it, and a graph upload sends it on first.
TEST_P(ModelDraw, AWaitingInstancedModelIsDrawnBeforeWhatComesAfterIt)
{
    int model = LoadInstancedCube();
    ASSERT_GT(model, 0);
    const VEC3 face = {1, 0, 0};
    const PIXEL lit = Lit(-Dot(FACES[0].Normal, LightDirection));
    int red = HarvoTest::MakeSolidGraph(8, 8, 255, 0, 0);
    ASSERT_GT(red, 0);
    struct CASE {
        const char* Name;
        PIXEL Expected;
        std::function<void()> After;
    };
    const auto triangle = [] {
        ASSERT_EQ(RenderTriangle3D(VEC3{1.01f, -0.6f, -0.6f}, VEC3{1.01f, 0.6f, -0.6f}, VEC3{1.01f, 0.0f, 0.8f},
                                   MakeColorCode(0, 255, 0), 1),
                  0);
    };
    const CASE cases[] = {
        {"3D polygon", PIXEL{0, 255, 0, 0}, triangle},
        {"3D polygon sent by a flush", PIXEL{0, 255, 0, 0},
         [&] {
             triangle();
             ASSERT_EQ(FlushPendingDraws(), 0);
         }},
        {"billboard", PIXEL{255, 0, 0, 0},
         [&] { ASSERT_EQ(RenderGraphBillboard(VEC3{1.2f, 0, 0}, 0.5f, 0.5f, 0.5f, 0.0f, red, 0, 0, 0), 0); }},
        {"clear", PIXEL{0, 0, 0, 0}, [] { ASSERT_EQ(ClearDrawTarget(nullptr), 0); }},
        {"fill of the draw target", PIXEL{0, 64, 0, 0}, [&] { ASSERT_EQ(FillGraph(Target, 0, 64, 0, 0), 0); }},
        {"2D vertex array", PIXEL{0, 0, 255, 0},
         [] {
             const COLOR_BGRA8 blue = {255, 0, 0, 255};
             const float w = static_cast<float>(WIDTH), h = static_cast<float>(HEIGHT);
             const VERTEX_2D_COLOR_UV quad[4] = {{0, 0, 0, 1, blue, 0, 0}, {w, 0, 0, 1, blue, 0, 0},
                                                 {0, h, 0, 1, blue, 0, 0}, {w, h, 0, 1, blue, 0, 0}};
             ASSERT_EQ(RenderPrimitives2D(quad, 4, PRIMITIVE_TRIANGLE_STRIP, -5, 0), 0);
         }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        c.After();
        ExpectPixel(At(Read(), face), c.Expected, "over the face");
    }
    Clear();
    ASSERT_EQ(MV1RenderModel(model), 0);
    VEC3D s = Graphics_ProjectToScreenD(VEC3D{face.x, face.y, face.z});
    const uint32_t read = static_cast<uint32_t>(GetScreenPixel(static_cast<int>(s.x), static_cast<int>(s.y)));
    ExpectPixel(PIXEL{static_cast<int>(read >> 16 & 0xFF), static_cast<int>(read >> 8 & 0xFF),
                      static_cast<int>(read & 0xFF), 0},
                lit, "a pixel read");
    ASSERT_EQ(MV1RenderModel(model), 0);
    BASEIMAGE image = {};
    ASSERT_EQ(BaseImage_CreateARGB8(8, 8, &image), 0);
    ASSERT_EQ(RefillGraphFromBaseImages(&image, nullptr, red, 0), 0);
    BaseImage_Free(&image);
    EXPECT_EQ(ModelState.PendingBatchModel, nullptr) << "an upload draws the waiting model first";
    DisposeGraph(red);
    MV1DeleteModelHandle(model);
}

// A model waiting in its instanced batch on a multisampled graph is drawn there before another graph takes
// render target 0 and the multisampled one is resolved: its texture then shows the lit face.
TEST_P(ModelDraw, AWaitingInstancedModelIsInTheMultisampledGraphItWasDrawnInto)
{
    int model = LoadInstancedCube();
    ASSERT_GT(model, 0);
    const VEC3 face = {1, 0, 0};
    const PIXEL lit = Lit(-Dot(FACES[0].Normal, LightDirection));
    int sampled = HarvoTest::MakeRenderTarget(WIDTH, HEIGHT, 4, 32, 0);
    ASSERT_GT(sampled, 0);
    SetGraphDepthBuffer(sampled, 1, 16);
    SetRenderTargetMipLevels(2);
    int mipped = HarvoTest::MakeRenderTarget(WIDTH * 2, HEIGHT * 2, 0, 32, 0);
    SetRenderTargetMipLevels(1);
    ASSERT_GT(mipped, 0);
    const auto camera = [this] {
        SetCameraClipRange(1.0f, 100.0f);
        UsePerspectiveCamera(0.8f);
        PointCamera(Eye, VEC3{0, 0, 0});
    };
    ASSERT_EQ(SetDrawTargetScreen(sampled), 0);
    camera();
    Clear();
    ASSERT_EQ(MV1RenderModel(model), 0);
    ASSERT_NE(ModelState.PendingBatchModel, nullptr);
    ASSERT_EQ(BindShaderRenderTarget(0, mipped, 0, 1), 0);
    std::vector<PIXEL> pixels;
    if (OnD3D9()) {
        int width = 0;
        pixels = HarvoTest::ReadD3D9Graph(sampled, &width);
    } else {
        const GRAPH_HANDLE* record = Graphics_GetGraphRecord(sampled, 0);
        ASSERT_NE(record, nullptr);
        pixels = ReadColours(Graphics_D3D11_TileTexture(&record->SharedImage->Tiles[0])->Texture);
    }
    ASSERT_EQ(pixels.size(), static_cast<size_t>(WIDTH) * HEIGHT);
    ASSERT_EQ(SetDrawTargetScreen(Target), 0);
    camera();
    ExpectPixel(At(pixels, face), lit, "the face in the multisampled graph");
    DisposeGraph(mipped);
    DisposeGraph(sampled);
    MV1DeleteModelHandle(model);
}

// A model waiting in its instanced batch is drawn before a 3D line crosses it and before the draw screen is
// copied into a render-target graph, filtered into one or read through the native back buffer: the line shows
// over the face, the copy holds the face's lit colour and the inverted copy its inverse.
TEST_P(ModelDraw, AWaitingInstancedModelIsInWhatIsCopiedFilteredOrReadAfterIt)
{
    int model = LoadInstancedCube();
    ASSERT_GT(model, 0);
    const VEC3 face = {1, 0, 0};
    const PIXEL lit = Lit(-Dot(FACES[0].Normal, LightDirection));
    VEC3D s = Graphics_ProjectToScreenD(VEC3D{face.x, face.y, face.z});
    const int x = static_cast<int>(std::floor(s.x)), y = static_cast<int>(std::floor(s.y));

    Clear();
    ASSERT_EQ(MV1RenderModel(model), 0);
    ASSERT_EQ(RenderLine3D(VEC3{1.0f, -0.5f, 0.0f}, VEC3{1.0f, 0.5f, 0.0f}, MakeColorCode(0, 255, 0)), 0);
    std::vector<PIXEL> pixels = Read();
    int green = 0;
    for (int dy = -30; dy <= 30; dy++) {
        for (int dx = -6; dx <= 6; dx++) {
            const PIXEL& p = pixels[static_cast<size_t>(y + dy) * WIDTH + x + dx];
            if (p.G > 250 && p.R < 5 && p.B < 5) green++;
        }
    }
    EXPECT_GT(green, 20) << "the line shows over the face";

    int copy = HarvoTest::MakeRenderTarget(8, 8, 0, 32, 0);
    ASSERT_GT(copy, 0);
    struct CASE {
        const char* Name;
        PIXEL Expected;
        std::function<int()> Copy;
    };
    const CASE cases[] = {
        {"copy", lit, [&] { return CaptureDrawTargetToGraph(x - 4, y - 4, x + 4, y + 4, copy); }},
        {"filter", PIXEL{255 - lit.R, 255 - lit.G, 255 - lit.B, 0},
         [&] { return ApplyGraphFilterRect(Target, copy, x - 4, y - 4, x + 4, y + 4, 0, 0, IMAGE_FILTER_INVERT); }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear();
        ASSERT_EQ(Graphics_FillGraph(copy, 0, 0, 0, 0, 0), 0);
        ASSERT_EQ(MV1RenderModel(model), 0);
        ASSERT_EQ(c.Copy(), 0);
        int width = 0;
        std::vector<PIXEL> copied = HarvoTest::ReadD3D9Graph(copy, &width);
        ASSERT_EQ(copied.size(), 64u);
        ExpectPixel(copied[4 * 8 + 4], c.Expected, "the middle of the copy");
    }
    DisposeGraph(copy);

    if (!OnD3D9()) {
        // The native back buffer: the screen as draw screen, the camera put back.
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        SetCameraClipRange(1.0f, 100.0f);
        UsePerspectiveCamera(0.8f);
        PointCamera(Eye, VEC3{0, 0, 0});
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        ID3D11Texture2D* back = GetD3D11BackBufferTexture2D();
        ASSERT_NE(back, nullptr);
        int width = 0;
        std::vector<PIXEL> screen = ReadColours(back, &width);
        VEC3D onScreen = Graphics_ProjectToScreenD(VEC3D{face.x, face.y, face.z});
        ExpectPixel(screen[static_cast<size_t>(onScreen.y) * width + static_cast<size_t>(onScreen.x)], lit,
                    "the native back buffer");
    }
    MV1DeleteModelHandle(model);
}

// Around a device reset the model buffers go and are made again: a batch of instances still waiting is drawn
// before they go, each copy where it stands (drawn later, its copies would have no buffers to come from), and a
// batch waiting when they are made again is drawn first too.
TEST_P(ModelDraw, AWaitingInstancedBatchIsDrawnBeforeTheModelBuffersGoOrCome)
{
    int model = LoadInstancedCube();
    ASSERT_GT(model, 0);
    if (!Instance(model)->Base->UseInstancedDraw) {
        GTEST_SKIP() << "instanced batches need shaders";
    }
    const VEC3D places[2] = {{-1.5, 0, 0}, {1.5, 0, 1}};
    for (int release = 1; release >= 0; release--) {
        SCOPED_TRACE(release ? "released" : "made again");
        Clear();
        for (const VEC3D& p : places) {
            MV1_INST_MODEL* record = Instance(model);
            record->Position = p;
            record->Scale = VEC3{0.5f, 0.5f, 0.5f};
            Touch(record);
            ASSERT_EQ(MV1RenderModel(model), 0);
        }
        ASSERT_NE(ModelState.PendingBatchModel, nullptr);
        if (release) {
            ASSERT_EQ(MV1_ReleaseAllVertexBuffers(), 0);
        } else {
            ASSERT_EQ(MV1_RecreateAllVertexBuffers(0), 0);
        }
        EXPECT_EQ(ModelState.PendingBatchModel, nullptr);
        std::vector<PIXEL> pixels = Read();
        for (const VEC3D& p : places) {
            const PIXEL at = At(pixels, VEC3{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
            EXPECT_GT(at.R + at.G + at.B, 60) << "the copy at x " << p.x;
        }
        if (release) {
            ASSERT_EQ(MV1_RecreateAllVertexBuffers(0), 0);
        }
    }
    MV1DeleteModelHandle(model);
}

// A point light and a spot light on the axis of the +x face, four units out, without attenuation: the face
// takes N.L at its centre per pixel and at its corners (all alike) per vertex; the other faces only ambient.
TEST_P(ModelDraw, PointAndSpotLightsLightTheFaceTheyFace)
{
    int model = LoadCube();
    ASSERT_GT(model, 0);
    const VEC3 light = {4.0f, 0.0f, 0.0f};
    const float cornerLambert = 3.0f / std::sqrt(11.0f);
    for (int kind = 0; kind < 2; kind++) {
        if (kind == 0) {
            ASSERT_EQ(0, SetDefaultLightPoint(light, 100.0f, 1.0f, 0.0f, 0.0f));
        } else {
            ASSERT_EQ(0, SetDefaultLightSpot(light, VEC3{-1, 0, 0}, 1.6f, 1.2f, 100.0f, 1.0f, 0.0f, 0.0f));
        }
        for (int pixelLighting = 0; pixelLighting <= 1; pixelLighting++) {
            SetForceAlternate3DShaders(pixelLighting);
            Clear();
            ASSERT_EQ(MV1RenderModel(model), 0);
            std::vector<PIXEL> pixels = Read();
            std::string what = std::string(kind == 0 ? "point" : "spot") + " per-pixel " + std::to_string(pixelLighting);
            bool perPixel = pixelLighting && PerPixelLightingDrawn();
            ExpectPixel(At(pixels, VEC3{1, 0, 0}), Lit(perPixel ? 1.0f : cornerLambert), what + " +x");
            ExpectPixel(At(pixels, VEC3{0, 1, 0}), Lit(0.0f), what + " +y");
            ExpectPixel(At(pixels, VEC3{0, 0, -1}), Lit(0.0f), what + " -z");
        }
    }
    MV1DeleteModelHandle(model);
}

// Linear fog from 2 to 12 along the view axis towards blue, per vertex and per pixel; an alpha test that the
// opaque cube fails leaves the target clear, one it passes draws it.
TEST_P(ModelDraw, FogBlendsTowardsItsColourAndTheAlphaTestDropsPixels)
{
    int model = LoadCube();
    ASSERT_GT(model, 0);
    const VEC3 centre = {1, 0, 0};
    const float lambert = -Dot(FACES[0].Normal, LightDirection);
    const VEC3 forward = Normalized(Add(VEC3{0, 0, 0}, Eye, -1.0f));
    const float depth = Dot(Add(centre, Eye, -1.0f), forward);
    const float f = (12.0f - depth) / 10.0f;
    const PIXEL lit = Lit(lambert);
    const PIXEL fogged = {static_cast<int>(std::floor(lit.R * f + 0.5f)), static_cast<int>(std::floor(lit.G * f + 0.5f)),
                          static_cast<int>(std::floor(lit.B * f + 255.0f * (1.0f - f) + 0.5f)), 0};
    ASSERT_EQ(0, EnableFog(1));
    ASSERT_EQ(0, SetFogFormula(3));
    ASSERT_EQ(0, ChangeFogColor(0, 0, 255));
    ASSERT_EQ(0, SetFogRange(2.0f, 12.0f));
    for (int pixelLighting = 0; pixelLighting <= 1; pixelLighting++) {
        SetForceAlternate3DShaders(pixelLighting);
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        ExpectPixel(At(Read(), centre), fogged, "fog per-pixel " + std::to_string(pixelLighting));
    }
    EnableFog(0);
    SetForceAlternate3DShaders(0);
    struct Case {
        int Mode, Ref;
        bool Drawn;
    } cases[] = {{2, 254, false}, {5, 254, true}, {1, 0, false}, {7, 255, true}};
    for (const Case& c : cases) {
        ASSERT_EQ(0, MV1SetMaterialDrawAlphaTest(model, 0, 1, c.Mode, c.Ref));
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        PIXEL p = At(Read(), centre);
        if (c.Drawn) {
            ExpectPixel(p, lit, "alpha test mode " + std::to_string(c.Mode));
        } else {
            EXPECT_EQ(0, p.R + p.G + p.B) << "alpha test mode " << c.Mode;
        }
    }
    MV1DeleteModelHandle(model);
}

TEST_P(ModelDraw, DebugLinesShowEdgesNormalsAndTheHitGridInBatchesOf150)
{
    int model = LoadCube();
    ASSERT_GT(model, 0);
    EnableLighting(0);
    // Projected without the world matrix the test sets, as the lines are drawn.
    auto nearRed = [](const std::vector<PIXEL>& pixels, VEC3 point) {
        MAT4 saved = {}, identity = {};
        Graphics_GetWorldMatrix(&saved);
        Mat4IdentityOut(&identity);
        Graphics_SetWorldMatrix(&identity);
        VEC3D s = Graphics_ProjectToScreenD(VEC3D{point.x, point.y, point.z});
        Graphics_SetWorldMatrix(&saved);
        for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
                int x = static_cast<int>(s.x) + dx, y = static_cast<int>(s.y) + dy;
                if (x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT) continue;
                const PIXEL& p = pixels[static_cast<size_t>(y) * WIDTH + x];
                if (p.R == 255 && p.G == 0 && p.B == 0) return true;
            }
        }
        return false;
    };
    MAT4 world = {}, after = {};
    Mat4IdentityOut(&world);
    world.m[3][0] = 5.0f;
    Graphics_SetWorldMatrix(&world);
    const unsigned int red = MakeColorCode(255, 0, 0);
    struct Case {
        const char* Name;
        int Normals, Edges, Grid, Divisions;
        int Draws;       // line lists of at most 150 lines
        VEC3 OnALine;    // a point the picture shows in red, or none
        bool HasPoint;
    } cases[] = {
        {"edges", 0, 1, 0, 0, 1, VEC3{1, 1, 0}, true},        // 36 lines
        {"normals", 1, 0, 0, 0, 1, VEC3{1, 1.25f, -1}, true}, // 36 lines of length 0.5
        {"no grid yet", 0, 0, 1, 0, 0, VEC3{}, false},
        {"grid 1", 0, 0, 1, 1, 1, VEC3{}, false},            // 4 lines along each axis
        {"grid 10", 0, 0, 1, 10, 3, VEC3{}, false},          // 3 x 121 lines
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Divisions > 0) {
            ASSERT_EQ(0, MV1SetupHitInfo(model, -1, c.Divisions, c.Divisions, c.Divisions));
        }
        Clear();
        FlushPendingDraws();
        int calls = GraphicsState.DrawCallCount;
        ASSERT_EQ(0, MV1RenderModelDebug(model, red, c.Normals, 0.5f, c.Edges, c.Grid));
        std::vector<PIXEL> pixels = Read();
        EXPECT_EQ(c.Draws, GraphicsState.DrawCallCount - calls);
        if (c.HasPoint) {
            EXPECT_TRUE(nearRed(pixels, c.OnALine));
        }
        Graphics_GetWorldMatrix(&after);
        EXPECT_EQ(5.0f, after.m[3][0]) << "the world matrix comes back";
    }
    EXPECT_EQ(-1, MV1RenderModelDebug(-1, red, 1, 1.0f, 1, 1));
    MV1DeleteModelHandle(model);
}

// A small cube over a wide flat one, lit straight from above, shadows the floor below it: there the
// light's share is gone (emissive and global ambient stay); a fade range of twice the depth between the
// floor and the block's top, less the bias, leaves half of it, in Direct3D 9's shader model 2 forms too.
TEST_P(ModelDraw, ShadowsFallBelowTheOccluderAndFadeOverTheirRange)
{
    const VEC3 down = {0, -1, 0};
    ASSERT_EQ(SetDefaultLightDirectional(down), 0);
    int floor = LoadCube(), block = LoadCube();
    ASSERT_GT(floor, 0);
    ASSERT_GT(block, 0);
    auto place = [](int model, float scale, float height, float y) {
        MAT4 m = {};
        m.m[0][0] = scale;
        m.m[1][1] = height;
        m.m[2][2] = scale;
        m.m[3][1] = y;
        m.m[3][3] = 1;
        return MV1SetMatrix(model, m);
    };
    ASSERT_EQ(place(floor, 4.0f, 0.1f, -1.0f), 0);
    ASSERT_EQ(place(block, 0.5f, 0.5f, 1.5f), 0);
    const VEC3 under = {0, -0.9f, 0}, open = {1.5f, -0.9f, -1.5f};
    int map = CreateShadowMap(512, 512);
    ASSERT_GE(map, 0);
    ASSERT_EQ(SetShadowMapLightDir(map, down), 0);
    ASSERT_EQ(SetShadowMapCoverArea(map, VEC3{-5, -2, -5}, VEC3{5, 3, 5}), 0);
    const float bias = 0.002f;
    ASSERT_EQ(SetShadowMapDepthBias(map, bias), 0);
    ASSERT_EQ(BeginShadowMapRendering(map), 0);
    ASSERT_EQ(MV1RenderModel(block), 0);
    ASSERT_EQ(EndShadowMapRendering(), 0);
    ASSERT_EQ(SetDrawTargetScreen(Target), 0);
    SetCameraClipRange(1.0f, 100.0f);
    UsePerspectiveCamera(0.8f);
    PointCamera(Eye, VEC3{0, 0, 0});
    ASSERT_EQ(BindShadowMap(0, map), 0);
    auto draw = [&] {
        Clear();
        EXPECT_EQ(MV1RenderModel(floor), 0);
        return Read();
    };
    const PIXEL dark = {Channel(EMISSIVE.r + GLOBAL_AMBIENT.r * AMBIENT.r), Channel(EMISSIVE.g + GLOBAL_AMBIENT.g * AMBIENT.g),
                        Channel(EMISSIVE.b + GLOBAL_AMBIENT.b * AMBIENT.b), 0};
    const PIXEL lit = Lit(1.0f);
    std::vector<PIXEL> pixels = draw();
    ExpectPixel(At(pixels, under), dark, "hard shadow");
    ExpectPixel(At(pixels, open), lit, "open floor");
    // The map holds the block's top: the floor's lies 2.9 below it on the light's ray.
    MAT4 m = {};
    ASSERT_EQ(QueryShadowMapViewProjection(map, &m), 0);
    const float beyond = -2.9f * m.m[1][2] - bias;
    ASSERT_GT(beyond, 0.01f);
    ASSERT_EQ(SetShadowMapFadeRange(map, 2.0f * beyond), 0);
    const PIXEL half = {(dark.R + lit.R) / 2, (dark.G + lit.G) / 2, (dark.B + lit.B) / 2, 0};
    pixels = draw();
    ExpectPixel(At(pixels, under), half, "half light", 3);
    ExpectPixel(At(pixels, open), lit, "open floor with the fade");
    // Lit per pixel, as with the fade and without it.
    SetForceAlternate3DShaders(1);
    pixels = draw();
    ExpectPixel(At(pixels, under), half, "half light per pixel", 3);
    ExpectPixel(At(pixels, open), lit, "open floor per pixel");
    ASSERT_EQ(SetShadowMapFadeRange(map, 0.0f), 0);
    pixels = draw();
    ExpectPixel(At(pixels, under), dark, "hard shadow per pixel");
    SetForceAlternate3DShaders(0);
    ASSERT_EQ(SetShadowMapFadeRange(map, 2.0f * beyond), 0);
    if (OnD3D9()) {
        const DWORD vs = D3D9Backend.VertexShaderVersion, ps = D3D9Backend.PixelShaderVersion;
        D3D9Backend.VertexShaderVersion = D3DVS_VERSION(2, 0);
        D3D9Backend.PixelShaderVersion = D3DPS_VERSION(2, 0);
        pixels = draw();
        D3D9Backend.VertexShaderVersion = vs;
        D3D9Backend.PixelShaderVersion = ps;
        ExpectPixel(At(pixels, under), half, "half light, shader model 2", 3);
        ExpectPixel(At(pixels, open), lit, "open floor, shader model 2");
    }
    ASSERT_EQ(BindShadowMap(0, -1), 0);
    EXPECT_EQ(DisposeShadowMap(map), 0);
    MV1DeleteModelHandle(floor);
    MV1DeleteModelHandle(block);
}

TEST_P(ModelDraw, ARecreatedDeviceRebuildsTheBuffersAndThePicture)
{
    int model = LoadCube();
    ASSERT_GT(model, 0);
    ASSERT_EQ(MV1RenderModel(model), 0);
    std::vector<PIXEL> before = Read();
    ASSERT_EQ(Graphics_Platform_RecreateDevice(0, 0, 0, 0, 0), 0);
    ASSERT_EQ(Instance(model)->Base->SetupVertexBuffer, 1);
    ASSERT_EQ(SetDrawTargetScreen(Target), 0);
    SetCameraClipRange(1.0f, 100.0f);
    UsePerspectiveCamera(0.8f);
    PointCamera(Eye, VEC3{0, 0, 0});
    Clear();
    ASSERT_EQ(MV1RenderModel(model), 0);
    std::vector<PIXEL> after = Read();
    ASSERT_EQ(before.size(), after.size());
    int differing = 0;
    for (size_t i = 0; i < before.size(); i++) {
        if (std::abs(before[i].R - after[i].R) > 1 || std::abs(before[i].G - after[i].G) > 1) differing++;
    }
    EXPECT_EQ(differing, 0);
    MV1DeleteModelHandle(model);
}

// The picture after a reset is the one before it, lit, and only in the draw area (the upper half).
void ExpectTheSamePictureInTheUpperHalf(const std::vector<PIXEL>& before, const std::vector<PIXEL>& after)
{
    ASSERT_EQ(before.size(), after.size());
    int lit = 0, below = 0, differing = 0;
    for (size_t i = 0; i < before.size(); i++) {
        const PIXEL& a = before[i];
        const PIXEL& b = after[i];
        if (b.R + b.G + b.B > 0) lit++;
        if (b.R + b.G + b.B > 0 && i >= static_cast<size_t>(WIDTH * HEIGHT / 2)) below++;
        if (std::abs(a.R - b.R) > 1 || std::abs(a.G - b.G) > 1 || std::abs(a.B - b.B) > 1) differing++;
    }
    EXPECT_GT(lit, 2000);
    EXPECT_EQ(below, 0) << "the draw area holds the picture";
    EXPECT_EQ(differing, 0);
}

// A reset after device loss keeps what the frame was drawn with: the render-target graph it draws into, the
// draw area (here the upper half), the camera and the world matrix, so the next frame, drawn without setting
// any of them again, is the same picture: the model and a 3D shape, and nothing below the area.
TEST_P(ModelDraw, AResetAfterDeviceLossKeepsTheTargetTheCameraAndTheDrawArea)
{
    int model = LoadCube();
    ASSERT_GT(model, 0);
    ASSERT_EQ(SetDrawClipRect(0, 0, WIDTH, HEIGHT / 2), 0);
    SetCameraClipRange(1.0f, 100.0f);
    UsePerspectiveCamera(0.8f);
    PointCamera(Eye, VEC3{0, 0, 0});
    MAT4 world = {};
    Mat4TranslationOut(&world, 0.0f, 0.5f, 0.0f);
    auto frame = [&] {
        Clear();
        Graphics_SetWorldMatrix(&world);
        EXPECT_EQ(RenderTriangle3D(VEC3{-3, 1, 2}, VEC3{-1, 1, 2}, VEC3{-2, 2.5f, 2}, MakeColorCode(0, 255, 0), 1), 0);
        EXPECT_EQ(MV1RenderModel(model), 0);
        return Read();
    };
    const std::vector<PIXEL> before = frame();
    ASSERT_EQ(Graphics_Platform_RecreateDevice(0, 0, 0, 0, 0), 0);
    ExpectTheSamePictureInTheUpperHalf(before, frame());
    Mat4IdentityOut(&world);
    Graphics_SetWorldMatrix(&world);
    MV1DeleteModelHandle(model);
}

int ModelOfTheCallback = 0, CallbackDrawResult = -2;
VEC3 EyeOfTheCallback;

// The application's restored callback of a device reset sets its draw area and camera and draws its model: the
// model's buffers are back by then, so the lit faces show, not an empty target behind a draw that answered 0.
TEST_P(ModelDraw, AModelDrawnByTheRestoredCallbackShowsItsLitFaces)
{
    ModelOfTheCallback = LoadCube();
    ASSERT_GT(ModelOfTheCallback, 0);
    CallbackDrawResult = -2;
    EyeOfTheCallback = Eye;
    SetGraphicsRestoredCallback(
        [](uint64_t) {
            SetDrawClipRect(0, 0, WIDTH, HEIGHT);
            SetCameraClipRange(1.0f, 100.0f);
            UsePerspectiveCamera(0.8f);
            PointCamera(EyeOfTheCallback, VEC3{0, 0, 0});
            SetClearColor(0, 0, 0, 0);
            ClearDrawTarget(nullptr);
            ClearDrawTargetDepth(nullptr);
            CallbackDrawResult = MV1RenderModel(ModelOfTheCallback);
        },
        0);
    ASSERT_EQ(Graphics_Platform_RecreateDevice(0, 0, 0, 0, 0), 0);
    SetGraphicsRestoredCallback(nullptr, 0);
    EXPECT_EQ(CallbackDrawResult, 0);
    ExpectLitFaces(Read(), "drawn by the restored callback");
    MV1DeleteModelHandle(ModelOfTheCallback);
}

// The restored callback draws the frame without setting anything itself: the draw area (the upper half) and
// the camera of the frame before the reset are already in effect, so it draws the same picture, in that area.
TEST_P(ModelDraw, TheRestoredCallbackDrawsIntoTheDrawAreaOfTheFrameBefore)
{
    int model = LoadCube();
    ASSERT_GT(model, 0);
    ASSERT_EQ(SetDrawClipRect(0, 0, WIDTH, HEIGHT / 2), 0);
    SetCameraClipRange(1.0f, 100.0f);
    UsePerspectiveCamera(0.8f);
    PointCamera(Eye, VEC3{0, 0, 0});
    std::function<void()> frame = [&] {
        Clear();
        CallbackDrawResult = MV1RenderModel(model);
    };
    frame();
    ASSERT_EQ(CallbackDrawResult, 0);
    const std::vector<PIXEL> before = Read();
    CallbackDrawResult = -2;
    SetGraphicsRestoredCallback([](uint64_t data) { (*reinterpret_cast<std::function<void()>*>(data))(); },
                                reinterpret_cast<uint64_t>(&frame));
    ASSERT_EQ(Graphics_Platform_RecreateDevice(0, 0, 0, 0, 0), 0);
    SetGraphicsRestoredCallback(nullptr, 0);
    EXPECT_EQ(CallbackDrawResult, 0);
    ExpectTheSamePictureInTheUpperHalf(before, Read());
    MV1DeleteModelHandle(model);
}

// An X text file of the cube with texture coordinates and a white material naming a picture beside it,
// whose left and right halves colour the faces' two halves (u = (corner + 1) / 2 along the face's U).
std::string TexturedCubeX(const std::string& texture)
{
    std::string positions, uvs, faces;
    int vertex = 0;
    for (const FACE& f : FACES) {
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners) {
            VEC3 p = Add(Add(f.Normal, f.U, c[0]), f.V, c[1]);
            positions += std::to_string(p.x) + ";" + std::to_string(p.y) + ";" + std::to_string(p.z) + ";" +
                         (vertex == 23 ? ";\n" : ",\n");
            uvs += std::to_string((c[0] + 1) / 2) + ";" + std::to_string((1 - c[1]) / 2) + ";" +
                   (vertex == 23 ? ";\n" : ",\n");
            vertex++;
        }
        int first = vertex - 4;
        faces += "4;" + std::to_string(first) + "," + std::to_string(first + 1) + "," + std::to_string(first + 2) +
                 "," + std::to_string(first + 3) + ";" + (first == 20 ? ";\n" : ",\n");
    }
    return "xof 0303txt 0032\nFrame Cube {\n FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n"
           " Mesh {\n  24;\n" + positions + "  6;\n" + faces +
           "  MeshMaterialList { 1; 6; 0,0,0,0,0,0;;\n"
           "   Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;\n"
           "    TextureFilename { \"" + texture + "\"; }\n   }\n  }\n"
           "  MeshTextureCoords { 24;\n" + uvs + "  }\n }\n}\n";
}

// Loaded from its file and drawn unlit, the textured X cube shows the picture's two colours on the two
// halves of each face it turns to the camera, and nothing around it.
TEST_P(ModelDraw, ATexturedXCubeShowsItsPictureOnEveryFaceItTurnsToTheCamera)
{
    // Colours that a texture of 5, 6 and 5 bits a channel (the 16-bit screen's) keeps as they are.
    const uint32_t left = 0x31a2d6, right = 0xde6121;
    const std::wstring picture = HarvoTest::TempPath(L"hv_scene_cube.bmp"), file = HarvoTest::TempPath(L"hv_scene_cube.x");
    const std::vector<uint8_t> bmp = HarvoTest::MakeBmp(8, 4, 24, [&](int x, int) { return x < 4 ? left : right; });
    HarvoTest::WriteAll(picture, bmp.data(), bmp.size());
    const std::string text = TexturedCubeX("hv_scene_cube.bmp");
    HarvoTest::WriteAll(file, text.data(), text.size());
    const int model = MV1LoadModelFromFileW(file.c_str());
    ASSERT_GT(model, 0);
    EnableLighting(0);
    Clear();
    ASSERT_EQ(MV1RenderModel(model), 0);
    const std::vector<PIXEL> pixels = Read();
    auto colour = [](uint32_t rgb) { return PIXEL{int(rgb >> 16), int(rgb >> 8 & 255), int(rgb & 255), 0}; };
    int seen = 0;
    for (const FACE& f : FACES) {
        if (!FaceVisible(f)) continue;
        seen++;
        const std::string name = "face (" + std::to_string(f.Normal.x) + ", " + std::to_string(f.Normal.y) + ", " +
                                 std::to_string(f.Normal.z) + ")";
        ExpectPixel(At(pixels, Add(f.Normal, f.U, -0.5f)), colour(left), name + " left half", 1);
        ExpectPixel(At(pixels, Add(f.Normal, f.U, 0.5f)), colour(right), name + " right half", 1);
    }
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(pixels[0].R + pixels[0].G + pixels[0].B, 0) << "the background stays clear";
    MV1DeleteModelHandle(model);
    DeleteFileW(file.c_str());
    DeleteFileW(picture.c_str());
}

// A diffuse texture's scale multiplies its coordinates: a U scale of 2 repeats the picture's two halves
// twice along each face (the texture wraps), a V scale leaves this picture, whose colours change only
// along U, as it is. Sampled at the middle of each quarter of a face's U extent.
TEST_P(ModelDraw, ADiffuseTexturesScaleRepeatsItsPicture)
{
    const uint32_t left = 0x31a2d6, right = 0xde6121;
    const std::wstring picture = HarvoTest::TempPath(L"hv_scene_scaled.bmp"), file = HarvoTest::TempPath(L"hv_scene_scaled.x");
    const std::vector<uint8_t> bmp = HarvoTest::MakeBmp(8, 4, 24, [&](int x, int) { return x < 4 ? left : right; });
    HarvoTest::WriteAll(picture, bmp.data(), bmp.size());
    const std::string text = TexturedCubeX("hv_scene_scaled.bmp");
    HarvoTest::WriteAll(file, text.data(), text.size());
    const int model = MV1LoadModelFromFileW(file.c_str());
    ASSERT_GT(model, 0);
    EnableLighting(0);
    auto colour = [](uint32_t rgb) { return PIXEL{int(rgb >> 16), int(rgb >> 8 & 255), int(rgb & 255), 0}; };
    const float quarters[4] = {-0.75f, -0.25f, 0.25f, 0.75f};
    const struct {
        float ScaleU, ScaleV;
        bool LeftAt[4];
    } cases[] = {
        {1.0f, 1.0f, {true, true, false, false}},
        {2.0f, 1.0f, {true, false, true, false}},
        {1.0f, 2.0f, {true, true, false, false}},
    };
    MV1_INST_TEXTURE& texture = Instance(model)->Textures[0];
    for (const auto& c : cases) {
        texture.ScaleU = c.ScaleU;
        texture.ScaleV = c.ScaleV;
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        const std::vector<PIXEL> pixels = Read();
        const std::string scale = "scale " + std::to_string(c.ScaleU) + " x " + std::to_string(c.ScaleV);
        for (const FACE& f : FACES) {
            if (!FaceVisible(f)) continue;
            for (int q = 0; q < 4; q++) {
                ExpectPixel(At(pixels, Add(f.Normal, f.U, quarters[q])), colour(c.LeftAt[q] ? left : right),
                            scale + ", quarter " + std::to_string(q), 1);
            }
        }
    }
    MV1DeleteModelHandle(model);
    DeleteFileW(file.c_str());
    DeleteFileW(picture.c_str());
}

// A toon sphere map (blend type 2 multiplies) draws with the image that loaded: a model whose base
// sphere-map file is missing multiplies by white (its faces as without a sphere map) and shows its own
// file once it has loaded one; a model whose own file is missing shows the base's. What the sphere
// colour draws is the picture of the same colour given as an application graph.
TEST_P(ModelDraw, ASphereMapDrawsWithTheImageThatLoaded)
{
    // A colour that a texture of 5, 6 and 5 bits a channel keeps as it is.
    const int sphere[3] = {99, 162, 222};
    const std::wstring good = HarvoTest::TempPath(L"hv_scene_sphere.bmp"), missing = HarvoTest::TempPath(L"hv_scene_no_sphere.bmp");
    const std::vector<uint8_t> bmp = HarvoTest::MakeBmp(4, 4, 24, [&](int, int) {
        return static_cast<uint32_t>(sphere[0] << 16 | sphere[1] << 8 | sphere[2]);
    });
    HarvoTest::WriteAll(good, bmp.data(), bmp.size());
    DeleteFileW(missing.c_str());
    auto load = [this](const std::wstring& path) {
        return Load([path](MV1_READ_MODEL* m) {
            CUBE_OPTIONS options;
            options.Type = 2;
            if (!BuildCube(m, options)) return false;
            if (path.empty()) return true;
            MV1_READ_MATERIAL* material = m->FrameFirst->MeshFirst->Materials[0];
            material->SphereMapTexture = MV1_ReadModel_AddTextureW(m, L"sphere", path.c_str(), nullptr, 0, 0, false, false, false, false);
            material->SphereMapBlendType = 2;
            return material->SphereMapTexture != nullptr;
        });
    };
    auto draw = [this](int model) {
        Clear();
        EXPECT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read(), faces;
        for (const FACE& f : FACES) {
            if (FaceVisible(f)) faces.push_back(At(pixels, f.Normal));
        }
        return faces;
    };
    auto expect = [this](const std::vector<PIXEL>& actual, const std::vector<PIXEL>& wanted, const std::string& what) {
        ASSERT_EQ(actual.size(), wanted.size());
        for (size_t i = 0; i < actual.size(); i++) ExpectPixel(actual[i], wanted[i], what + ", face " + std::to_string(i));
    };
    const int bare = load(L""), failedBase = load(missing), goodBase = load(good), given = load(missing);
    const int solid = HarvoTest::MakeSolidGraph(4, 4, sphere[0], sphere[1], sphere[2]);
    ASSERT_TRUE(bare > 0 && failedBase > 0 && goodBase > 0 && given > 0 && solid > 0);
    ASSERT_EQ(MV1SetTextureGraphHandle(given, 0, solid, FALSE), 0);
    const std::vector<PIXEL> plain = draw(bare), tinted = draw(given);
    ASSERT_EQ(plain.size(), 3u);
    for (size_t i = 0; i < plain.size(); i++) {
        EXPECT_GT(plain[i].R - tinted[i].R, 40) << "the sphere colour darkens face " << i;
    }
    expect(draw(failedBase), plain, "a failed base image");
    expect(draw(goodBase), tinted, "the base's own image");
    ASSERT_EQ(MV1SetTextureColorFilePathW(failedBase, 0, good.c_str()), 0);
    expect(draw(failedBase), tinted, "a loaded image over a failed base");
    ASSERT_EQ(MV1SetTextureColorFilePathW(goodBase, 0, missing.c_str()), 0);
    expect(draw(goodBase), tinted, "a failed image over a loaded base");
    for (int model : {bare, failedBase, goodBase, given}) MV1DeleteModelHandle(model);
    DisposeGraph(solid);
    DeleteFileW(good.c_str());
}

INSTANTIATE_TEST_SUITE_P(Backends, ModelDraw, testing::ValuesIn(HarvoTest::DeviceBackends()), HarvoTest::BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, ModelBarDraw, testing::ValuesIn(HarvoTest::DeviceBackends()), HarvoTest::BackendName);

} // namespace
