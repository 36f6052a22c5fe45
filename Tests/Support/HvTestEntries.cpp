/*
 * Collects debugger output in one static string while a body runs, dropping every carriage return
 * on the way. Captures must not be nested, because an inner one clears the outer's text and takes
 * it away.
 */
#include "HvTestEntries.h"

#include "HvWinAPI.h"

namespace HarvoTest {

namespace {

std::wstring Captured;

void WINAPI CaptureDebugText(LPCWSTR text)
{
    for (const wchar_t* at = text; *at != 0; at++) {
        if (*at != L'\r') Captured += *at;
    }
}

} // namespace

std::wstring CaptureLog(const std::function<void()>& body)
{
    Harvo::WinAPI_EnsureLoaded();
    Captured.clear();
    {
        ScopedEntry<decltype(Harvo::WinAPI.OutputDebugStringW)> output(Harvo::WinAPI.OutputDebugStringW,
                                                                       CaptureDebugText);
        body();
    }
    std::wstring text;
    text.swap(Captured);
    return text;
}

} // namespace HarvoTest
