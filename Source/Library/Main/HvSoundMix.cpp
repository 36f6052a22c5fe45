// The library's own mixer: adds every buffer of the self-mixing list into a
// stereo scratch (integer cells on the 16-bit scale, or floats on ±1.0),
// resampling linearly where a buffer's rate differs from the device's, runs a
// peak limiter whose gain recovers over half a second, and writes the block
// in the device's sample format. The per-frame loops are one template,
// instantiated per source width, layout, mixing rule and resampling, so that
// no format test runs per frame. Works on SoundState.SelfMixing.
// Calls: HvHandle, Windows/HvThreadWin; reads the records of HvSound.
#include "HvSound.h"
#include "HvMemory.h"
#include "HvUseCLib.h"

#include <cstring>
#include <type_traits>

#include <emmintrin.h>

namespace Harvo {

namespace {

// One call of Sound_MixSelfMixingOutput carries a block through three stages: MixBuffer adds each
// listed buffer into the zeroed scratch, Limit scales the sums back inside the output range, and
// WriteOutput encodes them. Sources are read on the 16-bit scale whatever their width, so one set
// of mixing rules serves them all; float mixing moves to the ±1.0 scale through the gains. Play
// positions, the limiter's gain and the scratch persist between blocks in the shared state, and
// the lock is held while a block uses them. Sound_ResetLimiter has to run once the output rate is
// known, since it derives the release length from it.
SOUND_SELF_MIXING_STATE& Mixer()
{
    return SoundState.SelfMixing;
}

// ---- Source samples, each read as a value on the 16-bit scale --------------------------

struct SamplePcm8 {
    // Unsigned bytes index a table that gives their 16-bit values, so the table must be filled
    // before an 8-bit buffer is mixed.
    typedef int Value;
    static const int Bytes = 1;
    static int Read(const uint8_t* p) { return SoundState.Pcm8To16Table[p[0]]; }
};

struct SamplePcm16 {
    typedef int Value;
    static const int Bytes = 2;
    // The bytes are joined low first and the cast restores the sign: 0x00 0x80 gives 0x8000, which
    // is -32768. Reading bytes also needs no alignment of the data.
    static int Read(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
};

// The top 16 bits of a 3-byte sample.
struct SamplePcm24 {
    typedef int Value;
    static const int Bytes = 3;
    // The low byte p[0] is dropped, so the value is on the same scale as a 16-bit sample.
    static int Read(const uint8_t* p) { return static_cast<int16_t>(p[1] | p[2] << 8); }
};

struct SamplePcm32 {
    typedef int Value;
    static const int Bytes = 4;
    // The lower two bytes are dropped for the same reason as in the 24-bit reader.
    static int Read(const uint8_t* p) { return static_cast<int16_t>(p[2] | p[3] << 8); }
};

struct SampleFloat {
    typedef float Value;
    static const int Bytes = 4;
    static float Read(const uint8_t* p)
    {
        float f;
        // A copy instead of a pointer cast, since the data may be unaligned for a float.
        memcpy(&f, p, 4);
        // Full scale 1.0 becomes 32768, one above the largest 16-bit value. In integer mixing the
        // limiter brings it down to the bound; in float mixing the gain turns it back into 1.0.
        return f * 32768.0f;
    }
};

template <typename SAMPLE>
struct FRAME {
    typename SAMPLE::Value Left, Right;
};

// A mono sample goes to both sides. Otherwise the second sample lies right behind the first;
// channels beyond the second are not read, and the callers step over them by nBlockAlign.
template <typename SAMPLE, bool MONO>
FRAME<SAMPLE> ReadFrame(const uint8_t* p)
{
    typename SAMPLE::Value left = SAMPLE::Read(p);
    return FRAME<SAMPLE>{left, MONO ? left : SAMPLE::Read(p + SAMPLE::Bytes)};
}

// ---- Mixing rules --------------------------------------------------------------------------

struct RuleFloat {
    // The gain passed in already holds the division by 32768 made in MixBuffer, so these cells are
    // on the ±1.0 scale.
    typedef float Cell;
    template <typename V>
    static void Add(float& cell, V value, float gain) { cell += static_cast<float>(value) * gain; }
    static void AddResampled(float& cell, double value, float gain) { cell += static_cast<float>(value) * gain; }
    static void AddResampledMono(float& cell, double value, float gain) { AddResampled(cell, value, gain); }
};

struct RuleIntGain {
    // Each product is cut toward zero before it is added, so 101 at gain 0.5 adds 50 and -101 adds
    // -50. AddFramesByFour has to truncate in the same way, or the frames it takes would differ
    // from those of the plain loop.
    typedef int32_t Cell;
    template <typename V>
    static void Add(int32_t& cell, V value, float gain) { cell += static_cast<int>(static_cast<float>(value) * gain); }
    static void AddResampled(int32_t& cell, double value, float gain) { cell += static_cast<int>(value * gain); }
    // One interpolated value serves both sides: rounded to single precision first.
    static void AddResampledMono(int32_t& cell, double value, float gain)
    {
        cell += static_cast<int>(static_cast<float>(value) * gain);
    }
};

// Full volume, centred: the source value itself.
struct RuleIntPlain {
    // The gain argument is ignored. MixBuffer picks this rule only when both gains are 1, which
    // saves the multiplication and its rounding.
    typedef int32_t Cell;
    template <typename V>
    static void Add(int32_t& cell, V value, float) { cell += static_cast<int>(value); }
    static void AddResampled(int32_t& cell, double value, float) { cell += static_cast<int>(value); }
    static void AddResampledMono(int32_t& cell, double value, float gain) { AddResampled(cell, value, gain); }
};

// ---- One buffer ------------------------------------------------------------------------------

// A buffer that does not loop ran out: it leaves the list with both positions at its end.
void Retire(SOUND_BUFFER_RECORD* b)
{
    b->MixPosition = b->PlayPosition = b->SampleCount;
    b->Playing = 0;
    b->InMixList = 0;
    // The node is only unlinked and the record stays usable: MixResampled still writes to it after
    // this call.
    Handle_PointerListRemove(&b->MixListNode);
}

// What one mixing function needs for one buffer and one block. Cells is untyped because the chosen
// rule decides whether the scratch holds int32_t or float; both take 4 bytes, two cells a frame.
struct MIX_JOB {
    SOUND_BUFFER_RECORD* Buffer;
    void* Cells;
    uint32_t Frames;
    float LeftGain, RightGain;
    double OutputRate;
};

// Packed 16-bit stereo frames (the common stream format) added four a step,
// with the products and truncations of the frame loop; the frames added, a
// multiple of four, or 0 for every other layout.
template <typename SAMPLE, bool MONO, typename RULE>
uint32_t AddFramesByFour(typename RULE::Cell* cells, const uint8_t* p, uint32_t run, size_t align, float lg, float rg)
{
    if constexpr (!std::is_same<SAMPLE, SamplePcm16>::value || MONO) {
        return 0;
    } else {
        // A 16-bit frame of 4 bytes is exactly one stereo pair. With more channels the pairs would
        // not be adjacent, so the frame loop takes them.
        if (align != 4) return 0;
        const __m128 gains = _mm_setr_ps(lg, rg, lg, rg);
        // Rounded down to a multiple of four: a run of 10 gives 8 here, and the caller's loop adds
        // the last 2.
        const uint32_t count = run & ~3u;
        for (uint32_t k = 0; k < count; k += 4) {
            __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * k));
            // Pairing each sample with itself and shifting right by 16 widens it with its sign:
            // 0xFFFE becomes 0xFFFEFFFE, then -2. Each half holds two frames in the order left,
            // right, left, right, matching the gains.
            const __m128i halves[2] = {_mm_srai_epi32(_mm_unpacklo_epi16(samples, samples), 16),
                                       _mm_srai_epi32(_mm_unpackhi_epi16(samples, samples), 16)};
            for (int h = 0; h < 2; h++) {
                // Two cells a frame, and the second half starts two frames, or four cells, further
                // on.
                typename RULE::Cell* c = cells + 2 * k + 4 * h;
                if constexpr (std::is_same<RULE, RuleFloat>::value) {
                    __m128 sum = _mm_add_ps(_mm_loadu_ps(c), _mm_mul_ps(_mm_cvtepi32_ps(halves[h]), gains));
                    _mm_storeu_ps(c, sum);
                } else {
                    __m128i add = halves[h];
                    if constexpr (std::is_same<RULE, RuleIntGain>::value) {
                        // The truncating conversion matches the static_cast<int> in
                        // RuleIntGain::Add.
                        add = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(add), gains));
                    }
                    __m128i* at = reinterpret_cast<__m128i*>(c);
                    _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), add));
                }
            }
        }
        return count;
    }
}

