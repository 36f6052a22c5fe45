// Networking: TCP data. Raw handles pass bytes straight to the socket; framed
// handles queue outgoing bytes in the send ring and send them as chunks of a
// 32-bit little-endian length and the data, and collect incoming chunks in
// the receive ring, readable once complete. Works on the records of HvNetwork.cpp.
// Calls: HvASyncLoad, HvHandle, HvNetwork, HvRingBuffer, HvSystem,
// Windows/HvNetworkWin.
#include "HvNetwork.h"

#include "HvLog.h"
#include "HvMemory.h"
#include "HvSystem.h"

#include <algorithm>
#include <cstring>

namespace Harvo {

namespace {

// A queued send larger than a request block carries its bytes in a heap copy.
constexpr int NETWORK_BLOCK_LIMIT = 65533;
constexpr int NETWORK_CLEAR_BLOCK = 0x40000;

// Module-wide guards against re-entry through a pumped event on the same thread.
int RecvSocketBusy;
int SendSocketBusy;

void LogOperation(const wchar_t* format, const wchar_t* operation)
{
    wchar_t line[256];
    Log_FormatW(line, CountOf(line), format, operation);
    Log_AddTextW(line);
}

// The record when data operations accept it; an unusable or failed handle
// gets the log line naming the operation.
NETWORK_HANDLE_RECORD* DataRecord(int handle, const wchar_t* operation)
{
    NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
    if (record == nullptr || record->IsUDP) return nullptr;
    if (!record->IsValid) {
        LogOperation(L"有効なネットワークハンドルではありません in %s\n", operation);
        return nullptr;
    }
    if (record->IsError) {
        LogOperation(L"このネットワークハンドルにはエラーが発生しています in %s\n", operation);
        return nullptr;
    }
    return record;
}

// A failed socket read or write that is not a would-block ends that direction.
int StreamEnded(int result)
{
    return result == 0 || (result < 0 && Network_LastError() != NETWORK_ERROR_WOULD_BLOCK);
}

// Takes bytes of the next length prefix from an arrived run; the bytes
// used, or -1 for a damaged length.
int TakePrefix(NETWORK_HANDLE_RECORD* record, const uint8_t* bytes, int count)
{
    int have = record->RecvPrefixBytes;
    int used = std::min(count, 4 - have);
    memcpy(record->RecvPrefix + have, bytes, size_t(used));
    record->RecvPrefixBytes = have + used;
    if (record->RecvPrefixBytes < 4) return used;
    record->RecvPrefixBytes = 0;
    const uint8_t* prefix = record->RecvPrefix;
    int32_t length = int32_t(uint32_t(prefix[0]) | uint32_t(prefix[1]) << 8 | uint32_t(prefix[2]) << 16 |
                             uint32_t(prefix[3]) << 24);
    if (length < 0 || length > NETWORK_MAX_CHUNK_BYTES) {
        Log_AddFormatW(L"受信したチャンクの長さ %d byte は受け付けられません", length);
        record->IsError = 1;
        return -1;
    }
    record->RecvChunkSize = length;
    record->RecvRemaining = length;
    return used;
}

// Takes chunk bytes of an arrived run into the receive ring (or drops them
// after a buffer clear); the bytes used, or -1 when the ring cannot grow.
int TakeChunkBytes(NETWORK_HANDLE_RECORD* record, const uint8_t* bytes, int count)
{
    int used = std::min(count, record->RecvRemaining);
    if (!record->RecvDropping && RingBuffer_Add(&record->RecvBuffer, bytes, used) < 0) {
        Log_AddFormatW(L"受信データを保存するリングバッファのリサイズに失敗しました(データサイズ %d byte)",
                       record->RecvChunkSize);
        record->IsError = 1;
        return -1;
    }
    record->RecvRemaining -= used;
    if (record->RecvRemaining == 0) {
        if (!record->RecvDropping) record->RecvReadable += record->RecvChunkSize;
        record->RecvDropping = 0;
    }
    return used;
}

// Splits an arrived run into length prefixes and chunk bytes; 0, or -1 when the handle failed.
int TakeArrived(NETWORK_HANDLE_RECORD* record, const uint8_t* bytes, int count)
{
    while (count > 0) {
        int used = record->RecvRemaining == 0 ? TakePrefix(record, bytes, count) : TakeChunkBytes(record, bytes, count);
        if (used < 0) return -1;
        bytes += used;
        count -= used;
    }
    return 0;
}

// Reads what the socket holds in runs of one read's worth, prefixes and
// chunks together, so a chunk costs one socket read, not three. The ring grows
// only by bytes that arrived, never by the length the peer claims. The bytes
// are taken as they come: a peek that leaves them in the socket would post
// the next read event at once, and the message pass would never run dry.
int ReceiveChunks(int handle)
{
    static uint8_t arrived[NETWORK_RECV_STEP];
    for (;;) {
        NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
        if (record == nullptr || record->IsError) return record == nullptr ? 0 : -1;
        int received = Network_RecvBytes(record->Socket, arrived, NETWORK_RECV_STEP, 0);
        if (received <= 0) {
            if (StreamEnded(received)) record->RecvEnded = 1;
            return 0;
        }
        if (TakeArrived(record, arrived, received) < 0) return -1;
        if (received < NETWORK_RECV_STEP) return 0;
        Network_PumpSocketMessages(0);
    }
}

// Sends what is left of the chunk's length prefix; true once all of it is out.
// When nothing of a new chunk's prefix goes out, the chunk is not begun: bytes
// queued before the socket takes any go into it too.
bool SendPrefix(NETWORK_HANDLE_RECORD* record, bool fresh)
{
    int header = record->SendHeaderRemaining;
    const uint8_t* prefix = reinterpret_cast<const uint8_t*>(&record->SendChunkLength) + 4 - header;
    int sent = Network_SendBytes(record->Socket, prefix, header);
    if (sent < 0) {
        if (StreamEnded(sent)) record->SendEnded = 1;
        if (fresh) {
            record->SendChunkLength = 0;
            record->SendHeaderRemaining = 0;
        }
        return false;
    }
    record->SendHeaderRemaining = header - sent;
    return record->SendHeaderRemaining == 0;
}

// Sends chunk bytes from the ring, in two pieces where they wrap; the bytes taken, or -1.
int SendChunkBytes(NETWORK_HANDLE_RECORD* record)
{
    RING_BUFFER* ring = &record->SendBuffer;
    RingBuffer_WrapPositions(ring);
    int read = ring->ReadPosition, capacity = ring->Capacity, length = record->SendChunkLength;
    int first = read + length > capacity ? capacity - read : length;
    int sent = Network_SendBytes(record->Socket, ring->Data + read, first);
    if (sent < 0) {
        if (StreamEnded(sent)) record->SendEnded = 1;
        return -1;
    }
    read += sent;
    if (sent == first && first < length) {
        int more = Network_SendBytes(record->Socket, ring->Data, length - first);
        if (more < 0 && StreamEnded(more)) record->SendEnded = 1;
        read = more < 0 ? 0 : more;
        if (more > 0) sent += more;
    }
    ring->ReadPosition = read;
    ring->Length -= sent;
    record->SendChunkLength -= sent;
    return sent;
}

// The next step of the outgoing chunk: its length prefix, then its bytes. 1 to go on, 0 to stop.
int SendStep(NETWORK_HANDLE_RECORD* record)
{
    if (record->SendHeaderRemaining != 0) {
        if (!SendPrefix(record, false)) return 0;
    } else if (record->SendChunkLength == 0) {
        record->SendChunkLength = RingBuffer_GetDataLength(&record->SendBuffer);
        record->SendHeaderRemaining = 4;
        if (!SendPrefix(record, true)) return 0;
    }
    int sent = SendChunkBytes(record);
    // A socket that took part of the chunk is given the rest until it would block: WinSock posts the next
    // write event only after a send that would block, so a stop after a partial send would leave the
    // rest waiting for the application's next data call.
    return sent > 0 && RingBuffer_GetDataLength(&record->SendBuffer) > 0;
}

int SendChunks(int handle)
{
    for (;;) {
        NETWORK_HANDLE_RECORD* record = DataRecord(handle, L"SendSocket");
        if (record == nullptr) return -1;
        if (RingBuffer_GetDataLength(&record->SendBuffer) == 0 || !record->UseFraming) return 0;
        int more = SendStep(record);
        Network_PumpSocketMessages(0);
        if (!more) return 0;
    }
}

// The shared guard of the two transfer operations: lock, kind and re-entry.
// A call that meets a running transfer marks its handle for the next pump.
template <typename BODY>
int Transfer(int handle, int* busy, int NETWORK_HANDLE_RECORD::*pending, BODY body)
{
    if (!NetworkState.Started) return -1;
    NETWORK_LOCK lock;
    NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
    if (record == nullptr || record->IsUDP) return -1;
    if (*busy) {
        record->*pending = 1;
        return -1;
    }
    record->*pending = 0;
    *busy = 1;
    Network_PumpSocketMessages(0);
    int result = body();
    *busy = 0;
    return result;
}

int Network_SendBody(int handle, const void* data, int length)
{
    NETWORK_LOCK lock;
    NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
    if (record == nullptr || record->IsUDP) return -1;
    Network_PumpSocketMessages(0);
    record = DataRecord(handle, L"NetWorkSend");
    if (record == nullptr || !record->IsConnected) return -1;
    SendSocket(handle);
    record = Network_GetRecord(handle);
    if (record == nullptr) return -1;
    if (!record->UseFraming) return Network_SendBytes(record->Socket, data, length);
    if (RingBuffer_Add(&record->SendBuffer, data, length) < 0) {
        Log_AddFormatW(L"送信データ %d byte の追加に失敗しました in NewWorkSend", length);
        return -1;
    }
    SendSocket(handle);
    return 0;
}

int Network_RecvBody(int handle, void* buffer, int length, int peek)
{
    if (length < 0) return -1;
    NETWORK_LOCK lock;
    NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
    if (record == nullptr || record->IsUDP) return -1;
    Network_PumpSocketMessages(0);
    record = DataRecord(handle, L"NetWorkRecv");
    if (record == nullptr) return -1;
    // A raw read nested in a running transfer is refused like a framed one.
    if (RecvSocket(handle) < 0) return -1;
    record = Network_GetRecord(handle);
    if (record == nullptr) return -1;
    if (!record->UseFraming) return Network_RecvBytes(record->Socket, buffer, length, peek);
    if (RingBuffer_GetDataLength(&record->RecvBuffer) < length) return -1;
    RingBuffer_Read(&record->RecvBuffer, buffer, length, peek);
    if (!peek) record->RecvReadable -= length;
    RecvSocket(handle);
    return 0;
}

void Network_SendAsyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    size_t size = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    const void* data = AsyncLoad_GetBlock(area, &cursor, &size);
    int length = AsyncLoad_GetInt(area, &cursor);
    Network_RunQueued(handle, [&] { return Network_SendBody(handle, data, length); });
}

// Unlinks a heap copy from its handle; 1 when it was still linked (the
// close sequence frees the copies of a deleted handle).
int UnlinkCopy(int handle, void* copy)
{
    NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
    if (record == nullptr) return 0;
    for (void** link = &record->QueuedCopies; *link != nullptr; link = static_cast<void**>(*link)) {
        if (*link != copy) continue;
        *link = *static_cast<void**>(copy);
        return 1;
    }
    return 0;
}

void Network_SendCopyAsyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    uint8_t* copy = static_cast<uint8_t*>(AsyncLoad_GetPointer(area, &cursor));
    int length = AsyncLoad_GetInt(area, &cursor);
    Network_RunQueued(handle, [&] { return Network_SendBody(handle, copy + sizeof(void*), length); });
    NETWORK_LOCK lock;
    if (UnlinkCopy(handle, copy)) Memory_Free(copy);
}

