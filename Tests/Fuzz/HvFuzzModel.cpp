// Fuzz target of the model file parsers, chosen when the target is built
// (HV_FUZZ_MODEL): the MV1 image check, which unpacks the image and checks
// every record, reference and stream the MV1 reader builds from.
#include "HvArchive_.h"
#include "HvModelMV1.h"

#include <cstddef>
#include <cstdint>

using namespace Harvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs stay small so that what an image may ask for stays small too.
    if (size > (1u << 20)) return 0;
#if HV_FUZZ_MODEL == 0
    // An image announcing more than this unpacked tests the machine's memory, not the reader.
    if (size >= 4 && Archive_DecodeLZBounded(data + 4, size - 4, nullptr, 0xFFFFFFFFull) > (1 << 26)) return 0;
    MV1_CheckMV1File(data, size);
#endif
    return 0;
}
