// Fixed-function-compatible pixel shaders.
//   TEXTURED 0: BLEND_CLASS, ALPHA_TEST.
//   TEXTURED 1: SLICE (0 no blend texture, 1 cross-fade, 2 wipe, 3 alpha
//   mask), BLEND_CLASS, OPTION_A (texture colour ignored), ALPHA_FREE
//   (texture alpha ignored), ALPHA_TEST.
// The blend class is the source-colour treatment of the blend mode: 0 plain,
// 1 toward white as alpha falls, 2 inverted, 3 times 4, 4-6 the same as 0, 2
// and 3 premultiplied by the vertex alpha. ALPHA_TEST 0 tests alpha > reference (the
// reference is -1 while testing is off); 1 uses the function in the constants;
// 2 (the untested archive) neither tests nor adds the colour offset, for draws
// without a test and with a zero offset: a pixel that may be discarded costs
// the software rasteriser its fast path.
#include "HvShaderCommon.hlsli"

cbuffer PixelBaseConstants : register(b1)
{
    float4 FactorColor;
    float PixelConstantFlag;
    float AlphaTestRef;        // reference / 255
    float2 PixelBasePad0;
    int AlphaTestFunc;         // comparison function numbering, 1 never ... 8 always
    int PixelOptionC;
    int2 PixelBasePad1;
    float3 PixelOptionA;
    float PixelOptionB;
    float4 DrawColorOffset;    // rgb / 255
};

#if TEXTURED
Texture2D DrawTexture : register(t0);
SamplerState DrawSampler : register(s0);
#if SLICE != 0
Texture2D BlendTexture : register(t1);
SamplerState BlendSampler : register(s1);
#endif
#endif

#include "HvAlphaTest.hlsli"

float4 PSMain(BASE_VS_OUTPUT input) : SV_TARGET
{
    float4 source = float4(1.0, 1.0, 1.0, 1.0);
#if TEXTURED
    source = DrawTexture.Sample(DrawSampler, input.TexCoord0);
#if ALPHA_FREE
    source.a = 1.0;
#endif
#if SLICE == 1
    source = lerp(source, BlendTexture.Sample(BlendSampler, input.TexCoord1), FactorColor.a);
#elif SLICE == 2
    // Wipe: the blend value moved by the border offset, then steepened to the range.
    source.a *= saturate((BlendTexture.Sample(BlendSampler, input.TexCoord1).b + FactorColor.a) * FactorColor.b);
#elif SLICE == 3
    source.a *= BlendTexture.Sample(BlendSampler, input.TexCoord1).b;
#endif
#if OPTION_A
    source.rgb = float3(1.0, 1.0, 1.0);
#endif
#endif

#if BLEND_CLASS == 2 || BLEND_CLASS == 5
#if TEXTURED
    source.rgb = 1.0 - source.rgb;
    float4 color = source * input.Diffuse;
#else
    float4 color = float4(1.0 - input.Diffuse.rgb, input.Diffuse.a);
#endif
#else
    float4 color = source * input.Diffuse;
#endif
#if ALPHA_TEST == 2
    color.rgb = saturate(color.rgb);
#else
    color.rgb = saturate(color.rgb + DrawColorOffset.rgb);
#endif

#if BLEND_CLASS == 1
    color.rgb = color.rgb * color.a + (1.0 - color.a);
#elif BLEND_CLASS == 3 || BLEND_CLASS == 6
    color.rgb = saturate(color.rgb * 4.0);
#endif
#if BLEND_CLASS >= 4
    // The graph is premultiplied already: only the draw alpha (the blend parameter) scales its colour.
    color.rgb *= input.Diffuse.a;
#endif
    // Written as two products so that a share of 1 leaves the colour exact.
    color.rgb = color.rgb * input.FogShare + FogColor.rgb * (1.0 - input.FogShare);

#if ALPHA_TEST != 2
    if (!AlphaPasses(color.a)) discard;
#endif
    return color;
}
