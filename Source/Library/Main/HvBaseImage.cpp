// Base images: the fixed colour-format descriptors and their create twins,
// descriptors from masks, freeing and sub-image views, the module settings,
// the application's reader list and the module start-up with its lookup
// tables. Owns BaseImageState.
// Calls: Windows/HvBaseImageWic.
#include "HvBaseImage.h"
#include "HvMemory.h"

#include <climits>
#include <cstring>
#include <utility>

namespace Harvo {

// Zero before any code runs, which already means not started and the default pixel limit. The
// setters below do not look at Started, and BaseImage_Terminate clears only that field, so
// settings can be made before the start and survive a restart.
BASEIMAGE_STATE BaseImageState;

// Indexed by value + 512, so sums from -512 to 767 clamp to 0..255 without a branch. All zero
// until BaseImage_Initialize has run, like the tables below.
uint8_t YUV_CLAMP_TABLE[1280];
int32_t YUV_TO_RGB_TABLES[5][256];
// Both tables are indexed [colour][alpha]. The order is free for the product but not for the
// quotient. Both truncate, so a round trip may lose a step: colour 200 at alpha 128 becomes 100,
// and dividing gives 199.
uint8_t ALPHA_MULTIPLY_TABLE[256][256];
uint8_t ALPHA_DIVIDE_TABLE[256][256];

namespace {

// Bits is the width of the value the masks apply to, and PixelByte is derived from it as Bits / 8.
// The rows below are filled by position: bits, red, green, blue, alpha.
struct MASK_FORMAT_ROW {
    int Bits;
    uint32_t Red, Green, Blue, Alpha;
};

const MASK_FORMAT_ROW FORMAT_A1R5G5B5 = {16, 0x7C00, 0x03E0, 0x001F, 0x8000};
const MASK_FORMAT_ROW FORMAT_X1R5G5B5 = {16, 0x7C00, 0x03E0, 0x001F, 0};
const MASK_FORMAT_ROW FORMAT_A4R4G4B4 = {16, 0x0F00, 0x00F0, 0x000F, 0xF000};
const MASK_FORMAT_ROW FORMAT_R5G6B5 = {16, 0xF800, 0x07E0, 0x001F, 0};
const MASK_FORMAT_ROW FORMAT_R5G5B5A1 = {16, 0xF800, 0x07C0, 0x003E, 0x0001};
// The masks apply to the pixel as a number, so on a little-endian machine this format has blue at
// the lowest address, and BGR8 has red there.
const MASK_FORMAT_ROW FORMAT_RGB8 = {24, 0xFF0000, 0x00FF00, 0x0000FF, 0};
const MASK_FORMAT_ROW FORMAT_BGR8 = {24, 0x0000FF, 0x00FF00, 0xFF0000, 0};
const MASK_FORMAT_ROW FORMAT_ARGB8 = {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
const MASK_FORMAT_ROW FORMAT_XRGB8 = {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0};
const MASK_FORMAT_ROW FORMAT_ABGR8 = {32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
const MASK_FORMAT_ROW FORMAT_BGRA8 = {32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF};
const MASK_FORMAT_ROW FORMAT_RGBA8 = {32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF};
// Palette formats describe an entry read as 32 bits; the pixel is one byte.
const MASK_FORMAT_ROW FORMAT_PAL8_ALPHA = {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
const MASK_FORMAT_ROW FORMAT_PAL8 = {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0};

// The lowest run of set bits of a mask: its shift and width; 0 and 0 for an empty mask.
void MaskRun(uint32_t mask, uint8_t* shift, uint8_t* width)
{
    int s = 0;
    int w = 0;
    if (mask != 0) {
        while (((mask >> s) & 1) == 0) s++;
        while (s + w < 32 && ((mask >> (s + w)) & 1) != 0) w++;
    }
    *shift = static_cast<uint8_t>(s);
    *width = static_cast<uint8_t>(w);
}

// Fills every field but the palette from the masks; the palette keeps its bytes.
int DescribeKeepPalette(COLOR_FORMAT_DESC* format, const MASK_FORMAT_ROW& row)
{
    // BaseImage_DescribeFromMasks clears the whole descriptor, so the 256 entries wait on the
    // stack meanwhile. They are kept as found, so a descriptor that was never filled keeps its
    // arbitrary palette.
    uint32_t palette[256];
    memcpy(palette, format->Palette, sizeof(palette));
    BaseImage_DescribeFromMasks(format, row.Bits, row.Red, row.Green, row.Blue, row.Alpha, 0, 0, 0);
    memcpy(format->Palette, palette, sizeof(palette));
    return 0;
}

void FillColourCube(COLOR_FORMAT_DESC* format, uint32_t alpha)
{
    for (uint32_t i = 0; i < 256; i++) {
        // Multiplying before dividing makes the top level exactly 255: level 7 gives 1785 / 7 =
        // 255, level 3 gives 765 / 7 = 109.
        uint32_t red = (i & 7) * 255 / 7;
        uint32_t green = ((i >> 3) & 7) * 255 / 7;
        uint32_t blue = ((i >> 5) & 3) * 255 / 3;
        format->Palette[i] = alpha << 24 | red << 16 | green << 8 | blue;
    }
}

int DescribePalette(COLOR_FORMAT_DESC* format, int alpha)
{
    DescribeKeepPalette(format, alpha ? FORMAT_PAL8_ALPHA : FORMAT_PAL8);
    // The row describes a 32-bit palette entry, so the call above has just set a depth of 32 and 4
    // bytes per pixel. These lines must follow it to make the pixel a single byte, while masks,
    // shifts and widths go on describing the entry.
    format->ColorBitDepth = 8;
    format->PixelByte = 1;
    format->MaxPaletteNo = 255;
    return 0;
}

int DescribeChannels(COLOR_FORMAT_DESC* format, int bits)
{
    // Four float channels: 16 bits give 4 * 16 / 8 = 8 bytes per pixel, 32 bits give 16. Unlike
    // the mask formats, this clears the palette.
    return BaseImage_DescribeFromMasks(format, 0, 0, 0, 0, 0, 4, bits, 1);
}

// Pitch of a created image: width x bytes per pixel rounded up to 4; -1 when it overflows.
int64_t CreatedPitch(int width, int bytes)
{
    // A 24-bit row of 5 pixels is 15 bytes and becomes (15 + 3) / 4 * 4 = 16. The product is
    // formed in 64 bits, so a huge width reaches the range check instead of wrapping.
    int64_t pitch = (static_cast<int64_t>(width) * bytes + 3) / 4 * 4;
    return pitch > INT_MAX ? -1 : pitch;
}

// Needs ColorData filled beforehand, since PixelByte decides the pitch. An earlier pixel block is
// not freed: its pointer is overwritten, so release it first. On failure GraphData is null, but
// Width and Height keep the requested values.
int CreateImage(int width, int height, BASEIMAGE* image)
{
    image->Width = width;
    image->Height = height;
    image->GraphData = nullptr;
    image->MipMapCount = 0;
    image->GraphDataCount = 0;
    // A negative side is folded into the same -1 as an overflowing pitch; zero sides pass. At 4
    // bytes per pixel a width of 32768 has a pitch of 131072, so 16383 rows are accepted and
    // 16384, exactly 2^31 bytes, are refused.
    int64_t pitch = width < 0 || height < 0 ? -1 : CreatedPitch(width, image->ColorData.PixelByte);
    // Row offsets are formed as pitch x row in int arithmetic: the whole image must stay within that range.
    if (pitch < 0 || pitch * height > INT_MAX) {
        image->Pitch = 0;
        return -1;
    }
    image->Pitch = static_cast<int>(pitch);
    size_t size = static_cast<size_t>(pitch) * static_cast<size_t>(height);
    // An image without area still gets one byte, so a null pointer can only mean that the
    // allocation failed.
    image->GraphData = Memory_Alloc(size == 0 ? 1 : size, HV_HERE);
    return image->GraphData == nullptr ? -1 : 0;
}

// Describes first, then allocates, as CreateImage requires. The describe function is a template
// argument, so each create twin below is one instantiation, and its result can be dropped because
// the functions used here return 0.
template <int (*Describe)(COLOR_FORMAT_DESC*)>
int CreateDescribed(int width, int height, BASEIMAGE* image)
{
    Describe(&image->ColorData);
    return CreateImage(width, height, image);
}

} // namespace

int BaseImage_DescribeA1R5G5B5(COLOR_FORMAT_DESC* format) { return DescribeKeepPalette(format, FORMAT_A1R5G5B5); }
int BaseImage_DescribeX1R5G5B5(COLOR_FORMAT_DESC* format) { return DescribeKeepPalette(format, FORMAT_X1R5G5B5); }
int BaseImage_DescribeA4R4G4B4(COLOR_FORMAT_DESC* format) { return DescribeKeepPalette(format, FORMAT_A4R4G4B4); }
int BaseImage_DescribeR5G6B5(COLOR_FORMAT_DESC* format) { return DescribeKeepPalette(format, FORMAT_R5G6B5); }
int BaseImage_DescribeR5G5B5A1(COLOR_FORMAT_DESC* format) { return DescribeKeepPalette(format, FORMAT_R5G5B5A1); }
int BaseImage_DescribeRGB8(COLOR_FORMAT_DESC* format) { return DescribeKeepPalette(format, FORMAT_RGB8); }
int BaseImage_DescribeBGR8(COLOR_FORMAT_DESC* format) { return DescribeKeepPalette(format, FORMAT_BGR8); }
int BaseImage_DescribeARGB8(COLOR_FORMAT_DESC* format) { return DescribeKeepPalette(format, FORMAT_ARGB8); }
int BaseImage_DescribeXRGB8(COLOR_FORMAT_DESC* format) { return DescribeKeepPalette(format, FORMAT_XRGB8); }
int BaseImage_DescribeABGR8(COLOR_FORMAT_DESC* format) { return DescribeKeepPalette(format, FORMAT_ABGR8); }
int BaseImage_DescribeBGRA8(COLOR_FORMAT_DESC* format) { return DescribeKeepPalette(format, FORMAT_BGRA8); }
int BaseImage_DescribeRGBA8(COLOR_FORMAT_DESC* format) { return DescribeKeepPalette(format, FORMAT_RGBA8); }

// Any nonzero alpha selects the row with an alpha mask and makes each entry opaque; zero leaves
// the top byte of the entries clear. The palette that DescribePalette preserves is then
// overwritten.
int BaseImage_DescribePal8(COLOR_FORMAT_DESC* format, int alpha)
{
    DescribePalette(format, alpha);
    FillColourCube(format, alpha ? 255 : 0);
    return 0;
}

// For a palette already stored in the descriptor: only the other fields are rebuilt, always in the
// form without alpha.
int BaseImage_DescribePal8KeepPalette(COLOR_FORMAT_DESC* format)
{
    return DescribePalette(format, 0);
}

int BaseImage_DescribeGray8(COLOR_FORMAT_DESC* format)
{
    DescribePalette(format, 0);
    // Entry 128 becomes 0x00808080, so a pixel's index is also its brightness.
    for (uint32_t i = 0; i < 256; i++) format->Palette[i] = i << 16 | i << 8 | i;
    return 0;
}

int BaseImage_DescribeRGBAF16(COLOR_FORMAT_DESC* format) { return DescribeChannels(format, 16); }
int BaseImage_DescribeRGBAF32(COLOR_FORMAT_DESC* format) { return DescribeChannels(format, 32); }

int BaseImage_CreateA1R5G5B5(int w, int h, BASEIMAGE* i) { return CreateDescribed<BaseImage_DescribeA1R5G5B5>(w, h, i); }
int BaseImage_CreateX1R5G5B5(int w, int h, BASEIMAGE* i) { return CreateDescribed<BaseImage_DescribeX1R5G5B5>(w, h, i); }
int BaseImage_CreateA4R4G4B4(int w, int h, BASEIMAGE* i) { return CreateDescribed<BaseImage_DescribeA4R4G4B4>(w, h, i); }
int BaseImage_CreateR5G6B5(int w, int h, BASEIMAGE* i) { return CreateDescribed<BaseImage_DescribeR5G6B5>(w, h, i); }
int BaseImage_CreateR5G5B5A1(int w, int h, BASEIMAGE* i) { return CreateDescribed<BaseImage_DescribeR5G5B5A1>(w, h, i); }
int BaseImage_CreateRGB8(int w, int h, BASEIMAGE* i) { return CreateDescribed<BaseImage_DescribeRGB8>(w, h, i); }
int BaseImage_CreateARGB8(int w, int h, BASEIMAGE* i) { return CreateDescribed<BaseImage_DescribeARGB8>(w, h, i); }
int BaseImage_CreateXRGB8(int w, int h, BASEIMAGE* i) { return CreateDescribed<BaseImage_DescribeXRGB8>(w, h, i); }
int BaseImage_CreateABGR8(int w, int h, BASEIMAGE* i) { return CreateDescribed<BaseImage_DescribeABGR8>(w, h, i); }
int BaseImage_CreateBGRA8(int w, int h, BASEIMAGE* i) { return CreateDescribed<BaseImage_DescribeBGRA8>(w, h, i); }
int BaseImage_CreateRGBA8(int w, int h, BASEIMAGE* i) { return CreateDescribed<BaseImage_DescribeRGBA8>(w, h, i); }
int BaseImage_CreateRGBAF16(int w, int h, BASEIMAGE* i) { return CreateDescribed<BaseImage_DescribeRGBAF16>(w, h, i); }
int BaseImage_CreateRGBAF32(int w, int h, BASEIMAGE* i) { return CreateDescribed<BaseImage_DescribeRGBAF32>(w, h, i); }

// Takes an extra alpha argument and so cannot go through CreateDescribed, but keeps the same order
// of description and allocation.
int BaseImage_CreatePal8(int width, int height, BASEIMAGE* image, int alpha)
{
    BaseImage_DescribePal8(&image->ColorData, alpha);
    return CreateImage(width, height, image);
}

int BaseImage_DescribeFromMasks(COLOR_FORMAT_DESC* format, int bits, uint32_t red, uint32_t green, uint32_t blue,
                                uint32_t alpha, int channels, int channelBits, int floatFlag)
{
    // Wipes the palette too; callers that want to keep it save it first, as DescribeKeepPalette
    // does.
    memset(format, 0, sizeof(*format));
    // Both counts must be nonzero to choose the channel form. It returns early with masks and
    // ColorBitDepth at zero, so ChannelNum tells the two forms apart.
    if (channels != 0 && channelBits != 0) {
        format->ChannelNum = static_cast<uint8_t>(channels);
        format->ChannelBitDepth = static_cast<uint8_t>(channelBits);
        format->FloatTypeFlag = static_cast<uint8_t>(floatFlag);
        format->PixelByte = static_cast<uint8_t>(channels * channelBits / 8);
        return 0;
    }
    format->ColorBitDepth = static_cast<uint8_t>(bits);
    format->PixelByte = static_cast<uint8_t>(bits / 8);
    format->RedMask = red;
    format->GreenMask = green;
    format->BlueMask = blue;
    format->AlphaMask = alpha;
    // Shifting a 32-bit value by 32 is undefined, so full width is handled apart; 24 bits give
    // 0xFFFFFF.
    uint32_t all = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    // What no channel claims: X1R5G5B5 leaves 0xFFFF & ~0x7FFF = 0x8000, so NoneLoc becomes 15 and
    // NoneWidth 1, while R5G6B5 leaves nothing.
    format->NoneMask = all & ~(red | green | blue | alpha);
    // For R5G6B5 red 0xF800 gives shift 11 and width 5, green 0x07E0 gives 5 and 6. Only the
    // lowest run counts, so a mask with a gap such as 0xF0F0 is recorded as shift 4, width 4.
    MaskRun(red, &format->RedShift, &format->RedWidth);
    MaskRun(green, &format->GreenShift, &format->GreenWidth);
    MaskRun(blue, &format->BlueShift, &format->BlueWidth);
    MaskRun(alpha, &format->AlphaShift, &format->AlphaWidth);
    MaskRun(format->NoneMask, &format->NoneLoc, &format->NoneWidth);
    return 0;
}

// The descriptor is copied whole, palette included, so the new image does not depend on the
// caller's format afterwards.
int BaseImage_CreateWithFormat(int width, int height, const COLOR_FORMAT_DESC* format, BASEIMAGE* image)
{
    image->ColorData = *format;
    return CreateImage(width, height, image);
}

int BaseImage_MakeSubImageView(const BASEIMAGE* image, int left, int top, int right, int bottom, BASEIMAGE* out)
{
    // Right and bottom are exclusive, so a view may end exactly at the image's edge, and an empty
    // or reversed rectangle is refused rather than clipped.
    if (left < 0 || left >= right || right > image->Width) return -1;
    if (top < 0 || top >= bottom || bottom > image->Height) return -1;
    // Block-compressed pixels have no address of their own, and one shifted pointer with one pitch
    // cannot describe further mip levels.
    if (image->ColorData.FormatKind != 0 || image->MipMapCount > 1) return -1;
    *out = *image;
    out->Width = right - left;
    out->Height = bottom - top;
    // The pitch stays that of the full image, so rows still step across the parent: left 10, top
    // 2, pitch 400 and 4 bytes per pixel give offset 840. The view is valid only while the
    // parent's pixels are, and must not go to BaseImage_Free, which would release memory the view
    // does not own.
    out->GraphData = static_cast<uint8_t*>(image->GraphData) + static_cast<ptrdiff_t>(top) * image->Pitch +
                     static_cast<ptrdiff_t>(left) * image->ColorData.PixelByte;
    return 0;
}

// The image must own its pixels. Clearing the record afterwards makes a second call do nothing,
// but also loses size, format and palette.
int BaseImage_Free(BASEIMAGE* image)
{
    if (image->GraphData != nullptr) Memory_Free(image->GraphData);
    memset(image, 0, sizeof(*image));
    return 0;
}

void BaseImage_FreeLoaded(BASEIMAGE* image)
{
    BaseImage_Free(image);
}

int BaseImage_FillUnusedBits(int left, int top, int right, int bottom, void* pixels, int pitch,
                             const COLOR_FORMAT_DESC* format, uint32_t value)
{
    if (format->NoneMask == 0) return 0;
    // Reversed corners are accepted by swapping, right and bottom being exclusive. Nothing is
    // clipped, so the rectangle must lie inside the pixel buffer.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    int width = right - left;
    int height = bottom - top;
    if (width == 0 || height == 0) return 0;
    uint8_t* row = static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(left) * format->PixelByte +
                   static_cast<ptrdiff_t>(top) * pitch;
    // The value is not cut to NoneWidth. For X1R5G5B5 a value of 1 becomes 0x8000, and any higher
    // bits fall away in the 16-bit cast below.
    uint32_t bits = value << format->NoneLoc;
    for (int y = 0; y < height; y++, row += pitch) {
        for (int x = 0; x < width; x++) {
            if (format->PixelByte == 2) {
                uint16_t pixel;
                memcpy(&pixel, row + x * 2, 2);
                // The OR sets bits and clears none, so the colour bits survive as long as value
                // fits the unused field.
                pixel = static_cast<uint16_t>(pixel | bits);
                memcpy(row + x * 2, &pixel, 2);
            } else if (format->PixelByte == 4 && format->NoneMask == 0xFF000000u) {
                // When the unused bits are the whole top byte, it is stored directly at offset 3,
                // its place on a little-endian machine, replacing what was there.
                row[x * 4 + 3] = static_cast<uint8_t>(value);
            } else if (format->PixelByte == 4) {
                uint32_t pixel;
                memcpy(&pixel, row + x * 4, 4);
                pixel |= bits;
                memcpy(row + x * 4, &pixel, 4);
            }
        }
    }
    return 0;
}

int BaseImage_Initialize()
{
    if (BaseImageState.Started) return -1;
    // The result is not checked: a start without the platform decoder still succeeds.
    BaseImage_CreateWicFactory();
    // Index 502 stands for -10 and gives 0, 640 for 128 and gives 128, 812 for 300 and gives 255.
    for (int i = 0; i < 1280; i++) YUV_CLAMP_TABLE[i] = static_cast<uint8_t>(i < 512 ? 0 : i > 767 ? 255 : i - 512);
    for (int i = 0; i < 256; i++) {
        // The first four tables are zero at index 128 and the last at 16. The largest magnitude,
        // 239 * 19070 = 4557730, leaves ample room for adding several entries in 32 bits.
        YUV_TO_RGB_TABLES[0][i] = (i - 128) * 26148;
        YUV_TO_RGB_TABLES[1][i] = (i - 128) * -6406;
        YUV_TO_RGB_TABLES[2][i] = (i - 128) * -13320;
        YUV_TO_RGB_TABLES[3][i] = (i - 128) * 33062;
        YUV_TO_RGB_TABLES[4][i] = (i - 16) * 19070;
    }
    for (int a = 0; a < 256; a++) {
        for (int b = 0; b < 256; b++) {
            ALPHA_MULTIPLY_TABLE[a][b] = static_cast<uint8_t>(a * b / 255);
            // Alpha 0 would divide by zero and yields 0 instead. A colour above its alpha exceeds
            // the range, as 200 * 255 / 100 = 510, and is held at 255 by the next line.
            int divided = b == 0 ? 0 : a * 255 / b;
            ALPHA_DIVIDE_TABLE[a][b] = static_cast<uint8_t>(divided > 255 ? 255 : divided);
        }
    }
    BaseImageState.Started = 1;
    return 0;
}

// Tables and settings stay as they are; the next start rebuilds the same table contents.
int BaseImage_Terminate()
{
    if (!BaseImageState.Started) return -1;
    BaseImage_ReleaseWicFactory();
    BaseImageState.Started = 0;
    return 0;
}

// The depth test matters: the palette format with alpha has these same four masks, but a depth of
// 8 and one byte per pixel.
int BaseImage_IsExactARGB8(const COLOR_FORMAT_DESC* format)
{
    return format->ColorBitDepth == 32 && format->PixelByte == 4 && format->FloatTypeFlag == 0 &&
           format->ChannelNum == 0 && format->NoneMask == 0 && format->AlphaMask == 0xFF000000u &&
           format->RedMask == 0xFF0000u && format->GreenMask == 0xFF00u && format->BlueMask == 0xFFu;
}

int BaseImage_SetPremultiplyOnLoad(int flag)
{
    BaseImageState.PremultiplyOnLoad = flag;
    return 0;
}

int BaseImage_GetPremultiplyOnLoad() { return BaseImageState.PremultiplyOnLoad; }

int BaseImage_SetExpandOnLoad(int flag)
{
    BaseImageState.ExpandOnLoad = flag;
    return 0;
}

int BaseImage_GetExpandOnLoad() { return BaseImageState.ExpandOnLoad; }

int BaseImage_SetDitherMode(int mode)
{
    BaseImageState.DitherMode = mode;
    return 0;
}

int BaseImage_GetDitherMode() { return BaseImageState.DitherMode; }

int BaseImage_SetBmp32AlphaCheck(int flag)
{
    BaseImageState.Bmp32AlphaCheck = flag;
    return 0;
}

namespace {
// Loads on different threads each keep their own switch.
thread_local int ThreadBmp32AlphaCheck = -1;
} // namespace

// The value stays on the thread until changed, so a load that sets it has to put back -1, or later
// loads on that thread inherit it.
int BaseImage_SetThreadBmp32AlphaCheck(int flag)
{
    ThreadBmp32AlphaCheck = flag;
    return 0;
}

int BaseImage_GetBmp32AlphaCheck()
{
    // Zero is a real setting here: a thread value of 0 wins over a library-wide 1, and only a
    // negative one falls through.
    return ThreadBmp32AlphaCheck >= 0 ? ThreadBmp32AlphaCheck : BaseImageState.Bmp32AlphaCheck;
}

int BaseImage_SetUse16BitDIB(int flag)
{
    // Stored inverted so that the zeroed state permits 16-bit DIBs. Only exactly 1 permits them;
    // any other value, such as 2, turns them off.
    BaseImageState.NoUse16BitDIB = flag == 1 ? 0 : 1;
    return 0;
}

int BaseImage_SetMaxPixelCount(int64_t count)
{
    // Zero and negative counts both return to the default, which is 2^28 = 268435456 pixels.
    BaseImageState.MaxPixelCount = count > 0 ? count : 0;
    return 0;
}

int64_t BaseImage_GetMaxPixelCount()
{
    return BaseImageState.MaxPixelCount > 0 ? BaseImageState.MaxPixelCount : IMAGE_DEFAULT_MAX_PIXELS;
}

bool BaseImage_SizeAllowed(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0) return false;
    int64_t limit = BaseImage_GetMaxPixelCount();
    // Dividing the limit avoids a product that could overflow. With the default limit a width of
    // 65536 allows heights up to 4096.
    return width <= limit && height <= limit / width;
}

int BaseImage_SetLoadColorKey(int useColorKey, int colorKey)
{
    BaseImageState.UseColorKey = useColorKey;
    BaseImageState.ColorKey = colorKey;
    return 0;
}

int AddUserImageReader(USER_IMAGE_READER reader)
{
    USER_IMAGE_READER_LIST& list = BaseImageState.UserReaders;
    // Refuses a reader already listed. Null is refused as well: it equals a free slot here, and
    // with no slot free the loop below finds no place.
    for (USER_IMAGE_READER listed : list.Readers) {
        if (listed == reader) return -1;
    }
    // The first gap is reused, so slot order need not be the order of adding: after A, B, C,
    // removing A and adding D gives D, B, C.
    for (USER_IMAGE_READER& slot : list.Readers) {
        if (slot != nullptr) continue;
        slot = reader;
        list.Count++;
        return 0;
    }
    return -1;
}

int RemoveUserImageReader(USER_IMAGE_READER reader)
{
    USER_IMAGE_READER_LIST& list = BaseImageState.UserReaders;
    for (USER_IMAGE_READER& slot : list.Readers) {
        // Without the null test, removing null would match a free slot and lower Count wrongly.
        if (slot != reader || reader == nullptr) continue;
        // The slot is emptied and later ones do not move up, so Count is not an end index: readers
        // may sit beyond it, and a walk has to visit all slots and skip the null ones.
        slot = nullptr;
        list.Count--;
        return 0;
    }
    return -1;
}

} // namespace Harvo