// The block is cut into runs that never cross the buffer's end, so the inner loop needs no wrap
// test. A loop of 1000 frames at position 900 fills a 256-frame block with runs of 100 and 156 and
// stops at position 156. MixBuffer guarantees a start below the length; without that the unsigned
// run length would wrap round.
template <typename SAMPLE, bool MONO, typename RULE>
void MixAtDeviceRate(const MIX_JOB& job)
{
    SOUND_BUFFER_RECORD* b = job.Buffer;
    typename RULE::Cell* __restrict cells = static_cast<typename RULE::Cell*>(job.Cells);
    const uint8_t* __restrict data = static_cast<const uint8_t*>(b->WaveData->Data);
    const size_t align = b->Format.nBlockAlign;
    const int length = b->SampleCount;
    const float lg = job.LeftGain, rg = job.RightGain;
    int pos = b->MixPosition;
    uint32_t i = 0;
    while (i < job.Frames) {
        // A run up to the block's end or the buffer's end, whichever comes first.
        uint32_t run = static_cast<uint32_t>(length - pos);
        if (run > job.Frames - i) run = job.Frames - i;
        const uint8_t* p = data + static_cast<size_t>(pos) * align;
        uint32_t k = AddFramesByFour<SAMPLE, MONO, RULE>(cells + 2 * i, p, run, align, lg, rg);
        // Takes up the frames the four-at-a-time step left over, or the whole run when that step
        // returned 0.
        for (p += k * align; k < run; k++, p += align) {
            FRAME<SAMPLE> f = ReadFrame<SAMPLE, MONO>(p);
            RULE::Add(cells[2 * (i + k)], f.Left, lg);
            RULE::Add(cells[2 * (i + k) + 1], f.Right, rg);
        }
        i += run;
        pos += static_cast<int>(run);
        // Short of the buffer's end means that the block is full. Reaching the end exactly with
        // the block's last frame still goes on below, so a buffer retires or wraps at once and no
        // position equal to the length is stored for a loop.
        if (pos < length) break;
        if (!b->Loop) {
            Retire(b);
            return;
        }
        pos = 0;
    }
    b->MixPosition = b->PlayPosition = pos;
}

