// Build-host stand-in for the archive module's header: just the LZ and text
// codecs, so that their library sources compile for the packing tool.
#pragma once

#include <cstddef>
#include <cstdint>

#define HV_HERE __FILE__, __LINE__

namespace Harvo {

const uint32_t ARCHIVE_LZ_HEADER_SIZE = 9;
const uint32_t ARCHIVE_LZ_DAMAGED = 0xFFFFFFFF;

uint32_t Archive_DecodeLZ(const void* source, void* output);
int64_t Archive_DecodeLZBounded(const void* source, uint64_t sourceSize, void* output, uint64_t capacity);
uint32_t Archive_EncodeLZ(const void* input, uint32_t inputSize, void* output);

uint32_t Archive_DecodeBase64(const void* text, void* output);
uint32_t Archive_EncodeBase64(const void* data, uint32_t size, void* output);
uint32_t Archive_DecodeBase128(const void* text, void* output);
uint32_t Archive_EncodeBase128(const void* data, uint32_t size, void* output);

} // namespace Harvo
