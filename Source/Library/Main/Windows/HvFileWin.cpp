// File module, Windows half: plain files read directly, or through a read
// thread of their own that serves one command at a time and reads up to 128 KB
// ahead while idle; directory searches and the current directory. Works on the
// OS_FILE_STREAM records of HvFile.cpp.
// Calls: HvWinAPIWrap, HvWindowSettings, ../HvPath.
#include "../HvFile.h"

#include "../HvWindow.h"
#include "../HvChar.h"
#include "../HvDirectory.h"
#include "../HvString.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

#include <cstring>

namespace Harvo {

namespace {

// Pieces of one read-thread command and of one WriteFile: well below the
// 32-bit count, so that no platform layer meets a count of 2 GiB or more.
const uint64_t READ_PIECE = 0x40000000;
// Pieces of a direct read: one ReadFile of many megabytes moves the bytes
// markedly slower than the same bytes asked for a megabyte at a time (a whole
// file loaded into memory in one read).
const uint64_t DIRECT_READ_PIECE = 0x100000;

// Null when the file cannot be opened; the narrow form also gives null for a
// path it cannot convert, where the platform gives INVALID_HANDLE_VALUE.
HANDLE OpenForReading(const wchar_t* path)
{
    HANDLE file = CreateFile_Wrap(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

int64_t SizeOf(HANDLE file)
{
    DWORD high = 0;
    DWORD low = WinAPI.GetFileSize(file, &high);
    return static_cast<int64_t>((uint64_t(high) << 32) | low);
}

void WaitIdle(OS_FILE_STREAM* file)
{
    WinAPI.WaitForSingleObject(file->IdleEvent, INFINITE);
}

void StartCommand(OS_FILE_STREAM* file)
{
    WinAPI.ResetEvent(file->IdleEvent);
    WinAPI.SetEvent(file->RequestEvent);
}

void WaitThreadExit(OS_FILE_STREAM* file, DWORD sleep)
{
    DWORD code = STILL_ACTIVE;
    while (WinAPI.GetExitCodeThread(file->Thread, &code) && code == STILL_ACTIVE) WinAPI.Sleep(sleep);
}

void ReleaseThreadObjects(OS_FILE_STREAM* file)
{
    Memory_Free(file->Cache);
    file->Cache = nullptr;
    if (file->IdleEvent) WinAPI.CloseHandle(file->IdleEvent);
    if (file->RequestEvent) WinAPI.CloseHandle(file->RequestEvent);
    file->IdleEvent = file->RequestEvent = nullptr;
}

void ThreadRead(OS_FILE_STREAM* file)
{
    unsigned char* destination = static_cast<unsigned char*>(file->ReadDestination);
    if (file->Cache && file->ReadPosition == file->CacheStart && file->CacheFill != 0) {
        uint32_t n = file->ReadSize < file->CacheFill ? file->ReadSize : static_cast<uint32_t>(file->CacheFill);
        memcpy(destination, file->Cache, n);
        destination += n;
        file->ReadPosition += n;
        file->CacheStart += n;
        file->ReadSize -= n;
        file->CacheFill -= n;
        if (file->CacheFill > 0) memmove(file->Cache, file->Cache + n, static_cast<size_t>(file->CacheFill));
    }
    if (file->ReadSize == 0) return;
    FileWin_SetPosition(file->ThreadFile, file->ReadPosition);
    DWORD read = 0;
    if (!WinAPI.ReadFile(file->ThreadFile, destination, file->ReadSize, &read, nullptr)) read = 0;
    file->ReadSize = read;
    if (file->Cache) {
        file->CacheStart = file->ReadPosition + read;
        file->CacheFill = 0;
    }
}

void ReadAhead(OS_FILE_STREAM* file)
{
    if (file->ThreadFile == nullptr || file->CacheFill >= FILE_CACHE_SIZE) return;
    FileWin_SetPosition(file->ThreadFile, file->CacheStart + file->CacheFill);
    DWORD read = 0;
    DWORD want = static_cast<DWORD>(FILE_CACHE_SIZE - file->CacheFill);
    if (WinAPI.ReadFile(file->ThreadFile, file->Cache + file->CacheFill, want, &read, nullptr)) file->CacheFill += read;
}

DWORD WINAPI ReadThread(void* parameter)
{
    OS_FILE_STREAM* file = static_cast<OS_FILE_STREAM*>(parameter);
    for (;;) {
        DWORD wait = WinAPI.WaitForSingleObject(file->RequestEvent, file->Cache ? 100 : INFINITE);
        if (wait == WAIT_TIMEOUT) {
            ReadAhead(file);
            continue;
        }
        WinAPI.ResetEvent(file->RequestEvent);
        WinAPI.ResetEvent(file->IdleEvent);
        bool end = false;
        switch (file->Command) {
        case FILE_THREAD_COMMAND_OPEN:
            file->ThreadFile = OpenForReading(file->Path);
            if (file->ThreadFile == nullptr) {
                file->OpenFailed = 1;
                end = true;
            }
            break;
        case FILE_THREAD_COMMAND_CLOSE:
            if (file->ThreadFile) WinAPI.CloseHandle(file->ThreadFile);
            file->ThreadFile = nullptr;
            break;
        case FILE_THREAD_COMMAND_READ: ThreadRead(file); break;
        case FILE_THREAD_COMMAND_SEEK:
            FileWin_SetPosition(file->ThreadFile, file->SeekPosition);
            if (file->Cache) {
                file->CacheStart = file->SeekPosition;
                file->CacheFill = 0;
            }
            break;
        case FILE_THREAD_COMMAND_END:
            if (file->ThreadFile) WinAPI.CloseHandle(file->ThreadFile);
            file->ThreadFile = nullptr;
            end = true;
            break;
        default: break;
        }
        if (end) break;
        WinAPI.SetEvent(file->IdleEvent);
    }
    WinAPI.SetEvent(file->IdleEvent);
    WinAPI.ExitThread(1);
    return 1;
}

int OpenThreadMode(OS_FILE_STREAM* file, const wchar_t* path)
{
    HANDLE probe = OpenForReading(path);
    if (probe == nullptr) return -1;
    file->Size = SizeOf(probe);
    WinAPI.CloseHandle(probe);
    file->File = nullptr;
    if (String_LengthW(path) >= sizeof(file->Path) / sizeof(wchar_t)) return -1;
    if (file->ReadCache) {
        file->Cache = static_cast<unsigned char*>(Memory_Alloc(FILE_CACHE_SIZE, HV_HERE));
        if (file->Cache == nullptr) {
            Log_AddTextW(L"ファイル読み込みキャッシュ用メモリの確保に失敗しました\n");
            return -1;
        }
    }
    file->ThreadFile = nullptr;
    file->Thread = nullptr;
    file->RequestEvent = WinAPI.CreateEventA(nullptr, TRUE, FALSE, nullptr);
    file->IdleEvent = WinAPI.CreateEventA(nullptr, TRUE, TRUE, nullptr);
    if (file->RequestEvent == nullptr || file->IdleEvent == nullptr) {
        ReleaseThreadObjects(file);
        return -1;
    }
    file->Command = FILE_THREAD_COMMAND_OPEN;
    String_CopyBoundedW(file->Path, sizeof(file->Path), path);
    file->Thread = WinAPI.CreateThread(nullptr, 0, ReadThread, file, 0, &file->ThreadId);
    if (file->Thread == nullptr) {
        ReleaseThreadObjects(file);
        Log_AddTextW(L"ファイルアクセス専用スレッドの作成に失敗しました\n");
        return -1;
    }
    WinAPI.SetThreadPriority(file->Thread, THREAD_PRIORITY_LOWEST);
    StartCommand(file);
    WaitIdle(file);
    if (file->OpenFailed) {
        ReleaseThreadObjects(file);
        WaitThreadExit(file, 0);
        WinAPI.CloseHandle(file->Thread);
        file->Thread = nullptr;
        Log_AddTextW(L"ファイルのオープンに失敗しました\n");
        return -1;
    }
    return 0;
}

// The entry-point table has no SetLastError; it is fetched here once, so that a
// position whose low part is all ones is told apart from a failure.
void ClearLastError()
{
    typedef void(WINAPI * SET_LAST_ERROR)(DWORD);
    static SET_LAST_ERROR setLastError = reinterpret_cast<SET_LAST_ERROR>(
        reinterpret_cast<void*>(GetProcAddress(WinAPI.Kernel32Module, "SetLastError")));
    if (setLastError) setLastError(0);
}

void ConvertFindData(const WIN32_FIND_DATAW* data, FILE_FIND_INFO_W* info)
{
    String_CopyBoundedW(info->Name, sizeof(info->Name), data->cFileName);
    info->IsDirectory = (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
    info->Size = (uint64_t(data->nFileSizeHigh) << 32) + data->nFileSizeLow;
    File_FileTimeToDate(&data->ftCreationTime, &info->CreationTime);
    File_FileTimeToDate(&data->ftLastWriteTime, &info->LastWriteTime);
}

} // namespace

void File_FileTimeToDate(const FILETIME* time, FILE_DATE* out)
{
    DATE_TIME date = {};
    Window_FileTimeToDateTime(time, &date);
    *out = FILE_DATE{date.Year, date.Month, date.Day, date.Hour, date.Minute, date.Second};
}

int FileWin_Initialize()
{
    return 0;
}

int FileWin_Terminate()
{
    return 0;
}

int FileWin_Open(OS_FILE_STREAM* file, const wchar_t* path, int readCache, int)
{
    WinAPI_EnsureLoaded();
    file->ReadCache = readCache;
    file->Cache = nullptr;
    file->ThreadMode = (readCache || file->AsyncRead) ? 1 : 0;
    if (file->ThreadMode) return OpenThreadMode(file, path);
    file->File = OpenForReading(path);
    if (file->File == nullptr) return -1;
    file->Size = SizeOf(file->File);
    return 0;
}

int FileWin_Close(OS_FILE_STREAM* file)
{
    WinAPI_EnsureLoaded();
    if (!file->ThreadMode) return WinAPI.CloseHandle(file->File) ? 0 : -1;
    WaitIdle(file);
    file->Command = FILE_THREAD_COMMAND_END;
    StartCommand(file);
    WaitIdle(file);
    WaitThreadExit(file, 1);
    WinAPI.CloseHandle(file->Thread);
    file->Thread = nullptr;
    ReleaseThreadObjects(file);
    return 0;
}

// Thread mode gives the bytes asked for (an asynchronous read delivers later).
uint64_t FileWin_Read(OS_FILE_STREAM* file, void* buffer, size_t size, size_t count)
{
    WinAPI_EnsureLoaded();
    uint64_t total = uint64_t(size) * count;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    if (file->ThreadMode) {
        // One command carries a 32-bit count; larger reads are sent in pieces.
        uint64_t done = 0;
        while (done < total) {
            uint64_t piece = total - done < READ_PIECE ? total - done : READ_PIECE;
            WaitIdle(file);
            file->Command = FILE_THREAD_COMMAND_READ;
            file->ReadDestination = out + done;
            file->ReadPosition = file->Position + static_cast<int64_t>(done);
            file->ReadSize = static_cast<uint32_t>(piece);
            StartCommand(file);
            done += piece;
            if (!file->AsyncRead) WaitIdle(file);
        }
        return total;
    }
    uint64_t done = 0;
    while (done < total) {
        uint64_t piece = total - done < DIRECT_READ_PIECE ? total - done : DIRECT_READ_PIECE;
        DWORD read = 0;
        if (!WinAPI.ReadFile(file->File, out + done, static_cast<DWORD>(piece), &read, nullptr)) break;
        done += read;
        if (read < piece) break;
    }
    return done;
}

int FileWin_Seek(OS_FILE_STREAM* file, int64_t position)
{
    WinAPI_EnsureLoaded();
    if (!file->ThreadMode) return FileWin_SetPosition(file->File, position);
    WaitIdle(file);
    file->Command = FILE_THREAD_COMMAND_SEEK;
    file->SeekPosition = position;
    StartCommand(file);
    return 0;
}

int FileWin_SetPosition(HANDLE file, int64_t position)
{
    WinAPI_EnsureLoaded();
    LONG high = static_cast<LONG>(uint64_t(position) >> 32);
    ClearLastError();
    DWORD result = WinAPI.SetFilePointer(file, static_cast<LONG>(position & 0xFFFFFFFF), &high, FILE_BEGIN);
    if (result == 0xFFFFFFFF && WinAPI.GetLastError() != 0) return -1;
    return 0;
}

int FileWin_IsIdle(OS_FILE_STREAM* file)
{
    WinAPI_EnsureLoaded();
    if (!file->ThreadMode) return 1;
    return WinAPI.WaitForSingleObject(file->IdleEvent, 0) == WAIT_TIMEOUT ? 0 : 1;
}

int FileWin_FindFirst(OS_FIND_RECORD* find, const wchar_t* pattern, FILE_FIND_INFO_W* info)
{
    WinAPI_EnsureLoaded();
    WIN32_FIND_DATAW data;
    find->Search = FindFirstFile_Wrap(pattern, &data);
    if (find->Search == INVALID_HANDLE_VALUE || find->Search == nullptr) return -1;
    if (info != nullptr) ConvertFindData(&data, info);
    return 0;
}

int FileWin_FindNext(OS_FIND_RECORD* find, FILE_FIND_INFO_W* info)
{
    WinAPI_EnsureLoaded();
    WIN32_FIND_DATAW data;
    if (!FindNextFile_Wrap(find->Search, &data)) return -1;
    if (info != nullptr) ConvertFindData(&data, info);
    return 0;
}

int FileWin_FindClose(OS_FIND_RECORD* find)
{
    WinAPI_EnsureLoaded();
    return WinAPI.FindClose(find->Search) ? 0 : -1;
}

// Through the wrappers, so that systems with only the narrow entry points write too.
HANDLE FileWin_CreateWriteFile(const wchar_t* path)
{
    WinAPI_EnsureLoaded();
    DeleteFile_Wrap(path);
    HANDLE file = CreateFile_Wrap(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

void FileWin_CloseWriteFile(HANDLE file)
{
    WinAPI_EnsureLoaded();
    WinAPI.CloseHandle(file);
}

int FileWin_DeleteFile(const wchar_t* path)
{
    WinAPI_EnsureLoaded();
    return DeleteFile_Wrap(path) ? 0 : -1;
}

int FileWin_ReplaceFile(const wchar_t* from, const wchar_t* to)
{
    WinAPI_EnsureLoaded();
    return WinAPI.MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
}

int FileWin_WriteData(HANDLE file, const void* data, uint64_t size, uint64_t* written)
{
    WinAPI_EnsureLoaded();
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint64_t done = 0;
    bool failed = false;
    while (done < size) {
        uint64_t piece = size - done < READ_PIECE ? size - done : READ_PIECE;
        DWORD count = 0;
        if (!WinAPI.WriteFile(file, bytes + done, static_cast<DWORD>(piece), &count, nullptr)) failed = true;
        done += count;
        if (failed || count < piece) break;
    }
    if (written != nullptr) *written = done;
    return failed || done < size ? -1 : 0;
}

int FileWin_SeekWriteFile(HANDLE file, int64_t position, int origin)
{
    WinAPI_EnsureLoaded();
    DWORD method = origin == 1 ? FILE_CURRENT : origin == 2 ? FILE_END : FILE_BEGIN;
    LONG high = static_cast<LONG>(position >> 32);
    ClearLastError();
    DWORD low = WinAPI.SetFilePointer(file, static_cast<LONG>(position & 0xFFFFFFFF), &high, method);
    return low == INVALID_SET_FILE_POINTER && WinAPI.GetLastError() != NO_ERROR ? -1 : 0;
}

namespace {

// The temporary-file steps through the UTF-16 entry points.
struct WIDE_TEMP_FILE_API {
    using Char = wchar_t;
    static DWORD TempPath(DWORD capacity, wchar_t* folder) { return WinAPI.GetTempPathW(capacity, folder); }
    static void AddSeparator(wchar_t* folder, size_t bytes) { File_AddTrailingSeparatorW(folder, bytes); }
    static UINT UniqueName(const wchar_t* folder, wchar_t* name)
    {
        return WinAPI.GetTempFileNameW(folder, L"tmp", 0, name);
    }
    static int Absolute(const wchar_t* name, wchar_t* full, size_t bytes)
    {
        return File_MakeAbsolutePathW(name, full, bytes, nullptr);
    }
    static int Extension(const wchar_t* extension, wchar_t* out, size_t bytes)
    {
        if ((String_LengthW(extension) + 1) * sizeof(wchar_t) > bytes) return -1;
        String_CopyBoundedW(out, bytes, extension);
        return 0;
    }
    static size_t Length(const wchar_t* text) { return String_LengthW(text); }
    static void Append(wchar_t* text, size_t bytes, const wchar_t* tail) { String_AppendBoundedW(text, bytes, tail); }
    static BOOL Delete(const wchar_t* path) { return WinAPI.DeleteFileW(path); }
    static HANDLE Create(const wchar_t* path)
    {
        return WinAPI.CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    static void CopyOut(const wchar_t* full, wchar_t* path, size_t bytes) { String_CopyBoundedW(path, bytes, full); }
};

// The same steps on narrow strings, for systems that offer only ANSI entry
// points; the extension is converted into at most 64 bytes.
struct ANSI_TEMP_FILE_API {
    using Char = char;
    static DWORD TempPath(DWORD capacity, char* folder) { return WinAPI.GetTempPathA(capacity, folder); }
    static void AddSeparator(char* folder, size_t bytes) { File_AddTrailingSeparator(folder, bytes); }
    static UINT UniqueName(const char* folder, char* name) { return WinAPI.GetTempFileNameA(folder, "tmp", 0, name); }
    static int Absolute(const char* name, char* full, size_t bytes)
    {
        return File_MakeAbsolutePathDirect(name, full, bytes, nullptr);
    }
    static int Extension(const wchar_t* extension, char* out, size_t bytes)
    {
        int needed = CharCode_ConvertString(extension, -1, GetWCharCodeSetting(), nullptr, 0, GetCharCodeSetting());
        if (needed <= 0 || static_cast<size_t>(needed) > 64 || static_cast<size_t>(needed) > bytes) return -1;
        CharCode_ConvertString(extension, -1, GetWCharCodeSetting(), out, bytes, GetCharCodeSetting());
        return 0;
    }
    static size_t Length(const char* text) { return strlen(text); }
    static void Append(char* text, size_t bytes, const char* tail) { String_AppendBounded(text, bytes, tail); }
    static BOOL Delete(const char* path) { return WinAPI.DeleteFileA(path); }
    static HANDLE Create(const char* path)
    {
        return WinAPI.CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    static void CopyOut(const char* full, wchar_t* path, size_t bytes)
    {
        path[0] = 0;
        CharCode_ConvertString(full, -1, GetCharCodeSetting(), path, bytes, GetWCharCodeSetting());
    }
};

// Folder, path and extension buffers of 1536 characters.
template <typename Api> HANDLE CreateTempFileWith(wchar_t* path, size_t capacity, const wchar_t* extension)
{
    using Char = typename Api::Char;
    const size_t UNITS = 1536;
    Char folder[UNITS], unique[MAX_PATH + 1], full[UNITS], suffix[UNITS];
    DWORD length = Api::TempPath(UNITS, folder);
    if (length == 0 || length >= UNITS - 1) return nullptr;
    Api::AddSeparator(folder, sizeof(folder));
    if (Api::UniqueName(folder, unique) == 0) return nullptr;
    bool extended = extension != nullptr && extension[0] != 0;
    bool fits = Api::Absolute(unique, full, sizeof(full)) == 0;
    if (fits && extended) {
        fits = Api::Extension(extension, suffix, sizeof(suffix)) == 0 &&
               Api::Length(full) + 1 + Api::Length(suffix) + 1 <= UNITS;
    }
    if (!fits) {
        Api::Delete(unique);
        return nullptr;
    }
    if (extended) {
        const Char dot[] = {'.', 0};
        Api::Append(full, sizeof(full), dot);
        Api::Append(full, sizeof(full), suffix);
    }
    Api::Delete(full);
    HANDLE file = Api::Create(full);
    if (file == INVALID_HANDLE_VALUE) {
        if (extended) Api::Delete(unique);
        return nullptr;
    }
    if (path != nullptr && capacity >= sizeof(wchar_t)) Api::CopyOut(full, path, capacity);
    return file;
}

} // namespace

// A new empty file in the temporary folder, named "tmp..." with the extension
// added. The platform's empty file stays beside it: it keeps the unique name
// taken, so no later caller is handed the same name and deletes this file.
HANDLE FileWin_CreateTempFile(wchar_t* path, size_t capacity, const wchar_t* extension)
{
    WinAPI_EnsureLoaded();
    if (WinAPIWrap_UseUnicode()) return CreateTempFileWith<WIDE_TEMP_FILE_API>(path, capacity, extension);
    return CreateTempFileWith<ANSI_TEMP_FILE_API>(path, capacity, extension);
}

// The length of the directory in characters.
int FileWin_GetCurrentDir(wchar_t* buffer, size_t capacity)
{
    WinAPI_EnsureLoaded();
    size_t characters = capacity / 2;
    if (characters > 0x7FFFFFFF / 2) characters = 0x7FFFFFFF / 2;
    return static_cast<int>(GetCurrentDirectory_Wrap(static_cast<DWORD>(characters), buffer));
}

int FileWin_SetCurrentDir(const wchar_t* path)
{
    WinAPI_EnsureLoaded();
    return SetCurrentDirectory_Wrap(path);
}

} // namespace Harvo
