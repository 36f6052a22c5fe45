/*
 * Builds WAVE images byte by byte in memory, reads 16-bit ones back, and wraps the converter and
 * the self-mixer for the sound tests. An image starts as a layout and raw data; the Put helpers
 * append its fields low byte first, and ReadWave16 walks the chunks the other way. SoundConverter
 * opens a memory stream on its own copy of an image, sets up a converter on it, and releases both
 * in reverse order. CaptureLibrary turns capture mixing on before the library starts and restores
 * the mixer's format, which SetDevice overwrites, before it ends.
 */
#include "HvSoundTestWave.h"

#include "Harvo.h"
#include "HvMemory.h"

#include <cstdio>
#include <cstring>

namespace HarvoTest {

namespace {

// Writes the low 16 bits and drops the rest.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void Put64(std::vector<uint8_t>& out, uint64_t v)
{
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}

// Needs exactly four characters; "fmt " owes its trailing space to this.
void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

uint32_t Get32(const uint8_t* p)
{
    // The top byte is made unsigned before the shift, since a value of 0x80 or more would reach
    // the sign bit of an int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Gives 16 bytes for a plain format and 40 for an extensible one.
std::vector<uint8_t> FmtBody(const WAVE_LAYOUT& l)
{
    std::vector<uint8_t> fmt;
    // Bytes in one frame: 2 channels of 16 bits give 4.
    uint16_t align = static_cast<uint16_t>(l.Channels * l.Bits / 8);
    Put16(fmt, l.Extensible ? 0xFFFE : l.Tag);
    Put16(fmt, l.Channels);
    Put32(fmt, l.Rate);
    Put32(fmt, l.Rate * align);
    Put16(fmt, align);
    Put16(fmt, l.Bits);
    if (!l.Extensible) return fmt;
    // The number of bytes still to come: 2 valid bits, 4 channel mask, 16 sub-format.
    Put16(fmt, 22);
    Put16(fmt, l.Bits);
    // Speaker mask: front left and right for stereo, otherwise front centre.
    Put32(fmt, l.Channels == 2 ? 3 : 4);
    static const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                     0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    Put16(fmt, l.Tag);
    fmt.insert(fmt.end(), tail, tail + sizeof(tail));
    return fmt;
}

} // namespace

std::vector<uint8_t> MakeWaveImage(const WAVE_LAYOUT& l, const std::vector<uint8_t>& data,
                                   const std::vector<uint8_t>& extraChunks)
{
    std::vector<uint8_t> fmt = FmtBody(l);
    std::vector<uint8_t> out;
    // Everything after the first 8 bytes of the file, with the pad byte. A plain format with 4
    // data bytes gives 4 + 8 + 16 + 8 + 4 = 40 in a file of 48.
    uint64_t riffSize = 4 + 8 + fmt.size() + extraChunks.size() + 8 + data.size() + (data.size() & 1);
    if (l.Rf64) {
        PutTag(out, "RF64");
        // All ones in a 32-bit size field means that the real size stands in the ds64 chunk; the
        // data chunk below does the same.
        Put32(out, 0xFFFFFFFF);
        PutTag(out, "WAVE");
        PutTag(out, "ds64");
        Put32(out, 28);
        // The ds64 chunk adds its 8-byte header and 28 bytes of body: three 64-bit numbers and a
        // 32-bit table length of zero.
        Put64(out, riffSize + 36);
        Put64(out, data.size());
        // The number of frames. Channels times Bits must be at least 8 here, or this divides by
        // zero.
        Put64(out, data.size() / (l.Channels * l.Bits / 8));
        Put32(out, 0);
    } else {
        PutTag(out, "RIFF");
        Put32(out, static_cast<uint32_t>(riffSize));
        PutTag(out, "WAVE");
    }
    PutTag(out, "fmt ");
    Put32(out, static_cast<uint32_t>(fmt.size()));
    out.insert(out.end(), fmt.begin(), fmt.end());
    // Copied as they are, so the caller supplies their headers, sizes and pad bytes.
    out.insert(out.end(), extraChunks.begin(), extraChunks.end());
    PutTag(out, "data");
    Put32(out, l.Rf64 ? 0xFFFFFFFF : static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // Chunks start at even offsets. The pad byte counts in the RIFF size but not in the data size.
    if (data.size() & 1) out.push_back(0);
    return out;
}

std::vector<uint8_t> PatternBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; i++) {
        // Unsigned overflow wraps, so a seed gives the same bytes on each run. The byte comes from
        // bits 16 to 23, as the lowest bits of such a generator repeat quickly; seed 1 starts with
        // 198.
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out;
    for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
    return out;
}

std::vector<uint8_t> FloatBytes(const std::vector<float>& samples)
{
    std::vector<uint8_t> out(samples.size() * 4);
    // An empty vector may give a null pointer, which memcpy must not get even for size 0.
    if (!samples.empty()) memcpy(out.data(), samples.data(), out.size());
    return out;
}

std::vector<uint8_t> Stereo16Wave(const std::vector<int16_t>& samples, uint32_t rate)
{
    // Format tag 1 is integer PCM. The samples should come in pairs, or the last frame is half a
    // frame.
    return MakeWaveImage(WAVE_LAYOUT{1, 2, rate, 16, 0, 0}, Pcm16Bytes(samples));
}

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    // A failed ASSERT returns from this function alone; the calling test is marked failed but runs
    // on.
    ASSERT_NE(file, nullptr);
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

std::vector<uint8_t> ReadBytes(const std::wstring& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = _wfopen(path.c_str(), L"rb");
    // A missing file looks the same to the caller as an empty one.
    if (file == nullptr) return bytes;
    uint8_t block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof(block), file)) > 0) bytes.insert(bytes.end(), block, block + n);
    fclose(file);
    return bytes;
}

