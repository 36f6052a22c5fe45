// Frame rate of a 100-drawable Live2D model with 4 mask sets on Direct3D 11
// (the stand-in core, 9 x 9-vertex meshes, 48 of them clipped): through
// Live2DRenderModel, and through a plain loop of RenderIndexedVertexBufferShader
// over the same meshes, texture and built-in shaders, which draws the four
// masks into a mask frame and then the hundred meshes, their constant blocks
// filled once. Each frame clears the back screen first. Medians of three
// interleaved runs of 30 frames (300 in the long run).
#include "HvBaseImage.h"
#include "HvBenchD3D11.h"
#include "HvGraphicsShader.h"
#include "HvLive2DCubism4.h"
#include "HvLive2DRenderer.h"
#include "HvTestLive2D.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;
using HarvoBench::Clock;
using HarvoBench::FinishGpu;
using HarvoBench::Seconds;

namespace {

// Builds a grid of meshes in memory, saves them as a model the library can open, then times the
// library and a hand-written draw loop on the same data. The TEST_MOC that WriteModel fills stays
// in main, so PLAIN_LOOP::Create takes its vertices from the very meshes that were written to
// disk. Create has to succeed before DrawFrame, because it makes the handles and constant blocks
// that DrawFrame only binds. The model is posed once, ahead of the timed loops, so they measure
// drawing and not animation.
const int Drawables = 100;
// Four is built into the layout: DrawableBox gives each mask a quarter of the width, and each set
// takes one channel of the shared mask graph.
const int MaskSets = 4;
const int Clipped = 48;
const int Side = 10;
const int MeshCells = 8;
// Not const, because main raises it for the long run before anything is timed.
int Frames = 30;
const int Runs = 3;
const int MaskSize = 256;

struct BOX {
    float X0, Y0, X1, Y1;
};

// Drawables 0-3 are the masks (one per set), 4-51 clipped by set (i mod 4), the rest unclipped; a grid of cells.
BOX DrawableBox(int i)
{
    // Canvas coordinates run from 0 to 1. Drawable 57 sits in column 7, row 5, and the 5% margin
    // on each side makes its box 0.705 to 0.795 by 0.505 to 0.595. Masks ignore the grid and take
    // full-height strips, so mask 1 spans x from 0.25 to 0.5.
    float c = 1.0f / Side, x = float(i % Side) * c, y = float(i / Side) * c;
    if (i < MaskSets) return {float(i) * 0.25f, 0.0f, float(i) * 0.25f + 0.25f, 1.0f};
    return {x + 0.05f * c, y + 0.05f * c, x + 0.95f * c, y + 0.95f * c};
}

TEST_MOC_DRAWABLE Mesh(int i)
{
    BOX b = DrawableBox(i);
    TEST_MOC_DRAWABLE mesh;
    mesh.Id = "Mesh" + std::to_string(i);
    mesh.DrawOrder = i;
    const int n = MeshCells + 1;
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            float u = float(x) / MeshCells, v = float(y) / MeshCells;
            mesh.Positions.insert(mesh.Positions.end(), {b.X0 + (b.X1 - b.X0) * u, b.Y0 + (b.Y1 - b.Y0) * v});
            mesh.Uvs.insert(mesh.Uvs.end(), {u, v});
        }
    }
    for (int y = 0; y < MeshCells; y++) {
        for (int x = 0; x < MeshCells; x++) {
            // Corners of one cell in a row-major grid of n = 9 vertices a row. Cell x = 2, y = 1
            // gives a = 11, b2 = 12, c = 20, d = 21, hence the triangles 11, 12, 21 and 11, 21,
            // 20, which share the diagonal. A mesh has 81 vertices and 384 indices.
            uint16_t a = uint16_t(y * n + x), b2 = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
            mesh.Indices.insert(mesh.Indices.end(), {a, b2, d, a, d, c});
        }
    }
    if (i >= MaskSets && i < MaskSets + Clipped) mesh.Masks = {i % MaskSets};
    return mesh;
}

bool WriteFile(const std::wstring& path, const void* bytes, size_t size)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(bytes, 1, size, file) == size;
    // The close comes first in the expression so that it also runs after a short write; its result
    // counts because buffered bytes may only reach the disk then.
    return std::fclose(file) == 0 && written;
}