int QueueSend(int handle, const void* data, int length)
{
    if (length <= NETWORK_BLOCK_LIMIT) {
        return Handle_QueueAsyncRequest(handle, Network_SendAsyncCallback, [&](uint8_t* area, int* cursor) {
            AsyncLoad_PutInt(area, cursor, handle);
            AsyncLoad_PutBlock(area, cursor, data, size_t(length));
            AsyncLoad_PutInt(area, cursor, length);
        });
    }
    uint8_t* copy = static_cast<uint8_t*>(Memory_Alloc(sizeof(void*) + size_t(length), HV_HERE));
    if (copy == nullptr) return -1;
    memcpy(copy + sizeof(void*), data, size_t(length));
    NETWORK_LOCK lock;
    NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
    if (record == nullptr) {
        Memory_Free(copy);
        return -1;
    }
    *reinterpret_cast<void**>(copy) = record->QueuedCopies;
    record->QueuedCopies = copy;
    int queued = Handle_QueueAsyncRequest(handle, Network_SendCopyAsyncCallback, [&](uint8_t* area, int* cursor) {
        AsyncLoad_PutInt(area, cursor, handle);
        AsyncLoad_PutPointer(area, cursor, copy);
        AsyncLoad_PutInt(area, cursor, length);
    });
    if (queued < 0 && UnlinkCopy(handle, copy)) Memory_Free(copy);
    return queued;
}

