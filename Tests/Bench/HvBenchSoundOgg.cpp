// Ogg decoding through the library against the codec libraries alone, on the
// same bytes in the same run: a whole load of 60 s of stereo Vorbis and Opus
// from memory against ov_read / op_read of the file, in thread CPU time; and
// the process CPU time
// per second of sound of 1, 16 and 64 playing Vorbis streams (refilled and
// mixed pass by pass) against decoding with ov_read the same frames the
// streams decoded (what played and what their rings read ahead).
// Medians of three runs (seven in the long run); fewer streams play longer,
// so that each measurement spans enough CPU time for the clock's resolution.
#include "HvBenchCommon.h"
#include "HvSound.h"
#include "HvTestOgg.h"

#include "Harvo.h"
#include "HvWinAPI.h"
#include "HvWindow.h"

#include <opusfile.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Harvo;
using HarvoBench::Median;

namespace {

int Runs = 3;
const int Rate = 44100;
const int Seconds = 60;
const int Pass = 1024;

// Process CPU time in ms (all threads, the streaming thread included).
double ProcessCpuMs()
{
    FILETIME created, ended, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user);
    auto ms = [](FILETIME t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e4; };
    return ms(kernel) + ms(user);
}

// A tone with a little noise, so the encoders have something to code.
std::vector<int16_t> Material(int frames, int rate)
{
    std::vector<int16_t> samples = HarvoTest::ToneSamples(frames, 2, rate, 440.0);
    uint32_t seed = 7;
    for (int16_t& s : samples) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<int16_t>(s / 2 + static_cast<int>(seed >> 22) - 512);
    }
    return samples;
}

// ov_read of up to the given frames into one growing block, as a whole load keeps it.
size_t DecodeVorbis(const std::vector<uint8_t>& file, int64_t frames)
{
    HarvoTest::OGG_MEMORY_SOURCE source{&file, 0};
    OggVorbis_File vf;
    ov_callbacks callbacks = {HarvoTest::OggMemoryRead, HarvoTest::OggMemorySeek, nullptr, HarvoTest::OggMemoryTell};
    if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) != 0) return 0;
    int64_t total = ov_pcm_total(&vf, -1);
    if (frames < 0 || frames > total) frames = total;
    std::vector<char> pcm(static_cast<size_t>(frames) * 4);
    size_t got = 0;
    int link = 0;
    long n;
    while (got < pcm.size() &&
           (n = ov_read(&vf, pcm.data() + got, static_cast<int>(std::min<size_t>(4096, pcm.size() - got)), 0, 2, 1,
                        &link)) > 0)
        got += static_cast<size_t>(n);
    ov_clear(&vf);
    return got;
}

size_t DecodeOpus(const std::vector<uint8_t>& file)
{
    int error = 0;
    OggOpusFile* of = op_open_memory(file.data(), file.size(), &error);
    if (of == nullptr) return 0;
    std::vector<opus_int16> pcm(static_cast<size_t>(op_pcm_total(of, -1)) * 2);
    size_t got = 0;
    int n;
    while (got < pcm.size() &&
           (n = op_read(of, pcm.data() + got, static_cast<int>(std::min<size_t>(2048, pcm.size() - got)), nullptr)) > 0)
        got += static_cast<size_t>(n) * 2;
    op_free(of);
    return got * 2;
}

// CPU ms of the calling thread; the whole load runs on it alone, so other
// processes on the machine do not count.
double ThreadCpuMs()
{
    FILETIME created, ended, kernel, user;
    ::GetThreadTimes(::GetCurrentThread(), &created, &ended, &kernel, &user);
    auto ms = [](FILETIME t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e4; };
    return ms(kernel) + ms(user);
}

// Each sample is three loads, so it spans many ticks of the thread clock.
void WholeLoad(const char* what, const std::vector<uint8_t>& file, size_t (*reference)(const std::vector<uint8_t>&))
{
    const int Loads = 3;
    std::vector<double> library, direct;
    bool failed = false;
    for (int run = 0; run < Runs; run++) {
        double start = ThreadCpuMs();
        for (int i = 0; i < Loads; i++) {
            int handle = CreateSoundHandleFromMemImage(file.data(), file.size(), 1);
            failed = failed || handle == -1;
            DeleteSoundHandle(handle, 0);
        }
        library.push_back((ThreadCpuMs() - start) / Loads);
        start = ThreadCpuMs();
        for (int i = 0; i < Loads; i++) failed = failed || reference(file) == 0;
        direct.push_back((ThreadCpuMs() - start) / Loads);
    }
    if (failed) std::printf("  %s: the load or the reference decode failed\n", what);
    double a = Median(library), b = Median(direct);
    std::printf("  whole load %-7s  library %8.1f ms  decoder alone %8.1f ms  ratio %5.2f  (thread CPU per load)\n",
                what, a, b, a / b);
}

