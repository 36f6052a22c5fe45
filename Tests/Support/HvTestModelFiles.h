// Writers of small model and motion files for the loader tests: the records
// of each format as plain structs, written byte by byte in the file's own
// little-endian layout, so that a test can build exactly the file it needs
// and compare what loads with what it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace HarvoTest {

// Little-endian bytes, appended.
struct ByteWriter {
    std::vector<uint8_t> Bytes;
    void U8(uint32_t v) { Bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v);
    void U32(uint32_t v);
    void F32(float v);
    void Floats(const float* v, int n);
    // A fixed-size field: the text's bytes, cut or zero-padded to size.
    void Field(const std::string& text, size_t size);
    void Raw(const void* data, size_t size);
};

// ---- PMD 1.0.

struct PmdVertex {
    float Position[3];
    float Normal[3];
    float UV[2];
    uint16_t Bone[2];
    uint8_t Weight; // percent of bone 0
    uint8_t NoOutline;
};

struct PmdMaterial {
    float Diffuse[4];
    float Power;
    float Specular[3];
    float Ambient[3];
    uint8_t Toon; // 255: none
    uint8_t Outline;
    uint32_t IndexCount;
    std::string Texture; // the 20-byte texture field
};

struct PmdBone {
    std::string Name; // code page 932 bytes
    uint16_t Parent;  // 0xFFFF: none
    uint8_t Type;
    float Position[3];
};

struct PmdIK {
    uint16_t Bone;
    uint16_t Target;
    uint16_t Iterations;
    float Weight;
    std::vector<uint16_t> Chain;
};

struct PmdMorphVertex {
    uint32_t Index;
    float Position[3];
};

struct PmdMorph {
    std::string Name;
    std::vector<PmdMorphVertex> Vertices; // the first morph is the base
};

struct PmdBody {
    std::string Name;
    uint16_t Bone;
    uint8_t Group;
    uint16_t Mask;
    uint8_t Shape;
    float Size[3];
    float Position[3];
    float Rotation[3];
    float Mass, LinearDamping, AngularDamping, Restitution, Friction;
    uint8_t Type;
};

struct PmdJoint {
    std::string Name;
    uint32_t BodyA, BodyB;
    float Values[24]; // position, rotation, limits (4), springs (2): 3 floats each
};

struct PmdFile {
    float Version = 1.0f;
    std::vector<PmdVertex> Vertices;
    std::vector<uint16_t> Indices;
    std::vector<PmdMaterial> Materials;
    std::vector<PmdBone> Bones;
    std::vector<PmdIK> IKs;
    std::vector<PmdMorph> Morphs;
    uint32_t Groups = 0;
    bool Optional = true; // bone display list, English names, toon names, physics
    std::vector<std::string> ToonNames; // up to 10
    std::vector<PmdBody> Bodies;
    std::vector<PmdJoint> Joints;
};

std::vector<uint8_t> WritePmd(const PmdFile& file);
// A quad of two triangles over two materials, three bones (the knee listed before its parent, the centre bone),
// one IK entry, a base morph on vertex 3 (which only the second triangle uses) and one
// morph, two rigid bodies and a joint.
PmdFile SamplePmd();

// ---- PMX 2.0.

struct PmxVertex {
    float Position[3];
    float Normal[3];
    float UV[2];
    float AddUV[4][4];
    uint8_t WeightType; // 0 BDEF1, 1 BDEF2, 2 BDEF4, 3 SDEF
    int32_t Bone[4];
    float Weight[4];
    float Edge;
};

struct PmxMaterial {
    std::wstring Name, EnglishName;
    float Diffuse[4];
    float Specular[3];
    float Power;
    float Ambient[3];
    uint8_t Flags;
    float Edge[4];
    float EdgeSize;
    int32_t Texture, Sphere;
    uint8_t SphereMode;
    uint8_t SharedToon;
    int32_t Toon;
    uint32_t IndexCount;
};

struct PmxLink {
    int32_t Bone;
    bool Limited;
    float Lower[3], Upper[3];
};

struct PmxBone {
    std::wstring Name, EnglishName;
    float Position[3];
    int32_t Parent;
    uint16_t Flags;
    int32_t Target = 0; // IK block, with flag 0x20
    int32_t Loops = 0;
    float Limit = 0;
    std::vector<PmxLink> Links;
    int32_t GrantParent = -2; // with flag 0x100 or 0x200; -2: the parent
    float GrantRate = 0.5f;
};

struct PmxMorph {
    std::wstring Name;
    uint8_t Type; // 1 vertex; 2 bone offsets are written as zeroes
    std::vector<std::pair<uint32_t, std::vector<float>>> Offsets;
};

struct PmxBody {
    std::wstring Name;
    int32_t Bone;
    uint8_t Group;
    uint16_t Mask;
    uint8_t Shape;
    float Size[3], Position[3], Rotation[3];
    float Mass, Move, Rotate, Repulsion, Friction;
    uint8_t Type;
};

struct PmxJoint {
    std::wstring Name;
    int32_t BodyA, BodyB;
    float Values[24];
};

struct PmxFile {
    float Version = 2.0f;
    uint8_t Globals = 8;
    uint8_t Encoding = 0; // 0 UTF-16LE, 1 UTF-8
    uint8_t AddUV = 0;
    uint8_t IndexSize[6] = {2, 1, 1, 2, 1, 1}; // vertex, texture, material, bone, morph, rigid body
    std::vector<PmxVertex> Vertices;
    std::vector<uint32_t> Indices;
    std::vector<std::wstring> Textures;
    std::vector<PmxMaterial> Materials;
    std::vector<PmxBone> Bones;
    std::vector<PmxMorph> Morphs;
    std::vector<PmxBody> Bodies;
    std::vector<PmxJoint> Joints;
    uint32_t EmptyFrameElements = 0; // display-frame elements of kind 2, which carry nothing
};

std::vector<uint8_t> WritePmx(const PmxFile& file);
// Two triangles over two materials (one shared toon, one texture-table toon), three bones (the knee listed
// before its parent, an IK bone over it), a vertex morph on vertex 3 and a bone morph, two rigid bodies, a joint.
PmxFile SamplePmx();

// ---- VMD motions.

struct VmdBoneKey {
    std::string Name;
    uint32_t Frame;
    float Position[3];
    float Rotation[4];
    uint8_t Curve[4][4]; // per curve x1, y1, x2, y2
    bool PhysicsOff;
};

struct VmdMorphKey {
    std::string Name;
    uint32_t Frame;
    float Weight;
};

struct VmdCameraKey {
    uint32_t Frame;
    float Distance;
    float Position[3];
    float Rotation[3];
    uint8_t Curve[6][4]; // per curve x1, x2, y1, y2, as the file keeps them
    uint32_t ViewAngle;
    uint8_t Perspective;
};

struct VmdFile {
    std::string Header = "Vocaloid Motion Data 0002";
    std::vector<VmdBoneKey> Bones;
    std::vector<VmdMorphKey> Morphs;
    std::vector<VmdCameraKey> Cameras;
};

std::vector<uint8_t> WriteVmd(const VmdFile& file);

// Code page 932 bytes of the bone names the loaders know.
extern const char PMD_CENTER[];
extern const char PMD_LEFT_KNEE[];

} // namespace HarvoTest