void RemoveFile(const std::wstring& path)
{
    _wremove(path.c_str());
}

bool ReadWave16(const std::vector<uint8_t>& image, WAVE_CONTENT* content)
{
    if (image.size() < 12 || memcmp(image.data(), "RIFF", 4) != 0 || memcmp(image.data() + 8, "WAVE", 4) != 0)
        return false;
    // The size must match exactly, so an image with bytes after the RIFF chunk is refused.
    if (Get32(image.data() + 4) != image.size() - 8) return false;
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= image.size();) {
        const uint8_t* chunk = image.data() + at;
        uint32_t size = Get32(chunk + 4);
        if (at + 8 + size > image.size()) return false;
        if (memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            content->Tag = Get16(chunk + 8);
            content->Channels = Get16(chunk + 10);
            content->Rate = Get32(chunk + 12);
            content->Bits = Get16(chunk + 22);
            haveFormat = true;
        } else if (memcmp(chunk, "data", 4) == 0) {
            // The format has to come before the data, as the sample width decides whether the data
            // can be read. On false, content may already be partly filled.
            if (!haveFormat || content->Bits != 16) return false;
            content->Samples.resize(size / 2);
            for (size_t i = 0; i < content->Samples.size(); i++)
                content->Samples[i] = static_cast<int16_t>(Get16(chunk + 8 + i * 2));
            return true;
        }
        // Steps over the pad byte too: a chunk of 5 bytes moves on by 14.
        at += 8 + size + (size & 1);
    }
    return false;
}

void CaptureLibrary::SetUp()
{
    // Set before the start, so that the library comes up with it on.
    Harvo::SetSoundCaptureMixing(1);
    StartedLibrary::SetUp();
    const Harvo::SOUND_SELF_MIXING_STATE& m = Harvo::SoundState.SelfMixing;
    // Taken after the start, so TearDown puts back what the running library had.
    SavedFormat = m.Format;
    SavedValidBits = m.ValidBits;
    SavedFloatOutput = m.FloatOutput;
    SavedFloatMixing = m.FloatMixing;
}

void CaptureLibrary::TearDown()
{
    Harvo::SOUND_SELF_MIXING_STATE& m = Harvo::SoundState.SelfMixing;
    m.Format = SavedFormat;
    m.ValidBits = SavedValidBits;
    m.FloatOutput = SavedFloatOutput;
    m.FloatMixing = SavedFloatMixing;
    StartedLibrary::TearDown();
    Harvo::SetSoundCaptureMixing(0);
}

