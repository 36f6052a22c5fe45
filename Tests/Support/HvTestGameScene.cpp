/*
 * Builds a small game-like scene and draws it frame by frame, with sprites, two columns of text
 * and a turning textured cube. WriteGameFiles must come first, as LoadGameScene reads its bitmap
 * and model back from the same folder; SetGameCamera then aims at the cube. DrawGameFrame works
 * out every position from the frame number, the scene's counts and the screen size, so the same
 * input asks for the same drawing. FreeGameScene gives the handles back.
 */
#include "HvTestGameScene.h"

#include "Harvo.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace HarvoTest {

namespace {

const int SPRITE_SIZE = 32;
const int TEXTURE_SIZE = 64;

// Cuts each character to one byte, so the folder's path must be plain ASCII.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

bool WriteFile(const std::wstring& path, const std::string& bytes)
{
    // Binary mode, or each byte 0x0A in the bitmap would be written as two.
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first in the expression, so the file is closed even after a short write. Its
    // result counts because buffered bytes may fail to reach the disk only then.
    return std::fclose(file) == 0 && written;
}

void PutU16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

void PutU32(std::string& s, unsigned v)
{
    PutU16(s, v & 0xFFFF);
    PutU16(s, v >> 16);
}

// A 24-bit bottom-up BMP of four coloured quarters with a white cross between them.
std::string TextureBmp()
{
    const int n = TEXTURE_SIZE;
    // 64 pixels take 192 bytes, already a multiple of 4, so the rows need none of the padding BMP
    // requires. Another TEXTURE_SIZE must keep this true.
    const int rowBytes = n * 3;
    std::string s = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header. The whole file has 54 + 192 x 64
    // = 12342 bytes.
    PutU32(s, 54 + rowBytes * n);
    PutU32(s, 0);
    PutU32(s, 54);
    PutU32(s, 40);
    PutU32(s, n);
    PutU32(s, n);
    PutU16(s, 1);
    PutU16(s, 24);
    // Compression, image size, both resolutions and both colour counts, all zero: 24 bytes that
    // complete the 40-byte header.
    for (int i = 0; i < 6; i++) PutU32(s, 0);
    for (int y = n - 1; y >= 0; y--) {
        for (int x = 0; x < n; x++) {
            // With n = 64 the cross covers columns 32 to 35 and rows 32 to 35.
            bool cross = x / 4 == n / 8 || y / 4 == n / 8;
            int quarter = (x < n / 2 ? 0 : 1) + (y < n / 2 ? 0 : 2);
            static const unsigned char Colours[4][3] = {{40, 40, 220}, {40, 200, 40}, {220, 60, 40}, {40, 200, 220}};
            // The table is in red, green, blue order but BMP stores blue first, so the channels
            // run backwards.
            for (int c = 2; c >= 0; c--) s += static_cast<char>(cross ? 255 : Colours[quarter][c]);
        }
    }
    return s;
}

struct FACE {
    float N[3], U[3], V[3];
};

// The six faces of the cube [-1, 1]^3, each seen from outside with U to the right and V up.
const FACE CubeFaces[6] = {
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
};

std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", v);
    return text;
}

// Writes the cube as a text .x file. Each face has four vertices of its own, as its corners need
// other texture coordinates than the neighbouring faces', which makes 24 vertices and 12
// triangles. These counts also stand as literals in the text at the end and must change along with
// the loops.
std::string CubeX()
{
    std::string positions, normals, uvs, faces, normalFaces;
    // Bottom left, top left, top right, bottom right: clockwise seen from outside, the winding
    // Direct3D takes as the front by default. The texture coordinates below follow the same order,
    // with v = 0 at the top.
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    const float cornerUv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int f = 0; f < 6; f++) {
        const FACE& face = CubeFaces[f];
        for (int c = 0; c < 4; c++) {
            std::string p;
            for (int k = 0; k < 3; k++) {
                // A corner is the face's centre plus or minus its two axes: the first corner of
                // the first face becomes 1.000;-1.000;-1.000;.
                p += Number(face.N[k] + face.U[k] * corners[c][0] + face.V[k] * corners[c][1]) + ";";
            }
            positions += p + (f == 5 && c == 3 ? ";\n" : ",\n");
            uvs += Number(cornerUv[c][0]) + ";" + Number(cornerUv[c][1]) + ";" + (f == 5 && c == 3 ? ";\n" : ",\n");
        }
        normals += Number(face.N[0]) + ";" + Number(face.N[1]) + ";" + Number(face.N[2]) + ";" + (f == 5 ? ";\n" : ",\n");
        int b = f * 4;
        bool last = f == 5;
        // The face's quad is split along one diagonal: face 1 starts at vertex 4 and gives 4,5,6
        // and 4,6,7.
        faces += "3;" + std::to_string(b) + "," + std::to_string(b + 1) + "," + std::to_string(b + 2) + ";,\n";
        faces += "3;" + std::to_string(b) + "," + std::to_string(b + 2) + "," + std::to_string(b + 3) + (last ? ";;\n" : ";,\n");
        std::string n = std::to_string(f);
        // Normals have their own index list, in which all corners of both triangles name the
        // face's one normal, so the faces are shaded flat.
        normalFaces += "3;" + n + "," + n + "," + n + ";,\n3;" + n + "," + n + "," + n + (last ? ";;\n" : ";,\n");
    }
    std::string materials;
    for (int i = 0; i < 12; i++) materials += i == 11 ? "0;;\n" : "0,";
    // The texture's name must be the one WriteGameFiles gives the bitmap.
    return "xof 0303txt 0032\n"
           "Material Skin {\n 1.0;1.0;1.0;1.0;;\n 5.0;\n 0.0;0.0;0.0;;\n 0.0;0.0;0.0;;\n"
           " TextureFilename { \"cube.bmp\"; }\n}\n"
           "Frame Cube {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n Mesh Box {\n24;\n" +
           positions + "12;\n" + faces + "MeshNormals {\n6;\n" + normals + "12;\n" + normalFaces +
           "}\nMeshTextureCoords {\n24;\n" + uvs + "}\nMeshMaterialList {\n1;\n12;\n" + materials +
           "{Skin}\n}\n }\n}\n";
}

