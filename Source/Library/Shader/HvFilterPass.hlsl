// The one-pass filter kinds, one entry point per kind; PM selects the
// premultiplied-alpha form, the other defines the variant of a kind.
//   MonoPS: c0 luminance weights, c1 the three offsets / (255 x 4096).
//   BrightClipPS (GREATER, FILL): c0.x threshold 0-1, c2 the fill colour.
//   BrightnessScalePS: c0 = (minimum / 255, 255 / (maximum - minimum)).
//   HsbPS (HLOCK): c0 = (hue x 6, saturation scale, brightness).
//   InvertPS, PremultipliedAlphaPS, InterpolatedAlphaPS: no constants.
//   LevelPS: c0 = (input minimum, 1 / input range, output minimum, output
//   maximum) in 0-1; t1 the 256 x 1 gamma curve.
//   TwoColorPS: c0.w threshold / 255, c1 dark, c2 bright colour.
//   GradientMapPS (REVERSE): t1 the gradient graph, its top row the map.
//   ReplacementPS: c0 from and c1 to colour, 0-1.
//   YuvPS (RRA, CHROMA): t1 the chroma graph, c0 = (chroma / luma texture
//   fractions, luma half width, chroma half width), c1.x 1 for a one-channel
//   luma graph, c1.y 1 for a two-channel chroma graph (their first channel
//   samples as red); without a chroma graph c0.z alone, in the RRA form.
//   FloatColorScalePS: source x c0 + c1.
#include "HvFilterCommon.hlsli"

int Clamp255(int v)
{
    return clamp(v, 0, 255);
}

float4 MonoPS(FILTER_PS_INPUT input) : SV_TARGET
{
    int4 p = SourceBytes(input);
    int l = Luminance(p.rgb);
    int3 offset = int3(c[1].xyz * 255.0 * 4096.0);
    return ToColor(int4(clamp((l + offset) >> 12, 0, 255), p.a));
}

float4 BrightClipPS(FILTER_PS_INPUT input) : SV_TARGET
{
    int4 p = SourceBytes(input);
    int t = int(c[0].x * 255.0 * 4096.0);
    int l = Luminance(STRAIGHT(p));
#if GREATER
    bool clipped = l > t;
#else
    bool clipped = l < t;
#endif
    if (!clipped) return ToColor(p);
#if FILL
    int4 fill = RecordBytes(c[2]);
#if PM
    fill = PremultiplyBytes(fill);
#endif
    return ToColor(fill);
#else
    discard;
    return float4(0, 0, 0, 0);
#endif
}

// The colour of a saturation and lightness on a pure colour.
int3 RebuildHsl(int3 pure, int sat, int lightness)
{
    int3 q = pure + (((128 - pure) * (256 - sat)) >> 8);
    return lightness <= 128 ? (q * lightness * 2) >> 8 : q + (((255 - q) * (lightness * 2 - 256)) >> 8);
}

int MaxOf(int3 v)
{
    return max(v.r, max(v.g, v.b));
}

int MinOf(int3 v)
{
    return min(v.r, min(v.g, v.b));
}

int SaturationOf(int mx, int mn, int lightness)
{
    if (mx == mn) return 0;
    int d = lightness <= 128 ? mx + mn : 512 - mx - mn;
    return UDiv((mx - mn) * 256, d);
}

float4 StoreColor(int3 rgb, int alpha)
{
    rgb = rgb & 255;
#if PM
    rgb = Premultiply(rgb, alpha);
#endif
    return ToColor(int4(rgb, alpha));
}

