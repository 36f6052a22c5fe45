// Throughput of the library's own mixer: 256 looping 16-bit stereo voices into
// a 48 kHz stereo device, half of them at 48 kHz and full volume, half at
// 44.1 kHz (resampled) with gain and pan; integer and float mixing, against a
// plain C loop of the same arithmetic on the same voices. Voice-frames per
// second, medians of three runs.
#include "HvSound.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Harvo;

namespace {

using Clock = std::chrono::steady_clock;

// Times the library's mixer and a plain loop over the same looping voices and checks that their
// output agrees. The voices are created once and used for both integer and float mixing. Each Run
// sets the output format, rewinds the voices, times the library, rewinds again and times PlainMix.
// The library keeps its play state in the sound buffers and SoundState.SelfMixing, while PlainMix
// keeps its own in Position and Fraction, so Rewind has to reset both.
const int VOICES = 256;
const int DEVICE_RATE = 48000;
// A block is 10 ms at 48 kHz, and 400 blocks are 4 s. In that time a 48 kHz voice plays its 12000
// frames 16 times and a 44.1 kHz voice 14.7 times, so the loop wrap is part of what is timed.
const int BLOCK = 480;
const int BLOCKS = 400;
const int SOURCE_FRAMES = 12000;

// One voice as both sides see it: PlainMix reads Samples, Rate, Volume and Pan, and the library
// reads Buffer, which MakeVoices fills with the same values.
struct VOICE {
    std::vector<int16_t> Samples;
    int Rate;
    float Volume, Pan;
    SOUND_BUFFER_RECORD Buffer;
    // The plain loop's own position.
    int Position;
    // How far playback is between the frame at Position and the next one, from 0 up to but not
    // including 1; used only by resampled voices.
    double Fraction;
};

// Sized once and never resized, so the buffer addresses handed to the library stay valid.
std::vector<VOICE> Voices(VOICES);

void SetUpMixer(int floatMixing)
{
    SOUND_SELF_MIXING_STATE& m = SoundState.SelfMixing;
    m.Format.nChannels = 2;
    m.Format.nSamplesPerSec = DEVICE_RATE;
    m.Format.wBitsPerSample = floatMixing ? 32 : 16;
    // Bytes in one stereo frame: 4 for 16-bit output, 8 for float.
    m.Format.nBlockAlign = static_cast<WORD>(2 * m.Format.wBitsPerSample / 8);
    m.ValidBits = floatMixing ? 32 : 16;
    m.FloatOutput = floatMixing;
    m.ReleaseLength = DEVICE_RATE / 2;
    // The scratch is requested for BLOCK frames, the count Run passes in each mix call; the two
    // must change together.
    Sound_AllocMixingScratch(floatMixing, BLOCK);
}

void MakeVoices()
{
    uint32_t seed = 1;
    for (int v = 0; v < VOICES; v++) {
        VOICE& voice = Voices[v];
        voice.Samples.resize(2 * SOURCE_FRAMES);
        // Small values: the sum of all voices stays clear of the limiter.
        for (int16_t& s : voice.Samples) {
            // The fixed start value gives the same samples on every start of the program. The
            // sample is taken from the top 12 bits, as the low bits of such a generator repeat
            // quickly.
            seed = seed * 1664525u + 1013904223u;
            // Samples lie from -100 to 99. Even if all peaked together, 128 voices at full volume
            // and 128 at 0.7 would reach 12800 + 8960 = 21760, below 32767.
            s = static_cast<int16_t>(static_cast<int>(seed >> 20) % 200 - 100);
        }
        bool resampled = v >= VOICES / 2;
        voice.Rate = resampled ? 44100 : DEVICE_RATE;
        voice.Volume = resampled ? 0.7f : 1.0f;
        // Odd voices lean right and even ones left, so both pan branches of PlainMix are used.
        voice.Pan = resampled ? (v & 1 ? 0.3f : -0.3f) : 0.0f;
        WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, static_cast<DWORD>(voice.Rate), static_cast<DWORD>(voice.Rate * 4), 4, 16,
                       0};
        memset(&voice.Buffer, 0, sizeof(voice.Buffer));
        // The size is in bytes: 12000 frames of 4 bytes are 48000, the same amount the copy below
        // fills.
        SoundBuffer_Create(&voice.Buffer, 4 * SOURCE_FRAMES, &f, nullptr, 0);
        memcpy(voice.Buffer.WaveData->Data, voice.Samples.data(), 4 * SOURCE_FRAMES);
        voice.Buffer.VolumeFactor = voice.Volume;
        voice.Buffer.PanFactor = voice.Pan;
    }
}

