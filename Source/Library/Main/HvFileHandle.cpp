// File handles: the "File" handle type, opening streamed, whole or over
// memory, byte reads, seeks and queries, which the open, read and seek queue to
// the asynchronous loader when asked, file sizes by name and file-entry lists.
// Owns no state beyond the handle blocks.
// Calls: HvASyncLoad, HvFile, HvHandle, HvPath, HvSystem.
#include "HvFileHandle.h"

#include "HvASyncLoad.h"
#include "HvChar.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvSystem.h"

#include <cstring>

namespace Harvo {

namespace {

// Pieces of a whole-file read, well below 2 GiB so that no layer below meets
// a count it cannot hold.
const uint64_t LOAD_PIECE = 0x40000000;
const size_t PATH_STACK_BYTES = 3072;
const size_t ABSOLUTE_PATH_BYTES = 2048;

struct FILE_ENTRY_LIST {
    int Count;
    FILE_FIND_INFO Entries[1];
};

// A narrow path converted to the wide code: on the stack when it fits, else on
// the heap; never cut.
struct WIDE_PATH {
    wchar_t Stack[PATH_STACK_BYTES / sizeof(wchar_t)];
    wchar_t* Heap = nullptr;
    const wchar_t* Text = nullptr;

    // 0, or -1 when the heap block cannot be had or the text does not convert.
    int Convert(const char* path, int length)
    {
        if (path == nullptr) return 0;
        int narrow = CharCode_GetCharCode(), wide = CharCode_GetWCharCode();
        int needed = CharCode_ConvertString(path, length, narrow, nullptr, 0, wide);
        if (needed <= 0) return -1;
        wchar_t* out = Stack;
        if (size_t(needed) > sizeof(Stack)) {
            Heap = static_cast<wchar_t*>(Memory_Alloc(size_t(needed), HV_HERE));
            if (Heap == nullptr) return -1;
            out = Heap;
        }
        CharCode_ConvertString(path, length, narrow, out, size_t(needed), wide);
        Text = out;
        return 0;
    }
    ~WIDE_PATH() { Memory_Free(Heap); }
};

// A counted narrow text copied into a zero-terminated one.
struct NARROW_COPY {
    char Stack[512];
    char* Heap = nullptr;
    const char* Text = nullptr;

    int Copy(const char* text, size_t length)
    {
        if (text == nullptr) return 0;
        char* out = Stack;
        if (length + 1 > sizeof(Stack)) {
            Heap = static_cast<char*>(Memory_Alloc(length + 16, HV_HERE));
            if (Heap == nullptr) return -1;
            out = Heap;
        }
        size_t i = 0;
        for (; i < length && text[i] != 0; i++) out[i] = text[i];
        out[i] = 0;
        Text = out;
        return 0;
    }
    ~NARROW_COPY() { Memory_Free(Heap); }
};

FILE_HANDLE* LookupHandle(int handle)
{
    if (!Handle_HasType(handle, HANDLE_TYPE_FILE)) return nullptr;
    return reinterpret_cast<FILE_HANDLE*>(Handle_IsValid(handle));
}

int PendingOf(const FILE_HANDLE* file)
{
    return *static_cast<const volatile int*>(&file->Header.PendingLoads);
}

void StartModule()
{
    if (!File_IsStarted()) File_Initialize();
}

void StoreResult(int handle, int result)
{
    FILE_HANDLE* file = LookupHandle(handle);
    if (file != nullptr) file->Header.LoadResult = result;
}

void OpenToHandle_ASyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    const wchar_t* path = AsyncLoad_GetStringW(area, &cursor);
    int asyncRead = AsyncLoad_GetInt(area, &cursor);
    int result = File_OpenToHandle(handle, path, asyncRead, 1);
    StoreResult(handle, result);
    Handle_FinishPendingAsyncLoad(handle);
    if (result < 0) Handle_Delete(handle);
}

void LoadToHandle_ASyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    const wchar_t* path = AsyncLoad_GetStringW(area, &cursor);
    int result = File_LoadToHandle(handle, path, 1);
    StoreResult(handle, result);
    Handle_FinishPendingAsyncLoad(handle);
    if (result < 0) Handle_Delete(handle);
}

