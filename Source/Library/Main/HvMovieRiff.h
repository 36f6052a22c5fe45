// Movies: the check of an AVI file's RIFF header before the platform's
// parsers see the file (some wait for ever on a broken one). Portable; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Harvo {

// The bytes of the file's start the check reads at most.
constexpr size_t MOVIE_RIFF_HEAD_BYTES = 4096;

// 1 when the head (the file's first bytes) starts a RIFF AVI whose header list
// does not fit in the file of fileSize bytes, or whose chunks do not fit in
// that list; 0 for any other file.
int Movie_IsBrokenAviHeader(const uint8_t* head, size_t size, uint64_t fileSize);

} // namespace Harvo
