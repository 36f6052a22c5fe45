// Raw inflate: one zlib call that unpacks a block of raw deflate data (no zlib
// or gzip wrapper) into a buffer of known size.
#pragma once

#include <cstdint>

namespace Harvo {

// The number of bytes written, or 0 when the data is damaged, incomplete or
// does not fit into the capacity (the destination may then hold a part).
uint32_t Zlib_InflateRaw(void* destination, uint64_t capacity, const void* source, uint64_t sourceSize);

} // namespace Harvo
