// The blocking prompts, answered by messages posted as soon as each prompt's
// handle is active (activation flushes what came before): a line of text, a
// cancelled prompt, a number out of range asked again, the cancel values at
// the ends of int, a quit during the prompt, and lengths no buffer can hold.
#include <gtest/gtest.h>

#include "Harvo.h"
#include "HvInputString.h"
#include "HvTestLibrary.h"
#include "HvWindow.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace Harvo;
using HarvoTest::StartedLibrary;

namespace {

// Each answer goes to the next prompt handle that becomes active; a 0 unit posts WM_CLOSE.
class Prompts : public StartedLibrary {
protected:
    void TearDown() override
    {
        if (answerer.joinable()) answerer.join();
        StartedLibrary::TearDown();
    }
    void Answer(std::vector<std::wstring> answers)
    {
        if (answerer.joinable()) answerer.join();
        int before = GetActiveKeyInputHandle();
        answerer = std::thread([answers, before] {
            int last = before;
            for (const std::wstring& keys : answers) {
                int handle = -1;
                for (int i = 0; i < 1000; i++) {
                    handle = reinterpret_cast<volatile int&>(InputStringState.ActiveHandle);
                    if (handle != -1 && handle != last) break;
                    Sleep(5);
                }
                last = handle;
                for (wchar_t key : keys) {
                    if (key == 0) {
                        PostMessageW(WindowState.MainWindow, WM_CLOSE, 0, 0);
                    } else {
                        PostMessageW(WindowState.MainWindow, WM_CHAR, key, 0);
                    }
                }
            }
        });
    }
    std::thread answerer;
};

} // namespace

TEST_F(Prompts, TextIsEnteredOrTheBufferKeptOnEscape)
{
    int active = CreateKeyInputHandle(10, 1, 0, 0, 0, 0);
    ActivateKeyInputHandle(active);
    RECT area{10, 20, 300, 200};
    SetDrawClipRect(area.left, area.top, area.right, area.bottom);
    wchar_t buffer[16] = L"keep";
    Answer({L"hi\r"});
    EXPECT_EQ(PromptStringW(0, 0, 8, buffer, 1), 1);
    EXPECT_STREQ(buffer, L"hi");
    EXPECT_EQ(GetActiveKeyInputHandle(), -1) << "activation is not given back";
    RECT after{};
    GetDrawClipRect(&after);
    EXPECT_EQ(after.left, area.left);
    EXPECT_EQ(after.bottom, area.bottom) << "the draw area is put back";
    EXPECT_EQ(InputStringState.ImeWantedByHandle, 0);

    char narrow[16] = "keep";
    Answer({L"x\x1B"});
    EXPECT_EQ(PromptString(0, 0, 8, narrow, 1), 2);
    EXPECT_STREQ(narrow, "keep");
    Answer({L"ab\r"});
    EXPECT_EQ(PromptSingleByteString(0, 0, 8, narrow, 0), 1);
    EXPECT_STREQ(narrow, "ab");
    DisposeKeyInputHandle(active);
}

TEST_F(Prompts, NumbersOutOfRangeAreAskedAgainAndCancelStaysInsideInt)
{
    Answer({L"70\r", L"42\r"});
    EXPECT_EQ(PromptNumberInput(0, 0, 50, -100, 1), 42) << "70 is above the maximum";
    Answer({L"-98\r"});
    EXPECT_EQ(PromptNumberInput(0, 0, 50, -100, 1), -98);
    Answer({L"\x1B"});
    EXPECT_EQ(PromptNumberInput(0, 0, 50, -100, 1), 51);
    Answer({L"\x1B"});
    EXPECT_EQ(PromptNumberInput(0, 0, INT_MAX, 0, 1), INT_MAX) << "one above INT_MAX is kept at INT_MAX";
}

TEST_F(Prompts, AQuitEndsThePromptWithTheFailureValue)
{
    Answer({std::wstring(L"12") + L'\0'});
    EXPECT_EQ(PromptNumberInput(0, 0, 50, -100, 1), -101) << "never the unchecked number";
}

// A length whose UTF-16 copy has no memory size (or none that can be had) is
// refused before the prompt starts: it never clears the IME-wanted flag.
TEST_F(Prompts, LengthsPastMemorySizesFailBeforeThePrompt)
{
    char narrow[8] = "keep";
    for (uint64_t length : {UINT64_MAX, UINT64_MAX / 2, UINT64_MAX / 2 - 1}) {
        InputStringState.ImeWantedByHandle = 1;
        EXPECT_EQ(PromptString(0, 0, length, narrow, 1), -1) << length;
        EXPECT_EQ(InputStringState.ImeWantedByHandle, 1) << length;
    }
    EXPECT_STREQ(narrow, "keep");
    InputStringState.ImeWantedByHandle = 0;
}
