// Standard vertex shaders, one per vertex layout (LAYOUT 0-7). 2D layouts
// carry screen positions (x, y, z, rhw) mapped to clip space by the inverse
// viewport matrix; 3D layouts go through the world, view and projection
// matrices and take the fog share of their view depth under the formula in
// force (2D vertices are never fogged). Matrices are stored one column per
// register.
#include "HvShaderCommon.hlsli"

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
    float FogFormula;  // 0 fog off, 1 exponential, 2 squared exponential, 3 linear
};

cbuffer VertexAuxiliaryConstants : register(b2)
{
    float4 VertexAuxiliaryPad[12];
    float4 TextureMatrix[2];
};

struct VS_INPUT {
#if LAYOUT == 0 || LAYOUT == 1 || LAYOUT == 2 || LAYOUT == 7
    float4 Position : POSITION0;
#else
    float3 Position : POSITION0;
#endif
#if LAYOUT == 6
    float4 SubPosition : POSITION1;
#endif
#if LAYOUT == 5 || LAYOUT == 6
    float3 Normal : NORMAL0;
#endif
#if LAYOUT == 6
    float3 Tangent : TANGENT0;
    float3 Binormal : BINORMAL0;
#endif
    float4 Diffuse : COLOR0;
#if LAYOUT == 2 || LAYOUT == 5 || LAYOUT == 6 || LAYOUT == 7
    float4 Specular : COLOR1;
#endif
#if LAYOUT != 0 && LAYOUT != 3
    float2 TexCoord0 : TEXCOORD0;
#endif
#if LAYOUT == 2 || LAYOUT == 5 || LAYOUT == 6 || LAYOUT == 7
    float2 TexCoord1 : TEXCOORD1;
#endif
};

float4 ScreenToClip(float4 p)
{
    float4 screen = float4(p.xyz, 1.0);
    float4 clip = float4(dot(screen, AntiViewport[0]), dot(screen, AntiViewport[1]),
                         dot(screen, AntiViewport[2]), dot(screen, AntiViewport[3]));
    // rhw is 1 / w of a pre-transformed vertex: restore w for perspective.
    return clip / p.w;
}

float4 WorldToView(float3 p)
{
    float4 local = float4(p, 1.0);
    float4 world = float4(dot(local, World[0]), dot(local, World[1]), dot(local, World[2]), 1.0);
    return float4(dot(world, View[0]), dot(world, View[1]), dot(world, View[2]), 1.0);
}

float4 ViewToClip(float4 view)
{
    return float4(dot(view, Projection[0]), dot(view, Projection[1]), dot(view, Projection[2]),
                  dot(view, Projection[3]));
}

// The share of its own colour a vertex keeps at view depth z; the fog colour takes the rest.
float FogShare(float z)
{
    if (FogFormula == 3.0) return saturate(FogLinearAdd + z * FogLinearScale);
    if (FogFormula == 1.0) return saturate(pow(FogE, -z * FogDensity));
    if (FogFormula == 2.0) return saturate(pow(FogE, -(z * FogDensity) * (z * FogDensity)));
    return 1.0;
}

// The coordinate is the point (u, v, 0, 1), so the matrix's fourth row moves it.
float2 TransformTexCoord(float2 uv)
{
    float4 t = float4(uv, 0.0, 1.0);
    return float2(dot(t, TextureMatrix[0]), dot(t, TextureMatrix[1]));
}

BASE_VS_OUTPUT VSMain(VS_INPUT input)
{
    BASE_VS_OUTPUT output;
#if LAYOUT == 0 || LAYOUT == 1 || LAYOUT == 2 || LAYOUT == 7
    output.Position = ScreenToClip(input.Position);
    output.FogShare = 1.0;
#else
    float4 view = WorldToView(input.Position);
    output.Position = ViewToClip(view);
    output.FogShare = FogShare(view.z);
#endif
    output.Diffuse = input.Diffuse;
#if LAYOUT == 2 || LAYOUT == 5 || LAYOUT == 6 || LAYOUT == 7
    output.Specular = input.Specular;
#else
    output.Specular = float4(0.0, 0.0, 0.0, 0.0);
#endif
#if LAYOUT == 0 || LAYOUT == 3
    output.TexCoord0 = float2(0.0, 0.0);
    output.TexCoord1 = float2(0.0, 0.0);
#elif LAYOUT == 2
    // The blend-texture layout stores the blend coordinates first.
    output.TexCoord0 = input.TexCoord1;
    output.TexCoord1 = input.TexCoord0;
#elif LAYOUT == 4 || LAYOUT == 5
    output.TexCoord0 = TransformTexCoord(input.TexCoord0);
#if LAYOUT == 5
    output.TexCoord1 = input.TexCoord1;
#else
    output.TexCoord1 = float2(0.0, 0.0);
#endif
#elif LAYOUT == 1
    output.TexCoord0 = input.TexCoord0;
    output.TexCoord1 = float2(0.0, 0.0);
#else
    output.TexCoord0 = input.TexCoord0;
    output.TexCoord1 = input.TexCoord1;
#endif
    return output;
}
