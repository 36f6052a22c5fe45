// Fuzz target of the model file parsers, chosen when the target is built
// (HV_FUZZ_MODEL): the MV1 image check, which unpacks the image and checks
// every record, reference and stream the MV1 reader builds from.
#include "HvModelMV1.h"

#include <cstddef>
#include <cstdint>

using namespace Harvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs stay small so that what an image may ask for stays small too.
    if (size > (1u << 20)) return 0;
#if HV_FUZZ_MODEL == 0
    MV1_CheckMV1File(data, size);
#endif
    return 0;
}