void ReadHandle_ASyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    void* buffer = AsyncLoad_GetPointer(area, &cursor);
    int count = AsyncLoad_GetInt(area, &cursor);
    if (LookupHandle(handle) != nullptr) StoreResult(handle, File_ReadHandle(handle, buffer, count, 1));
    Handle_FinishPendingAsyncLoad(handle);
}

void SeekHandle_ASyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    int64_t offset = AsyncLoad_GetInt64(area, &cursor);
    int origin = AsyncLoad_GetInt(area, &cursor);
    if (LookupHandle(handle) != nullptr) StoreResult(handle, File_SeekHandle(handle, offset, origin, 1));
    Handle_FinishPendingAsyncLoad(handle);
}

// Queues an open or whole load of the path made absolute now, against the
// current directory of the call; 0, or -1 when nothing was queued.
int QueueOpen(int handle, const wchar_t* path, int asyncRead, int whole)
{
    wchar_t absolute[ABSOLUTE_PATH_BYTES / sizeof(wchar_t)];
    if (File_MakeAbsolutePathW(path, absolute, sizeof(absolute), nullptr) < 0) return -1;
    if (whole) {
        return Handle_QueueAsyncRequest(handle, LoadToHandle_ASyncCallback, [&](uint8_t* area, int* cursor) {
            AsyncLoad_PutInt(area, cursor, handle);
            AsyncLoad_PutStringW(area, cursor, absolute);
        });
    }
    return Handle_QueueAsyncRequest(handle, OpenToHandle_ASyncCallback, [&](uint8_t* area, int* cursor) {
        AsyncLoad_PutInt(area, cursor, handle);
        AsyncLoad_PutStringW(area, cursor, absolute);
        AsyncLoad_PutInt(area, cursor, asyncRead);
    });
}

// Position, end position and back: the size of the data, or -1. A query leaves the reading as it was: an end
// the stream had reported stays reported (the seeks clear it), so that a loop reading lines still ends.
int64_t StreamSize(FILE_HANDLE* file, int64_t* position)
{
    DATA_STREAM* stream = &file->Stream;
    const bool ended = stream->Ops.Eof(stream->Stream) != 0;
    *position = stream->Ops.Tell(stream->Stream);
    stream->Ops.Seek(stream->Stream, 0, 2);
    int64_t size = stream->Ops.Tell(stream->Stream);
    stream->Ops.Seek(stream->Stream, *position, 0);
    if (ended && *position == size) {
        unsigned char none = 0;
        stream->Ops.Read(&none, 1, 1, stream->Stream);
    }
    return size;
}

void File_HandleInitCallback(HANDLE_HEADER*)
{
}

int File_HandleTerminateCallback(HANDLE_HEADER* block)
{
    FILE_HANDLE* file = reinterpret_cast<FILE_HANDLE*>(block);
    if (file->Kind == FILE_HANDLE_KIND_STREAMED) {
        if (file->SourceStream != 0) File_SourceClose(file->SourceStream);
        file->SourceStream = 0;
        return 0;
    }
    // The memory stream exists also over an empty block without an image.
    if (file->Stream.Stream != 0 && file->Stream.Ops.Close != nullptr) file->Stream.Ops.Close(file->Stream.Stream);
    file->Stream.Stream = 0;
    if (file->Image != nullptr && file->ImageOwned) Memory_Free(file->Image);
    file->Image = nullptr;
    return 0;
}

