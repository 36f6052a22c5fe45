// Constant buffers and stage interfaces shared by the built-in shaders. The
// layouts follow the back-end's constant buffers: register b0 is the common
// buffer of both stages, b1 and b2 the vertex or the pixel stage's own.

struct LIGHT_SLOT {
    int4 Type;              // x: 1 point, 2 spot, 3 directional
    float3 Position;        // view space
    float RangeSquared;
    float3 Direction;       // view space
    float Falloff;
    float3 Diffuse;
    float CosHalfPhi;
    float3 Specular;
    float SpotFactor;
    float4 Ambient;
    float4 Attenuation;     // xyz: attenuation 0, 1, 2
};

cbuffer CommonConstants : register(b0)
{
    LIGHT_SLOT Lights[6];
    float4 MaterialDiffuse;
    float4 MaterialSpecular;
    float4 AmbientEmissive;
    float MaterialPower;
    float3 GlobalAmbient;
    float FogLinearAdd;      // end / (end - start)
    float FogLinearScale;    // -1 / (end - start)
    float FogDensity;
    float FogE;
    float4 FogColor;
};

// The base stage interface: every standard vertex shader writes it and every
// fixed-function-compatible pixel shader reads it, so any pair links.
struct BASE_VS_OUTPUT {
    float4 Position : SV_POSITION;
    float4 Diffuse : COLOR0;
    float4 Specular : COLOR1;
    float2 TexCoord0 : TEXCOORD0;  // the drawn texture
    float2 TexCoord1 : TEXCOORD1;  // the blend texture
    float FogShare : TEXCOORD2;    // the share of the colour the fog leaves: 1 without fog
};

// The simple-transfer interface; the eight-coordinate form extends it.
struct TRANSFER_VS_OUTPUT {
    float4 Position : SV_POSITION;
    float2 TexCoord0 : TEXCOORD0;
    float2 TexCoord1 : TEXCOORD1;
};
