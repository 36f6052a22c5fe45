// 3D shapes: spheres, capsules, cones, boxes and lists of boxes, each built
// on the CPU as an untextured mesh with normals and drawn through the indexed
// 3D vertex array, filled or as its edges. Owns the box list's work buffers
// (kept between calls, freed at graphics shut-down); the single shapes build
// their mesh in one block per call.
// Calls: HvBaseImagePixel, HvDrawVertexArray, HvGraphics3DDraw, HvGraphicsSoft,
// HvMath, HvMathMatrix; reads the records of HvGraphics, HvGraphicsLight,
// HvGraphicsState.
#include "HvDrawPrimitive.h"

#include "HvMath.h"
#include "HvMemory.h"
#include "Public/HarvoImage.h"
#include "Public/HarvoPrimitive.h"

#include <cstdint>
#include <cstring>

namespace Harvo {

namespace {

const int NO_TEXTURE = -5;
const int LINE_LIST = PRIMITIVE_LINE_LIST;
const int TRIANGLE_LIST = PRIMITIVE_TRIANGLE_LIST;
const int MAX_16BIT_VERTICES = 65536;
const float CORNER_NORMAL = 0.57735026f;
// Beyond this many divisions no mesh fits in memory; the counts are refused before they overflow.
const int MAX_DIVISIONS = 1 << 16;

bool BadDivisions(int divisions)
{
    return divisions < 0 || divisions > MAX_DIVISIONS;
}

// The mesh of one shape in one block: vertices, the ring's sine and cosine, then the indices, 16-bit
// unless there are more vertices than 16 bits can name.
struct SHAPE_MESH {
    void* Block;
    VERTEX_3D_NORMAL* Vertices;
    float* Sine;
    float* Cosine;
    void* Indices;
    int VertexCount;
    int IndexCount;
    int Written;
    bool Wide;

    bool Allocate(int64_t vertices, int ringSize, int64_t indices)
    {
        *this = SHAPE_MESH{};
        if (vertices > INT32_MAX || indices > INT32_MAX) return false;
        Wide = vertices > MAX_16BIT_VERTICES;
        size_t vertexBytes = sizeof(VERTEX_3D_NORMAL) * static_cast<size_t>(vertices);
        size_t tableBytes = sizeof(float) * 2 * static_cast<size_t>(ringSize);
        size_t indexBytes = (Wide ? 4 : 2) * static_cast<size_t>(indices);
        Block = Memory_Alloc(vertexBytes + tableBytes + indexBytes, HV_HERE);
        if (Block == nullptr) return false;
        uint8_t* p = static_cast<uint8_t*>(Block);
        Vertices = reinterpret_cast<VERTEX_3D_NORMAL*>(p);
        Sine = reinterpret_cast<float*>(p + vertexBytes);
        Cosine = Sine + ringSize;
        Indices = p + vertexBytes + tableBytes;
        VertexCount = static_cast<int>(vertices);
        IndexCount = static_cast<int>(indices);
        return true;
    }

    void Add(int index)
    {
        if (Wide) {
            static_cast<uint32_t*>(Indices)[Written++] = static_cast<uint32_t>(index);
        } else {
            static_cast<uint16_t*>(Indices)[Written++] = static_cast<uint16_t>(index);
        }
    }

    void Add(int a, int b) { Add(a), Add(b); }
    void Add(int a, int b, int c) { Add(a), Add(b), Add(c); }

