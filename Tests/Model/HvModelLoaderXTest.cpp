// X files made here in text form and in binary form with 32- and 64-bit
// floats: both forms parse into the same intermediate model, whose fields
// match the file; the object tree's references, nesting and skips; the
// token reader's edges; binary skin lists checked in full; binary lists of
// the wrong length named in the log; text coordinates without commas; damaged
// files refused without an overrun or a leak; the X writer read back through
// the loader.
#include "HvModelTestSupport.h"

#include "HvChar.h"
#include "HvMemory.h"
#include "HvModelLoaderX.h"
#include "HvTestEntries.h"
#include "HvTestGuarded.h"
#include "HvTestModelFiles.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// The first 16 characters are the header proper; the line feed keeps it apart from the first
// keyword of whatever body a test appends.
const char TEXT_HEADER[] = "xof 0303txt 0032\n";

// Frame Body (moved by 1, 2, 3) holds mesh Box: a quad as two triangles with normals, UVs, two materials by
// reference and one vertex colour; frame Arm under it is turned and moved by animation set Walk.
const char TEXT_BODY[] =
    "template Header {\n <3D82AB43-62DA-11cf-AB39-0020AF71E433>\n WORD major;\n}\n"
    "Header { 1; 0; 1; }\n"
    "# a comment line\n"
    "Material Red {\n 1.0;0.0;0.0;0.5;;\n 5.0;\n 0.1;0.2;0.3;;\n 0.0;0.0;0.1;;\n"
    "  TextureFilename { \"tex#1//a.bmp\"; }\n}\n"
    "Material Blue { 0.0;0.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
    "Frame Body {\n"
    " FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,2,3,1;; }\n"
    " Mesh Box {\n"
    "  4;\n  0.0;0.0;0.0;,\n  1.0;0.0;0.0;,\n  1.0;1.0;0.0;,\n  0.0;1.0;0.0;;\n"
    "  2;\n  3;0,1,2;,\n  3;0,2,3;;\n"
    "  MeshNormals { 2; 0.0;0.0;1.0;, 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;1,1,1;; }\n"
    "  MeshTextureCoords { 4; 0.0;0.0;, 1.0;0.0;, 1.0;1.0;, 0.0;1.0;; }\n"
    "  MeshMaterialList { 2; 2; 1, 0;; {Red} { Blue } }\n"
    "  MeshVertexColors { 1; 2; 0.5;0.25;0.125;1.0;;; }\n"
    " }\n"
    " Frame Arm{\n  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,4,0,1;; }\n }\n"
    "}\n"
    "AnimationSet Walk {\n Animation {\n  {Arm}\n"
    "  AnimationKey { 0; 2; 0;4;1.0,0.0,0.0,0.0;;, 10;4;0.5,0.5,0.5,0.5;;; }\n"
    "  AnimationKey { 2; 1; 5;3;1.0,2.0,3.0;;; }\n"
    " }\n}\n";

// Later tests search this text for exact pieces, blanks and line feeds included, and replace them
// or insert in front of them: "  4;\n  0.0" is the vertex count and "  MeshVertexColors" the place
// where skin weights go in. Respacing the body therefore breaks tests far from here.
std::string TextFile()
{
    return std::string(TEXT_HEADER) + TEXT_BODY;
}

// The binary form of the same file.
class BinaryX {
public:
    // Writes the 16 header bytes at once, so the first token of a new object lands at offset 16;
    // the tests that drive the token readers directly start there. The flag changes the header
    // text and the width of the elements in Floats, nothing else.
    explicit BinaryX(bool float64) : Float64(float64)
    {
        const char* header = float64 ? "xof 0303bin 0064" : "xof 0303bin 0032";
        W.Raw(header, 16);
    }
    // A name is its token, a 32-bit length and the characters, with no zero behind them. The
    // 300-letter name tested below therefore takes 2 + 4 + 300 = 306 bytes.
    void Name(const std::string& name)
    {
        W.U16(X_TOKEN_NAME);
        W.U32(static_cast<uint32_t>(name.size()));
        W.Raw(name.data(), name.size());
    }
    // Keyword and object name are both plain name tokens; only their order before the brace tells
    // them apart. The block stays open until the caller writes the matching Close, and objects
    // written in between become its children.
    void Open(const std::string& keyword, const std::string& name = "")
    {
        Name(keyword);
        if (!name.empty()) Name(name);
        W.U16(X_TOKEN_OBRACE);
    }
    void Close() { W.U16(X_TOKEN_CBRACE); }
    // One call makes one list token. How numbers are split over calls is part of what is tested,
    // since the reader must accept the same data in one list or in several.
    void Ints(const std::vector<uint32_t>& v)
    {
        W.U16(X_TOKEN_INTEGER_LIST);
        W.U32(static_cast<uint32_t>(v.size()));
        for (uint32_t x : v) W.U32(x);
    }
    // Values come in as doubles so that one table of numbers can serve both widths; the 32-bit
    // form rounds them here.
    void Floats(const std::vector<double>& v)
    {
        W.U16(X_TOKEN_FLOAT_LIST);
        W.U32(static_cast<uint32_t>(v.size()));
        for (double x : v) {
            if (Float64) W.Raw(&x, 8);
            else W.F32(static_cast<float>(x));
        }
    }
    // A 16-bit word follows the characters, and the reader has to step over it as part of the
    // string. Three letters make 2 + 4 + 3 + 2 = 11 bytes.
    void String(const std::string& s)
    {
        W.U16(X_TOKEN_STRING);
        W.U32(static_cast<uint32_t>(s.size()));
        W.Raw(s.data(), s.size());
        W.U16(0);
    }
    // A reference is a block without a keyword: a brace, the name, a brace. That missing keyword
    // is how it differs from a nested object.
    void Ref(const std::string& name)
    {
        W.U16(X_TOKEN_OBRACE);
        Name(name);
        W.U16(X_TOKEN_CBRACE);
    }
    // Sixteen values in one list, with the move in the last row. The Arm frame below writes its
    // matrix as four lists instead, so that both layouts are read.
    void Matrix(double x, double y, double z) { Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}); }
    ByteWriter W;
    bool Float64;
};

std::vector<uint8_t> BinaryFile(bool float64)
{
    BinaryX b(float64);
    // A template declaration: its keyword token opens a block that is skipped.
    b.W.U16(31);
    b.Name("Header");
    b.W.U16(X_TOKEN_OBRACE);
    b.W.U16(X_TOKEN_GUID);
    // Sixteen filler bytes in place of an identifier. Nothing looks at their value, but their
    // number matters, because skipping the block means stepping over the whole token to find the
    // closing brace.
    b.W.Raw("0123456789abcdef", 16);
    b.Close();
    b.Open("Header");
    b.Ints({1, 0, 1});
    b.Close();
    b.Open("Material", "Red");
    // Eleven numbers in the order of the text form: four of diffuse colour, one power, three
    // specular, three emissive. The test of wrong lengths gives ten and expects the 11 to be
    // named.
    b.Floats({1, 0, 0, 0.5, 5, 0.1, 0.2, 0.3, 0, 0, 0.1});
    b.Open("TextureFilename");
    b.String("tex#1//a.bmp");
    b.Close();
    b.Close();
    b.Open("Material", "Blue");
    b.Floats({0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0});
    b.Close();
    b.Open("Frame", "Body");
    b.Open("FrameTransformMatrix");
    b.Matrix(1, 2, 3);
    b.Close();
    b.Open("Mesh", "Box");
    b.Ints({4});
    b.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    // Counts and indices share a list: 2 faces, then 3 corners 0, 1, 2, then 3 corners 0, 2, 3.
    b.Ints({2, 3, 0, 1, 2, 3, 0, 2, 3});
    b.Open("MeshNormals");
    b.Ints({2});
    b.Floats({0, 0, 1, 0, 0, -1});
    // The face count as an integer token of its own, the faces in the list after it.
    b.W.U16(X_TOKEN_INTEGER);
    b.W.U32(2);
    b.Ints({3, 0, 0, 0, 3, 1, 1, 1});
    b.Close();
    b.Open("MeshTextureCoords");
    b.Ints({4});
    b.Floats({0, 0, 1, 0, 1, 1, 0, 1});
    b.Close();
    b.Open("MeshMaterialList");
    // Two materials, two faces, then one material index for each face: face 0 takes index 1 and
    // face 1 takes index 0. The two references after the list fill the indices in their order.
    b.Ints({2, 2, 1, 0});
    b.Ref("Red");
    b.Ref("Blue");
    b.Close();
    b.Open("MeshVertexColors");
    b.Ints({1});
    b.Ints({2});
    b.Floats({0.5, 0.25, 0.125, 1.0});
    b.Close();
    b.Close();
    b.Open("Frame", "Arm");
    b.Open("FrameTransformMatrix");
    // Four rows of four.
    b.Floats({1, 0, 0, 0});
    b.Floats({0, 1, 0, 0});
    b.Floats({0, 0, 1, 0});
    b.Floats({0, 4, 0, 1});
    b.Close();
    b.Close();
    b.Close();
    b.Open("AnimationSet", "Walk");
    b.Open("Animation");
    b.Ref("Arm");
    b.Open("AnimationKey");
    // Key kind 0 and 2 keys, followed at once by the first key's time 0 and its value count 4. The
    // second key's time and count need a list of their own, because the floats of the first key
    // stand between them.
    b.Ints({0, 2, 0, 4});
    b.Floats({1, 0, 0, 0});
    b.Ints({10, 4});
    b.Floats({0.5, 0.5, 0.5, 0.5});
    b.Close();
    b.Open("AnimationKey");
    b.Ints({2, 1, 5, 3});
    b.Floats({1, 2, 3});
    b.Close();
    b.Close();
    b.Close();
    return b.W.Bytes;
}

// The copy has no zero behind it, so a reader that relies on a terminator after the image gets
// none from here.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Parses and builds an image into the read model; the tree is freed at once.
int ParseAndBuild(const std::vector<uint8_t>& image, MV1_READ_MODEL* read)
{
    // Name code first, then the root frame, then the file: the parser hangs top-level objects
    // under the root, so the root has to exist before parsing. A failed parse skips the build, but
    // the tree is freed on each path. The caller initialises the read model beforehand and
    // terminates it afterwards, also after a failure.
    read->NameCharCode = CharCode_GetCharCode();
    X_MODEL model = {};
    MV1_X_AddObject(X_TYPE_FRAME, "XTopFrame", nullptr, &model);
    int result = MV1_X_ParseFile(image.data(), static_cast<int>(image.size()), &model);
    if (result == 0) result = MV1_X_BuildReadModel(&model, read);
    MV1_X_FreeObjects(&model);
    return result;
}

