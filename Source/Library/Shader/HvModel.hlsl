// Model shaders: the model vertex formats (rigid, four- and eight-bone
// skinning, with or without tangents), the lighting of HvLighting.hlsli, the
// toon kinds and the second diffuse layer.
//   VS_KIND 0 per-pixel lighting, 1 shadow-map drawing, 2 lighting off,
//           3 per-vertex lighting (L0-L2 light types), 4 toon outline,
//           5 toon outline into a shadow map.
//   PS_KIND 0 per-pixel lighting (LIGHT_COUNT lights), 1 shadow-map drawing,
//           2 lighting off, 3 per-vertex lighting (K0-K2 light kinds).
// Further axes: SKIN 0-2, BUMP, SHADOW, FOG, ALPHA_TEST; TOON 0 plain, 1 with
// the gradient textures (TOON_D: the diffuse gradient multiplies, TOON_E: the
// specular gradient adds), 2 with the sphere map (SPHERE 1 multiplies, 2
// adds) and lit as on Direct3D 9, its shading from the diffuse gradient; LAYER 0 one diffuse layer, 1-4 the second layer blended by alpha,
// added, multiplied, multiplied twice. VARIANT only numbers table rows that
// share one program. Texture slots: 0 diffuse, 1 normal map, 2 specular map,
// 3 and 4 diffuse and specular gradient, 5 sphere map, 7 second diffuse layer,
// 8-10 shadow maps, 11 the bone matrices (vertex stage).
#include "HvShaderCommon.hlsli"

#ifndef SHADOW
#define SHADOW 0
#endif
#ifndef FOG
#define FOG 0
#endif
#ifndef ALPHA_TEST
#define ALPHA_TEST 0
#endif
#ifndef SKIN
#define SKIN 0
#endif
#ifndef BUMP
#define BUMP 0
#endif
#ifndef TOON
#define TOON 0
#endif
#ifndef LAYER
#define LAYER 0
#endif
#ifndef LIGHT_COUNT
#define LIGHT_COUNT 0
#endif

#include "HvLighting.hlsli"

// ---- Vertex stage ----------------------------------------------------------------

#ifdef VERTEX_STAGE
// The bone matrices, three rows each; the vertex bone indices arrive multiplied by three. A typed
// buffer rather than constants: indexing constants by a vertex value copies the whole array here.
Buffer<float4> BoneRows : register(t11);

struct MODEL_VS_INPUT {
    float3 Position : POSITION0;
    float3 Normal : NORMAL0;
    float4 Diffuse : COLOR0;
    float4 Specular : COLOR1;
    float4 TexCoord0 : TEXCOORD0;
    float4 TexCoord1 : TEXCOORD1;
#if BUMP
    float3 Tangent : TANGENT0;
    float3 Binormal : BINORMAL0;
#endif
#if SKIN >= 1
    uint4 BlendIndices0 : BLENDINDICES0;
    float4 BlendWeight0 : BLENDWEIGHT0;
#endif
#if SKIN >= 2
    uint4 BlendIndices1 : BLENDINDICES1;
    float4 BlendWeight1 : BLENDWEIGHT1;
#endif
};

float3 Rows3(float4 v, float4 r0, float4 r1, float4 r2)
{
    return float3(dot(v, r0), dot(v, r1), dot(v, r2));
}

