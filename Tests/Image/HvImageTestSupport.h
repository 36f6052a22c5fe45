// Shared helpers of the image tests: the started file and image modules,
// memory streams over byte vectors, little-endian byte builders, images that
// free themselves, temporary file paths and the long-path check of writers.
#pragma once

#include "HvBaseImage.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace HarvoTest {

using Bytes = std::vector<uint8_t>;

// Appends little-endian values.
struct ByteWriter {
    Bytes Data;
    ByteWriter& U8(uint32_t v);
    ByteWriter& U16(uint32_t v);
    ByteWriter& U32(uint32_t v);
    ByteWriter& Text(const char* text);
    ByteWriter& Raw(const Bytes& bytes);
};

// A BASEIMAGE freed when the holder goes.
struct ImageHolder {
    Harvo::BASEIMAGE Image{};
    ImageHolder() = default;
    ImageHolder(const ImageHolder&) = delete;
    ImageHolder& operator=(const ImageHolder&) = delete;
    ~ImageHolder() { Harvo::BaseImage_Free(&Image); }
    Harvo::BASEIMAGE* operator->() { return &Image; }
    Harvo::BASEIMAGE* get() { return &Image; }
};

// Runs a library reader on the bytes through a memory stream.
int ReadWith(Harvo::IMAGE_READER reader, const Bytes& bytes, Harvo::BASEIMAGE* image, int headerOnly = 0);
// Decodes the bytes through the whole chain (header-only flag 0).
int DecodeBytes(const Bytes& bytes, Harvo::BASEIMAGE* image);

// (r, g, b, a) of a pixel through the pixel reader; all -1 when it fails.
struct RGBA {
    int R, G, B, A;
    bool operator==(const RGBA& o) const { return R == o.R && G == o.G && B == o.B && A == o.A; }
};
RGBA PixelOf(Harvo::BASEIMAGE* image, int x, int y);
void PrintTo(const RGBA& c, std::ostream* out);

// A fresh path in the temporary folder; the file is removed by the fixture.
std::wstring TempPath(const std::wstring& name);
Bytes ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const Bytes& bytes);
void RemoveFile(const std::wstring& path);

// Saves through a writer that takes a path in the application's code, given one of more than 511 characters:
// the file must be at the whole path and nothing at its first 511 characters, which name HvCutPath.<extension>
// in the working folder; the file is read back into the image and removed.
void SaveAtLongNarrowPath(const std::function<int(const char* path)>& save, const std::string& extension,
                          Harvo::BASEIMAGE* back);

// A deterministic stream of pseudo-random 32-bit values.
uint32_t NextRandom(uint32_t* state);

} // namespace HarvoTest