    int Draw(int fill) const
    {
        int type = fill ? TRIANGLE_LIST : LINE_LIST;
        if (Wide) {
            return RenderIndexedPrimitives3DIndex32(Vertices, VertexCount, static_cast<const uint32_t*>(Indices),
                                                    IndexCount, type, NO_TEXTURE, 1);
        }
        return RenderIndexedPrimitives3D(Vertices, VertexCount, static_cast<const uint16_t*>(Indices), IndexCount,
                                         type, NO_TEXTURE, 1);
    }
};

// The two vertex colours of a single shape.
struct SHAPE_COLORS {
    COLOR_BGRA8 Diffuse;
    COLOR_BGRA8 Specular;
};

SHAPE_COLORS SplitColors(unsigned int diffuse, unsigned int specular)
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    int r, g, b, sr, sg, sb;
    SplitColorCode(diffuse, &r, &g, &b);
    SplitColorCode(specular, &sr, &sg, &sb);
    uint8_t alpha = static_cast<uint8_t>(d.BlendMode != DRAW_BLEND_NONE ? d.BlendParam : 255);
    return SHAPE_COLORS{COLOR_BGRA8{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), alpha},
                        COLOR_BGRA8{static_cast<uint8_t>(sb), static_cast<uint8_t>(sg), static_cast<uint8_t>(sr), 0}};
}

VERTEX_3D_NORMAL MakeVertex(VEC3 position, VEC3 normal, const SHAPE_COLORS& colors)
{
    VERTEX_3D_NORMAL v = {};
    v.Position = position;
    v.Normal = normal;
    v.Diffuse = colors.Diffuse;
    v.Specular = colors.Specular;
    return v;
}

// The ring angles 2 pi / E x j in float, with their sines and cosines.
void FillRing(SHAPE_MESH& mesh, int ring)
{
    for (int j = 0; j < ring; j++) Math_SinCos(MATH_TWO_PI / ring * j, &mesh.Sine[j], &mesh.Cosine[j]);
}

// Rows of ring vertices from first row to last: the caps on the two poles and two triangles per
// cell between neighbouring rows, wound outwards.
void AddRowTriangles(SHAPE_MESH& mesh, int rows, int ring, int topPole, int bottomPole)
{
    for (int j = 0; j < ring; j++) mesh.Add(j, topPole, (j + 1) % ring);
    for (int k = 0; k + 1 < rows; k++) {
        for (int j = 0; j < ring; j++) {
            int next = (j + 1) % ring;
            mesh.Add(k * ring + j, k * ring + next, (k + 1) * ring + j);
            mesh.Add((k + 1) * ring + j, k * ring + next, (k + 1) * ring + next);
        }
    }
    int last = (rows - 1) * ring;
    for (int j = 0; j < ring; j++) mesh.Add(last + (j + 1) % ring, bottomPole, last + j);
}

// The meridians from pole to pole, then each row's ring.
void AddRowEdges(SHAPE_MESH& mesh, int rows, int ring, int topPole, int bottomPole)
{
    for (int j = 0; j < ring; j++) {
        mesh.Add(topPole, j);
        for (int k = 0; k + 1 < rows; k++) mesh.Add(k * ring + j, (k + 1) * ring + j);
        mesh.Add((rows - 1) * ring + j, bottomPole);
    }
    for (int k = 0; k < rows; k++) {
        for (int j = 0; j < ring; j++) mesh.Add(k * ring + j, k * ring + (j + 1) % ring);
    }
}

// Runs draw(first, second) inside the large-coordinate bracket when that mode is on: first is the
// shape's first point and second its other one, both re-based onto first.
template <typename DRAW>
void InLargeBracket(VEC3D first, VEC3D second, DRAW draw)
{
    bool large = GraphicsDrawState.LargeCoordinate3DMode != 0;
    LARGE_3D_POS_DRAW_INFO info;
    if (large) {
        Graphics_BeginLarge3DPosDraw(&info, first);
        second = Vec3SubD(second, first);
        first = VEC3D{0.0, 0.0, 0.0};
    }
    draw(first, second);
    if (large) Graphics_EndLarge3DPosDraw(&info);
}

// Builds the mesh with build(first, second, mesh) and draws it; build answers false when the block
// cannot be had, and nothing is drawn. 0: what the vertex array answers is not passed on; -1 on the
// software renderer, which has no 3D drawing.
template <typename BUILD>
int DrawShape(VEC3D first, VEC3D second, int fill, BUILD build)
{
    if (Graphics_SoftwarePathInUse()) return Graphics_SoftRefuse(SOFT_REFUSAL_3D);
    InLargeBracket(first, second, [&](VEC3D a, VEC3D b) {
        SHAPE_MESH mesh = {};
        if (build(a, b, mesh)) mesh.Draw(fill);
        Memory_Free(mesh.Block);
    });
    return 0;
}

