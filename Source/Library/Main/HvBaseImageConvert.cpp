// Base images: the pixel-format conversion engine. The special destinations
// (4-bit, 8-bit palette), same-layout copies and the per-layout fast paths
// (row kernels made per table row, the commonest texture rows also in vector
// form when the processor has byte shuffles) are tried in a fixed order before
// the general path, which converts any pair of mask, palette, 16-bit integer
// and float channel formats. No state.
// Calls: HvBaseImagePixel.
#include "HvBaseImage.h"

#include <cmath>
#include <cstring>
#include <utility>

#include <tmmintrin.h>

namespace Harvo {

namespace {

// Threshold ranks 0 to 15 of a 4 by 4 tile, read by PackedStage at index (row & 3) * 4 + (column &
// 3). SetUpScale stretches each rank over the range of the bits a channel loses.
const uint32_t BAYER_4X4[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

// Assembles the pixel byte by byte, lowest byte first, so p needs no alignment and exactly the
// given number of bytes is read. A size outside 1 to 4 reads nothing and gives 0.
uint32_t ReadValue(const uint8_t* p, int bytes)
{
    switch (bytes) {
    case 1: return p[0];
    case 2: return static_cast<uint32_t>(p[0] | p[1] << 8);
    case 3: return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    // The casts come before the shifts because p[3] << 24 as a signed int would run into the sign
    // bit for bytes of 0x80 and above.
    case 4: return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    default: return 0;
    }
}

// Stores the low bytes first and drops whatever lies above them, so a kernel may return more bits
// than the pixel holds. No byte past the pixel is touched, which matters at the right edge of a
// 24-bit row.
void WriteValue(uint8_t* p, int bytes, uint32_t value)
{
    for (int i = 0; i < bytes && i < 4; i++) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t WidthMask(int bits)
{
    // A shift of a 32-bit value by 32 is undefined, hence the separate case; 16 gives 0xFFFF.
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

// 16-bit integer or float channels: formats only the general path converts.
bool IsWideChannel(const COLOR_FORMAT_DESC& f)
{
    return f.FloatTypeFlag != 0 || (f.ChannelNum != 0 && f.ChannelBitDepth == 16);
}

// The alpha mask must be equal too, so a 32-bit format with alpha and one whose top byte is unused
// count as different layouts. IsRgbOf is the looser test, for cases where the top bits don't
// matter.
bool IsLayout(const COLOR_FORMAT_DESC& f, int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return f.ChannelNum == 0 && f.ColorBitDepth == bits && f.RedMask == r && f.GreenMask == g && f.BlueMask == b &&
           f.AlphaMask == a;
}

bool IsRgbOf(const COLOR_FORMAT_DESC& f, int bits, uint32_t r, uint32_t g, uint32_t b)
{
    return f.ChannelNum == 0 && f.ColorBitDepth == bits && f.RedMask == r && f.GreenMask == g && f.BlueMask == b;
}

bool Is8BitChannels(const COLOR_FORMAT_DESC& f, int count)
{
    return f.ChannelNum == count && f.ChannelBitDepth == 8 && f.FloatTypeFlag == 0;
}

// The arguments of one call together with what BaseImage_ConvertBlt decided about alpha and keys.
// The converters take it as const; GeneralPath works on its own copy because it has to change some
// of the decisions.
struct BLT {
    uint8_t* Dest;
    int DestPitch;
    const uint8_t* Src;
    int SrcPitch;
    const uint8_t* Alpha;
    int AlphaPitch;
    COLOR_FORMAT_DESC S, D, A;
    // Left and Top select the rectangle in the source and in the alpha image alike; DestX and
    // DestY place it in the destination.
    int DestX, DestY, Left, Top, Width, Height;
    // KeyToAlpha and SkipKey are not the raw arguments: each is set to 0 where other options
    // overrule it.
    int ReverseX, KeyToAlpha, DitherMode, ClearRGB, RedToAlpha, SkipKey, RemapPalette;
    uint32_t Key;
    // SourceAlpha: the source format has alpha bits. AlphaGiven: an alpha buffer came with its
    // format. AlphaSupplied: the destination can store alpha and one of the two provides it.
    // AlphaImageInUse: the alpha buffer is the one that provides it, since the source has none of
    // its own.
    bool SourceAlpha, AlphaSupplied, AlphaImageInUse, AlphaGiven;
};

// Address of the first pixel of row y of the rectangle. The factors are widened before
// multiplying, so large images don't overflow an int, and the signed arithmetic lets a negative
// pitch step upward.
const uint8_t* SourceRow(const BLT& b, int y)
{
    return b.Src + static_cast<ptrdiff_t>(b.Top + y) * b.SrcPitch + static_cast<ptrdiff_t>(b.Left) * b.S.PixelByte;
}

// Counts in whole bytes per pixel, so it can't address two pixels in a byte; ToFourBit works out
// its own row address.
uint8_t* DestRow(const BLT& b, int y)
{
    return b.Dest + static_cast<ptrdiff_t>(b.DestY + y) * b.DestPitch + static_cast<ptrdiff_t>(b.DestX) * b.D.PixelByte;
}

// Destination column of source column x, mirrored when asked.
int DestColumn(const BLT& b, int x)
{
    // With a width of 5, column 0 goes to 4 and column 4 to 0.
    return b.ReverseX ? b.Width - 1 - x : x;
}

// ---- Special destinations and same-layout copies -----------------------------

int ToFourBit(const BLT& b)
{
    // Two pixels share a destination byte, so a row has to begin on an even column; an odd DestX
    // or a source that isn't 8 bits deep is refused with -1 before anything is written.
    if (b.S.ColorBitDepth != 8 || b.DestX % 2 != 0) return -1;
    for (int y = 0; y < b.Height; y++) {
        const uint8_t* s = SourceRow(b, y);
        uint8_t* d = b.Dest + static_cast<ptrdiff_t>(b.DestY + y) * b.DestPitch + b.DestX / 2;
        int x = 0;
        // The left pixel takes the low four bits: indices 3 and 5 give 0x53. Indices are expected
        // to be 0 to 15, as they are combined without masking.
        for (; x + 1 < b.Width; x += 2) *d++ = static_cast<uint8_t>(s[x] | s[x + 1] << 4);
        // An odd width leaves one pixel, which is stored as a whole byte, so the other half of
        // that byte is overwritten as well.
        if (x < b.Width) *d = s[x];
    }
    return 0;
}

// Converts by colour instead of by index: each source index is looked up in the source palette,
// and the low byte of what BaseImage_PackColor returns for that colour in the destination format
// becomes the new index. Used when the two palettes differ.
int RemapPalette(const BLT& b)
{
    for (int y = 0; y < b.Height; y++) {
        const uint8_t* s = SourceRow(b, y);
        uint8_t* d = DestRow(b, y);
        for (int x = 0; x < b.Width; x++) {
            uint32_t e = b.S.Palette[s[x]];
            d[x] = static_cast<uint8_t>(BaseImage_PackColor(&b.D, (e >> 16) & 0xFF, (e >> 8) & 0xFF, e & 0xFF, 0));
        }
    }
    return 0;
}

int ToPaletteFromPacked(const BLT& b)
{
    int bytes = b.S.PixelByte;
    // Other depths have no pixel this loop can read; the call then ends with 0 and the destination
    // stays as it was.
    if (b.S.ColorBitDepth != 16 && b.S.ColorBitDepth != 24 && b.S.ColorBitDepth != 32) return 0;
    const COLOR_FORMAT_DESC& s = b.S;
    for (int y = 0; y < b.Height; y++) {
        const uint8_t* p = SourceRow(b, y);
        uint8_t* d = DestRow(b, y);
        for (int x = 0; x < b.Width; x++, p += bytes) {
            uint32_t v = ReadValue(p, bytes);
            d[x] = static_cast<uint8_t>(BaseImage_PackColor(&b.D, (v & s.RedMask) >> s.RedShift,
                                                            (v & s.GreenMask) >> s.GreenShift,
                                                            (v & s.BlueMask) >> s.BlueShift,
                                                            (v & s.AlphaMask) >> s.AlphaShift));
        }
    }
    return 0;
}

// Copies indices unchanged and returns the highest one seen, so a positive result of
// BaseImage_ConvertBlt comes from here. An image of nothing but index 0 returns 0, like the other
// converters.
int CopyIndices(const BLT& b)
{
    int highest = 0;
    for (int y = 0; y < b.Height; y++) {
        const uint8_t* s = SourceRow(b, y);
        uint8_t* d = DestRow(b, y);
        for (int x = 0; x < b.Width; x++) {
            d[x] = s[x];
            if (s[x] > highest) highest = s[x];
        }
    }
    return highest;
}

// Copies raw pixels between formats with equal masks. Rows go over whole unless they are mirrored
// or the key is to be skipped, in which case each pixel is moved on its own.
int CopySameLayout(const BLT& b)
{
    int bytes = b.S.PixelByte;
    int bits = b.S.ColorBitDepth;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
    // ReadValue returns no more bits than the pixel has, so a key with higher bits set would never
    // match; for 16 bits 0x00FF07E0 becomes 0x07E0.
    uint32_t key = b.Key & WidthMask(bits);
    for (int y = 0; y < b.Height; y++) {
        const uint8_t* s = SourceRow(b, y);
        uint8_t* d = DestRow(b, y);
        if (!b.ReverseX && !b.SkipKey) {
            // Copies the pixels of the rectangle and not the pitch, so padding and pixels beside
            // the rectangle are left alone.
            memcpy(d, s, static_cast<size_t>(b.Width) * bytes);
            continue;
        }
        for (int x = 0; x < b.Width; x++) {
            const uint8_t* from = s + x * bytes;
            // An unmirrored row gets this far only with SkipKey set, so the key needs no second
            // flag test. A matching pixel leaves the destination pixel as it was.
            if (!b.ReverseX && ReadValue(from, bytes) == key) continue;
            memcpy(d + DestColumn(b, x) * bytes, from, bytes);
        }
    }
    return 0;
}

// Draws over the destination: pixels with the key's colour are left out, the others are written
// opaque. The top byte of both values is ignored in the comparison because it carries no colour in
// this source format.
int SkipKeyXrgbToArgb(const BLT& b)
{
    for (int y = 0; y < b.Height; y++) {
        const uint8_t* s = SourceRow(b, y);
        uint8_t* d = DestRow(b, y);
        for (int x = 0; x < b.Width; x++) {
            uint32_t p = ReadValue(s + x * 4, 4);
            if ((p & 0xFFFFFF) == (b.Key & 0xFFFFFF)) continue;
            WriteValue(d + x * 4, 4, p | 0xFF000000u);
        }
    }
    return 0;
}

// For formats that differ at most in alpha: the colour bits stay where they are and just the alpha
// bits are set, or cleared where the pixel equals the key. The key arrives as 0xRRGGBB and is
// packed once into the destination layout.
int KeyToAlphaSameColour(const BLT& b)
{
    int bytes = b.S.PixelByte;
    if (bytes < 1 || bytes > 4) return 0;
    uint32_t c = BaseImage_PackColor(&b.D, (b.Key >> 16) & 0xFF, (b.Key >> 8) & 0xFF, b.Key & 0xFF, 255);
    uint32_t rgb = b.D.RedMask | b.D.GreenMask | b.D.BlueMask;
    for (int y = 0; y < b.Height; y++) {
        const uint8_t* s = SourceRow(b, y);
        uint8_t* d = DestRow(b, y);
        for (int x = 0; x < b.Width; x++) {
            uint32_t p = ReadValue(s + x * bytes, bytes);
            bool equal;
            if (bytes == 4) {
                // Sets all bits that aren't colour, so whatever the source holds in its unused
                // byte can't spoil the comparison. A pixel 0x00123456 becomes 0xFF123456 and
                // equals the key 0x123456 packed with alpha 255.
                p |= ~rgb;
                equal = p == c;
            } else {
                equal = p == (c & WidthMask(bytes * 8));
            }
            // A keyed pixel keeps its colour and loses just its alpha.
            uint32_t value = equal ? p & ~b.D.AlphaMask : p | b.D.AlphaMask;
            WriteValue(d + DestColumn(b, x) * bytes, bytes, value);
        }
    }
    return 0;
}

// ---- Fast paths by source layout ---------------------------------------------------

enum FAST_SOURCE {
    // A value added here needs its layout in SourceMatches and its pixel size in SourceBytes,
    // where anything not named counts as 2 bytes.
    SRC_ONE8, SRC_TWO8, SRC_PAL8, SRC_ARGB8, SRC_RGB8, SRC_BGR8, SRC_XRGB8, SRC_XBGR8,
    SRC_A1R5G5B5, SRC_R5G6B5, SRC_X1R5G5B5, SRC_R5G5B5X1,
};

// The NO_ALPHA forms also demand that no alpha is supplied, for kernels that make up the alpha
// themselves. Without that condition such a row would replace real alpha by opaque.
enum FAST_KEY { KEY_OFF, KEY_ON, KEY_OFF_NO_ALPHA, KEY_ON_NO_ALPHA };

enum FAST_DEST {
    // The RGB_OF values ignore the alpha mask, so one row can serve formats with and without
    // alpha. Some values therefore accept the same format, and the order of the rows decides
    // between them.
    DST_ONE8, DST_TWO8, DST_RGB_OF_ARGB_OR_ABGR, DST_RGB_OF_ARGB, DST_RGB_OF_ABGR, DST_R5G6B5, DST_X1R5G5B5,
    DST_A1R5G5B5, DST_RGB_OF_X1R5G5B5, DST_X1R5G5B5_ALPHA_8000_OR_0, DST_XRGB8, DST_ARGB8, DST_ABGR8,
    DST_ARGB8_ALPHA_0_OR_FF, DST_RGB8, DST_A4R4G4B4, DST_R5G5B5A1,
};

// What a kernel sees of one source pixel: the raw value p, its bytes, the
// palette entry e of an 8-bit source and the call's key.
struct FAST_PIXEL {
    // For a palette source e is the looked-up entry; for other sources it stays 0. k is the key
    // exactly as the caller gave it.
    uint32_t p, e, k;
    // Bytes in memory order, b0 lowest; those beyond the pixel's size are 0.
    uint32_t b0, b1, b2, b3;
    uint32_t R, G, B, A; // palette entry channels, or the key's (rows 14 and 16)
};

// Returns the destination pixel in its low bytes; WriteValue cuts off the rest.
typedef uint32_t (*FAST_KERNEL)(const FAST_PIXEL& x);

// A vector form of a kernel over the first pixels of a row: the count done,
// the rest left to the kernel.
typedef int (*FAST_VECTOR)(const uint8_t* source, uint8_t* destination, int n, uint32_t key);

// Rows with the same Source and Key must stand together in the table, because TryFastPath looks
// for the destination only within the unbroken run that starts at the first match.
struct FAST_ROW {
    FAST_SOURCE Source;
    FAST_KEY Key;
    FAST_DEST Dest;
    FAST_KERNEL Kernel;
    // Must give the same pixels as Kernel, since both work on the same row: the vector on its
    // first pixels, the kernel on the remainder.
    FAST_VECTOR Vector = nullptr;
};

bool HasSsse3()
{
    // Asked once and remembered. ShuffleRow alone is compiled for this instruction set, so it may
    // be called only after this test; the kernels run on processors without it.
    static const bool has = __builtin_cpu_supports("ssse3") != 0;
    return has;
}

// The rows every 24-bit image and every 32-bit image with alpha take into a
// 32-bit texture, four pixels a step: the bytes of each pixel shuffled (blue
// and red swapped when asked), alpha 255 added to 24-bit pixels, and with the
// key, alpha 0 where the colour equals the key (a key above 24 bits equals none).
template <int S_BYTES, bool SWAP, bool KEY>
__attribute__((target("ssse3"))) int ShuffleRow(const uint8_t* source, uint8_t* destination, int n, uint32_t key)
{
    alignas(16) uint8_t order[16];
    for (int j = 0; j < 4; j++) {
        // Byte numbers to fetch for output pixel j. Three-byte pixels with a swap give 5, 4, 3 for
        // j = 1: the second pixel's bytes in reverse.
        for (int c = 0; c < 3; c++) order[j * 4 + c] = static_cast<uint8_t>(j * S_BYTES + (SWAP ? 2 - c : c));
        // An index with its top bit set makes the shuffle write 0, so the alpha byte of a 24-bit
        // pixel starts empty and is filled by the OR below. Four-byte pixels carry their own alpha
        // along.
        order[j * 4 + 3] = S_BYTES == 4 ? static_cast<uint8_t>(j * 4 + 3) : 0x80;
    }
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
    // Nothing is added to four-byte pixels, whose alpha came through the shuffle.
    const __m128i alpha = _mm_set1_epi32(S_BYTES == 4 ? 0 : static_cast<int>(0xFF000000u));
    // The comparison is made after the shuffle, so the key has to be in the same byte order:
    // 0x112233 is looked for as 0x332211.
    uint32_t keyColour = SWAP ? (key >> 16 & 0xFF) | (key & 0xFF00) | (key & 0xFF) << 16 : key;
    // The shuffled 24-bit pixels have 0 in their top byte and can't equal all ones, so a key above
    // 24 bits matches nothing, just as in the scalar kernels.
    const __m128i keyed = _mm_set1_epi32(static_cast<int>(key >> 24 != 0 ? 0xFFFFFFFFu : keyColour));
    // A step reads 16 bytes: the last step of 24-bit pixels leaves two pixels so as to stay in the row.
    const int spare = S_BYTES == 3 ? 2 : 0;
    int i = 0;
    // Six 24-bit pixels are 18 bytes and allow one step of 16; five are only 15 bytes and allow
    // none.
    for (; i + 4 + spare <= n; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * S_BYTES));
        v = _mm_shuffle_epi8(v, shuffle);
        // Takes alpha where the pixel differs from the key and 0 where it is equal, for four
        // pixels without a branch.
        __m128i opaque = KEY ? _mm_andnot_si128(_mm_cmpeq_epi32(v, keyed), alpha) : alpha;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i * 4), _mm_or_si128(v, opaque));
    }
    // The count is a multiple of four, possibly 0 for short rows; RunFastKernel continues from
    // there.
    return i;
}

// Gives the alpha bits to OR into a pixel: none for a transparent one, the given bits otherwise.
uint32_t Keyed(bool transparent, uint32_t opaque) { return transparent ? 0 : opaque; }

// Key in 5-bit fields, as rows 14 and 16 compare it.
uint32_t Key5551(const FAST_PIXEL& x) { return (x.B >> 3) << 1 | (x.G >> 3) << 6 | (x.R >> 3) << 11; }
// Cuts each 8-bit key channel down by dropping its low bits, which is how a key can be compared
// with 5-bit colours. Keys that differ only in those low bits match the same pixels.
uint32_t Key1555(const FAST_PIXEL& x) { return (x.B >> 3) | (x.G >> 3) << 5 | (x.R >> 3) << 10; }
// Green keeps six bits here: the key 0xFF00FF becomes 0xF81F.
uint32_t Key565(const FAST_PIXEL& x) { return (x.B >> 3) | (x.G >> 2) << 5 | (x.R >> 3) << 11; }

// The conversions with a kernel of their own. A row's position is also its index in
// FAST_ROW_RUNNERS, and within a run of equal source and key the first fitting destination wins.
// The kernels capture nothing, so they can be stored as plain function pointers in a constant
// table.
constexpr FAST_ROW FAST_ROWS[] = {
    {SRC_ONE8, KEY_OFF, DST_ONE8, [](const FAST_PIXEL& x) { return x.p; }},
    {SRC_ONE8, KEY_OFF, DST_TWO8, [](const FAST_PIXEL& x) { return x.p | x.p << 8; }},
    {SRC_ONE8, KEY_OFF, DST_RGB_OF_ARGB_OR_ABGR, [](const FAST_PIXEL& x) { return x.p * 0x01010101u; }},
    {SRC_TWO8, KEY_OFF, DST_TWO8, [](const FAST_PIXEL& x) { return x.p; }},
    {SRC_TWO8, KEY_OFF, DST_RGB_OF_ARGB_OR_ABGR, [](const FAST_PIXEL& x) { return x.p | x.p << 16; }},
    {SRC_PAL8, KEY_OFF, DST_R5G6B5, [](const FAST_PIXEL& x) { return (x.R >> 3) << 11 | (x.G >> 2) << 5 | x.B >> 3; }},
    {SRC_PAL8, KEY_OFF, DST_X1R5G5B5, [](const FAST_PIXEL& x) { return (x.R >> 3) << 10 | (x.G >> 3) << 5 | x.B >> 3; }},
    {SRC_PAL8, KEY_OFF, DST_XRGB8, [](const FAST_PIXEL& x) { return x.e | 0xFF000000u; }},
    {SRC_PAL8, KEY_OFF, DST_ABGR8, [](const FAST_PIXEL& x) { return x.R | x.G << 8 | x.B << 16 | x.A << 24; }},
    {SRC_PAL8, KEY_OFF, DST_ARGB8, [](const FAST_PIXEL& x) { return x.B | x.G << 8 | x.R << 16 | x.A << 24; }},
    {SRC_PAL8, KEY_ON, DST_A1R5G5B5, [](const FAST_PIXEL& x) {
         // The entry 0xFF8040 gives 0x7C00, 0x200 and 8, so 0x7E08, or 0xFE08 with the alpha bit.
         // The whole entry is compared with the key, its top byte included.
         return (x.e & 0xF80000) >> 9 | (x.e & 0xF800) >> 6 | (x.e & 0xF8) >> 3 | Keyed(x.e == x.k, 0x8000);
     }},
    {SRC_PAL8, KEY_ON, DST_ARGB8, [](const FAST_PIXEL& x) {
         // Alpha depends on the key alone here; the entry's own alpha is not used.
         return x.B | x.G << 8 | x.R << 16 | Keyed(x.e == x.k, 0xFF000000u);
     }},
    {SRC_PAL8, KEY_ON, DST_ABGR8, [](const FAST_PIXEL& x) {
         return x.R | x.G << 8 | x.B << 16 | Keyed(x.e == x.k, 0xFF000000u);
     }},
    {SRC_ARGB8, KEY_OFF, DST_ABGR8, [](const FAST_PIXEL& x) { return x.b0 << 16 | x.b1 << 8 | x.b2 | x.b3 << 24; },
     ShuffleRow<4, true, false>},
    {SRC_ARGB8, KEY_OFF, DST_XRGB8, [](const FAST_PIXEL& x) { return x.p; }},
    {SRC_RGB8, KEY_OFF, DST_R5G6B5, [](const FAST_PIXEL& x) { return (x.b2 >> 3) << 11 | (x.b1 >> 2) << 5 | x.b0 >> 3; }},
    {SRC_RGB8, KEY_OFF, DST_X1R5G5B5, [](const FAST_PIXEL& x) { return (x.b2 >> 3) << 10 | (x.b1 >> 3) << 5 | x.b0 >> 3; }},
    {SRC_RGB8, KEY_OFF, DST_RGB_OF_ARGB, [](const FAST_PIXEL& x) { return x.b0 | x.b1 << 8 | x.b2 << 16 | 0xFF000000u; },
     ShuffleRow<3, false, false>},
    {SRC_RGB8, KEY_OFF, DST_RGB_OF_ABGR, [](const FAST_PIXEL& x) { return x.b0 << 16 | x.b1 << 8 | x.b2 | 0xFF000000u; },
     ShuffleRow<3, true, false>},
    {SRC_BGR8, KEY_OFF, DST_R5G6B5, [](const FAST_PIXEL& x) { return (x.b0 >> 3) << 11 | (x.b1 >> 2) << 5 | x.b2 >> 3; }},
    {SRC_BGR8, KEY_OFF, DST_RGB_OF_X1R5G5B5, [](const FAST_PIXEL& x) {
         // The top bit is set whether the format uses it as alpha or leaves it unused, since this
         // destination value accepts both.
         return (x.b0 >> 3) << 10 | (x.b1 >> 3) << 5 | x.b2 >> 3 | 0x8000;
     }},
    {SRC_BGR8, KEY_OFF, DST_RGB_OF_ARGB, [](const FAST_PIXEL& x) { return x.b2 | x.b1 << 8 | x.b0 << 16 | 0xFF000000u; }},
    {SRC_BGR8, KEY_OFF, DST_RGB_OF_ABGR, [](const FAST_PIXEL& x) { return x.b0 | x.b1 << 8 | x.b2 << 16 | 0xFF000000u; }},
    {SRC_RGB8, KEY_ON, DST_A1R5G5B5, [](const FAST_PIXEL& x) {
         // Rebuilds the colour as 0xRRGGBB, the form of the key, before comparing.
         uint32_t c = x.b0 | x.b1 << 8 | x.b2 << 16;
         return (x.b2 >> 3) << 10 | (x.b1 >> 3) << 5 | x.b0 >> 3 | Keyed(c == x.k, 0x8000);
     }},
    {SRC_RGB8, KEY_ON, DST_ARGB8, [](const FAST_PIXEL& x) {
         uint32_t c = x.b0 | x.b1 << 8 | x.b2 << 16;
         return c | Keyed(c == x.k, 0xFF000000u);
     }, ShuffleRow<3, false, true>},
    {SRC_RGB8, KEY_ON, DST_ABGR8, [](const FAST_PIXEL& x) {
         uint32_t c = x.b0 | x.b1 << 8 | x.b2 << 16;
         return x.b0 << 16 | x.b1 << 8 | x.b2 | Keyed(c == x.k, 0xFF000000u);
     }, ShuffleRow<3, true, true>},
    {SRC_BGR8, KEY_ON, DST_A1R5G5B5, [](const FAST_PIXEL& x) {
         // In this source red is the first byte, so it goes to the top to give the key's 0xRRGGBB
         // order.
         uint32_t c = x.b0 << 16 | x.b1 << 8 | x.b2;
         return (x.b0 >> 3) << 10 | (x.b1 >> 3) << 5 | x.b2 >> 3 | Keyed(c == x.k, 0x8000);
     }},
    {SRC_BGR8, KEY_ON, DST_ARGB8, [](const FAST_PIXEL& x) {
         uint32_t c = x.b0 << 16 | x.b1 << 8 | x.b2;
         return c | Keyed(c == x.k, 0xFF000000u);
     }},
    {SRC_BGR8, KEY_ON, DST_ABGR8, [](const FAST_PIXEL& x) {
         uint32_t c = x.b0 << 16 | x.b1 << 8 | x.b2;
         return x.b0 | x.b1 << 8 | x.b2 << 16 | Keyed(c == x.k, 0xFF000000u);
     }},
    {SRC_XRGB8, KEY_OFF_NO_ALPHA, DST_R5G6B5, [](const FAST_PIXEL& x) {
         // Masks first, then moves each field in place: 0x00FF8040 gives 0xF800, 0x400 and 8, so
         // 0xFC08.
         return (x.p & 0xF80000) >> 8 | (x.p & 0xFC00) >> 5 | (x.p & 0xF8) >> 3;
     }},
    {SRC_XRGB8, KEY_OFF_NO_ALPHA, DST_X1R5G5B5, [](const FAST_PIXEL& x) {
         return (x.p & 0xF80000) >> 9 | (x.p & 0xF800) >> 6 | (x.p & 0xF8) >> 3;
     }},
    {SRC_XRGB8, KEY_OFF_NO_ALPHA, DST_ABGR8, [](const FAST_PIXEL& x) {
         return (x.p & 0xFF) << 16 | (x.p & 0xFF00) | (x.p & 0xFF0000) >> 16 | 0xFF000000u;
     }},
    {SRC_XBGR8, KEY_OFF_NO_ALPHA, DST_ARGB8_ALPHA_0_OR_FF, [](const FAST_PIXEL& x) {
         return (x.p & 0xFF) << 16 | (x.p & 0xFF00) | (x.p & 0xFF0000) >> 16 | 0xFF000000u;
     }},
    {SRC_XBGR8, KEY_OFF_NO_ALPHA, DST_R5G6B5, [](const FAST_PIXEL& x) {
         // Red lies in the low byte of this source, so it moves up by 8 while blue comes down by
         // 19.
         return (x.p & 0xF80000) >> 19 | (x.p & 0xFC00) >> 5 | (x.p & 0xF8) << 8;
     }},
    {SRC_XBGR8, KEY_OFF_NO_ALPHA, DST_X1R5G5B5, [](const FAST_PIXEL& x) {
         return (x.p & 0xF80000) >> 19 | (x.p & 0xF800) >> 6 | (x.p & 0xF8) << 7;
     }},
    {SRC_XRGB8, KEY_ON_NO_ALPHA, DST_ABGR8, [](const FAST_PIXEL& x) {
         // The source's top byte is unused and may hold anything, so it is left out of the
         // comparison on both sides.
         return x.b0 << 16 | x.b1 << 8 | x.b2 | Keyed((x.p & 0xFFFFFF) == (x.k & 0xFFFFFF), 0xFF000000u);
     }},
    {SRC_A1R5G5B5, KEY_OFF, DST_ABGR8, [](const FAST_PIXEL& x) {
         // Shifted 5-bit channels keep three zero bits at the bottom, so full red becomes 0xF8.
         // The general path spreads the range instead and reaches 0xFF, so moving a format pair
         // between the two changes its colours.
         return (x.p & 0x7C00) >> 7 | (x.p & 0x3E0) << 6 | (x.p & 0x1F) << 19 | ((x.p & 0x8000) ? 0xFF000000u : 0);
     }},
    {SRC_R5G6B5, KEY_ON, DST_R5G5B5A1, [](const FAST_PIXEL& x) {
         // The mask 0xFFC0 drops the lowest of the six green bits, which leaves 5-bit fields for
         // both the result and the key comparison.
         uint32_t c = (x.p & 0x1F) << 1 | (x.p & 0xFFC0);
         return c == Key5551(x) ? c : c | 1;
     }},
    {SRC_R5G6B5, KEY_ON, DST_A1R5G5B5, [](const FAST_PIXEL& x) {
         uint32_t c = (x.p & 0x1F) | (x.p & 0xFFC0) >> 1;
         return c == Key1555(x) ? c : c | 0x8000;
     }},
    {SRC_R5G6B5, KEY_ON, DST_ARGB8, [](const FAST_PIXEL& x) {
         // Compared at the source's own precision, with all six green bits, unlike the rows that
         // write 5-bit green.
         return (x.p & 0x1F) << 3 | (x.p & 0x7E0) << 5 | (x.p & 0xF800) << 8 | Keyed(x.p == Key565(x), 0xFF000000u);
     }},
    {SRC_R5G6B5, KEY_ON, DST_ABGR8, [](const FAST_PIXEL& x) {
         return (x.p & 0x1F) << 19 | (x.p & 0x7E0) << 5 | (x.p & 0xF800) >> 8 | Keyed(x.p == Key565(x), 0xFF000000u);
     }},
    {SRC_R5G6B5, KEY_OFF_NO_ALPHA, DST_RGB8, [](const FAST_PIXEL& x) {
         return (x.p & 0x1F) << 3 | (x.p & 0x7E0) << 5 | (x.p & 0xF800) << 8;
     }},
    {SRC_R5G6B5, KEY_OFF_NO_ALPHA, DST_XRGB8, [](const FAST_PIXEL& x) {
         return (x.p & 0x1F) << 3 | (x.p & 0x7E0) << 5 | (x.p & 0xF800) << 8;
     }},
    {SRC_R5G6B5, KEY_OFF_NO_ALPHA, DST_ABGR8, [](const FAST_PIXEL& x) {
         return (x.p & 0x1F) << 19 | (x.p & 0x7E0) << 5 | (x.p & 0xF800) >> 8 | 0xFF000000u;
     }},
    {SRC_R5G6B5, KEY_OFF_NO_ALPHA, DST_X1R5G5B5, [](const FAST_PIXEL& x) { return (x.p & 0xFFC0) >> 1 | (x.p & 0x1F); }},
    {SRC_R5G6B5, KEY_OFF_NO_ALPHA, DST_A1R5G5B5, [](const FAST_PIXEL& x) {
         return (x.p & 0xFFC0) >> 1 | (x.p & 0x1F) | 0x8000;
     }},
    {SRC_X1R5G5B5, KEY_ON, DST_R5G5B5A1, [](const FAST_PIXEL& x) {
         // The shift pushes the unused top bit out of the 16 bits and leaves the bottom bit free
         // for alpha.
         uint32_t c = (x.p << 1) & 0xFFFE;
         return c == Key5551(x) ? c : c | 1;
     }},
    {SRC_X1R5G5B5, KEY_ON, DST_A1R5G5B5, [](const FAST_PIXEL& x) {
         uint32_t c = x.p & 0x7FFF;
         return c == Key1555(x) ? c : c | 0x8000;
     }},
    {SRC_X1R5G5B5, KEY_ON, DST_R5G6B5, [](const FAST_PIXEL& x) { return (x.p & 0x1F) | (x.p & 0x7FE0) << 1; }},
    {SRC_X1R5G5B5, KEY_ON, DST_ARGB8, [](const FAST_PIXEL& x) {
         return (x.p & 0x1F) << 3 | (x.p & 0x3E0) << 6 | (x.p & 0x7C00) << 9 | Keyed(x.p == Key1555(x), 0xFF000000u);
     }},
    {SRC_X1R5G5B5, KEY_ON, DST_ABGR8, [](const FAST_PIXEL& x) {
         return (x.p & 0x1F) << 19 | (x.p & 0x3E0) << 6 | (x.p & 0x7C00) >> 7 | Keyed(x.p == Key1555(x), 0xFF000000u);
     }},
    {SRC_X1R5G5B5, KEY_OFF_NO_ALPHA, DST_R5G6B5, [](const FAST_PIXEL& x) { return (x.p & 0x7FE0) << 1 | (x.p & 0x3F); }},
    {SRC_X1R5G5B5, KEY_OFF_NO_ALPHA, DST_A1R5G5B5, [](const FAST_PIXEL& x) { return x.p | 0x8000; }},
    {SRC_X1R5G5B5, KEY_OFF_NO_ALPHA, DST_A4R4G4B4, [](const FAST_PIXEL& x) {
         // Keeps the upper four of each five bits: 0x7FFF gives 0xF, 0xF0 and 0xF00, and with full
         // alpha 0xFFFF.
         return (x.p & 0x1E) >> 1 | (x.p & 0x3C0) >> 2 | (x.p & 0x7800) >> 3 | 0xF000;
     }},
    {SRC_X1R5G5B5, KEY_OFF_NO_ALPHA, DST_ARGB8, [](const FAST_PIXEL& x) {
         return (x.p & 0x1F) << 3 | (x.p & 0x3E0) << 6 | (x.p & 0x7C00) << 9 | 0xFF000000u;
     }},
    {SRC_X1R5G5B5, KEY_OFF_NO_ALPHA, DST_ABGR8, [](const FAST_PIXEL& x) {
         return (x.p & 0x1F) << 19 | (x.p & 0x3E0) << 6 | (x.p & 0x7C00) >> 7 | 0xFF000000u;
     }},
    {SRC_R5G5B5X1, KEY_OFF_NO_ALPHA, DST_R5G6B5, [](const FAST_PIXEL& x) { return (x.p & 0xFFC0) | (x.p & 0x3E) >> 1; }},
    {SRC_R5G5B5X1, KEY_OFF_NO_ALPHA, DST_X1R5G5B5_ALPHA_8000_OR_0, [](const FAST_PIXEL& x) {
         return (x.p & 0xFFFE) >> 1 | 0x8000;
     }},
    {SRC_R5G5B5X1, KEY_OFF_NO_ALPHA, DST_A4R4G4B4, [](const FAST_PIXEL& x) {
         // The same reduction for fields that start one bit higher, so each shift is one larger
         // than in the row without the trailing unused bit.
         return (x.p & 0x3C) >> 2 | (x.p & 0x780) >> 3 | (x.p & 0xF000) >> 4 | 0xF000;
     }},
    {SRC_R5G5B5X1, KEY_OFF_NO_ALPHA, DST_ABGR8, [](const FAST_PIXEL& x) {
         return (x.p & 0x3E) << 18 | (x.p & 0x7C0) << 5 | (x.p & 0xF800) >> 8 | 0xFF000000u;
     }},
    {SRC_R5G5B5X1, KEY_OFF_NO_ALPHA, DST_ARGB8, [](const FAST_PIXEL& x) {
         return (x.p & 0x3E) << 2 | (x.p & 0x7C0) << 5 | (x.p & 0xF800) << 8 | 0xFF000000u;
     }},
};

// Tests the format alone; key and alpha conditions are left to KeyMatches. For 24-bit sources the
// alpha mask is not looked at, and a palette source is known by its depth without channels.
// BaseImage_ConvertBlt uses it as well.
bool SourceMatches(FAST_SOURCE source, const COLOR_FORMAT_DESC& f)
{
    switch (source) {
    case SRC_ONE8: return Is8BitChannels(f, 1);
    case SRC_TWO8: return Is8BitChannels(f, 2);
    case SRC_PAL8: return f.ChannelNum == 0 && f.ColorBitDepth == 8;
    case SRC_ARGB8: return IsLayout(f, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
    case SRC_RGB8: return IsRgbOf(f, 24, 0xFF0000, 0xFF00, 0xFF);
    case SRC_BGR8: return IsRgbOf(f, 24, 0xFF, 0xFF00, 0xFF0000);
    case SRC_XRGB8: return IsLayout(f, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    case SRC_XBGR8: return IsLayout(f, 32, 0xFF, 0xFF00, 0xFF0000, 0);
    case SRC_A1R5G5B5: return IsLayout(f, 16, 0x7C00, 0x3E0, 0x1F, 0x8000);
    case SRC_R5G6B5: return IsLayout(f, 16, 0xF800, 0x7E0, 0x1F, 0);
    case SRC_X1R5G5B5: return IsLayout(f, 16, 0x7C00, 0x3E0, 0x1F, 0);
    case SRC_R5G5B5X1: return IsLayout(f, 16, 0xF800, 0x7C0, 0x3E, 0);
    }
    return false;
}

// The counterpart for destinations, where a format can satisfy more than one value: a 32-bit
// layout with alpha fits both its exact value and the RGB_OF one.
bool DestMatches(FAST_DEST dest, const COLOR_FORMAT_DESC& f)
{
    switch (dest) {
    case DST_ONE8: return Is8BitChannels(f, 1);
    case DST_TWO8: return Is8BitChannels(f, 2);
    case DST_RGB_OF_ARGB_OR_ABGR:
        return IsRgbOf(f, 32, 0xFF0000, 0xFF00, 0xFF) || IsRgbOf(f, 32, 0xFF, 0xFF00, 0xFF0000);
    case DST_RGB_OF_ARGB: return IsRgbOf(f, 32, 0xFF0000, 0xFF00, 0xFF);
    case DST_RGB_OF_ABGR: return IsRgbOf(f, 32, 0xFF, 0xFF00, 0xFF0000);
    case DST_R5G6B5: return IsLayout(f, 16, 0xF800, 0x7E0, 0x1F, 0);
    case DST_X1R5G5B5: return IsLayout(f, 16, 0x7C00, 0x3E0, 0x1F, 0);
    case DST_A1R5G5B5: return IsLayout(f, 16, 0x7C00, 0x3E0, 0x1F, 0x8000);
    case DST_RGB_OF_X1R5G5B5: return IsRgbOf(f, 16, 0x7C00, 0x3E0, 0x1F);
    case DST_X1R5G5B5_ALPHA_8000_OR_0:
        return IsRgbOf(f, 16, 0x7C00, 0x3E0, 0x1F) && (f.AlphaMask == 0x8000 || f.AlphaMask == 0);
    case DST_XRGB8: return IsLayout(f, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    case DST_ARGB8: return IsLayout(f, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
    case DST_ABGR8: return IsLayout(f, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u);
    case DST_ARGB8_ALPHA_0_OR_FF:
        return IsRgbOf(f, 32, 0xFF0000, 0xFF00, 0xFF) && (f.AlphaMask == 0 || f.AlphaMask == 0xFF000000u);
    case DST_RGB8: return IsRgbOf(f, 24, 0xFF0000, 0xFF00, 0xFF) && f.AlphaMask == 0;
    case DST_A4R4G4B4: return IsLayout(f, 16, 0xF00, 0xF0, 0xF, 0xF000);
    case DST_R5G5B5A1: return IsLayout(f, 16, 0xF800, 0x7C0, 0x3E, 0x1);
    }
    return false;
}

// The KeyToAlpha it reads has already been reduced by BaseImage_ConvertBlt, so a key without a
// destination alpha to write to counts as off.
bool KeyMatches(FAST_KEY key, const BLT& b)
{
    switch (key) {
    case KEY_OFF: return !b.KeyToAlpha;
    case KEY_ON: return b.KeyToAlpha != 0;
    case KEY_OFF_NO_ALPHA: return !b.KeyToAlpha && !b.AlphaSupplied;
    case KEY_ON_NO_ALPHA: return b.KeyToAlpha && !b.AlphaSupplied;
    }
    return false;
}

constexpr int FAST_ROW_COUNT = static_cast<int>(sizeof(FAST_ROWS) / sizeof(FAST_ROWS[0]));

// The pixel size a kernel is built for; it has to agree with the depth SourceMatches accepts.
// Being constexpr, it can serve as a template argument in RunFastRow.
constexpr int SourceBytes(FAST_SOURCE source)
{
    switch (source) {
    case SRC_ONE8:
    case SRC_PAL8: return 1;
    case SRC_RGB8:
    case SRC_BGR8: return 3;
    case SRC_ARGB8:
    case SRC_XRGB8:
    case SRC_XBGR8: return 4;
    default: return 2;
    }
}

// Same role for destinations. The default of 2 covers the 16-bit layouts and the two-channel one.
constexpr int DestBytes(FAST_DEST dest)
{
    switch (dest) {
    case DST_ONE8: return 1;
    case DST_RGB8: return 3;
    case DST_RGB_OF_ARGB_OR_ABGR:
    case DST_RGB_OF_ARGB:
    case DST_RGB_OF_ABGR:
    case DST_XRGB8:
    case DST_ARGB8:
    case DST_ABGR8:
    case DST_ARGB8_ALPHA_0_OR_FF: return 4;
    default: return 2;
    }
}

// Source pixels taken at once: eight for the one- and two-channel 8-bit
// sources, two (one 32-bit word) from 16 to 16 bits, else one.
constexpr int FastStep(FAST_SOURCE source, int sBytes, int dBytes)
{
    if (source == SRC_ONE8 || source == SRC_TWO8) return 8;
    return sBytes == 2 && dBytes == 2 ? 2 : 1;
}

// Loads what a kernel sees of the source pixel at s.
void LoadFastPixel(FAST_PIXEL* x, const BLT& b, FAST_SOURCE source, const uint8_t* s, int sBytes)
{
    // For a palette source this value is the index, always below 256 because one byte is read.
    x->p = ReadValue(s, sBytes);
    x->b0 = s[0];
    x->b1 = sBytes > 1 ? s[1] : 0;
    x->b2 = sBytes > 2 ? s[2] : 0;
    x->b3 = sBytes > 3 ? s[3] : 0;
    // The channel fields are written for palette sources only. For the two 5-bit and 6-bit keyed
    // sources they hold the key's channels, set once by RunFastKernel, and loading a pixel must
    // not disturb them.
    if (source == SRC_PAL8) {
        x->e = b.S.Palette[x->p];
        x->R = (x->e >> 16) & 0xFF;
        x->G = (x->e >> 8) & 0xFF;
        x->B = x->e & 0xFF;
        // A palette format without alpha is taken as opaque, whatever the entry's top byte holds.
        x->A = b.S.AlphaWidth == 0 ? 0xFF : x->e >> 24;
    }
}

// The rows of a fast path: S_BYTES and D_BYTES are the pixel sizes when known
// beforehand (0: the formats' own), so that a row kernel instantiated per table
// row reads, converts and writes each pixel without a call or a size test;
// STEP pixels are read and written as one block, the rest of a row one by one.
template <int S_BYTES, int D_BYTES, int STEP = 1, typename KERNEL>
void RunFastKernel(const BLT& b, FAST_SOURCE source, KERNEL kernel, FAST_VECTOR vector = nullptr)
{
    const int sBytes = S_BYTES != 0 ? S_BYTES : b.S.PixelByte;
    const int dBytes = D_BYTES != 0 ? D_BYTES : b.D.PixelByte;
    FAST_PIXEL x = {};
    x.k = b.Key;
    // The kernels of these two sources compare a reduced key, built from R, G and B by the Key
    // functions; other kernels compare with k directly.
    bool keyChannels = source == SRC_R5G6B5 || source == SRC_X1R5G5B5;
    if (keyChannels) {
        x.R = (b.Key >> 16) & 0xFF;
        x.G = (b.Key >> 8) & 0xFF;
        x.B = b.Key & 0xFF;
    }
    for (int y = 0; y < b.Height; y++) {
        const uint8_t* s = SourceRow(b, y);
        uint8_t* d = DestRow(b, y);
        // The vector form goes first and reports how many pixels it finished; both pointers move
        // past them so that the scalar loops carry on at the same column.
        int i = vector != nullptr ? vector(s, d, b.Width, b.Key) : 0;
        s += i * sBytes;
        d += i * dBytes;
        // Compiled only for steps above one, which come with known pixel sizes; the general form
        // has sizes of 0 here and its block arrays could not exist.
        if constexpr (STEP > 1) {
            for (; i + STEP <= b.Width; i += STEP, s += STEP * S_BYTES, d += STEP * D_BYTES) {
                uint8_t in[STEP * S_BYTES], out[STEP * D_BYTES];
                // The block is read completely before any of it is written, so a step that writes
                // over its own source still converts the original bytes.
                memcpy(in, s, sizeof in);
                for (int j = 0; j < STEP; j++) {
                    LoadFastPixel(&x, b, source, in + j * S_BYTES, S_BYTES);
                    WriteValue(out + j * D_BYTES, D_BYTES, kernel(x));
                }
                memcpy(d, out, sizeof out);
            }
        }
        // Finishes the row: with a width of 11 and a step of 8, the last three pixels are done
        // here.
        for (; i < b.Width; i++, s += sBytes, d += dBytes) {
            LoadFastPixel(&x, b, source, s, sBytes);
            WriteValue(d, dBytes, kernel(x));
        }
    }
}

// Table row I with its kernel and pixel sizes built in; formats whose pixel
// sizes are not the usual ones take the general form of the same kernel.
template <int I>
void RunFastRow(const BLT& b)
{
    constexpr FAST_ROW row = FAST_ROWS[I];
    constexpr int sBytes = SourceBytes(row.Source);
    constexpr int dBytes = DestBytes(row.Dest);
    // Source and destination sizes have to be the expected ones for the fixed strides. This form
    // also goes without the vector and the blocks, both of which assume the usual sizes.
    if (b.S.PixelByte != sBytes || b.D.PixelByte != dBytes) {
        RunFastKernel<0, 0>(b, row.Source, row.Kernel);
        return;
    }
    FAST_VECTOR vector = row.Vector != nullptr && HasSsse3() ? row.Vector : nullptr;
    // The lambda has a type of its own for each table row, so the kernel is known at compile time
    // and can be expanded into the loop. It needs no capture because row is a constant.
    RunFastKernel<sBytes, dBytes, FastStep(row.Source, sBytes, dBytes)>(
        b, row.Source, [](const FAST_PIXEL& x) { return row.Kernel(x); }, vector);
}

typedef void (*FAST_RUNNER)(const BLT& b);

// One function per table row, in the same order as FAST_ROWS.
struct FAST_RUNNERS {
    FAST_RUNNER Run[FAST_ROW_COUNT];
};

template <int... I>
constexpr FAST_RUNNERS MakeFastRunners(std::integer_sequence<int, I...>)
{
    // Expands to RunFastRow<0>, RunFastRow<1> and so on, so adding a table row creates its runner
    // without further work here.
    return FAST_RUNNERS{{RunFastRow<I>...}};
}

constexpr FAST_RUNNERS FAST_ROW_RUNNERS = MakeFastRunners(std::make_integer_sequence<int, FAST_ROW_COUNT>());

// True when a fast path decided the call (its rows were written).
bool TryFastPath(const BLT& b)
{
    const int count = FAST_ROW_COUNT;
    for (int i = 0; i < count; i++) {
        const FAST_ROW& row = FAST_ROWS[i];
        if (!SourceMatches(row.Source, b.S) || !KeyMatches(row.Key, b)) continue;
        // Stays in the run of rows with the same source and key and takes the first one whose
        // destination fits.
        for (int j = i; j < count && FAST_ROWS[j].Source == row.Source && FAST_ROWS[j].Key == row.Key; j++) {
            if (!DestMatches(FAST_ROWS[j].Dest, b.D)) continue;
            FAST_ROW_RUNNERS.Run[j](b);
            return true;
        }
        // No later run could fit: the source layouts exclude one another, and so do the key
        // conditions listed for one source. The caller falls back to the general path.
        return false;
    }
    return false;
}

// ---- General path ----------------------------------------------------------------------

struct CHANNEL_SCALE {
    // Above 0 when bits are dropped, below 0 when the channel is widened, 0 when it is copied.
    int K;          // source width minus destination width
    uint32_t Max;   // source maximum
    // The amount a full source value still needs after the shift, 2 to the power of -K, less 1:
    // for 5 to 8 bits it is 7.
    uint32_t Spread;
    uint32_t Drop;  // dropped source bits, in place
    // BAYER_4X4 scaled to the range of the dropped bits and shifted to their place in the pixel.
    uint32_t Dither[16];
    // Remainder carried from pixel to pixel in dither mode 2. It starts at 0 for a call and isn't
    // reset at the end of a row.
    uint32_t Error;
};

// What the general path works out once per call. Wide formats are kept twice, because their pixels
// are read and written by the real layout while the colour arithmetic sees an 8-bit one.
struct GENERAL {
    COLOR_FORMAT_DESC SrcRead, DstWrite; // the caller's channel layouts
    COLOR_FORMAT_DESC S, D;              // packed layouts (wide formats as A8R8G8B8)
    bool SrcWide, DstWide, Scaling;
    uint32_t SrcMasks;
    // The key in the units of the source channels, so PackedStage can compare before any scaling.
    uint32_t KeyR, KeyG, KeyB;
    // Red, green, blue, alpha, in the same order as the values in PackedStage.
    CHANNEL_SCALE Scale[4];
};

// Changes the depth and the channel description but not PixelByte, which the loop still needs for
// stepping through the real pixels.
void RewriteToARGB8(COLOR_FORMAT_DESC* f)
{
    f->ColorBitDepth = 32;
    f->RedWidth = f->GreenWidth = f->BlueWidth = f->AlphaWidth = 8;
    f->RedShift = 16;
    f->GreenShift = 8;
    f->BlueShift = 0;
    f->AlphaShift = 24;
    f->RedMask = 0xFF0000;
    f->GreenMask = 0xFF00;
    f->BlueMask = 0xFF;
    f->AlphaMask = 0xFF000000u;
}

// Prepares one channel. An 8-bit red at shift 16 going to 5 bits gives K = 3 and Drop = 0x70000,
// and rank 15 becomes the threshold 7 at the same place.
void SetUpScale(CHANNEL_SCALE* c, int sourceWidth, int sourceShift, uint32_t sourceMask, int destWidth)
{
    memset(c, 0, sizeof(*c));
    c->K = sourceWidth - destWidth;
    c->Max = sourceMask >> sourceShift;
    if (c->K < 0) c->Spread = (1u << -c->K) - 1;
    if (c->K > 0 && c->K < 32) {
        c->Drop = ((1u << c->K) - 1) << sourceShift;
        for (int i = 0; i < 16; i++) c->Dither[i] = (((1u << c->K) * BAYER_4X4[i]) / 16) << sourceShift;
    }
}

uint32_t ScaleValue(const CHANNEL_SCALE& c, uint32_t v)
{
    // An absent channel has a maximum of 0 and must not reach the division below.
    if (c.K == 0 || c.Max == 0) return v;
    // Shifts up and adds a share of the missing range, so 0 stays 0 and the maximum reaches the
    // maximum. From 5 to 8 bits, 31 gives 248 + 7 = 255 and 16 gives 128 + 3 = 131.
    if (c.K < 0) return (v << -c.K) + v * c.Spread / c.Max;
    return v >> c.K;
}

// Reads a wide-channel source pixel as four floats (missing: 1.0) or four
// 16-bit values (missing: 65535).
void ReadWide(const uint8_t* p, const COLOR_FORMAT_DESC& f, float* floats, uint32_t* ints)
{
    for (int i = 0; i < 4; i++) {
        // The first channel is read even if the format counts none; the others need a high enough
        // ChannelNum.
        bool present = i == 0 || f.ChannelNum > i;
        if (f.FloatTypeFlag && f.ChannelBitDepth == 32) {
            floats[i] = 1.0f;
            if (present) memcpy(&floats[i], p + i * 4, 4);
        } else if (f.FloatTypeFlag) {
            uint16_t h = 0;
            if (present) memcpy(&h, p + i * 2, 2);
            floats[i] = present ? BaseImage_HalfToFloat(h) : 1.0f;
        } else {
            uint16_t v = 0xFFFF;
            if (present) memcpy(&v, p + i * 2, 2);
            ints[i] = v;
        }
    }
}

// Clamps to 0 and top and truncates between them: 0.5 with a top of 255 gives 127. A value that
// isn't a number fails both comparisons and becomes 0.
uint32_t FloatTo(float c, uint32_t top)
{
    if (c > 1.0f) return top;
    if (c > 0.0f) return static_cast<uint32_t>(c * static_cast<float>(top));
    return 0;
}

// Takes floats for a float format and ints for a 16-bit one, so the caller has to fill the array
// the destination uses. Channels the format doesn't have are skipped and no bytes are written for
// them.
void WriteWide(uint8_t* p, const COLOR_FORMAT_DESC& f, const float* floats, const uint32_t* ints)
{
    for (int i = 0; i < 4; i++) {
        if (i != 0 && f.ChannelNum <= i) continue;
        if (f.FloatTypeFlag && f.ChannelBitDepth == 32) {
            memcpy(p + i * 4, &floats[i], 4);
        } else if (f.FloatTypeFlag) {
            uint16_t h = BaseImage_FloatToHalf(floats[i]);
            memcpy(p + i * 2, &h, 2);
        } else {
            uint16_t v = static_cast<uint16_t>(ints[i]);
            memcpy(p + i * 2, &v, 2);
        }
    }
}

// Reads a packed source pixel by its bits; palette indices give their entry.
uint32_t ReadPacked(const uint8_t* p, const COLOR_FORMAT_DESC& f)
{
    // The result is the palette entry and not the index, so the masks of an 8-bit source are
    // applied to the entry's colour bits.
    if (f.ColorBitDepth == 8) return f.Palette[p[0]];
    return ReadValue(p, f.ColorBitDepth / 8);
}

bool SupportedPacked(const COLOR_FORMAT_DESC& f)
{
    return f.ChannelNum == 0 && (f.ColorBitDepth == 8 || f.ColorBitDepth == 16 || f.ColorBitDepth == 24 ||
                                 f.ColorBitDepth == 32);
}

// Turns one packed pixel into a destination pixel: split into channels, choose the alpha, scale,
// put together, then dither. Not free of side effects, as mode 2 updates the running error in g,
// so pixels must be passed in scan order.
uint32_t PackedStage(const BLT& b, GENERAL& g, uint32_t pixel, uint32_t alphaPixel, int row, int column)
{
    const COLOR_FORMAT_DESC& S = g.S;
    const COLOR_FORMAT_DESC& D = g.D;
    uint32_t v[4] = {(pixel & S.RedMask) >> S.RedShift, (pixel & S.GreenMask) >> S.GreenShift,
                     (pixel & S.BlueMask) >> S.BlueShift, 0};
    bool alphaScaled = false;
    uint32_t alphaSource = pixel;
    // Opaque in destination units; values taken from it are therefore not scaled. Without an alpha
    // mask it is 0.
    uint32_t destAlphaMax = D.AlphaMask >> D.AlphaShift;
    bool finalAlpha = false;
    // The choices are tried in order of priority: key, separate alpha image, opaque for a source
    // without alpha, and last the source's own alpha.
    if (D.AlphaWidth != 0 && b.KeyToAlpha) {
        v[3] = v[0] == g.KeyR && v[1] == g.KeyG && v[2] == g.KeyB ? 0 : destAlphaMax;
        finalAlpha = true;
    } else if (b.AlphaImageInUse) {
        // The alpha image delivers its values in its red channel. The pixel is remembered too,
        // because dithering needs the bits that scaling drops.
        v[3] = (alphaPixel & b.A.RedMask) >> b.A.RedShift;
        alphaScaled = true;
        alphaSource = alphaPixel;
    } else if (!b.SourceAlpha) {
        v[3] = destAlphaMax;
    } else if (D.AlphaMask == 0) {
        v[3] = 0;
    } else {
        v[3] = (pixel & S.AlphaMask) >> S.AlphaShift;
        alphaScaled = true;
    }
    // A destination without alpha has nowhere to put red: placed at its alpha
    // shift it would land on another channel's bits.
    if (!finalAlpha && b.RedToAlpha && D.AlphaMask != 0) v[3] = v[0];
    if (g.Scaling) {
        for (int c = 0; c < 3; c++) v[c] = ScaleValue(g.Scale[c], v[c]);
        if (alphaScaled) v[3] = ScaleValue(g.Scale[3], v[3]);
    }
    // Comes after the choice of alpha, so red can still be moved to alpha in a call that clears
    // the colours.
    if (b.ClearRGB) v[0] = v[1] = v[2] = 0;
    uint32_t packed = v[0] << D.RedShift | v[1] << D.GreenShift | v[2] << D.BlueShift | v[3] << D.AlphaShift;
    // With equal channel widths no bits are lost and there is nothing to dither.
    if (!g.Scaling) return packed;
    const uint32_t masks[4] = {D.RedMask, D.GreenMask, D.BlueMask, D.AlphaMask};
    const int shifts[4] = {D.RedShift, D.GreenShift, D.BlueShift, D.AlphaShift};
    // 64 bits, so that a carry out of a field in the top bits stays visible.
    uint64_t fields[4];
    // Row and column count from the corner of the rectangle, so the pattern moves along with it.
    // Row 5, column 2 gives 1 * 4 + 2 = 6, which is rank 14.
    int threshold = (row & 3) * 4 + (column & 3);
    for (int c = 0; c < 4; c++) {
        fields[c] = packed & masks[c];
        CHANNEL_SCALE& scale = g.Scale[c];
        // Only a channel that lost bits is dithered. Alpha from the key or set to opaque was never
        // scaled and has to stay exact.
        bool dithered = scale.K > 0 && masks[c] != 0 && (c < 3 || alphaScaled);
        if (dithered && b.DitherMode == 1) {
            uint32_t bits = (c == 3 ? alphaSource : pixel) & scale.Drop;
            // Rounds up when the lost bits exceed the tile's threshold. From 8 to 5 bits, dropped
            // bits of 5 beat rank 8, whose threshold is 4, but not rank 15 with 7.
            if (bits > scale.Dither[threshold]) fields[c] += uint64_t(1) << shifts[c];
        } else if (dithered && b.DitherMode == 2) {
            // Collects the lost bits along the row. Dropped bits of 3 out of 8 add up to 3, 6, 9;
            // at 9, above 7, one is added to the field and 9 & 7 = 1 is carried on.
            scale.Error += (c == 3 ? alphaSource : pixel) & scale.Drop;
            if (scale.Error > scale.Drop) fields[c] += uint64_t(1) << shifts[c];
            scale.Error &= scale.Drop;
        }
        // A full field plus one would spill into its neighbour: 0xF800 + 0x800 is 0x10000 and is
        // brought back to 0xF800.
        if (fields[c] > masks[c]) fields[c] = masks[c];
    }
    packed &= ~(masks[0] | masks[1] | masks[2] | masks[3]);
    return packed | static_cast<uint32_t>(fields[0] | fields[1] | fields[2] | fields[3]);
}

// Converts pixel by pixel any pair of formats it supports, with every option but palette
// remapping. Unsupported depths return 0 before the first write.
int GeneralPath(const BLT& blt)
{
    BLT b = blt;
    GENERAL g;
    memset(&g, 0, sizeof(g));
    g.SrcRead = b.S;
    g.DstWrite = b.D;
    g.S = b.S;
    g.D = b.D;
    g.SrcWide = IsWideChannel(b.S);
    g.DstWide = IsWideChannel(b.D);
    if (g.SrcWide) RewriteToARGB8(&g.S);
    if (g.DstWide) RewriteToARGB8(&g.D);
    if (!g.SrcWide && !SupportedPacked(g.S)) return 0;
    if (!g.DstWide && !SupportedPacked(g.D)) return 0;
    // A wide source is read as A8R8G8B8 with its missing channels full, so its
    // alpha is present: taking the destination maximum would drop float alpha.
    if (g.SrcWide) b.SourceAlpha = true;
    // Alpha images and keys apply to packed pixels only, so they are switched off before the scale
    // and key setup below can see them.
    if (g.SrcWide || g.DstWide) {
        b.AlphaImageInUse = false;
        b.KeyToAlpha = 0;
        b.SkipKey = 0;
    }
    // A wide destination is computed straight from the channel maxima and needs no scaling tables.
    g.Scaling = !g.DstWide && (g.S.RedWidth != g.D.RedWidth || g.S.GreenWidth != g.D.GreenWidth ||
                               g.S.BlueWidth != g.D.BlueWidth ||
                               (b.AlphaImageInUse && b.A.RedWidth != g.D.AlphaWidth));
    g.SrcMasks = g.S.RedMask | g.S.GreenMask | g.S.BlueMask | g.S.AlphaMask;
    // Here the key is a raw source pixel for SkipKey and is cut to the bits a pixel can have. For
    // KeyToAlpha it is a 0xRRGGBB colour and must stay whole until it is packed below.
    if (!b.KeyToAlpha) {
        b.Key &= WidthMask(g.S.ColorBitDepth);
        if (g.S.ColorBitDepth != 8) b.Key &= g.SrcMasks;
    }
    if (g.Scaling) {
        SetUpScale(&g.Scale[0], g.S.RedWidth, g.S.RedShift, g.S.RedMask, g.D.RedWidth);
        SetUpScale(&g.Scale[1], g.S.GreenWidth, g.S.GreenShift, g.S.GreenMask, g.D.GreenWidth);
        SetUpScale(&g.Scale[2], g.S.BlueWidth, g.S.BlueShift, g.S.BlueMask, g.D.BlueWidth);
        if (b.AlphaImageInUse) {
            SetUpScale(&g.Scale[3], b.A.RedWidth, b.A.RedShift, b.A.RedMask, g.D.AlphaWidth);
        } else {
            SetUpScale(&g.Scale[3], g.S.AlphaWidth, g.S.AlphaShift, g.S.AlphaMask, g.D.AlphaWidth);
        }
    }
    if (b.KeyToAlpha) {
        // Packing the key into the source format gives it the same loss of precision as the
        // pixels, so an 8-bit key can equal a 5-bit colour.
        uint32_t packed = BaseImage_PackColor(&g.S, (b.Key >> 16) & 0xFF, (b.Key >> 8) & 0xFF, b.Key & 0xFF, 255);
        if (g.S.ColorBitDepth == 8) {
            // A palette key is turned into an index and back into that entry's colour, so it is
            // compared as a colour the palette really has.
            uint32_t e = g.S.Palette[packed & 0xFF];
            g.KeyR = (e >> 16) & 0xFF;
            g.KeyG = (e >> 8) & 0xFF;
            g.KeyB = e & 0xFF;
        } else {
            g.KeyR = (packed & g.S.RedMask) >> g.S.RedShift;
            g.KeyG = (packed & g.S.GreenMask) >> g.S.GreenShift;
            g.KeyB = (packed & g.S.BlueMask) >> g.S.BlueShift;
        }
    }
    int sBytes = b.S.PixelByte;
    int dBytes = b.D.PixelByte;
    // Stays 0 without an alpha image, so the null pointer below is never moved.
    int aBytes = b.AlphaImageInUse ? b.A.PixelByte : 0;
    for (int y = 0; y < b.Height; y++) {
        const uint8_t* s = SourceRow(b, y);
        uint8_t* dRow = DestRow(b, y);
        // The alpha image is read at the source's coordinates and has to cover the same rectangle.
        const uint8_t* a = b.AlphaImageInUse ? b.Alpha + static_cast<ptrdiff_t>(b.Top + y) * b.AlphaPitch +
                                                   static_cast<ptrdiff_t>(b.Left) * aBytes
                                             : nullptr;
        for (int x = 0; x < b.Width; x++, s += sBytes, a += aBytes) {
            uint8_t* d = dRow + static_cast<ptrdiff_t>(DestColumn(b, x)) * dBytes;
            float floats[4] = {};
            uint32_t ints[4] = {};
            uint32_t pixel = 0;
            if (g.SrcWide) {
                ReadWide(s, g.SrcRead, floats, ints);
                bool srcFloat = g.SrcRead.FloatTypeFlag != 0;
                if (g.DstWide) {
                    bool dstFloat = g.DstWrite.FloatTypeFlag != 0;
                    for (int i = 0; i < 4; i++) {
                        // The values are carried over into the array the destination reads, 1.0
                        // matching 65535; when both sides have the same kind they pass through
                        // unchanged.
                        if (srcFloat && !dstFloat) ints[i] = FloatTo(floats[i], 65535);
                        if (!srcFloat && dstFloat) floats[i] = static_cast<float>(ints[i]) / 65535.0f;
                    }
                    WriteWide(d, g.DstWrite, floats, ints);
                    continue;
                }
                for (int i = 0; i < 4; i++) {
                    // A 16-bit value keeps its upper byte, so 65535 becomes 255. Channels missing
                    // in the source were read as full and come out as 255.
                    uint32_t c = srcFloat ? FloatTo(floats[i], 255) : ints[i] >> 8;
                    const int shifts[4] = {16, 8, 0, 24};
                    pixel |= c << shifts[i];
                }
            } else {
                pixel = ReadPacked(s, g.S);
                if (g.DstWide) {
                    const uint32_t masks[4] = {g.S.RedMask, g.S.GreenMask, g.S.BlueMask, g.S.AlphaMask};
                    const int shifts[4] = {g.S.RedShift, g.S.GreenShift, g.S.BlueShift, g.S.AlphaShift};
                    const int widths[4] = {g.S.RedWidth, g.S.GreenWidth, g.S.BlueWidth, g.S.AlphaWidth};
                    for (int i = 0; i < 4; i++) {
                        uint32_t max = masks[i] >> shifts[i];
                        uint32_t c = (pixel & masks[i]) >> shifts[i];
                        // A channel the source lacks counts as full, which makes a source without
                        // alpha opaque.
                        floats[i] = widths[i] == 0 || max == 0 ? 1.0f : static_cast<float>(c) / static_cast<float>(max);
                        // Multiplies in 64 bits before dividing, so wide channels can't overflow:
                        // 128 of 255 becomes 32896, and the maximum becomes 65535.
                        ints[i] = widths[i] == 0 || max == 0 ? 65535 : static_cast<uint32_t>(uint64_t(c) * 65535 / max);
                    }
                    WriteWide(d, g.DstWrite, floats, ints);
                    continue;
                }
                if (b.SkipKey) {
                    // Palette sources are compared by index, others by their channel bits without
                    // the unused ones. A match leaves the destination pixel untouched, while the
                    // loop header still moves the source and alpha pointers on.
                    uint32_t raw = g.S.ColorBitDepth == 8 ? s[0] : pixel & g.SrcMasks;
                    if (raw == (g.S.ColorBitDepth == 8 ? (b.Key & 0xFF) : b.Key)) continue;
                }
            }
            uint32_t alphaPixel = a != nullptr ? ReadPacked(a, b.A) : 0;
            uint32_t packed = PackedStage(b, g, pixel, alphaPixel, y, x);
            switch (g.D.ColorBitDepth) {
            // The bits in NoneMask are set in 16-bit and 32-bit pixels, so bits outside the
            // channels get a fixed value instead of 0.
            case 16: WriteValue(d, 2, packed | g.D.NoneMask); break;
            case 24: WriteValue(d, 3, packed); break;
            case 32: WriteValue(d, 4, packed | g.D.NoneMask); break;
            default: d[0] = static_cast<uint8_t>(packed); break;
            }
        }
    }
    return 0;
}

} // namespace

// Settles which alpha and key options are in force, then picks the first converter that fits.
// Formats and srcRect are read at once and must not be null; the alpha buffer and its format may
// be. Returns -1 for an empty rectangle or a refused 4-bit conversion, the highest index for a
// plain index copy, otherwise 0.
int BaseImage_ConvertBlt(void* destBuffer, int destPitch, const COLOR_FORMAT_DESC* destFormat, const void* srcBuffer,
                         int srcPitch, const COLOR_FORMAT_DESC* srcFormat, const void* alphaBuffer, int alphaPitch,
                         const COLOR_FORMAT_DESC* alphaFormat, POINT destPoint, const RECT* srcRect, int reverseX,
                         int keyToAlpha, uint32_t keyColor, int ditherMode, int clearRGB, int redToAlpha,
                         int skipKeyPixels, int remapPalette)
{
    BLT b;
    memset(&b, 0, sizeof(b));
    b.Dest = static_cast<uint8_t*>(destBuffer);
    b.DestPitch = destPitch;
    b.Src = static_cast<const uint8_t*>(srcBuffer);
    b.SrcPitch = srcPitch;
    b.Alpha = static_cast<const uint8_t*>(alphaBuffer);
    b.AlphaPitch = alphaPitch;
    b.S = *srcFormat;
    b.D = *destFormat;
    if (alphaFormat != nullptr) b.A = *alphaFormat;
    b.DestX = destPoint.x;
    b.DestY = destPoint.y;
    b.Left = srcRect->left;
    b.Top = srcRect->top;
    b.Width = srcRect->right - srcRect->left;
    b.Height = srcRect->bottom - srcRect->top;
    b.ReverseX = reverseX;
    b.DitherMode = ditherMode;
    b.ClearRGB = clearRGB;
    b.RedToAlpha = redToAlpha;
    b.RemapPalette = remapPalette;
    b.Key = keyColor;
    b.AlphaGiven = alphaBuffer != nullptr && alphaFormat != nullptr;
    b.SourceAlpha = b.S.AlphaWidth != 0;
    b.AlphaSupplied = b.D.AlphaWidth != 0 && (b.AlphaGiven || b.SourceAlpha);
    // The source's own alpha takes precedence over a separate alpha image.
    b.AlphaImageInUse = b.D.AlphaWidth != 0 && b.AlphaGiven && !b.SourceAlpha;
    // Real alpha wins over the key, and without destination alpha there is nowhere to put the
    // result. A redToAlpha of exactly 1 also turns the key off.
    b.KeyToAlpha = keyToAlpha && !b.AlphaSupplied && b.D.AlphaWidth != 0 && redToAlpha != 1 ? keyToAlpha : 0;
    // Mirrored copies write all their pixels, so key skipping is dropped.
    b.SkipKey = reverseX ? 0 : skipKeyPixels;
    // Negative sizes are refused like empty ones: no caller passes them.
    if (b.Width <= 0 || b.Height <= 0) return -1;

    // Comes first because the later tests go by masks and bit depth, which the wide formats don't
    // use.
    if (IsWideChannel(b.S) || IsWideChannel(b.D)) return GeneralPath(b);
    bool packedPair = b.S.ChannelNum == 0 && b.D.ChannelNum == 0;
    if (b.D.ChannelNum == 0 && b.D.ColorBitDepth == 4) return ToFourBit(b);
    // Equal palettes need no remapping and go on to the plain index copy below.
    if (b.RemapPalette && packedPair && b.S.ColorBitDepth == 8 && b.D.ColorBitDepth == 8 && !b.ReverseX &&
        memcmp(b.S.Palette, b.D.Palette, sizeof(b.S.Palette)) != 0) {
        return RemapPalette(b);
    }
    bool destPalette = b.D.ChannelNum == 0 && b.D.ColorBitDepth == 8;
    // Red-to-alpha and mirrored calls are left to the general path, as this converter handles
    // neither.
    if (destPalette && b.S.ColorBitDepth != 8 && !b.RedToAlpha && !b.ReverseX) {
        return ToPaletteFromPacked(b);
    }
    if (destPalette && !b.ClearRGB && !b.SkipKey && !b.RedToAlpha &&
        !b.ReverseX) {
        return CopyIndices(b);
    }
    // Has to come before the SkipKey branch: CopySameLayout handles the skipping itself and is
    // quicker than the general path.
    if (!b.KeyToAlpha && !b.AlphaImageInUse && !b.ClearRGB && !b.RedToAlpha && packedPair &&
        b.S.ColorBitDepth == b.D.ColorBitDepth && b.S.RedMask == b.D.RedMask && b.S.GreenMask == b.D.GreenMask &&
        b.S.BlueMask == b.D.BlueMask && b.S.AlphaMask == b.D.AlphaMask) {
        return CopySameLayout(b);
    }
    // The fast rows write each pixel and know nothing of skipping, so such a call must not reach
    // them.
    if (b.SkipKey) {
        bool plain = !b.KeyToAlpha && !b.AlphaGiven && !b.AlphaSupplied && !b.ClearRGB && !b.RedToAlpha && !b.ReverseX;
        if (plain && SourceMatches(SRC_XRGB8, b.S) && DestMatches(DST_ARGB8, b.D)) return SkipKeyXrgbToArgb(b);
        return GeneralPath(b);
    }
    // The formats differ here in alpha alone. Mirrored calls are accepted too, since the converter
    // places its pixels through DestColumn.
    if (b.D.AlphaWidth != 0 && b.KeyToAlpha && !b.ClearRGB && !b.RedToAlpha && packedPair &&
        b.S.ColorBitDepth == b.D.ColorBitDepth && b.S.RedMask == b.D.RedMask && b.S.GreenMask == b.D.GreenMask &&
        b.S.BlueMask == b.D.BlueMask) {
        return KeyToAlphaSameColour(b);
    }
    // None of these options is known to the fast rows, which would silently ignore them.
    if (b.DitherMode || b.ClearRGB || b.RedToAlpha || b.ReverseX || b.AlphaGiven) return GeneralPath(b);
    if (TryFastPath(b)) return 0;
    return GeneralPath(b);
}

} // namespace Harvo