void Network_RecvAsyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    void* buffer = AsyncLoad_GetPointer(area, &cursor);
    int length = AsyncLoad_GetInt(area, &cursor);
    int peek = AsyncLoad_GetInt(area, &cursor);
    Network_RunQueued(handle, [&] { return Network_RecvBody(handle, buffer, length, peek); });
}

// The entry of the three queueable data calls: started, no pending operation, not paused.
int DataEntry(int handle)
{
    if (!NetworkState.Started || Network_WaitHandle(handle) < 0) return -1;
    Network_WaitWhileInactive();
    return 0;
}

int Network_SendEntry(int handle, const void* data, int length, int queue)
{
    if (length < 0 || (data == nullptr && length > 0) || DataEntry(handle) < 0) return -1;
    if (!queue) return Network_SendBody(handle, data, length);
    return QueueSend(handle, data, length) < 0 ? -1 : 0;
}

int Network_RecvEntry(int handle, void* buffer, int length, int peek, int queue)
{
    if (length < 0 || (buffer == nullptr && length > 0) || DataEntry(handle) < 0) return -1;
    if (!queue) return Network_RecvBody(handle, buffer, length, peek);
    int queued = Handle_QueueAsyncRequest(handle, Network_RecvAsyncCallback, [&](uint8_t* area, int* cursor) {
        AsyncLoad_PutInt(area, cursor, handle);
        AsyncLoad_PutPointer(area, cursor, buffer);
        AsyncLoad_PutInt(area, cursor, length);
        AsyncLoad_PutInt(area, cursor, peek);
    });
    return queued < 0 ? -1 : 0;
}

