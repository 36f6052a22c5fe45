// Lighting, fog and shadow-map pieces shared by the standard 3D shaders and the
// model shaders: the stage interface both write and read, one light's share at
// a view-space point, the vertex-stage constants with fog and the per-vertex
// lighting (light types L0-L2), and the pixel-stage constants with the
// shadow-map test. Include after HvShaderCommon.hlsli with SHADOW and FOG
// defined, and VERTEX_STAGE or PIXEL_STAGE.

struct DEFAULT_VS_OUTPUT {
    float4 Position : SV_POSITION;
    float4 Diffuse : COLOR0;        // lit colour (STAGE 3, 2) or material diffuse (STAGE 0)
    float4 Specular : COLOR1;       // lit specular (STAGE 3) or material specular (STAGE 0)
    float4 TexCoord : TEXCOORD0;    // uv, specular enable, depth for the shadow map
    float4 ViewPosition : TEXCOORD1; // xyz, fog factor
    float4 ViewNormal : TEXCOORD2;
    float4 ShadowPosition0 : TEXCOORD3;
    float4 ShadowPosition1 : TEXCOORD4;
    float4 ShadowPosition2 : TEXCOORD5;
    float4 LightDiffuse0 : TEXCOORD6;   // per-vertex lighting: each light's share
    float4 LightDiffuse1 : TEXCOORD7;
    float4 LightDiffuse2 : TEXCOORD8;
    float4 LightSpecular0 : TEXCOORD9;
    float4 LightSpecular1 : TEXCOORD10;
    float4 LightSpecular2 : TEXCOORD11;
};

// The diffuse and specular share of one light at a view-space point.
struct LIGHT_SHARE {
    float3 Diffuse;
    float3 Specular;
};

// How much of a light reaches a view-space point: 0 out of its range, else its attenuation and spot
// factor (1 for a directional light); toLight the unit direction towards it.
float LightReach(int type, LIGHT_SLOT light, float3 position, out float3 toLight)
{
    if (type == 3) {
        toLight = -normalize(light.Direction);
        return 1.0;
    }
    float3 d = light.Position - position;
    float distanceSquared = dot(d, d);
    float distance = sqrt(distanceSquared);
    toLight = d / max(distance, 1e-12);
    if (distanceSquared > light.RangeSquared) return 0.0;
    float3 a = light.Attenuation.xyz;
    float factor = 1.0 / max(a.x + a.y * distance + a.z * distanceSquared, 1e-12);
    if (type == 2) {
        float rho = dot(-toLight, normalize(light.Direction));
        float spot = saturate((rho - light.CosHalfPhi) * light.SpotFactor);
        factor *= pow(spot, light.Falloff);
    }
    return factor;
}

LIGHT_SHARE LightShare(int type, LIGHT_SLOT light, float3 position, float3 normal, float3 diffuse, float3 specular,
                       float specularOn)
{
    LIGHT_SHARE share;
    share.Diffuse = float3(0.0, 0.0, 0.0);
    share.Specular = float3(0.0, 0.0, 0.0);
    float3 toLight;
    float factor = LightReach(type, light, position, toLight);
    if (factor == 0.0) return share;
    float lambert = max(dot(normal, toLight), 0.0);
    share.Diffuse = factor * (light.Ambient.rgb + lambert * light.Diffuse * diffuse);
    if (lambert > 0.0) {
        float3 halfway = normalize(toLight - normalize(position));
        float highlight = pow(max(dot(normal, halfway), 0.0), MaterialPower);
        share.Specular = factor * specularOn * highlight * light.Specular * specular;
    }
    return share;
}

#ifdef VERTEX_STAGE
cbuffer VertexBaseConstants : register(b1)
{
    float4 AntiViewport[4];
    float4 Projection[4];
    float4 View[3];
    float4 World[3];
    float4 OutlineWidth;
    float DiffuseFromVertex;
    float SpecularFromVertex;
    float SpecularEnable;
    float FogFormula;  // read by the base vertex shaders; these shaders fog by FOG
};

cbuffer VertexAuxiliaryConstants : register(b2)
{
    float4 ShadowMatrix[3][4];
    float4 TextureMatrix[2];
};

