// Frames per second of 100 skinned models (a tube of about 5000 vertices on a
// chain of K = 16 or 54 bones, each vertex blended from its two nearest
// bones) turned every frame and drawn with MV1RenderModel, against a plain
// Direct3D 11 loop in the same program that draws the same vertex and index
// buffers with one bone upload and one draw per triangle list, computing the
// bone matrices itself with MAT4 products and shading as the library's
// per-vertex model shader does (one directional light with its highlight,
// the texture), so that both draw the same picture. Medians of three runs of
// 10 frames (60 in the long run). Then the model shader code unpacked (the
// whole archive, on the first model load) and the process's private memory
// before the first load and after the draws.
#include "HvBenchD3D11.h"
#include "HvBenchSkinTube.h"

#include "HvChar.h"
#include "HvModel.h"
#include "HvModelD3D11.h"
#include "HvModelMatrix.h"
#include "HvGraphicsD3D11Shader.h"
#include "HvModelRead.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Harvo {
// Declared extern inside Harvo because a const at namespace scope otherwise has internal linkage
// and would not match a definition elsewhere.
extern const unsigned char BenchShaderArchive[];
extern const size_t BenchShaderArchiveSize;
} // namespace Harvo

using namespace Harvo;
using HarvoBench::Clock;
using HarvoBench::PrivateMiB;
using namespace HarvoBench::SkinTube;

namespace {

const int Models = 100;
// Not const, since main raises it for the long run. The default arguments below read it at each
// call, so they follow the change.
int Frames = 10;
const int Runs = 3;

// A grid of ten by ten: model 37 is in column 7, row 3, at (25, -6, 0). Both loops place their
// models with it.
VEC3 ModelPosition(int i)
{
    return VEC3{static_cast<float>(i % 10) * 10.0f - 45.0f, static_cast<float>(i / 10) * 3.0f - 15.0f, 0.0f};
}

// Depends on nothing but the frame and model numbers, so both loops reach the same pose at the
// same frame: frame 9, model 3 gives 0.09 + 0.3 = 0.39 radians.
float Angle(int frame, int model)
{
    return 0.01f * static_cast<float>(frame) + 0.1f * static_cast<float>(model);
}

// Prefers the depth view set in the library's state and falls back on the screen's own. The result
// may be null, which FramesPerSecond checks before clearing it.
ID3D11DepthStencilView* DepthView()
{
    return D3D11State.DepthView != nullptr ? D3D11State.DepthView : D3D11Screen.DepthView;
}

double LibraryFramesPerSecond(const std::vector<int>& models, int frames = Frames)
{
    ID3D11DeviceContext* context = D3D11_GetImmediateContext();
    auto start = Clock::now();
    for (int frame = 0; frame < frames; frame++) {
        ClearDrawTarget(nullptr);
        for (int i = 0; i < Models; i++) {
            MV1SetModelRotationXYZ(models[i], VEC3{Angle(frame, i), 0, 0});
            MV1RenderModel(models[i]);
        }
        // Sends off what the library still holds in its vertex batch, so each frame's work is
        // submitted within that frame.
        Graphics_Platform_FlushVertexBatch(0);
    }
    // The wait for the GPU lies inside the timed span here and in the plain loop, so the rate
    // covers the drawing and not just the issuing of calls.
    HarvoBench::FinishGpu(D3D11_GetDevice(), context);
    return frames / HarvoBench::Seconds(start);
}


// The plain loop's constants (HvBenchModelSkinned.hlsl).
struct SCENE {
    // The struct is copied byte for byte into the constant buffer, so its order and packing must
    // match the shader's. The matrix and eight groups of four floats make 192 bytes, a multiple of
    // 16 as Direct3D 11 demands of a constant buffer.
    MAT4 ViewProjection;
    float ToLight[4];
    float EyePosition[4];
    FLOAT_COLOR LightDiffuse;
    FLOAT_COLOR LightSpecular;
    FLOAT_COLOR AmbientEmissive;
    FLOAT_COLOR MaterialDiffuse;
    FLOAT_COLOR MaterialSpecular;
    // Element 0 is the specular power and element 1 a switch, 1 or 0, for whether the material has
    // a highlight; the other two stay zero.
    float Power[4];
};

// Serves both as the library's camera position and as the eye in the plain shader's constants; the
// highlights would fall apart if the two differed.
const VEC3 EYE = {0, 0, -90};
const FLOAT_COLOR GLOBAL_AMBIENT = {0.1f, 0.1f, 0.1f, 1.0f};

// The light and material the library lights the model with, as the plain shader takes them.
SCENE SceneLighting(int model)
{
    SCENE s = {};
    VEC3 d = QueryDefaultLightDirection();
    float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The library gives the direction the light travels; the shader wants the unit vector towards
    // the light, hence the minus and the division. (0, -3, 4) becomes (0, 0.6, -0.8). The
    // direction must not have length zero.
    s.ToLight[0] = -d.x / length, s.ToLight[1] = -d.y / length, s.ToLight[2] = -d.z / length;
    s.EyePosition[0] = EYE.x, s.EyePosition[1] = EYE.y, s.EyePosition[2] = EYE.z;
    s.LightDiffuse = QueryDefaultLightDiffuse();
    s.LightSpecular = QueryDefaultLightSpecular();
    FLOAT_COLOR lightAmbient = QueryDefaultLightAmbient();
    FLOAT_COLOR ambient = MV1GetMaterialAmbientColor(model, 0), emissive = MV1GetMaterialEmissiveColor(model, 0);
    // Everything that does not depend on the light's angle is summed once here. With no emission,
    // a light ambient of 0.2 and a material ambient of 0.5, the channel is (0.1 + 0.2) * 0.5 =
    // 0.15.
    s.AmbientEmissive.r = emissive.r + (GLOBAL_AMBIENT.r + lightAmbient.r) * ambient.r;
    s.AmbientEmissive.g = emissive.g + (GLOBAL_AMBIENT.g + lightAmbient.g) * ambient.g;
    s.AmbientEmissive.b = emissive.b + (GLOBAL_AMBIENT.b + lightAmbient.b) * ambient.b;
    s.MaterialDiffuse = MV1GetMaterialDiffuseColor(model, 0);
    s.MaterialSpecular = MV1GetMaterialSpecularColor(model, 0);
    s.Power[0] = MV1GetMaterialSpecularPower(model, 0);
    const FLOAT_COLOR& sp = s.MaterialSpecular;
    // One channel above the threshold is enough to switch the highlight on; a specular colour of
    // practically black switches it off.
    s.Power[1] = sp.r > 1e-5f || sp.g > 1e-5f || sp.b > 1e-5f ? 1.0f : 0.0f;
    return s;
}

struct PLAIN_LOOP {
    HarvoBench::PLAIN_SHADERS Shaders;
    ID3D11Buffer* Scene = nullptr;
    ID3D11Texture2D* White = nullptr;
    ID3D11ShaderResourceView* WhiteView = nullptr;
    ID3D11Buffer* Bones = nullptr;
    ID3D11ShaderResourceView* BoneView = nullptr;
    ID3D11DepthStencilState* Depth = nullptr;
    std::vector<MAT4> ModelLocal; // per skin bone
    // Runs parallel to ModelLocal: entry s names the bone frame that skin bone s follows.
    std::vector<int> BoneFrame;