// The right-hand neighbour for interpolation at pos.
template <typename SAMPLE, bool MONO>
FRAME<SAMPLE> FrameAfter(const SOUND_BUFFER_RECORD* b, const uint8_t* data, int pos)
{
    const size_t align = b->Format.nBlockAlign;
    if (pos + 1 < b->SampleCount) return ReadFrame<SAMPLE, MONO>(data + static_cast<size_t>(pos + 1) * align);
    // Past the last frame comes frame 0 of a loop (also for a one-frame loop), or silence.
    if (b->Loop) return ReadFrame<SAMPLE, MONO>(data);
    return FRAME<SAMPLE>{0, 0};
}

// Walks the source in fractional steps. cur and next are the frames on either side of the read
// point, and f, kept in 0 to 1, is the distance from cur. Positions move only after a frame is
// written, so the first output frame uses the stored position itself.
template <typename SAMPLE, bool MONO, typename RULE>
void MixResampled(const MIX_JOB& job)
{
    SOUND_BUFFER_RECORD* b = job.Buffer;
    typename RULE::Cell* __restrict cells = static_cast<typename RULE::Cell*>(job.Cells);
    const uint8_t* data = static_cast<const uint8_t*>(b->WaveData->Data);
    const size_t align = b->Format.nBlockAlign;
    const double rate = b->Format.nSamplesPerSec;
    // Source frames per output frame. A set Frequency replaces the buffer's own rate, which
    // cancels out: 22050 Hz into 44100 Hz gives 0.5, and with Frequency 44100 the step is 1.0.
    const double step = b->Frequency > 0 ? rate / job.OutputRate * (b->Frequency / rate) : rate / job.OutputRate;
    const float lg = job.LeftGain, rg = job.RightGain;
    int pos = b->MixPosition;
    // The fraction left from the previous block, or 0 when MixBuffer has just switched the buffer
    // to resampling.
    double f = b->ResamplePosition - pos;
    FRAME<SAMPLE> cur = ReadFrame<SAMPLE, MONO>(data + static_cast<size_t>(pos) * align);
    FRAME<SAMPLE> next = FrameAfter<SAMPLE, MONO>(b, data, pos);
    for (uint32_t i = 0; i < job.Frames; i++) {
        // Linear interpolation in double: cur 100, next 200 and f 0.25 give 125.
        double left = (static_cast<double>(next.Left) - cur.Left) * f + cur.Left;
        if (MONO) {
            RULE::AddResampledMono(cells[2 * i], left, lg);
            RULE::AddResampledMono(cells[2 * i + 1], left, rg);
        } else {
            double right = (static_cast<double>(next.Right) - cur.Right) * f + cur.Right;
            RULE::AddResampled(cells[2 * i], left, lg);
            RULE::AddResampled(cells[2 * i + 1], right, rg);
        }
        f += step;
        // A step above 1 can pass several source frames: f 0.2 plus step 2.5 is 2.7, which
        // advances two frames and leaves 0.7.
        while (f >= 1.0) {
            f -= 1.0;
            pos++;
            // Correct across the loop point too, because FrameAfter has already supplied frame 0
            // as next.
            cur = next;
            if (pos >= b->SampleCount) {
                if (!b->Loop) {
                    Retire(b);
                    // Retire sets the whole-frame positions only, so the fractional one is brought
                    // to the end here. The rest of the block keeps what other buffers added.
                    b->ResamplePosition = b->SampleCount;
                    return;
                }
                pos = 0;
            }
            next = FrameAfter<SAMPLE, MONO>(b, data, pos);
        }
    }
    b->MixPosition = b->PlayPosition = pos;
    // Keeping the fraction lets the next block continue without a jump at the seam.
    b->ResamplePosition = pos + f;
}