// Box corners in the order the index tables name them.
void CubeCorners(VEC3 a, VEC3 b, VEC3* out)
{
    const VEC3 corners[8] = {{a.x, b.y, b.z}, {b.x, b.y, b.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                             {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, a.y, a.z}, {a.x, a.y, a.z}};
    std::memcpy(out, corners, sizeof corners);
}

const VEC3 CUBE_CORNER_NORMALS[8] = {
    {-CORNER_NORMAL, CORNER_NORMAL, CORNER_NORMAL},   {CORNER_NORMAL, CORNER_NORMAL, CORNER_NORMAL},
    {CORNER_NORMAL, CORNER_NORMAL, -CORNER_NORMAL},   {-CORNER_NORMAL, CORNER_NORMAL, -CORNER_NORMAL},
    {-CORNER_NORMAL, -CORNER_NORMAL, CORNER_NORMAL},  {CORNER_NORMAL, -CORNER_NORMAL, CORNER_NORMAL},
    {CORNER_NORMAL, -CORNER_NORMAL, -CORNER_NORMAL},  {-CORNER_NORMAL, -CORNER_NORMAL, -CORNER_NORMAL}};
const uint16_t CUBE_CORNER_FILLED[36] = {0, 1, 3, 3, 1, 2, 3, 2, 7, 7, 2, 6, 2, 1, 6, 6, 1, 5,
                                         1, 0, 5, 5, 0, 4, 0, 3, 4, 4, 3, 7, 7, 6, 4, 4, 6, 5};
const uint16_t CUBE_CORNER_EDGES[24] = {0, 1, 1, 2, 2, 3, 3, 0, 0, 4, 1, 5, 2, 6, 3, 7, 4, 5, 5, 6, 6, 7, 7, 4};

// The 24-vertex box: per face its normal and its four corners as indices into CubeCorners.
struct CUBE_FACE {
    VEC3 Normal;
    int Corners[4];
};

const CUBE_FACE CUBE_FACES[6] = {
    {{0, 0, -1}, {3, 2, 7, 6}}, {{0, 0, 1}, {1, 0, 5, 4}}, {{-1, 0, 0}, {0, 3, 4, 7}},
    {{1, 0, 0}, {2, 1, 6, 5}},  {{0, 1, 0}, {0, 1, 3, 2}}, {{0, -1, 0}, {7, 6, 4, 5}}};

bool LitFilledCube(int fill)
{
    return fill == 1 && !LightingState.LightingOff;
}

// Positions (and with normals) of one box into vertices; 8 or 24 of them.
int WriteCube(VEC3 a, VEC3 b, bool faces, VERTEX_3D_NORMAL* vertices, bool normals)
{
    VEC3 corners[8];
    CubeCorners(a, b, corners);
    if (!faces) {
        for (int i = 0; i < 8; i++) {
            vertices[i].Position = corners[i];
            if (normals) vertices[i].Normal = CUBE_CORNER_NORMALS[i];
        }
        return 8;
    }
    for (int f = 0; f < 6; f++) {
        for (int k = 0; k < 4; k++) {
            vertices[f * 4 + k].Position = corners[CUBE_FACES[f].Corners[k]];
            if (normals) vertices[f * 4 + k].Normal = CUBE_FACES[f].Normal;
        }
    }
    return 24;
}

// The index pattern of box slot i: 36 filled indices for either kind, or the 24 edges.
int WriteCubeIndices(bool faces, bool edges, int slot, uint16_t* out)
{
    if (faces) {
        for (int f = 0; f < 6; f++) {
            const int base = slot * 24 + f * 4;
            const int pattern[6] = {0, 1, 2, 3, 2, 1};
            for (int k = 0; k < 6; k++) out[f * 6 + k] = static_cast<uint16_t>(base + pattern[k]);
        }
        return 36;
    }
    const uint16_t* pattern = edges ? CUBE_CORNER_EDGES : CUBE_CORNER_FILLED;
    int count = edges ? 24 : 36;
    for (int k = 0; k < count; k++) out[k] = static_cast<uint16_t>(slot * 8 + pattern[k]);
    return count;
}

// ---- The box list's work buffers: 8-corner and 24-vertex boxes, and the index patterns of
// 8-corner filled, 8-corner edges and 24-vertex filled boxes; capacities in boxes.
enum CUBE_BUFFER {
    CUBE_VERTICES_8,
    CUBE_VERTICES_24,
    CUBE_INDICES_8_FILLED,
    CUBE_INDICES_8_EDGES,
    CUBE_INDICES_24,
    CUBE_BUFFER_COUNT,
};

struct CUBE_WORK_BUFFER {
    void* Block;
    int Capacity;
};

CUBE_WORK_BUFFER CubeBuffers[CUBE_BUFFER_COUNT];

const int CUBE_LIMIT_8 = 8191;
const int CUBE_LIMIT_24 = 2730;

// Grows a buffer to count x 3 / 2 boxes (at most the limit) when it holds fewer than both, writing
// the fixed parts of every slot; false when memory runs out.
bool EnsureCubeBuffer(CUBE_BUFFER which, int count, int limit)
{
    CUBE_WORK_BUFFER& buffer = CubeBuffers[which];
    if (buffer.Capacity >= count || buffer.Capacity >= limit) return true;
    int64_t grown = static_cast<int64_t>(count) * 3 / 2;
    int capacity = grown > limit ? limit : static_cast<int>(grown);
    bool vertices = which == CUBE_VERTICES_8 || which == CUBE_VERTICES_24;
    bool faces = which == CUBE_VERTICES_24 || which == CUBE_INDICES_24;
    size_t perBox = vertices ? sizeof(VERTEX_3D_NORMAL) * (faces ? 24 : 8)
                             : sizeof(uint16_t) * (which == CUBE_INDICES_8_EDGES ? 24 : 36);
    void* block = Memory_Realloc(buffer.Block, perBox * static_cast<size_t>(capacity), HV_HERE);
    if (block == nullptr) return false;
    buffer.Block = block;
    buffer.Capacity = capacity;
    for (int slot = 0; slot < capacity; slot++) {
        if (vertices) {
            VERTEX_3D_NORMAL* v = static_cast<VERTEX_3D_NORMAL*>(block) + slot * (faces ? 24 : 8);
            std::memset(static_cast<void*>(v), 0, perBox);
            WriteCube(VEC3{}, VEC3{}, faces, v, true);
        } else {
            WriteCubeIndices(faces, which == CUBE_INDICES_8_EDGES, slot,
                             static_cast<uint16_t*>(block) + slot * (perBox / sizeof(uint16_t)));
        }
    }
    return true;
}

} // namespace