DEFAULT_VS_OUTPUT VSMain(MODEL_VS_INPUT input)
{
    DEFAULT_VS_OUTPUT o = (DEFAULT_VS_OUTPUT)0;
    // The local-to-world rows: the world matrix, or the blend of the vertex's bones.
#if SKIN == 0
    float4 r0 = World[0], r1 = World[1], r2 = World[2];
#else
    float4 r0 = float4(0.0, 0.0, 0.0, 0.0), r1 = r0, r2 = r0;
#define BLEND_BONE(index, weight) \
    r0 += (weight) * BoneRows.Load((index)); \
    r1 += (weight) * BoneRows.Load((index) + 1); \
    r2 += (weight) * BoneRows.Load((index) + 2);
    BLEND_BONE(input.BlendIndices0.x, input.BlendWeight0.x)
    BLEND_BONE(input.BlendIndices0.y, input.BlendWeight0.y)
    BLEND_BONE(input.BlendIndices0.z, input.BlendWeight0.z)
    BLEND_BONE(input.BlendIndices0.w, input.BlendWeight0.w)
#if SKIN >= 2
    BLEND_BONE(input.BlendIndices1.x, input.BlendWeight1.x)
    BLEND_BONE(input.BlendIndices1.y, input.BlendWeight1.y)
    BLEND_BONE(input.BlendIndices1.z, input.BlendWeight1.z)
    BLEND_BONE(input.BlendIndices1.w, input.BlendWeight1.w)
#endif
#endif
    float3 localPosition = input.Position;
#if VS_KIND >= 4
    localPosition += input.Normal * OutlineWidth.x;
#endif
    float4 world = float4(Rows3(float4(localPosition, 1.0), r0, r1, r2), 1.0);
    float4 view = float4(Rows3(world, View[0], View[1], View[2]), 1.0);
    o.Position = Rows4(view, Projection[0], Projection[1], Projection[2], Projection[3]);
    float4 worldNormal = float4(Rows3(float4(input.Normal, 0.0), r0, r1, r2), 0.0);
    float3 normal = normalize(Rows3(worldNormal, View[0], View[1], View[2]) + 1e-20);
    o = VertexPlaces(o, input.TexCoord0.xy, world, view, normal);
    float4 diffuse = DiffuseFromVertex != 0.0 ? input.Diffuse : MaterialDiffuse;
    float4 specular = SpecularFromVertex != 0.0 ? input.Specular : MaterialSpecular;

#if VS_KIND == 0
    o.Diffuse = diffuse;
    o.Specular = specular;
#if BUMP
    // The tangent frame in view space, in the interpolators per-pixel lighting leaves free.
    float4 tangent = float4(Rows3(float4(input.Tangent, 0.0), r0, r1, r2), 0.0);
    float4 binormal = float4(Rows3(float4(input.Binormal, 0.0), r0, r1, r2), 0.0);
    o.LightDiffuse0 = float4(Rows3(tangent, View[0], View[1], View[2]), 0.0);
    o.LightDiffuse1 = float4(Rows3(binormal, View[0], View[1], View[2]), 0.0);
#endif
#elif VS_KIND == 1 || VS_KIND == 5
    o.Diffuse = diffuse;
    o.TexCoord.w = o.Position.z / max(o.Position.w, 1e-12);
#elif VS_KIND == 3
    o = VertexLighting(o, view.xyz, normal, diffuse, specular);
#else
    // Lighting off and the outline: the material (or vertex) colour as it is.
    o.Diffuse = diffuse;
    o.Specular = float4(0.0, 0.0, 0.0, 0.0);
#endif
    return o;
}
#endif

// ---- Pixel stage -----------------------------------------------------------------

#ifdef PIXEL_STAGE
Texture2D NormalTexture : register(t1);
Texture2D SpecularTexture : register(t2);
Texture2D DiffuseGradTexture : register(t3);
Texture2D SpecularGradTexture : register(t4);
Texture2D SphereTexture : register(t5);
Texture2D SecondTexture : register(t7);
SamplerState NormalSampler : register(s1);
SamplerState SpecularSampler : register(s2);
SamplerState DiffuseGradSampler : register(s3);
SamplerState SpecularGradSampler : register(s4);
SamplerState SphereSampler : register(s5);
SamplerState SecondSampler : register(s7);