typedef void (*MIX_FUNCTION)(const MIX_JOB& job);

enum { KIND_PCM8, KIND_PCM16, KIND_PCM24, KIND_PCM32, KIND_FLOAT, KIND_COUNT };
// These values index the rows of MixFamily::Table, so both must keep the same order.
enum { RULE_FLOAT, RULE_INT_GAIN, RULE_INT_PLAIN, RULE_COUNT };

// Rows follow the RULE_ values; column 0 mixes at the device rate and column 1 resamples.
template <typename SAMPLE, bool MONO>
struct MixFamily {
    static constexpr MIX_FUNCTION Table[RULE_COUNT][2] = {
        {MixAtDeviceRate<SAMPLE, MONO, RuleFloat>, MixResampled<SAMPLE, MONO, RuleFloat>},
        {MixAtDeviceRate<SAMPLE, MONO, RuleIntGain>, MixResampled<SAMPLE, MONO, RuleIntGain>},
        {MixAtDeviceRate<SAMPLE, MONO, RuleIntPlain>, MixResampled<SAMPLE, MONO, RuleIntPlain>},
    };
};

// Returns a pointer to the table's rows, so the caller can index it by rule and then by
// resampling. This is where the run-time mono flag becomes a template argument.
template <typename SAMPLE>
const MIX_FUNCTION (*FamilyOf(bool mono))[2]
{
    return mono ? MixFamily<SAMPLE, true>::Table : MixFamily<SAMPLE, false>::Table;
}

// The source width's reader, from the buffer's format; -1 for a width without one.
int SampleKindOf(const WAVEFORMATEX& format)
{
    switch (format.wBitsPerSample) {
    case 8: return KIND_PCM8;
    case 16: return KIND_PCM16;
    case 24: return KIND_PCM24;
    // The format tag is consulted for this width only, as both kinds use 32 bits.
    case 32: return format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? KIND_FLOAT : KIND_PCM32;
    default: return -1;
    }
}

