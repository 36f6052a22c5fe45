// Filters that sample around each pixel.
//   GaussPS (HALF 4, 8, 16 weights): c0-c3 the weights, c4-c11 the tap
//   offsets as (u, v) pairs; bilinear taps average two pixels each.
//   DownScalePS (TAPS 1, 4, 16): c0... the bilinear tap offsets, two per register.
//   BicubicPS, Lanczos3PS: the whole source resampled; c0 = (width, height) of
//   the source texture; TexCoord0 lies 1.5 (bicubic) or 0.5 and 2.5 (Lanczos3)
//   texels before the output position.
#include "HvFilterCommon.hlsli"

float4 Tap(float2 at)
{
    return SourceTexture.Sample(SourceSampler, at);
}

#ifdef HALF
float4 GaussPS(FILTER_PS_INPUT input) : SV_TARGET
{
    float4 sum = Tap(input.TexCoord0) * c[0].x;
    [unroll] for (int k = 1; k < HALF; k++) {
        float4 pair = c[4 + k / 2];
        float2 offset = (k & 1) != 0 ? pair.zw : pair.xy;
        float weight = c[k / 4][k & 3];
        sum += (Tap(input.TexCoord0 + offset) + Tap(input.TexCoord0 - offset)) * weight;
    }
    return sum;
}
#endif

#if defined(TAPS) && !defined(FIRST)
float4 DownScalePS(FILTER_PS_INPUT input) : SV_TARGET
{
    float4 sum = float4(0, 0, 0, 0);
    [unroll] for (int k = 0; k < TAPS; k++) {
        float4 pair = c[k / 2];
        sum += Tap(input.TexCoord0 + ((k & 1) != 0 ? pair.zw : pair.xy));
    }
    return sum / TAPS;
}
#endif

#ifdef FIRST

float CatmullRom(float x)
{
    x = abs(x);
    return x < 1.0 ? (1.5 * x - 2.5) * x * x + 1.0 : x < 2.0 ? ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0 : 0.0;
}

float Sinc(float x)
{
    float px = 3.14159265 * x;
    return abs(x) < 0.00001 ? 1.0 : sin(px) / px;
}

float LanczosWindow(float x)
{
    return abs(x) < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

float Weight(float x)
{
#if LANCZOS
    return LanczosWindow(x);
#else
    return CatmullRom(x);
#endif
}

// TAPS texels per axis starting at FIRST texels from the one below the position.
float4 Resample(float2 position)
{
    float2 size = c[0].xy;
    float2 at = position * size - 0.5;
    float2 base = floor(at);
    float2 t = at - base;
    float4 sum = float4(0, 0, 0, 0);
    float total = 0.0;
    [unroll] for (int k = 0; k < TAPS * TAPS; k++) {
        int i = k % TAPS, j = k / TAPS;
        float2 offset = float2(i + FIRST, j + FIRST);
        float w = Weight(offset.x - t.x) * Weight(offset.y - t.y);
        int2 texel = int2(clamp(base + offset, float2(0, 0), size - 1.0));
        sum += SourceTexture.Load(int3(texel, 0)) * w;
        total += w;
    }
    return sum / total;
}

float4 BicubicPS(FILTER_PS_INPUT input) : SV_TARGET
{
    return Resample(input.TexCoord0 + float2(1.5, 1.5) / c[0].xy);
}

float4 Lanczos3PS(FILTER_PS_INPUT input) : SV_TARGET
{
    return Resample(input.TexCoord0 + float2(0.5, 2.5) / c[0].xy);
}
#endif
