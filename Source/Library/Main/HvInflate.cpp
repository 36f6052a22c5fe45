// Raw inflate for the ZIP entries of model files: a 32 KB window, one
// inflate call with Z_FINISH. No state.
// Calls: zlib.
#include "HvInflate.h"

#include <zlib.h>

namespace Harvo {

uint32_t Zlib_InflateRaw(void* destination, uint64_t capacity, const void* source, uint64_t sourceSize)
{
    // zlib counts in 32 bits; larger blocks cannot be given in one call.
    if (destination == nullptr || source == nullptr || sourceSize == 0 || sourceSize > UINT32_MAX) return 0;
    if (capacity > UINT32_MAX) capacity = UINT32_MAX;
    z_stream stream = {};
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    stream.avail_in = static_cast<uInt>(sourceSize);
    stream.next_out = static_cast<Bytef*>(destination);
    stream.avail_out = static_cast<uInt>(capacity);
    if (inflateInit2(&stream, -15) != Z_OK) return 0;
    int result = inflate(&stream, Z_FINISH);
    uLong total = stream.total_out;
    inflateEnd(&stream);
    // Under Z_FINISH, Z_OK means the output filled before the stream ended.
    if (result != Z_STREAM_END) return 0;
    return static_cast<uint32_t>(total);
}

} // namespace Harvo