// Everything the builder wrote, as text, for comparing two builds.
std::string Dump(const MV1_READ_MODEL* read)
{
    // Frames are named by their parent's name and no address is printed, so two separate builds
    // can give equal text. Six significant digits hide the last-bit differences between numbers
    // parsed from text and those stored as 32- or 64-bit floats. Anything left out of this dump
    // goes uncompared in the tests that rely on it.
    std::ostringstream s;
    s.precision(6);
    for (const MV1_READ_FRAME* f = read->FrameFirst; f != nullptr; f = f->Next) {
        s << "frame " << f->Name << " " << f->Index << " parent " << (f->Parent ? f->Parent->Name : "-") << " m";
        for (int i = 0; i < 16; i++) s << " " << f->Matrix.m[i / 4][i % 4];
        s << "\n";
    }
    for (const MV1_READ_MATERIAL* m = read->MaterialFirst; m != nullptr; m = m->Next) {
        s << "material " << m->Name << " " << m->Diffuse.x << " " << m->Diffuse.y << " " << m->Diffuse.z << " "
          << m->Specular.x << " " << m->Emissive.z << " " << m->SpecularPower << " " << m->BlendParam << " "
          << m->DiffuseTextureNum << "\n";
    }
    for (const MV1_READ_MESH* m = read->MeshFirst; m != nullptr; m = m->Next) {
        s << "mesh " << m->Container->Name << " p";
        for (int i = 0; i < m->PositionNum; i++) s << " " << m->Positions[i].x << "," << m->Positions[i].y;
        s << " n";
        for (int i = 0; i < m->NormalNum; i++) s << " " << m->Normals[i].z;
        s << " uv";
        for (int i = 0; i < m->UVNum[0]; i++) s << " " << m->UVs[0][i].x << "," << m->UVs[0][i].y;
        s << " c";
        for (int i = 0; i < m->VertexColorNum; i++) s << " " << m->VertexColors[i].x;
        for (int i = 0; i < m->FaceNum; i++) {
            const MV1_READ_FACE* f = &m->Faces[i];
            s << " f" << f->MaterialIndex << ":";
            for (int j = 0; j < f->IndexNum; j++) {
                s << f->VertexIndex[j] << "/" << f->NormalIndex[j] << "/" << f->UVIndex[0][j] << "/" << f->VertexColorIndex[j] << " ";
            }
        }
        s << " mat";
        for (int i = 0; i < m->MaterialNum; i++) s << " " << m->Materials[i]->Name;
        s << "\n";
    }
    for (const MV1_READ_ANIMSET* a = read->AnimSetFirst; a != nullptr; a = a->Next) s << "set " << a->Name << " " << a->MaxTime << "\n";
    for (const MV1_READ_KEYSET* k = read->KeySetFirst; k != nullptr; k = k->ModelNext) {
        s << "keys " << int(k->Type) << " " << int(k->DataType) << " " << k->Num << " " << k->TotalTime;
        // The value size is in bytes, so dividing by 4 gives the floats of one key, and key i
        // starts at i * floats.
        int floats = MV1_AnimKeyValueSize(k->Type) / 4;
        for (int i = 0; i < k->Num; i++) {
            s << " t" << k->KeyTime[i];
            for (int j = 0; j < floats; j++) s << " " << static_cast<const float*>(k->KeyData)[i * floats + j];
        }
        s << "\n";
    }
    s << "keybytes " << read->KeyDataSize << "\n";
    return s.str();
}

// Gives each test one initialised read model, released before the base fixture is torn down. Tests
// that build several models make their own and must pair init and terminate themselves.
class XFile : public ModelFileLibrary {
protected:
    void SetUp() override
    {
        ModelFileLibrary::SetUp();
        MV1_ReadModel_Init(&Read);
    }
    void TearDown() override
    {
        MV1_ReadModel_Terminate(&Read);
        ModelFileLibrary::TearDown();
    }
    MV1_READ_MODEL Read;
};

// Returns the first match in list order, or null, so callers assert before they follow the pointer
// where the frame might be absent.
const MV1_READ_FRAME* FrameNamed(const MV1_READ_MODEL* read, const char* name)
{
    for (const MV1_READ_FRAME* f = read->FrameFirst; f != nullptr; f = f->Next) {
        if (std::strcmp(f->Name, name) == 0) return f;
    }
    return nullptr;
}

} // namespace

TEST_F(XFile, TextFileBuildsWhatItHolds)
{
    ASSERT_EQ(ParseAndBuild(Bytes(TextFile()), &Read), 0);
    // Frames: Body, its mesh's own frame Box, Arm; the file's root makes none.
    ASSERT_EQ(Read.FrameNum, 3);
    const MV1_READ_FRAME* body = FrameNamed(&Read, "Body");
    const MV1_READ_FRAME* arm = FrameNamed(&Read, "Arm");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(body->Parent, nullptr);
    EXPECT_EQ(arm->Parent, body);
    EXPECT_FLOAT_EQ(body->Matrix.m[3][2], 3.0f);
    EXPECT_FLOAT_EQ(arm->Matrix.m[3][1], 4.0f);
    ASSERT_EQ(Read.MeshNum, 1);
    const MV1_READ_MESH* mesh = Read.MeshFirst;
    EXPECT_STREQ(mesh->Container->Name, "Box");
    ASSERT_EQ(mesh->PositionNum, 4);
    EXPECT_FLOAT_EQ(mesh->Positions[2].y, 1.0f);
    ASSERT_EQ(mesh->FaceNum, 2);
    // Face 1 has the corners 0, 2, 3, so its corner 2 is vertex 3. The vertex colour checks
    // further down go through the same corners.
    EXPECT_EQ(mesh->Faces[1].VertexIndex[2], 3);
    EXPECT_EQ(mesh->Faces[1].NormalIndex[0], 1);
    EXPECT_FLOAT_EQ(mesh->UVs[0][2].x, 1.0f);
    // Face 0 takes material 1 of the list, which holds Red then Blue by reference.
    EXPECT_EQ(mesh->Faces[0].MaterialIndex, 1);
    ASSERT_EQ(mesh->MaterialNum, 2);
    EXPECT_STREQ(mesh->Materials[0]->Name, "Red");
    const MV1_READ_MATERIAL* red = mesh->Materials[0];
    EXPECT_FLOAT_EQ(red->Diffuse.x, 1.0f);
    // The file's alpha of 0.5 does not stay in the diffuse colour, which is left opaque. It moves
    // to the blend parameter, where 0.5 * 255 = 127.5 is cut to 127, and Blue's 1.0 gives 255.
    EXPECT_FLOAT_EQ(red->Diffuse.w, 1.0f);
    EXPECT_FLOAT_EQ(red->Specular.z, 0.3f);
    EXPECT_FLOAT_EQ(red->SpecularPower, 5.0f);
    EXPECT_EQ(red->BlendParam, 127);
    EXPECT_EQ(mesh->Materials[1]->BlendParam, 255);
    ASSERT_EQ(red->DiffuseTextureNum, 1);
    // Inside quotes '#' and "//" are part of the name.
    EXPECT_STREQ(red->DiffuseTextures[0]->Name, "tex#1//a.bmp");
    // Vertex 2 has the file's colour on its 0-1 scale; the others use the extra white.
    ASSERT_EQ(mesh->VertexColorNum, 2);
    EXPECT_FLOAT_EQ(mesh->VertexColors[0].x, 0.5f);
    EXPECT_FLOAT_EQ(mesh->VertexColors[1].x, 1.0f);
    // Corner 2 of face 0 and corner 1 of face 1 are both vertex 2, so both use colour 0. Corner 2
    // of face 1 is vertex 3, which the file leaves uncoloured, so it uses the added colour 1.
    EXPECT_EQ(mesh->Faces[0].VertexColorIndex[2], 0);
    EXPECT_EQ(mesh->Faces[1].VertexColorIndex[1], 0);
    EXPECT_EQ(mesh->Faces[1].VertexColorIndex[2], 1);
    // Walk: a rotation stored w first comes out x, y, z, w; then a translation.
    ASSERT_EQ(Read.AnimSetNum, 1);
    EXPECT_FLOAT_EQ(Read.AnimSetFirst->MaxTime, 10.0f);
    ASSERT_EQ(Read.AnimNum, 1);
    EXPECT_EQ(Read.AnimFirst->TargetFrameIndex, arm->Index);
    ASSERT_EQ(Read.KeySetNum, 2);
    const MV1_READ_KEYSET* rotation = Read.KeySetFirst;
    ASSERT_EQ(rotation->Num, 2);
    EXPECT_EQ(rotation->Type, MV1_ANIMKEY_TYPE_QUATERNION_X);
    const float* q = static_cast<const float*>(rotation->KeyData);
    // The first key of the file is 1, 0, 0, 0. Finding the 1 at index 3 and a 0 at index 0 proves
    // the reordering, which an unturned rotation copied as it stood would fail.
    EXPECT_FLOAT_EQ(q[3], 1.0f);
    EXPECT_FLOAT_EQ(q[0], 0.0f);
    EXPECT_FLOAT_EQ(rotation->KeyTime[1], 10.0f);
    const MV1_READ_KEYSET* move = rotation->ModelNext;
    EXPECT_EQ(move->DataType, MV1_ANIMKEY_DATATYPE_TRANSLATE);
    EXPECT_FLOAT_EQ(static_cast<const float*>(move->KeyData)[2], 3.0f);
    // Two rotation keys of four floats and one time, 2 * 20, plus one move of three floats and one
    // time, 16: 56 bytes in all.
    EXPECT_EQ(Read.KeyDataSize, 2 * (16 + 4) + (12 + 4));
}

TEST_F(XFile, BinaryFormsBuildTheSameModelAsText)
{
    ASSERT_EQ(ParseAndBuild(Bytes(TextFile()), &Read), 0);
    // The text build is the reference that both binary builds are held against, so the field
    // checks of the text test cover the binary forms too.
    std::string text = Dump(&Read);
    for (bool float64 : {false, true}) {
        MV1_READ_MODEL binary;
        MV1_ReadModel_Init(&binary);
        EXPECT_EQ(ParseAndBuild(BinaryFile(float64), &binary), 0) << float64;
        EXPECT_EQ(Dump(&binary), text) << float64;
        MV1_ReadModel_Terminate(&binary);
    }
}