// Settles width, layout, rule and resampling once per buffer and block. A width without a reader
// gives nullptr, and MixBuffer then adds nothing for that buffer.
MIX_FUNCTION SelectMixFunction(const WAVEFORMATEX& format, int rule, int resampled)
{
    bool mono = format.nChannels == 1;
    const MIX_FUNCTION(*family)[2];
    switch (SampleKindOf(format)) {
    case KIND_PCM8: family = FamilyOf<SamplePcm8>(mono); break;
    case KIND_PCM16: family = FamilyOf<SamplePcm16>(mono); break;
    case KIND_PCM24: family = FamilyOf<SamplePcm24>(mono); break;
    case KIND_PCM32: family = FamilyOf<SamplePcm32>(mono); break;
    case KIND_FLOAT: family = FamilyOf<SampleFloat>(mono); break;
    default: return nullptr;
    }
    return family[rule][resampled];
}

// Prepares one buffer for the block: settles its position, turns volume and pan into two gains,
// and picks the matching loop. May unlink the buffer from the list, so the caller must have
// fetched the next node beforehand.
void MixBuffer(SOUND_BUFFER_RECORD* b, uint32_t frames)
{
    SOUND_SELF_MIXING_STATE& m = Mixer();
    if (b->WaveData == nullptr || b->SampleCount <= 0 || b->MixPosition >= b->SampleCount) {
        // A looping buffer that stands at its end starts over at frame 0, while others are
        // retired. The mixing loops rely on this, as they read at MixPosition without a check of
        // their own.
        if (!b->Loop || b->SampleCount <= 0) {
            Retire(b);
            return;
        }
        b->MixPosition = b->ResamplePosition = 0;
    }
    MIX_JOB job{b, m.Scratch, frames, b->VolumeFactor, b->VolumeFactor, static_cast<double>(m.Format.nSamplesPerSec)};
    bool gains = job.LeftGain != 1.0f;
    float pan = b->PanFactor;
    if (pan != 0.0f) {
        gains = true;
        // Pan only lowers the side it moves away from: 0.25 leaves the right gain alone and
        // multiplies the left by 0.75, and -1 silences the right.
        if (pan > 0) job.LeftGain *= 1.0f - pan;
        else job.RightGain *= 1.0f + pan;
    }
    if (m.FloatMixing) {
        gains = true;
        // Source values arrive on the 16-bit scale while float cells are on ±1.0, so the division
        // goes into the gain and costs nothing per sample.
        job.LeftGain /= 32768.0f;
        job.RightGain /= 32768.0f;
    }
    // A buffer whose rate differs from the device's cannot use the plain loop. The fractional
    // position starts from the whole one, as the plain loop does not maintain it.
    if (!b->Resampling && b->Format.nSamplesPerSec != m.Format.nSamplesPerSec) {
        b->Resampling = 1;
        b->ResamplePosition = b->MixPosition;
    }
    int rule = m.FloatMixing ? RULE_FLOAT : gains ? RULE_INT_GAIN : RULE_INT_PLAIN;
    MIX_FUNCTION mix = SelectMixFunction(b->Format, rule, b->Resampling ? 1 : 0);
    if (mix != nullptr) mix(job);
}

// ---- Limiter --------------------------------------------------------------------------------

int32_t Scaled(int32_t cell, float gain)
{
    return static_cast<int32_t>(gain * static_cast<float>(cell));
}

float Scaled(float cell, float gain)
{
    return gain * cell;
}

