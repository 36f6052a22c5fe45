// Text codecs: base64 and the library's base-128 form, each led by the data's
// byte count, so that built-in data can live in program text. Decoding may run
// in place (the write position never overtakes the read position). No state.
// Calls: no other module.
#include "HvArchiveCodec.h"

namespace Harvo {

namespace {

const char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

unsigned char Base128Char(int value)
{
    if (value < 78) return static_cast<unsigned char>(0x31 + value);
    if (value < 80) return static_cast<unsigned char>(0xA1 + value - 78);
    if (value < 96) return static_cast<unsigned char>(0x21 + value - 80);
    return static_cast<unsigned char>(0xA3 + value - 96);
}

struct TEXT_TABLES {
    unsigned char Base64[256];
    unsigned char Base128[256];
    TEXT_TABLES()
    {
        for (int i = 0; i < 256; i++) Base64[i] = Base128[i] = 0;
        for (int i = 0; i < 64; i++) Base64[static_cast<unsigned char>(BASE64_ALPHABET[i])] = static_cast<unsigned char>(i);
        for (int i = 0; i < 128; i++) Base128[Base128Char(i)] = static_cast<unsigned char>(i);
    }
};

const TEXT_TABLES& Tables()
{
    static const TEXT_TABLES tables;
    return tables;
}

// Decodes count bytes whose characters carry `bits` bits each, most
// significant first, from text into out (either may be null for out).
void DecodeBits(const unsigned char* text, const unsigned char* table, int bits, uint32_t count, unsigned char* out)
{
    uint32_t accumulator = 0;
    int held = 0;
    uint32_t written = 0;
    while (written < count) {
        accumulator = (accumulator << bits) | table[*text++];
        held += bits;
        if (held >= 8) {
            held -= 8;
            out[written++] = static_cast<unsigned char>(accumulator >> held);
            accumulator &= (1u << held) - 1;
        }
    }
}

// Writes count bytes as characters of `bits` bits; the characters written.
uint32_t EncodeBits(const unsigned char* data, uint32_t count, int bits, unsigned char* out, bool base128)
{
    uint32_t accumulator = 0;
    int held = 0;
    uint32_t written = 0;
    auto put = [&](uint32_t value) {
        if (out) out[written] = base128 ? Base128Char(value) : static_cast<unsigned char>(BASE64_ALPHABET[value]);
        written++;
    };
    for (uint32_t i = 0; i < count; i++) {
        accumulator = (accumulator << 8) | data[i];
        held += 8;
        while (held >= bits) {
            held -= bits;
            put((accumulator >> held) & ((1u << bits) - 1));
        }
        accumulator &= (1u << held) - 1;
    }
    if (held > 0) put((accumulator << (bits - held)) & ((1u << bits) - 1));
    return written;
}

uint32_t DecodeWithCount(const void* text, void* output, int bits, int headerChars, const unsigned char* table)
{
    const unsigned char* in = static_cast<const unsigned char*>(text);
    unsigned char countBytes[4];
    DecodeBits(in, table, bits, 4, countBytes);
    uint32_t count = countBytes[0] | (countBytes[1] << 8) | (countBytes[2] << 16) | (uint32_t(countBytes[3]) << 24);
    if (output != nullptr) DecodeBits(in + headerChars, table, bits, count, static_cast<unsigned char*>(output));
    return count;
}

} // namespace

uint32_t Archive_DecodeBase64(const void* text, void* output)
{
    return DecodeWithCount(text, output, 6, 6, Tables().Base64);
}

uint32_t Archive_EncodeBase64(const void* data, uint32_t size, void* output)
{
    // Groups of three bytes restart the bit string, so a group never shares a
    // character with the next one.
    unsigned char* out = static_cast<unsigned char*>(output);
    unsigned char countBytes[4] = {static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
                                   static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 24)};
    uint32_t written = EncodeBits(countBytes, 3, 6, out, false);
    written += EncodeBits(countBytes + 3, 1, 6, out ? out + written : nullptr, false);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (uint32_t i = 0; i < size; i += 3) {
        uint32_t n = size - i < 3 ? size - i : 3;
        written += EncodeBits(bytes + i, n, 6, out ? out + written : nullptr, false);
    }
    return written;
}

uint32_t Archive_DecodeBase128(const void* text, void* output)
{
    return DecodeWithCount(text, output, 7, 5, Tables().Base128);
}

uint32_t Archive_EncodeBase128(const void* data, uint32_t size, void* output)
{
    unsigned char* out = static_cast<unsigned char*>(output);
    unsigned char countBytes[4] = {static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
                                   static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 24)};
    uint32_t written = EncodeBits(countBytes, 4, 7, out, true);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (uint32_t i = 0; i < size; i += 7) {
        uint32_t n = size - i < 7 ? size - i : 7;
        written += EncodeBits(bytes + i, n, 7, out ? out + written : nullptr, true);
    }
    return written;
}

} // namespace Harvo