TEST_F(XFile, TextAndBinaryFilesLoadAsModels)
{
    std::string noTexture = TextFile();
    // Removes the 12 characters of the texture name and leaves an empty pair of quotes. The load
    // then has to succeed both with no texture and with one that is named.
    noTexture.replace(noTexture.find("tex#1//a.bmp"), 12, "");
    for (const std::vector<uint8_t>& image : {Bytes(noTexture), Bytes(TextFile()), BinaryFile(false), BinaryFile(true)}) {
        int model = LoadBytes(image, image.size());
        ASSERT_GE(model, 0);
        const MV1_BASE_MODEL* base = BaseOf(model);
        EXPECT_EQ(base->FrameNum, 3);
        EXPECT_EQ(base->TriangleNum, 2);
        EXPECT_EQ(base->AnimSetNum, 1);
        EXPECT_NE(MaterialNamed(base, "Red"), nullptr);
    }
}

TEST_F(XFile, ObjectTreeKeepsReferencesAndNesting)
{
    struct TreeCase {
        const char* Name;
        std::string Body;
        int Result;
        int Frames;
    };
    // Sixty-three nested frames are the deepest that may pass and 64 the first that must fail. The
    // braces are balanced in both texts, so the depth alone decides.
    std::string deep, tooDeep;
    for (int i = 0; i < 63; i++) deep += "Frame {";
    deep += std::string(63, '}');
    for (int i = 0; i < 64; i++) tooDeep += "Frame {";
    tooDeep += std::string(64, '}');
    const TreeCase cases[] = {
        {"empty body", "", 0, 0},
        {"keyword in lower case, name against the brace", "frame A{ Frame{ } }", 0, 2},
        {"63 nested frames", deep, 0, 63},
        {"64 nested frames", tooDeep, -1, 0},
        {"closing brace without an object", "}", -1, 0},
        {"object left open", "Frame A {", -1, 0},
        {"unknown object with nested braces", "Unknown { a { b } } Frame B { }", 0, 1},
        {"brace after a comment is no brace", "Unknown { // }\n } Frame B { }", 0, 1},
    };
    for (const TreeCase& c : cases) {
        MV1_READ_MODEL read;
        MV1_ReadModel_Init(&read);
        EXPECT_EQ(ParseAndBuild(Bytes(TEXT_HEADER + c.Body), &read), c.Result) << c.Name;
        if (c.Result == 0) {
            EXPECT_EQ(read.FrameNum, c.Frames) << c.Name;
        }
        MV1_ReadModel_Terminate(&read);
    }
    // Two objects of one name: the reference holds both, each with a back-reference; 40 references grow the arrays.
    std::string body = "Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } Material M { 0;0;0;1;; 0; 0;0;0;; 0;0;0;; } Frame F {";
    // Forty references to a name that two materials share. They have to resolve to 80 object
    // links, and each material gets 40 links back, which is more than one round of growth for
    // short arrays need cover.
    for (int i = 0; i < 40; i++) body += " {M}";
    body += " }";
    std::vector<uint8_t> image = Bytes(TEXT_HEADER + body);
    X_MODEL model = {};
    MV1_X_AddObject(X_TYPE_FRAME, "XTopFrame", nullptr, &model);
    ASSERT_EQ(MV1_X_ParseFile(image.data(), static_cast<int>(image.size()), &model), 0);
    // Objects are chained in the order they are made, so the last one is F. Its references have
    // been resolved by the time the parse returns.
    const X_OBJECT* frame = model.LastObject;
    ASSERT_EQ(frame->RefNum, 40);
    EXPECT_EQ(frame->Refs[39].ObjectNum, 2);
    uint32_t count = 0;
    // A null destination makes this a pure count. Objects found through several references are
    // counted once for each: 40 references * 2 materials = 80.
    MV1_X_CollectObjects(X_TYPE_MATERIAL, &count, nullptr, frame);
    EXPECT_EQ(count, 80u);
    const X_OBJECT* second = frame->Refs[0].Objects[1];
    ASSERT_EQ(second->RefNum, 40);
    EXPECT_EQ(second->Refs[0].Objects[0], frame);
    // Where two objects have the same name the search settles on the first one in the file, and it
    // returns the object's data rather than the object.
    EXPECT_EQ(MV1_X_FindObjectByName(X_TYPE_MATERIAL, "M", &model), frame->Refs[0].Objects[0]->Data);
    MV1_X_FreeObjects(&model);
    // An empty reference takes the word after its brace, read up to the next brace, for its name.
    std::vector<uint8_t> empty = Bytes(TEXT_HEADER + std::string("Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } Frame F { {} {M} }"));
    X_MODEL emptyModel = {};
    MV1_X_AddObject(X_TYPE_FRAME, "XTopFrame", nullptr, &emptyModel);
    ASSERT_EQ(MV1_X_ParseFile(empty.data(), static_cast<int>(empty.size()), &emptyModel), 0);
    const X_OBJECT* referring = emptyModel.LastObject;
    // Taking the odd name does not use up the text it came from: the real reference behind it is
    // still read as a second one and finds its single material.
    ASSERT_EQ(referring->RefNum, 2);
    EXPECT_STREQ(referring->Refs[0].Name, "{M");
    EXPECT_EQ(referring->Refs[0].ObjectNum, 0);
    EXPECT_STREQ(referring->Refs[1].Name, "M");
    EXPECT_EQ(referring->Refs[1].ObjectNum, 1);
    MV1_X_FreeObjects(&emptyModel);
}

TEST_F(XFile, TokenReaderEdges)
{
    // The state reads from the characters it is pointed at, which is why each text below is a
    // named local: a temporary would be gone before the first token is read.
    auto state = [](const std::string& text, bool binary = false, bool float64 = false) {
        X_PARSE_STATE ps = {};
        MV1_X_InitParseState(&ps, reinterpret_cast<const uint8_t*>(text.data()), 0, X_STANDARD_SEPARATORS,
                             static_cast<int>(text.size()), binary, float64);
        return ps;
    };
    char token[80];
    std::string text = "# note\n// more\nlast";
    X_PARSE_STATE ps = state(text);
    // Peeking has to pass over both comment lines on its own copy of the position. The read after
    // it starts from the front again and still arrives at the same word.
    EXPECT_EQ(MV1_X_PeekToken(&ps, token, sizeof token, nullptr), 0);
    EXPECT_EQ(MV1_X_ReadToken(&ps, token, sizeof token), 0);
    EXPECT_STREQ(token, "last");
    EXPECT_EQ(MV1_X_ReadToken(&ps, token, sizeof token), -1);
    // A comment that runs into the end of the data must stop there and report that no token is
    // left.
    std::string comment = "  # no line feed";
    ps = state(comment);
    EXPECT_EQ(MV1_X_ReadToken(&ps, token, sizeof token), -1);
    // 0x83 0x7B is one character whose second byte is '{'.
    std::string sjis = "A\x83\x7B" "B C";
    // The literal is written in two pieces because a hexadecimal escape runs on over further hex
    // digits, and the B behind 7B would be taken into it. The brace byte belongs to the character
    // and must not end the token.
    ps = state(sjis);
    EXPECT_EQ(MV1_X_ReadToken(&ps, token, sizeof token), 0);
    EXPECT_STREQ(token, "A\x83\x7B" "B");
    std::string longToken = std::string(100, 'x') + " next";
    ps = state(longToken);
    MV1_X_ReadToken(&ps, token, sizeof token);
    // The 80-byte buffer takes 79 characters and the zero. The position still moves past all 100,
    // so the rest of an overlong word is not mistaken for the next token.
    EXPECT_EQ(std::strlen(token), 79u);
    EXPECT_EQ(ps.Position, 100);
    // A float list of three values is 6 + 3 x 8 bytes in a "0064" file, 6 + 3 x 4 otherwise.
    ByteWriter w;
    w.U16(X_TOKEN_FLOAT_LIST);
    w.U32(3);
    w.Raw(std::string(24, '\0').data(), 24);
    std::string list(w.Bytes.begin(), w.Bytes.end());
    // The same 30 bytes are read twice. Only the float width given to the state differs, which
    // shows that the step comes from the header's setting and not from the data.
    ps = state(list, true, true);
    MV1_X_Binary_SkipToken(&ps);
    EXPECT_EQ(ps.Position, 30);
    ps = state(list, true, false);
    MV1_X_Binary_SkipToken(&ps);
    EXPECT_EQ(ps.Position, 18);
    // A count past the end of the data skips to the end and is no list.
    ByteWriter big;
    // With no element behind it, a count of 0xFFFFFFFF has to be measured against the bytes left.
    // Multiplied by 4 in 32 bits it would wrap round to a small number and could slip through.
    big.U16(X_TOKEN_INTEGER_LIST);
    big.U32(0xFFFFFFFF);
    std::string bigList(big.Bytes.begin(), big.Bytes.end());
    ps = state(bigList, true);
    uint32_t count = 0;
    const uint8_t* elements = nullptr;
    EXPECT_FALSE(MV1_X_Binary_List(&ps, X_TOKEN_INTEGER_LIST, &count, &elements));
    MV1_X_Binary_SkipToken(&ps);
    EXPECT_EQ(ps.Position, ps.Size);
}