void CaptureLibrary::SetDevice(int channels, int rate, int bits, int validBits, int floatSamples)
{
    Harvo::SOUND_SELF_MIXING_STATE& m = Harvo::SoundState.SelfMixing;
    m.Format.nChannels = static_cast<WORD>(channels);
    m.Format.nSamplesPerSec = static_cast<DWORD>(rate);
    m.Format.wBitsPerSample = static_cast<WORD>(bits);
    // Uses the container bits and not the valid ones: 24 valid bits in 32-bit stereo still take 8
    // bytes a frame.
    m.Format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    m.ValidBits = validBits;
    m.FloatOutput = floatSamples;
    m.FloatMixing = floatSamples;
    // Clears the limiter's state, so gain held from earlier mixing cannot change the samples a
    // test compares. The release lasts half a second: 24000 at 48000 Hz.
    m.Limiting = 0;
    m.ReleaseCounter = 0;
    m.HeldGain = 1.0f;
    m.ReleaseLength = rate / 2;
}

SoundConverter::SoundConverter(const std::vector<uint8_t>& image, int flags) : Image(image)
{
    // Opened on the member copy, not on the argument, so the caller's vector may go away first.
    Memory = Harvo::File_OpenMemoryStream(Image.data(), Image.size());
    Stream = Harvo::DATA_STREAM{*Harvo::File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(Memory)};
    Result = Harvo::SoundConvert_Setup(&State, &Stream, flags, 2, 0);
}

SoundConverter::~SoundConverter()
{
    // A failed set-up is not released. The converter goes before the stream it reads from.
    if (Result == 0) Harvo::SoundConvert_Release(&State);
    Harvo::File_CloseMemoryStream(reinterpret_cast<uintptr_t>(Memory));
}

std::vector<uint8_t> SoundConverter::Read(size_t size)
{
    std::vector<uint8_t> out(size);
    out.resize(static_cast<size_t>(Harvo::SoundConvert_ReadData(&State, out.data(), size)));
    return out;
}

std::vector<int16_t> SoundConverter::ReadSamples(size_t count)
{
    std::vector<int16_t> out(count);
    // The call counts bytes, hence the factor of two both ways.
    out.resize(static_cast<size_t>(Harvo::SoundConvert_ReadData(&State, out.data(), count * 2)) / 2);
    return out;
}

// Collects bytes and forms samples at the end, so odd sizes may split a sample: {3, 5} asks for 3,
// 5, 3 and so on. The list must not be empty, and a size above zero is needed for the loop to end.
std::vector<int16_t> SoundConverter::ReadInPieces(const std::vector<int>& sizes)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0;; i++) {
        size_t at = bytes.size();
        bytes.resize(at + static_cast<size_t>(sizes[i % sizes.size()]));
        int64_t got = Harvo::SoundConvert_ReadData(&State, bytes.data() + at, bytes.size() - at);
        // A read that gives less than asked marks the end.
        bool end = at + static_cast<size_t>(got) < bytes.size();
        bytes.resize(at + static_cast<size_t>(got));
        if (end) break;
    }
    std::vector<int16_t> out(bytes.size() / 2);
    memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

std::vector<uint8_t> SoundConverter::DecodeAll(WAVEFORMATEX* format)
{
    void* data = nullptr;
    int64_t size = 0;
    if (Harvo::SoundConvert_DecodeAll(&State, format, &data, &size) != 0) return {};
    std::vector<uint8_t> out(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    // The decoder hands over a buffer of the library's own allocator, so it is freed there after
    // the copy.
    Harvo::Memory_Free(data);
    return out;
}

// Drops the format and takes the output as 16-bit; a failed decode gives no samples.
std::vector<int16_t> SoundConverter::DecodeSamples()
{
    WAVEFORMATEX format;
    std::vector<uint8_t> bytes = DecodeAll(&format);
    std::vector<int16_t> out(bytes.size() / 2);
    memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

} // namespace HarvoTest
