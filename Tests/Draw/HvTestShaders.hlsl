// The Direct3D 11 pixel shader of the level tests: the colour of texture
// slot 0 at one mip level (the second coordinate pair's y), at the first
// coordinate pair of a 2D texture or, with CUBE 1, in the direction (first
// pair, second pair's x) of a cube map; opaque.
#include "../../Source/Library/Shader/HvShaderCommon.hlsli"

#if CUBE
TextureCube LevelTexture : register(t0);
#else
Texture2D LevelTexture : register(t0);
#endif
SamplerState LevelSampler : register(s0);

float4 PSLevel(BASE_VS_OUTPUT input) : SV_TARGET
{
#if CUBE
    float4 c = LevelTexture.SampleLevel(LevelSampler, float3(input.TexCoord0, input.TexCoord1.x), input.TexCoord1.y);
#else
    float4 c = LevelTexture.SampleLevel(LevelSampler, input.TexCoord0, input.TexCoord1.y);
#endif
    return float4(c.rgb, 1.0);
}