// Look-ahead, block skips, binary names and integers, and strings at the edges where a reader most easily
// loses its place: each case checks both the value and where the reader stands afterwards.
TEST_F(XFile, TokenSkipsNamesIntegersAndStringsKeepTheirPlace)
{
    auto state = [](const std::string& text, bool binary = false) {
        X_PARSE_STATE ps = {};
        MV1_X_InitParseState(&ps, reinterpret_cast<const uint8_t*>(text.data()), 0, X_STANDARD_SEPARATORS,
                             static_cast<int>(text.size()), binary, false);
        return ps;
    };
    char peeked[80], token[80];
    std::string words = "  alpha beta";
    X_PARSE_STATE ps = state(words);
    // The position stays at 0, in front of the leading blanks, so peeking does not even pass over
    // separators.
    ASSERT_EQ(MV1_X_PeekToken(&ps, peeked, sizeof peeked, nullptr), 0);
    EXPECT_EQ(ps.Position, 0);
    ASSERT_EQ(MV1_X_ReadToken(&ps, token, sizeof token), 0);
    EXPECT_STREQ(peeked, "alpha");
    EXPECT_STREQ(token, "alpha");
    // A nested block is skipped through its own closing brace; a brace after two slashes is comment.
    std::string block = "Unknown { a { b } // }\n c } next";
    ps = state(block);
    // The skip begins at the keyword and counts braces: a opens the second level, the brace behind
    // the slashes is passed over, and the one after c closes the block. The next read then starts
    // on the word behind it.
    EXPECT_EQ(MV1_X_SkipBlock(&ps), 0);
    ASSERT_EQ(MV1_X_ReadToken(&ps, token, sizeof token), 0);
    EXPECT_STREQ(token, "next");
    std::string lastBrace = "Unknown { a }";
    ps = state(lastBrace);
    EXPECT_EQ(MV1_X_SkipBlock(&ps), -1) << "the closing brace is the last byte";

    // A 300-byte binary name is cut to 127 bytes; reading it then steps over the whole token.
    ByteWriter name;
    name.U16(X_TOKEN_NAME);
    name.U32(300);
    name.Raw(std::string(300, 'n').data(), 300);
    std::string longName(name.Bytes.begin(), name.Bytes.end());
    ps = state(longName, true);
    char shortBuffer[128];
    // GetName only looks: the position is still 0 afterwards. ReadName moves on, and by the
    // token's real length of 306 bytes rather than the 127 that fitted into the buffer.
    ASSERT_EQ(MV1_X_Binary_GetName(&ps, shortBuffer, sizeof shortBuffer), 0);
    EXPECT_EQ(std::string(shortBuffer), std::string(127, 'n'));
    EXPECT_EQ(ps.Position, 0);
    ASSERT_EQ(MV1_X_Binary_ReadName(&ps, shortBuffer, sizeof shortBuffer), 0);
    EXPECT_EQ(ps.Position, 306);
    EXPECT_EQ(MV1_X_Binary_GetName(&ps, shortBuffer, sizeof shortBuffer), -1);

    struct IntCase {
        const char* Name;
        uint32_t Code;
        std::vector<uint32_t> Payload; // after the code
        int Result;
        int32_t Value;
        int Position;
    };
    // A list is accepted as one integer only when it has one element: 2 + 4 + 4 = 10 bytes. A
    // longer list is refused without moving. A token of another kind counts as success, but only
    // its 2 code bytes are passed and the destination keeps what it had.
    const IntCase ints[] = {
        {"integer", X_TOKEN_INTEGER, {77}, 0, 77, 6},
        {"list of one", X_TOKEN_INTEGER_LIST, {1, 55}, 0, 55, 10},
        {"list of two", X_TOKEN_INTEGER_LIST, {2, 5, 6}, -1, -9, 0},
        {"other token", X_TOKEN_OBRACE, {}, 0, -9, 2},
    };
    for (const IntCase& c : ints) {
        ByteWriter w;
        w.U16(c.Code);
        for (uint32_t v : c.Payload) w.U32(v);
        std::string bytes(w.Bytes.begin(), w.Bytes.end());
        ps = state(bytes, true);
        // The -9 is a marker that no payload contains, so finding it again proves that the reader
        // did not write.
        int32_t value = -9;
        EXPECT_EQ(MV1_X_ReadInt(&ps, nullptr, &value), c.Result) << c.Name;
        EXPECT_EQ(value, c.Value) << c.Name;
        EXPECT_EQ(ps.Position, c.Position) << c.Name;
    }

    X_MODEL model = {};
    ByteWriter binaryString;
    binaryString.U16(X_TOKEN_NAME);
    binaryString.U32(1);
    binaryString.U8('x');
    binaryString.U16(X_TOKEN_STRING);
    binaryString.U32(3);
    // Five bytes under a length of three: the letters, then the 16-bit word that ends a string
    // token. With the one-letter name before it the data is 7 + 11 = 18 bytes, the position
    // expected below.
    binaryString.Raw("abc\0\0", 5);
    std::string binaryText(binaryString.Bytes.begin(), binaryString.Bytes.end());
    struct StringCase {
        const char* Name;
        std::string Data;
        bool Binary;
        int Result;
        const char* Text; // null: the destination is left alone
        int Position;
    };
    // Success stops right behind the closing quote: in the second case one blank and five quoted
    // bytes give 6, with the semicolon unread. A missing closing quote is accepted and takes the
    // rest of the data. On failure the word or token in the way is passed over, as the 8 and the
    // 306 show.
    const StringCase strings[] = {
        {"empty", "\"\" next", false, 0, "", 2},
        {"blanks kept", " \"a b\";", false, 0, "a b", 6},
        {"no closing quote", "\"open end", false, 0, "open end", 9},
        {"no string", "  plain ", false, -1, nullptr, 8},
        {"binary after a name", binaryText, true, 0, "abc", 18},
        {"binary without a string", std::string(longName), true, -1, nullptr, 306},
    };
    for (const StringCase& c : strings) {
        ps = state(c.Data, c.Binary);
        // The pointer starts at a known address, so whether a string was stored can be told from
        // the pointer having changed. Stored strings live in the model's memory, which is why one
        // model serves all the cases and is freed after the last.
        char* sentinel = token;
        char* out = sentinel;
        EXPECT_EQ(MV1_X_ReadString(&ps, &model, &out), c.Result) << c.Name;
        if (c.Text == nullptr) {
            EXPECT_EQ(out, sentinel) << c.Name;
        } else {
            ASSERT_NE(out, sentinel) << c.Name;
            EXPECT_STREQ(out, c.Text) << c.Name;
        }
        EXPECT_EQ(ps.Position, c.Position) << c.Name;
    }
    MV1_X_FreeObjects(&model);
}

TEST_F(XFile, OtherFormsAndDamagedFilesFail)
{
    struct Damage {
        const char* Name;
        const char* From;
        const char* To;
    };
    // Each entry swaps one piece of a good file and leaves the rest intact, so a refusal can be
    // put down to that piece. The -1 entries reach the reader as the unsigned count 0xFFFFFFFF,
    // and the compressed header keeps its 16 characters because "tzip" is as long as "txt ".
    const Damage damages[] = {
        {"compressed form", "txt ", "tzip"},
        {"not an X file", "xof ", "xog "},
        {"face index past the vertices", "3;0,2,3;;", "3;0,2,4;;"},
        {"normal index past the normals", "3;1,1,1;;", "3;1,1,2;;"},
        {"normal face of other corners", "3;1,1,1;;", "4;1,1,1,1;;"},
        {"normal face count", "2; 3;0,0,0;", "1; 3;0,0,0;"},
        {"material index past the list", "2; 2; 1, 0;;", "2; 2; 2, 0;;"},
        {"material list count", "2; 2; 1, 0;;", "3; 2; 1, 0;;"},
        {"no materials", "2; 2; 1, 0;;", "0; 2; 0, 0;;"},
        {"texture coordinate count", "MeshTextureCoords { 4;", "MeshTextureCoords { 3;"},
        {"colour index past the vertices", "1; 2; 0.5", "1; 4; 0.5"},
        {"vertex count 0x7FFFFFFF", "  4;\n  0.0", "  2147483647;\n  0.0"},
        {"vertex count 0xFFFFFFFF", "  4;\n  0.0", "  -1;\n  0.0"},
        {"face corners 0xFFFFFFFF", "3;0,1,2;,", "-1;0,1,2;,"},
        {"key value count short", "5;3;1.0,2.0,3.0;;;", "5;2;1.0,2.0;;;"},
        {"key count 0x7FFFFFFF", "{ 2; 1; 5;", "{ 2; 2147483647; 5;"},
    };
    std::string good = TextFile();
    for (const Damage& d : damages) {
        std::string text = good;
        size_t at = text.find(d.From);
        // Without this check a reworded TEXT_BODY would turn a case into an undamaged file, and
        // the reason for its failure would be hard to see.
        ASSERT_NE(at, std::string::npos) << d.Name;
        text.replace(at, std::strlen(d.From), d.To);
        EXPECT_LT(LoadBytes(Bytes(text), text.size()), 0) << d.Name;
    }
    // A text count larger than the data left is refused before a block of that size is asked for.
    for (const char* count : {"  2147483647;\n  0.0", "  -1;\n  0.0"}) {
        std::string text = good;
        text.replace(text.find("  4;\n  0.0"), 9, count);
        std::wstring log = CaptureLog([&] { EXPECT_LT(LoadBytes(Bytes(text), text.size()), 0) << count; });
        // The first message says that the count does not fit into the rest of the file; the
        // second, which must be absent, says that memory for the vertex positions could not be
        // had. Seeing the second would mean that the loader had asked for the block before
        // checking the count.
        EXPECT_NE(log.find(L"がファイルの残りに収まりません"), std::wstring::npos) << count;
        EXPECT_EQ(log.find(L"頂点座標を格納するメモリ領域の確保に失敗しました"), std::wstring::npos) << count;
    }
    // A header cut short is refused without reading past the image and the zero byte after it.
    const std::string header = "xof 0303txt 0032";
    // Lengths 4 to 15 end inside the 16-character header, from just after "xof " up to one
    // character short. The zero byte is in the buffer but not in the size passed on.
    for (size_t size = 4; size < header.size(); size++) {
        GuardedBytes cut(header.substr(0, size) + std::string(1, '\0'));
        X_MODEL model = {};
        MV1_X_AddObject(X_TYPE_FRAME, "XTopFrame", nullptr, &model);
        EXPECT_EQ(MV1_X_ParseFile(reinterpret_cast<const uint8_t*>(cut.Data), static_cast<int>(size), &model), -1) << size;
        MV1_X_FreeObjects(&model);
    }
}

TEST_F(XFile, SkinWeightsNeedTheirFrameAndVertices)
{
    const char* skin = "  SkinWeights { \"Arm\"; 2; 0, 3; 0.5, 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n";
    std::string text = TextFile();
    // The block goes in front of the vertex colours and so inside mesh Box. Its indices 0 and 3
    // are the first and last of the mesh's four vertices.
    text.insert(text.find("  MeshVertexColors"), skin);
    ASSERT_EQ(ParseAndBuild(Bytes(text), &Read), 0);
    const MV1_READ_MESH* mesh = Read.MeshFirst;
    ASSERT_EQ(mesh->SkinWeightNum, 1);
    EXPECT_EQ(mesh->SkinWeights[0]->TargetFrame, FrameNamed(&Read, "Arm")->Index);
    ASSERT_EQ(mesh->SkinWeights[0]->DataNum, 2);
    EXPECT_EQ(mesh->SkinWeights[0]->Data[1].TargetVertex, 3);
    EXPECT_FLOAT_EQ(mesh->SkinWeights[0]->Data[1].Weight, 1.0f);
    struct Damage {
        const char* Name;
        const char* From;
        const char* To;
    };
    // The quotes in the search text matter: the animation refers to {Arm} without them, so only
    // the skin block is changed. The root is found in the object tree but makes no frame in the
    // read model, so a bone cannot be tied to it. Vertex 4 is the first index past the four there
    // are.
    const Damage damages[] = {
        {"unknown frame", "\"Arm\"", "\"Leg\""},
        {"the file's root", "\"Arm\"", "\"XTopFrame\""},
        {"vertex past the mesh", "0, 3;", "0, 4;"},
    };
    for (const Damage& d : damages) {
        std::string bad = text;
        bad.replace(bad.find(d.From), std::strlen(d.From), d.To);
        MV1_READ_MODEL read;
        MV1_ReadModel_Init(&read);
        EXPECT_EQ(ParseAndBuild(Bytes(bad), &read), -1) << d.Name;
        MV1_ReadModel_Terminate(&read);
    }
}

