// Soft-sound time stretching and resampling, and the frame writers: a
// stretch repeats or merges waveform periods found by a similarity search
// and joins them with linear cross-fades; resampling interpolates with a
// windowed sinc built from the sound system's integer sine table. Works on
// the sample data of plain soft sounds (HvSoundSoft.cpp); keeps no state.
// Calls: HvSoundLoad, HvSoundSoft; reads the records of HvSound.
#include "HvSound.h"
#include "HvMemory.h"
#include "HvUseCLib.h"

#include <cstring>
#include <type_traits>
#include <xmmintrin.h>

namespace Harvo {

namespace {

// Below this rate the shortest lag of the search would be 0 frames.
constexpr int STRETCH_RATE_MIN = 200;
constexpr int RESAMPLE_HALF_TAPS = 64;
// A tap's distance in 1/128 frames lies within this many steps of 0 either way.
constexpr int RESAMPLE_WEIGHT_REACH = RESAMPLE_HALF_TAPS * 128;

// ---- Sample kinds of the stretch ----------------------------------------------------------------

template <typename T>
struct STRETCH_KIND;

template <>
struct STRETCH_KIND<uint8_t> {
    using Sum = int32_t;
    static constexpr uint8_t Silence = 128;
    static Sum Term(uint8_t a, uint8_t b) { return (static_cast<int>(a) - 128) * (static_cast<int>(b) - 128) / 128; }
    static uint8_t Blend(uint8_t p, uint8_t q, int64_t j, int64_t l)
    {
        return static_cast<uint8_t>((static_cast<int64_t>(p) * (l - j) + static_cast<int64_t>(q) * j) / l);
    }
};

template <>
struct STRETCH_KIND<int16_t> {
    using Sum = int32_t;
    static constexpr int16_t Silence = 0;
    static Sum Term(int16_t a, int16_t b) { return static_cast<int>(a) * static_cast<int>(b) / 32768; }
    static int16_t Blend(int16_t p, int16_t q, int64_t j, int64_t l)
    {
        return static_cast<int16_t>((static_cast<int64_t>(p) * (l - j) + static_cast<int64_t>(q) * j) / l);
    }
};

template <>
struct STRETCH_KIND<float> {
    using Sum = float;
    static constexpr float Silence = 0.0f;
    static Sum Term(float a, float b) { return a * b; }
    static float Blend(float p, float q, int64_t j, int64_t l)
    {
        return (p * static_cast<float>(l - j) + q * static_cast<float>(j)) / static_cast<float>(l);
    }
};

struct STRETCH_PARAMS {
    int64_t SourceFrames, DestinationFrames;
    int Channels;
    int Ratio;
    int Window, LagMin, LagMax;
};

// One channel of the source and the destination: frames past the ends read as silence and are not written.
template <typename T>
struct CHANNEL_VIEW {
    const T* Source;
    T* Destination;
    int64_t N, M;
    int SourceStride, Stride;
    T In(int64_t frame) const { return frame < N ? Source[frame * SourceStride] : STRETCH_KIND<T>::Silence; }
    void Out(int64_t frame, T value) const
    {
        if (frame < M) Destination[frame * Stride] = value;
    }
};

// The float sums of lags lag to lag + 3 from a contiguous channel, all inside it: each lane adds its
// products in the order the one-lag loop does, multiply and add rounded apart, so each sum is the same.
void FourSums(const float* a, int lag, int window, float* sums)
{
    const float* b = a + lag;
    __m128 c = _mm_setzero_ps();
    for (int j = 0; j < window; j++) c = _mm_add_ps(c, _mm_mul_ps(_mm_set1_ps(a[j]), _mm_loadu_ps(b + j)));
    _mm_storeu_ps(sums, c);
}

// The lag in LagMin..LagMax whose window at s is most like the one at s; the smallest wins ties.
template <typename T>
int SearchLag(const CHANNEL_VIEW<T>& v, const STRETCH_PARAMS& p, int64_t s)
{
    using Sum = typename STRETCH_KIND<T>::Sum;
    Sum best = 0;
    int chosen = p.LagMin;
    bool inside = s + p.LagMax + p.Window <= v.N;
    for (int lag = p.LagMin; lag <= p.LagMax; lag++) {
        if constexpr (std::is_same<T, float>::value) {
            if (inside && v.SourceStride == 1 && lag + 3 <= p.LagMax) {
                float four[4];
                FourSums(v.Source + s, lag, p.Window, four);
                for (int i = 0; i < 4; i++) {
                    if (four[i] > best) {
                        best = four[i];
                        chosen = lag + i;
                    }
                }
                lag += 3;
                continue;
            }
        }
        Sum c = 0;
        if (inside) {
            const T* a = v.Source + s * v.SourceStride;
            const T* b = a + static_cast<int64_t>(lag) * v.SourceStride;
            for (int j = 0; j < p.Window; j++) c += STRETCH_KIND<T>::Term(a[j * v.SourceStride], b[j * v.SourceStride]);
        } else {
            for (int j = 0; j < p.Window && s + lag + j < v.N; j++)
                c += STRETCH_KIND<T>::Term(v.Source[(s + j) * v.SourceStride], v.Source[(s + lag + j) * v.SourceStride]);
        }
        if (c > best) {
            best = c;
            chosen = lag;
        }
    }
    return chosen;
}

// One cycle of the stretch: the period at s heard twice (lengthening) or two merged into one (shortening).
template <typename T, bool LENGTHEN>
void StretchCycle(const CHANNEL_VIEW<T>& v, const STRETCH_PARAMS& p, int64_t* s, int64_t* d, int64_t* advance)
{
    int64_t l = SearchLag(v, p, *s);
    for (int64_t j = 0; j < l; j++) {
        if (LENGTHEN) {
            v.Out(*d + j, v.In(*s + j));
            v.Out(*d + l + j, STRETCH_KIND<T>::Blend(v.In(*s + l + j), v.In(*s + j), j, l));
        } else {
            v.Out(*d + j, STRETCH_KIND<T>::Blend(v.In(*s + j), v.In(*s + l + j), j, l));
        }
    }
    int64_t written = LENGTHEN ? 2 * l : l, read = LENGTHEN ? l : 2 * l;
    if (*d + written < v.M && *s + read < v.N) {
        int64_t k = p.Ratio;
        int64_t n = LENGTHEN ? (l * k * 512 / (512 - k) + 256) / 512 : (l * 512 * 512 / (k - 512) + 256) / 512;
        int64_t c = n - l;
        if (*s + read + c > v.N) c = v.N - *s - read;
        if (*d + written + c > v.M) c = v.M - *d - written;
        *advance = c + l;
        for (int64_t j = 0; j < c; j++) v.Out(*d + written + j, v.In(*s + read + j));
    }
    *s += LENGTHEN ? *advance : *advance + l;
    *d += LENGTHEN ? *advance + l : *advance;
}

template <typename T, bool LENGTHEN>
void StretchChannel(const CHANNEL_VIEW<T>& v, const STRETCH_PARAMS& p, int64_t* advance)
{
    int64_t s = 0, d = 0;
    while (s + 2 * p.LagMax < v.N && d + 2 * p.LagMax < v.M) StretchCycle<T, LENGTHEN>(v, p, &s, &d, advance);
    while (d < v.M && s < v.N) StretchCycle<T, LENGTHEN>(v, p, &s, &d, advance);
    // What the last cycles wrote past the destination position is cut: the rest is silence.
    for (int64_t i = d < 0 ? 0 : d; i < v.M; i++) v.Out(i, STRETCH_KIND<T>::Silence);
}

template <typename T>
void StretchAll(const SOFTSOUND_HANDLE_RECORD* from, SOFTSOUND_HANDLE_RECORD* to, const STRETCH_PARAMS& p)
{
    T* out = static_cast<T*>(to->Data);
    // Every destination frame is written: frames a cycle skips over stay silent.
    for (int64_t i = 0; i < p.DestinationFrames * p.Channels; i++) out[i] = STRETCH_KIND<T>::Silence;
    int64_t advance = 0;
    // Each channel is read from a contiguous copy when one can be made (the search then takes four lags
    // at a time); the samples read are the same either way.
    const size_t bytes = static_cast<size_t>(p.SourceFrames) * sizeof(T);
    T* channel = p.Channels > 1 ? static_cast<T*>(Memory_Alloc(bytes, HV_HERE)) : nullptr;
    const T* source = static_cast<const T*>(from->Data);
    for (int c = 0; c < p.Channels; c++) {
        CHANNEL_VIEW<T> v{source + c, out + c, p.SourceFrames, p.DestinationFrames, p.Channels, p.Channels};
        if (channel != nullptr) {
            for (int64_t i = 0; i < p.SourceFrames; i++) channel[i] = source[i * p.Channels + c];
            v.Source = channel;
            v.SourceStride = 1;
        }
        if (p.SourceFrames < p.DestinationFrames)
            StretchChannel<T, true>(v, p, &advance);
        else
            StretchChannel<T, false>(v, p, &advance);
    }
    Memory_Free(channel);
}

// Both soft sounds plain, of one format and of different lengths.
bool PairOf(int source, int destination, SOFTSOUND_HANDLE_RECORD** from, SOFTSOUND_HANDLE_RECORD** to)
{
    *from = Sound_GetPlainSoftSound(source, 0);
    *to = Sound_GetPlainSoftSound(destination, 0);
    if (*from == nullptr || *to == nullptr || (*from)->SampleCount == (*to)->SampleCount) return false;
    const WAVEFORMATEX &a = (*from)->Format, &b = (*to)->Format;
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample;
}

// ---- Resampling ----------------------------------------------------------------------------------

// The windowed-sinc weight (16384 = 1.0) at a distance of t / 128 source frames.
int KernelWeight(int64_t t)
{
    const int16_t* table = SoundState.SineTable;
    int32_t x = static_cast<int32_t>(t * 402);
    int32_t s = x == 0 ? 16384 : static_cast<int32_t>(table[(t * 256) & 0xFFFF]) * 16384 / x;
    int32_t v = table[(t * 65536 / 32896 + 16384) & 0xFFFF];
    int32_t v2 = v * 8192 / 16384 + 8192;
    return s * v2 / 16384;
}

// Every weight a resample meets, at distances -RESAMPLE_WEIGHT_REACH .. RESAMPLE_WEIGHT_REACH; null
// when the block cannot be had (the weights are then worked out per tap). The caller frees it.
float* WeightTable()
{
    float* table = static_cast<float*>(Memory_Alloc((2 * RESAMPLE_WEIGHT_REACH + 1) * sizeof(float), HV_HERE));
    if (table == nullptr) return nullptr;
    for (int t = -RESAMPLE_WEIGHT_REACH; t <= RESAMPLE_WEIGHT_REACH; t++) {
        table[t + RESAMPLE_WEIGHT_REACH] = static_cast<float>(KernelWeight(t));
    }
    return table;
}

float Weight(const float* table, int64_t t)
{
    if (table != nullptr && t >= -RESAMPLE_WEIGHT_REACH && t <= RESAMPLE_WEIGHT_REACH) {
        return table[t + RESAMPLE_WEIGHT_REACH];
    }
    return static_cast<float>(KernelWeight(t));
}

template <int CHANNELS>
void ResampleChannels(const float* in, int64_t n, float* out, int64_t m, const float* weights)
{
    int64_t position = 0, fraction = 0;
    for (int64_t i = 0; i < m; i++) {
        fraction += n;
        position += fraction / m;
        fraction %= m;
        // The taps lie around the position the frame is centred on, however far one frame advances.
        int64_t first = fraction == 0 ? position - RESAMPLE_HALF_TAPS : position + 1 - RESAMPLE_HALF_TAPS;
        int64_t last = position + RESAMPLE_HALF_TAPS;
        first = first < 0 ? 0 : first >= n ? n - 1 : first;
        last = last < 0 ? 0 : last >= n ? n - 1 : last;
        int64_t t = position * 128 + fraction * 128 / m - first * 128;
        float sum[CHANNELS] = {};
        for (int64_t k = first; k <= last; k++, t -= 128) {
            float c = Weight(weights, t);
            for (int ch = 0; ch < CHANNELS; ch++) sum[ch] += in[k * CHANNELS + ch] * c / 16384.0f;
        }
        for (int ch = 0; ch < CHANNELS; ch++) out[i * CHANNELS + ch] = sum[ch];
    }
}

void ResampleFloat(const SOFTSOUND_HANDLE_RECORD* from, SOFTSOUND_HANDLE_RECORD* to)
{
    int64_t n = from->SampleCount, m = to->SampleCount;
    int channels = from->Format.nChannels;
    float* out = static_cast<float*>(to->Data);
    const float* in = static_cast<const float*>(from->Data);
    if (channels != 1 && channels != 2) {
        Memory_Fill(out, 0, static_cast<size_t>(m) * channels * sizeof(float));
        return;
    }
    float* weights = WeightTable();
    if (channels == 1)
        ResampleChannels<1>(in, n, out, m, weights);
    else
        ResampleChannels<2>(in, n, out, m, weights);
    Memory_Free(weights);
}

// A float soft sound made at once (not on a loader thread), or -1.
int MakeFloatNow(const SOFTSOUND_HANDLE_RECORD* like, int64_t frames)
{
    return Sound_CreateSoftSound(0, like->Format.nChannels, 32, static_cast<int>(like->Format.nSamplesPerSec), frames,
                                 1, -1, 0);
}

// The soft sound a frame is written to, its pending load waited for; null when the wait did not end
// the load (a writer off the main thread), as the loader may still be setting the record up.
SOFTSOUND_HANDLE_RECORD* WritableSoftSound(int handle)
{
    SOFTSOUND_HANDLE_RECORD* r = Sound_GetPlainSoftSound(handle, 0);
    return r != nullptr && r->Header.PendingLoads == 0 ? r : nullptr;
}

// Writes one frame's first two channels from their values in the sound's own format.
int PutFrame(int handle, int64_t index, int64_t values[2], const float* real)
{
    SOFTSOUND_HANDLE_RECORD* r = WritableSoftSound(handle);
    if (r == nullptr || index < 0 || index >= r->SampleCount) return -1;
    const WAVEFORMATEX& f = r->Format;
    uint8_t* frame = static_cast<uint8_t*>(r->Data) + index * f.nBlockAlign;
    int size = f.wBitsPerSample / 8;
    for (int c = 0; c < 2 && c < f.nChannels; c++) {
        uint8_t* out = frame + c * size;
        if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
            if (f.wBitsPerSample != 32) return 0;
            float v = real != nullptr ? real[c] : static_cast<float>(values[c]) / 32768.0f;
            memcpy(out, &v, 4);
            continue;
        }
        if (!Sound_WritePcmSample(out, f.wBitsPerSample, values[c])) return 0;
    }
    return 0;
}

} // namespace

