// Base images: halving one mip level into the next smaller one by averaging
// pixel pairs or 2 x 2 blocks channel by channel (16- and 32-bit pixels). No
// state.
// Calls: no other module.
#include "HvBaseImage.h"

#include <cstring>

namespace Harvo {

namespace {

// Fills one rectangle of a destination buffer from a rectangle of a source buffer, each addressed
// by its own pitch and top left corner. BaseImage_HalveForMip checks the size, copies the format's
// masks and shifts into a MIP_CHANNELS, and then for each output pixel runs Load, Average and
// Store in turn. The caller owns both buffers and must make them large enough, since only the
// source size is checked.
struct MIP_CHANNELS {
    uint32_t Mask[4];
    int Shift[4];
};

// memcpy lets the pixel sit at an unaligned address; a size other than 2 is read as four bytes.
uint32_t Load(const uint8_t* row, int x, int bytes)
{
    if (bytes == 2) {
        uint16_t v;
        memcpy(&v, row + x * 2, 2);
        return v;
    }
    uint32_t v;
    memcpy(&v, row + x * 4, 4);
    return v;
}

void Store(uint8_t* row, int x, int bytes, uint32_t value)
{
    if (bytes == 2) {
        uint16_t v = static_cast<uint16_t>(value);
        memcpy(row + x * 2, &v, 2);
    } else {
        memcpy(row + x * 4, &value, 4);
    }
}

// The average of n (2 or 4) pixels, channel by channel, truncating; unused bits come out 0.
uint32_t Average(const MIP_CHANNELS& c, const uint32_t* pixels, int n)
{
    uint32_t out = 0;
    int shift = n == 4 ? 2 : 1;
    for (int k = 0; k < 4; k++) {
        uint32_t sum = 0;
        // Each channel is shifted down before summing, so a carry cannot reach its neighbour: 31,
        // 30, 30 and 30 sum to 121, and 121 >> 2 gives 30.
        for (int i = 0; i < n; i++) sum += (pixels[i] & c.Mask[k]) >> c.Shift[k];
        out |= (sum >> shift) << c.Shift[k];
    }
    return out;
}

} // namespace

int BaseImage_HalveForMip(const COLOR_FORMAT_DESC* format, uint8_t* destination, int destinationPitch,
                          const uint8_t* source, int sourcePitch, int destinationX, int destinationY, int sourceX,
                          int sourceY, int sourceWidth, int sourceHeight)
{
    // An odd size above 1 would leave a pixel without a partner: 6 x 1 is accepted, 5 x 4 is
    // refused.
    if ((sourceWidth != 1 && sourceWidth % 2 != 0) || (sourceHeight != 1 && sourceHeight % 2 != 0)) return -1;
    int bytes = format->PixelByte;
    bool handled = format->ColorBitDepth == 16 || format->ColorBitDepth == 32;
    auto sourceRow = [&](int y) { return source + static_cast<ptrdiff_t>(sourceY + y) * sourcePitch; };
    auto destinationRow = [&](int y) { return destination + static_cast<ptrdiff_t>(destinationY + y) * destinationPitch; };
    if (sourceWidth == 1 && sourceHeight == 1) {
        if (handled) Store(destinationRow(0), destinationX, bytes, Load(sourceRow(0), sourceX, bytes));
        return 0;
    }
    if (!handled) return -1;
    MIP_CHANNELS c = {{format->RedMask, format->GreenMask, format->BlueMask, format->AlphaMask},
                      {format->RedShift, format->GreenShift, format->BlueShift, format->AlphaShift}};
    // A side of length 1 gets step 0, so a 1 x 8 source averages vertical pairs with count 2.
    int stepX = sourceWidth == 1 ? 0 : 1;
    int stepY = sourceHeight == 1 ? 0 : 1;
    int count = stepX + stepY == 2 ? 4 : 2;
    // Adding 1 before halving keeps a side of 1 at 1, while 8 still gives 4.
    for (int i = 0; i < (sourceHeight + 1) / 2; i++) {
        for (int j = 0; j < (sourceWidth + 1) / 2; j++) {
            int x = sourceX + j * 2, y = i * 2;
            uint32_t pixels[4];
            if (count == 4) {
                pixels[0] = Load(sourceRow(y), x, bytes);
                pixels[1] = Load(sourceRow(y), x + 1, bytes);
                pixels[2] = Load(sourceRow(y + 1), x, bytes);
                pixels[3] = Load(sourceRow(y + 1), x + 1, bytes);
            } else {
                pixels[0] = Load(sourceRow(y), x, bytes);
                pixels[1] = Load(sourceRow(y + stepY), x + stepX, bytes);
            }
            Store(destinationRow(i), destinationX + j, bytes, Average(c, pixels, count));
        }
    }
    return 0;
}

} // namespace Harvo
