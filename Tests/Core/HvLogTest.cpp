// Log: the file read back byte for byte: byte-order mark, time stamps,
// indentation, line ends, the switches, error codes and the file settings.
#include "HvCoreTestSupport.h"
#include "HvChar.h"
#include "HvFile.h"
#include "HvSystem.h"
#include "Public/HarvoText.h"

#include <regex>

using namespace Harvo;
using HarvoTest::LogCapture;

// Writes through the log's entry points and compares the file, the return codes and the shared
// LogState and SystemFlags with exact values. Many tests hold a LogCapture, which gives the log a
// named file and reads it back; others close the log and set folder and name themselves. The file
// name is settled and the byte-order mark written when the file opens, so a test that needs a
// fresh start closes the log first. Switches, folder, name and character code outlive a test,
// which is why many tests end by resetting them.
TEST(LogFile, StartsWithByteOrderMarkAndStampsOpenLines)
{
    LogCapture log(L"LogStamp.txt", true);
    Log_AddTextW(L"abc");
    Log_AddTextW(L"def\n");
    Log_AddTextW(L"next\n");
    std::string bytes = log.Bytes();
    // Stops the test on a shorter file, because substr(3) below throws when fewer than three bytes
    // exist.
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ("\xEF\xBB\xBF", bytes.substr(0, 3));
    // Only two stamps are expected for three writes: "def" continues the line that "abc" left
    // open, so it gets none.
    EXPECT_TRUE(std::regex_match(bytes.substr(3), std::regex("[0-9]+:abcdef\r\n[0-9]+:next\r\n"))) << bytes;
}

// Each case: indentation depth, the writes, and the exact bytes after the mark.
TEST(LogFile, LineBuildingIsExact)
{
    struct CASE {
        const char* Name;
        int Indent;
        std::vector<const wchar_t*> Writes;
        std::string Expected;
    } cases[] = {
        {"OneLineFromTwoWrites", 0, {L"abc", L"def\n"}, "abcdef\r\n"},
        {"Indented", 2, {L"x\n"}, "\t\tx\r\n"},
        {"IndentOnlyAtLineStart", 1, {L"a", L"b\nc\n"}, "\tab\r\nc\r\n"},
        {"StopsAtFirstCrLf", 0, {L"a\nb\r\nc\nd"}, "a\r\nb\r\nc\nd"},
        {"LeadingLineFeed", 0, {L"\nz\n"}, "\r\nz\r\n"},
        {"Japanese", 0, {L"非同期読み込み\n"}, "\xE9\x9D\x9E\xE5\x90\x8C\xE6\x9C\x9F\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x81\xBF\r\n"},
        {"Empty", 0, {L"", L"q\n"}, "q\r\n"},
    };
    // At depth 1, "a" then "b\nc\n" gives one tab before "ab" and none before "c": indentation is
    // added when a write opens a line, not after a line feed inside the text. In "a\nb\r\nc\nd"
    // line feeds become CR LF up to the first CR LF, and the rest passes through unchanged.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        LogCapture log(L"LogLines.txt");
        for (int i = 0; i < c.Indent; i++) Log_IndentIncrease();
        for (const wchar_t* text : c.Writes) EXPECT_EQ(0, Log_AddTextW(text));
        EXPECT_EQ(c.Expected, log.Text());
    }
}

TEST(LogFile, FormattedWritersAppendTheLineFeed)
{
    LogCapture log(L"LogFormat.txt");
    Log_AddFormatW(L"%d %ls %x", -12, L"text", 0xbeefu);
    Log_AddFormat(L"[%5d]", 42);
    Log_WriteFormat(LOG_KIND_APPLICATION, 0, L"app %d", 7);
    EXPECT_EQ("-12 text beef\r\n[   42]\r\napp 7\r\n", log.Text());
    // The lines above came out without tabs, so the depth is already 0 and a further decrease must
    // leave it there instead of reaching -1.
    Log_IndentDecrease();
    EXPECT_EQ(0, LogState.IndentDepth);
}

TEST(LogSwitches, LibraryAndWholeLogOffSeparately)
{
    LogCapture log(L"LogSwitches.txt");
    SetLibraryLogOutput(0);
    // A suppressed write still returns 0, so callers can't tell from the result that nothing was
    // written.
    EXPECT_EQ(0, Log_AddTextW(L"library\n"));
    EXPECT_EQ(0, Log_WriteText(LOG_KIND_APPLICATION, 0, L"application\n"));
    SetLibraryLogOutput(1);
    SetLogFileOutput(0);
    EXPECT_EQ(0, Log_WriteText(LOG_KIND_APPLICATION, 0, L"hidden\n"));
    // The last error is recorded even while the log is off; only the line in the file is dropped.
    EXPECT_EQ(-1, Log_AddErrorW(0x01010004, L"failure while off"));
    EXPECT_EQ(0x01010004, SystemFlags.LastErrorCode);
    EXPECT_STREQ(L"failure while off", SystemFlags.LastErrorMessage);
    SetLogFileOutput(1);
    EXPECT_EQ(-1, Log_AddErrorFormatW(7, L"code %d", 7));
    EXPECT_EQ(7, SystemFlags.LastErrorCode);
    // The formatted writer stores its message with the line feed it appends, while the plain one
    // above stored the text as given.
    EXPECT_STREQ(L"code 7\n", SystemFlags.LastErrorMessage);
    EXPECT_EQ("application\r\ncode 7\r\n", log.Text());
}

