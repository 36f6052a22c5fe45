// Fuzz target of the AVI header check: the input is the file's start, and its
// first four bytes (least significant first) also give a file size, so that
// lists reaching past the file's end are tried as well as those inside it.
#include "HvMovieRiff.h"

#include <cstdint>

using namespace Harvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Movie_IsBrokenAviHeader(data, size, size);
    if (size < 4) return 0;
    uint64_t claimed = static_cast<uint64_t>(data[0]) | static_cast<uint64_t>(data[1]) << 8 |
                       static_cast<uint64_t>(data[2]) << 16 | static_cast<uint64_t>(data[3]) << 24;
    Movie_IsBrokenAviHeader(data + 4, size - 4, claimed);
    return 0;
}
