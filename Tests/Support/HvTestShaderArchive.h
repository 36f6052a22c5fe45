// The compiled shaders of a test folder's HvTestShaders.txt, carried in its
// program as one archive: a table of 16-bit sizes, then the code back to back.
#pragma once

#include <cstddef>
#include <vector>

namespace HarvoTest {

// Shader `index` of an archive of `count`; empty when the archive is shorter than its table says.
inline std::vector<unsigned char> ArchiveShader(const unsigned char* archive, size_t size, int count, int index)
{
    size_t offset = 2 * static_cast<size_t>(count);
    for (int i = 0; i < index; i++) offset += archive[2 * i] | archive[2 * i + 1] << 8;
    size_t length = archive[2 * index] | archive[2 * index + 1] << 8;
    if (offset + length > size) return {};
    return std::vector<unsigned char>(archive + offset, archive + offset + length);
}

} // namespace HarvoTest
