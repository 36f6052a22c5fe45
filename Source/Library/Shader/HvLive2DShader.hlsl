// Live2D mesh shaders: mask setup into the mask frame's channels, and model
// drawing unmasked or through the mask, with straight or premultiplied
// textures. The constant block is the renderer's LIVE2D_CONSTANTS; its
// matrices arrive transposed, one row per register, for row-vector points.
cbuffer Live2DConstants : register(b0)
{
    float4 Projection[4];
    float4 ClipMatrix[4];
    float4 BaseColor;
    float4 ChannelFlag;
    float4 MaskTile;
};

Texture2D ModelTexture : register(t0);
SamplerState ModelSampler : register(s0);
Texture2D MaskTexture : register(t1);
SamplerState MaskSampler : register(s1);

#include "HvShaderVertex.hlsli"

struct VS_OUTPUT {
    float4 Position : SV_POSITION;
    float2 TexCoord : TEXCOORD0;
    float4 ClipPosition : TEXCOORD1;
};

#define TRANSFORM(rows, p) float4(dot(rows[0], p), dot(rows[1], p), dot(rows[2], p), dot(rows[3], p))

// Texture coordinates of the model run upwards; the textures' rows downwards.
float2 TextureCoordinate(float2 uv)
{
    return float2(uv.x, 1.0 - uv.y);
}

// The point through the projection, and where the mask frame is looked up: at the point's own clip
// position for the mask setup, through the clip matrix for a masked drawing, nowhere for an unmasked one.
VS_OUTPUT Project(VS_INPUT input, bool clipIsPosition, bool clipByMatrix)
{
    VS_OUTPUT output;
    float4 position = float4(input.Position.xy, 0.0, 1.0);
    output.Position = TRANSFORM(Projection, position);
    output.ClipPosition = clipIsPosition ? output.Position : clipByMatrix ? TRANSFORM(ClipMatrix, position)
                                                                          : float4(0.0, 0.0, 0.0, 1.0);
    output.TexCoord = TextureCoordinate(input.TexCoord0);
    return output;
}

// The mask's rows go where the masked drawing looks them up: its draw matrix runs y downwards
// from the tile's top, y'' = top - t, wrapping to the frame's bottom edge for a tile at the top.
// The inside test keeps the projected position. The base colour holds the tile in clip space.
VS_OUTPUT VertSetupMask(VS_INPUT input)
{
    VS_OUTPUT output = Project(input, true, false);
    float top = (BaseColor.y + 1.0) * 0.5;
    float height = (BaseColor.w - BaseColor.y) * 0.5;
    float t = (output.Position.y + 1.0) * 0.5 - top;
    float row = top - t + step(top, 0.5 * height);
    output.Position.y = 1.0 - 2.0 * row;
    return output;
}
VS_OUTPUT VertNormal(VS_INPUT input) { return Project(input, false, false); }
VS_OUTPUT VertMasked(VS_INPUT input) { return Project(input, false, true); }

// The texture's coverage into the channel of the mask, inside the layout bounds only
// (the base colour holds them in clip space: left, bottom, right, top).
float4 PixelSetupMask(VS_OUTPUT input) : SV_TARGET
{
    float2 at = input.ClipPosition.xy / input.ClipPosition.w;
    float inside = step(BaseColor.x, at.x) * step(BaseColor.y, at.y) * step(at.x, BaseColor.z) * step(at.y, BaseColor.w);
    return ChannelFlag * ModelTexture.Sample(ModelSampler, input.TexCoord).a * inside;
}

// MASKED: multiply by the mask frame's channel; INVERTED: by its complement;
// PREMULT: the texture and the base colour are premultiplied already.
float4 PixelMain(VS_OUTPUT input) : SV_TARGET
{
    float4 colour = ModelTexture.Sample(ModelSampler, input.TexCoord) * BaseColor;
#if !PREMULT
    colour.rgb *= colour.a;
#endif
#if MASKED
    // The clip matrix gives the frame's texture coordinates (the sampler wraps); outside the
    // mask's tile nothing is covered.
    float2 maskAt = input.ClipPosition.xy / input.ClipPosition.w;
    float4 tile = MaskTile;
    float inside = step(tile.x, maskAt.x) * step(maskAt.x, tile.z) * step(tile.y, maskAt.y) * step(maskAt.y, tile.w);
    float4 clip = (1.0 - MaskTexture.Sample(MaskSampler, maskAt)) * ChannelFlag;
    float coverage = (clip.r + clip.g + clip.b + clip.a) * inside;
#if INVERTED
    coverage = 1.0 - coverage;
#endif
    colour *= coverage;
#endif
    return colour;
}
