// Movies: checks of a movie file's first bytes before the platform's parsers
// see the file: an AVI file's RIFF header and an MP4 file's top-level boxes
// (the parsers can wait for ever on a broken one, and a process that ends
// while one waits can crash in its exit). Portable; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Harvo {

// The bytes of the file's start the checks read at most.
constexpr size_t MOVIE_RIFF_HEAD_BYTES = 4096;

// 1 when the head (the file's first bytes) starts a RIFF AVI whose header list
// does not fit in the file of fileSize bytes, or whose chunks do not fit in
// that list; 0 for any other file.
int Movie_IsBrokenAviHeader(const uint8_t* head, size_t size, uint64_t fileSize);

// 1 when the head starts an MP4 file (an "ftyp" box) whose top-level boxes, as
// far as the head holds their headers, are not boxes: a size below its header,
// a type of other than printable characters, or a box past the end of the file
// of fileSize bytes other than the media data of a cut file; 0 for any other file.
int Movie_IsBrokenMp4Boxes(const uint8_t* head, size_t size, uint64_t fileSize);

// 1 when either check above finds the head broken.
int Movie_IsBrokenHead(const uint8_t* head, size_t size, uint64_t fileSize);

} // namespace Harvo
