// Shared helpers of the core tests: a log file of their own that can be read
// back byte for byte, and a heap stop that throws instead of ending the process.
#pragma once

#include "HvHeap.h"
#include "HvLog.h"
#include "Public/HarvoCore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <windows.h>

namespace HarvoTest {

struct HEAP_STOPPED {};

inline void ThrowOnStop()
{
    throw HEAP_STOPPED{};
}

// The folder the core tests write their log files into.
inline std::wstring TestFolder()
{
    wchar_t path[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, path);
    std::wstring folder(path, length);
    folder += L"HarvoCoreTest";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

inline std::string ReadFileBytes(const std::wstring& path)
{
    std::string bytes;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) return bytes;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.append(buffer, count);
    fclose(file);
    return bytes;
}

inline std::string Utf8(const wchar_t* text)
{
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], bytes, nullptr, nullptr);
    result.resize(static_cast<size_t>(bytes) - 1);
    return result;
}

inline size_t CountOccurrences(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) count++;
    return count;
}

// Starts a fresh log file of the test's own with the given settings; Text()
// returns what was written after the byte-order mark.
class LogCapture {
public:
    explicit LogCapture(const wchar_t* name, bool timeStamps = false)
    {
        Harvo::Log_CloseFile();
        Harvo::SetLogFileOutput(1);
        Harvo::SetLibraryLogOutput(1);
        Harvo::SetLogTimeStamp(timeStamps ? 1 : 0);
        Harvo::SetLogFileNameDated(0);
        Harvo::SetLogDirectoryW(TestFolder().c_str());
        Harvo::SetLogFileNameW(name);
        Harvo::Log_OpenFile();
        Path = TestFolder() + L"\\" + name;
    }

    ~LogCapture()
    {
        Harvo::Log_CloseFile();
        Harvo::SetLogTimeStamp(1);
        DeleteFileW(Path.c_str());
    }

    std::string Bytes() const { return ReadFileBytes(Path); }

    std::string Text() const
    {
        std::string bytes = Bytes();
        return bytes.size() >= 3 ? bytes.substr(3) : std::string();
    }

    std::wstring Path;
};

// Sends the log to a fresh file of the test folder without opening it, so that
// the child process of a death test writes it; the path.
inline std::wstring StartDeathLog(const wchar_t* name)
{
    std::wstring path = TestFolder() + L"\\" + name;
    DeleteFileW(path.c_str());
    Harvo::Log_CloseFile();
    Harvo::SetLogTimeStamp(0);
    Harvo::SetLogDirectoryW(TestFolder().c_str());
    Harvo::SetLogFileNameW(name);
    return path;
}

} // namespace HarvoTest