float4 BrightnessScalePS(FILTER_PS_INPUT input) : SV_TARGET
{
    int4 p = SourceBytes(input);
    int3 v = STRAIGHT(p);
    int minimum = int(round(c[0].x * 255.0));
    int range = int(round(255.0 / c[0].y));
    int f = SDiv(0xFF000, range);
    int mx = MaxOf(v), mn = MinOf(v);
    int lightness = (mx + mn) >> 1;
    int sat = SaturationOf(mx, mn, lightness);
    int3 pure = int3(255, 0, 0);
    if (mx != mn) {
        int d = mx - mn;
        int dB = UDiv((mx - v.b) * 256, d), dG = UDiv((mx - v.g) * 256, d), dR = UDiv((mx - v.r) * 256, d);
        if (v.r == mx) {
            pure = dG < dB ? int3(255, dB - dG, 0) : int3(255, 0, dG - dB);
        } else if (v.g == mx) {
            pure = dB < dR ? int3(0, 255, dR - dB) : int3(dB - dR, 255, 0);
        } else {
            pure = dR < dG ? int3(dG - dR, 0, 255) : int3(0, dR - dG, 255);
        }
    }
    return StoreColor(RebuildHsl(pure, sat, Clamp255(((lightness - minimum) * f) >> 12)), p.a);
}

float4 HsbPS(FILTER_PS_INPUT input) : SV_TARGET
{
    int4 p = SourceBytes(input);
    int3 v = STRAIGHT(p);
    int hueStep = int(c[0].x * 256.0);
    int satScale = int(c[0].y * 256.0);
    int bright = int(c[0].z * 256.0);
    v = bright <= 0 ? (v * (bright + 256)) >> 8 : v + (((255 - v) * bright) >> 8);
    int mx = MaxOf(v), mn = MinOf(v);
    int lightness = (mx + mn) >> 1;
    int sat = SaturationOf(mx, mn, lightness);
#if HLOCK
    int hue = hueStep >= 1536 ? hueStep - 1536 : hueStep;
#else
    int own = 0;
    if (mx != mn) {
        int d = mx - mn;
        int dB = UDiv((mx - v.b) * 256, d), dG = UDiv((mx - v.g) * 256, d), dR = UDiv((mx - v.r) * 256, d);
        own = v.r == mx ? dB - dG : v.g == mx ? 512 + dR - dB : 1024 + dG - dR;
        if (own < 0) own += 1536;
    }
    int hue = own + hueStep;
    if (hue < 0) hue += 1536;
    else if (hue >= 1536) hue -= 1536;
#endif
    sat = min((sat * (satScale + 256)) >> 8, 256);
    int f = hue & 255;
    int sector = hue >> 8;
    int3 pure = sector == 0 ? int3(255, f, 0)
              : sector == 1 ? int3(255 - f, 255, 0)
              : sector == 2 ? int3(0, 255, f)
              : sector == 3 ? int3(0, 255 - f, 255)
              : sector == 4 ? int3(f, 0, 255)
                            : int3(255, 0, 255 - f);
    return StoreColor(RebuildHsl(pure, sat, lightness), p.a);
}

float4 InvertPS(FILTER_PS_INPUT input) : SV_TARGET
{
    int4 p = SourceBytes(input);
#if PM
    return ToColor(int4(Premultiply(255 - Straight(p), p.a), p.a));
#else
    return ToColor(int4(255 - p.rgb, p.a));
#endif
}

int LevelChannel(int v, int lo, int range, int outLo, int outRange)
{
    int k;
    if (range == 0) {
        // An empty input range is a step at its value.
        k = v >= lo ? 255 : 0;
    } else {
        k = clamp(SDiv((v - lo) * 256, range), 0, 255);
    }
    int t = int(round(SecondTexture.Load(int3(k, 0, 0)).r * 255.0));
    return (outRange * t + outLo * 256) >> 8;
}

float4 LevelPS(FILTER_PS_INPUT input) : SV_TARGET
{
    int4 p = SourceBytes(input);
    int3 v = STRAIGHT(p);
    float inMax = c[0].x + 1.0 / c[0].y;
    int lo = int(round(c[0].x * 255.0)), range = int(round(inMax * 255.0)) - lo;
    int outLo = int(round(c[0].z * 255.0)), outRange = int(round(c[0].w * 255.0)) - outLo;
    int3 result = int3(LevelChannel(v.r, lo, range, outLo, outRange), LevelChannel(v.g, lo, range, outLo, outRange),
                       LevelChannel(v.b, lo, range, outLo, outRange));
#if PM
    result = Premultiply(result, p.a);
#endif
    return ToColor(int4(result, p.a));
}

