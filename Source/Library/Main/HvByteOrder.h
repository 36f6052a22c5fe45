// Byte order: the little- and big-endian readers every binary parser takes its
// fields with (the bounded cursor of the model loaders reads through them too).
// No state; calls nothing.
#pragma once

#include <cstdint>
#include <cstring>

namespace Harvo {

inline uint16_t Bytes_ReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Bytes_ReadLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t Bytes_ReadLE64(const uint8_t* p)
{
    return static_cast<uint64_t>(Bytes_ReadLE32(p)) | static_cast<uint64_t>(Bytes_ReadLE32(p + 4)) << 32;
}
inline float Bytes_ReadLEFloat(const uint8_t* p)
{
    uint32_t bits = Bytes_ReadLE32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline uint32_t Bytes_ReadBE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

} // namespace Harvo