// The model's files in a folder of the temporary directory; the setting's path.
std::wstring WriteModel(TEST_MOC* moc)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"HvBenchLive2D\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    // Appends, so the caller must pass an empty moc: PLAIN_LOOP::Create reads entries 0 to 99 and
    // relies on an entry's position being its drawable number.
    for (int i = 0; i < Drawables; i++) moc->Drawables.push_back(Mesh(i));
    std::vector<uint8_t> bytes = WriteTestMoc(*moc);
    BASEIMAGE image = {};
    BaseImage_CreateARGB8(64, 64, &image);
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) BaseImage_SetPixelRGBA(&image, x, y, x * 4, y * 4, 160, 255 - x);
    }
    BaseImage_SavePngW((folder + L"texture.png").c_str(), &image, 0);
    BaseImage_Free(&image);
    const char setting[] = "{\"Version\":3,\"FileReferences\":{\"Moc\":\"model.moc\",\"Textures\":[\"texture.png\"]}}";
    // The size less one leaves out the string's terminating zero. An empty path returned from here
    // tells main that there is no model to open.
    if (!WriteFile(folder + L"model.moc", bytes.data(), bytes.size()) ||
        !WriteFile(folder + L"model.model3.json", setting, sizeof(setting) - 1)) {
        return L"";
    }
    return folder + L"model.model3.json";
}

void Identity(float* m)
{
    std::fill(m, m + 16, 0.0f);
    m[0] = m[5] = m[10] = m[15] = 1;
}

// Row vectors as the renderer writes them (transposed): x' = sx x + tx, y' = sy y + ty.
void Affine(float* rows, float sx, float sy, float tx, float ty)
{
    // The offsets go to elements 3 and 7, so each output coordinate is the product of four
    // consecutive floats with (x, y, z, 1).
    Identity(rows);
    rows[0] = sx;
    rows[3] = tx;
    rows[5] = sy;
    rows[7] = ty;
}

// The same meshes, texture and built-in shaders drawn straight through the graphics core.
struct PLAIN_LOOP {
    int Vertices[Drawables] = {};
    int Indices[Drawables] = {};
    int Constants[Drawables] = {};
    int MaskConstants[MaskSets] = {};
    // The order matters to DrawFrame: 0 and 1 are the mask pair, 2 and 3 the unclipped pair, and 4
    // the clipped vertex shader, whose partner is MaskedPixel.
    int Shaders[5] = {};
    int Frame = -1;
    int Texture = -1;
    int IndexCount = 0;