float4 TwoColorPS(FILTER_PS_INPUT input) : SV_TARGET
{
    int4 p = SourceBytes(input);
    int t = int(round(c[0].w * 255.0)) * 4096;
    int4 color = RecordBytes(Luminance(STRAIGHT(p)) < t ? c[1] : c[2]);
#if PM
    color = PremultiplyBytes(color);
#endif
    return ToColor(color);
}

float4 GradientMapPS(FILTER_PS_INPUT input) : SV_TARGET
{
    int4 p = SourceBytes(input);
    int index = Luminance(STRAIGHT(p)) >> 12;
#if REVERSE
    index = 255 - index;
#endif
    uint width, height;
    SecondTexture.GetDimensions(width, height);
    int4 color = ToBytes(SecondTexture.Load(int3(UDiv(int(width) * index, 256), 0, 0)));
#if PM
    color = PremultiplyBytes(color);
#endif
    return ToColor(color);
}

float4 ReplacementPS(FILTER_PS_INPUT input) : SV_TARGET
{
    int4 p = SourceBytes(input);
    int4 from = int4(round(c[0] * 255.0));
    int4 to = int4(round(c[1] * 255.0));
    int4 compared = int4(STRAIGHT(p), p.a);
    if (all(compared == from)) {
#if PM
        to = PremultiplyBytes(to);
#endif
        return ToColor(to);
    }
    return ToColor(p);
}

float4 PremultipliedAlphaPS(FILTER_PS_INPUT input) : SV_TARGET
{
    int4 p = SourceBytes(input);
    return ToColor(int4((p.rgb * p.a) >> 8, p.a));
}

float4 InterpolatedAlphaPS(FILTER_PS_INPUT input) : SV_TARGET
{
    int4 p = SourceBytes(input);
    return ToColor(int4(Straight(p), p.a));
}

int YuvChannel(int sum)
{
    return sum < 0 ? 0 : sum > 255 * 32768 ? 255 : sum >> 15;
}

// Luma graphs of one channel sample it as red, colour graphs keep it in blue (c1.x says which). Without a
// chroma graph the luma graph carries U and V beside it, so it is a colour graph and c1 is not written.
int LumaByte(int4 p)
{
#if CHROMA
    return c[1].x > 0.5 ? p.r : p.b;
#else
    return p.b;
#endif
}

float4 YuvPS(FILTER_PS_INPUT input) : SV_TARGET
{
    int4 luma = SourceBytes(input);
#if CHROMA
    float2 chromaAt = input.TexCoord0 * c[0].xy;
    int4 chroma = ToBytes(SecondTexture.Sample(SecondSampler, chromaAt));
    int u = (c[1].y > 0.5 ? chroma.r : chroma.b) - 128, v = chroma.g - 128;
#else
    // Without a chroma graph the pixel carries U in green and V in red.
    int u = luma.g - 128, v = luma.r - 128;
#endif
    int y = LumaByte(luma) * 32768;
    int4 result = int4(YuvChannel(y + 45940 * v), YuvChannel(y - 11272 * u - 23396 * v), YuvChannel(y + 58064 * u),
                       255);
#if RRA
    int4 alphaLuma = ToBytes(SourceTexture.Sample(SourceSampler, input.TexCoord0 + float2(c[0].z, 0)));
#if CHROMA
    int alphaV = ToBytes(SecondTexture.Sample(SecondSampler, chromaAt + float2(c[0].w, 0))).g;
#else
    int alphaV = alphaLuma.r;
#endif
    result.a = YuvChannel(LumaByte(alphaLuma) * 32768 + 45940 * (alphaV - 128));
#endif
    return ToColor(result);
}

float4 FloatColorScalePS(FILTER_PS_INPUT input) : SV_TARGET
{
    return SourceTexture.Sample(SourceSampler, input.TexCoord0) * c[0] + c[1];
}