int RenderSphere3DD(VEC3D center, double radius, int divisions, unsigned int diffuse, unsigned int specular,
                    int fill)
{
    if (BadDivisions(divisions)) return 0;
    SHAPE_COLORS colors = SplitColors(diffuse, specular);
    int ring = divisions + 4, rows = divisions + 1;
    int64_t vertices = static_cast<int64_t>(rows) * ring + 2;
    int64_t indices = fill ? 6LL * ring * rows : 2LL * ring * (2 * rows + 1);
    float r = static_cast<float>(radius);
    return DrawShape(center, center, fill, [&](VEC3D centerD, VEC3D, SHAPE_MESH& mesh) {
        const VEC3 c = Vec3DToVec3(centerD);
        if (!mesh.Allocate(vertices, ring, indices)) return false;
        FillRing(mesh, ring);
        for (int k = 0; k < rows; k++) {
            float s, co;
            Math_SinCos(MATH_HALF_PI - MATH_PI / (rows + 1) * (k + 1), &s, &co);
            for (int j = 0; j < ring; j++) {
                VEC3 n = {co * mesh.Cosine[j], s, co * mesh.Sine[j]};
                mesh.Vertices[k * ring + j] = MakeVertex(Vec3Add(c, Vec3Scale(n, r)), n, colors);
            }
        }
        int top = rows * ring, bottom = top + 1;
        mesh.Vertices[top] = MakeVertex(Vec3Add(c, VEC3{0, r, 0}), VEC3{0, 1, 0}, colors);
        mesh.Vertices[bottom] = MakeVertex(Vec3Sub(c, VEC3{0, r, 0}), VEC3{0, -1, 0}, colors);
        if (fill) {
            AddRowTriangles(mesh, rows, ring, top, bottom);
        } else {
            AddRowEdges(mesh, rows, ring, top, bottom);
        }
        return true;
    });
}

