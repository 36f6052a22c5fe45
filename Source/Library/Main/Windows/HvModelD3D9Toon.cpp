// Toon vertex lighting on the CPU for the Direct3D 9 fixed-function path:
// lights each work vertex of a toon list with the back-end's lights and
// material and writes its diffuse and specular colours and the coordinates
// that look up the toon ramps and the sphere map. No state of its own; reads
// the Direct3D 9 back-end's light table and material and the view matrix.
// Calls: HvModelD3D9Vertex; reads the records of HvGraphicsD3D9StateCache,
// ../HvGraphicsTransform.
#include "HvModelD3D9.h"

#include "../HvGraphics.h"

#include <cmath>
#include <cstring>

namespace Harvo {

namespace {

// Lights the work vertices of one triangle list in place. Enabled lights are first gathered into a
// small table on the stack, whose entries point into the back-end's light array and so hold only
// for the call. Each vertex then sums those lights and splits by kind: kind 2 stores a lit colour
// and a separate intensity for the ramp, other kinds store a pure hue and move the brightness into
// the ramp coordinates. Position and normal are read but never written back, so running it again
// does not accumulate.
const int CONE_LIGHTS = 16;

struct TOON_LIGHT {
    const D3DLIGHT9* Light;
    // Phi is the outer cone, beyond which there is no light; Theta is the inner cone of full
    // light.
    float CosHalfPhi;
    float CosHalfTheta;
    VEC3 Ambient; // light ambient times material ambient
};

VEC3 Add(VEC3 a, VEC3 b, float s = 1.0f)
{
    // The scale applies to b alone, so -1 turns the sum into a difference.
    return VEC3{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}

float Dot(VEC3 a, VEC3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

VEC3 Normalized(VEC3 v)
{
    float length = std::sqrt(Dot(v, v));
    // A zero vector comes back unchanged, which avoids a division by zero.
    return length > 0.0f ? VEC3{v.x / length, v.y / length, v.z / length} : v;
}

VEC3 Rgb(const D3DCOLORVALUE& c)
{
    return VEC3{c.r, c.g, c.b};
}

VEC3 Times(VEC3 a, VEC3 b)
{
    return VEC3{a.x * b.x, a.y * b.y, a.z * b.z};
}

// Row vectors: the point (w 1) or the direction (w 0) through the matrix.
VEC3 Transform(VEC3 p, const MAT4& m, float w)
{
    return VEC3{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + w * m.m[3][0],
                p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + w * m.m[3][1],
                p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + w * m.m[3][2]};
}

float Largest(VEC3 v)
{
    float m = v.x > v.y ? v.x : v.y;
    return m > v.z ? m : v.z;
}

int Byte(float value)
{
    // Truncates rather than rounds: 0.5 gives 127.
    int v = static_cast<int>(value * 255.0f);
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

float Clamp254(float v)
{
    // The upper limit lies just under 255, so a later truncation to int yields at most 254.
    return v < 0.0f ? 0.0f : v > 254.9999f ? 254.9999f : v;
}

uint8_t ByteOf(float v)
{
    return static_cast<uint8_t>(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v);
}

// The colour bytes (r, g, b, a) of a D3DCOLOR in memory order b, g, r, a.
void ColorBytes(const uint8_t* bgra, int out[4])
{
    out[0] = bgra[2];
    out[1] = bgra[1];
    out[2] = bgra[0];
    out[3] = bgra[3];
}

void PutColor(uint8_t* at, int r, int g, int b, int a)
{
    // Nothing is clamped here; callers must pass values from 0 to 255 or the cast wraps them.
    at[0] = static_cast<uint8_t>(b);
    at[1] = static_cast<uint8_t>(g);
    at[2] = static_cast<uint8_t>(r);
    at[3] = static_cast<uint8_t>(a);
}

// The enabled lights of the back-end, with their cone cosines worked out once.
int GatherLights(TOON_LIGHT* lights)
{
    const D3D9_FIXED_FUNCTION& f = D3D9State.Fixed;
    VEC3 materialAmbient = Rgb(f.Material.Ambient);
    int n = 0;
    // Disabled lights take no table entry, and gathering stops when the table is full, so a
    // seventeenth enabled light is ignored.
    for (int i = 0; i <= f.MaxEnabledLightIndex && i < D3D9_LIGHT_COUNT && n < CONE_LIGHTS; i++) {
        if (!f.LightEnabled[i]) continue;
        const D3DLIGHT9& light = f.Lights[i];
        // Phi and Theta are full cone angles, so they are halved before comparing with the angle
        // from the axis.
        lights[n] = TOON_LIGHT{&light, std::cos(light.Phi * 0.5f), std::cos(light.Theta * 0.5f),
                               Times(Rgb(light.Ambient), materialAmbient)};
        n++;
    }
    return n;
}

float SpotFactor(const TOON_LIGHT& t, VEC3 towardVertex)
{
    if (t.Light->Type != D3DLIGHT_SPOT) return 1.0f;
    // Both vectors point away from the light. Between the cones the factor rises linearly with the
    // cosine: with limits 0.5 and 0.9, a cosine of 0.7 gives 0.5.
    float c = Dot(Normalized(VEC3{t.Light->Direction.x, t.Light->Direction.y, t.Light->Direction.z}), towardVertex);
    if (c < t.CosHalfPhi) return 0.0f;
    if (c > t.CosHalfTheta) return 1.0f;
    float spread = t.CosHalfTheta - t.CosHalfPhi;
    // Equal cones would divide by zero, so a tiny spread replaces the difference.
    return (c - t.CosHalfPhi) / (std::fabs(spread) < 1e-7f ? 1e-7f : spread);
}

} // namespace

void MV1_D3D9_ColorDivideByMax(float r, float g, float b, float* outR, float* outG, float* outB)
{
    float most = r > g ? r : g;
    most = most > b ? most : b;
    float least = r < g ? r : g;
    least = least < b ? least : b;
    // Black would divide by zero and grey has no hue, so both give white. Otherwise the largest
    // channel becomes 1: (0.5, 0.25, 0) gives (1, 0.5, 0).
    if (r + g + b < 1e-5f || most - least < 1e-5f) {
        *outR = *outG = *outB = 1.0f;
        return;
    }
    *outR = r / most;
    *outG = g / most;
    *outB = b / most;
}

void MV1_D3D9_ComputeToonVertexLighting(MV1_BASE_TRIANGLE_LIST* list, bool normalize, const MAT4* matrix)
{
    MV1_TRIANGLE_LIST_BASE_PF* pf = MV1_ListPlatform(list);
    if (pf->WorkVertices == nullptr) return;
    const MV1_BASE_MESH* mesh = list->Container;
    const MV1_BASE_MATERIAL* material = mesh->Material;
    int kind = material->Type;
    const D3D9_FIXED_FUNCTION& f = D3D9State.Fixed;
    TOON_LIGHT lights[CONE_LIGHTS];
    int lightCount = GatherLights(lights);
    const int materialDiffuse[4] = {Byte(f.Material.Diffuse.r), Byte(f.Material.Diffuse.g), Byte(f.Material.Diffuse.b),
                                    Byte(f.Material.Diffuse.a)};
    const int materialSpecular[4] = {Byte(f.Material.Specular.r), Byte(f.Material.Specular.g),
                                     Byte(f.Material.Specular.b), Byte(f.Material.Specular.a)};
    // Does not depend on lights or distance, so it is worked out once and added after the light
    // loop.
    VEC3 globalTerm = Add(Times(VEC3{f.AmbientColor[0], f.AmbientColor[1], f.AmbientColor[2]}, Rgb(f.Material.Ambient)),
                          Rgb(f.Material.Emissive));
    float power = f.Material.Power;
    const MAT4& view = TransformState.ViewMatrix;
    int stride = MV1_D3D9_WorkVertexStride(list);
    bool sphere = kind == 2 && material->SphereMapTexture >= 0;
    for (int v = 0; v < list->VertexNum; v++) {
        uint8_t* work = static_cast<uint8_t*>(pf->WorkVertices) + static_cast<size_t>(v) * stride;
        VEC3 p, n;
        std::memcpy(&p, work, sizeof p);
        std::memcpy(&n, work + 12, sizeof n);
        // Light positions and directions are compared with these values directly, so after this
        // step the vertex must be in the lights' space.
        if (matrix != nullptr) {
            p = Transform(p, *matrix, 1.0f);
            n = Transform(n, *matrix, 0.0f);
            float length = std::sqrt(Dot(n, n));
            // A normal shorter than about 0.0003 becomes (-1, -1, -1), which has unit length only
            // if normalize is set.
            n = length < std::sqrt(1e-7f) ? VEC3{-1, -1, -1} : VEC3{n.x / length, n.y / length, n.z / length};
        }
        if (normalize) n = Normalized(n);
        VEC3 diffuseSum{0, 0, 0}, ambient{0, 0, 0}, specularSum{0, 0, 0};
        float intensity = 0.0f;
        // The camera sits at the origin of view space, so the negated direction to the vertex
        // points from it to the eye.
        VEC3 eye = Normalized(Transform(p, view, 1.0f));
        eye = VEC3{-eye.x, -eye.y, -eye.z};
        VEC3 nv = Transform(n, view, 0.0f);
        for (int i = 0; i < lightCount; i++) {
            const D3DLIGHT9& light = *lights[i].Light;
            VEC3 l;
            float attenuation = 1.0f;
            if (light.Type == D3DLIGHT_DIRECTIONAL) {
                l = VEC3{light.Direction.x, light.Direction.y, light.Direction.z};
            } else {
                VEC3 toLight = Add(VEC3{light.Position.x, light.Position.y, light.Position.z}, p, -1.0f);
                float r = std::sqrt(Dot(toLight, toLight));
                // Runs from light to vertex, matching a directional light's direction. A vertex
                // exactly at the light gets a zero vector and so no diffuse light.
                l = r > 0.0f ? VEC3{-toLight.x / r, -toLight.y / r, -toLight.z / r} : VEC3{0, 0, 0};
                // With coefficients 1, 0 and 0.25, a distance of 2 gives 1 / (1 + 1) = 0.5.
                attenuation = 1.0f / (light.Attenuation0 + light.Attenuation1 * r + light.Attenuation2 * r * r);
                attenuation *= SpotFactor(lights[i], l);
            }
            float d = -Dot(l, n);
            d = d > 0.0f ? d : 0.0f;
            VEC3 lightDiffuse = Rgb(light.Diffuse);
            if (kind == 2) {
                // The angle and distance go into the intensity alone; the light's colour is summed
                // unweighted, since the ramp lookup applies the shading later.
                intensity += d * attenuation;
                diffuseSum = Add(diffuseSum, lightDiffuse);
                ambient = Add(ambient, lights[i].Ambient);
            } else {
                diffuseSum = Add(diffuseSum, lightDiffuse, d * attenuation);
                // For other kinds this sum also takes in the diffuse light, because its largest
                // channel becomes the ramp coordinate.
                ambient = Add(ambient, Add(lights[i].Ambient, lightDiffuse, d), attenuation);
            }
            VEC3 lv = Transform(l, view, 0.0f);
            // Subtracting the light's direction adds the one toward the light, which makes this
            // the half vector between eye and light.
            VEC3 half = Normalized(Add(eye, lv, -1.0f));
            float cosine = Dot(nv, half);
            // A negative cosine has no real power: it adds nothing. Zero keeps its power (1 at power 0).
            float s = cosine < 0.0f ? 0.0f : std::pow(cosine, power);
            specularSum = Add(specularSum, Rgb(light.Specular), s * attenuation);
        }
        ambient = Add(ambient, globalTerm);
        int diffuseBytes[4], specularBytes[4];
        const MV1_MESH_VERTEX* meshVertex = nullptr;
        int index = list->MeshVertexIndex[v];
        // An index outside the mesh leaves the pointer null, and the material's colours are used
        // below.
        if (index >= 0 && index < mesh->VertexNum) meshVertex = MV1_MeshVertex(mesh, index);
        if (mesh->UseVertexDiffuse && meshVertex != nullptr) {
            ColorBytes(meshVertex->DiffuseColor, diffuseBytes);
        } else {
            std::memcpy(diffuseBytes, materialDiffuse, sizeof diffuseBytes);
        }
        if (mesh->UseVertexSpecularColor && meshVertex != nullptr) {
            ColorBytes(meshVertex->SpecularColor, specularBytes);
        } else {
            std::memcpy(specularBytes, materialSpecular, sizeof specularBytes);
        }
        float* set1 = reinterpret_cast<float*>(work + 48);
        float* set2 = reinterpret_cast<float*>(work + 64);
        if (kind == 2) {
            const float sums[3] = {diffuseSum.x, diffuseSum.y, diffuseSum.z};
            const float ambients[3] = {ambient.x, ambient.y, ambient.z};
            const float speculars[3] = {Clamp254(specularSum.x), Clamp254(specularSum.y), Clamp254(specularSum.z)};
            int c[3], s[3];
            for (int k = 0; k < 3; k++) {
                // A light sum of 1 with colour byte 200 and ambient 0.1 gives 200 + 25.5, stored
                // as 225.
                c[k] = static_cast<int>(Clamp254(sums[k] * diffuseBytes[k] + ambients[k] * 255.0f));
                s[k] = ByteOf(speculars[k] * specularBytes[k]);
            }
            PutColor(work + 24, c[0], c[1], c[2], diffuseBytes[3]);
            PutColor(work + 28, s[0], s[1], s[2], specularBytes[3]);
            // Not limited to 1; the fixed-function stages clamp the ramp's sampler, so larger
            // values read its edge.
            set1[0] = set1[1] = intensity;
            if (sphere) {
                // Maps the view-space normal from -1..1 to 0..1 with V flipped: a normal facing
                // the camera straight on reads the centre, (0.5, 0.5).
                set2[0] = nv.x * 0.5f + 0.5f;
                set2[1] = nv.y * -0.5f + 0.5f;
            }
            continue;
        }
        float hue[3], shine[3];
        MV1_D3D9_ColorDivideByMax(diffuseSum.x, diffuseSum.y, diffuseSum.z, &hue[0], &hue[1], &hue[2]);
        MV1_D3D9_ColorDivideByMax(specularSum.x, specularSum.y, specularSum.z, &shine[0], &shine[1], &shine[2]);
        PutColor(work + 24, ByteOf(hue[0] * diffuseBytes[0]), ByteOf(hue[1] * diffuseBytes[1]),
                 ByteOf(hue[2] * diffuseBytes[2]), diffuseBytes[3]);
        PutColor(work + 28, ByteOf(shine[0] * specularBytes[0]), ByteOf(shine[1] * specularBytes[1]),
                 ByteOf(shine[2] * specularBytes[2]), specularBytes[3]);
        // The brightness removed from the colours by the division above returns here as the lookup
        // position on the two ramps.
        set1[0] = set1[1] = Largest(ambient);
        set2[0] = set2[1] = Largest(specularSum);
    }
}

} // namespace Harvo
