// Writers of small model and motion files for the loader tests.
#include "HvTestModelFiles.h"

#include <cstring>

namespace HarvoTest {

const char PMD_CENTER[] = "\x83\x5A\x83\x93\x83\x5E\x81\x5B";
const char PMD_LEFT_KNEE[] = "\x8D\xB6\x82\xD0\x82\xB4";

void ByteWriter::U16(uint32_t v)
{
    U8(v);
    U8(v >> 8);
}

void ByteWriter::U32(uint32_t v)
{
    U16(v);
    U16(v >> 16);
}

void ByteWriter::F32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
}

void ByteWriter::Floats(const float* v, int n)
{
    for (int i = 0; i < n; i++) F32(v[i]);
}

void ByteWriter::Field(const std::string& text, size_t size)
{
    for (size_t i = 0; i < size; i++) U8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

void ByteWriter::Raw(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    Bytes.insert(Bytes.end(), p, p + size);
}

std::vector<uint8_t> WritePmd(const PmdFile& f)
{
    ByteWriter w;
    w.Raw("Pmd", 3);
    w.F32(f.Version);
    w.Field("model", 20);
    w.Field("comment", 256);
    w.U32(static_cast<uint32_t>(f.Vertices.size()));
    for (const PmdVertex& v : f.Vertices) {
        w.Floats(v.Position, 3);
        w.Floats(v.Normal, 3);
        w.Floats(v.UV, 2);
        w.U16(v.Bone[0]);
        w.U16(v.Bone[1]);
        w.U8(v.Weight);
        w.U8(v.NoOutline);
    }
    w.U32(static_cast<uint32_t>(f.Indices.size()));
    for (uint16_t i : f.Indices) w.U16(i);
    w.U32(static_cast<uint32_t>(f.Materials.size()));
    for (const PmdMaterial& m : f.Materials) {
        w.Floats(m.Diffuse, 4);
        w.F32(m.Power);
        w.Floats(m.Specular, 3);
        w.Floats(m.Ambient, 3);
        w.U8(m.Toon);
        w.U8(m.Outline);
        w.U32(m.IndexCount);
        w.Field(m.Texture, 20);
    }
    w.U16(static_cast<uint32_t>(f.Bones.size()));
    for (const PmdBone& b : f.Bones) {
        w.Field(b.Name, 20);
        w.U16(b.Parent);
        w.U16(0);
        w.U8(b.Type);
        w.U16(0);
        w.Floats(b.Position, 3);
    }
    w.U16(static_cast<uint32_t>(f.IKs.size()));
    for (const PmdIK& k : f.IKs) {
        w.U16(k.Bone);
        w.U16(k.Target);
        w.U8(static_cast<uint32_t>(k.Chain.size()));
        w.U16(k.Iterations);
        w.F32(k.Weight);
        for (uint16_t c : k.Chain) w.U16(c);
    }
    w.U16(static_cast<uint32_t>(f.Morphs.size()));
    for (size_t s = 0; s < f.Morphs.size(); s++) {
        w.Field(f.Morphs[s].Name, 20);
        w.U32(static_cast<uint32_t>(f.Morphs[s].Vertices.size()));
        w.U8(s == 0 ? 0 : 1);
        for (const PmdMorphVertex& v : f.Morphs[s].Vertices) {
            w.U32(v.Index);
            w.Floats(v.Position, 3);
        }
    }
    w.U8(0);
    w.U8(f.Groups);
    for (uint32_t g = 0; g < f.Groups; g++) w.Field("group", 50);
    if (!f.Optional) return w.Bytes;
    w.U32(0);
    w.U8(1);
    w.Field("english", 20 + 256);
    for (size_t i = 0; i < f.Bones.size(); i++) w.Field("bone", 20);
    for (size_t i = 1; i < f.Morphs.size(); i++) w.Field("morph", 20);
    for (uint32_t g = 0; g < f.Groups; g++) w.Field("group", 50);
    for (int t = 0; t < 10; t++) w.Field(t < static_cast<int>(f.ToonNames.size()) ? f.ToonNames[t] : "", 100);
    w.U32(static_cast<uint32_t>(f.Bodies.size()));
    for (const PmdBody& b : f.Bodies) {
        w.Field(b.Name, 20);
        w.U16(b.Bone);
        w.U8(b.Group);
        w.U16(b.Mask);
        w.U8(b.Shape);
        w.Floats(b.Size, 3);
        w.Floats(b.Position, 3);
        w.Floats(b.Rotation, 3);
        const float rest[5] = {b.Mass, b.LinearDamping, b.AngularDamping, b.Restitution, b.Friction};
        w.Floats(rest, 5);
        w.U8(b.Type);
    }
    w.U32(static_cast<uint32_t>(f.Joints.size()));
    for (const PmdJoint& j : f.Joints) {
        w.Field(j.Name, 20);
        w.U32(j.BodyA);
        w.U32(j.BodyB);
        w.Floats(j.Values, 24);
    }
    return w.Bytes;
}

namespace {

void PmxText(ByteWriter& w, const PmxFile& f, const std::wstring& text)
{
    std::vector<uint8_t> bytes;
    for (wchar_t c : text) {
        uint32_t u = static_cast<uint16_t>(c);
        if (f.Encoding == 0) {
            bytes.push_back(static_cast<uint8_t>(u));
            bytes.push_back(static_cast<uint8_t>(u >> 8));
        } else if (u < 0x80) {
            bytes.push_back(static_cast<uint8_t>(u));
        } else if (u < 0x800) {
            bytes.push_back(static_cast<uint8_t>(0xC0 | (u >> 6)));
            bytes.push_back(static_cast<uint8_t>(0x80 | (u & 0x3F)));
        } else {
            bytes.push_back(static_cast<uint8_t>(0xE0 | (u >> 12)));
            bytes.push_back(static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F)));
            bytes.push_back(static_cast<uint8_t>(0x80 | (u & 0x3F)));
        }
    }
    w.U32(static_cast<uint32_t>(bytes.size()));
    w.Raw(bytes.data(), bytes.size());
}

