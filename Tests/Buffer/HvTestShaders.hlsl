// Small shaders for the tests: positions pass through as clip-space
// coordinates, colours come from the vertices, a constant buffer or a
// shadow map.
// The whole shader vertex, in the order of its input layout.
struct VS_INPUT {
    float3 Position : POSITION0;
    float4 SecondPosition : POSITION1;
    float3 Normal : NORMAL0;
    float3 Tangent : TANGENT0;
    float3 Binormal : BINORMAL0;
    float4 Colour : COLOR0;
    float4 Specular : COLOR1;
    float2 TexCoord0 : TEXCOORD0;
    float2 TexCoord1 : TEXCOORD1;
};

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
