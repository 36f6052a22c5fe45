// Shaders an application writes for the Live2D roles, reading the constant
// block as the library documents it: one buffer at slot 0 of both stages,
// the projection and the clip matrix transposed for row-vector points, then
// the base colour and the channel flag.
#include "../../Source/Library/Shader/HvShaderVertex.hlsli"

cbuffer Live2DBlock : register(b0)
{
    float4x4 Projection;
    float4x4 ClipMatrix;
    float4 BaseColor;
    float4 ChannelFlag;
};

Texture2D ModelTexture : register(t0);
SamplerState ModelSampler : register(s0);
Texture2D MaskTexture : register(t1);
SamplerState MaskSampler : register(s1);

struct APP_OUTPUT {
    float4 Position : SV_POSITION;
    float2 TexCoord : TEXCOORD0;
    float4 ClipPosition : TEXCOORD1;
};

// Mask setup: the mask lies where the projection puts the point. Drawing: the
// mask frame is looked up through the clip matrix.
APP_OUTPUT AppVertex(VS_INPUT input)
{
    APP_OUTPUT output;
    float4 p = float4(input.Position.xy, 0.0, 1.0);
    output.Position = mul(p, Projection);
#if MASK_SETUP
    output.ClipPosition = output.Position;
#else
    output.ClipPosition = mul(p, ClipMatrix);
#endif
    output.TexCoord = float2(input.TexCoord0.x, 1.0 - input.TexCoord0.y);
    return output;
}

// The texture's coverage into the mask's channel, inside the tile the base colour gives (clip space:
// left, bottom, right, top).
float4 AppMaskSetup(APP_OUTPUT input) : SV_TARGET
{
    float2 at = input.ClipPosition.xy / input.ClipPosition.w;
    float inside = step(BaseColor.x, at.x) * step(BaseColor.y, at.y) * step(at.x, BaseColor.z) * step(at.y, BaseColor.w);
    return ChannelFlag * ModelTexture.Sample(ModelSampler, input.TexCoord).a * inside;
}

// An unmasked draw's fields as a colour: red the opacity, green 0.25 plus whatever the clip matrix and
// the channel flag hold (both zero), blue three quarters of the base colour's red.
float4 AppUnmasked(APP_OUTPUT input) : SV_TARGET
{
    float4 held = abs(ClipMatrix[0]) + abs(ClipMatrix[1]) + abs(ClipMatrix[2]) + abs(ClipMatrix[3]) + abs(ChannelFlag);
    return float4(BaseColor.a, 0.25 + dot(held, float4(1.0, 1.0, 1.0, 1.0)), 0.75 * BaseColor.r, 1.0);
}

// The texture times the base colour, premultiplied, times the mask frame's channel; dimmed by what the
// clip matrix makes of the point's z of 0 (the draw matrix keeps it 0).
float4 AppMasked(APP_OUTPUT input) : SV_TARGET
{
    float2 at = input.ClipPosition.xy / input.ClipPosition.w;
    float4 clip = (1.0 - MaskTexture.Sample(MaskSampler, at)) * ChannelFlag;
    float4 colour = ModelTexture.Sample(ModelSampler, input.TexCoord) * BaseColor;
    colour.rgb *= colour.a;
    return colour * (clip.r + clip.g + clip.b + clip.a) * (1.0 - abs(input.ClipPosition.z));
}