int RenderSphere3D(VEC3 center, float radius, int divisions, unsigned int diffuse, unsigned int specular, int fill)
{
    return RenderSphere3DD(Vec3ToVec3D(center), radius, divisions, diffuse, specular, fill);
}

int RenderCapsule3DD(VEC3D center1, VEC3D center2, double radius, int divisions, unsigned int diffuse,
                     unsigned int specular, int fill)
{
    if (BadDivisions(divisions)) return 0;
    SHAPE_COLORS colors = SplitColors(diffuse, specular);
    int ring = divisions + 4, half = divisions + 2, rows = 2 * half;
    int64_t vertices = static_cast<int64_t>(rows) * ring + 2;
    int64_t indices = fill ? 12LL * ring * half : 2LL * ring * (4 * half + 1);
    float r = static_cast<float>(radius);
    return DrawShape(center1, center2, fill, [&](VEC3D first, VEC3D second, SHAPE_MESH& mesh) {
        VEC3D axis = Vec3SubD(second, first);
        VEC3D x = {1, 0, 0}, y = {0, 1, 0}, z = {0, 0, 1};
        double length = Vec3DotD(axis, axis);
        if (length >= 1e-11) {
            length = Vec3GetLengthD(axis);
            y = Vec3ScaleD(axis, 1.0 / length);
            VEC3D t = Vec3CrossD(VEC3D{1, 0, 0}, y);
            if (Vec3DotD(t, t) < 1e-10) t = Vec3CrossD(VEC3D{0, 0, 1}, y);
            x = Vec3GetNormalizedD(Vec3CrossD(y, t));
            z = Vec3GetNormalizedD(t);
        }
        const VEC3 p1 = Vec3DToVec3(first);
        const VEC3 fx = Vec3DToVec3(x), fy = Vec3DToVec3(y), fz = Vec3DToVec3(z);
        const float l = static_cast<float>(length);
        auto toWorld = [&](VEC3 v, bool position) {
            VEC3 out = Vec3Add(Vec3Add(Vec3Scale(fx, v.x), Vec3Scale(fy, v.y)), Vec3Scale(fz, v.z));
            return position ? Vec3Add(p1, out) : out;
        };
        auto put = [&](int index, VEC3 position, VEC3 normal) {
            mesh.Vertices[index] = MakeVertex(toWorld(position, true), toWorld(normal, false), colors);
        };
        if (!mesh.Allocate(vertices, ring, indices)) return false;
        FillRing(mesh, ring);
        for (int k = 0; k < half; k++) {
            float s, co;
            Math_SinCos(MATH_HALF_PI - MATH_HALF_PI / half * (k + 1), &s, &co);
            for (int j = 0; j < ring; j++) {
                float nx = co * mesh.Cosine[j], nz = co * mesh.Sine[j];
                put(k * ring + j, VEC3{r * nx, r * s + l, r * nz}, VEC3{nx, s, nz});
                put(half * ring + (half - 1 - k) * ring + j, VEC3{r * nx, -r * s, r * nz}, VEC3{nx, -s, nz});
            }
        }
        int top = rows * ring, bottom = top + 1;
        put(top, VEC3{0, r + l, 0}, VEC3{0, 1, 0});
        put(bottom, VEC3{0, -r, 0}, VEC3{0, -1, 0});
        if (fill) {
            AddRowTriangles(mesh, rows, ring, top, bottom);
        } else {
            AddRowEdges(mesh, rows, ring, top, bottom);
        }
        return true;
    });
}

