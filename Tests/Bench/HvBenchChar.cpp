// String conversion speed: 932 to UTF-16 and UTF-8 to UTF-16 through the
// library's converter against the platform's MultiByteToWideChar, on the same
// text in the same run. Prints MB/s of source text.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "HvChar.h"
#include "HvWinAPI.h"

using namespace Harvo;

namespace {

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

// The best of several runs, so that other work on the machine counts less.
template <typename F>
double SecondsPerRun(F run)
{
    run();
    double best = 1e9;
    for (int i = 0; i < 20; i++) {
        auto start = std::chrono::steady_clock::now();
        run();
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed.count() < best) best = elapsed.count();
    }
    return best;
}

void Compare(const char* name, int code, const std::vector<char>& source, std::vector<wchar_t>& out)
{
    int sourceBytes = static_cast<int>(source.size());
    double ours = SecondsPerRun([&] {
        CharCode_ConvertString(source.data(), -1, code, out.data(), out.size() * sizeof(wchar_t), CHAR_CODE_UTF16LE);
    });
    double platform = SecondsPerRun([&] {
        WinAPI.MultiByteToWideChar(code, 0, source.data(), sourceBytes, out.data(), static_cast<int>(out.size()));
    });
    double megabytes = sourceBytes / 1e6;
    printf("%-14s library %8.1f MB/s   MultiByteToWideChar %8.1f MB/s   (%.2f MB)\n", name, megabytes / ours,
           megabytes / platform, megabytes);
}

} // namespace

int main()
{
    WinAPI_EnsureLoaded();
    CharCode_Init();
    std::vector<wchar_t> text = MakeText();
    std::vector<wchar_t> out(text.size() + 16);
    for (int code : {CHAR_CODE_CP932, CHAR_CODE_UTF8}) {
        int bytes = CharCode_ConvertString(text.data(), -1, CHAR_CODE_UTF16LE, nullptr, 0, code);
        std::vector<char> source(bytes);
        CharCode_ConvertString(text.data(), -1, CHAR_CODE_UTF16LE, source.data(), source.size(), code);
        Compare(code == CHAR_CODE_CP932 ? "932 -> UTF-16" : "UTF-8 -> UTF-16", code, source, out);
    }
    return 0;
}