    bool Create(MV1_BASE_MODEL* base)
    {
        // The offsets describe the library's own vertex, whose buffers are drawn unchanged. Bytes
        // 24 to 31 and 40 to 63 are not read by the plain shader, so they have no element here.
        // The stride comes from the chunk at draw time.
        const D3D11_INPUT_ELEMENT_DESC elements[5] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 32, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"BLENDINDICES", 0, DXGI_FORMAT_R8G8B8A8_UINT, 0, 64, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"BLENDWEIGHT", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 68, D3D11_INPUT_PER_VERTEX_DATA, 0}};
        // The archive: the two 16-bit sizes, then the vertex and the pixel shader back to back.
        const unsigned char* archive = BenchShaderArchive;
        // The sizes are stored low byte first: the bytes 0x34, 0x12 mean 0x1234 = 4660.
        size_t vsSize = archive[0] | archive[1] << 8, psSize = archive[2] | archive[3] << 8;
        // Checks that the four header bytes and both shaders fit in the archive before any pointer
        // into it is used.
        if (4 + vsSize + psSize > BenchShaderArchiveSize) return false;
        if (!Shaders.CreateFromCode(archive + 4, vsSize, archive + 4 + vsSize, psSize, elements, 5)) return false;
        ID3D11Device* device = D3D11_GetDevice();
        D3D11_BUFFER_DESC scene = {sizeof(SCENE), D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
        // Room for 256 bones of three rows, each row four floats of 16 bytes: 12288 bytes.
        D3D11_BUFFER_DESC bones = {16 * 3 * 256, D3D11_USAGE_DYNAMIC, D3D11_BIND_SHADER_RESOURCE, D3D11_CPU_ACCESS_WRITE,
                                   0, 0};
        device->CreateBuffer(&scene, nullptr, &Scene);
        device->CreateBuffer(&bones, nullptr, &Bones);
        if (Scene == nullptr || Bones == nullptr) return false;
        // The model's texture is the library's white one.
        const uint32_t white = 0xFFFFFFFF;
        D3D11_TEXTURE2D_DESC texture = {1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_IMMUTABLE,
                                        D3D11_BIND_SHADER_RESOURCE, 0, 0};
        D3D11_SUBRESOURCE_DATA pixels = {&white, 4, 4};
        device->CreateTexture2D(&texture, &pixels, &White);
        if (White == nullptr) return false;
        device->CreateShaderResourceView(White, nullptr, &WhiteView);
        D3D11_SHADER_RESOURCE_VIEW_DESC view = {};
        view.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
        view.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
        view.Buffer.FirstElement = 0;
        // The shader sees the buffer as four-float elements, three to a bone, so bone b begins at
        // element 3 * b.
        view.Buffer.NumElements = 3 * 256;
        device->CreateShaderResourceView(Bones, &view, &BoneView);
        D3D11_DEPTH_STENCIL_DESC depth = {};
        depth.DepthEnable = TRUE;
        depth.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
        depth.DepthFunc = D3D11_COMPARISON_LESS_EQUAL;
        device->CreateDepthStencilState(&depth, &Depth);
        for (int i = 0; i < base->SkinBoneNum; i++) {
            MAT4 m;
            Matrix4X4CTF_ToMat4(&m, &base->SkinBone[i].ModelLocalMatrix);
            ModelLocal.push_back(m);
            BoneFrame.push_back(base->SkinBone[i].BoneFrame);
        }
        return BoneView != nullptr && Depth != nullptr && WhiteView != nullptr;
    }