    bool Create(const TEST_MOC& moc, int width, int height, const std::wstring& texture)
    {
        const char* names[5][2] = {{"Live2DShader_VertSetupMask.vso", "v"}, {"Live2DShader_PixelSetupMask.pso", "p"},
                                   {"Live2DShader_VertNormal.vso", "v"},    {"Live2DShader_PixelNormal.pso", "p"},
                                   {"Live2DShader_VertMasked.vso", "v"}};
        for (int s = 0; s < 5; s++) Shaders[s] = Live2DModel_LoadShader(names[s][0], names[s][1][0] == 'p' ? 1 : 0);
        MaskedPixel = Live2DModel_LoadShader("Live2DShader_PixelMasked.pso", 1);
        Frame = MakeRenderTargetGraph(MaskSize, MaskSize, 1);
        Texture = ReadGraphFromFileW(texture.c_str());
        if (MaskedPixel < 0 || Frame < 0 || Texture < 0 || std::find(Shaders, Shaders + 5, -1) != Shaders + 5) return false;
        float aspect = float(height) / float(width);
        for (int d = 0; d < Drawables; d++) {
            const TEST_MOC_DRAWABLE& mesh = moc.Drawables[size_t(d)];
            int count = int(mesh.Positions.size() / 2);
            Vertices[d] = Graphics_CreateVertexBufferHandle(count, 1, 0);
            IndexCount = int(mesh.Indices.size());
            Indices[d] = Graphics_CreateIndexBufferHandle(IndexCount, 0, 0);
            Constants[d] = Graphics_CreateShaderConstantBufferHandle(sizeof(LIVE2D_CONSTANTS), 0, 0);
            float* vertex = static_cast<float*>(GetVertexBufferMemory(Vertices[d]));
            if (vertex == nullptr || Indices[d] < 0 || Constants[d] < 0) return false;
            // A vertex takes 22 floats in the buffer; the position goes to floats 0 to 2 and the
            // texture coordinates to 18 and 19.
            for (int v = 0; v < count; v++, vertex += 22) {
                vertex[0] = mesh.Positions[size_t(v) * 2];
                vertex[1] = mesh.Positions[size_t(v) * 2 + 1];
                vertex[2] = 0;
                vertex[18] = mesh.Uvs[size_t(v) * 2];
                vertex[19] = mesh.Uvs[size_t(v) * 2 + 1];
            }
            CommitVertexBufferRange(Vertices[d], 0, count);
            WriteIndexBufferData(0, mesh.Indices.data(), IndexCount, Indices[d]);
            // The canvas 2 units high and centred, as the model matrix places it.
            auto* block = static_cast<LIVE2D_CONSTANTS*>(GetShaderConstantBufferMemory(Constants[d]));
            std::memset(block, 0, sizeof(*block));
            // With a 640 x 480 screen aspect is 0.75, so x from 0 to 1 maps to -0.75 to 0.75 and y
            // to -1 to 1, which keeps the canvas square.
            Affine(block->Projection, 2 * aspect, 2, -aspect, -1);
            std::fill(block->BaseColor, block->BaseColor + 4, 1.0f);
            // Has to follow the memset, which would wipe the clip values, and precede the commit
            // below.
            if (!mesh.Masks.empty()) MaskedBlock(block, mesh.Masks[0]);
            CommitShaderConstantBuffer(Constants[d]);
        }
        for (int m = 0; m < MaskSets; m++) {
            MaskConstants[m] = Graphics_CreateShaderConstantBufferHandle(sizeof(LIVE2D_CONSTANTS), 0, 0);
            auto* block = static_cast<LIVE2D_CONSTANTS*>(GetShaderConstantBufferMemory(MaskConstants[m]));
            if (block == nullptr) return false;
            std::memset(block, 0, sizeof(*block));
            BOX b = Widened(m);
            // Stretches the widened mask box over the whole target. For mask 1 the box runs from
            // 0.2375 to 0.5125 in x, so the scale is 2 / 0.275 = 7.27 and the offset -2.73, which
            // sends the edges to -1 and 1. All four masks therefore overlap in the one graph, and
            // only the channel flag keeps them apart.
            Affine(block->Projection, 2 / (b.X1 - b.X0), 2 / (b.Y1 - b.Y0), -2 * b.X0 / (b.X1 - b.X0) - 1,
                   -2 * b.Y0 / (b.Y1 - b.Y0) - 1);
            const float tile[4] = {-1, -1, 1, 1};
            std::memcpy(block->BaseColor, tile, sizeof(tile));
            std::memcpy(block->MaskTile, tile, sizeof(tile));
            block->ChannelFlag[m] = 1;
            CommitShaderConstantBuffer(MaskConstants[m]);
        }
        return true;
    }
    // Grows the mask's box by 5% of its size on each side. Create projects the mask with this box
    // and MaskedBlock looks it up with the same one; if they used different boxes, the clipping
    // would shift against the meshes.
    static BOX Widened(int m)
    {
        BOX b = DrawableBox(m);
        float w = b.X1 - b.X0, h = b.Y1 - b.Y0;
        return {b.X0 - 0.05f * w, b.Y0 - 0.05f * h, b.X1 + 0.05f * w, b.Y1 + 0.05f * h};
    }
    static void MaskedBlock(LIVE2D_CONSTANTS* block, int set)
    {
        BOX b = Widened(set);
        float sx = 1 / (b.X1 - b.X0), sy = 1 / (b.Y1 - b.Y0);
        // Maps the widened box to 0 to 1 in x and 0 to -1 in y, the range the tile below spells
        // out. For set 1 the point (0.375, 0.5) becomes (0.5, -0.5). The sign of y turns over
        // because the mask was drawn with y upwards while texture rows count downwards.
        Affine(block->ClipMatrix, sx, -sy, -b.X0 * sx, b.Y0 * sy);
        const float tile[4] = {0, -1, 1, 0};
        std::memcpy(block->MaskTile, tile, sizeof(tile));
        block->ChannelFlag[set] = 1;
    }
    // The mesh and the constants are separate arguments because drawables 0 to 3 are drawn twice a
    // frame, first with their mask block and later with their ordinary one. One block serves both
    // shaders, so it is bound for each.
    void Draw(int buffer, int vertexShader, int pixelShader, int constants)
    {
        BindVertexShader(vertexShader);
        BindPixelShader(pixelShader);
        BindShaderConstantBuffer(constants, 0, 0);
        BindShaderConstantBuffer(constants, 1, 0);
        RenderIndexedVertexBufferShader(Vertices[buffer], Indices[buffer], 4);
    }
    void DrawFrame()
    {
        SetDrawTargetScreen(Frame);
        SetClearColor(255, 255, 255, 255);
        ClearDrawTarget(nullptr);
        // The renderer's states: bilinear masks, anisotropic wrapped drawables.
        SetBlendState(27, 255);
        SetDrawSamplingMode(1);
        SetSamplerAddressMode(1, 0);
        // Stays bound for both passes, as every mesh uses the same texture.
        BindShaderTexture(0, Texture);
        for (int m = 0; m < MaskSets; m++) Draw(m, Shaders[0], Shaders[1], MaskConstants[m]);
        // The target changes before Frame is bound as texture 1, since Direct3D 11 does not allow
        // a texture to be drawn to and sampled at once.
        SetDrawTargetScreen(DRAW_SCREEN_BACK);
        SetClearColor(0, 0, 0, 255);
        ClearDrawTarget(nullptr);
        SetBlendState(24, 255);
        SetDrawSamplingMode(2);
        SetAnisotropyLevel(16);
        SetSamplerAddressMode(1, 1);
        BindShaderTexture(1, Frame);
        for (int d = 0; d < Drawables; d++) {
            bool masked = d >= MaskSets && d < MaskSets + Clipped;
            Draw(d, masked ? Shaders[4] : Shaders[2], masked ? MaskedPixel : Shaders[3], Constants[d]);
        }
    }
    int MaskedPixel = -1;
};