int RenderCapsule3D(VEC3 center1, VEC3 center2, float radius, int divisions, unsigned int diffuse,
                    unsigned int specular, int fill)
{
    return RenderCapsule3DD(Vec3ToVec3D(center1), Vec3ToVec3D(center2), radius, divisions, diffuse, specular, fill);
}

// A cone whose apex and base centre are closer than the square root of 1e-7 has no axis: nothing.
int RenderCone3DD(VEC3D apex, VEC3D baseCenter, double radius, int divisions, unsigned int diffuse,
                  unsigned int specular, int fill)
{
    VEC3D height = Vec3SubD(apex, baseCenter);
    if (BadDivisions(divisions) || Vec3DotD(height, height) < 1e-7) return 0;
    SHAPE_COLORS colors = SplitColors(diffuse, specular);
    int ring = divisions + 4;
    int64_t indices = fill ? 6LL * ring - 6 : 4LL * ring;
    float r = static_cast<float>(radius);
    return DrawShape(apex, baseCenter, fill, [&](VEC3D apexD, VEC3D baseD, SHAPE_MESH& mesh) {
        const VEC3 top = Vec3DToVec3(apexD), base = Vec3DToVec3(baseD);
        VEC3D axis = Vec3SubD(apexD, baseD);
        double h = Vec3GetLengthD(axis);
        VEC3D z = Vec3ScaleD(axis, 1.0 / h);
        VEC3D t = Vec3CrossD(VEC3D{1, 0, 0}, z);
        if (Vec3DotD(t, t) < 1e-9) t = Vec3CrossD(VEC3D{0, 0, 1}, z);
        MAT4 frame = Mat4GetFromAxes(Vec3DToVec3(Vec3GetNormalizedD(Vec3CrossD(t, z))),
                                     Vec3DToVec3(Vec3GetNormalizedD(t)), Vec3DToVec3(z), base);
        VEC3 slant = Vec3DToVec3(Vec3GetNormalizedD(VEC3D{h, radius, 0}));
        VEC3 baseNormal = Vec3TransformNoTranslation(VEC3{0, 0, -1}, frame);
        if (!mesh.Allocate(3LL * ring, ring, indices)) return false;
        FillRing(mesh, ring);
        for (int j = 0; j < ring; j++) {
            float sj = mesh.Sine[j], cj = mesh.Cosine[j];
            VEC3 rim = Vec3Transform(VEC3{r * sj, r * cj, 0}, frame);
            VEC3 side = Vec3TransformNoTranslation(VEC3{slant.x * sj, slant.x * cj, slant.y}, frame);
            mesh.Vertices[j] = MakeVertex(rim, side, colors);
            mesh.Vertices[ring + j] = MakeVertex(top, side, colors);
            mesh.Vertices[2 * ring + j] = MakeVertex(rim, baseNormal, colors);
        }
        if (!fill) {
            for (int j = 0; j < ring; j++) mesh.Add(j, ring + j);
            for (int j = 0; j < ring; j++) mesh.Add(2 * ring + j, 2 * ring + (j + 1) % ring);
            return true;
        }
        for (int j = 0; j < ring; j++) mesh.Add(j, ring + j, (j + 1) % ring);
        // The base zig-zags in from both ends of the rim.
        int b = 2 * ring, low = 1, high = ring - 1;
        mesh.Add(b, b + 1, b + ring - 1);
        for (int written = 1; written < ring - 2; written++) {
            if (written % 2 == 1) {
                mesh.Add(b + high, b + low, b + low + 1);
                low++;
            } else {
                mesh.Add(b + high, b + low, b + high - 1);
                high--;
            }
        }
        return true;
    });
}

int RenderCone3D(VEC3 apex, VEC3 baseCenter, float radius, int divisions, unsigned int diffuse,
                 unsigned int specular, int fill)
{
    return RenderCone3DD(Vec3ToVec3D(apex), Vec3ToVec3D(baseCenter), radius, divisions, diffuse, specular, fill);
}