void PmxIndex(ByteWriter& w, int size, int32_t value)
{
    if (size == 1) w.U8(static_cast<uint32_t>(value));
    else if (size == 2) w.U16(static_cast<uint32_t>(value));
    else w.U32(static_cast<uint32_t>(value));
}

} // namespace

std::vector<uint8_t> WritePmx(const PmxFile& f)
{
    ByteWriter w;
    // Material morphs are not written, so the material index width is only stored.
    const int vertex = f.IndexSize[0], texture = f.IndexSize[1], bone = f.IndexSize[3], morph = f.IndexSize[4],
              body = f.IndexSize[5];
    w.Raw("PMX ", 4);
    w.F32(f.Version);
    w.U8(f.Globals);
    w.U8(f.Encoding);
    w.U8(f.AddUV);
    for (int i = 0; i < 6; i++) w.U8(f.IndexSize[i]);
    for (int i = 8; i < f.Globals; i++) w.U8(0);
    for (const wchar_t* info : {L"model", L"", L"comment", L""}) PmxText(w, f, info);
    w.U32(static_cast<uint32_t>(f.Vertices.size()));
    for (const PmxVertex& v : f.Vertices) {
        w.Floats(v.Position, 3);
        w.Floats(v.Normal, 3);
        w.Floats(v.UV, 2);
        for (int k = 0; k < f.AddUV; k++) w.Floats(v.AddUV[k], 4);
        w.U8(v.WeightType);
        int bones = v.WeightType == 0 ? 1 : (v.WeightType == 2 ? 4 : (v.WeightType <= 3 ? 2 : 0));
        for (int k = 0; k < bones; k++) PmxIndex(w, bone, v.Bone[k]);
        if (v.WeightType == 1 || v.WeightType == 3) w.F32(v.Weight[0]);
        if (v.WeightType == 2) w.Floats(v.Weight, 4);
        if (v.WeightType == 3) {
            const float sdef[9] = {};
            w.Floats(sdef, 9);
        }
        w.F32(v.Edge);
    }
    w.U32(static_cast<uint32_t>(f.Indices.size()));
    for (uint32_t i : f.Indices) PmxIndex(w, vertex, static_cast<int32_t>(i));
    w.U32(static_cast<uint32_t>(f.Textures.size()));
    for (const std::wstring& t : f.Textures) PmxText(w, f, t);
    w.U32(static_cast<uint32_t>(f.Materials.size()));
    for (const PmxMaterial& m : f.Materials) {
        PmxText(w, f, m.Name);
        PmxText(w, f, m.EnglishName);
        w.Floats(m.Diffuse, 4);
        w.Floats(m.Specular, 3);
        w.F32(m.Power);
        w.Floats(m.Ambient, 3);
        w.U8(m.Flags);
        w.Floats(m.Edge, 4);
        w.F32(m.EdgeSize);
        PmxIndex(w, texture, m.Texture);
        PmxIndex(w, texture, m.Sphere);
        w.U8(m.SphereMode);
        w.U8(m.SharedToon);
        if (m.SharedToon != 0) w.U8(static_cast<uint32_t>(m.Toon));
        else PmxIndex(w, texture, m.Toon);
        PmxText(w, f, L"memo");
        w.U32(m.IndexCount);
    }
    w.U32(static_cast<uint32_t>(f.Bones.size()));
    for (const PmxBone& b : f.Bones) {
        PmxText(w, f, b.Name);
        PmxText(w, f, b.EnglishName);
        w.Floats(b.Position, 3);
        PmxIndex(w, bone, b.Parent);
        w.U32(0);
        w.U16(b.Flags);
        const float zero[6] = {};
        if (b.Flags & 0x1) PmxIndex(w, bone, -1);
        else w.Floats(zero, 3);
        if (b.Flags & 0x300) {
            PmxIndex(w, bone, b.GrantParent == -2 ? b.Parent : b.GrantParent);
            w.F32(b.GrantRate);
        }
        if (b.Flags & 0x400) w.Floats(zero, 3);
        if (b.Flags & 0x800) w.Floats(zero, 6);
        if (b.Flags & 0x2000) w.U32(0);
        if (!(b.Flags & 0x20)) continue;
        PmxIndex(w, bone, b.Target);
        w.U32(static_cast<uint32_t>(b.Loops));
        w.F32(b.Limit);
        w.U32(static_cast<uint32_t>(b.Links.size()));
        for (const PmxLink& k : b.Links) {
            PmxIndex(w, bone, k.Bone);
            w.U8(k.Limited ? 1 : 0);
            if (!k.Limited) continue;
            w.Floats(k.Lower, 3);
            w.Floats(k.Upper, 3);
        }
    }
    w.U32(static_cast<uint32_t>(f.Morphs.size()));
    for (const PmxMorph& m : f.Morphs) {
        PmxText(w, f, m.Name);
        PmxText(w, f, L"");
        w.U8(1);
        w.U8(m.Type);
        w.U32(static_cast<uint32_t>(m.Offsets.size()));
        for (const auto& o : m.Offsets) {
            PmxIndex(w, m.Type == 1 ? vertex : bone, static_cast<int32_t>(o.first));
            std::vector<float> values = o.second;
            values.resize(m.Type == 1 ? 3 : 7);
            w.Floats(values.data(), static_cast<int>(values.size()));
        }
    }
    // One display frame naming bone 0 and morph 0, then the elements that name nothing.
    w.U32(1);
    PmxText(w, f, L"Root");
    PmxText(w, f, L"");
    w.U8(1);
    w.U32(2 + f.EmptyFrameElements);
    w.U8(0);
    PmxIndex(w, bone, 0);
    w.U8(1);
    PmxIndex(w, morph, 0);
    for (uint32_t e = 0; e < f.EmptyFrameElements; e++) w.U8(2);
    w.U32(static_cast<uint32_t>(f.Bodies.size()));
    for (const PmxBody& b : f.Bodies) {
        PmxText(w, f, b.Name);
        PmxText(w, f, L"");
        PmxIndex(w, bone, b.Bone);
        w.U8(b.Group);
        w.U16(b.Mask);
        w.U8(b.Shape);
        w.Floats(b.Size, 3);
        w.Floats(b.Position, 3);
        w.Floats(b.Rotation, 3);
        const float rest[5] = {b.Mass, b.Move, b.Rotate, b.Repulsion, b.Friction};
        w.Floats(rest, 5);
        w.U8(b.Type);
    }
    w.U32(static_cast<uint32_t>(f.Joints.size()));
    for (const PmxJoint& j : f.Joints) {
        PmxText(w, f, j.Name);
        PmxText(w, f, L"");
        w.U8(0);
        PmxIndex(w, body, j.BodyA);
        PmxIndex(w, body, j.BodyB);
        w.Floats(j.Values, 24);
    }
    return w.Bytes;
}