float4 Rows4(float4 v, float4 r0, float4 r1, float4 r2, float4 r3)
{
    return float4(dot(v, r0), dot(v, r1), dot(v, r2), dot(v, r3));
}

float FogFactor(float depth)
{
#if FOG == 1
    return saturate(pow(FogE, -depth * FogDensity));
#elif FOG == 2
    return saturate(pow(FogE, -(depth * FogDensity) * (depth * FogDensity)));
#elif FOG == 3
    return saturate(FogLinearAdd + depth * FogLinearScale);
#else
    return 1.0;
#endif
}

// What both vertex stages write alike from the world and view points and the view normal: the texture
// coordinates (the point (u, v, 0, 1), so the texture matrix's fourth row moves it), the view point with its
// fog factor, the normal and the shadow-map positions.
DEFAULT_VS_OUTPUT VertexPlaces(DEFAULT_VS_OUTPUT o, float2 texCoord, float4 world, float4 view, float3 normal)
{
    float4 uv = float4(texCoord, 0.0, 1.0);
    o.TexCoord = float4(dot(uv, TextureMatrix[0]), dot(uv, TextureMatrix[1]), SpecularEnable, 0.0);
    o.ViewPosition = float4(view.xyz, FogFactor(view.z));
    o.ViewNormal = float4(normal, 0.0);
#if SHADOW
    o.ShadowPosition0 = Rows4(world, ShadowMatrix[0][0], ShadowMatrix[0][1], ShadowMatrix[0][2], ShadowMatrix[0][3]);
    o.ShadowPosition1 = Rows4(world, ShadowMatrix[1][0], ShadowMatrix[1][1], ShadowMatrix[1][2], ShadowMatrix[1][3]);
    o.ShadowPosition2 = Rows4(world, ShadowMatrix[2][0], ShadowMatrix[2][1], ShadowMatrix[2][2], ShadowMatrix[2][3]);
#endif
    return o;
}

// Per-vertex lighting: the ambient and emissive base with the vertex alpha, and the share of each of the
// first three lights whose type L0, L1 or L2 gives (0: off), at a view-space point.
DEFAULT_VS_OUTPUT VertexLighting(DEFAULT_VS_OUTPUT o, float3 position, float3 normal, float4 diffuse, float4 specular)
{
    o.Diffuse = float4(AmbientEmissive.rgb, diffuse.a);
    o.Specular = float4(0.0, 0.0, 0.0, 0.0);
#define VERTEX_LIGHT(slot, type, diffuseOut, specularOut) \
    { \
        LIGHT_SHARE s = LightShare(type, Lights[slot], position, normal, diffuse.rgb, specular.rgb, SpecularEnable); \
        diffuseOut = float4(s.Diffuse, 0.0); \
        specularOut = float4(s.Specular, 0.0); \
    }
#if L0 != 0
    VERTEX_LIGHT(0, L0, o.LightDiffuse0, o.LightSpecular0)
#endif
#if L1 != 0
    VERTEX_LIGHT(1, L1, o.LightDiffuse1, o.LightSpecular1)
#endif
#if L2 != 0
    VERTEX_LIGHT(2, L2, o.LightDiffuse2, o.LightSpecular2)
#endif
#undef VERTEX_LIGHT
#if !SHADOW
    // Without shadows the lights are summed and clamped at the vertex, as the fixed-function pipeline does
    // before it interpolates: the colour goes in the lit colour, the highlight in the first light's share.
    float3 highlight = saturate(o.LightSpecular0.rgb + o.LightSpecular1.rgb + o.LightSpecular2.rgb);
    o.Diffuse.rgb = saturate(o.Diffuse.rgb + o.LightDiffuse0.rgb + o.LightDiffuse1.rgb + o.LightDiffuse2.rgb);
    o.LightDiffuse0 = o.LightDiffuse1 = o.LightDiffuse2 = float4(0.0, 0.0, 0.0, 0.0);
    o.LightSpecular0 = o.LightSpecular1 = o.LightSpecular2 = float4(0.0, 0.0, 0.0, 0.0);
#if L0 != 0
    o.LightSpecular0.rgb = highlight;
#elif L1 != 0
    o.LightSpecular1.rgb = highlight;
#elif L2 != 0
    o.LightSpecular2.rgb = highlight;
#endif
#endif
    return o;
}

