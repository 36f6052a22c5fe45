// Fuzz target of the model file parsers, chosen when the target is built
// (HV_FUZZ_MODEL): the MV1 image check, which unpacks the image and checks
// every record, reference and stream the MV1 reader builds from; the MQO,
// PMD and PMX loaders up to the intermediate model they hand the converter
// (which here refuses every model, so that the loaders' clean-up runs too);
// the VMD motion reader; and the X loader, text and binary, in the same way.
#include "HvArchive_.h"
#include "HvModelLoader.h"
#include "HvModelLoaderX.h"
#include "HvModelMV1.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Harvo;

namespace Harvo {

#if (HV_FUZZ_MODEL >= 1 && HV_FUZZ_MODEL <= 3) || HV_FUZZ_MODEL == 5
// The converter needs the whole model core; what is fuzzed here is what the loaders build for it.
int MV1_ReadModel_ConvertToModelBase(const MV1_LOAD_PARAM*, MV1_READ_MODEL*, const wchar_t*, const MV1_FILE_CALLBACKS*,
                                     int)
{
    return -1;
}
#endif

} // namespace Harvo

namespace {

// A load of the image as the load road hands it over: a private copy with a zero byte behind it.
[[maybe_unused]] void LoadWith(int (*loader)(const MV1_LOAD_PARAM*, int), const uint8_t* data, size_t size)
{
    std::vector<uint8_t> image(data, data + size);
    image.push_back(0);
    static MV1_LOAD_PARAM param;
    std::memset(&param, 0, sizeof param);
    // The last byte picks the physics mode, so that every mode's path is taken.
    param.PhysicsMode = size > 0 ? data[size - 1] % 3 : 0;
    param.FileImage = image.data();
    param.FileSize = static_cast<int>(size);
    param.FilePath = L"";
    param.FileName = L"";
    loader(&param, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs stay small so that what an image may ask for stays small too.
    if (size > (1u << 20)) return 0;
#if HV_FUZZ_MODEL == 0
    // An image announcing more than this unpacked tests the machine's memory, not the reader.
    if (size >= 4 && Archive_DecodeLZBounded(data + 4, size - 4, nullptr, 0xFFFFFFFFull) > (1 << 26)) return 0;
    MV1_CheckMV1File(data, size);
#elif HV_FUZZ_MODEL == 1
    LoadWith(MV1_LoadMqoModel, data, size);
#elif HV_FUZZ_MODEL == 2
    LoadWith(MV1_LoadPmdModel, data, size);
#elif HV_FUZZ_MODEL == 3
    LoadWith(MV1_LoadPmxModel, data, size);
#elif HV_FUZZ_MODEL == 4
    VMD_READ_INFO info;
    if (MV1_VMD_ReadData(&info, data, static_cast<int>(size)) == 0) MV1_VMD_TerminateReadData(&info);
#elif HV_FUZZ_MODEL == 5
    LoadWith(MV1_LoadXModel, data, size);
#endif
    return 0;
}