// The diffuse texel with the second diffuse layer blended in.
float4 DiffuseTexel(float2 uv)
{
    float4 texel = DrawTexture.Sample(DrawSampler, uv);
#if LAYER != 0
    float4 second = SecondTexture.Sample(SecondSampler, uv);
#if LAYER == 1
    texel.rgb = lerp(texel.rgb, second.rgb, second.a);
#elif LAYER == 2
    texel.rgb = saturate(texel.rgb + second.rgb);
#elif LAYER == 3
    texel.rgb *= second.rgb;
#else
    texel.rgb = saturate(texel.rgb * second.rgb * 2.0);
#endif
#endif
    return texel;
}

// The toon gradients: the lit level picks the diffuse ramp, the highlight level the specular ramp.
void ApplyToonGradients(inout float3 lit, inout float3 highlight)
{
#if TOON == 1
    float level = saturate(max(lit.r, max(lit.g, lit.b)));
    float3 ramp = DiffuseGradTexture.Sample(DiffuseGradSampler, float2(level, 0.5)).rgb;
#if TOON_D
    lit *= ramp;
#else
    lit = ramp * (lit / max(level, 1e-6));
#endif
    float shine = saturate(max(highlight.r, max(highlight.g, highlight.b)));
    float3 shineRamp = SpecularGradTexture.Sample(SpecularGradSampler, float2(shine, 0.5)).rgb;
#if TOON_E
    highlight += shineRamp * shine;
#else
    highlight *= shineRamp;
#endif
#endif
}

float4 ApplySphereMap(float4 color, float3 normal)
{
#if TOON == 2 && SPHERE != 0
    float3 sphere = SphereTexture.Sample(SphereSampler, float2(normal.x * 0.5 + 0.5, 0.5 - normal.y * 0.5)).rgb;
#if SPHERE == 1
    color.rgb *= sphere;
#else
    color.rgb = saturate(color.rgb + sphere);
#endif
#endif
    return color;
}

#if TOON == 2
// Toon kind 2 lights as the toon lighting does on Direct3D 9: the diffuse colour takes the whole of each light's
// diffuse colour and ambient share, and the shading comes from the diffuse ramp, sampled at the sum of N.L times
// each light's attenuation, spot factor and shadow.
struct TOON_TERMS {
    float3 Diffuse;
    float3 Ambient;
    float Level;
};

void AddToonLight(inout TOON_TERMS t, LIGHT_SLOT light, float3 position, float3 normal, float shadow)
{
    t.Diffuse += light.Diffuse;
    t.Ambient += light.Ambient.rgb;
    float3 toLight;
    float factor = LightReach(light.Type.x, light, position, toLight);
    t.Level += shadow * factor * max(dot(normal, toLight), 0.0);
}

// The terms of the lights the variant lights with: LIGHT_COUNT slots per pixel, the slots of K0-K2 per vertex.
TOON_TERMS ToonTerms(float3 position, float3 normal, float3 shadows)
{
    TOON_TERMS t;
    t.Diffuse = float3(0.0, 0.0, 0.0);
    t.Ambient = float3(0.0, 0.0, 0.0);
    t.Level = 0.0;
#if PS_KIND == 3
#if K0 != 0
    AddToonLight(t, Lights[0], position, normal, shadows.x);
#endif
#if K1 != 0
    AddToonLight(t, Lights[1], position, normal, shadows.y);
#endif
#if K2 != 0
    AddToonLight(t, Lights[2], position, normal, shadows.z);
#endif
#else
#if LIGHT_COUNT >= 1
    AddToonLight(t, Lights[0], position, normal, shadows.x);
#endif
#if LIGHT_COUNT >= 2
    AddToonLight(t, Lights[1], position, normal, shadows.y);
#endif
#if LIGHT_COUNT >= 3
    AddToonLight(t, Lights[2], position, normal, shadows.z);
#endif
#if LIGHT_COUNT >= 4
    AddToonLight(t, Lights[3], position, normal, 1.0);
#endif
#if LIGHT_COUNT >= 5
    AddToonLight(t, Lights[4], position, normal, 1.0);
#endif
#if LIGHT_COUNT >= 6
    AddToonLight(t, Lights[5], position, normal, 1.0);
#endif
#endif
    return t;
}
#endif

