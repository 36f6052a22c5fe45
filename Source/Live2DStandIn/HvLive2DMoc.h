// The stand-in core's moc layout: one block of fixed records and arrays that
// every offset points into, shared by the stand-in and the tests' moc writer.
// All offsets count bytes from the block's start; integers little-endian.
#pragma once

#include <cstdint>

namespace HvLive2DMoc {

const uint32_t MOC_MAGIC = 0x434D5648; // "HVMC"
const uint32_t MOC_VERSION = 1;
const int MOC_ID_BYTES = 64;
// Bounds of the tables; vertex numbers must fit the 16-bit indices.
const uint32_t MOC_MAX_ENTRIES = 65536;
const uint32_t MOC_MAX_VERTICES = 65536;
const uint32_t MOC_MAX_INDICES = 1u << 24;

// Constant drawable flags, as the core reports them.
const uint8_t MOC_BLEND_ADDITIVE = 1;
const uint8_t MOC_BLEND_MULTIPLICATIVE = 2;
const uint8_t MOC_DOUBLE_SIDED = 4;
const uint8_t MOC_INVERTED_MASK = 8;

struct MOC_HEADER {
    uint32_t Magic;
    uint32_t Version;
    uint32_t Size;
    float CanvasWidth;
    float CanvasHeight;
    float OriginX;
    float OriginY;
    float PixelsPerUnit;
    uint32_t ParameterCount;
    uint32_t ParameterOffset;
    uint32_t PartCount;
    uint32_t PartOffset;
    uint32_t DrawableCount;
    uint32_t DrawableOffset;
};

struct MOC_PARAMETER {
    char Id[MOC_ID_BYTES];
    float Minimum;
    float Maximum;
    float Default;
};

struct MOC_PART {
    char Id[MOC_ID_BYTES];
    int32_t Parent; // -1: a root part
    float Opacity;
};

// A drawable's vertices move by offsets keyed over one parameter: KeyCount
// keys of rising value, each a MOC_KEY followed by 2 x VertexCount floats.
struct MOC_DRAWABLE {
    char Id[MOC_ID_BYTES];
    int32_t Part; // -1: no part
    int32_t Texture;
    uint32_t ConstantFlags;
    int32_t DrawOrder;
    float Opacity;
    uint32_t VertexCount;
    uint32_t PositionOffset; // 2 x VertexCount floats
    uint32_t UvOffset;       // 2 x VertexCount floats
    uint32_t IndexCount;
    uint32_t IndexOffset; // IndexCount 16-bit indices
    uint32_t MaskCount;
    uint32_t MaskOffset; // MaskCount 32-bit drawable numbers
    int32_t KeyParameter; // -1: no keys
    uint32_t KeyCount;
    uint32_t KeyOffset;
};

struct MOC_KEY {
    float Value;
    float Opacity;
};

// Bytes of one key of a drawable with that many vertices.
inline uint64_t KeyStride(uint32_t vertexCount)
{
    return sizeof(MOC_KEY) + uint64_t(vertexCount) * 2 * sizeof(float);
}

} // namespace HvLive2DMoc