// ---- Internal operations ------------------------------------------------------------------------

// 0 when it ran (also for formats it leaves alone), -1 when refused.
int Sound_TimeStretchSoftSound(int source, int destination)
{
    SOFTSOUND_HANDLE_RECORD *from, *to;
    if (!PairOf(source, destination, &from, &to)) return -1;
    int rate = static_cast<int>(from->Format.nSamplesPerSec);
    if (rate < STRETCH_RATE_MIN) return -1;
    STRETCH_PARAMS p;
    p.SourceFrames = from->SampleCount;
    p.DestinationFrames = to->SampleCount;
    p.Channels = from->Format.nChannels;
    double ratio = static_cast<double>(p.SourceFrames) / static_cast<double>(p.DestinationFrames);
    p.Ratio = static_cast<int>(Math_DoubleToInt64(ratio * 512.0 < 1e9 ? ratio * 512.0 : 1e9));
    // Shortening by less than 1/512 would divide by 0 below: it merges as for the smallest ratio above 1.
    if (p.SourceFrames > p.DestinationFrames && p.Ratio <= 512) p.Ratio = 513;
    p.Window = static_cast<int>(Math_DoubleToInt64(rate * 0.01));
    p.LagMin = static_cast<int>(Math_DoubleToInt64(rate * 0.005));
    p.LagMax = static_cast<int>(Math_DoubleToInt64(rate * 0.02));
    if (p.Channels != 1 && p.Channels != 2) return 0;
    const WAVEFORMATEX& f = from->Format;
    if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
        StretchAll<float>(from, to, p);
    else if (f.wFormatTag == WAVE_FORMAT_PCM && f.wBitsPerSample == 8)
        StretchAll<uint8_t>(from, to, p);
    else if (f.wFormatTag == WAVE_FORMAT_PCM && f.wBitsPerSample == 16)
        StretchAll<int16_t>(from, to, p);
    return 0;
}

