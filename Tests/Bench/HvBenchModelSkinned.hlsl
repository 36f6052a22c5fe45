// The plain loop's skinning: four bones per vertex from a buffer of 3-row bone matrices, one light.
cbuffer Scene : register(b0) { row_major float4x4 ViewProjection; };
Buffer<float4> Bones : register(t0);
struct VS_IN { float3 Position : POSITION; float3 Normal : NORMAL; uint4 Index : BLENDINDICES; float4 Weight : BLENDWEIGHT; };
struct VS_OUT { float4 Position : SV_POSITION; float4 Color : COLOR0; };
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
    float light = saturate(dot(normalize(normal), normalize(float3(0.5f, 1.0f, -0.5f))));
    o.Color = float4(0.2f + 0.8f * light.xxx, 1.0f);
    return o;
}
float4 PS(VS_OUT i) : SV_TARGET { return i.Color; }
