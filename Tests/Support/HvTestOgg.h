// Ogg Vorbis and Ogg Opus files the tests encode themselves, and the codec
// libraries' own decoding of the same bytes to compare the library with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace HarvoTest {

// Interleaved 16-bit samples into an Ogg Vorbis file with the given comments ("NAME=value").
// Files of different serial numbers joined one after the other make a chain.
std::vector<uint8_t> EncodeVorbis(const std::vector<int16_t>& samples, int channels, int rate,
                                  const std::vector<std::string>& comments = {}, int serial = 0x5eed);
// Interleaved 16-bit samples at 48000 Hz into an Ogg Opus file; the head records inputRate.
// More than two channels are coded in the surround mapping, given in Vorbis order (5.1: L C R Ls Rs LFE).
std::vector<uint8_t> EncodeOpus(const std::vector<int16_t>& samples, int channels, int inputRate = 48000,
                                int serial = 0x0b05);

// The whole file decoded by vorbisfile (16-bit signed) or opusfile; empty on failure.
std::vector<int16_t> DecodeVorbisReference(const std::vector<uint8_t>& file, int* channels = nullptr,
                                           int* rate = nullptr);
std::vector<int16_t> DecodeOpusReference(const std::vector<uint8_t>& file, int* channels = nullptr);

// A tone of two channels (or one) as test material.
std::vector<int16_t> ToneSamples(int frames, int channels, int rate, double hz);

// A file in memory read through vorbisfile's callbacks.
struct OGG_MEMORY_SOURCE {
    const std::vector<uint8_t>* File;
    size_t At;
};
size_t OggMemoryRead(void* buffer, size_t size, size_t count, void* source);
int OggMemorySeek(void* source, long long offset, int origin);
long OggMemoryTell(void* source);

// Byte offsets of the "OggS" page starts of a file.
std::vector<size_t> OggPageOffsets(const std::vector<uint8_t>& file);

} // namespace HarvoTest