PmxFile SamplePmx()
{
    PmxFile f;
    // Bone 0 the knee (child of bone 2, listed first), bone 1 the centre at the root, bone 2 a leg under it.
    PmxVertex v0 = {{0, 0, 0}, {0, 0, -1}, {0, 1}, {}, 0, {1, -1, -1, -1}, {1, 0, 0, 0}, 1.0f};
    PmxVertex v1 = {{1, 0, 0}, {0, 0, -1}, {1, 1}, {}, 1, {1, 2, -1, -1}, {0.25f, 0.75f, 0, 0}, 0.5f};
    PmxVertex v2 = {{1, 1, 0}, {0, 0, -1}, {1, 0}, {}, 2, {0, 2, 0, 1}, {0.25f, 0.25f, 0.25f, 0.25f}, 1.0f};
    PmxVertex v3 = {{0, 1, 0}, {0, 0, -1}, {0, 0}, {}, 3, {0, 2, -1, -1}, {0.5f, 0.5f, 0, 0}, 0.0f};
    f.Vertices = {v0, v1, v2, v3};
    f.Indices = {0, 1, 2, 0, 2, 3};
    f.Textures = {L"skin.png", L"toon.bmp", L"shine.sph"};
    f.Materials = {
        {L"\u808c", L"skin", {0.8f, 0.6f, 0.4f, 1}, {0.1f, 0.2f, 0.3f}, 5, {0.3f, 0.2f, 0.1f}, 0x11, {1, 0, 0, 1}, 2.0f,
         0, 2, 1, 1, 4, 3},
        {L"", L"", {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0}, 2, {0.5f, 0.5f, 0.5f}, 0, {0, 0, 1, 1}, 1.0f, -1, 2, 0, 0, 1, 3},
    };
    PmxBone knee = {L"\u5de6\u3072\u3056", L"knee", {1, 1, 0}, 2, 0x1B, 0, 0, 0, {}};
    PmxBone center = {L"\u30bb\u30f3\u30bf\u30fc", L"center", {0, 0.5f, 0}, -1, 0x1E, 0, 0, 0, {}};
    PmxBone leg = {L"", L"leg", {1, 0, 0}, 1, 0x3B, 0, 40, 0.5f, {{0, true, {-3, 0, 0}, {-0.01f, 0, 0}}}};
    f.Bones = {knee, center, leg};
    f.Morphs = {{L"smile", 1, {{3, {0, 0.5f, 0}}}}, {L"nod", 2, {{1, {0, 0, 0, 0, 0, 0, 1}}}}};
    PmxBody head = {L"head", -1, 1, 0xFFFE, 1, {0.5f, 0.5f, 0.5f}, {0, 1, 0}, {0, 0, 0}, 1, 0.5f, 0.5f, 0, 0.5f, 0};
    PmxBody hair = {L"hair", 0, 2, 0xFFFD, 0, {0.2f, 0, 0}, {1, 1.5f, 0}, {0.1f, 0, 0}, 0.5f, 0.9f, 0.9f, 0, 0.5f, 1};
    f.Bodies = {head, hair};
    PmxJoint joint = {L"neck", 0, 1, {}};
    for (int i = 0; i < 24; i++) joint.Values[i] = 0.1f * static_cast<float>(i);
    joint.Values[21] = 180.0f;
    joint.Values[22] = 90.0f;
    f.Joints = {joint};
    return f;
}

