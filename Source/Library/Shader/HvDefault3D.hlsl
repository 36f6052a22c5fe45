// Standard 3D shaders for VERTEX3D vertices: fixed-function lighting of up to
// six lights in view space, fog, shadow maps and the blend classes of the base
// pixel shaders.
//   STAGE 0: per-pixel lighting. VS: SHADOW, FOG. PS: SHADOW, L0-L5 (light
//            types of the six slots), BLEND_CLASS, ALPHA_TEST.
//   STAGE 1: shadow-map drawing. VS: VARIANT. PS: ALPHA_TEST.
//   STAGE 2: no lighting. VS: FOG. PS: BLEND_CLASS, ALPHA_TEST.
//   STAGE 3: per-vertex lighting. VS: SHADOW, FOG, L0-L2. PS: SHADOW, K0-K2
//            (light kinds 0 none, 1 point or spot, 2 directional), BLEND_CLASS,
//            ALPHA_TEST.
// Light types: 0 none, 1 point, 2 spot, 3 directional. Fog modes: 0 none, 1
// exponential, 2 squared exponential, 3 linear. All vertex shaders write
// DEFAULT_VS_OUTPUT and all pixel shaders read it, so any pair links. The
// pixel shaders always sample the texture in t0: untextured drawing binds a
// white one.
#include "HvShaderCommon.hlsli"

#ifndef SHADOW
#define SHADOW 0
#endif
#ifndef FOG
#define FOG 0
#endif
#ifndef BLEND_CLASS
#define BLEND_CLASS 0
#endif
#ifndef ALPHA_TEST
#define ALPHA_TEST 0
#endif

#include "HvLighting.hlsli"

// ---- Vertex stage ----------------------------------------------------------------

#ifdef VERTEX_STAGE
struct VS_INPUT {
    float3 Position : POSITION0;
    float3 Normal : NORMAL0;
    float4 Diffuse : COLOR0;
    float4 Specular : COLOR1;
    float2 TexCoord0 : TEXCOORD0;
    float2 TexCoord1 : TEXCOORD1;
};

DEFAULT_VS_OUTPUT VSMain(VS_INPUT input)
{
    DEFAULT_VS_OUTPUT o = (DEFAULT_VS_OUTPUT)0;
    float4 local = float4(input.Position, 1.0);
    float4 world = float4(dot(local, World[0]), dot(local, World[1]), dot(local, World[2]), 1.0);
    float4 view = float4(dot(world, View[0]), dot(world, View[1]), dot(world, View[2]), 1.0);
    o.Position = Rows4(view, Projection[0], Projection[1], Projection[2], Projection[3]);
    float4 localNormal = float4(input.Normal, 0.0);
    float3 worldNormal = float3(dot(localNormal, World[0]), dot(localNormal, World[1]), dot(localNormal, World[2]));
    float4 w = float4(worldNormal, 0.0);
    float3 normal = normalize(float3(dot(w, View[0]), dot(w, View[1]), dot(w, View[2])) + 1e-20);
    o = VertexPlaces(o, input.TexCoord0.xy, world, view, normal);
    float4 diffuse = DiffuseFromVertex != 0.0 ? input.Diffuse : MaterialDiffuse;
    float4 specular = SpecularFromVertex != 0.0 ? input.Specular : MaterialSpecular;

#if STAGE == 0
    o.Diffuse = diffuse;
    o.Specular = specular;
#elif STAGE == 1
    o.Diffuse = input.Diffuse;
    o.TexCoord.w = o.Position.z / max(o.Position.w, 1e-12);
#elif STAGE == 2
    o.Diffuse = input.Diffuse;
    o.Specular = input.Specular;
#else
    o = VertexLighting(o, view.xyz, normal, diffuse, specular);
#endif
    return o;
}
#endif

// ---- Pixel stage -----------------------------------------------------------------

#ifdef PIXEL_STAGE
float4 Finish(float4 color, DEFAULT_VS_OUTPUT input)
{
    color.rgb = saturate(color.rgb + DrawColorOffset.rgb);
#if BLEND_CLASS == 1
    color.rgb = color.rgb * color.a + (1.0 - color.a);
#elif BLEND_CLASS == 3 || BLEND_CLASS == 6
    color.rgb = saturate(color.rgb * 4.0);
#endif
#if BLEND_CLASS >= 4
    // Premultiplied classes: the texture's colour is premultiplied already; the vertex alpha scales it.
    color.rgb *= input.Diffuse.a;
#endif
    color.rgb = lerp(FogColor.rgb, color.rgb, input.ViewPosition.w);
    if (!AlphaPasses(color.a)) discard;
    return color;
}

float4 PSMain(DEFAULT_VS_OUTPUT input) : SV_TARGET
{
    float4 texel = DrawTexture.Sample(DrawSampler, input.TexCoord.xy);
#if BLEND_CLASS == 2 || BLEND_CLASS == 5
    texel.rgb = 1.0 - texel.rgb;  // the inverted classes invert the texture colour
#endif
#if STAGE == 1
    if (!AlphaPasses(texel.a * input.Diffuse.a)) discard;
    return float4(input.TexCoord.w, 0.0, 0.0, 1.0);
#elif STAGE == 2
    return Finish(texel * input.Diffuse + float4(input.Specular.rgb, 0.0), input);
#elif STAGE == 3
    float3 shadows = LightShadows(input);
    float3 lit, highlight;
    ShadowedVertexLights(input, shadows, lit, highlight);
    float4 color = float4(saturate(lit), input.Diffuse.a) * texel;
    color.rgb = saturate(color.rgb + highlight);
    return Finish(color, input);
#else
    float3 shadows = LightShadows(input);
    float3 normal = normalize(input.ViewNormal.xyz + 1e-20);
    float3 lit = AmbientEmissive.rgb;
    float3 highlight = float3(0.0, 0.0, 0.0);
#define PIXEL_LIGHT(slot, type, shadow) \
    { \
        LIGHT_SHARE s = LightShare(type, Lights[slot], input.ViewPosition.xyz, normal, input.Diffuse.rgb, \
                                   input.Specular.rgb, input.TexCoord.z); \
        lit += (shadow) * s.Diffuse; \
        highlight += (shadow) * s.Specular; \
    }
#if L0 != 0
    PIXEL_LIGHT(0, L0, shadows.x)
#endif
#if L1 != 0
    PIXEL_LIGHT(1, L1, shadows.y)
#endif
#if L2 != 0
    PIXEL_LIGHT(2, L2, shadows.z)
#endif
#if L3 != 0
    PIXEL_LIGHT(3, L3, 1.0)
#endif
#if L4 != 0
    PIXEL_LIGHT(4, L4, 1.0)
#endif
#if L5 != 0
    PIXEL_LIGHT(5, L5, 1.0)
#endif
    float4 color = float4(saturate(lit), input.Diffuse.a) * texel;
    color.rgb = saturate(color.rgb + highlight);
    return Finish(color, input);
#endif
}
#endif