// A clip sets the gain that brings the louder side exactly to the bound; the
// gain then climbs back to 1 over the release length.
template <typename CELL>
void Limit(CELL* cells, uint32_t frames, float hi, float lo)
{
    SOUND_SELF_MIXING_STATE& m = Mixer();
    int limiting = m.Limiting;
    float held = m.HeldGain;
    int counter = m.ReleaseCounter;
    // At least 1, because the length is a divisor below.
    const float length = static_cast<float>(m.ReleaseLength > 0 ? m.ReleaseLength : 1);
    for (uint32_t i = 0; i < frames; i++) {
        CELL left = cells[2 * i], right = cells[2 * i + 1];
        // While no release is running, frames inside the bounds pass untouched.
        if (!limiting && left <= hi && left >= lo && right <= hi && right >= lo) continue;
        // The gain rises in a straight line from the held value to 1: held 0.5 with the counter at
        // 12000 of 24000 gives 0.75.
        float g = limiting ? held + (1.0f - held) * static_cast<float>(counter) / length : 1.0f;
        CELL l = limiting ? Scaled(left, g) : left;
        CELL r = limiting ? Scaled(right, g) : right;
        // The test is on the scaled value, so a loud frame during release clips again and restarts
        // it. The new gain comes from the unscaled cell: 65534 against 32767 gives 0.5.
        if (l > hi || l < lo) {
            limiting = 1;
            held = (l > hi ? hi : lo) / static_cast<float>(left);
            counter = 0;
            g = held;
            // The right side is tested under the new gain, so the next test can only lower it
            // further. If right is 131068, 0.5 still leaves 65534, and the gain becomes 0.25,
            // which keeps the left inside as well.
            r = Scaled(right, g);
        }
        if (r > hi || r < lo) {
            limiting = 1;
            held = (r > hi ? hi : lo) / static_cast<float>(right);
            counter = 0;
            g = held;
        }
        // Reached without limiting only by a NaN in a float cell: it fails the range test above,
        // yet is neither over hi nor under lo.
        if (!limiting) continue;
        cells[2 * i] = Scaled(left, g);
        cells[2 * i + 1] = Scaled(right, g);
        // Counts frames since the last clip, which set the counter to 0. After the release length
        // the gain is back at 1 and the fast path applies again.
        if (++counter >= static_cast<int>(length)) {
            limiting = 0;
            counter = 0;
        }
    }
    // Stored so that a release goes on smoothly in the next block.
    m.Limiting = limiting;
    m.HeldGain = held;
    m.ReleaseCounter = counter;
}

// ---- Output conversion -------------------------------------------------------------------------

// One sample slot of BYTES bytes in the device's byte order.
template <int BYTES, bool BIG>
void Store(uint8_t* p, uint64_t u)
{
    for (int i = 0; i < BYTES; i++) p[BIG ? BYTES - 1 - i : i] = static_cast<uint8_t>(u >> (8 * i));
}

// An integer slot: the cell's 16-bit value at the top of the VALID bits, the bits above them 0.
template <int BYTES, int VALID, bool BIG>
struct PutInt {
    static void Put(uint8_t* p, int32_t c)
    {
        const uint64_t mask = (uint64_t{1} << VALID) - 1;
        // Widened with its sign first, so that the shift and mask yield the right two's complement
        // bits: -2 with 24 valid bits becomes 0xFFFE00. The limiter has already brought the cell
        // into 16-bit range, so the narrowing loses nothing.
        uint64_t v = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(c)));
        Store<BYTES, BIG>(p, (v << (VALID - 16)) & mask);
    }
};

// A float slot of 32 or 64 bits.
template <int BYTES, bool BIG>
struct PutReal {
    static void Put(uint8_t* p, float v)
    {
        uint64_t u = 0;
        // A 32-bit slot takes the float's bits as they are; a 64-bit slot takes those of the value
        // widened to double.
        if (BYTES == 4) {
            uint32_t bits = 0;
            memcpy(&bits, &v, 4);
            u = bits;
        } else {
            double d = v;
            memcpy(&u, &d, 8);
        }
        Store<BYTES, BIG>(p, u);
    }
};

float MonoOf(float l, float r)
{
    return (l + r) * 0.5f;
}

int32_t MonoOf(int32_t l, int32_t r)
{
    // The shift rounds down, not toward zero: -3 and 0 give -2. The limited cells are too small
    // for the sum to overflow.
    return (l + r) >> 1;
}

