// Small shaders for the tests: positions pass through as clip-space
// coordinates, colours come from the vertices, a constant buffer or a
// shadow map.
#include "../../Source/Library/Shader/HvShaderVertex.hlsli"

struct VS_OUTPUT {
    float4 Position : SV_POSITION;
    float4 Colour : COLOR0;
};

VS_OUTPUT VSMain(VS_INPUT input)
{
    VS_OUTPUT output;
    output.Position = float4(input.Position, 1.0);
    output.Colour = input.Colour;
    return output;
}

// A shader that declares only the inputs it reads, as applications write them.
struct POSITION_COLOUR_INPUT {
    float3 Position : POSITION0;
    float4 Colour : COLOR0;
};

VS_OUTPUT VSPositionColour(POSITION_COLOUR_INPUT input)
{
    VS_OUTPUT output;
    output.Position = float4(input.Position, 1.0);
    output.Colour = input.Colour;
    return output;
}

float4 PSVertexColour(VS_OUTPUT input) : SV_TARGET
{
    return input.Colour;
}

cbuffer TestConstants : register(b4)
{
    float4 ConstantColour;
};

float4 PSConstantColour(VS_OUTPUT input) : SV_TARGET
{
    return ConstantColour;
}

Texture2D ShadowTexture : register(t0);
SamplerState ShadowSampler : register(s0);

// The shadow map's depth at the middle of the map, as grey.
float4 PSShadowTexture(VS_OUTPUT input) : SV_TARGET
{
    float depth = ShadowTexture.Sample(ShadowSampler, float2(0.5, 0.5)).r;
    return float4(depth, depth, depth, 1.0);
}

// The fragment's depth as the red channel, as the shadow-map pass writes it.
float4 PSDepth(VS_OUTPUT input) : SV_TARGET
{
    return float4(input.Position.z, 0.0, 0.0, 1.0);
}

// The global ambient colour of the library's common constants (floats 181 to 183), as an application shader
// reads it.
cbuffer LibraryCommon : register(b0)
{
    float4 CommonBefore[45];
    float CommonPower;
    float3 CommonGlobalAmbient;
};

float4 PSGlobalAmbient(VS_OUTPUT input) : SV_TARGET
{
    return float4(CommonGlobalAmbient, 1.0);
}