size_t WholeVorbis(const std::vector<uint8_t>& file)
{
    return DecodeVorbis(file, -1);
}

// Frames the stream's decoder has delivered to its ring: the played ones and
// the read-ahead the ring keeps.
int64_t DecodedFrames(int handle)
{
    const SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 1);
    return r == nullptr || r->Format.nBlockAlign == 0 ? 0 : r->PartBytePos / r->Format.nBlockAlign;
}

// CPU ms per second of sound and stream: playing streams (opened, refilled,
// mixed and closed) against ov_read opening and decoding the frames the
// streams decoded, their read-ahead included, so both sides decode the same.
void Streams(int count, const std::vector<uint8_t>& file)
{
    std::vector<double> library, direct, ahead;
    const int seconds = count == 1 ? 40 : count <= 16 ? 8 : 4;
    const int frames = seconds * Rate;
    std::vector<int16_t> out(2 * Pass);
    for (int run = 0; run < Runs; run++) {
        double cpu = ProcessCpuMs();
        std::vector<int> handles;
        for (int i = 0; i < count; i++) {
            int h = CreateEmptySoundHandle(-1);
            AddStreamSoundPartFromMemImage(file.data(), file.size(), 0, h, 2, -1);
            SetSoundHandleVolumeLevel(10000 - 4000, h);
            handles.push_back(h);
        }
        for (int h : handles) PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 1);
        for (int done = 0; done < frames; done += Pass) {
            Sound_ProcessStreamSounds();
            Sound_MixSelfMixingOutput(out.data(), out.data() + 1, 4, Pass);
        }
        std::vector<int64_t> decoded;
        for (int h : handles) {
            decoded.push_back(DecodedFrames(h));
            DeleteSoundHandle(h, 0);
        }
        library.push_back((ProcessCpuMs() - cpu) / count / seconds);
        cpu = ProcessCpuMs();
        for (int64_t n : decoded) DecodeVorbis(file, n);
        direct.push_back((ProcessCpuMs() - cpu) / count / seconds);
        ahead.push_back(static_cast<double>(decoded[0] - frames) / Rate);
    }
    double a = Median(library), b = Median(direct);
    std::printf("  %2d streams  library %7.2f ms  decode only %7.2f ms  ratio %5.2f  (CPU per stream per second;"
                " %d s played, %.2f s more decoded ahead)\n",
                count, a, b, a / b, seconds, Median(ahead));
}

} // namespace

int main(int argc, char** argv)
{
    if (HarvoBench::LongRun(&argc, argv)) Runs = 7;
    SetSoundCaptureMixing(1);
    WindowState.Settings.WindowMode = 1;
    WindowState.Settings.RunInBackground = 1;
    if (StartLibrary() != 0) {
        std::printf("the library did not start\n");
        return 1;
    }
    // The mixer as a 16-bit stereo device at the streams' rate.
    SOUND_SELF_MIXING_STATE& m = SoundState.SelfMixing;
    m.Format.nChannels = 2;
    m.Format.nSamplesPerSec = Rate;
    m.Format.wBitsPerSample = 16;
    m.Format.nBlockAlign = 4;
    m.ValidBits = 16;
    m.FloatOutput = m.FloatMixing = 0;
    std::vector<uint8_t> vorbis = HarvoTest::EncodeVorbis(Material(Seconds * Rate, Rate), 2, Rate);
    std::vector<uint8_t> opus = HarvoTest::EncodeOpus(Material(Seconds * 48000, 48000), 2);
    std::printf("Ogg decoding, 60 s stereo from memory (median of %d runs)\n", Runs);
    WholeLoad("Vorbis", vorbis, WholeVorbis);
    WholeLoad("Opus", opus, DecodeOpus);
    for (int count : {1, 16, 64}) Streams(count, vorbis);
    EndLibrary();
    return 0;
}
