// Soft-sound time stretching and resampling of 10 s of 44.1 kHz float stereo:
// the library against a plain C loop of the same sums on the same samples
// (the lag search, cross-fades and copies of the stretch; the 129-tap windowed
// sinc of the resampler). Source frames per second, medians of three runs.
#include "HvSound.h"
#include "Harvo.h"
#include "HvWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Harvo;

namespace {

using Clock = std::chrono::steady_clock;

const int RATE = 44100;
const int64_t FRAMES = 10LL * RATE;
const int RUNS = 3;

// Takes a copy, so sorting leaves the caller's order alone. It needs at least one value; of the
// three runs it picks index 1.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Calls f RUNS times in a row, so f must be repeatable: each run here writes the same target again
// from an unchanged source.
template <typename F>
double Seconds(F f)
{
    std::vector<double> times;
    for (int i = 0; i < RUNS; i++) {
        Clock::time_point start = Clock::now();
        f();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    return Median(times);
}

// ---- The plain stretch: one channel, the same cycle as the library's ----

int PlainSearch(const float* in, int64_t n, int stride, int64_t s, int window, int lagMin, int lagMax)
{
    // Starting from 0 with a strict comparison means that silence, or only negative sums, gives
    // lagMin, and that of equal sums the shortest lag wins.
    float best = 0;
    int chosen = lagMin;
    for (int lag = lagMin; lag <= lagMax; lag++) {
        float c = 0;
        for (int j = 0; j < window && s + lag + j < n; j++) c += in[(s + j) * stride] * in[(s + lag + j) * stride];
        if (c > best) {
            best = c;
            chosen = lag;
        }
    }
    return chosen;
}

// Each cycle finds a lag l, cross-fades over l frames and then copies a stretch unchanged. The
// caller passes one channel's first sample and the distance between its samples, so interleaved
// channels are stretched apart, each with its own lags.
void PlainStretch(const float* in, int64_t n, float* out, int64_t m, int stride)
{
    int window = RATE / 100, lagMin = RATE / 200, lagMax = RATE / 50;
    // Source frames per output frame in 512ths: 441000 to 551250 frames gives 410, 441000 to
    // 352800 gives 640.
    int64_t k = static_cast<int64_t>(std::llround(static_cast<double>(n) / m * 512.0));
    auto at = [&](int64_t f) { return f < n ? in[f * stride] : 0.0f; };
    bool lengthen = n < m;
    // Equal lengths, or nearly equal ones, round to 512, and the division by k - 512 below would
    // be by zero.
    if (!lengthen && k <= 512) k = 513;
    int64_t s = 0, d = 0, advance = 0;
    while (d < m && s < n) {
        int64_t l = PlainSearch(in, n, stride, s, window, lagMin, lagMax);
        for (int64_t j = 0; j < l; j++) {
            float a = at(s + j), b = at(s + l + j);
            if (lengthen) {
                if (d + j < m) out[(d + j) * stride] = a;
                // The repeat starts as b, which follows on from the l frames just written, and
                // ends as a, which leads into frame s + l, where the copy goes on.
                if (d + l + j < m) out[(d + l + j) * stride] = (b * (l - j) + a * j) / l;
            } else if (d + j < m) {
                out[(d + j) * stride] = (a * (l - j) + b * j) / l;
            }
        }
        int64_t written = lengthen ? 2 * l : l, read = lengthen ? l : 2 * l;
        if (d + written < m && s + read < n) {
            // Source frames (lengthening) or output frames (shortening) of a whole cycle, the
            // first l included. With l = 441, k = 410 gives 1773 read for 2214 written, and k =
            // 640 gives 1764 written for 2205 read.
            int64_t count = lengthen ? (l * k * 512 / (512 - k) + 256) / 512 : (l * 512 * 512 / (k - 512) + 256) / 512;
            int64_t c = std::min(count - l, n - s - read);
            c = std::min(c, m - d - written);
            advance = c + l;
            for (int64_t j = 0; j < c; j++) out[(d + written + j) * stride] = in[(s + read + j) * stride];
        }
        // Lengthening writes l frames more than it reads, shortening reads l more than it writes;
        // advance is the smaller of the two.
        s += lengthen ? advance : advance + l;
        d += lengthen ? advance + l : advance;
    }
}

// ---- The plain resampler ----

int PlainWeight(int64_t t)
{
    const int16_t* table = SoundState.SineTable;
    // t is a distance in 128ths of a source frame. It may be negative: the masks wrap the table
    // index, so -64 reads entry 49152. At t = 0 the quotient would divide by zero, so its limit
    // stands in.
    int32_t x = static_cast<int32_t>(t * 402);
    int32_t s = x == 0 ? 16384 : static_cast<int32_t>(table[(t * 256) & 0xFFFF]) * 16384 / x;
    int32_t v = table[(t * 65536 / 32896 + 16384) & 0xFFFF];
    return s * (v * 8192 / 16384 + 8192) / 16384;
}

void PlainResample(const float* in, int64_t n, float* out, int64_t m)
{
    int64_t position = 0, fraction = 0;
    for (int64_t i = 0; i < m; i++) {
        // Whole frames and a remainder in m-ths keep the position exact, without drift. The step
        // comes before the sample: with 441000 to 480000 frames, output 0 lies at 0 +
        // 441000/480000 and output 1 at 1 + 402000/480000.
        fraction += n;
        position += fraction / m;
        fraction %= m;
        // On a whole frame the taps run 64 to each side, 129 in all; between frames there are 64
        // on each side, 128 in all. Near the ends the clamp drops taps.
        int64_t first = std::clamp<int64_t>(fraction == 0 ? position - 64 : position - 63, 0, n - 1);
        int64_t last = std::clamp<int64_t>(position + 64, 0, n - 1);
        // The distance from the first tap, falling by 128 with each tap and negative past the
        // position. For output 1 above it is 128 + 107 = 235.
        int64_t t = position * 128 + fraction * 128 / m - first * 128;
        float left = 0, right = 0;
        for (int64_t k = first; k <= last; k++, t -= 128) {
            float c = static_cast<float>(PlainWeight(t));
            left += in[k * 2] * c / 16384.0f;
            right += in[k * 2 + 1] * c / 16384.0f;
        }
        out[i * 2] = left;
        out[i * 2 + 1] = right;
    }
}

// Both rates count source frames whatever the output length, and a ratio above 1 means the library
// is faster.
void Report(const char* what, double library, double plain)
{
    std::printf("  %-34s library %10.0f frames/s  plain loop %10.0f frames/s  ratio %5.2f\n", what,
                FRAMES / library, FRAMES / plain, plain / library);
}

} // namespace

int main()
{
    SetSoundCaptureMixing(1);
    WindowState.Settings.WindowMode = 1;
    WindowState.Settings.RunInBackground = 1;
    if (StartLibrary() != 0) {
        std::printf("the library did not start\n");
        return 1;
    }
    int source = Sound_MakeSoftSound(2, 32, RATE, FRAMES, 1);
    // The plain loops read this same memory, so the handle is deleted only after the last
    // measurement.
    float* samples = static_cast<float*>(GetSoftSoundDataPointer(source));
    for (int64_t i = 0; i < FRAMES; i++) {
        samples[i * 2] = static_cast<float>(0.5 * std::sin(i * 0.0313) + 0.2 * std::sin(i * 0.173));
        samples[i * 2 + 1] = static_cast<float>(0.4 * std::sin(i * 0.0217) + 0.1 * std::sin(i * 0.311));
    }
    std::printf("Soft-sound stretching and resampling, 10 s of 44.1 kHz float stereo (median of %d runs)\n", RUNS);
    for (double factor : {1.25, 0.8}) {
        int64_t length = static_cast<int64_t>(FRAMES * factor);
        int target = Sound_MakeSoftSound(2, 32, RATE, length, 1);
        std::vector<float> plain(static_cast<size_t>(length * 2));
        double a = Seconds([&] { Sound_TimeStretchSoftSound(source, target); });
        double b = Seconds([&] {
            for (int c = 0; c < 2; c++) PlainStretch(samples + c, FRAMES, plain.data() + c, length, 2);
        });
        char what[64];
        std::snprintf(what, sizeof(what), "time stretch to %.2fx length", factor);
        Report(what, a, b);
        DeleteSoftSoundHandle(target);
    }
    {
        // 480000 frames; the product exceeds 32 bits, which the 64-bit FRAMES allows for.
        int64_t length = FRAMES * 48000 / RATE;
        int target = Sound_MakeSoftSound(2, 32, RATE, length, 1);
        std::vector<float> plain(static_cast<size_t>(length * 2));
        double a = Seconds([&] { Sound_ResampleSoftSound(source, target); });
        double b = Seconds([&] { PlainResample(samples, FRAMES, plain.data(), length); });
        Report("resample 44100 to 48000 frames", a, b);
        DeleteSoftSoundHandle(target);
    }
    DeleteSoftSoundHandle(source);
    EndLibrary();
    return 0;
}