void File_HandleDumpCallback(HANDLE_HEADER* block)
{
    FILE_HANDLE* file = reinterpret_cast<FILE_HANDLE*>(block);
    if (file->Stream.Ops.Tell == nullptr) return;
    if (file->Kind == FILE_HANDLE_KIND_STREAMED) {
        int64_t position = 0;
        int64_t size = StreamSize(file, &position);
        Log_AddFormat(L"Handle:0x%08x Type:Normal    FileSize:%lld CurrentPos:%lld", file->Header.Handle,
                      static_cast<long long>(size), static_cast<long long>(position));
        return;
    }
    int64_t position = file->Stream.Ops.Tell(file->Stream.Stream);
    Log_AddFormat(L"Handle:0x%08x Type:FullyLoad FileSize:%lld CurrentPos:%lld", file->Header.Handle,
                  static_cast<long long>(file->ImageSize), static_cast<long long>(position));
}

} // namespace

int File_RegisterHandleType()
{
    return Handle_RegisterType(HANDLE_TYPE_FILE, sizeof(FILE_HANDLE), FILE_HANDLE_MAX, File_HandleInitCallback,
                               File_HandleTerminateCallback, File_HandleDumpCallback, L"File");
}

int File_UnregisterHandleType()
{
    return Handle_UnregisterType(HANDLE_TYPE_FILE);
}

FILE_HANDLE* File_GetHandle(int handle, int fromLoader)
{
    FILE_HANDLE* file = LookupHandle(handle);
    if (file == nullptr || fromLoader) return file;
    while (PendingOf(file) > 0) {
        int waited = AsyncLoad_WaitRequest(file->Header.RequestIndex);
        file = LookupHandle(handle);
        if (file == nullptr) return nullptr;
        // The request may have ended between the look at the count and the
        // wait; only a wait that failed while the operation still runs fails.
        if (waited < 0 && PendingOf(file) > 0) return nullptr;
    }
    return file;
}

int File_OpenToHandle(int handle, const wchar_t* path, int asyncRead, int fromLoader)
{
    FILE_HANDLE* file = File_GetHandle(handle, fromLoader);
    if (file == nullptr || file->Kind != FILE_HANDLE_KIND_STREAMED || path == nullptr) return -1;
    uintptr_t source = File_SourceOpen(path, 0, 1, asyncRead ? 1 : 0);
    if (source == 0) return -1;
    file->SourceStream = source;
    file->Stream.Ops = *File_GetFileStreamOps();
    file->Stream.Stream = source;
    return 0;
}

int File_LoadToHandle(int handle, const wchar_t* path, int fromLoader)
{
    FILE_HANDLE* file = File_GetHandle(handle, fromLoader);
    if (file == nullptr || file->Kind != FILE_HANDLE_KIND_LOADED || path == nullptr) return -1;
    uintptr_t source = File_SourceOpen(path, 0, 1, 0);
    if (source == 0) return -1;
    File_SourceSeek(source, 0, 2);
    int64_t size = File_SourceTell(source);
    File_SourceSeek(source, 0, 0);
    unsigned char* image = nullptr;
    if (size >= 0 && uint64_t(size) < SIZE_MAX) {
        image = static_cast<unsigned char*>(Memory_Alloc(size > 0 ? size_t(size) : 1, HV_HERE));
    }
    if (image == nullptr) {
        File_SourceClose(source);
        return -1;
    }
    uint64_t done = 0;
    while (done < uint64_t(size)) {
        uint64_t piece = uint64_t(size) - done < LOAD_PIECE ? uint64_t(size) - done : LOAD_PIECE;
        size_t read = File_SourceRead(image + done, 1, size_t(piece), source);
        if (read == 0 || read > piece) break;
        done += read;
    }
    File_SourceClose(source);
    // A file that gave fewer bytes than its size is not handed out half read.
    if (done != uint64_t(size)) {
        Memory_Free(image);
        return -1;
    }
    file->ImageOwned = 1;
    file->Image = image;
    file->ImageSize = size;
    file->Stream.Ops = *File_GetMemoryStreamOps();
    MEMORY_STREAM* stream = File_OpenMemoryStream(image, uint64_t(size));
    if (stream == nullptr) {
        Memory_Free(image);
        file->ImageOwned = 0;
        file->Image = nullptr;
        return -1;
    }
    file->Stream.Stream = reinterpret_cast<uintptr_t>(stream);
    return 0;
}