// Binary skin and key objects read straight from their tokens: list counts compared in full, each mismatch named
// with the counts, 16-bit header values cut to their low half, and an empty key list leaving the next token.
TEST_F(XFile, BinarySkinListsAreCheckedInFullAndNameTheirCounts)
{
    // One row drives one reader directly on tokens, without the object parser in between. That is
    // why a failure can be tied to the reader's own log line, and why the row carries the reader
    // as a plain function pointer.
    struct Read {
        const char* Name;
        bool Float64;
        std::function<void(BinaryX&)> Write;
        int (*Reader)(X_PARSE_STATE*, X_MODEL*, void*);
        int Result;
        const wchar_t* Log; // null: nothing logged
    };
    // Writes the weight count and the indices 0, 3, 6 and so on in one integer list, then the
    // weights and 16 matrix values in one float list. Three weights need 1 + 3 = 4 integers and 3
    // + 16 = 19 floats; passing other numbers for indices or values makes the lists disagree with
    // the count.
    auto skin = [](uint32_t weights, uint32_t indices, uint32_t values) {
        return [=](BinaryX& b) {
            b.String("Arm");
            std::vector<uint32_t> ints{weights};
            for (uint32_t i = 0; i < indices; i++) ints.push_back(i * 3);
            b.Ints(ints);
            std::vector<double> floats;
            for (uint32_t i = 0; i < values; i++) floats.push_back(i < weights ? 0.25 * (i % 4) : i - weights);
            b.Floats(floats);
        };
    };
    // One more than 65536, so its low 16 bits are just 1. A comparison or a loop that works in 16
    // bits would see a single weight, and the one missing index among 65538 integers would go
    // unnoticed.
    const uint32_t many = 65537;
    const Read reads[] = {
        {"three weights", false, skin(3, 3, 19), MV1_X_ReadSkinWeights, 0, nullptr},
        {"three weights, 64-bit", true, skin(3, 3, 19), MV1_X_ReadSkinWeights, 0, nullptr},
        {"an index too many", false, skin(3, 4, 19), MV1_X_ReadSkinWeights, -1,
         L"Load XFile : SkinWeights TargetVertex Not 4 ( 5 )\n"},
        {"a value short", false, skin(3, 3, 18), MV1_X_ReadSkinWeights, -1,
         L"Load XFile : SkinWeights WeightValue Not 19 ( 18 )\n"},
        {"65537 weights", false, skin(many, many, many + 16), MV1_X_ReadSkinWeights, 0, nullptr},
        {"65537 weights, an index short", false, skin(many, many - 1, many + 16), MV1_X_ReadSkinWeights, -1,
         L"Load XFile : SkinWeights TargetVertex Not 65538 ( 65537 )\n"},
        {"indices as floats", false, [](BinaryX& b) { b.String("Arm"); b.Floats({1, 0}); }, MV1_X_ReadSkinWeights, -1,
         L"Load XFile : SkinWeights TargetVertex IntegerList\n"},
        {"weights as integers", false, [](BinaryX& b) { b.String("Arm"); b.Ints({1, 0}); b.Ints({1}); },
         MV1_X_ReadSkinWeights, -1, L"Load XFile : SkinWeights WeightValue FloatList\n"},
        {"header", false, [](BinaryX& b) { b.Ints({65537, 2, 0x12345}); }, MV1_X_ReadXSkinMeshHeader, 0, nullptr},
        {"header of four", false, [](BinaryX& b) { b.Ints({1, 2, 3, 4}); }, MV1_X_ReadXSkinMeshHeader, -1,
         L"Load XFile : XSkinMeshHeader Not 3 ( 4 )\n"},
        {"header as floats", false, [](BinaryX& b) { b.Floats({1, 2, 3}); }, MV1_X_ReadXSkinMeshHeader, -1,
         L"Load XFile : XSkinMeshHeader IntergerList\n"},
        {"no keys", false, [](BinaryX& b) { b.Ints({0, 0}); b.Name("next"); }, MV1_X_ReadAnimationKey, 0, nullptr},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.Name);
        BinaryX b(r.Float64);
        r.Write(b);
        // Remembers where the object's data stops, then puts one more token behind it. A reader
        // that takes too much would swallow that token, and one that takes too little would stop
        // before the mark.
        const size_t end = b.W.Bytes.size();
        b.Name("after");
        X_PARSE_STATE ps = {};
        // Starting at 16 passes over the file header, which BinaryX has written in front of the
        // tokens.
        MV1_X_InitParseState(&ps, b.W.Bytes.data(), 16, X_STANDARD_SEPARATORS, static_cast<int>(b.W.Bytes.size()), 1,
                             r.Float64 ? 1 : 0);
        X_MODEL model = {};
        // The readers take an untyped destination. The union is large enough and aligned for each
        // of the three results, and clearing it first means that the fields read below were set by
        // the reader.
        union {
            X_SKIN_WEIGHTS Skin;
            X_SKIN_MESH_HEADER Header;
            X_ANIMATION_KEY Key;
        } data;
        std::memset(&data, 0, sizeof data);
        int result = 0;
        std::wstring log = CaptureLog([&] { result = r.Reader(&ps, &model, &data); });
        EXPECT_EQ(result, r.Result);
        if (r.Log != nullptr) {
            EXPECT_NE(log.find(r.Log), std::wstring::npos) << log;
        }
        if (r.Result == 0) {
            EXPECT_EQ(log, L"");
            // The object's data is consumed up to the token after it.
            if (r.Reader == MV1_X_ReadAnimationKey) {
                EXPECT_EQ(data.Key.KeyNum, 0u);
                // Two integers make a list of 2 + 4 + 8 = 14 bytes. The row writes a name token
                // behind them, so here the reader has to stop before that token instead of at the
                // end of the row's data.
                EXPECT_EQ(ps.Position, 16 + 14);
            } else {
                EXPECT_EQ(static_cast<size_t>(ps.Position), end);
            }
        }
        if (r.Result == 0 && r.Reader == MV1_X_ReadSkinWeights) {
            const X_SKIN_WEIGHTS& s = data.Skin;
            EXPECT_STREQ(s.TransformNodeName, "Arm");
            const uint32_t weights = std::strcmp(r.Name, "65537 weights") == 0 ? many : 3u;
            EXPECT_EQ(s.WeightNum, weights);
            // The count was only expected, not asserted, so this keeps the checks from indexing
            // arrays that would be shorter than the test assumes.
            if (s.WeightNum == weights) {
                const uint32_t last = weights - 1;
                EXPECT_EQ(s.VertexIndices[last], last * 3);
                // For three weights the last is number 2 with 0.25 * 2 = 0.5. For 65537 it is
                // number 65536, a multiple of 4, so its weight is 0, while its vertex index 196608
                // proves that the index kept more than 16 bits.
                EXPECT_EQ(s.Weights[last], 0.25f * static_cast<float>(last % 4));
                for (int i = 0; i < 16; i++) EXPECT_EQ(s.MatrixOffset[i], static_cast<float>(i)) << i;
            }
        }
        if (r.Result == 0 && r.Reader == MV1_X_ReadXSkinMeshHeader) {
            // Cut to 16 bits, 65537 becomes 1 and 0x12345 becomes 0x2345, while the 2 between them
            // comes through unchanged.
            EXPECT_EQ(data.Header.MaxSkinWeightsPerVertex, 1);
            EXPECT_EQ(data.Header.MaxSkinWeightsPerFace, 2);
            EXPECT_EQ(data.Header.BoneNum, 0x2345);
        }
        MV1_X_FreeObjects(&model);
    }
}