// stride is in bytes from one frame to the next within a channel, which covers both layouts:
// interleaved 16-bit stereo uses stride 4 with right two bytes after left, separate channel blocks
// use stride 2. Mono output writes through left alone.
template <typename PUT, bool MONO, typename CELL>
void WriteFrames(const CELL* __restrict cells, uint8_t* left, uint8_t* right, uint32_t stride, uint32_t frames)
{
    for (uint32_t i = 0; i < frames; i++) {
        size_t at = static_cast<size_t>(i) * stride;
        if (MONO) {
            PUT::Put(left + at, MonoOf(cells[2 * i], cells[2 * i + 1]));
        } else {
            PUT::Put(left + at, cells[2 * i]);
            PUT::Put(right + at, cells[2 * i + 1]);
        }
    }
}

// Turns the run-time mono flag into a template argument and gives the writers in the table one
// common signature.
template <typename PUT, typename CELL>
void WriteBlock(const CELL* cells, uint8_t* left, uint8_t* right, uint32_t stride, uint32_t frames, bool mono)
{
    if (mono) WriteFrames<PUT, true>(cells, left, right, stride, frames);
    else WriteFrames<PUT, false>(cells, left, right, stride, frames);
}

using INT_WRITER = void (*)(const int32_t*, uint8_t*, uint8_t*, uint32_t, uint32_t, bool);
using REAL_WRITER = void (*)(const float*, uint8_t*, uint8_t*, uint32_t, uint32_t, bool);

// The device slot formats the mixer writes: float flag, container bits, valid bits, big-endian.
struct OUTPUT_SLOT {
    int Float;
    int Bits;
    int ValidBits;
    int BigEndian;
    INT_WRITER Int;
    REAL_WRITER Real;
};

// Only the integer writer is set, so WriteOutput must look at Float before it calls through an
// entry.
template <int BITS, int VALID, bool BIG>
constexpr OUTPUT_SLOT IntSlot()
{
    return OUTPUT_SLOT{0, BITS, VALID, BIG, WriteBlock<PutInt<BITS / 8, VALID, BIG>, int32_t>, nullptr};
}

template <int BITS, bool BIG>
constexpr OUTPUT_SLOT RealSlot()
{
    return OUTPUT_SLOT{1, BITS, BITS, BIG, nullptr, WriteBlock<PutReal<BITS / 8, BIG>, float>};
}

const OUTPUT_SLOT OutputSlots[] = {
    IntSlot<16, 16, false>(), IntSlot<24, 24, false>(), IntSlot<32, 16, false>(), IntSlot<32, 18, false>(),
    IntSlot<32, 20, false>(), IntSlot<32, 24, false>(), IntSlot<32, 32, false>(), IntSlot<16, 16, true>(),
    IntSlot<24, 24, true>(),  IntSlot<32, 16, true>(),  IntSlot<32, 18, true>(),  IntSlot<32, 20, true>(),
    IntSlot<32, 24, true>(),  IntSlot<32, 32, true>(),  RealSlot<32, false>(),    RealSlot<64, false>(),
    RealSlot<32, true>(),     RealSlot<64, true>(),
};

const OUTPUT_SLOT* FindOutputSlot(const SOUND_SELF_MIXING_STATE& m)
{
    // Both flags are reduced to 0 or 1, since they are compared for equality with the table's
    // values.
    int bigEndian = m.BigEndian != 0 ? 1 : 0, real = m.FloatOutput != 0 ? 1 : 0;
    for (const OUTPUT_SLOT& slot : OutputSlots) {
        // The valid bits count for integer slots only: a 32-bit container may hold 16, 18, 20, 24
        // or 32 of them, and each needs its own shift.
        if (slot.Float == real && slot.Bits == m.Format.wBitsPerSample && slot.BigEndian == bigEndian &&
            (real || slot.ValidBits == m.ValidBits)) {
            return &slot;
        }
    }
    return nullptr;
}

// Writes the scratch in the device's slot format; a format the table lacks, or a mixing mode
// that does not match the output's, gets nothing written.
template <typename CELL>
void WriteOutput(const CELL* cells, void* left, void* right, uint32_t stride, uint32_t frames)
{
    const SOUND_SELF_MIXING_STATE& m = Mixer();
    const OUTPUT_SLOT* slot = FindOutputSlot(m);
    if (slot == nullptr || (m.FloatMixing != 0) != (slot->Float != 0)) return;
    uint8_t* l = static_cast<uint8_t*>(left);
    uint8_t* r = static_cast<uint8_t*>(right);
    bool mono = m.Format.nChannels == 1;
    // For mixed blocks the check above makes the cast one to the cells' own type. WriteSilence
    // passes integer zeros even for float output, which works because all-zero bits are also 0.0f.
    if (slot->Float) slot->Real(reinterpret_cast<const float*>(cells), l, r, stride, frames, mono);
    else slot->Int(reinterpret_cast<const int32_t*>(cells), l, r, stride, frames, mono);
}