// 0 when it ran (also for formats it leaves alone), -1 when refused or a step failed.
int Sound_ResampleSoftSound(int source, int destination)
{
    SOFTSOUND_HANDLE_RECORD *from, *to;
    if (!PairOf(source, destination, &from, &to) || from->SampleCount <= 0) return -1;
    if (from->Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
        ResampleFloat(from, to);
        return 0;
    }
    if (from->Format.wFormatTag != WAVE_FORMAT_PCM) return 0;
    int bits = from->Format.wBitsPerSample;
    if (bits != 8 && bits != 16) return 0;
    int first = MakeFloatNow(from, from->SampleCount);
    if (first == -1) return -1;
    int second = MakeFloatNow(to, to->SampleCount);
    if (second == -1) {
        DeleteSoftSoundHandle(first);
        return -1;
    }
    // Both working sounds match their partners' shapes, so none of the three steps can refuse.
    Sound_CopySoftSoundPcmToFloat(source, first);
    Sound_ResampleSoftSound(first, second);
    Sound_CopySoftSoundFloatToPcm(second, destination);
    DeleteSoftSoundHandle(first);
    DeleteSoftSoundHandle(second);
    return 0;
}

// ---- Frame writers ------------------------------------------------------------------------------

int PutSoftSoundFrame(int handle, int64_t index, int value0, int value1)
{
    int64_t values[2] = {value0, value1};
    return PutFrame(handle, index, values, nullptr);
}

int PutSoftSoundFrameFloat(int handle, int64_t index, float value0, float value1)
{
    SOFTSOUND_HANDLE_RECORD* r = WritableSoftSound(handle);
    if (r == nullptr) return -1;
    float real[2] = {value0, value1};
    int64_t values[2] = {Sound_FloatToPcmValue(value0, r->Format.wBitsPerSample),
                         Sound_FloatToPcmValue(value1, r->Format.wBitsPerSample)};
    return PutFrame(handle, index, values, real);
}

} // namespace Harvo