std::vector<uint8_t> WriteVmd(const VmdFile& f)
{
    ByteWriter w;
    w.Field(f.Header, 30);
    w.Field("model", 20);
    w.U32(static_cast<uint32_t>(f.Bones.size()));
    for (const VmdBoneKey& k : f.Bones) {
        w.Field(k.Name, 15);
        w.U32(k.Frame);
        w.Floats(k.Position, 3);
        w.Floats(k.Rotation, 4);
        uint8_t table[64] = {};
        for (int c = 0; c < 4; c++) {
            for (int i = 0; i < 4; i++) table[16 * c + 4 * i] = k.Curve[c][i];
        }
        if (k.PhysicsOff) {
            table[2] = 99;
            table[3] = 15;
        }
        w.Raw(table, sizeof table);
    }
    w.U32(static_cast<uint32_t>(f.Morphs.size()));
    for (const VmdMorphKey& k : f.Morphs) {
        w.Field(k.Name, 15);
        w.U32(k.Frame);
        w.F32(k.Weight);
    }
    w.U32(static_cast<uint32_t>(f.Cameras.size()));
    for (const VmdCameraKey& k : f.Cameras) {
        w.U32(k.Frame);
        w.F32(k.Distance);
        w.Floats(k.Position, 3);
        w.Floats(k.Rotation, 3);
        for (int c = 0; c < 6; c++) w.Raw(k.Curve[c], 4);
        w.U32(k.ViewAngle);
        w.U8(k.Perspective);
    }
    return w.Bytes;
}

