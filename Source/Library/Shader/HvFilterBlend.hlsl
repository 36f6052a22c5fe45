// The blend kinds: source in t0, blend graph in t1, c0.x the blend ratio 0-1.
// KIND 0 and 2-16 is the kind, PM the premultiplied-alpha form.
#include "HvFilterCommon.hlsli"

int Overlay(int decide, int s, int b)
{
    return min(decide >= 128 ? ((512 * s + 512 * b - 2 * s * b) >> 8) - 255 : UDiv(s * b, 128), 255);
}

int Formula(int s, int b)
{
#if KIND == 0
    return b;
#elif KIND == 2
    return (s * b) >> 8;
#elif KIND == 3
    return max(s - b, 0);
#elif KIND == 4
    return min(s + b, 255);
#elif KIND == 5
    return 255 - (((255 - s) * (255 - b)) >> 8);
#elif KIND == 6
    return Overlay(s, s, b);
#elif KIND == 7
    return b == 255 ? 255 : min(UDiv(256 * s, 255 - b), 255);
#elif KIND == 8
    return max(255 - UDiv(256 * (255 - s), b + 1), 0);
#elif KIND == 9
    return s < b ? s : b;
#elif KIND == 10
    return b < s ? s : b;
#elif KIND == 11
    float bf = b / 255.0;
    float k = b < 128 ? (1.0 - bf) * 2.0 : 0.5 / bf;
    return clamp(int(255.0 * pow(s / 255.0, k)), 0, 255);
#elif KIND == 12
    return Overlay(b, s, b);
#else
    return min((256 * (s + b) - 2 * s * b) >> 8, 255);
#endif
}

int Mix(int s, int b, int ra)
{
    return s + (((Formula(s, b) - s) * ra) >> 16);
}

float4 BlendPS(FILTER_PS_INPUT input) : SV_TARGET
{
    int4 s = SourceBytes(input);
    int4 b = ToBytes(SecondTexture.Sample(SecondSampler, input.TexCoord1));
    int r = int(c[0].x * 256.0);
#if PM
    int3 sv = Straight(s), bv = Straight(b);
#else
    int3 sv = s.rgb, bv = b.rgb;
#endif
#if KIND == 14 || KIND == 15
    int h = (b.a * r) >> 8;
#if KIND == 14
    int a = (256 - h) * s.a + 256 * h;
    int outAlpha = a >> 8;
#else
    int a = ((256 - h) * s.a + 256 * h) >> 8;
    int outAlpha = a;
#endif
    // No coverage: transparent black.
    if (a == 0) return float4(0, 0, 0, 0);
#if KIND == 14
    int3 color = int3(UDiv((256 - h) * s.a * sv.r + 256 * h * bv.r, a), UDiv((256 - h) * s.a * sv.g + 256 * h * bv.g, a),
                      UDiv((256 - h) * s.a * sv.b + 256 * h * bv.b, a));
#else
    int3 color = min(int3(UDiv(s.a * sv.r + h * bv.r, a), UDiv(s.a * sv.g + h * bv.g, a), UDiv(s.a * sv.b + h * bv.b, a)),
                     255);
#endif
#if PM
    color = Premultiply(color, outAlpha);
#endif
    return ToColor(int4(color, outAlpha));
#elif KIND == 16
    int m = (s.a * b.a) >> 8;
    int outAlpha = s.a + (((m - s.a) * (r * 255)) >> 16);
#if PM
    return ToColor(int4(Premultiply(Straight(s), outAlpha), outAlpha));
#else
    return ToColor(int4(s.rgb, outAlpha));
#endif
#else
    int ra = r * b.a;
    int3 t = int3(Mix(sv.r, bv.r, ra), Mix(sv.g, bv.g, ra), Mix(sv.b, bv.b, ra));
#if PM
    t = Premultiply(t, s.a);
#endif
    return ToColor(int4(t, s.a));
#endif
}