// Fill 1 fills; any other value draws the twelve edges. The normals assume corner1 is the smaller
// one on every axis.
int RenderCube3DD(VEC3D corner1, VEC3D corner2, unsigned int diffuse, unsigned int specular, int fill)
{
    if (Graphics_SoftwarePathInUse()) return Graphics_SoftRefuse(SOFT_REFUSAL_3D);
    SHAPE_COLORS colors = SplitColors(diffuse, specular);
    bool faces = LitFilledCube(fill);
    bool filled = fill == 1;
    InLargeBracket(corner1, corner2, [&](VEC3D a, VEC3D b) {
        VERTEX_3D_NORMAL vertices[24];
        for (VERTEX_3D_NORMAL& v : vertices) v = MakeVertex(VEC3{}, VEC3{}, colors);
        uint16_t indices[36];
        int count = WriteCube(Vec3DToVec3(a), Vec3DToVec3(b), faces, vertices, true);
        int indexCount = WriteCubeIndices(faces, !filled, 0, indices);
        RenderIndexedPrimitives3D(vertices, count, indices, indexCount, filled ? TRIANGLE_LIST : LINE_LIST,
                                  NO_TEXTURE, 1);
    });
    return 0;
}

int RenderCube3D(VEC3 corner1, VEC3 corner2, unsigned int diffuse, unsigned int specular, int fill)
{
    return RenderCube3DD(Vec3ToVec3D(corner1), Vec3ToVec3D(corner2), diffuse, specular, fill);
}

int RenderCubeList3D(const CUBE_LIST_ENTRY* entries, int count, int fill)
{
    if (count > 0 && entries == nullptr) return -1;
    if (Graphics_SoftwarePathInUse()) return Graphics_SoftRefuse(SOFT_REFUSAL_3D);
    if (count <= 0) return 0;
    bool faces = LitFilledCube(fill);
    bool filled = fill == 1;
    int limit = faces ? CUBE_LIMIT_24 : CUBE_LIMIT_8;
    CUBE_BUFFER vertexBuffer = faces ? CUBE_VERTICES_24 : CUBE_VERTICES_8;
    CUBE_BUFFER indexBuffer = faces ? CUBE_INDICES_24 : filled ? CUBE_INDICES_8_FILLED : CUBE_INDICES_8_EDGES;
    if (!EnsureCubeBuffer(vertexBuffer, count, limit) || !EnsureCubeBuffer(indexBuffer, count, limit)) return 0;
    int perBox = faces ? 24 : 8, indicesPerBox = filled ? 36 : 24;
    VERTEX_3D_NORMAL* vertices = static_cast<VERTEX_3D_NORMAL*>(CubeBuffers[vertexBuffer].Block);
    const uint16_t* indices = static_cast<const uint16_t*>(CubeBuffers[indexBuffer].Block);
    auto drawBatch = [&](int boxes) {
        if (boxes == 0) return;
        RenderIndexedPrimitives3D(vertices, boxes * perBox, indices, boxes * indicesPerBox,
                                  filled ? TRIANGLE_LIST : LINE_LIST, NO_TEXTURE, 1);
    };
    int slot = 0;
    for (int i = 0; i < count; i++) {
        const CUBE_LIST_ENTRY& e = entries[i];
        VERTEX_3D_NORMAL* box = vertices + slot * perBox;
        WriteCube(VEC3{e.X1, e.Y1, e.Z1}, VEC3{e.X2, e.Y2, e.Z2}, faces, box, false);
        for (int k = 0; k < perBox; k++) {
            box[k].Diffuse = e.Diffuse;
            box[k].Specular = e.Specular;
        }
        if (++slot < limit) continue;
        drawBatch(slot);
        slot = 0;
    }
    drawBatch(slot);
    return 0;
}

void Graphics_ReleaseShapeWorkBuffers()
{
    for (CUBE_WORK_BUFFER& buffer : CubeBuffers) {
        Memory_Free(buffer.Block);
        buffer = CUBE_WORK_BUFFER{};
    }
}

} // namespace Harvo
