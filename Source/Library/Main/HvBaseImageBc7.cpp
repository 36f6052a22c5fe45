// BC7 blocks decoded on the CPU: the mode table (subsets, partition, rotation
// and index-selection bits, endpoint and p-bit layout, index widths), the
// partition and anchor tables and the interpolation weights drive one decoder
// for all eight modes. Keeps no state; used by the block expansion.
// Calls: no other module.
#include "HvBaseImage.h"

namespace Harvo {

namespace {

// Apart from Subsets, these are bit counts, and zero means the block has no such field. The two
// p-bit members act as flags: EndpointPBits gives each endpoint its own bit, SharedPBits gives one
// bit to both ends of a subset.
struct BC7_MODE {
    uint8_t Subsets, PartitionBits, RotationBits, SelectionBits;
    uint8_t ColorBits, AlphaBits, EndpointPBits, SharedPBits;
    uint8_t IndexBits, SecondIndexBits;
};

// Indexed by mode number. Each row must add up to 128 bits with the mode prefix. Mode 6 has 7
// prefix, 42 colour, 14 alpha, 2 p and 63 index bits, so a wrong count shifts everything read
// after it.
const BC7_MODE MODES[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

// Two subsets: bit i set puts pixel i in subset 1.
const uint16_t PARTITIONS_2[64] = {
    0xCCCC, 0x8888, 0xEEEE, 0xECC8, 0xC880, 0xFEEC, 0xFEC8, 0xEC80,
    0xC800, 0xFFEC, 0xFE80, 0xE800, 0xFFE8, 0xFF00, 0xFFF0, 0xF000,
    0xF710, 0x008E, 0x7100, 0x08CE, 0x008C, 0x7310, 0x3100, 0x8CCE,
    0x088C, 0x3110, 0x6666, 0x366C, 0x17E8, 0x0FF0, 0x718E, 0x399C,
    0xAAAA, 0xF0F0, 0x5A5A, 0x33CC, 0x3C3C, 0x55AA, 0x9696, 0xA55A,
    0x73CE, 0x13C8, 0x324C, 0x3BDC, 0x6996, 0xC33C, 0x9966, 0x0660,
    0x0272, 0x04E4, 0x4E40, 0x2720, 0xC936, 0x936C, 0x39C6, 0x639C,
    0x9336, 0x9CC6, 0x817E, 0xE718, 0xCCF0, 0x0FCC, 0x7744, 0xEE22,
};

// Three subsets: two bits per pixel, pixel 0 lowest.
const uint32_t PARTITIONS_3[64] = {
    0xAA685050, 0x6A5A5040, 0x5A5A4200, 0x5450A0A8, 0xA5A50000, 0xA0A05050,
    0x5555A0A0, 0x5A5A5050, 0xAA550000, 0xAA555500, 0xAAAA5500, 0x90909090,
    0x94949494, 0xA4A4A4A4, 0xA9A59450, 0x2A0A4250, 0xA5945040, 0x0A425054,
    0xA5A5A500, 0x55A0A0A0, 0xA8A85454, 0x6A6A4040, 0xA4A45000, 0x1A1A0500,
    0x0050A4A4, 0xAAA59090, 0x14696914, 0x69691400, 0xA08585A0, 0xAA821414,
    0x50A4A450, 0x6A5A0200, 0xA9A58000, 0x5090A0A8, 0xA8A09050, 0x24242424,
    0x00AA5500, 0x24924924, 0x24499224, 0x50A50A50, 0x500AA550, 0xAAAA4444,
    0x66660000, 0xA5A0A5A0, 0x50A050A0, 0x69286928, 0x44AAAA44, 0x66666600,
    0xAA444444, 0x54A854A8, 0x95809580, 0x96969600, 0xA85454A8, 0x80959580,
    0xAA141414, 0x96960000, 0xAAAA1414, 0xA05050A0, 0xA0A5A5A0, 0x96000000,
    0x40804080, 0xA9A8A9A8, 0xAAAAAA44, 0x2A4A5254,
};

// The pixel of each later subset whose index is stored one bit short.
const uint8_t ANCHOR_2[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
    15, 2, 8, 2, 2, 8, 8, 15, 2, 8, 2, 2, 8, 8, 2, 2,
    15, 15, 6, 8, 2, 8, 15, 15, 2, 8, 2, 2, 2, 15, 15, 6,
    6, 2, 6, 8, 15, 15, 2, 2, 15, 15, 15, 15, 15, 2, 2, 15,
};
// These two tables hold the anchors of subsets 1 and 2 under the three-subset partitions. Their
// entries must agree with PARTITIONS_3.
const uint8_t ANCHOR_3_SECOND[64] = {
    3, 3, 15, 15, 8, 3, 15, 15, 8, 8, 6, 6, 6, 5, 3, 3,
    3, 3, 8, 15, 3, 3, 6, 10, 5, 8, 8, 6, 8, 5, 15, 15,
    8, 15, 3, 5, 6, 10, 8, 15, 15, 3, 15, 5, 15, 15, 15, 15,
    3, 15, 5, 5, 5, 8, 5, 10, 5, 10, 8, 13, 15, 12, 3, 3,
};
const uint8_t ANCHOR_3_THIRD[64] = {
    15, 8, 8, 3, 15, 15, 3, 8, 15, 15, 15, 15, 15, 15, 15, 8,
    15, 8, 15, 3, 15, 8, 15, 8, 3, 15, 6, 10, 15, 15, 10, 8,
    15, 3, 15, 10, 10, 8, 9, 10, 6, 15, 8, 15, 3, 6, 6, 8,
    15, 3, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3, 15, 15, 8,
};

// Weights are in 64ths and symmetric: entries mirrored around the middle add up to 64, as 21 and
// 43 do.
const uint8_t WEIGHTS_2[4] = {0, 21, 43, 64};
const uint8_t WEIGHTS_3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
const uint8_t WEIGHTS_4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// Reads the block's 128 bits from the lowest up.
struct BIT_READER {
    const uint8_t* Block;
    int Position;

    // A count of 0 returns 0 and leaves Position alone, so absent fields need no test at the call.
    // There is no bounds check; the widths in MODES keep reads within 16 bytes.
    uint32_t Read(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; i++, Position++) {
            value |= static_cast<uint32_t>(Block[Position >> 3] >> (Position & 7) & 1) << i;
        }
        return value;
    }
};

int SubsetOf(const BC7_MODE& mode, uint32_t partition, int pixel)
{
    // Partition 13 is 0xFF00, so pixels 0 to 7 give subset 0 and pixels 8 to 15 subset 1.
    if (mode.Subsets == 2) return PARTITIONS_2[partition] >> pixel & 1;
    if (mode.Subsets == 3) return PARTITIONS_3[partition] >> (2 * pixel) & 3;
    return 0;
}

bool IsAnchor(const BC7_MODE& mode, uint32_t partition, int pixel)
{
    // Pixel 0 is the anchor of subset 0 in every partition, which is why no table lists it.
    if (pixel == 0) return true;
    if (mode.Subsets == 2) return pixel == ANCHOR_2[partition];
    if (mode.Subsets == 3) return pixel == ANCHOR_3_SECOND[partition] || pixel == ANCHOR_3_THIRD[partition];
    return false;
}

// A quantised endpoint channel of the given width widened to 8 bits by repeating its top bits.
uint8_t Widen(uint32_t value, int bits)
{
    // The value moves to the top of the byte and its high bits fill the gap: 18 in 5 bits becomes
    // 144, then 144 | 4 = 148. One repeat is enough because no mode has fewer than 5 bits here
    // once p-bits are added.
    value <<= 8 - bits;
    return static_cast<uint8_t>(value | value >> bits);
}

uint8_t Interpolate(uint8_t e0, uint8_t e1, int index, int bits)
{
    const uint8_t* weights = bits == 2 ? WEIGHTS_2 : bits == 3 ? WEIGHTS_3 : WEIGHTS_4;
    uint32_t w = weights[index];
    // Adding 32 rounds to nearest. Ends 0 and 255 with weight 21 give (5355 + 32) >> 6 = 84.
    return static_cast<uint8_t>(((64 - w) * e0 + w * e1 + 32) >> 6);
}

void ReadIndices(BIT_READER* bits, const BC7_MODE& mode, uint32_t partition, int width, uint8_t* indices)
{
    // An anchor's top bit is implied to be zero, so reading one bit less yields the full index.
    for (int i = 0; i < 16; i++) indices[i] = static_cast<uint8_t>(bits->Read(IsAnchor(mode, partition, i) ? width - 1 : width));
}

} // namespace

// Reads 16 bytes and writes four rows of 16 bytes, pitch bytes apart. There is no error result.
void BaseImage_DecodeBc7Block(const uint8_t* block, uint8_t* out, int pitch)
{
    // The mode is the number of zero bits below the lowest set bit: a first byte of 0x10 means
    // mode 4.
    int modeNumber = 0;
    while (modeNumber < 8 && !(block[0] >> modeNumber & 1)) modeNumber++;
    if (modeNumber == 8) {
        // Reserved mode: transparent black.
        for (int y = 0; y < 4; y++) {
            for (int x = 0; x < 16; x++) out[y * pitch + x] = 0;
        }
        return;
    }
    const BC7_MODE& mode = MODES[modeNumber];
    // Reading starts behind the mode's zeros and its set bit. From here on the order of the reads
    // is the block layout and must not change.
    BIT_READER bits = {block, modeNumber + 1};
    uint32_t partition = bits.Read(mode.PartitionBits);
    uint32_t rotation = bits.Read(mode.RotationBits);
    uint32_t selection = bits.Read(mode.SelectionBits);
    // Endpoints [subset * 2 + end][channel r, g, b, a], read channel by channel.
    uint32_t ends[6][4] = {};
    const int count = mode.Subsets * 2;
    for (int c = 0; c < 3; c++) {
        for (int e = 0; e < count; e++) ends[e][c] = bits.Read(mode.ColorBits);
    }
    for (int e = 0; e < count; e++) ends[e][3] = mode.AlphaBits != 0 ? bits.Read(mode.AlphaBits) : 0;
    int colorWidth = mode.ColorBits, alphaWidth = mode.AlphaBits;
    if (mode.EndpointPBits != 0 || mode.SharedPBits != 0) {
        uint32_t p[6];
        if (mode.EndpointPBits != 0) {
            for (int e = 0; e < count; e++) p[e] = bits.Read(1);
        } else {
            // Both ends of a subset receive the same bit.
            for (int s = 0; s < mode.Subsets; s++) p[2 * s] = p[2 * s + 1] = bits.Read(1);
        }
        for (int e = 0; e < count; e++) {
            // The p-bit becomes the lowest bit of every channel. In modes without alpha it also
            // lands in the unused alpha slot, which is ignored because alphaWidth stays 0.
            for (int c = 0; c < 4; c++) ends[e][c] = ends[e][c] << 1 | p[e];
        }
        colorWidth++;
        if (alphaWidth != 0) alphaWidth++;
    }
    uint8_t endpoints[6][4];
    for (int e = 0; e < count; e++) {
        for (int c = 0; c < 3; c++) endpoints[e][c] = Widen(ends[e][c], colorWidth);
        // Modes without alpha decode as opaque.
        endpoints[e][3] = alphaWidth != 0 ? Widen(ends[e][3], alphaWidth) : 255;
    }
    uint8_t first[16], second[16];
    ReadIndices(&bits, mode, partition, mode.IndexBits, first);
    // Only the one-subset modes 4 and 5 have a second set, so pixel 0 is its sole anchor.
    if (mode.SecondIndexBits != 0) ReadIndices(&bits, mode, 0, mode.SecondIndexBits, second);
    for (int i = 0; i < 16; i++) {
        const uint8_t* e0 = endpoints[2 * SubsetOf(mode, partition, i)];
        const uint8_t* e1 = e0 + 4;
        uint8_t rgba[4];
        if (mode.SecondIndexBits == 0) {
            for (int c = 0; c < 4; c++) rgba[c] = Interpolate(e0[c], e1[c], first[i], mode.IndexBits);
        } else {
            // The selection bit swaps which index set colours and which alpha.
            int colorIndex = selection ? second[i] : first[i], alphaIndex = selection ? first[i] : second[i];
            // The widths must swap along with the indices: in mode 4 a set selection bit gives
            // colour 3 bits and alpha 2.
            int colorBits = selection ? mode.SecondIndexBits : mode.IndexBits;
            int alphaBits = selection ? mode.IndexBits : mode.SecondIndexBits;
            for (int c = 0; c < 3; c++) rgba[c] = Interpolate(e0[c], e1[c], colorIndex, colorBits);
            rgba[3] = Interpolate(e0[3], e1[3], alphaIndex, alphaBits);
        }
        // Rotation 1, 2 or 3 exchanges alpha with red, green or blue. It has to follow
        // interpolation, since alpha may have used other indices.
        if (rotation != 0) {
            uint8_t swap = rgba[3];
            rgba[3] = rgba[rotation - 1];
            rgba[rotation - 1] = swap;
        }
        // Output is blue, green, red, alpha. Pixel 6 lands in row 1 at byte 8.
        uint8_t* q = out + (i / 4) * pitch + (i % 4) * 4;
        q[0] = rgba[2];
        q[1] = rgba[1];
        q[2] = rgba[0];
        q[3] = rgba[3];
    }
}

} // namespace Harvo