// Silence for a block the scratch could not grow to: zero cells, one frame at a time.
void WriteSilence(void* left, void* right, uint32_t stride, uint32_t frames)
{
    const int32_t zero[2] = {0, 0};
    for (uint32_t i = 0; i < frames; i++) {
        size_t at = static_cast<size_t>(i) * stride;
        // One frame per call, because the zero array holds a single frame.
        WriteOutput(zero, static_cast<uint8_t*>(left) + at, static_cast<uint8_t*>(right) + at, stride, 1);
    }
}

} // namespace

// Sets the release to half a second of frames, 24000 at 48000 Hz, falling back to the configured
// output rate while the mixer's format has none. A release in progress keeps its gain and counter.
void Sound_ResetLimiter()
{
    SOUND_SELF_MIXING_STATE& m = Mixer();
    uint32_t rate = m.Format.nSamplesPerSec != 0 ? m.Format.nSamplesPerSec
                                                 : static_cast<uint32_t>(SoundState.OutputSampleRate);
    m.ReleaseLength = static_cast<int>(rate / 2);
}

// Mixes every playing self-mixed buffer into the two channel outputs, a frame
// stride apart; -1 (nothing written) when neither capture mixing nor a
// mixing output is on.
int Sound_MixSelfMixingOutput(void* left, void* right, uint32_t stride, uint32_t frames)
{
    SOUND_SELF_MIXING_STATE& m = Mixer();
    if (!m.CaptureMode && !m.MixingOutputActive) return -1;
    // Held until the block is written, since the list, the scratch and the limiter's state are all
    // used and changed on the way.
    Thread_EnterLock(&m.Lock, HV_HERE);
    // The capacity counts frames, and a frame takes 8 bytes, two 4-byte cells: 512 frames need
    // 4096 bytes.
    if (static_cast<uint32_t>(m.ScratchCapacity) < frames) {
        void* grown = Memory_Realloc(m.Scratch, static_cast<size_t>(frames) * 8, HV_HERE);
        if (grown == nullptr) {
            WriteSilence(left, right, stride, frames);
            // The frame count advances for a silent block too, while the buffers keep their
            // positions.
            m.FramesMixed += frames;
            Thread_LeaveLock(&m.Lock);
            return 0;
        }
        m.Scratch = grown;
        m.ScratchCapacity = static_cast<int>(frames);
    }
    // The mixing loops add to the cells, so these must start at zero; zero bytes are 0 for both
    // integer and float cells.
    Memory_Fill(m.Scratch, 0, static_cast<size_t>(m.ScratchCapacity) * 8);
    for (POINTER_LIST_NODE* node = m.ListHead.Next; node != &m.ListTail;) {
        // Fetched first, because MixBuffer may take the current node out of the list.
        POINTER_LIST_NODE* next = node->Next;
        MixBuffer(static_cast<SOUND_BUFFER_RECORD*>(node->Data), frames);
        node = next;
    }
    if (m.FloatMixing) {
        Limit(static_cast<float*>(m.Scratch), frames, 1.0f, -1.0f);
        WriteOutput(static_cast<const float*>(m.Scratch), left, right, stride, frames);
    } else {
        // The bounds are those of a signed 16-bit value, which PutInt relies on when it narrows
        // the cells.
        Limit(static_cast<int32_t*>(m.Scratch), frames, 32767.0f, -32768.0f);
        WriteOutput(static_cast<const int32_t*>(m.Scratch), left, right, stride, frames);
    }
    m.FramesMixed += frames;
    // Stops at 0 when the block is longer than what was pending.
    m.PendingMix = m.PendingMix > frames ? m.PendingMix - frames : 0;
    Thread_LeaveLock(&m.Lock);
    return 0;
}

} // namespace Harvo
