// The plain loop's skinning and shading: four bones per vertex from a buffer of 3-row bone matrices, and the
// lighting the library's per-vertex model shader gives the scene: emissive and ambient, one directional light's
// diffuse and highlight, the texture times the lit colour plus the highlight.
cbuffer Scene : register(b0)
{
    row_major float4x4 ViewProjection;
    float4 ToLight;        // world space, unit length
    float4 EyePosition;
    float4 LightDiffuse;
    float4 LightSpecular;
    float4 AmbientEmissive; // emissive + ambient terms of the material and the light
    float4 MaterialDiffuse;
    float4 MaterialSpecular;
    float4 Power;          // x: specular power, y: 1 when the material has a highlight
};
Buffer<float4> Bones : register(t0);
Texture2D DiffuseTexture : register(t1);
SamplerState DiffuseSampler : register(s0);

struct VS_IN {
    float3 Position : POSITION;
    float3 Normal : NORMAL;
    float2 TexCoord : TEXCOORD0;
    uint4 Index : BLENDINDICES;
    float4 Weight : BLENDWEIGHT;
};
struct VS_OUT {
    float4 Position : SV_POSITION;
    float4 Diffuse : COLOR0;
    float4 Specular : COLOR1;
    float2 TexCoord : TEXCOORD0;
};

VS_OUT VS(VS_IN i)
{
    float4 p = float4(i.Position, 1.0f);
    float3 world = 0, normal = 0;
    [unroll] for (int k = 0; k < 4; k++) {
        float4 r0 = Bones[i.Index[k]], r1 = Bones[i.Index[k] + 1], r2 = Bones[i.Index[k] + 2];
        world += i.Weight[k] * float3(dot(r0, p), dot(r1, p), dot(r2, p));
        normal += i.Weight[k] * float3(dot(r0.xyz, i.Normal), dot(r1.xyz, i.Normal), dot(r2.xyz, i.Normal));
    }
    VS_OUT o;
    o.Position = mul(float4(world, 1.0f), ViewProjection);
    float3 n = normalize(normal);
    float lambert = max(dot(n, ToLight.xyz), 0.0f);
    o.Diffuse = float4(AmbientEmissive.rgb + lambert * LightDiffuse.rgb * MaterialDiffuse.rgb, MaterialDiffuse.a);
    o.Specular = float4(0, 0, 0, 0);
    if (lambert > 0.0f) {
        float3 halfway = normalize(ToLight.xyz + normalize(EyePosition.xyz - world));
        float highlight = pow(max(dot(n, halfway), 0.0f), Power.x);
        o.Specular = float4(Power.y * highlight * LightSpecular.rgb * MaterialSpecular.rgb, 0.0f);
    }
    o.TexCoord = i.TexCoord;
    return o;
}

float4 PS(VS_OUT i) : SV_TARGET
{
    float4 texel = DiffuseTexture.Sample(DiffuseSampler, i.TexCoord);
    float4 color = float4(saturate(i.Diffuse.rgb), i.Diffuse.a) * texel;
    return float4(saturate(color.rgb + i.Specular.rgb), color.a);
}