double LibraryFramesPerSecond(int model)
{
    auto start = Clock::now();
    for (int frame = 0; frame < Frames; frame++) {
        SetDrawTargetScreen(DRAW_SCREEN_BACK);
        ClearDrawTarget(nullptr);
        Live2DRenderBegin();
        Live2DRenderModel(model);
        Live2DRenderEnd();
    }
    // Waits for the queued drawing before the clock is read; otherwise the rate would mostly show
    // how fast commands are issued.
    FinishGpu(D3D11_GetDevice(), D3D11_GetImmediateContext());
    return Frames / Seconds(start);
}

double PlainFramesPerSecond(PLAIN_LOOP* plain)
{
    auto start = Clock::now();
    for (int frame = 0; frame < Frames; frame++) plain->DrawFrame();
    FinishGpu(D3D11_GetDevice(), D3D11_GetImmediateContext());
    return Frames / Seconds(start);
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; three
// values give index 1, the middle one.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (HarvoBench::LongRun(&argc, argv)) Frames = 300;
    Live2DSetCoreLibraryFileW(StandInCorePath(L"HvLive2DStandIn").c_str());
    int width = 0, height = 0;
    if (!HarvoBench::StartOnDirect3D11(&width, &height)) return 1;
    TEST_MOC moc;
    std::wstring setting = WriteModel(&moc);
    int model = setting.empty() ? -1 : Live2DOpenModelW(setting.c_str());
    PLAIN_LOOP plain;
    // With an empty setting the search finds nothing and npos + 1 wraps to 0, giving just the file
    // name; the model is then -1 and the test below stops before Create uses it.
    std::wstring texture = setting.substr(0, setting.find_last_of(L'\\') + 1) + L"texture.png";
    if (model < 0 || Live2DUpdateModel(model, 0.0f) < 0 || !plain.Create(moc, width, height, texture)) {
        std::printf("could not load the model or make the plain loop\n");
        return 1;
    }
    // One full untimed pass of each form, its rate dropped, so that first-use costs stay out of
    // the medians.
    LibraryFramesPerSecond(model);
    PlainFramesPerSecond(&plain);
    std::vector<double> library, direct;
    for (int run = 0; run < Runs; run++) {
        library.push_back(LibraryFramesPerSecond(model));
        direct.push_back(PlainFramesPerSecond(&plain));
    }
    double a = Median(library), b = Median(direct);
    std::printf("Live2D model, %d drawables (%d clipped by %d mask sets), %dx%d, frames per second (median of %d)\n",
                Drawables, Clipped, MaskSets, width, height, Runs);
    // A ratio above 1 means the library is faster: 900 against 1000 frames per second prints 0.90.
    std::printf("  Live2DRenderModel %10.1f\n  plain loop        %10.1f\n  ratio             %10.2f\n", a, b, a / b);
    Live2DCloseModel(model);
    EndLibrary();
    return 0;
}
