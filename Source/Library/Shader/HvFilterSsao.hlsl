// Screen-space ambient occlusion in three passes over a scene's depth buffer.
//   SsaoPS: t1 the depth buffer, t2 the 4 x 4 noise (wrapped); c0 = (radius,
//   minimum depth gap, maximum depth gap, strength) in view units; c1 =
//   (near, far, texture width, height); c2-c5 the projection's columns,
//   c6-c9 its inverse's; c10-c73 the hemisphere kernel. Writes the
//   occlusion 0-1 into every channel.
//   SsaoBlurPS: the occlusion averaged over the 4 x 4 noise tile, taking only
//   texels whose depth lies within c0.x of the centre's; c1 = the source's
//   texture size.
//   SsaoMixPS: t1 the scene's colour; the colour moved toward c0.rgb by the
//   occlusion times c1.x.
#include "HvFilterCommon.hlsli"

static const int KERNEL_SIZE = 64;
static const int NOISE_SIZE = 4;

float4 Project(float4 v, int first)
{
    return float4(dot(v, c[first]), dot(v, c[first + 1]), dot(v, c[first + 2]), dot(v, c[first + 3]));
}

float Depth(float2 uv)
{
    return SecondTexture.SampleLevel(SecondSampler, uv, 0).r;
}

// The view-space point under a texture position with the depth found there.
float3 ViewPoint(float2 uv, float depth)
{
    float4 clip = float4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, depth, 1.0);
    float4 view = Project(clip, 6);
    return view.xyz / view.w;
}

float4 SsaoPS(FILTER_PS_INPUT input) : SV_TARGET
{
    float2 uv = input.TexCoord1;
    float depth = Depth(uv);
    // Nothing was drawn there: nothing occludes the background.
    if (depth >= 1.0) return float4(0, 0, 0, 1);
    float3 p = ViewPoint(uv, depth);
    // One pixel of the depth buffer, whatever texture the pass reads as its source.
    float2 texel = float2(ddx(uv).x, ddy(uv).y);
    float3 right = ViewPoint(uv + float2(texel.x, 0), Depth(uv + float2(texel.x, 0))) - p;
    float3 down = ViewPoint(uv + float2(0, texel.y), Depth(uv + float2(0, texel.y))) - p;
    float3 normal = normalize(cross(right, down));
    // A turn of the kernel about the normal that repeats every noise tile.
    float angle = ThirdTexture.SampleLevel(ThirdSampler, input.Position.xy / NOISE_SIZE, 0).r * 3.14159265;
    float3 turn = float3(cos(angle), sin(angle), 0.0);
    float3 tangent = turn - normal * dot(turn, normal);
    tangent = dot(tangent, tangent) < 1e-6 ? float3(0, 1, 0) : normalize(tangent);
    float3 bitangent = cross(normal, tangent);
    float occluded = 0.0;
    [loop] for (int i = 0; i < KERNEL_SIZE; i++) {
        float3 k = c[10 + i].xyz;
        float3 s = p + (tangent * k.x + bitangent * k.y + normal * k.z) * c[0].x;
        float4 clip = Project(float4(s, 1.0), 2);
        float2 at = float2(clip.x / clip.w * 0.5 + 0.5, 0.5 - clip.y / clip.w * 0.5);
        float sceneDepth = Depth(at);
        float scene = ViewPoint(at, sceneDepth).z;
        float gap = s.z - scene;
        bool inside = all(at >= 0.0) && all(at <= 1.0) && sceneDepth < 1.0;
        occluded += inside && gap > c[0].y && abs(p.z - scene) < c[0].z ? 1.0 : 0.0;
    }
    float ao = saturate(occluded / KERNEL_SIZE * c[0].w);
    return float4(ao, ao, ao, 1.0);
}

float4 SsaoBlurPS(FILTER_PS_INPUT input) : SV_TARGET
{
    float2 texel = 1.0 / c[1].xy;
    float2 depthTexel = float2(ddx(input.TexCoord1).x, ddy(input.TexCoord1).y);
    float centre = Depth(input.TexCoord1);
    float sum = 0.0, count = 0.0;
    [loop] for (int i = 0; i < NOISE_SIZE * NOISE_SIZE; i++) {
        float2 step = float2(i % NOISE_SIZE - NOISE_SIZE / 2, i / NOISE_SIZE - NOISE_SIZE / 2);
        bool near = abs(Depth(input.TexCoord1 + step * depthTexel) - centre) <= c[0].x;
        float ao = SourceTexture.SampleLevel(SourceSampler, input.TexCoord0 + step * texel, 0).r;
        sum += near ? ao : 0.0;
        count += near ? 1.0 : 0.0;
    }
    float ao = count > 0.0 ? sum / count : 0.0;
    return float4(ao, ao, ao, 1.0);
}

float4 SsaoMixPS(FILTER_PS_INPUT input) : SV_TARGET
{
    float ao = SourceTexture.Sample(SourceSampler, input.TexCoord0).r;
    float4 colour = SecondTexture.Sample(SecondSampler, input.TexCoord1);
    return float4(lerp(colour.rgb, c[0].rgb, saturate(ao * c[1].x)), colour.a);
}