float4 ModelFinish(float4 color, DEFAULT_VS_OUTPUT input)
{
    color *= FactorColor;
    color.rgb = saturate(color.rgb + DrawColorOffset.rgb);
    // The premultiplied-alpha switch of the model lives in the first padding float.
    if (PixelBasePad0.x != 0.0) color.rgb *= color.a;
    color.rgb = lerp(FogColor.rgb, color.rgb, input.ViewPosition.w);
    if (!AlphaPasses(color.a)) discard;
    return color;
}

float4 PSMain(DEFAULT_VS_OUTPUT input) : SV_TARGET
{
    float2 uv = input.TexCoord.xy;
#if PS_KIND == 1
    float4 texel = DrawTexture.Sample(DrawSampler, uv);
    if (!AlphaPasses(texel.a * input.Diffuse.a)) discard;
    return float4(input.TexCoord.w, 0.0, 0.0, 1.0);
#else
    float4 texel = DiffuseTexel(uv);
    float3 normal = normalize(input.ViewNormal.xyz + 1e-20);
#if PS_KIND == 2
    return ModelFinish(texel * input.Diffuse + float4(input.Specular.rgb, 0.0), input);
#else
    float3 shadows = LightShadows(input);
#if PS_KIND == 3
    float3 lit, highlight;
    ShadowedVertexLights(input, shadows, lit, highlight);
#else
#if BUMP
    float3 bump = NormalTexture.Sample(NormalSampler, uv).xyz * 2.0 - 1.0;
    normal = normalize(bump.x * input.LightDiffuse0.xyz + bump.y * input.LightDiffuse1.xyz + bump.z * normal + 1e-20);
#endif
    float3 lit = AmbientEmissive.rgb;
    float3 highlight = float3(0.0, 0.0, 0.0);
#define MODEL_LIGHT(slot, shadow) \
    { \
        LIGHT_SHARE s = LightShare(Lights[slot].Type.x, Lights[slot], input.ViewPosition.xyz, normal, \
                                   input.Diffuse.rgb, input.Specular.rgb, input.TexCoord.z); \
        lit += (shadow) * s.Diffuse; \
        highlight += (shadow) * s.Specular; \
    }
#if LIGHT_COUNT >= 1
    MODEL_LIGHT(0, shadows.x)
#endif
#if LIGHT_COUNT >= 2
    MODEL_LIGHT(1, shadows.y)
#endif
#if LIGHT_COUNT >= 3
    MODEL_LIGHT(2, shadows.z)
#endif
#if LIGHT_COUNT >= 4
    MODEL_LIGHT(3, 1.0)
#endif
#if LIGHT_COUNT >= 5
    MODEL_LIGHT(4, 1.0)
#endif
#if LIGHT_COUNT >= 6
    MODEL_LIGHT(5, 1.0)
#endif
#endif
    highlight *= SpecularTexture.Sample(SpecularSampler, uv).rgb;
#if TOON == 2
    // The per-vertex variants carry the lit colour: the material's diffuse colour comes from the constants.
#if PS_KIND == 3
    float3 diffuse = MaterialDiffuse.rgb;
#else
    float3 diffuse = input.Diffuse.rgb;
#endif
    TOON_TERMS toon = ToonTerms(input.ViewPosition.xyz, normal, shadows);
    float4 color = float4(saturate(toon.Diffuse * diffuse + toon.Ambient + AmbientEmissive.rgb), input.Diffuse.a) * texel;
    color = ApplySphereMap(color, normal);
    color.rgb *= DiffuseGradTexture.Sample(DiffuseGradSampler, float2(toon.Level, toon.Level)).rgb;
    color.rgb = saturate(color.rgb + highlight);
    return ModelFinish(color, input);
#else
    ApplyToonGradients(lit, highlight);
    float4 color = float4(saturate(lit), input.Diffuse.a) * texel;
    color.rgb = saturate(color.rgb + highlight);
    return ModelFinish(color, input);
#endif
#endif
#endif
}
#endif
