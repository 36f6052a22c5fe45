// The reference the LZ packer's tests and its fuzz target compare the
// library's packed bytes with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// The encoder as plainly as it can be said: at each position, every earlier
// position of the window (the smallest power of two above the size, 512 to
// 1 MiB) nearest first; the candidate of at least four equal bytes (up to
// 8195) that saves strictly more than the best so far wins. Literals at the
// last four positions; the escape is the rarest byte, the highest among equals.
inline std::vector<uint8_t> PlainEncode(const std::vector<uint8_t>& in)
{
    uint32_t n = uint32_t(in.size()), counts[256] = {};
    for (uint8_t b : in) counts[b]++;
    int escape = 255;
    for (int v = 254; v >= 0; v--) {
        if (counts[v] < counts[escape]) escape = v;
    }
    uint32_t window = 1048576;
    while (window > n && window / 2 > 256 && window / 2 > n) window /= 2;
    std::vector<uint8_t> out(9, 0);
    for (uint32_t p = 0; p < n;) {
        uint32_t bestLength = 0, bestDistance = 0, limit = std::min<uint32_t>(n - p, 8195);
        int bestSaving = -1;
        for (uint32_t d = 1; p + 4 < n && d <= std::min(p, window); d++) {
            if (memcmp(&in[p], &in[p - d], 4) != 0) continue;
            uint32_t length = 4;
            while (length < limit && in[p + length] == in[p - d + length]) length++;
            int saving = int(length) - 3 - (length >= 36) - (d >= 256) - (d >= 65536);
            if (saving > bestSaving) bestSaving = saving, bestLength = length, bestDistance = d;
        }
        if (bestLength == 0) {
            out.push_back(in[p]);
            if (in[p] == escape) out.push_back(uint8_t(escape));
            p++;
            continue;
        }
        uint32_t width = (bestDistance >= 256) + (bestDistance >= 65536), code = bestLength - 4;
        uint32_t token = (code & 31) << 3 | (code >= 32 ? 4 : 0) | width;
        out.push_back(uint8_t(escape));
        out.push_back(uint8_t(token >= uint32_t(escape) ? token + 1 : token));
        if (code >= 32) out.push_back(uint8_t(code >> 5));
        for (uint32_t k = 0; k <= width; k++) out.push_back(uint8_t((bestDistance - 1) >> (8 * k)));
        p += bestLength;
    }
    uint32_t packed = uint32_t(out.size());
    memcpy(&out[0], &n, 4);
    memcpy(&out[4], &packed, 4);
    out[8] = uint8_t(escape);
    return out;
}
