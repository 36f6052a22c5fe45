// MV1 files: the two one-byte number codes of packed keys. A power-of-ten
// byte gives the offset of a quantisation (a power of ten not above the
// smallest value), a digit byte its step (the smallest d x 10^p not below
// it). No state.
// Calls: no other module.
#include "HvModelMV1.h"

#include <cmath>

namespace Harvo {

namespace {

const float POW10_UP[16] = {1e0f, 1e1f, 1e2f,  1e3f,  1e4f,  1e5f,  1e6f,  1e7f,
                            1e8f, 1e9f, 1e10f, 1e11f, 1e12f, 1e13f, 1e14f, 1e15f};
const float POW10_DOWN[16] = {1e0f,  1e-1f, 1e-2f,  1e-3f,  1e-4f,  1e-5f,  1e-6f,  1e-7f,
                              1e-8f, 1e-9f, 1e-10f, 1e-11f, 1e-12f, 1e-13f, 1e-14f, 1e-15f};

// The interval [10^-(k+1), 10^-k) of a magnitude below 1: k, or 15 below 10^-15.
int BelowOneInterval(float a)
{
    for (int k = 0; k < 15; k++) {
        if (a >= POW10_DOWN[k + 1]) return k;
    }
    return 15;
}

// The interval [10^k, 10^(k+1)) of a magnitude of 1 or more, 15 at or above 10^15.
int AboveOneInterval(float a)
{
    for (int k = 0; k < 15; k++) {
        if (a < POW10_UP[k + 1]) return k;
    }
    return 15;
}

} // namespace

bool MV1_DecodePow10Byte(uint8_t code, float* value)
{
    if (code & 0x80) {
        *value = 0.0f;
        return true;
    }
    if (code & 0x10) return false;
    int e = code & 15;
    float magnitude = (code & 0x20) ? POW10_DOWN[e] : POW10_UP[e];
    *value = (code & 0x40) ? -magnitude : magnitude;
    return true;
}

float MV1_DecodeDigitPow10Byte(uint8_t code)
{
    int p = (code >> 4) & 7;
    float digit = static_cast<float>(code & 15);
    return (code & 0x80) ? digit * POW10_DOWN[p] : digit * POW10_UP[p];
}

uint8_t MV1_EncodePow10Byte(float value)
{
    if (value == 0.0f) return 0x80;
    bool negative = value < 0.0f;
    float a = std::fabs(value);
    uint8_t sign = negative ? 0x40 : 0;
    if (a < 1.0f) {
        for (int e = 1; e < 16; e++) {
            if (a == POW10_DOWN[e]) return static_cast<uint8_t>(sign | 0x20 | e);
        }
        int k = BelowOneInterval(a);
        if (negative) return static_cast<uint8_t>(sign | 0x20 | (k == 15 ? 0 : k));
        if (k == 15) return 0x80;
        return static_cast<uint8_t>(0x20 | (k + 1));
    }
    for (int e = 0; e < 16; e++) {
        if (a == POW10_UP[e]) return static_cast<uint8_t>(sign | e);
    }
    if (negative) {
        int k = a >= POW10_UP[15] ? 15 : AboveOneInterval(a) + 1;
        return static_cast<uint8_t>(sign | (k > 15 ? 15 : k));
    }
    return static_cast<uint8_t>(AboveOneInterval(a));
}

uint8_t MV1_EncodeDigitPow10Byte(float value)
{
    if (!(value > 0.0f)) return 0;
    double best = 1e12;
    int bestP = -1, bestD = 0;
    bool below = value < 1.0f;
    int firstP = below ? 1 : 0;
    for (int p = firstP; p <= 7; p++) {
        double tolerance = !below ? 1e-9 : p <= 2 ? 1e-10 : p <= 5 ? 1e-11 : 1e-12;
        for (int d = 1; d <= 14; d++) {
            double candidate = below ? d / std::pow(10.0, p) : d * std::pow(10.0, p);
            double diff = candidate - value;
            if (std::fabs(diff) < tolerance) return static_cast<uint8_t>((below ? 0x80 : 0) | p << 4 | d);
            if (diff > 0 && diff < best) {
                best = diff;
                bestP = p;
                bestD = d;
            }
        }
    }
    if (bestP < 0) return 0xFF;
    return static_cast<uint8_t>((below ? 0x80 : 0) | bestP << 4 | bestD);
}

} // namespace Harvo