// Top-level meshes: one a frame names after its own child mesh, one anonymous, one named and alone; an
// empty texture name; an animation of a frame that does not exist beside one of matrix, scale and an
// unknown key kind.
TEST_F(XFile, TopLevelMeshesFramesAndKeyKindsFollowTheFileLayout)
{
    // All four meshes share this triangle, so names, parents and materials are what distinguishes
    // them in the checks.
    const std::string triangle = " 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; ";
    const std::string text = std::string(TEXT_HEADER) +
        "Material Plain { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"\"; } }\n"
        "Mesh Top {" + triangle + "}\n"
        "Mesh {" + triangle + "}\n"
        "Mesh Alone {" + triangle + "}\n"
        "Frame Holder {\n Mesh Own {" + triangle + "MeshMaterialList { 1; 1; 0;; {Plain} } }\n {Top}\n}\n"
        "AnimationSet Run {\n"
        " Animation { {Nowhere} AnimationKey { 2; 1; 50;3;1,2,3;;; } }\n"
        " Animation { {Holder}\n"
        "  AnimationKey { 4; 1; 7;16;1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16;;; }\n"
        "  AnimationKey { 1; 1; 3;3;2,2,2;;; }\n"
        "  AnimationKey { 9; 1; 4;4;0.5,1,2,3;;; }\n"
        " }\n}\n";
    ASSERT_EQ(ParseAndBuild(Bytes(text), &Read), 0);
    const MV1_READ_MATERIAL* plain = Read.MaterialFirst;
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->Name, "Plain");
    EXPECT_EQ(plain->DiffuseTextureNum, 0) << "an empty texture name is no texture";
    // Holder's child mesh comes before the mesh it names, each with a frame of its own under Holder; the
    // meshes nobody names get root frames, the anonymous one called "Mesh".
    const char* frames[][2] = {{"Holder", nullptr}, {"Own", "Holder"}, {"Top", "Holder"}, {"Mesh", nullptr}, {"Alone", nullptr}};
    // The order of this list is that of the frame tree and not of the file: Top stands first in
    // the text, but it belongs to Holder through the reference and therefore comes after Holder
    // and Own.
    ASSERT_EQ(Read.FrameNum, 5);
    const MV1_READ_FRAME* f = Read.FrameFirst;
    for (const auto& expected : frames) {
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->Name, expected[0]);
        EXPECT_STREQ(f->Parent != nullptr ? f->Parent->Name : nullptr, expected[1]) << expected[0];
        f = f->Next;
    }
    // Meshes, unlike frames, come in file order, so Own is last here. The three without a material
    // list get a made-up material called "Normal".
    const char* meshes[][2] = {{"Top", "Normal"}, {"Mesh", "Normal"}, {"Alone", "Normal"}, {"Own", "Plain"}};
    ASSERT_EQ(Read.MeshNum, 4);
    const MV1_READ_MESH* m = Read.MeshFirst;
    for (const auto& expected : meshes) {
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->Container->Name, expected[0]);
        ASSERT_EQ(m->MaterialNum, 1) << expected[0];
        EXPECT_STREQ(m->Materials[0]->Name, expected[1]) << expected[0];
        m = m->Next;
    }
    // The animation of no frame adds nothing, and its 50 does not lengthen the set.
    ASSERT_EQ(Read.AnimSetNum, 1);
    EXPECT_FLOAT_EQ(Read.AnimSetFirst->MaxTime, 7.0f);
    ASSERT_EQ(Read.AnimNum, 1);
    EXPECT_EQ(Read.AnimFirst->TargetFrameIndex, FrameNamed(&Read, "Holder")->Index);
    EXPECT_FLOAT_EQ(Read.AnimFirst->MaxTime, 7.0f);
    // The matrix loses the fourth number of each row, so 1 to 16 becomes twelve values with 4, 8,
    // 12 and 16 gone. A scale keeps its three. The unknown kind comes out as type 0, with its
    // first value moved to the end: 0.5, 1, 2, 3 becomes 1, 2, 3, 0.5.
    const struct {
        int Type, DataType;
        float Total;
        std::vector<float> Values;
    } keys[] = {
        {2, 15, 7, {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15}},
        {1, 5, 3, {2, 2, 2}},
        {0, 0, 4, {1, 2, 3, 0.5f}},
    };
    ASSERT_EQ(Read.KeySetNum, 3);
    const MV1_READ_KEYSET* k = Read.KeySetFirst;
    for (const auto& expected : keys) {
        ASSERT_NE(k, nullptr);
        SCOPED_TRACE(expected.Type);
        EXPECT_EQ(k->Type, expected.Type);
        EXPECT_EQ(k->DataType, expected.DataType);
        EXPECT_FLOAT_EQ(k->TotalTime, expected.Total);
        ASSERT_EQ(k->Num, 1);
        EXPECT_FLOAT_EQ(k->KeyTime[0], expected.Total);
        // The key time follows the values in one block.
        EXPECT_EQ(static_cast<const void*>(k->KeyTime), static_cast<const void*>(static_cast<const float*>(k->KeyData) + expected.Values.size()));
        for (size_t i = 0; i < expected.Values.size(); i++) {
            EXPECT_FLOAT_EQ(static_cast<const float*>(k->KeyData)[i], expected.Values[i]) << i;
        }
        k = k->ModelNext;
    }
    // Each key is its values and one 4-byte time: 48 + 4 for the matrix, 12 + 4 for the scale and
    // 16 + 4 for the unknown kind, 88 bytes together. The skipped animation adds none.
    EXPECT_EQ(Read.KeyDataSize, (48 + 4) + (12 + 4) + (16 + 4));
}

TEST_F(XFile, EveryTruncationFailsOrLoadsWithoutOverrun)
{
    for (const std::vector<uint8_t>& image : {Bytes(TextFile()), BinaryFile(false), BinaryFile(true)}) {
        // Steps of three keep the run short and still cut inside tokens, counts and values.
        // Results are ignored here, because a cut between complete objects may well load; what
        // counts is that parsing, building and freeing cope with each stump.
        for (size_t size = 0; size < image.size(); size += 3) {
            std::vector<uint8_t> cut(image.begin(), image.begin() + size);
            MV1_READ_MODEL read;
            MV1_ReadModel_Init(&read);
            ParseAndBuild(cut, &read);
            MV1_ReadModel_Terminate(&read);
        }
    }
    // The text cut anywhere inside its objects leaves one open: the whole load fails.
    std::string text = TextFile();
    size_t inside = text.find("Frame Body");
    // Twenty characters reach past "Frame Body {" and end in the word after it, so the frame's
    // block is open when the data runs out.
    EXPECT_LT(LoadBytes(Bytes(text.substr(0, inside + 20)), inside + 20), 0);
}

TEST_F(XFile, BinaryFaceCountOfZeroInEveryFormKeepsTheObjectsAfterIt)
{
    // A mesh whose normals have no faces, their count an integer token before an empty list, the list's first
    // element, or a token of another kind (read as 0 and passed over alone), and a material list after them.
    enum COUNT_FORM { IN_LIST, AS_TOKEN, OTHER_TOKEN };
    // The three forms differ in a few tokens only. With AS_TOKEN the count is followed by a list
    // of no elements, and a reader that stops after the count would leave that list to be taken
    // for the next object. The material is written inside the material list, so a lost place shows
    // up as missing objects.
    auto file = [](COUNT_FORM form) {
        BinaryX b(false);
        b.Open("Mesh", "Box");
        b.Ints({3});
        b.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
        b.Ints({1, 3, 0, 1, 2});
        b.Open("MeshNormals");
        b.Ints({1});
        b.Floats({0, 0, 1});
        if (form == AS_TOKEN) {
            b.W.U16(X_TOKEN_INTEGER);
            b.W.U32(0);
            b.Ints({});
        } else if (form == IN_LIST) {
            b.Ints({0});
        } else {
            b.Floats({0});
        }
        b.Close();
        b.Open("MeshMaterialList");
        b.Ints({1, 1, 0});
        b.Open("Material", "Red");
        b.Floats({1, 0, 0, 1, 5, 0, 0, 0, 0, 0, 0});
        b.Close();
        b.Close();
        b.Close();
        return b.W.Bytes;
    };
    for (COUNT_FORM form : {IN_LIST, AS_TOKEN, OTHER_TOKEN}) {
        SCOPED_TRACE(form);
        std::vector<uint8_t> image = file(form);
        X_MODEL model = {};
        X_OBJECT* top = MV1_X_AddObject(X_TYPE_FRAME, "XTopFrame", nullptr, &model);
        ASSERT_EQ(MV1_X_ParseFile(image.data(), static_cast<int>(image.size()), &model), 0);
        std::vector<int> types;
        // NextObject runs through the whole tree in file order whatever the nesting, so the four
        // types prove that nothing was dropped or read twice after the empty faces.
        for (const X_OBJECT* o = top->NextObject; o != nullptr; o = o->NextObject) types.push_back(o->Type);
        const std::vector<int> expected = {X_TYPE_MESH, X_TYPE_MESHNORMALS, X_TYPE_MESHMATERIALLIST, X_TYPE_MATERIAL};
        EXPECT_EQ(types, expected);
        const X_OBJECT* mesh = top->NextObject;
        ASSERT_NE(mesh->FirstChild, nullptr);
        ASSERT_NE(mesh->FirstChild->Next, nullptr);
        // Checks the nesting as well as the order: the material list has to be a sibling of the
        // normals under the mesh, not a child of them.
        EXPECT_EQ(mesh->FirstChild->Next->Type, X_TYPE_MESHMATERIALLIST);
        EXPECT_EQ(static_cast<const X_MESH_NORMALS*>(mesh->FirstChild->Data)->FaceNormalNum, 0u);
        MV1_X_FreeObjects(&model);
    }
}

// A binary list of the wrong length stops the load with the reader's own line, naming the count it wanted
// and the count it found where the line has numbers.
TEST_F(XFile, BinaryListsOfTheWrongLengthNameWhatTheyWanted)
{
    struct CASE {
        const char* Name;
        std::function<void(BinaryX&)> Write;
        const wchar_t* Line;
    };
    // Wanted counts follow from the first list: 3 pairs are 6 numbers, 2 vertices are 6, 1 normal
    // is 3. Nine matrix values are measured against 16, but a first list of four is taken as a
    // row, so the short list after it is reported as row 1, counted from 0. The lines are compared
    // letter for letter with the log.
    const CASE cases[] = {
        {"coordinates", [](BinaryX& b) { b.Open("MeshTextureCoords"); b.Ints({3}); b.Floats({0, 0, 1, 0, 1}); },
         L"Load XFile : MeshTextureCorrds Not 6 ( 5 )"},
        {"vertices", [](BinaryX& b) { b.Open("Mesh"); b.Ints({2}); b.Floats({0, 0, 0, 1, 0}); },
         L"Load XFile : Mesh Not 6 ( 5 )"},
        {"normals", [](BinaryX& b) { b.Open("MeshNormals"); b.Ints({1}); b.Floats({0, 0, 1, 0}); },
         L"Load XFile : MeshNormals Not 3 ( 4 )"},
        {"material", [](BinaryX& b) { b.Open("Material"); b.Floats({1, 0, 0, 1, 5, 0, 0, 0, 0, 0}); },
         L"Load XFile : Material Not 11"},
        {"matrix", [](BinaryX& b) { b.Open("FrameTransformMatrix"); b.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1}); },
         L"Load XFile : FrameTransformMatrix Not 16 ( 9 )"},
        {"matrix row",
         [](BinaryX& b) {
             b.Open("FrameTransformMatrix");
             b.Floats({1, 0, 0, 0});
             b.Floats({0, 1, 0});
         },
         L"Load XFile : FrameTransformMatrix MatrixLine No.1 Not 4 ( 3 )"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        BinaryX b(false);
        c.Write(b);
        b.Close();
        X_MODEL model = {};
        MV1_X_AddObject(X_TYPE_FRAME, "XTopFrame", nullptr, &model);
        int result = 0;
        std::wstring log = CaptureLog(
            [&] { result = MV1_X_ParseFile(b.W.Bytes.data(), static_cast<int>(b.W.Bytes.size()), &model); });
        MV1_X_FreeObjects(&model);
        EXPECT_EQ(result, -1);
        EXPECT_NE(log.find(c.Line), std::wstring::npos) << std::string(log.begin(), log.end());
    }
}