    // Each pointer starts null and is tested, so this also works after a Create that stopped
    // halfway. The pointers are not reset, so call it once, and before EndLibrary takes the device
    // down.
    void Destroy()
    {
        if (WhiteView != nullptr) WhiteView->Release();
        if (White != nullptr) White->Release();
        if (Depth != nullptr) Depth->Release();
        if (BoneView != nullptr) BoneView->Release();
        if (Bones != nullptr) Bones->Release();
        if (Scene != nullptr) Scene->Release();
        Shaders.Release();
    }

    // Draws into the target and depth buffer the library is using, so ReadDrawTarget can fetch
    // either loop's picture in the same way. The model handle supplies just the light and material
    // values; the geometry comes from base.
    double FramesPerSecond(MV1_BASE_MODEL* base, int model, int width, int height, int frameCount = Frames)
    {
        ID3D11DeviceContext* context = D3D11_GetImmediateContext();
        ID3D11RenderTargetView* target = D3D11State.TargetViews[0];
        ID3D11DepthStencilView* depth = DepthView();
        MAT4 viewProjection;
        MAT4 view = QueryCameraViewMatrix(), projection = QueryCameraProjectionMatrix();
        Mat4MultiplyOut(&viewProjection, &view, &projection);
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        // Camera, light and material do not change between frames, so the constants are written
        // once, before the clock starts.
        context->Map(Scene, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
        SCENE scene = SceneLighting(model);
        scene.ViewProjection = viewProjection;
        std::memcpy(mapped.pData, &scene, sizeof scene);
        context->Unmap(Scene, 0);
        const MV1_BASE_MESH* mesh = &base->Mesh[0];
        // BoneCount bones have BoneCount - 1 gaps between them: 16 bones divide the tube into 15
        // parts. There must be at least two bones.
        const float step = Length / static_cast<float>(BoneCount - 1);
        std::vector<MAT4> frames(BoneCount), skin(ModelLocal.size());
        const float clear[4] = {0, 0, 0, 0};
        auto start = Clock::now();
        for (int frame = 0; frame < frameCount; frame++) {
            context->ClearRenderTargetView(target, clear);
            if (depth != nullptr) context->ClearDepthStencilView(depth, D3D11_CLEAR_DEPTH, 1.0f, 0);
            context->OMSetRenderTargets(1, &target, depth);
            D3D11_VIEWPORT viewport = {0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1};
            context->RSSetViewports(1, &viewport);
            context->IASetInputLayout(Shaders.Layout);
            context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
            context->VSSetShader(Shaders.VS, nullptr, 0);
            // A geometry shader left bound by the library would still run in these draws, so it is
            // unbound explicitly.
            context->GSSetShader(nullptr, nullptr, 0);
            context->PSSetShader(Shaders.PS, nullptr, 0);
            context->VSSetConstantBuffers(0, 1, &Scene);
            context->VSSetShaderResources(0, 1, &BoneView);
            context->PSSetConstantBuffers(0, 1, &Scene);
            context->PSSetShaderResources(1, 1, &WhiteView);
            context->OMSetDepthStencilState(Depth, 0);
            // Null blend and rasteriser states select Direct3D's defaults: no blending, and solid
            // fill with back faces culled.
            context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
            context->RSSetState(nullptr);
            for (int i = 0; i < Models; i++) {
                // The model's placement, then the chain of bone frames, then the skinning matrices.
                MAT4 world;
                Mat4RotationXOut(&world, Angle(frame, i));
                VEC3 at = ModelPosition(i);
                // Vectors are rows here, so the translation sits in row 3; written after the
                // rotation, it moves the model without being rotated itself.
                world.m[3][0] = at.x, world.m[3][1] = at.y, world.m[3][2] = at.z;
                // Each bone is its offset from the previous one times that bone's frame, so the
                // bones must be done in ascending order. Bone 0 has no offset and hangs on the
                // model's placement; bone 3 ends up 3 * step along the tube.
                for (int b = 0; b < BoneCount; b++) {
                    MAT4 local = {};
                    for (int k = 0; k < 4; k++) local.m[k][k] = 1.0f;
                    local.m[3][0] = b == 0 ? 0.0f : step;
                    Mat4MultiplyOut(&frames[b], &local, b == 0 ? &world : &frames[b - 1]);
                }
                // With row vectors the left matrix applies first: the skin bone's own matrix, then
                // the frame that carries it into the world. The results serve all of this model's
                // triangle lists.
                for (size_t s = 0; s < skin.size(); s++) Mat4MultiplyOut(&skin[s], &ModelLocal[s], &frames[BoneFrame[s]]);
                for (int t = 0; t < mesh->TriangleListNum; t++) {
                    const MV1_BASE_TRIANGLE_LIST* list = &mesh->TriangleList[t];
                    // The input layout fits vertex type 1, and a list without a chunk has no
                    // buffers to bind. The chunks exist because main renders the model once before
                    // this loop.
                    if (list->VertexType != 1 || list->VertexBufferChunk == nullptr) continue;
                    // Discarding gives the write fresh memory, so draws already queued keep the
                    // bones they were issued with.
                    context->Map(Bones, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
                    float* rows = static_cast<float*>(mapped.pData);
                    for (int b = 0; b < list->UseBoneNum; b++) {
                        // A list refers to bones by their place in its own table. With UseBone {7,
                        // 3}, slot 1 of the buffer receives skin[3].
                        const MAT4& m = skin[list->UseBone[b]];
                        for (int r = 0; r < 3; r++) {
                            // Writes the matrix transposed and leaves out its last column, which
                            // is 0, 0, 0, 1 for a rotation with translation. Each row thus ends in
                            // a translation component: for a model at x = 25 that part arrives as
                            // the fourth float of row 0.
                            for (int c = 0; c < 4; c++) *rows++ = m.m[c][r];
                        }
                    }
                    context->Unmap(Bones, 0);
                    MV1_VERTEX_BUFFER_CHUNK_D3D11* part = MV1_D3D11_Chunk(list->VertexBufferChunk);
                    UINT stride = static_cast<UINT>(list->VertexBufferChunk->Stride), offset = 0;
                    context->IASetVertexBuffers(0, 1, &part->VertexBuffer, &stride, &offset);
                    context->IASetIndexBuffer(part->IndexBuffer, DXGI_FORMAT_R16_UINT, 0);
                    // The start index and base vertex locate this list within its chunk's buffers;
                    // the 16-bit indices count from that base vertex.
                    context->DrawIndexed(list->IndexNum, static_cast<UINT>(list->ChunkIndexStart),
                                         list->ChunkVertexStart);
                }
            }
        }
        HarvoBench::FinishGpu(D3D11_GetDevice(), context);
        double rate = frameCount / HarvoBench::Seconds(start);
        // The loop has set device state without the library knowing. Unless its cache is
        // refreshed, the library could skip a state change it believes already made. This comes
        // after the rate is taken, so it costs the plain loop nothing.
        Graphics_D3D11_StateCache_RefreshAll();
        return rate;
    }
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

namespace {

void PrintShaderMemory(double before)
{
    // The archive is given in units of a million bytes and the process memory in MiB, so the two
    // figures are not in the same unit.
    double now = 0, peak = 0;
    PrivateMiB(&now, &peak);
    std::printf("model shader code unpacked: %.2f MB (the whole archive); private memory %.1f MiB before the first "
                "model load, %.1f MiB (peak %.1f) after the draws\n",
                D3D11ModelShaderArchive.Base.BufferSize / 1e6, before, now, peak);
}

} // namespace

int main(int argc, char** argv)
{
    if (HarvoBench::LongRun(&argc, argv)) Frames = 60;
    int width = 0, height = 0;
    if (!HarvoBench::StartOnDirect3D11(&width, &height)) return 1;
    MV1AddModelLoaderFunction(Loader);
    SetDrawTargetScreen(-2);
    PointCamera(EYE, VEC3{0, 0, 0});
    SetAmbientLightColor(GLOBAL_AMBIENT);
    SetCameraClipRange(1.0f, 500.0f);
    double before = 0, beforePeak = 0;
    // Must come before the first model load, which unpacks the shader archive; later, the figure
    // would already contain it.
    PrivateMiB(&before, &beforePeak);
    std::printf("100 skinned models of %d vertices, frames per second (median of %d runs), %dx%d\n", Rings * Around,
                Runs, width, height);
    std::printf("  %5s  %6s  %10s  %10s  %6s  %9s\n", "bones", "lists", "library", "plain", "ratio", "different");
    for (int bones : {16, 54}) {
        // BoneCount is shared state: the plain loop builds its chain from it, so it has to be set
        // before the load and stay put until this round is over. Tag[7] makes the two rounds'
        // images differ.
        BoneCount = bones;
        Tag[7] = static_cast<char>(bones);
        int first = MV1LoadModelFromImage(Tag, static_cast<int>(sizeof Tag));
        if (first < 0) {
            std::printf("the model did not load\n");
            return 1;
        }
        std::vector<int> models;
        for (int i = 0; i < Models; i++) {
            int model = i == 0 ? first : MV1CopyModel(first);
            MV1SetModelPosition(model, ModelPosition(i));
            models.push_back(model);
        }
        MV1RenderModel(first); // builds the buffers
        Graphics_Platform_FlushVertexBatch(0);
        MV1_BASE_MODEL* base = MV1_GetModelNoWait(first)->Base;
        PLAIN_LOOP plain;
        if (!plain.Create(base)) {
            std::printf("could not make the plain loop\n");
            return 1;
        }
        // A few untimed frames each first: the rasteriser translates each new shader on its first draws.
        LibraryFramesPerSecond(models, 5);
        plain.FramesPerSecond(base, first, width, height, 5);
        std::vector<double> library, direct;
        // Starting at -1 lets the first comparison replace it even when it finds no differing
        // pixel.
        int different = -1, drawn = 0;
        for (int run = 0; run < Runs; run++) {
            // Both end on the same pose: their last pictures are compared.
            library.push_back(LibraryFramesPerSecond(models));
            // Has to be read now, because the plain loop draws over the same target.
            std::vector<uint8_t> libraryPicture = HarvoBench::ReadDrawTarget();
            direct.push_back(plain.FramesPerSecond(base, first, width, height));
            // Keeps the worst run, so a single mismatch is not hidden by later runs that agree.
            different = std::max(different, HarvoBench::DifferentPixels(libraryPicture, HarvoBench::ReadDrawTarget()));
            // Comparing with an all-zero picture counts the pixels that were drawn, the number
            // against which the differing ones are judged.
            drawn = HarvoBench::DifferentPixels(libraryPicture, std::vector<uint8_t>(libraryPicture.size(), 0));
        }
        double a = Median(library), b = Median(direct);
        std::printf("  %5d  %6d  %10.1f  %10.1f  %6.2f  %9d of %d drawn\n", bones, base->Mesh[0].TriangleListNum, a, b,
                    a / b, different, drawn);
        plain.Destroy();
        // The list includes first, so the original goes along with its copies; base is not to be
        // used after this.
        for (int model : models) MV1DeleteModelHandle(model);
    }
    PrintShaderMemory(before);
    MV1RemoveModelLoaderFunction(Loader);
    EndLibrary();
    return 0;
}