int File_ReadHandleDispatch(int handle, void* buffer, int count, int async)
{
    if (File_GetHandle(handle, 0) == nullptr) return -1;
    if (count < 0 || (buffer == nullptr && count > 0)) return -1;
    if (!async) return File_ReadHandle(handle, buffer, count, 0);
    int queued = Handle_QueueAsyncRequest(handle, ReadHandle_ASyncCallback, [&](uint8_t* area, int* cursor) {
        AsyncLoad_PutInt(area, cursor, handle);
        AsyncLoad_PutPointer(area, cursor, buffer);
        AsyncLoad_PutInt(area, cursor, count);
    });
    return queued < 0 ? -1 : 0;
}

int File_ReadHandle(int handle, void* buffer, int count, int fromLoader)
{
    FILE_HANDLE* file = File_GetHandle(handle, fromLoader);
    if (file == nullptr || count < 0) return -1;
    if (count == 0) return 0;
    size_t read = file->Stream.Ops.Read(buffer, 1, size_t(count), file->Stream.Stream);
    return read > size_t(count) ? -1 : int(read);
}

int File_SeekHandleDispatch(int handle, int64_t offset, int origin, int async)
{
    if (File_GetHandle(handle, 0) == nullptr) return -1;
    if (!async) return File_SeekHandle(handle, offset, origin, 0);
    int queued = Handle_QueueAsyncRequest(handle, SeekHandle_ASyncCallback, [&](uint8_t* area, int* cursor) {
        AsyncLoad_PutInt(area, cursor, handle);
        AsyncLoad_PutInt64(area, cursor, offset);
        AsyncLoad_PutInt(area, cursor, origin);
    });
    return queued < 0 ? -1 : 0;
}

int File_SeekHandle(int handle, int64_t offset, int origin, int fromLoader)
{
    FILE_HANDLE* file = File_GetHandle(handle, fromLoader);
    if (file == nullptr) return -1;
    return file->Stream.Ops.Seek(file->Stream.Stream, offset, origin);
}

// ---- Public functions --------------------------------------------------------

int OpenFileToHandleW(const wchar_t* path, int asyncRead, int asyncLoad)
{
    StartModule();
    if (path == nullptr) return 0;
    int handle = Handle_Create(HANDLE_TYPE_FILE, 0, -1);
    FILE_HANDLE* file = handle < 0 ? nullptr : LookupHandle(handle);
    if (file == nullptr) return 0;
    file->Kind = FILE_HANDLE_KIND_STREAMED;
    int result = asyncLoad ? QueueOpen(handle, path, asyncRead, 0) : File_OpenToHandle(handle, path, asyncRead, 0);
    if (result == 0) return handle;
    Handle_Delete(handle);
    return 0;
}

int OpenFileToHandle(const char* path, int asyncRead)
{
    WIDE_PATH wide;
    if (wide.Convert(path, -1) < 0) return -1;
    return OpenFileToHandleW(wide.Text, asyncRead, System_GetAsyncLoadFlag());
}

int OpenFileToHandleLen(const char* path, size_t length, int asyncRead)
{
    WIDE_PATH wide;
    if (length > 0x7FFFFFFF || wide.Convert(path, int(length)) < 0) return -1;
    return OpenFileToHandleW(wide.Text, asyncRead, System_GetAsyncLoadFlag());
}

int LoadFileToHandleW(const wchar_t* path, int asyncLoad)
{
    StartModule();
    if (path == nullptr) return -1;
    int handle = Handle_Create(HANDLE_TYPE_FILE, 0, -1);
    FILE_HANDLE* file = handle < 0 ? nullptr : LookupHandle(handle);
    if (file == nullptr) return -1;
    file->Kind = FILE_HANDLE_KIND_LOADED;
    file->ImageOwned = 0;
    file->Image = nullptr;
    file->ImageSize = -1;
    int result = asyncLoad ? QueueOpen(handle, path, 0, 1) : File_LoadToHandle(handle, path, 0);
    if (result == 0) return handle;
    Handle_Delete(handle);
    return -1;
}

