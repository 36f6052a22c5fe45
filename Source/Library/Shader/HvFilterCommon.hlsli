// Shared by the filter shaders: the three textures, the filter constants, the
// transfer vertex output, and the byte arithmetic of the CPU bodies (pixels
// become integers 0-255 so that each shader computes what its CPU form does).

Texture2D SourceTexture : register(t0);
SamplerState SourceSampler : register(s0);
Texture2D SecondTexture : register(t1);
SamplerState SecondSampler : register(s1);
Texture2D ThirdTexture : register(t2);
SamplerState ThirdSampler : register(s2);

cbuffer FILTER_CONSTANTS : register(b3)
{
    float4 c[80];
};

struct FILTER_PS_INPUT {
    float4 Position : SV_POSITION;
    float2 TexCoord0 : TEXCOORD0;
    float2 TexCoord1 : TEXCOORD1;
};

// rgba bytes of a sampled colour, and back.
int4 ToBytes(float4 v)
{
    return int4(round(saturate(v) * 255.0));
}

float4 ToColor(int4 v)
{
    return float4(v) / 255.0;
}

int4 SourceBytes(FILTER_PS_INPUT input)
{
    return ToBytes(SourceTexture.Sample(SourceSampler, input.TexCoord0));
}

// Division of non-negative values, and truncating toward zero for any sign.
int UDiv(int a, int b)
{
    return int(uint(a) / uint(b));
}

int SDiv(int a, int b)
{
    int q = UDiv(abs(a), abs(b));
    return (a < 0) != (b < 0) ? -q : q;
}

// The alpha multiply and divide tables.
int MulA(int v, int a)
{
    return UDiv(v * a, 255);
}

int DivA(int v, int a)
{
    return a == 0 ? 0 : min(UDiv(v * 255, a), 255);
}

int3 Straight(int4 p)
{
    return int3(DivA(p.r, p.a), DivA(p.g, p.a), DivA(p.b, p.a));
}

int3 Premultiply(int3 v, int a)
{
    return int3(MulA(v.r, a), MulA(v.g, a), MulA(v.b, a));
}

// Luminance in 12-bit fixed point.
int Luminance(int3 rgb)
{
    return 466 * rgb.b + 2404 * rgb.g + 1224 * rgb.r;
}

// A colour record as bytes: trunc(component x 255), clamped.
int4 RecordBytes(float4 record)
{
    return clamp(int4(record * 255.0), 0, 255);
}

int4 PremultiplyBytes(int4 p)
{
    return int4(Premultiply(p.rgb, p.a), p.a);
}

#if PM
#define STRAIGHT(p) Straight(p)
#else
#define STRAIGHT(p) (p).rgb
#endif
