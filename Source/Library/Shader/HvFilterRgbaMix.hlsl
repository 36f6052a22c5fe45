// The RGBA channel mix: each output channel takes a channel of the source
// (selectors 0-3: red, green, blue, alpha) or of the blend graph in t1 (4-7).
//   RgbaMixPS: the selectors as SR, SG, SB, SA (PM changes nothing: channels
//   move as stored).
//   RgbaMixBasePS: the selectors in c0 (each + 0.5); 8-15 act as 0-7.
#include "HvFilterCommon.hlsli"

float Pick(float4 s, float4 b, int selector)
{
    int k = selector & 3;
    float4 mask = float4(k == 0, k == 1, k == 2, k == 3);
    return dot((selector & 4) != 0 ? b : s, mask);
}

#ifdef SR
float4 RgbaMixPS(FILTER_PS_INPUT input) : SV_TARGET
{
    float4 s = SourceTexture.Sample(SourceSampler, input.TexCoord0);
    float4 b = SecondTexture.Sample(SecondSampler, input.TexCoord1);
    return float4(Pick(s, b, SR), Pick(s, b, SG), Pick(s, b, SB), Pick(s, b, SA));
}
#endif

float4 RgbaMixBasePS(FILTER_PS_INPUT input) : SV_TARGET
{
    float4 s = SourceTexture.Sample(SourceSampler, input.TexCoord0);
    float4 b = SecondTexture.Sample(SecondSampler, input.TexCoord1);
    int4 selectors = int4(c[0]);
    return float4(Pick(s, b, selectors.x), Pick(s, b, selectors.y), Pick(s, b, selectors.z), Pick(s, b, selectors.w));
}