int LoadFileToHandle(const char* path)
{
    WIDE_PATH wide;
    if (wide.Convert(path, -1) < 0) return -1;
    return LoadFileToHandleW(wide.Text, System_GetAsyncLoadFlag());
}

int LoadFileToHandleLen(const char* path, size_t length)
{
    WIDE_PATH wide;
    if (length > 0x7FFFFFFF || wide.Convert(path, int(length)) < 0) return -1;
    return LoadFileToHandleW(wide.Text, System_GetAsyncLoadFlag());
}

int OpenMemoryToHandle(const void* data, uint64_t size)
{
    StartModule();
    if ((data == nullptr && size > 0) || size > uint64_t(INT64_MAX)) return 0;
    int handle = Handle_Create(HANDLE_TYPE_FILE, 0, -1);
    FILE_HANDLE* file = handle < 0 ? nullptr : LookupHandle(handle);
    if (file == nullptr) return 0;
    file->Kind = FILE_HANDLE_KIND_LOADED;
    file->ImageOwned = 0;
    file->Image = const_cast<void*>(data);
    file->ImageSize = int64_t(size);
    file->Stream.Ops = *File_GetMemoryStreamOps();
    MEMORY_STREAM* stream = File_OpenMemoryStream(data, size);
    if (stream == nullptr) {
        file->Image = nullptr;
        Handle_Delete(handle);
        return 0;
    }
    file->Stream.Stream = reinterpret_cast<uintptr_t>(stream);
    return handle;
}

int CloseFileHandle(int handle)
{
    if (LookupHandle(handle) == nullptr) return -1;
    return Handle_Delete(handle);
}

int CloseLoadedFileHandle(int handle)
{
    return CloseFileHandle(handle);
}

int ReadFileHandle(void* buffer, int count, int handle)
{
    return File_ReadHandleDispatch(handle, buffer, count, System_GetAsyncLoadFlag());
}

int SeekFileHandle(int handle, int64_t offset, int origin)
{
    return File_SeekHandleDispatch(handle, offset, origin, System_GetAsyncLoadFlag());
}

int64_t TellFileHandle(int handle)
{
    FILE_HANDLE* file = File_GetHandle(handle, 0);
    if (file == nullptr) return -1;
    return file->Stream.Ops.Tell(file->Stream.Stream);
}

int64_t GetFileHandleSize(int handle)
{
    FILE_HANDLE* file = File_GetHandle(handle, 0);
    if (file == nullptr) return -1;
    int64_t position = 0;
    return StreamSize(file, &position);
}

int IsFileHandleAtEnd(int handle)
{
    FILE_HANDLE* file = File_GetHandle(handle, 0);
    if (file == nullptr) return -1;
    int64_t position = 0;
    int64_t size = StreamSize(file, &position);
    return position == size ? 1 : 0;
}

int CheckFileHandleIdle(int handle)
{
    FILE_HANDLE* file = LookupHandle(handle);
    if (file == nullptr) return -1;
    if (PendingOf(file) != 0) return 0;
    return file->Stream.Ops.IsIdle(file->Stream.Stream);
}

const void* GetLoadedFileImage(int handle)
{
    FILE_HANDLE* file = File_GetHandle(handle, 0);
    if (file == nullptr || file->Kind != FILE_HANDLE_KIND_LOADED) return nullptr;
    return file->Image;
}

int64_t GetLoadedFileSize(int handle)
{
    FILE_HANDLE* file = File_GetHandle(handle, 0);
    if (file == nullptr || file->Kind != FILE_HANDLE_KIND_LOADED) return -1;
    return file->ImageSize;
}

