// WAVE images and files the sound tests write and read themselves, and the
// mixer set-up every sound test shares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HvSound.h"
#include "HvSoundConvert.h"
#include "HvTestLibrary.h"

namespace HarvoTest {

struct WAVE_LAYOUT {
    uint16_t Tag;
    uint16_t Channels;
    uint32_t Rate;
    uint16_t Bits;
    // RF64 with a ds64 chunk instead of RIFF sizes.
    int Rf64;
    // An extensible fmt (tag 0xFFFE) whose sub-format GUID carries Tag.
    int Extensible;
};

// A whole file image: header, fmt, the extra chunks given, then data.
std::vector<uint8_t> MakeWaveImage(const WAVE_LAYOUT& layout, const std::vector<uint8_t>& data,
                                   const std::vector<uint8_t>& extraChunks = {});
// Bytes of a fixed pseudo-random pattern.
std::vector<uint8_t> PatternBytes(size_t count, uint32_t seed);
std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples);
std::vector<uint8_t> FloatBytes(const std::vector<float>& samples);
// A 16-bit stereo image of the given interleaved samples.
std::vector<uint8_t> Stereo16Wave(const std::vector<int16_t>& samples, uint32_t rate = 44100);

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::wstring& path);
void RemoveFile(const std::wstring& path);

struct WAVE_CONTENT {
    uint16_t Tag = 0;
    uint16_t Channels = 0;
    uint32_t Rate = 0;
    uint16_t Bits = 0;
    std::vector<int16_t> Samples;
};

// A sound converter on a copy of a memory image, set up with the given skip
// flags (Result); the stream and the converter go with it.
class SoundConverter {
public:
    explicit SoundConverter(const std::vector<uint8_t>& image, int flags = 0);
    ~SoundConverter();
    SoundConverter(const SoundConverter&) = delete;
    SoundConverter& operator=(const SoundConverter&) = delete;
    // Up to size bytes of output; fewer at the end.
    std::vector<uint8_t> Read(size_t size);
    // Up to count 16-bit samples.
    std::vector<int16_t> ReadSamples(size_t count);
    // The samples of reads of the given byte sizes, in turn, until the end.
    std::vector<int16_t> ReadInPieces(const std::vector<int>& sizes);
    // The whole PCM; empty when the decode fails.
    std::vector<uint8_t> DecodeAll(WAVEFORMATEX* format);
    std::vector<int16_t> DecodeSamples();

    std::vector<uint8_t> Image;
    Harvo::MEMORY_STREAM* Memory;
    Harvo::DATA_STREAM Stream;  // over Memory, for tests that read the file themselves
    Harvo::SOUND_CONVERT_STATE State{};
    int Result;
};

// A RIFF file with a plain fmt and one data chunk of 16-bit samples; false when it is not one.
bool ReadWave16(const std::vector<uint8_t>& image, WAVE_CONTENT* content);

// A library started with capture mixing on, so that every sound buffer is
// self-mixed and moves only when a test mixes or captures. The mixer's device
// format and limiter are the test's to set; TearDown puts them back.
class CaptureLibrary : public StartedLibrary {
protected:
    void SetUp() override;
    void TearDown() override;
    // Device format of the mixer: channels, rate, container bits, valid bits, float.
    void SetDevice(int channels, int rate, int bits, int validBits, int floatSamples);

private:
    WAVEFORMATEX SavedFormat{};
    int SavedValidBits = 0;
    int SavedFloatOutput = 0;
    int SavedFloatMixing = 0;
};

} // namespace HarvoTest