// Text coordinates may leave out the comma between pairs: a pair ended by ';' and the next one on the next
// line read as they would with the comma.
TEST_F(XFile, TextCoordinatesWithoutCommasReadAsWithThem)
{
    // Ends and restarts the fixture's own model, so the helper can run several times in one test
    // and the teardown still finds a model to terminate. A failed build returns an empty list,
    // which cannot equal the six expected numbers.
    auto coords = [this](const char* pairs) {
        std::string text = std::string(TEXT_HEADER) + "Mesh {\n3;\n0;0;0;,\n1;0;0;,\n0;1;0;;\n1;\n3;0,1,2;;\n" +
                           "MeshTextureCoords { 3;\n" + pairs + " }\n}\n";
        MV1_ReadModel_Terminate(&Read);
        MV1_ReadModel_Init(&Read);
        std::vector<float> uv;
        if (ParseAndBuild(Bytes(text), &Read) != 0 || Read.MeshFirst == nullptr) return uv;
        for (int i = 0; i < Read.MeshFirst->UVNum[0]; i++) {
            uv.push_back(Read.MeshFirst->UVs[0][i].x);
            uv.push_back(Read.MeshFirst->UVs[0][i].y);
        }
        return uv;
    };
    const std::vector<float> expected = {0.25f, 0.5f, -1.5f, 2.0f, 0.75f, 1.0f};
    EXPECT_EQ(coords("0.25;0.5;,\n-1.5;2.0;,\n0.75;1.0;;"), expected);
    EXPECT_EQ(coords("0.25;0.5;\n-1.5;2.0;\n0.75;1.0;;"), expected);
}

// A quoted name is taken byte for byte: '#' or "//" right after the opening quote starts no comment.
TEST_F(XFile, QuotedNamesKeepCommentMarksAtTheirStart)
{
    for (const char* name : {"#a.bmp", "//b.bmp", "# c.bmp"}) {
        SCOPED_TRACE(name);
        std::string text = std::string(TEXT_HEADER) + "Material M {\n 1;1;1;1;;\n 0;\n 0;0;0;;\n 0;0;0;;\n TextureFilename { \"" +
                           name + "\"; }\n}\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n MeshMaterialList { 1; 1; 0;; {M} }\n}\n";
        // The mesh refers to the material so that the texture can be checked along the way a
        // loaded model uses it. In the third name the blank after the mark must survive too.
        MV1_READ_MODEL read;
        MV1_ReadModel_Init(&read);
        ASSERT_EQ(ParseAndBuild(Bytes(text), &read), 0);
        ASSERT_NE(read.MeshFirst, nullptr);
        ASSERT_EQ(read.MeshFirst->MaterialNum, 1);
        const MV1_READ_MATERIAL* material = read.MeshFirst->Materials[0];
        ASSERT_EQ(material->DiffuseTextureNum, 1);
        EXPECT_STREQ(material->DiffuseTextures[0]->Name, name);
        MV1_ReadModel_Terminate(&read);
    }
}

TEST_F(XFile, NamesInMessagesKeepTheirCharacters)
{
    // Names are in the narrow code: a UTF-8 name reaches the log as its own characters.
    const int code = CharCode_GetCharCode();
    // The setting belongs to the library and not to this test, so the old code is put back at the
    // end. Only EXPECT checks stand in between: an ASSERT would leave the test early and hand
    // UTF-8 on to the tests after it.
    CharCode_SetCharCode(CHAR_CODE_UTF8);
    const std::string name = "B\xC3\xA4r-a-name-of-its-own-length.bmp";
    std::string tooDeep;
    // The 63 unnamed frames use up the permitted depth, so it is the named frame, the 64th, that
    // is refused and has to appear in the message.
    for (int i = 0; i < 63; i++) tooDeep += "Frame {";
    tooDeep += "Frame " + name + " {" + std::string(64, '}');
    struct NameCase {
        const char* Name;
        std::string Body;
        size_t FailSize;
    };
    // The second case makes the storing of the string fail by its size: the name's bytes, one for
    // the zero and the header of the memory chain. If strings come to be stored in another layout,
    // this sum has to follow, or nothing fails. The first case needs no failure, and 0 switches it
    // off.
    const NameCase cases[] = {
        {"object nested too deep", tooDeep, 0},
        {"string not stored", "Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" + name + "\"; } }",
         name.size() + 1 + sizeof(MV1_MEMCHAIN_HEADER)},
    };
    for (const NameCase& c : cases) {
        MV1_READ_MODEL read;
        MV1_ReadModel_Init(&read);
        std::wstring log = CaptureLog([&] {
            Memory_FailAllocationsOfSize(c.FailSize);
            EXPECT_EQ(ParseAndBuild(Bytes(TEXT_HEADER + c.Body), &read), -1) << c.Name;
            // Switched off again right after the parse, so that no later block of the same size is
            // refused.
            Memory_FailAllocationsOfSize(0);
        });
        EXPECT_NE(log.find(L"B\u00e4r-a-name-of-its-own-length.bmp"), std::wstring::npos) << c.Name;
        MV1_ReadModel_Terminate(&read);
    }
    CharCode_SetCharCode(code);
}

TEST_F(XFile, FacesPastThirtyTwoCornersKeepEveryIndex)
{
    // A 40-corner polygon after a triangle: every face's index lists grow, the triangle keeps its indices.
    std::string text = std::string(TEXT_HEADER) + "Mesh {\n40;\n";
    for (int i = 0; i < 40; i++) text += std::to_string(i) + ";0;0;" + (i < 39 ? ",\n" : ";\n");
    text += "2;\n3;0,1,2;,\n40;";
    // The polygon lists its corners backwards, 39 down to 0, so an index is not equal to its
    // position and a list filled with plain counting numbers would be found out.
    for (int i = 0; i < 40; i++) text += std::to_string(39 - i) + (i < 39 ? "," : ";;\n");
    text += "}\n";
    ASSERT_EQ(ParseAndBuild(Bytes(text), &Read), 0);
    ASSERT_EQ(Read.FrameNum, 1);
    EXPECT_STREQ(Read.FrameFirst->Name, "Mesh");
    const MV1_READ_MESH* mesh = Read.MeshFirst;
    ASSERT_EQ(mesh->FaceNum, 2);
    EXPECT_GE(mesh->FaceIndexCapacity, 40);
    // The triangle's indices were stored before the wide face forced the arrays to grow, so they
    // had to be carried over into the larger block.
    EXPECT_EQ(mesh->Faces[0].VertexIndex[2], 2);
    ASSERT_EQ(mesh->Faces[1].IndexNum, 40);
    EXPECT_EQ(mesh->Faces[1].VertexIndex[0], 39);
    EXPECT_EQ(mesh->Faces[1].VertexIndex[39], 0);
    // Without a material list the mesh has a material of its own.
    ASSERT_EQ(mesh->MaterialNum, 1);
    EXPECT_STREQ(mesh->Materials[0]->Name, "Normal");
}

// The faces are set up for four corners, then enlarged for a wider one: a failure at either step says which.
TEST_F(XFile, AFailedFaceSetUpSaysWhichStepFailed)
{
    std::string text = std::string(TEXT_HEADER) + "Mesh {\n6;\n";
    for (int i = 0; i < 6; i++) text += std::to_string(i) + ";0;0;" + (i < 5 ? ",\n" : ";\n");
    text += "3;\n3;0,1,2;,\n3;3,4,5;,\n6;0,1,2,3,4,5;;\n}\n";
    // The two messages differ by one character, "allocation" against "allocation again", and
    // neither contains the other, so each search is clear about the step. Capacity 4 makes the
    // first set-up fail and capacity 6 the enlargement for the hexagon.
    const struct {
        int Capacity;
        const wchar_t* Message;
        const wchar_t* NotMessage;
    } steps[] = {
        {4, L"面情報を格納するメモリ領域の確保に失敗しました", L"面情報を格納するメモリ領域の再確保に失敗しました"},
        {6, L"面情報を格納するメモリ領域の再確保に失敗しました", L"面情報を格納するメモリ領域の確保に失敗しました"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Capacity);
        const size_t faces = 3;
        // Rebuilds the size of the loader's block: the chain header, three faces, and for each
        // face its index arrays of the given capacity. It has to equal the loader's own sum to the
        // byte, since allocations are picked out by size alone.
        Memory_FailAllocationsOfSize(sizeof(MV1_MEMCHAIN_HEADER) + sizeof(MV1_READ_FACE) * faces +
                                     sizeof(int) * faces * MV1_READ_FACE_INDEX_ARRAYS * step.Capacity);
        MV1_READ_MODEL read;
        MV1_ReadModel_Init(&read);
        std::wstring log = CaptureLog([&] { EXPECT_EQ(ParseAndBuild(Bytes(text), &read), -1); });
        Memory_FailAllocationsOfSize(0);
        MV1_ReadModel_Terminate(&read);
        EXPECT_NE(log.find(step.Message), std::wstring::npos);
        EXPECT_EQ(log.find(step.NotMessage), std::wstring::npos);
    }
    // With failures switched off the same text must load. The last corners of the second triangle
    // and of the hexagon show that growing lost nothing.
    ASSERT_EQ(ParseAndBuild(Bytes(text), &Read), 0);
    ASSERT_EQ(Read.MeshFirst->FaceNum, 3);
    EXPECT_EQ(Read.MeshFirst->Faces[1].VertexIndex[2], 5);
    EXPECT_EQ(Read.MeshFirst->Faces[2].VertexIndex[5], 5);
}

// ---- Real X files (Debian's assimp-testmodels, fetched by tools/fetch-test-files.sh).