// A public call on one connection: the wait outside the lock, then the body
// with the record that data operations accept.
template <typename BODY>
int WithDataRecord(int handle, const wchar_t* operation, BODY body)
{
    if (!NetworkState.Started || Network_WaitHandle(handle) < 0) return -1;
    NETWORK_LOCK lock;
    Network_PumpSocketMessages(0);
    NETWORK_HANDLE_RECORD* record = DataRecord(handle, operation);
    return record == nullptr ? -1 : body(record);
}

} // namespace

int RecvSocket(int handle)
{
    return Transfer(handle, &RecvSocketBusy, &NETWORK_HANDLE_RECORD::ReadPending, [&] {
        NETWORK_HANDLE_RECORD* record = DataRecord(handle, L"RecvSocket");
        if (record == nullptr) return -1;
        return record->UseFraming ? ReceiveChunks(handle) : 0;
    });
}

int SendSocket(int handle)
{
    return Transfer(handle, &SendSocketBusy, &NETWORK_HANDLE_RECORD::WritePending,
                    [&] { return SendChunks(handle); });
}

void Network_ServePendingTransfers()
{
    static int serving;
    if (serving || RecvSocketBusy || SendSocketBusy || !HandleTypes[HANDLE_TYPE_NETWORK].Registered) return;
    serving = 1;
    for (int found = 1; found;) {
        found = 0;
        const HANDLE_TYPE_RECORD& type = HandleTypes[HANDLE_TYPE_NETWORK];
        for (HANDLE_LIST_NODE* node = type.ListHead.Next; node->Next != nullptr; node = node->Next) {
            NETWORK_HANDLE_RECORD* record = static_cast<NETWORK_HANDLE_RECORD*>(node->Data);
            if (!record->ReadPending && !record->WritePending) continue;
            int handle = node->Handle;
            if (record->ReadPending) RecvSocket(handle);
            if (Network_GetRecord(handle) != nullptr && Network_GetRecord(handle)->WritePending) SendSocket(handle);
            found = 1;
            break;
        }
    }
    serving = 0;
}