// A formatted error writer fails only when it carries a code; without one it
// is a plain entry and succeeds.
TEST(LogFile, FormattedErrorWritersFailOnlyWithACode)
{
    // The lambdas capture nothing, so they convert to plain function pointers and one loop can
    // drive three writers with different text types.
    struct CASE {
        const char* Name;
        int (*Write)(int code);
    } cases[] = {
        {"Narrow", [](int code) { return Log_AddErrorFormatNarrow(code, "n%d", code); }},
        {"Wide", [](int code) { return Log_AddErrorFormat(code, L"w%d", code); }},
        {"Utf16", [](int code) { return Log_AddErrorFormatW(code, L"u%d", code); }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        LogCapture log(L"LogErrorResults.txt");
        EXPECT_EQ(0, c.Write(0));
        EXPECT_EQ(-1, c.Write(3));
        EXPECT_EQ(3, SystemFlags.LastErrorCode);
    }
}

TEST(LogSwitches, LogOffCreatesNoFile)
{
    std::wstring path = HarvoTest::TestFolder() + L"\\LogNever.txt";
    // A file left by an earlier run would make the check below fail, so it is removed first.
    DeleteFileW(path.c_str());
    // With the log closed, the write below would have to open the file, which is the step the
    // switch must prevent.
    Log_CloseFile();
    SetLogFileOutput(0);
    SetLogDirectoryW(HarvoTest::TestFolder().c_str());
    SetLogFileNameW(L"LogNever.txt");
    Log_AddTextW(L"nothing\n");
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
    EXPECT_EQ(0, LogState.Opened);
    SetLogFileOutput(1);
}

TEST(LogFile, ReopenedLogStartsEmpty)
{
    LogCapture log(L"LogReopen.txt");
    Log_AddTextW(L"first run\n");
    // The next write opens the file again, which empties it and writes a new mark; "first run"
    // must be gone.
    Log_CloseFile();
    Log_AddTextW(L"second\n");
    EXPECT_EQ("\xEF\xBB\xBFsecond\r\n", log.Bytes());
}

TEST(LogSettings, NameAndDirectoryLimits)
{
    LogCapture log(L"LogLimits.txt");
    // The longest accepted name is 255 characters and the longest folder 1535; one more of either
    // is refused with -1.
    std::wstring name255(255, L'n');
    std::wstring name256(256, L'n');
    EXPECT_EQ(-1, SetLogFileNameW(name256.c_str()));
    EXPECT_EQ(0, SetLogFileNameW(name255.c_str()));
    EXPECT_EQ(name255, LogState.UserFileName);
    EXPECT_EQ(-1, SetLogDirectoryW(std::wstring(1536, L'd').c_str()));
    EXPECT_EQ(0, SetLogDirectoryW(std::wstring(1535, L'd').c_str()));
    EXPECT_EQ(-1, SetLogFileNameW(nullptr));
    // Back to the capture's file, so that later lines do not make a file of the long name.
    SetLogDirectoryW(HarvoTest::TestFolder().c_str());
    SetLogFileNameW(L"LogLimits.txt");
}

TEST(LogSettings, PathJoinsFolderAndName)
{
    struct CASE {
        const wchar_t* Folder;
        const wchar_t* Expected;
    } cases[] = {{L"C:\\logs", L"C:\\logs\\Log.txt"}, {L"C:\\logs\\", L"C:\\logs\\Log.txt"},
                 {L"C:/logs/", L"C:/logs/Log.txt"}};
    Log_CloseFile();
    for (const CASE& c : cases) {
        SetLogDirectoryW(c.Folder);
        // Set directly in the state, so the path can be joined without opening a file in these
        // folders.
        wcscpy(LogState.FileName, L"Log.txt");
        wchar_t path[512];
        // The size is in bytes, unlike the character count GetCurrentDirectoryW takes below.
        Log_GetFilePath(path, sizeof(path));
        EXPECT_STREQ(c.Expected, path);
    }
    // No folder set: opening the log fetches the current directory and remembers it.
    LogState.Directory[0] = 0;
    Log_OpenFile();
    Log_CloseFile();
    wchar_t current[512];
    GetCurrentDirectoryW(512, current);
    EXPECT_STREQ(current, LogState.Directory);
    // Asked for the path with no folder set, the log fetches the folder itself.
    LogState.Directory[0] = 0;
    wchar_t path[512];
    Log_GetFilePath(path, sizeof(path));
    EXPECT_EQ(std::wstring(current) + L"\\" + LogState.FileName, path);
    EXPECT_STREQ(current, LogState.Directory);
    SetLogDirectoryW(HarvoTest::TestFolder().c_str());
}

// The narrow writers and setters read the application's code in its own units,
// also where a unit is two or four bytes wide.
TEST(LogFile, NarrowWritersTakeTheUnitsOfTheirCode)
{
    // Widens ASCII to little-endian units by adding unit - 1 zero bytes after each character, then
    // one zero unit as terminator. With unit 4, "ab" becomes 12 bytes.
    auto inCode = [](const std::string& ascii, size_t unit) {
        std::string text;
        for (char c : ascii) {
            text += c;
            text.append(unit - 1, '\0');
        }
        return text.append(unit, '\0');
    };
    struct CASE {
        const char* Name;
        int Code;
        const char* Text;
        int (*Write)(const char* text);
        std::string Expected;
    } cases[] = {
        {"FormatUtf16", CHAR_CODE_UTF16LE, "ab%d", [](const char* t) { return Log_AddApplicationFormat(t, 7); }, "ab7\r\n"},
        {"FormatUtf32", CHAR_CODE_UTF32LE, "ab%d", [](const char* t) { return Log_AddApplicationFormat(t, 7); }, "ab7\r\n"},
        {"WideFieldUtf16", CHAR_CODE_UTF16LE, "%1500d", [](const char* t) { return Log_AddApplicationFormat(t, 7); },
         std::string(1499, ' ') + "7\r\n"},
        {"LengthUtf16", CHAR_CODE_UTF16LE, "abcd", [](const char* t) { return Log_AddApplicationTextLen(t, 2); }, "ab"},
        {"TextUtf32", CHAR_CODE_UTF32LE, "xyz\n", [](const char* t) { return Log_AddApplicationText(t); }, "xyz\r\n"},
    };
    // Code and character set are saved separately; the set is restored last, so nothing that
    // setting the code does to it remains.
    const int savedCode = CharCode_GetCharCodeRaw();
    const int savedSet = CharCode_GetCharSet();
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        LogCapture log(L"LogNarrowUnits.txt");
        CharCode_SetCharCode(c.Code);
        std::string text = inCode(c.Text, CharCode_GetUnitSizeCore(c.Code));
        // The length case passes 2 for "abcd" and expects "ab", so the length counts units; two
        // bytes would cover only "a". The wide field gives 1499 spaces and a 7.
        EXPECT_EQ(0, c.Write(text.data()));
        CharCode_SetCharCode(savedCode);
        CharCode_SetCharSetRaw(savedSet);
        EXPECT_EQ(c.Expected, log.Text());
    }
    CharCode_SetCharCode(CHAR_CODE_UTF32LE);
    int result = SetLogFileName(inCode("LogNarrowName.txt", 4).data());
    CharCode_SetCharCode(savedCode);
    CharCode_SetCharSetRaw(savedSet);
    EXPECT_EQ(0, result);
    EXPECT_STREQ(L"LogNarrowName.txt", LogState.UserFileName);
    // Clears the user name, so later opens don't keep using this one.
    SetLogFileNameW(L"");
}