#endif

#ifdef PIXEL_STAGE
cbuffer PixelBaseConstants : register(b1)
{
    float4 FactorColor;
    float PixelConstantFlag;
    float AlphaTestRef;
    float2 PixelBasePad0;
    int AlphaTestFunc;
    int PixelOptionC;
    int2 PixelBasePad1;
    float3 PixelOptionA;
    float PixelOptionB;
    float4 DrawColorOffset;
};

// Per shadow-map slot: depth bias, fade range, factor per light (1 = that
// light is shadowed by this map).
struct SHADOW_SLOT {
    float4 Bias;      // x: depth bias, y: fade range, zw: factors of lights 0 and 1
    float4 Factor;    // x: factor of light 2
};

cbuffer PixelAuxiliaryConstants : register(b2)
{
    SHADOW_SLOT ShadowSlots[3];
};

Texture2D DrawTexture : register(t0);
SamplerState DrawSampler : register(s0);
Texture2D ShadowMap0 : register(t8);
Texture2D ShadowMap1 : register(t9);
Texture2D ShadowMap2 : register(t10);
SamplerState ShadowSampler0 : register(s8);
SamplerState ShadowSampler1 : register(s9);
SamplerState ShadowSampler2 : register(s10);

#include "HvAlphaTest.hlsli"

// 1 where the point is lit by the map, 0 in its shadow; 1 outside the map or
// for a slot without a shadow map (its matrix gives w < 0). bias: x the depth
// bias, y the fade range over which the shadow deepens beyond it (0: at once).
float ShadowTest(Texture2D map, SamplerState s, float4 position, float2 bias)
{
    if (position.w <= 0.0) return 1.0;
    float3 p = position.xyz / position.w;
    float2 uv = float2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
    if (any(uv < 0.0) || any(uv > 1.0)) return 1.0;
    float beyond = p.z - bias.x - map.Sample(s, uv).r;
    if (bias.y > 0.0) return 1.0 - saturate(beyond / bias.y);
    return beyond <= 0.0 ? 1.0 : 0.0;
}

// The shadow factor of each of the first three lights.
float3 LightShadows(DEFAULT_VS_OUTPUT input)
{
#if SHADOW
    float lit0 = ShadowTest(ShadowMap0, ShadowSampler0, input.ShadowPosition0, ShadowSlots[0].Bias.xy);
    float lit1 = ShadowTest(ShadowMap1, ShadowSampler1, input.ShadowPosition1, ShadowSlots[1].Bias.xy);
    float lit2 = ShadowTest(ShadowMap2, ShadowSampler2, input.ShadowPosition2, ShadowSlots[2].Bias.xy);
    float3 one = float3(1.0, 1.0, 1.0);
    float3 result = lerp(one, float3(lit0, lit0, lit0), float3(ShadowSlots[0].Bias.zw, ShadowSlots[0].Factor.x));
    result *= lerp(one, float3(lit1, lit1, lit1), float3(ShadowSlots[1].Bias.zw, ShadowSlots[1].Factor.x));
    result *= lerp(one, float3(lit2, lit2, lit2), float3(ShadowSlots[2].Bias.zw, ShadowSlots[2].Factor.x));
    return result;
#else
    return float3(1.0, 1.0, 1.0);
#endif
}

// The colour and highlight of the first three lights as lit per vertex, each
// scaled by its shadow factor, over the vertex's own colour.
void ShadowedVertexLights(DEFAULT_VS_OUTPUT input, float3 shadows, out float3 lit, out float3 highlight)
{
    lit = input.Diffuse.rgb;
    highlight = float3(0.0, 0.0, 0.0);
#if K0 != 0
    lit += shadows.x * input.LightDiffuse0.rgb;
    highlight += shadows.x * input.LightSpecular0.rgb;
#endif
#if K1 != 0
    lit += shadows.y * input.LightDiffuse1.rgb;
    highlight += shadows.y * input.LightSpecular1.rgb;
#endif
#if K2 != 0
    lit += shadows.z * input.LightDiffuse2.rgb;
    highlight += shadows.z * input.LightSpecular2.rgb;
#endif
}

#endif