// Puts all voices back to frame 0 and starts them looping, in index order. It must run before each
// timed pass: without it the second pass would begin where its side last stopped, and the outputs
// could not match. The start order also fixes the order in which float sums are made.
void Rewind()
{
    for (VOICE& voice : Voices) {
        SoundBuffer_Halt(&voice.Buffer, 0);
        SoundBuffer_SetPlayPosition(&voice.Buffer, 0);
        SoundBuffer_Start(&voice.Buffer, 1);
        voice.Position = 0;
        voice.Fraction = 0.0;
    }
    // Clears the limiter state, so that no earlier pass affects the next one.
    SoundState.SelfMixing.Limiting = 0;
}

// The same arithmetic as the mixer, written the plain way: one loop per
// voice with the wrap tested per frame, then a clamp into the output.
template <typename CELL>
void PlainMix(std::vector<CELL>& cells, uint8_t* out, int floatMixing)
{
    std::fill(cells.begin(), cells.end(), CELL(0));
    // The mixer's list holds the voice started last first; float sums follow that order.
    for (auto it = Voices.rbegin(); it != Voices.rend(); ++it) {
        VOICE& voice = *it;
        const int16_t* s = voice.Samples.data();
        // Pan lowers only the side it leans away from. Volume 0.7 with pan 0.3 gives 0.49 on the
        // left and 0.7 on the right.
        float lg = voice.Volume * (voice.Pan > 0 ? 1.0f - voice.Pan : 1.0f);
        float rg = voice.Volume * (voice.Pan < 0 ? 1.0f + voice.Pan : 1.0f);
        if (floatMixing) {
            // Brings 16-bit samples into the float output range, where full scale is 1.0.
            lg /= 32768.0f;
            rg /= 32768.0f;
        }
        int pos = voice.Position;
        if (voice.Rate == DEVICE_RATE) {
            for (int i = 0; i < BLOCK; i++) {
                if (floatMixing) {
                    cells[2 * i] += static_cast<float>(s[2 * pos]) * lg;
                    cells[2 * i + 1] += static_cast<float>(s[2 * pos + 1]) * rg;
                } else {
                    // No gain is applied here, which is right only because MakeVoices gives voices
                    // at the device rate volume 1 and pan 0.
                    cells[2 * i] += s[2 * pos];
                    cells[2 * i + 1] += s[2 * pos + 1];
                }
                if (++pos >= SOURCE_FRAMES) pos = 0;
            }
        } else {
            double step = static_cast<double>(voice.Rate) / DEVICE_RATE;
            double f = voice.Fraction;
            for (int i = 0; i < BLOCK; i++) {
                // The last frame is blended with frame 0, so the loop has no jump at its end.
                int next = pos + 1 < SOURCE_FRAMES ? pos + 1 : 0;
                double l = (static_cast<double>(s[2 * next]) - s[2 * pos]) * f + s[2 * pos];
                double r = (static_cast<double>(s[2 * next + 1]) - s[2 * pos + 1]) * f + s[2 * pos + 1];
                if (floatMixing) {
                    cells[2 * i] += static_cast<float>(l) * lg;
                    cells[2 * i + 1] += static_cast<float>(r) * rg;
                } else {
                    // Each voice is cut to a whole number, toward zero, before it is added: -3.7
                    // adds -3. Cutting the finished sum instead could give a different result.
                    cells[2 * i] += static_cast<int>(l * lg);
                    cells[2 * i + 1] += static_cast<int>(r * rg);
                }
                f += step;
                // The step is 44100 / 48000 = 0.91875. From 0.5 the fraction reaches 1.41875, so
                // pos moves on one frame and 0.41875 remains.
                while (f >= 1.0) {
                    f -= 1.0;
                    if (++pos >= SOURCE_FRAMES) pos = 0;
                }
            }
            voice.Fraction = f;
        }
        // Stored so that the next block continues where this one ended.
        voice.Position = pos;
    }
    for (int i = 0; i < 2 * BLOCK; i++) {
        if (floatMixing) {
            float v = static_cast<float>(cells[i]);
            v = v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v;
            memcpy(out + 4 * i, &v, 4);
        } else {
            int v = static_cast<int>(cells[i]);
            int16_t c = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
            memcpy(out + 2 * i, &c, 2);
        }
    }
}