// A folder emptied while the log is open is the current directory again for
// the next write, which lands in the file of that folder.
TEST(LogSettings, EmptiedFolderIsFetchedByTheNextWrite)
{
    LogCapture log(L"LogRefetch.txt");
    wchar_t current[1024];
    GetCurrentDirectoryW(1024, current);
    std::wstring path = std::wstring(current) + L"\\LogRefetch.txt";
    DeleteFileW(path.c_str());
    ASSERT_EQ(0, SetLogDirectoryW(L""));
    EXPECT_EQ(0, Log_AddTextW(L"here\n"));
    EXPECT_STREQ(current, LogState.Directory);
    // No mark is expected: it is written at the open, and the log was already open when this write
    // reached the new folder.
    EXPECT_EQ("here\r\n", HarvoTest::ReadFileBytes(path));
    DeleteFileW(path.c_str());
    SetLogDirectoryW(HarvoTest::TestFolder().c_str());
}

// A file table that logs while the log fetches its folder is asked once: the
// line it logs meanwhile does not fetch again (it would never end).
TEST(LogSettings, AFolderFetchThatLogsIsAskedOnce)
{
    LogCapture log(L"LogRefetchLogs.txt");
    // Static because the replacement function captures nothing, as a function pointer requires,
    // and so can reach only static variables.
    static FILE_SOURCE_OPS saved;
    static int asked;
    saved = *File_GetSourceOps();
    asked = 0;
    // A copy of the current table, so that only the folder function differs.
    FILE_SOURCE_OPS ops = saved;
    ops.GetCurrentDirBounded = [](wchar_t* buffer, size_t capacity) {
        asked++;
        Log_AddTextW(L"asked\n");
        return saved.GetCurrentDirBounded(buffer, capacity);
    };
    ASSERT_EQ(0, File_SetSourceOps(&ops));
    ASSERT_EQ(0, SetLogDirectoryW(L""));
    EXPECT_EQ(0, Log_AddTextW(L"here\n"));
    File_SetSourceOps(&saved);
    EXPECT_EQ(1, asked);
    wchar_t current[1024];
    GetCurrentDirectoryW(1024, current);
    EXPECT_STREQ(current, LogState.Directory);
    // The nested line comes first, because the folder is fetched before the outer line is written.
    EXPECT_EQ("asked\r\nhere\r\n", HarvoTest::ReadFileBytes(std::wstring(current) + L"\\LogRefetchLogs.txt"));
    DeleteFileW((std::wstring(current) + L"\\LogRefetchLogs.txt").c_str());
    SetLogDirectoryW(HarvoTest::TestFolder().c_str());
}