PmdFile SamplePmd()
{
    PmdFile f;
    // Bone 0 the knee (child of bone 2, listed first), bone 1 the centre at the root, bone 2 a leg under it.
    f.Vertices = {
        {{0, 0, 0}, {0, 0, -1}, {0, 1}, {1, 1}, 100, 0},
        {{1, 0, 0}, {0, 0, -1}, {1, 1}, {1, 2}, 75, 0},
        {{1, 1, 0}, {0, 0, -1}, {1, 0}, {2, 0}, 40, 1},
        {{0, 1, 0}, {0, 0, -1}, {0, 0}, {0, 0}, 100, 0},
    };
    f.Indices = {0, 1, 2, 0, 2, 3};
    f.Materials = {
        {{0.8f, 0.6f, 0.4f, 1.0f}, 5.0f, {0.1f, 0.2f, 0.3f}, {0.3f, 0.2f, 0.1f}, 1, 1, 3, "skin.bmp*light.spa"},
        {{0.5f, 0.5f, 0.5f, 0.5f}, 2.0f, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 255, 0, 3, "shine.sph"},
    };
    f.Bones = {
        {PMD_LEFT_KNEE, 2, 0, {1, 1, 0}},
        {PMD_CENTER, 0xFFFF, 1, {0, 0.5f, 0}},
        {"leg", 1, 0, {1, 0, 0}},
    };
    f.IKs = {{0, 2, 8, 0.5f, {2}}};
    f.Morphs = {
        {"base", {{3, {0, 1, 0}}}},
        {"smile", {{0, {0, 0.5f, 0}}}},
    };
    f.Groups = 1;
    f.ToonNames = {"toon01.bmp", "toon02.bmp*x"};
    PmdBody head = {"head", 0xFFFF, 1, 0xFFFE, 1, {0.5f, 0.5f, 0.5f}, {0, 1, 0}, {0, 0, 0}, 1, 0.5f, 0.5f, 0, 0.5f, 0};
    PmdBody hair = {"hair", 0, 2, 0xFFFD, 0, {0.2f, 0, 0}, {0, 0.2f, 0}, {0.1f, 0, 0}, 0.5f, 0.9f, 0.9f, 0, 0.5f, 1};
    f.Bodies = {head, hair};
    PmdJoint joint = {"neck", 0, 1, {}};
    for (int i = 0; i < 24; i++) joint.Values[i] = 0.1f * static_cast<float>(i);
    f.Joints = {joint};
    return f;
}

} // namespace HarvoTest
