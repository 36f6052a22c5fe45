// String conversion speed: 932 to UTF-16, UTF-16 to 932 and UTF-8 to UTF-16
// through the library's converter against the platform's MultiByteToWideChar
// and WideCharToMultiByte, on the same text in the same run. Library and
// platform take turns for three rounds; each prints the median of the rounds
// in MB/s of source text, and the ratio.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "HvChar.h"

using namespace Harvo;

namespace {

const int Rounds = 3;

// About 4 MB of mixed Japanese and ASCII text, as UTF-16.
std::vector<wchar_t> MakeText()
{
    const wchar_t* pieces[] = {L"Harvo game text ", L"\x65E5\x672C\x8A9E\x306E\x6587\x7AE0", L"\x3042\x3044\x3046",
                               L"\x30AB\x30BF\x30AB\x30CA", L" 12345 ", L"\xFF71\xFF72", L"\x6F22\x5B57\r\n"};
    std::vector<wchar_t> text;
    while (text.size() < 2 * 1024 * 1024) {
        for (const wchar_t* piece : pieces) {
            for (const wchar_t* p = piece; *p != 0; p++) text.push_back(*p);
        }
    }
    text.push_back(0);
    return text;
}

// The best of five runs, so that other work on the machine counts less.
double SecondsPerRun(const std::function<void()>& run)
{
    double best = 1e9;
    for (int i = 0; i < 5; i++) {
        auto start = std::chrono::steady_clock::now();
        run();
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Both sides warmed up once, then taking turns; source bytes decide the MB/s.
void Compare(const char* name, size_t sourceBytes, const std::function<void()>& library,
             const std::function<void()>& platform)
{
    library();
    platform();
    std::vector<double> ours, theirs;
    for (int round = 0; round < Rounds; round++) {
        ours.push_back(sourceBytes / 1e6 / SecondsPerRun(library));
        theirs.push_back(sourceBytes / 1e6 / SecondsPerRun(platform));
    }
    double a = Median(ours), b = Median(theirs);
    std::printf("  %-16s %10.1f  %10.1f  %6.2f\n", name, a, b, a / b);
}

} // namespace

int main()
{
    CharCode_Init();
    std::vector<wchar_t> text = MakeText();
    int wideUnits = static_cast<int>(text.size());
    std::vector<wchar_t> wideOut(text.size() + 16);
    std::printf("MB/s of source text (%.2f M UTF-16 units), median of %d rounds\n", wideUnits / 1e6, Rounds);
    std::printf("  %-16s %10s  %10s  %6s\n", "conversion", "library", "platform", "ratio");
    for (int code : {CHAR_CODE_CP932, CHAR_CODE_UTF8}) {
        int bytes = CharCode_ConvertString(text.data(), -1, CHAR_CODE_UTF16LE, nullptr, 0, code);
        std::vector<char> source(bytes);
        CharCode_ConvertString(text.data(), -1, CHAR_CODE_UTF16LE, source.data(), source.size(), code);
        Compare(
            code == CHAR_CODE_CP932 ? "932 -> UTF-16" : "UTF-8 -> UTF-16", source.size(),
            [&] {
                CharCode_ConvertString(source.data(), -1, code, wideOut.data(), wideOut.size() * sizeof(wchar_t),
                                       CHAR_CODE_UTF16LE);
            },
            [&] {
                MultiByteToWideChar(code, 0, source.data(), bytes, wideOut.data(), static_cast<int>(wideOut.size()));
            });
        if (code != CHAR_CODE_CP932) continue;
        std::vector<char> narrowOut(source.size() + 16);
        Compare(
            "UTF-16 -> 932", text.size() * sizeof(wchar_t),
            [&] {
                CharCode_ConvertString(text.data(), -1, CHAR_CODE_UTF16LE, narrowOut.data(), narrowOut.size(),
                                       CHAR_CODE_CP932);
            },
            [&] {
                WideCharToMultiByte(CHAR_CODE_CP932, 0, text.data(), wideUnits, narrowOut.data(),
                                    static_cast<int>(narrowOut.size()), nullptr, nullptr);
            });
    }
    return 0;
}
