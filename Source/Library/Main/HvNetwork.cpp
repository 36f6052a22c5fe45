// Networking: the Network handle type and its lock, start on first use, the
// socket-message handler, the close pass and the close sequence, the network
// log, the address services and the connection settings. Owns the handle
// records; NETWORK_STATE and the socket calls live in the Windows half.
// Calls: HvASyncLoad, HvCharPrint, HvClock, HvHandle, HvNetworkData,
// HvNetworkTcp, HvRingBuffer, Windows/HvNetworkWin, Windows/HvSystemWin,
// Windows/HvThreadWin, Windows/HvWindow.
#include "HvNetwork.h"

#include "HvASyncLoad.h"
#include "HvCharName.h"
#include "HvClock.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvSystem.h"
#include "HvWindow.h"

#include <cstdarg>

namespace Harvo {

namespace {

constexpr int NETWORK_LOG_UNITS = 512;

HANDLE_TYPE_RECORD& NetworkType()
{
    return HandleTypes[HANDLE_TYPE_NETWORK];
}

void Network_InitHandleCallback(HANDLE_HEADER*) {}

// Both 0 and NETWORK_INVALID_SOCKET mean "no socket". The close sequence stores 0 after it closes
// one, so a later test does not close the same socket again.
int SocketIsSet(uint64_t socket)
{
    return socket != 0 && socket != NETWORK_INVALID_SOCKET;
}

// Each copy keeps the pointer to the next one in its first bytes, so that pointer has to be read
// before the copy is freed.
void FreeQueuedCopies(NETWORK_HANDLE_RECORD* record)
{
    while (record->QueuedCopies != nullptr) {
        void* next = *static_cast<void**>(record->QueuedCopies);
        Memory_Free(record->QueuedCopies);
        record->QueuedCopies = next;
    }
}

// Repeats the transfer until nothing is pending, the handle is gone or the time is up. The record
// is looked up afresh in each round, because the pumped messages and the transfer run other code
// on the handle, and a pointer kept across them could be stale. The time is tested only between
// rounds, so one slow transfer can overrun it.
void CloseTimed(int handle, int (*transfer)(int), int (*pending)(const NETWORK_HANDLE_RECORD*))
{
    int start = System_GetMillisecondClock();
    for (;;) {
        NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
        if (record == nullptr || !pending(record)) return;
        if (System_GetMillisecondClock() - start >= NETWORK_FLUSH_MILLISECONDS) return;
        Network_PumpSocketMessages(0);
        transfer(handle);
    }
}

// An ended or failed receive counts as nothing pending even with bytes still due, else the close
// would wait its full time for them.
int ChunkArriving(const NETWORK_HANDLE_RECORD* record)
{
    return record->RecvRemaining != 0 && !record->RecvEnded && !record->IsError;
}

int SendQueued(const NETWORK_HANDLE_RECORD* record)
{
    return RingBuffer_GetDataLength(&record->SendBuffer) > 0 && !record->SendEnded && !record->IsError;
}

// The close sequence: finishes an arriving chunk and flushes the send buffer
// for at most a second each, then closes the socket.
int Network_TerminateHandleCallback(HANDLE_HEADER* block)
{
    NETWORK_HANDLE_RECORD* record = reinterpret_cast<NETWORK_HANDLE_RECORD*>(block);
    // Comes before the branches below, so the UDP and listening paths, which return early, free
    // their copies too.
    FreeQueuedCopies(record);
    if (record->IsUDP) {
        if (SocketIsSet(record->Socket)) Network_CloseSocket(record->Socket, 0);
        record->Socket = 0;
        return 0;
    }
    // The listening handle leaves before the flushes and the ring buffers. ListenHandle goes back
    // to 0 so that no later handle is taken for the listener.
    if (block->Handle == NetworkState.ListenHandle) {
        if (SocketIsSet(record->Socket)) {
            Network_PumpSocketMessages(0);
            Network_CloseSocket(record->Socket, 1);
        }
        record->Socket = 0;
        record->IsValid = 0;
        NetworkState.ListenHandle = 0;
        return 0;
    }
    // IsValid is cleared at the end of this path, so a second run stops here and does not
    // terminate the ring buffers twice.
    if (!record->IsValid) return 0;
    int handle = block->Handle;
    Network_PumpSocketMessages(0);
    // Only framed connections wait here; a raw one closes at once, whatever its send buffer still
    // holds.
    if (record->UseFraming) {
        CloseTimed(handle, RecvSocket, ChunkArriving);
        CloseTimed(handle, SendSocket, SendQueued);
    }
    if (SocketIsSet(record->Socket)) Network_CloseSocket(record->Socket, 0);
    record->Socket = 0;
    RingBuffer_Terminate(&record->RecvBuffer);
    RingBuffer_Terminate(&record->SendBuffer);
    record->IsValid = 0;
    record->IsConnected = 0;
    // The close event sets LossReported to 0 for a loss still to be told; 1 leaves nothing to
    // report for a handle closed from this side.
    record->LossReported = 1;
    record->NewReported = 0;
    return 0;
}

// The last list node is an end mark, known by its null Next, and its Data is not read. The first
// node is used without a null test, so the caller makes sure that the type is registered.
NETWORK_HANDLE_RECORD* FindBySocket(uint64_t socket)
{
    for (HANDLE_LIST_NODE* node = NetworkType().ListHead.Next; node->Next != nullptr; node = node->Next) {
        NETWORK_HANDLE_RECORD* record = static_cast<NETWORK_HANDLE_RECORD*>(node->Data);
        if (record->Socket == socket) return record;
    }
    return nullptr;
}

// A lock owned by this thread cannot be left for a wait.
int LockHeldHere()
{
    const HANDLE_TYPE_RECORD& type = NetworkType();
    if (!type.Registered) return 0;
    return Thread_LockDepthHere(&type.Lock) > 0;
}

} // namespace

// Before the type is registered there is no lock to enter; Lock stays null and the guard does
// nothing.
NETWORK_LOCK::NETWORK_LOCK() : Lock(nullptr)
{
    if (!NetworkType().Registered) return;
    Lock = &NetworkType().Lock;
    Thread_EnterLock(Lock, HV_HERE);
}

NETWORK_LOCK::~NETWORK_LOCK()
{
    Release();
}

// Clearing Lock lets a caller release early: the destructor calls this again and must not leave
// the lock twice.
void NETWORK_LOCK::Release()
{
    if (Lock != nullptr) Thread_LeaveLock(Lock);
    Lock = nullptr;
}

int Network_RegisterHandleType()
{
    if (NetworkType().Registered) return 0;
    return Handle_RegisterType(HANDLE_TYPE_NETWORK, sizeof(NETWORK_HANDLE_RECORD), NETWORK_HANDLE_MAX,
                               Network_InitHandleCallback, Network_TerminateHandleCallback, nullptr, L"Network");
}

// The cast relies on the handle header being the first member of the record. The pointer holds
// only while the handle lives.
NETWORK_HANDLE_RECORD* Network_GetRecord(int handle)
{
    if (!Handle_HasType(handle, HANDLE_TYPE_NETWORK)) return nullptr;
    return reinterpret_cast<NETWORK_HANDLE_RECORD*>(Handle_IsValid(handle));
}

// The result comes from Started, not from what Network_Initialize returns. During shutdown the
// network is not started again.
int Network_EnsureStarted()
{
    if (WindowState.CloseState == WINDOW_CLOSE_SHUTDOWN) return -1;
    if (!NetworkState.Started) Network_Initialize(nullptr);
    return NetworkState.Started ? 0 : -1;
}

// Waits until no operation is queued on the handle. The lock covers only the reading of the record
// and is left before the wait, so other threads can take it meanwhile. The loop then looks again,
// since another operation may have been queued.
int Network_WaitHandle(int handle)
{
    for (;;) {
        int index;
        {
            NETWORK_LOCK lock;
            NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
            if (record == nullptr) return -1;
            if (record->Header.PendingLoads <= 0) return 0;
            index = record->Header.RequestIndex;
        }
        // When no wait is possible, the record is read once more: the operation may have ended in
        // between, and that still counts as success.
        if (LockHeldHere() || AsyncLoad_WaitRequest(index) < 0) {
            NETWORK_LOCK lock;
            NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
            return record != nullptr && record->Header.PendingLoads <= 0 ? 0 : -1;
        }
    }
}

void Network_WaitWhileInactive()
{
    if (!WindowState.Active && AsyncLoad_IsMainThread()) Window_WaitWhileInactive();
}

void Network_MessagePass()
{
    if (AsyncLoad_IsMainThread()) System_DispatchWindowMessages();
}

// Returns -1 in every case, so a failing caller can log and return in one statement.
int Network_LogFormat(const wchar_t* format, ...)
{
    wchar_t message[NETWORK_LOG_UNITS];
    va_list args;
    va_start(args, format);
    int written = CharCode_StrFormatBoundedVa(CHAR_CODE_UTF16LE, 1, CharCode_GetCharCode(), CHAR_CODE_UTF16LE,
                                              message, NETWORK_LOG_UNITS, format, args);
    va_end(args);
    // After a failed format the buffer's content is not relied on; the line is still logged, with
    // an empty message and the error number.
    if (written < 0) message[0] = 0;
    Log_AddFormatW(L"ネットワークログ。%s[%d]", message, Network_LastError());
    return -1;
}

int Network_LogText(const wchar_t* text)
{
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    return Network_LogFormat(L"%s", text);
}

void Network_LogIndentIncrease()
{
    Log_IndentIncrease();
}

void Network_LogIndentDecrease()
{
    Log_IndentDecrease();
}

// Socket events: state changes for TCP, flags for UDP.
LRESULT Network_OnSocketMessage(HWND, UINT, WPARAM first, LPARAM second)
{
    NETWORK_LOCK lock;
    NETWORK_HANDLE_RECORD* record = NetworkType().Registered ? FindBySocket(static_cast<uint64_t>(first)) : nullptr;
    if (record == nullptr) {
        Log_AddTextW(L"通信エラー No.1\n");
        return 0;
    }
    // The low word is the event and the high word the error: 0x274D0010 gives event 0x10 and error
    // 0x274D, which is 10061, Winsock's refused connection.
    int event = LOWORD(second);
    int error = HIWORD(second);
    if (record->IsUDP) {
        if (event == NETWORK_EVENT_READ) record->UDPReadable = 1;
        if (event == NETWORK_EVENT_WRITE) record->UDPWritable = 1;
        return 1;
    }
    int handle = record->Header.Handle;
    switch (event) {
    case NETWORK_EVENT_READ:
        RecvSocket(handle);
        break;
    case NETWORK_EVENT_WRITE:
        SendSocket(handle);
        break;
    case NETWORK_EVENT_ACCEPT:
        return AcceptNetWork();
    case NETWORK_EVENT_CONNECT:
        // A refused connect leaves the handle connecting: its wait or the application decides.
        if (error == 0) {
            record->IsConnected = 1;
            record->IsConnecting = 0;
        }
        break;
    case NETWORK_EVENT_CLOSE:
        // The record is only marked here. With LossReported at 0 the close pass does not count it
        // as lost yet, so the application can still learn of the loss.
        record->IsConnected = 0;
        record->LossReported = 0;
        break;
    default:
        break;
    }
    return 1;
}

// Deletes the connections whose loss was reported (with automatic closing)
// and those that failed; a handle with a queued operation waits for the next pass.
void Network_ClosePass()
{
    HANDLE_LIST_NODE* node = NetworkType().ListHead.Next;
    while (node != nullptr && node->Next != nullptr) {
        // Read before the delete, which may free the node.
        HANDLE_LIST_NODE* next = node->Next;
        NETWORK_HANDLE_RECORD* record = static_cast<NETWORK_HANDLE_RECORD*>(node->Data);
        // A lost connection goes only with AutoClose set; a failed one goes without it.
        int lost = !record->IsConnected && record->LossReported && record->AutoClose;
        if (record->IsValid && (lost || record->IsError) && record->Header.PendingLoads <= 0)
            Handle_Delete(node->Handle);
        node = next;
    }
}

// ---- Public: start-up and addresses.

int GetNetWorkLastError()
{
    return Network_LastError();
}

namespace {

// The count is the full total, not the number copied: with 3 addresses and a capacity of 2, two
// are copied and count becomes 3. A null array just asks for the total.
template <typename ADDRESS>
int CopyLocalList(const ADDRESS* list, int total, ADDRESS* addresses, int capacity, int* count)
{
    NETWORK_LOCK lock;
    if (list != nullptr && addresses != nullptr) {
        for (int i = 0; i < total && i < capacity; i++) addresses[i] = list[i];
    }
    if (count != nullptr) *count = total;
    return 0;
}

// The lock is held for the whole lookup, so a slow one keeps other users of the network lock
// waiting.
template <typename LOOKUP>
int LookUpStarted(LOOKUP lookUp)
{
    if (WindowState.CloseState == WINDOW_CLOSE_SHUTDOWN) return -1;
    Network_EnsureStarted();
    NETWORK_LOCK lock;
    return lookUp();
}

} // namespace

int GetLocalIPv4List(IPV4_ADDRESS* addresses, int capacity, int* count)
{
    if (WindowState.CloseState == WINDOW_CLOSE_SHUTDOWN) return -1;
    Network_EnsureStarted();
    return CopyLocalList(NetworkState.LocalIPv4List, NetworkState.LocalIPv4Count, addresses, capacity, count);
}

int GetLocalIPv6List(IPV6_ADDRESS* addresses, int capacity, int* count)
{
    if (WindowState.CloseState == WINDOW_CLOSE_SHUTDOWN) return -1;
    Network_EnsureStarted();
    return CopyLocalList(NetworkState.LocalIPv6List, NetworkState.LocalIPv6Count, addresses, capacity, count);
}

int LookUpHostIPv4(const char* name, IPV4_ADDRESS* addresses, int capacity, int* count)
{
    return LookUpStarted([&] { return Network_LookUpIPv4(name, addresses, capacity, count); });
}

int LookUpHostIPv4Len(const char* name, size_t length, IPV4_ADDRESS* addresses, int capacity, int* count)
{
    // The plain version takes no length, so the name is first copied by its length.
    return CharCode_CallWithCopied(
        name, length, [&](const char* copy) { return LookUpHostIPv4(copy, addresses, capacity, count); });
}

int LookUpHostIPv6(const char* name, IPV6_ADDRESS* addresses, int capacity, int* count)
{
    return LookUpStarted([&] { return Network_LookUpIPv6(name, addresses, capacity, count); });
}

int LookUpHostIPv6Len(const char* name, size_t length, IPV6_ADDRESS* addresses, int capacity, int* count)
{
    return CharCode_CallWithCopied(
        name, length, [&](const char* copy) { return LookUpHostIPv6(copy, addresses, capacity, count); });
}

// ---- Public: settings.

namespace {

// The value is stored unchecked. Before the type is registered the guard is empty, so settings can
// be made before the network starts.
int StoreSetting(int* field, int value)
{
    NETWORK_LOCK lock;
    *field = value;
    return 0;
}

} // namespace

int SetNetWorkConnectTimeout(int milliseconds)
{
    return StoreSetting(&NetworkState.ConnectTimeout, milliseconds);
}

int SetNetWorkAutoCloseLost(int flag)
{
    // The field holds the opposite of the flag: 0 stores 1, and any other value stores 0.
    return StoreSetting(&NetworkState.KeepLost, flag == 0 ? 1 : 0);
}

int SetNetWorkFraming(int flag)
{
    // Also reversed: framing on means RawMode 0.
    return StoreSetting(&NetworkState.RawMode, flag == 0 ? 1 : 0);
}

int EnableNetWorkFraming(int flag)
{
    return SetNetWorkFraming(flag);
}

int GetNetWorkKeepLost()
{
    // Gives the stored opposite: after SetNetWorkAutoCloseLost(1) this is 0.
    return NetworkState.KeepLost;
}

int GetNetWorkRawMode()
{
    return NetworkState.RawMode;
}

int IsNetWorkRawMode()
{
    return GetNetWorkRawMode();
}

} // namespace Harvo