// The longest folder and name the setters accept still name one file: the
// file the open creates is the file every write appends to.
TEST(LogSettings, TheLongestFolderAndNameReachTheirFile)
{
    std::vector<std::wstring> folders;
    std::wstring folder = HarvoTest::TestFolder();
    // Each level adds 201 characters, a backslash and 200 letters. From a folder of 35 the loop
    // stops at 1442, and the last level adds a backslash and 92 letters to reach 1535.
    while (folder.size() + 201 < 1535) {
        folder += L"\\" + std::wstring(200, L'd');
        CreateDirectoryW(folder.c_str(), nullptr);
        folders.push_back(folder);
    }
    folder += L"\\" + std::wstring(1534 - folder.size(), L'e');
    CreateDirectoryW(folder.c_str(), nullptr);
    folders.push_back(folder);
    ASSERT_EQ(1535u, folder.size());
    // 251 letters and ".txt" make 255, the longest name the setter accepts.
    std::wstring name = std::wstring(251, L'n') + L".txt";
    Log_CloseFile();
    SetLogTimeStamp(0);
    ASSERT_EQ(0, SetLogDirectoryW(folder.c_str()));
    ASSERT_EQ(0, SetLogFileNameW(name.c_str()));
    Log_AddTextW(L"far\n");
    Log_CloseFile();
    std::wstring path = folder + L"\\" + name;
    // The literal is split because "f" and "a" are hex digits and would otherwise be read as part
    // of the \xBF escape.
    EXPECT_EQ("\xEF\xBB\xBF" "far\r\n", HarvoTest::ReadFileBytes(path));
    DeleteFileW(path.c_str());
    // Deepest first, since RemoveDirectoryW removes only empty folders.
    for (auto at = folders.rbegin(); at != folders.rend(); ++at) RemoveDirectoryW(at->c_str());
    SetLogTimeStamp(1);
    SetLogDirectoryW(HarvoTest::TestFolder().c_str());
    SetLogFileNameW(L"");
}

TEST(LogSettings, DatedNameCarriesTheTime)
{
    Log_CloseFile();
    SetLogFileNameW(L"");
    SetLogFileNameDated(1);
    SetLogDirectoryW(HarvoTest::TestFolder().c_str());
    Log_AddTextW(L"dated\n");
    std::string name = HarvoTest::Utf8(LogState.FileName);
    // Month and day have no leading zero and can't be 0, while hour, minute and second may be, as
    // in Log2031_4_9_0_5_0.txt.
    EXPECT_TRUE(std::regex_match(name, std::regex("Log20[0-9]{2}_[1-9][0-9]?_[1-9][0-9]?_[0-9]{1,2}_[0-9]{1,2}_[0-9]{1,2}\\.txt")))
        << name;
    wchar_t path[1024];
    // Taken while the state still holds the dated name; the later open replaces it, and this file
    // could then not be found for deletion.
    Log_GetFilePath(path, sizeof(path));
    Log_CloseFile();
    DeleteFileW(path);
    SetLogFileNameDated(0);
    SetLogFileNameW(L"");
    // With no user name and dating off, the open falls back to the fixed name.
    Log_OpenFile();
    EXPECT_STREQ(L"Log.txt", LogState.FileName);
    Log_GetFilePath(path, sizeof(path));
    Log_CloseFile();
    DeleteFileW(path);
}
