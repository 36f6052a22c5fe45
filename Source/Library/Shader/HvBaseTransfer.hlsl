// Simple-transfer and mask shaders, drawn outside the vertex batch.
//   TransferVS: clip-space position and two coordinate pairs.
//   TransferTex8VS: clip-space position and eight coordinate pairs.
//   TransferPS: the source texel.
//   MaskPS: the source texel weighted by the mask in t1: with MASK_IMAGE 1
//   the mask image (any non-zero byte keeps the target), else CHANNEL 0-3
//   the alpha, red, green or blue channel of a mask graph (drawn with alpha
//   blending).
//   REVERSE 1 swaps where the drawn pixel passes.
#include "HvShaderCommon.hlsli"

Texture2D SourceTexture : register(t0);
SamplerState SourceSampler : register(s0);
Texture2D MaskTexture : register(t1);
SamplerState MaskSampler : register(s1);

struct TRANSFER_VS_INPUT {
    float2 Position : POSITION0;
    float2 TexCoord0 : TEXCOORD0;
    float2 TexCoord1 : TEXCOORD1;
};

TRANSFER_VS_OUTPUT TransferVS(TRANSFER_VS_INPUT input)
{
    TRANSFER_VS_OUTPUT output;
    output.Position = float4(input.Position, 0.0, 1.0);
    output.TexCoord0 = input.TexCoord0;
    output.TexCoord1 = input.TexCoord1;
    return output;
}

struct TRANSFER8_VS_INPUT {
    float2 Position : POSITION0;
    float2 TexCoord0 : TEXCOORD0;
    float2 TexCoord1 : TEXCOORD1;
    float2 TexCoord2 : TEXCOORD2;
    float2 TexCoord3 : TEXCOORD3;
    float2 TexCoord4 : TEXCOORD4;
    float2 TexCoord5 : TEXCOORD5;
    float2 TexCoord6 : TEXCOORD6;
    float2 TexCoord7 : TEXCOORD7;
};

struct TRANSFER8_VS_OUTPUT {
    float4 Position : SV_POSITION;
    float2 TexCoord0 : TEXCOORD0;
    float2 TexCoord1 : TEXCOORD1;
    float2 TexCoord2 : TEXCOORD2;
    float2 TexCoord3 : TEXCOORD3;
    float2 TexCoord4 : TEXCOORD4;
    float2 TexCoord5 : TEXCOORD5;
    float2 TexCoord6 : TEXCOORD6;
    float2 TexCoord7 : TEXCOORD7;
};

TRANSFER8_VS_OUTPUT TransferTex8VS(TRANSFER8_VS_INPUT input)
{
    TRANSFER8_VS_OUTPUT output;
    output.Position = float4(input.Position, 0.0, 1.0);
    output.TexCoord0 = input.TexCoord0;
    output.TexCoord1 = input.TexCoord1;
    output.TexCoord2 = input.TexCoord2;
    output.TexCoord3 = input.TexCoord3;
    output.TexCoord4 = input.TexCoord4;
    output.TexCoord5 = input.TexCoord5;
    output.TexCoord6 = input.TexCoord6;
    output.TexCoord7 = input.TexCoord7;
    return output;
}

float4 TransferPS(TRANSFER_VS_OUTPUT input) : SV_TARGET
{
    return SourceTexture.Sample(SourceSampler, input.TexCoord0);
}

float4 MaskPS(TRANSFER_VS_OUTPUT input) : SV_TARGET
{
    float4 color = SourceTexture.Sample(SourceSampler, input.TexCoord0);
    float4 mask = MaskTexture.Sample(MaskSampler, input.TexCoord1);
#if MASK_IMAGE
    bool keepTarget = mask.r > 0.0;
#if REVERSE
    keepTarget = !keepTarget;
#endif
    if (keepTarget) discard;
    return color;
#else
#if CHANNEL == 0
    float weight = mask.a;
#elif CHANNEL == 1
    float weight = mask.r;
#elif CHANNEL == 2
    float weight = mask.g;
#else
    float weight = mask.b;
#endif
#if REVERSE
    return float4(color.rgb, weight);
#else
    return float4(color.rgb, 1.0 - weight);
#endif
#endif
}