// Speeds are in voice-frames a second; Same tells whether the final output blocks were equal.
struct RESULT {
    double Library, Plain;
    bool Same;
};

RESULT Run(int floatMixing)
{
    SetUpMixer(floatMixing);
    const int bytes = floatMixing ? 4 : 2;
    std::vector<uint8_t> library(static_cast<size_t>(BLOCK) * 2 * bytes), plain(library.size());
    std::vector<int32_t> intCells(2 * BLOCK);
    std::vector<float> floatCells(2 * BLOCK);
    RESULT result{0, 0, true};

    Rewind();
    auto start = Clock::now();
    // The two pointers are the left and right channels, one sample apart, and the stride is a
    // whole stereo frame, so the output is interleaved as PlainMix writes it.
    for (int b = 0; b < BLOCKS; b++) Sound_MixSelfMixingOutput(library.data(), library.data() + bytes, 2 * bytes, BLOCK);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // One pass is 256 * 480 * 400 = 49,152,000 voice-frames.
    result.Library = static_cast<double>(VOICES) * BLOCK * BLOCKS / seconds;

    Rewind();
    start = Clock::now();
    for (int b = 0; b < BLOCKS; b++) {
        if (floatMixing) PlainMix(floatCells, plain.data(), 1);
        else PlainMix(intCells, plain.data(), 0);
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.Plain = static_cast<double>(VOICES) * BLOCK * BLOCKS / seconds;
    // The last blocks of both must agree.
    result.Same = library == plain;
    return result;
}

// Takes a copy, so sorting leaves the caller's list in run order.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    SOUND_SELF_MIXING_STATE& m = SoundState.SelfMixing;
    // The program opens no sound device, so it prepares the lock, the voice list and the active
    // flag itself, before the first buffer is created.
    Thread_InitLock(&m.Lock);
    Handle_PointerListInit(&m.ListHead, &m.ListTail);
    m.MixingOutputActive = 1;
    MakeVoices();
    const char* names[] = {"integer", "float"};
    for (int floatMixing = 0; floatMixing < 2; floatMixing++) {
        std::vector<double> library, plain;
        bool same = true;
        for (int run = 0; run < 3; run++) {
            RESULT r = Run(floatMixing);
            library.push_back(r.Library);
            plain.push_back(r.Plain);
            // Once a run differs, same stays false, so a later matching run cannot hide it.
            same = same && r.Same;
        }
        double a = Median(library), b = Median(plain);
        std::printf("%-8s mixing: library %.1f M voice-frames/s, plain loop %.1f M voice-frames/s, ratio %.2fx%s\n",
                    names[floatMixing], a / 1e6, b / 1e6, a / b, same ? "" : "  (outputs differ!)");
    }
    // Released only here, because both mixing modes play the same buffers.
    for (VOICE& voice : Voices) SoundBuffer_Release(&voice.Buffer);
    return 0;
}