int NetWorkSend(int handle, const void* data, int length)
{
    return Network_SendEntry(handle, data, length, System_GetAsyncLoadFlag());
}

int NetWorkRecv(int handle, void* buffer, int length)
{
    return Network_RecvEntry(handle, buffer, length, 0, System_GetAsyncLoadFlag());
}

int PeekNetWorkData(int handle, void* buffer, int length)
{
    return Network_RecvEntry(handle, buffer, length, 1, System_GetAsyncLoadFlag());
}

int GetNetWorkDataLength(int handle)
{
    if (!NetworkState.Started || Network_WaitHandle(handle) < 0) return -1;
    NETWORK_LOCK lock;
    Network_PumpSocketMessages(0);
    RecvSocket(handle);
    SendSocket(handle);
    NETWORK_HANDLE_RECORD* record = DataRecord(handle, L"GetNetWorkDataLength");
    if (record == nullptr) return -1;
    if (record->UseFraming) return record->RecvReadable;
    uint8_t scratch;
    int peeked = Network_RecvEntry(handle, &scratch, 1, 1, 0);
    return peeked < 0 ? peeked : peeked == 1 ? 1 : 0;
}

int GetNetWorkSendDataLength(int handle)
{
    return WithDataRecord(handle, L"GetNetWorkSendDataLength", [](NETWORK_HANDLE_RECORD* record) {
        return record->UseFraming ? RingBuffer_GetDataLength(&record->SendBuffer) : 0;
    });
}

// Framed: the rest of a chunk that is still arriving is received and dropped,
// so the next length prefix is read where it starts.
int NetWorkRecvBufferClear(int handle)
{
    return WithDataRecord(handle, L"NetWorkRecvBufferClear", [&](NETWORK_HANDLE_RECORD* record) {
        if (RecvSocket(handle) < 0) return -1;
        record = Network_GetRecord(handle);
        if (record == nullptr) return -1;
        if (record->UseFraming) {
            RingBuffer_Terminate(&record->RecvBuffer);
            RingBuffer_Init(&record->RecvBuffer);
            record->RecvChunkSize = 0;
            record->RecvReadable = 0;
            record->RecvDropping = record->RecvRemaining > 0 ? 1 : 0;
            return 0;
        }
        void* block = Memory_Alloc(NETWORK_CLEAR_BLOCK, HV_HERE);
        if (block == nullptr) return -1;
        while (Network_RecvBytes(record->Socket, block, NETWORK_CLEAR_BLOCK, 0) == NETWORK_CLEAR_BLOCK) {
        }
        Memory_Free(block);
        return 0;
    });
}

} // namespace Harvo
