// Throughput of the math module: 4x4 matrix products and segment-triangle hit
// tests per second, float and double, on fixed pseudo-random data.
#include "HvMath.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <type_traits>
#include <vector>

using namespace Harvo;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// F is the multiply function under test and M its matrix type. Each product takes the previous
// result as its input, so the rate is that of a dependent chain, not of independent products.
template <typename M, typename F> double MatrixProducts(F multiply, int rounds)
{
    // The fixed seed gives the float and the double run the same sequence of values, rounded to
    // the element type of M.
    std::mt19937 random(1);
    std::uniform_real_distribution<double> value(-1, 1);
    std::vector<M> matrices(256);
    for (M& m : matrices)
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) m.m[r][c] = static_cast<typename std::remove_reference<decltype(m.m[0][0])>::type>(value(random));
    M accumulator = matrices[0];
    auto start = Clock::now();
    for (int i = 0; i < rounds; i++) {
        const M& next = matrices[i & 255];
        // The destination is also the first operand, so multiply has to accept an output that
        // overlaps an input.
        multiply(&accumulator, &accumulator, &next);
        // The restart matrix changes each time: i = 255 picks matrices[0], i = 511 picks
        // matrices[1].
        if ((i & 255) == 255) accumulator = matrices[(i >> 8) & 255]; // keep the values bounded
    }
    double seconds = Seconds(start);
    // The volatile read uses the result, so the compiler can't drop the loop as dead work.
    volatile double sink = accumulator.m[1][2];
    (void)sink;
    return rounds / seconds;
}

template <typename V, typename H, typename F> double SegmentTriangleTests(F test, int rounds, int* hits)
{
    std::mt19937 random(2);
    std::uniform_real_distribution<double> value(-1, 1);
    using S = decltype(V{}.x);
    // Five points a test; the highest index used is 1023 * 5 + 4 = 5119, the last element.
    std::vector<V> points(5 * 1024);
    for (V& p : points) p = V{static_cast<S>(value(random)), static_cast<S>(value(random)), static_cast<S>(value(random))};
    int count = 0;
    auto start = Clock::now();
    for (int i = 0; i < rounds; i++) {
        const V* p = &points[(i & 1023) * 5];
        H hit = test(p[0], p[1], p[2], p[3], p[4]);
        // Summing Hit gives the printed percentage and also keeps the tests from being optimized
        // away.
        count += hit.Hit;
    }
    double seconds = Seconds(start);
    *hits = count;
    return rounds / seconds;
}

} // namespace

int main()
{
    const int products = 20000000, tests = 10000000;
    double mf = MatrixProducts<MAT4>(Mat4MultiplyOut, products);
    double md = MatrixProducts<MAT4D>(Mat4MultiplyOutD, products);
    int hitsF = 0, hitsD = 0;
    double tf = SegmentTriangleTests<VEC3, SEGMENT_HIT>(HitCheck_LineTriangle, tests, &hitsF);
    double td = SegmentTriangleTests<VEC3D, SEGMENT_HITD>(HitCheck_LineTriangleD, tests, &hitsD);
    std::printf("Mat4MultiplyOut:        %.1f million products/s\n", mf / 1e6);
    std::printf("Mat4MultiplyOutD:       %.1f million products/s\n", md / 1e6);
    std::printf("HitCheck_LineTriangle:  %.1f million tests/s (%.1f%% hits)\n", tf / 1e6, 100.0 * hitsF / tests);
    std::printf("HitCheck_LineTriangleD: %.1f million tests/s (%.1f%% hits)\n", td / 1e6, 100.0 * hitsD / tests);
    return 0;
}