bool InTextOrModel(int x, int y)
{
    bool text = x < GAME_TEXT_X + 400 && y < GAME_TEXT_Y + GAME_TEXT_ROW * 10 + SPRITE_SIZE;
    // A rotated sprite's corners reach about 23 pixels from its centre, 7 beyond its upright
    // square, and the 24-pixel margin takes that in.
    bool model = x + SPRITE_SIZE > GAME_MODEL_LEFT - 24 && y + SPRITE_SIZE > GAME_MODEL_TOP - 24;
    return text || model;
}

} // namespace

bool WriteGameFiles(const std::wstring& folder)
{
    // The result is ignored because the folder may already exist. If it could not be made, writing
    // the files fails.
    CreateDirectoryW(folder.c_str(), nullptr);
    return WriteFile(folder + L"\\cube.bmp", TextureBmp()) && WriteFile(folder + L"\\cube.x", CubeX());
}

bool LoadGameScene(const std::wstring& folder, GAME_SCENE* scene)
{
    using namespace Harvo;
    scene->Sprite = ReadGraphFromFile(Narrow(folder + L"\\cube.bmp").c_str());
    scene->Font = CreateFontHandle(nullptr, 18, 4, -1, -1, -1, 0, -1);
    scene->Model = MV1LoadModelFromFile(Narrow(folder + L"\\cube.x").c_str());
    // After a failure the handles that did load stay in the scene, so FreeGameScene should still
    // be called.
    return scene->Sprite > 0 && scene->Font > 0 && scene->Model > 0;
}

void FreeGameScene(GAME_SCENE* scene)
{
    using namespace Harvo;
    if (scene->Model > 0) MV1DeleteModelHandle(scene->Model);
    if (scene->Font > 0) DeleteFontHandle(scene->Font);
    if (scene->Sprite > 0) DisposeGraph(scene->Sprite);
    *scene = GAME_SCENE{};
}

void SetGameCamera()
{
    using namespace Harvo;
    SetCameraClipRange(1.0f, 100.0f);
    UsePerspectiveCamera(0.8f);
    SetCameraViewportCenter(GAME_MODEL_LEFT + GAME_MODEL_SIZE / 2.0f, GAME_MODEL_TOP + GAME_MODEL_SIZE / 2.0f);
    PointCamera(VEC3{3.0f, 4.0f, -5.0f}, VEC3{0, 0, 0});
}

bool DrawGameFrame(const GAME_SCENE& scene, int frame)
{
    using namespace Harvo;
    int width = 0;
    int height = 0;
    GetMainScreenSize(&width, &height);
    bool ok = ClearDrawTarget(nullptr) == 0;
    int drawn = 0;
    // Places under the text or model are skipped without being counted, so i runs on until
    // SpriteCount sprites are drawn. The screen must be larger than a sprite and leave such places
    // free, or the loop cannot end.
    for (int i = 0; drawn < scene.SpriteCount; i++) {
        // On a 640 x 480 screen, i = 10 in frame 2 gives x = 376 % 608 = 376 and y = 912 % 448 =
        // 16.
        int x = (i * 37 + frame * 3) % (width - SPRITE_SIZE);
        int y = (i * 91 + frame) % (height - SPRITE_SIZE);
        if (InTextOrModel(x, y)) continue;
        if (drawn < scene.RotatedCount) {
            // Half the 64-pixel texture is SPRITE_SIZE, so rotated and stretched sprites are
            // equally large. The call stands before "&& ok" so that drawing goes on after an
            // earlier failure.
            ok = RenderGraphRotated(x + SPRITE_SIZE / 2, y + SPRITE_SIZE / 2, 0.5, (i + frame) * 0.05, scene.Sprite, TRUE,
                                    0, 0) == 0 && ok;
        } else {
            ok = RenderGraphStretched(x, y, x + SPRITE_SIZE, y + SPRITE_SIZE, scene.Sprite, TRUE) == 0 && ok;
        }
        drawn++;
    }
    for (int i = 0; i < scene.StringCount; i++) {
        // Two strings share a row, the default font on the left and the scene's font on the right:
        // i = 5 goes to the right of row 2. InTextOrModel keeps ten rows clear, enough for 20
        // strings.
        int y = GAME_TEXT_Y + (i / 2) * GAME_TEXT_ROW;
        char text[64];
        std::snprintf(text, sizeof(text), "Score %05d Line %02d", 12345 + i, i);
        if (i % 2 == 0) {
            ok = RenderString(GAME_TEXT_X, y, text, 0xFFFFFF, 0) == 0 && ok;
        } else {
            ok = RenderStringToHandle(GAME_TEXT_X + 200, y, text, 0xFFFF40, scene.Font, 0, 0) == 0 && ok;
        }
    }
    // The angle is set from the frame number, not added up, so frames can be drawn in any order or
    // repeated.
    MV1SetModelRotationXYZ(scene.Model, VEC3{0, frame * 0.02f, 0});
    ok = MV1RenderModel(scene.Model) == 0 && ok;
    return ok;
}

} // namespace HarvoTest
