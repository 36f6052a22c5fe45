// Masks, Windows half: mask bytes taken from a GDI bitmap's pixels.
// Calls: ../HvMaskHandle; reads the records of ../HvMask.
#include "../HvMask.h"
#include "HvWinAPI.h"

namespace Harvo {

// The first byte (blue) of each pixel from (x, y) of a 24- or 32-bit bitmap with
// accessible bits; -1 for other bitmaps and for a mask that does not fit in it.
int CopyBitmapToMask(HBITMAP bitmap, int x, int y, int mask)
{
    if (!MaskState.SetupFlag) return -1;
    MASK_HANDLE* m = Mask_GetHandle(mask);
    if (m == nullptr) return -1;
    WinAPI_EnsureLoaded();
    BITMAP info = {};
    if (WinAPI.GetObjectA(bitmap, sizeof(BITMAP), &info) == 0 || info.bmBits == nullptr) return -1;
    int step = info.bmBitsPixel / 8;
    if (step != 3 && step != 4) return -1;
    if (x < 0 || y < 0 || x + static_cast<int64_t>(m->Width) > info.bmWidth ||
        y + static_cast<int64_t>(m->Height) > info.bmHeight) {
        return -1;
    }
    size_t pitch = (static_cast<size_t>(info.bmWidthBytes) + 3) / 4 * 4;
    const uint8_t* start = static_cast<const uint8_t*>(info.bmBits) + static_cast<size_t>(x) * step + pitch * y;
    for (int r = 0; r < m->Height; r++) {
        const uint8_t* row = start + pitch * r;
        uint8_t* out = m->Data + static_cast<size_t>(m->Pitch) * r;
        for (int c = 0; c < m->Width; c++) out[c] = row[static_cast<size_t>(c) * step];
    }
    return 0;
}

} // namespace Harvo