namespace {

#ifndef HV_TEST_FILES
#define HV_TEST_FILES ""
#endif

// The folder built in, or the one named by HV_TEST_FILES when it is set (a folder fetched by hand).
std::string RealFolder()
{
    // The call returns the length without its zero when the value fits, the size needed when it
    // does not, and 0 when the variable is unset or empty. Both bounds are therefore tested before
    // the buffer is used; otherwise the built-in folder is taken.
    char named[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("HV_TEST_FILES", named, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(named) : std::string(HV_TEST_FILES);
}

std::vector<uint8_t> RealFile(const char* name)
{
    // Wine shows the machine's root as drive Z:.
    std::string path = "Z:" + RealFolder() + "/assimp/X/" + name;
    // The path is widened one char at a time, which is right for plain ASCII only. A missing file
    // yields no bytes, and the test below uses that to decide whether to skip.
    return ReadAll(std::wstring(path.begin(), path.end()));
}

} // namespace

TEST_F(XFile, RealTextAndBinaryCubesBuildAlikeAndOthersLoadOrFail)
{
    std::vector<uint8_t> text = RealFile("test_cube_text.x");
    // The first file stands for the whole set: without it the test is skipped, but once it is
    // there the others must exist as well, and a missing one is an error.
    if (text.empty()) GTEST_SKIP() << "no real X files under " << RealFolder();
    ASSERT_EQ(ParseAndBuild(text, &Read), 0);
    MV1_READ_MODEL binary;
    MV1_ReadModel_Init(&binary);
    EXPECT_EQ(ParseAndBuild(RealFile("test_cube_binary.x"), &binary), 0);
    // Two files of the same cube have to build the same dump, with no numbers written down here.
    EXPECT_EQ(Dump(&binary), Dump(&Read));
    MV1_ReadModel_Terminate(&binary);
    EXPECT_GE(Read.MeshNum, 1);
    struct RealCase {
        const char* Name;
        bool Loads;
    };
    const RealCase cases[] = {
        {"test_cube_text.x", true},  {"test_cube_binary.x", true},  {"test_cube_compressed.x", false},
        // anim_test.x weights its mesh to four bones of which the file holds two frames.
        {"test.x", true},            {"anim_test.x", false},         {"kwxport_test_cubewithvcolors.x", true},
        {"fromtruespace_bin32.x", true}, {"BCN_Epileptic.X", true}, {"Testwuson.X", true},
    };
    for (const RealCase& c : cases) {
        std::vector<uint8_t> image = RealFile(c.Name);
        ASSERT_FALSE(image.empty()) << c.Name;
        int model = LoadBytes(image, image.size());
        // Compares the outcome in both directions, so a file that is expected to be refused and
        // suddenly loads is reported as well.
        EXPECT_EQ(model >= 0, c.Loads) << c.Name;
        if (model >= 0) {
            EXPECT_GT(BaseOf(model)->TriangleNum, 0) << c.Name;
        }
    }
}

// ---- The X writer, read back through the X loader.

namespace {

std::string ReadText(const std::wstring& path)
{
    std::vector<uint8_t> bytes = ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

// Adds one output path, shared by all writes of a test, so a second save replaces the first. The
// file is deleted before the library is torn down, whether or not the test wrote it.
class XWrite : public XFile {
protected:
    std::wstring Path = TempPath(L"harvo-x-write-test.x");
    void TearDown() override
    {
        DeleteFileW(Path.c_str());
        XFile::TearDown();
    }
    // Looks a frame up by name because a written and reloaded model may number its frames
    // differently. A name that is absent gives -1, which must be ruled out before it is used as an
    // index.
    int Frame(int model, const char* name)
    {
        const MV1_BASE_MODEL* base = BaseOf(model);
        for (int i = 0; i < base->FrameNum; i++) {
            if (std::strcmp(base->Frame[i].Name, name) == 0) return i;
        }
        return -1;
    }
};

// Gives Arm a share in two vertices. The matrix moves by -4 in y, which undoes the 4 of Arm's own
// transform, so the skin is at rest where the mesh is.
std::string SkinnedText()
{
    std::string text = TextFile();
    text.insert(text.find("  MeshVertexColors"),
                "  SkinWeights { \"Arm\"; 2; 0, 3; 0.5, 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,-4,0,1;; }\n");
    return text;
}

} // namespace

TEST_F(XWrite, SavedModelLoadsBackWithItsFramesMeshesAndMotion)
{
    std::string source = SkinnedText();
    int a = LoadBytes(Bytes(source), source.size());
    ASSERT_GE(a, 0);
    ASSERT_EQ(MV1WriteXFileW(a, Path.c_str(), 3), 0);
    std::string written = ReadText(Path);
    // Eighteen characters are the 16 of the header and the line end, which the writer makes of two
    // characters where the texts of this file use one.
    EXPECT_EQ(written.compare(0, 18, "xof 0303txt 0032\r\n"), 0);
    int b = MV1LoadModelFromFileW(Path.c_str());
    ASSERT_GE(b, 0);
    const MV1_BASE_MODEL* baseA = BaseOf(a);
    const MV1_BASE_MODEL* baseB = BaseOf(b);
    ASSERT_EQ(baseB->FrameNum, baseA->FrameNum);
    EXPECT_EQ(baseB->TriangleNum, baseA->TriangleNum);
    EXPECT_EQ(baseB->AnimSetNum, 1);
    for (int i = 0; i < baseA->FrameNum; i++) {
        // Frames are paired by name before vertex counts and matrices are compared, so the check
        // holds whatever order the writer chose.
        int j = Frame(b, baseA->Frame[i].Name);
        ASSERT_GE(j, 0) << baseA->Frame[i].Name;
        EXPECT_EQ(baseB->Frame[j].VertexNum, baseA->Frame[i].VertexNum) << baseA->Frame[i].Name;
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 4; c++) {
                EXPECT_NEAR(baseB->Frame[j].LocalMatrix.m[r][c], baseA->Frame[i].LocalMatrix.m[r][c], 1e-5f);
            }
        }
    }
    const MV1_BASE_MATERIAL* red = MaterialNamed(baseB, "Red");
    ASSERT_NE(red, nullptr);
    EXPECT_NEAR(red->Diffuse.r, 1.0f, 1e-6f);
    EXPECT_NEAR(red->SpecularPower, 5.0f, 1e-6f);
    // 127 is written as 127 / 255 in six decimals, which reads back just under 127.
    EXPECT_NEAR(red->BlendParam, 127, 1);
    EXPECT_EQ(red->DiffuseLayerNum, 1);
    // At the rotation's key times (0 and 10) the written matrix keys pose the frames as the source's
    // keys did; between keys the matrices are blended, not the rotations, so poses there differ.
    int slotA = MV1AttachAnimSet(a, 0);
    int slotB = MV1AttachAnimSet(b, 0);
    ASSERT_GE(slotA, 0);
    ASSERT_GE(slotB, 0);
    MV1_INST_MODEL* ia = Instance(a);
    MV1_INST_MODEL* ib = Instance(b);
    for (float t : {0.0f, 10.0f}) {
        SCOPED_TRACE(t);
        // Setting the time only changes the animation's state; the frames have to be updated
        // before their world matrices are read, on both models alike.
        MV1_ApplyAttachedAnimTime(ia, slotA, ia->AttachedAnimSlots[slotA].Anim, t);
        MV1_ApplyAttachedAnimTime(ib, slotB, ib->AttachedAnimSlots[slotB].Anim, t);
        UpdateFrames(ia);
        UpdateFrames(ib);
        ExpectNearMatrix(FrameWorld(ib, Frame(b, "Arm")), FrameWorld(ia, Frame(a, "Arm")), 1e-4);
    }
    // Two saves give the same bytes.
    ASSERT_EQ(MV1WriteXFileW(a, Path.c_str(), 3), 0);
    EXPECT_EQ(ReadText(Path), written);
}

// Animations of another model are written on the written model's frame of the same name, sampled there; one
// that drives a frame the written model lacks ends the write with -2, and no write leaves a set attached.
TEST_F(XWrite, AnimationsOfAnotherModelAreWrittenOnTheFramesTheyDrive)
{
    // The bar holds a frame called bone. One swing drives a frame of that name, the other drives
    // "tail", which the bar does not have.
    int model = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
    int swing = Load([](MV1_READ_MODEL* m) { return BuildSwingOf(m, "bone"); });
    int stray = Load([](MV1_READ_MODEL* m) { return BuildSwingOf(m, "tail"); });
    ASSERT_GE(model, 0);
    ASSERT_GE(swing, 0);
    ASSERT_GE(stray, 0);
    ASSERT_EQ(MV1WriteXFileW(model, Path.c_str(), 3, swing, 1), 0);
    // The count is taken after a successful write and again after the refused one, because leaving
    // early is the path on which an attached set would most easily be forgotten.
    EXPECT_EQ(Instance(model)->AttachedAnimCount, 0);
    int written = MV1LoadModelFromFileW(Path.c_str());
    ASSERT_GE(written, 0);
    const MV1_BASE_MODEL* read = BaseOf(written);
    ASSERT_EQ(read->AnimSetNum, 1);
    ASSERT_EQ(read->AnimSet[0].AnimNum, 1);
    // Frame numbers belong to a model, so the target is checked by name in the file that was read
    // back and not against the number in the swing's own model.
    EXPECT_EQ(read->AnimSet[0].Anim[0].TargetFrameIndex, Frame(written, "bone"));
    // At time 10 the source's key moves the frame up by 3.
    int slot = MV1AttachAnimSet(written, 0);
    ASSERT_GE(slot, 0);
    MV1_INST_MODEL* instance = Instance(written);
    MV1_ApplyAttachedAnimTime(instance, slot, instance->AttachedAnimSlots[slot].Anim, 10.0f);
    UpdateFrames(instance);
    EXPECT_NEAR(FrameWorld(instance, Frame(written, "bone")).m[3][1], 3.0, 1e-4);
    // A separate code from the -1 for a bad handle or path, so a caller can tell a frame that does
    // not match from wrong arguments.
    EXPECT_EQ(MV1WriteXFileW(model, Path.c_str(), 3, stray, 1), -2);
    EXPECT_EQ(Instance(model)->AttachedAnimCount, 0);
}

TEST_F(XWrite, FlagsChooseTheBlocksAndNamesAreMadeSafe)
{
    // The colon in the frame name and the missing material name are deliberate: a name is cleaned
    // to Leg_1 in the written file, and a nameless material gets Material_000, which the mesh's
    // reference has to use as well.
    std::string text = std::string(TEXT_HEADER) +
                       "Frame Leg:1 {\n Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                       "  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } } }\n";
    int model = LoadBytes(Bytes(text), text.size());
    ASSERT_GE(model, 0);
    // With flags of 0 only the frames are written, so the searches for mesh and material must come
    // up empty. With 3, as used below, both blocks are there.
    ASSERT_EQ(MV1WriteXFileW(model, Path.c_str(), 0), 0);
    std::string frames = ReadText(Path);
    EXPECT_NE(frames.find("Frame Leg_1 {\r\n"), std::string::npos);
    EXPECT_EQ(frames.find("Mesh {"), std::string::npos);
    EXPECT_EQ(frames.find("Material"), std::string::npos);
    ASSERT_EQ(MV1WriteXFileW(model, Path.c_str(), 3), 0);
    std::string all = ReadText(Path);
    EXPECT_NE(all.find("Material Material_000 {\r\n"), std::string::npos);
    EXPECT_NE(all.find("{Material_000}\r\n"), std::string::npos);
    // No animation sets: none written.
    EXPECT_EQ(all.find("AnimationSet"), std::string::npos);
    // No model and no path are both refused with -1, through the wide and the narrow entry in
    // turn.
    EXPECT_EQ(MV1WriteXFileW(-1, Path.c_str(), 3), -1);
    EXPECT_EQ(MV1WriteXFile(model, nullptr, 3), -1);
}
