// The graphics core's whole shader vertex, in the order of its input layout.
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