int64_t GetFileSizeByName(const char* path)
{
    WIDE_PATH wide;
    if (path == nullptr || wide.Convert(path, -1) < 0) return -1;
    uintptr_t source = File_SourceOpen(wide.Text, 0, 1, 0);
    if (source == 0) return -1;
    File_SourceSeek(source, 0, 2);
    int64_t size = File_SourceTell(source);
    File_SourceClose(source);
    return size;
}

int64_t GetFileSizeByNameLen(const char* path, size_t length)
{
    NARROW_COPY copy;
    if (copy.Copy(path, length) < 0) return -1;
    return GetFileSizeByName(copy.Text);
}

int64_t FindFirstFileEntry(const char* pattern, FILE_FIND_INFO* info)
{
    if (pattern == nullptr) return -1;
    uintptr_t find = File_SourceFindFirstNarrow(pattern, info);
    return find == uintptr_t(-1) ? -1 : int64_t(find);
}

int64_t FindFirstFileEntryLen(const char* pattern, size_t length, FILE_FIND_INFO* info)
{
    NARROW_COPY copy;
    if (copy.Copy(pattern, length) < 0) return -1;
    return FindFirstFileEntry(copy.Text, info);
}

int FindNextFileEntry(int64_t find, FILE_FIND_INFO* info)
{
    if (find == -1 || find == 0) return -1;
    return File_SourceFindNextNarrow(uintptr_t(find), info) == -1 ? -1 : 0;
}

int CloseFileEntryFind(int64_t find)
{
    if (find == -1 || find == 0) return -1;
    return File_SourceFindClose(uintptr_t(find));
}

int64_t CreateFileEntryList(const char* pattern)
{
    int64_t find = FindFirstFileEntry(pattern, nullptr);
    if (find == -1) return -1;
    int count = 1;
    while (count < 0x7FFFFFFF && FindNextFileEntry(find, nullptr) == 0) count++;
    CloseFileEntryFind(find);
    size_t bytes = offsetof(FILE_ENTRY_LIST, Entries) + sizeof(FILE_FIND_INFO) * size_t(count);
    FILE_ENTRY_LIST* list = static_cast<FILE_ENTRY_LIST*>(Memory_AllocZero(bytes, HV_HERE));
    if (list == nullptr) return -1;
    // The second pass fills at most what the first counted: files that appear
    // in between are left out, files that went away shorten the list.
    int stored = 0;
    find = FindFirstFileEntry(pattern, &list->Entries[0]);
    if (find != -1) {
        stored = 1;
        while (stored < count && FindNextFileEntry(find, &list->Entries[stored]) == 0) stored++;
        CloseFileEntryFind(find);
    }
    if (stored == 0) {
        Memory_Free(list);
        return -1;
    }
    list->Count = stored;
    return int64_t(reinterpret_cast<uintptr_t>(list));
}

int64_t CreateFileEntryListLen(const char* pattern, size_t length)
{
    NARROW_COPY copy;
    if (copy.Copy(pattern, length) < 0) return -1;
    return CreateFileEntryList(copy.Text);
}

int GetFileEntryListCount(int64_t list)
{
    if (list == 0 || list == -1) return -1;
    return reinterpret_cast<FILE_ENTRY_LIST*>(uintptr_t(list))->Count;
}

int GetFileEntryListItem(int index, FILE_FIND_INFO* info, int64_t list)
{
    if (list == 0 || list == -1 || info == nullptr) return -1;
    FILE_ENTRY_LIST* entries = reinterpret_cast<FILE_ENTRY_LIST*>(uintptr_t(list));
    if (index < 0 || index >= entries->Count) return -1;
    *info = entries->Entries[index];
    return 0;
}

int DeleteFileEntryList(int64_t list)
{
    if (list == 0 || list == -1) return 0;
    Memory_Free(reinterpret_cast<void*>(uintptr_t(list)));
    return 0;
}

} // namespace Harvo
