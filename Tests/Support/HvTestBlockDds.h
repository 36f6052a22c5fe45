// Hand-built DDS files of block-compressed images with full mip chains, a
// cube map's six faces or a single image, every level of every face one
// solid colour of its own, laid out as the file format stores them: faces
// one after another, each its levels from the top, every level
// ceil(w / 4) x ceil(h / 4) blocks of its own size.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace HarvoTest {

// The colour of one level of one face: 5-6-5 fields far apart (a few decoder steps never confuse two), and an
// alpha that DXT5 files store. None is black, so zeroed or missing blocks never pass for a level.
struct BLOCK_COLOUR {
    int R5, G6, B5, Alpha;
    // 8-bit values as the library expands them (v x 255 / (2^bits - 1), rounded down).
    int R() const { return R5 * 255 / 31; }
    int G() const { return G6 * 255 / 63; }
    int B() const { return B5 * 255 / 31; }
};

inline BLOCK_COLOUR FaceLevelColour(int face, int level)
{
    static const int reds[4] = {0, 10, 21, 31}, greens[4] = {0, 21, 42, 63};
    const int i = face * 4 + level + 1;
    return BLOCK_COLOUR{reds[i % 4], greens[(i / 4) % 4], (i / 16) % 2 ? 31 : 0, 255 - 8 * i};
}

inline int FullMipChain(int width, int height)
{
    int levels = 1;
    for (; width > 1 || height > 1; levels++) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return levels;
}

// One 4 x 4 block of the colour: DXT1 (kind 1, 8 bytes, both end colours the same so every index-0 pixel
// shows it), DXT2 and DXT3 (kinds 2 and 3, 16 bytes: the alpha's top four bits for every pixel, then the
// colour block) or DXT4 and DXT5 (kinds 4 and 5, 16 bytes: both end alphas the same, then the colour block).
inline void AppendSolidBlock(int kind, const BLOCK_COLOUR& c, std::vector<uint8_t>* out)
{
    if (kind == 2 || kind == 3) {
        const uint8_t nibbles = static_cast<uint8_t>((c.Alpha >> 4) * 0x11);
        out->insert(out->end(), 8, nibbles);
    }
    if (kind == 4 || kind == 5) {
        const uint8_t alpha[8] = {static_cast<uint8_t>(c.Alpha), static_cast<uint8_t>(c.Alpha), 0, 0, 0, 0, 0, 0};
        out->insert(out->end(), alpha, alpha + 8);
    }
    const uint16_t packed = static_cast<uint16_t>(c.R5 << 11 | c.G6 << 5 | c.B5);
    const uint8_t colour[8] = {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                               static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8), 0, 0, 0, 0};
    out->insert(out->end(), colour, colour + 8);
}

inline void AppendU32(uint32_t v, std::vector<uint8_t>* out)
{
    for (int i = 0; i < 4; i++) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The bytes of every level of every face, in file order.
inline std::vector<uint8_t> BlockDdsPixels(int kind, int width, int height, bool cube)
{
    std::vector<uint8_t> pixels;
    const int levels = FullMipChain(width, height);
    for (int face = 0; face < (cube ? 6 : 1); face++) {
        int w = width, h = height;
        for (int level = 0; level < levels; level++) {
            const int blocks = ((w + 3) / 4) * ((h + 3) / 4);
            for (int b = 0; b < blocks; b++) AppendSolidBlock(kind, FaceLevelColour(face, level), &pixels);
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    }
    return pixels;
}

// A whole DDS file: the 128-byte header (mip-map count valid, mip-map caps, the cube caps with all six faces)
// and the pixels above.
inline std::vector<uint8_t> MakeBlockDds(int kind, int width, int height, bool cube)
{
    std::vector<uint8_t> file = {'D', 'D', 'S', ' '};
    const uint32_t fields[] = {124, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000, static_cast<uint32_t>(height),
                               static_cast<uint32_t>(width), 0, 0, static_cast<uint32_t>(FullMipChain(width, height))};
    for (uint32_t v : fields) AppendU32(v, &file);
    for (int i = 0; i < 11; i++) AppendU32(0, &file);
    const char code[5] = {'D', 'X', 'T', static_cast<char>('0' + kind), 0};
    uint32_t fourCC = 0;
    std::memcpy(&fourCC, code, 4);
    const uint32_t format[] = {32, 0x4, fourCC, 0, 0, 0, 0, 0};
    for (uint32_t v : format) AppendU32(v, &file);
    AppendU32(0x401008, &file);
    AppendU32(cube ? 0xFE00 : 0, &file);
    for (int i = 0; i < 3; i++) AppendU32(0, &file);
    std::vector<uint8_t> pixels = BlockDdsPixels(kind, width, height, cube);
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

} // namespace HarvoTest
