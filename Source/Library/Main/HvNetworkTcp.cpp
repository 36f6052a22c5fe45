// Networking: TCP connections. Opening connections (waiting or not, direct or
// queued on the asynchronous loader), the one listening socket and its
// accepted connections, the reports of new and lost connections, peer
// addresses and closing. Works on the records of HvNetwork.cpp.
// Calls: HvASyncLoad, HvClock, HvHandle, HvNetwork, HvRingBuffer, HvSystem,
// Windows/HvNetworkWin, Windows/HvThreadWin.
#include "HvNetwork.h"

#include "HvClock.h"
#include "HvLog.h"
#include "HvSystem.h"
#include "HvThread.h"

#include <cstring>

namespace Harvo {

namespace {

// The settings a connect captures when it is called.
struct NETWORK_CONNECT_PARAM {
    // Nonzero turns length-prefix framing off: SetUpConnection stores the inverse in UseFraming.
    int RawMode;
    int KeepLost;
};

// A port of -1 selects NETWORK_DEFAULT_PORT, 10001. The result is the form kept in a record's
// Port, so a port has to pass through here before it is compared with one.
int PortWordOf(int port)
{
    return Network_PortWord(port == -1 ? NETWORK_DEFAULT_PORT : port);
}

// Runs when the connect is called, not when it is carried out, so a queued connect keeps these
// settings even if the module state changes before its turn.
void Network_FillConnectParam(NETWORK_CONNECT_PARAM* param)
{
    param->RawMode = NetworkState.RawMode;
    param->KeepLost = NetworkState.KeepLost;
}

// Fresh framing state: empty buffers, no chunk on either side.
void ResetTransfer(NETWORK_HANDLE_RECORD* record)
{
    // Init runs here without a Terminate before it, unlike in NetWorkRecvBufferClear: both paths
    // to this function come with a handle that Handle_Create has just made.
    RingBuffer_Init(&record->RecvBuffer);
    RingBuffer_Init(&record->SendBuffer);
    record->RecvRemaining = 0;
    record->RecvChunkSize = 0;
    record->RecvReadable = 0;
    // Zero here together with zero in SendHeaderRemaining means no chunk is begun; SendStep then
    // makes everything in the send ring the next chunk.
    record->SendChunkLength = 0;
    record->SendHeaderRemaining = 0;
    record->RecvDropping = 0;
    // Left-over prefix bytes would be joined with the first bytes of the new stream and give a
    // wrong chunk length.
    record->RecvPrefixBytes = 0;
    record->RecvEnded = 0;
    record->SendEnded = 0;
}

// The part of the set-up shared by opened and accepted connections. The connecting, connected,
// reported and accepted flags, the peer, the port and the socket differ between the two, so the
// callers fill them in afterwards.
void SetUpConnection(NETWORK_HANDLE_RECORD* record, int ipv6, int rawMode, int keepLost)
{
    record->IsUDP = 0;
    record->IsBroadcastOn = 0;
    record->IsIPv6 = ipv6;
    record->IsError = 0;
    record->IsValid = 1;
    record->LossReported = 0;
    record->UseFraming = rawMode == 0 ? 1 : 0;
    record->AutoClose = keepLost == 0 ? 1 : 0;
    ResetTransfer(record);
}

// A non-null v6 decides the family; otherwise v4 must not be null. The record's own family is not
// checked here, so FindConnection compares IsIPv6 first.
int SamePeer(const NETWORK_HANDLE_RECORD* record, const IPV4_ADDRESS* v4, const IPV6_ADDRESS* v6)
{
    if (v6 != nullptr) return memcmp(record->PeerIPv6.Words, v6->Words, sizeof(v6->Words)) == 0;
    return memcmp(record->PeerIPv4.Bytes, v4->Bytes, sizeof(v4->Bytes)) == 0;
}

// The first live handle in list order that the test accepts, or -1.
template <typename TEST>
int FindHandle(TEST test)
{
    const HANDLE_TYPE_RECORD& type = HandleTypes[HANDLE_TYPE_NETWORK];
    // The list ends in a node whose Next is null and which carries no record, so the loop stops
    // before reading its Data. Callers hold the network lock, and the test may change the record
    // it is given.
    for (HANDLE_LIST_NODE* node = type.ListHead.Next; node->Next != nullptr; node = node->Next) {
        NETWORK_HANDLE_RECORD* record = static_cast<NETWORK_HANDLE_RECORD*>(node->Data);
        if (test(node->Handle, record)) return node->Handle;
    }
    return -1;
}

// An established connection to the same peer and port, or -1.
int FindConnection(const IPV4_ADDRESS* v4, const IPV6_ADDRESS* v6, int portWord)
{
    int ipv6 = v6 != nullptr ? 1 : 0;
    return FindHandle([&](int, NETWORK_HANDLE_RECORD* record) {
        // Port is compared as a port word, the form StartSocket stores. IsConnected leaves out
        // handles still connecting, so two no-wait connects to one peer in quick succession can
        // get two handles. Accepted connections are not excluded.
        return record->IsValid && record->IsIPv6 == ipv6 && !record->IsUDP && record->Port == portWord &&
               record->IsConnected && SamePeer(record, v4, v6);
    });
}

// 1 while the handle waits for its connect event, 0 once connected, -1 when gone or out of time.
int ConnectPending(int handle, int start)
{
    NETWORK_LOCK lock;
    // A timeout of 0 does not mean an endless or an immediate wait: it is replaced in the module
    // state by the default of 2000 ms.
    if (NetworkState.ConnectTimeout == 0) NetworkState.ConnectTimeout = NETWORK_DEFAULT_CONNECT_TIMEOUT;
    NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
    if (record == nullptr) return -1;
    // Looked at before the clock, so a connection that was made just as the time ran out still
    // counts as a success.
    if (record->IsConnected) return 0;
    // With a start of 5000 and a timeout of 2000, a clock of 6999 gives 1 (keep waiting) and 7000
    // gives -1.
    return System_GetMillisecondClock() - start >= NetworkState.ConnectTimeout ? -1 : 1;
}

// The connect wait: until connected, refused or out of time; 0 when connected.
// The connect event comes on the pump thread, which needs the network lock:
// the wait holds it only while it looks.
int WaitConnected(int handle)
{
    // The clock starts after StartSocket is done, so time spent opening the socket does not count
    // towards the timeout.
    int start = System_GetMillisecondClock();
    for (;;) {
        int pending = ConnectPending(handle, start);
        if (pending <= 0) return pending;
        Network_PumpSocketMessages(0);
        Thread_SleepFor(1);
    }
}

// Sets the connection up and starts connecting; 0, or -1 when it cannot start.
int StartSocket(const NETWORK_CONNECT_PARAM& param, int handle, const IPV4_ADDRESS* v4, const IPV6_ADDRESS* v6,
                int port)
{
    if (!NetworkState.Started) return -1;
    NETWORK_LOCK lock;
    if (Network_GetRecord(handle) == nullptr) return -1;
    Network_PumpSocketMessages(0);
    // The record is fetched again because messages handled by the pump may have deleted the
    // handle.
    NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
    if (record == nullptr) return -1;
    int ipv6 = v6 != nullptr ? 1 : 0;
    SetUpConnection(record, ipv6, param.RawMode, param.KeepLost);
    // While this is set, TakeLostNetWorkHandle does not take the not yet connected handle for a
    // lost one.
    record->IsConnecting = 1;
    record->IsConnected = 0;
    // Marked as reported from the start: the application already gets this handle from its open
    // call, so TakeNewNetWorkHandle must return accepted connections only.
    record->NewReported = 1;
    record->IsAccepted = 0;
    if (ipv6) record->PeerIPv6 = *v6;
    else record->PeerIPv4 = *v4;
    record->Port = PortWordOf(port);
    record->Socket = Network_OpenSocket(ipv6, 0);
    if (record->Socket == NETWORK_INVALID_SOCKET)
        return Network_LogText(L"ws2_32.dll が動作していません、ソケットの作成に失敗しました_2");
    // Events are selected before connecting so that the connect event has a window to go to. The
    // mask 0x33 is read 0x01, write 0x02, connect 0x10 and close 0x20. WSAAsyncSelect also makes
    // the socket non-blocking.
    if (Network_SelectEvents(record->Socket, NETWORK_MASK_OPENED) < 0)
        return Network_LogText(L"WSAAsyncSelectでエラーが発生しました");
    // On a non-blocking socket a connect normally returns -1 with would-block, which means it is
    // under way; any other error is a real failure.
    if (Network_ConnectTo(record->Socket, ipv6, v4, v6, record->Port) == -1 &&
        Network_LastError() != NETWORK_ERROR_WOULD_BLOCK)
        return -1;
    return 0;
}

// 0 once connecting (a queued or no-wait connect) or connected; -1 when it
// cannot start or the time runs out. The handle is deleted by the caller.
int Network_ConnectSocket(const NETWORK_CONNECT_PARAM& param, int handle, const IPV4_ADDRESS* v4,
                          const IPV6_ADDRESS* v6, int port, int noWait, int fromRequest)
{
    if (StartSocket(param, handle, v4, v6, port) < 0) return -1;
    // A queued connect never waits here, whatever noWait says: Network_RunQueued holds the lock
    // around it, and the pump thread needs that lock to deliver the connect event.
    if (fromRequest || noWait) return 0;
    return WaitConnected(handle);
}

// Reads the parameters in exactly the order in which ReuseOrCreate puts them; a change to one side
// needs the same change to the other.
void Network_ConnectAsyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    size_t size = 0;
    NETWORK_CONNECT_PARAM param;
    memcpy(&param, AsyncLoad_GetBlock(area, &cursor, &size), sizeof(param));
    int handle = AsyncLoad_GetInt(area, &cursor);
    // The stored pointers only tell which address was given. They are not followed, since the
    // caller's variable may be gone by now; the address itself comes from the block further on.
    int hasV4 = AsyncLoad_GetPointer(area, &cursor) != nullptr;
    int hasV6 = AsyncLoad_GetPointer(area, &cursor) != nullptr;
    int port = AsyncLoad_GetInt(area, &cursor);
    int noWait = AsyncLoad_GetInt(area, &cursor);
    IPV4_ADDRESS v4 = {};
    IPV6_ADDRESS v6 = {};
    if (hasV4) memcpy(&v4, AsyncLoad_GetBlock(area, &cursor, &size), sizeof(v4));
    if (hasV6) memcpy(&v6, AsyncLoad_GetBlock(area, &cursor, &size), sizeof(v6));
    int result = Network_RunQueued(handle, [&] {
        return Network_ConnectSocket(param, handle, hasV4 ? &v4 : nullptr, hasV6 ? &v6 : nullptr, port, noWait, 1);
    });
    // The application already holds this handle, so a connect that could not start shows up as a
    // handle that is no longer valid.
    if (result < 0) Handle_Delete(handle);
}

// The existing connection to the peer, or a new handle, queued to connect or
// (*fresh set) left for the caller to connect; -1 on failure.
int ReuseOrCreate(const NETWORK_CONNECT_PARAM& param, const IPV4_ADDRESS* v4, const IPV6_ADDRESS* v6, int port,
                  int noWait, int queue, int* fresh)
{
    *fresh = 0;
    NETWORK_LOCK lock;
    Network_PumpSocketMessages(0);
    int existing = FindConnection(v4, v6, PortWordOf(port));
    // An established connection is shared as it is: it keeps the framing and auto-close settings
    // it was made with, and param is not applied to it.
    if (existing != -1) return existing;
    int handle = Handle_Create(HANDLE_TYPE_NETWORK, 0, -1);
    if (handle < 0) return -1;
    if (!queue) {
        *fresh = 1;
        return handle;
    }
    // The address blocks go last and only for the family in use, so the callback must read the two
    // pointers before it knows which block follows.
    int queued = Handle_QueueAsyncRequest(handle, Network_ConnectAsyncCallback, [&](uint8_t* area, int* cursor) {
        AsyncLoad_PutBlock(area, cursor, &param, sizeof(param));
        AsyncLoad_PutInt(area, cursor, handle);
        AsyncLoad_PutPointer(area, cursor, v4);
        AsyncLoad_PutPointer(area, cursor, v6);
        AsyncLoad_PutInt(area, cursor, port);
        AsyncLoad_PutInt(area, cursor, noWait);
        if (v4 != nullptr) AsyncLoad_PutBlock(area, cursor, v4, sizeof(*v4));
        if (v6 != nullptr) AsyncLoad_PutBlock(area, cursor, v6, sizeof(*v6));
    });
    if (queued == 0) return handle;
    // Nothing will ever connect this handle once queueing has failed, and the caller gets -1
    // instead of its number.
    Handle_Delete(handle);
    return -1;
}

// The connect runs after the lock is left: the connect event of a waiting
// connect comes on the pump thread, which needs the lock.
int Network_ConnectEntry(const NETWORK_CONNECT_PARAM& param, const IPV4_ADDRESS* v4, const IPV6_ADDRESS* v6,
                         int port, int noWait, int queue)
{
    if (Network_EnsureStarted() < 0) return -1;
    // This wait comes before the lock is taken, so the pump thread is not kept out for as long as
    // it lasts.
    Network_WaitWhileInactive();
    int fresh = 0;
    int handle = ReuseOrCreate(param, v4, v6, port, noWait, queue, &fresh);
    // The order of the tests matters: a reused or queued handle is returned before
    // Network_ConnectSocket is reached, and only a fresh one is connected here.
    if (handle < 0 || !fresh || Network_ConnectSocket(param, handle, v4, v6, port, noWait, 0) == 0) return handle;
    // Only a fresh handle whose connect failed or timed out gets here, so a reused connection is
    // not deleted by mistake.
    Handle_Delete(handle);
    return -1;
}

int Network_StartListen(int ipv6, int port)
{
    if (Network_EnsureStarted() < 0) return -1;
    NETWORK_LOCK lock;
    Network_PumpSocketMessages(0);
    // There is one listening socket for both families: while it lives, a second start fails, even
    // for another port.
    if (Network_GetRecord(NetworkState.ListenHandle) != nullptr) return -1;
    NetworkState.ListenHandle = Handle_Create(HANDLE_TYPE_NETWORK, 0, -1);
    NETWORK_HANDLE_RECORD* record = Network_GetRecord(NetworkState.ListenHandle);
    if (record == nullptr) return Network_LogText(L"接続待ち用ネットハンドルの作成に失敗しました");
    record->IsError = 0;
    record->IsValid = 1;
    record->IsIPv6 = ipv6;
    record->Socket = Network_OpenSocket(ipv6, 0);
    // The steps run as a chain that stops at the first failure, so one place logs the reason and
    // deletes the handle.
    const wchar_t* failure = nullptr;
    if (record->Socket == NETWORK_INVALID_SOCKET) {
        failure = L"ソケットの作成に失敗しました。ws2_32.dllが作動していません";
    } else if (Network_SelectEvents(record->Socket, NETWORK_MASK_LISTEN) < 0) {
        failure = L"WSAsyncSelectでエラーが発生しました";
    } else if (Network_BindAny(record->Socket, ipv6, PortWordOf(port)) == -1 &&
               Network_LastError() != NETWORK_ERROR_WOULD_BLOCK) {
        failure = L"bind出来ません";
    } else if (Network_ListenOn(record->Socket, 5) == -1) {
        failure = L"listenを失敗しました";
    }
    if (failure == nullptr) return 0;
    Network_LogText(failure);
    Handle_Delete(NetworkState.ListenHandle);
    return -1;
}

// A public call on one handle: the wait for a queued operation outside the
// lock, then the body under it with the record (null when the handle is bad).
template <typename BODY>
int WithRecord(int handle, BODY body)
{
    if (!NetworkState.Started || Network_WaitHandle(handle) < 0) return -1;
    NETWORK_LOCK lock;
    NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
    // Bad and UDP handles end here, so the body gets a usable pointer. Unlike DataRecord this does
    // not look at IsValid or IsError, so the peer address can still be asked for on a handle with
    // an error.
    if (record == nullptr || record->IsUDP) return -1;
    return body(record);
}

} // namespace

// Exactly one of v4 and v6 is non-null. With asynchronous loading on, the handle comes back before
// the connect has run, so a later failure is not logged here.
int Network_Connect(const IPV4_ADDRESS* v4, const IPV6_ADDRESS* v6, int port, int noWait)
{
    NETWORK_CONNECT_PARAM param;
    Network_FillConnectParam(&param);
    int result = Network_ConnectEntry(param, v4, v6, port, noWait, System_GetAsyncLoadFlag());
    if (result >= 0) return result;
    if (v6 != nullptr) {
        const unsigned short* w = v6->Words;
        Network_LogFormat(L"%x:%x:%x:%x:%x:%x:%x:%x への接続に失敗しました。\n", w[0], w[1], w[2], w[3], w[4], w[5],
                          w[6], w[7]);
    } else {
        const unsigned char* b = v4->Bytes;
        Network_LogFormat(L"%d.%d.%d.%d への接続に失敗しました。\n", b[0], b[1], b[2], b[3]);
    }
    return -1;
}

// Returns 1, not the new handle; the application learns the handle from TakeNewNetWorkHandle.
int AcceptNetWork()
{
    if (!NetworkState.Started) return -1;
    NETWORK_LOCK lock;
    Network_PumpSocketMessages(0);
    NETWORK_HANDLE_RECORD* listen = Network_GetRecord(NetworkState.ListenHandle);
    if (listen == nullptr) return -1;
    int handle = Handle_Create(HANDLE_TYPE_NETWORK, 0, -1);
    NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
    if (record == nullptr) {
        Log_AddTextW(L"accept 用のハンドル作成に失敗しました \n");
        return -1;
    }
    // The family comes from the listening socket, but framing and auto-close follow the settings
    // at the time of the accept, not those when listening began.
    SetUpConnection(record, listen->IsIPv6, NetworkState.RawMode, NetworkState.KeepLost);
    record->IsConnecting = 0;
    record->IsConnected = 1;
    // Left at 0 so that TakeNewNetWorkHandle reports this connection once.
    record->NewReported = 0;
    record->IsAccepted = 1;
    record->Socket = Network_AcceptFrom(listen->Socket, listen->IsIPv6, &record->PeerIPv4, &record->PeerIPv6,
                                        &record->Port);
    const wchar_t* failure = nullptr;
    if (record->Socket == NETWORK_INVALID_SOCKET) failure = L"acceptに失敗しました";
    else if (Network_SelectEvents(record->Socket, NETWORK_MASK_ACCEPTED) < 0)
        failure = L"WSAAsyncSelectのエラー in AcceptNetWork";
    if (failure == nullptr) return 1;
    Network_LogText(failure);
    Handle_Delete(handle);
    return -1;
}

int OpenNetWorkConnection(IPV4_ADDRESS address, int port)
{
    // The pointer to the by-value parameter is good only during this call, which is enough because
    // a queued connect copies the address into its request.
    return Network_Connect(&address, nullptr, port, 0);
}

int OpenNetWorkConnectionNoWait(IPV4_ADDRESS address, int port)
{
    // The handle may still be connecting on return; GetNetWorkAcceptState gives 1 for it once the
    // connection stands.
    return Network_Connect(&address, nullptr, port, 1);
}

int OpenNetWorkConnection_IPv6(IPV6_ADDRESS address, int port)
{
    return Network_Connect(nullptr, &address, port, 0);
}

int OpenNetWorkConnectionNoWait_IPv6(IPV6_ADDRESS address, int port)
{
    return Network_Connect(nullptr, &address, port, 1);
}

int StartNetWorkListen(int port)
{
    return Network_StartListen(0, port);
}

int StartNetWorkListen_IPv6(int port)
{
    return Network_StartListen(1, port);
}

int StopNetWorkListen()
{
    if (!NetworkState.Started) return -1;
    // Accepted connections have handles of their own and are not deleted here.
    return Handle_Delete(NetworkState.ListenHandle);
}

int TakeNewNetWorkHandle()
{
    if (!NetworkState.Started) return -1;
    NETWORK_LOCK lock;
    Network_PumpSocketMessages(0);
    return FindHandle([](int, NETWORK_HANDLE_RECORD* record) {
        // A connection that was accepted and lost again before this call is not connected any more
        // and so is not reported as new.
        if (!record->IsValid || !record->IsConnected || record->NewReported) return false;
        // Marking inside the test works because FindHandle stops at the first match: with three
        // new connections, three calls return one each and the fourth returns -1.
        record->NewReported = 1;
        return true;
    });
}

int TakeLostNetWorkHandle()
{
    if (!NetworkState.Started) return -1;
    NETWORK_LOCK lock;
    Network_PumpSocketMessages(0);
    return FindHandle([](int handle, NETWORK_HANDLE_RECORD* record) {
        // The listening handle is valid but never connected, so without this test it would look
        // like a lost connection.
        if (!record->IsValid || handle == NetworkState.ListenHandle || record->IsConnecting ||
            record->IsConnected || record->LossReported)
            return false;
        record->LossReported = 1;
        return true;
    });
}

int GetNetWorkAcceptState(int handle)
{
    if (!NetworkState.Started || Network_WaitHandle(handle) < 0) return -1;
    NETWORK_LOCK lock;
    Network_PumpSocketMessages(0);
    NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
    if (record == nullptr || record->IsUDP) return -1;
    if (!record->IsValid) {
        Log_AddTextW(L"有効なネットワークハンドルではありません in GetNetWorkAcceptState\n");
        return -1;
    }
    if (record->IsError) {
        Log_AddTextW(L"このネットワークハンドルにはエラーが発生しています in GetNetWorkAcceptStateh\n");
        return -1;
    }
    // Asking counts as reporting the loss.
    if (!record->IsConnecting && !record->IsConnected && !record->LossReported) record->LossReported = 1;
    // 0 covers both a connection still being made and one that was lost.
    return record->IsConnected ? 1 : 0;
}

int GetNetWorkPeerIPv4(int handle, IPV4_ADDRESS* address)
{
    return WithRecord(handle, [&](NETWORK_HANDLE_RECORD* record) {
        // A handle of the other family gives -1 and leaves the caller's address untouched.
        if (record->IsIPv6 || address == nullptr) return -1;
        *address = record->PeerIPv4;
        return 0;
    });
}

int GetNetWorkPeerIPv6(int handle, IPV6_ADDRESS* address)
{
    return WithRecord(handle, [&](NETWORK_HANDLE_RECORD* record) {
        if (!record->IsIPv6 || address == nullptr) return -1;
        *address = record->PeerIPv6;
        return 0;
    });
}

int CloseNetWorkHandle(int handle)
{
    if (!NetworkState.Started) return -1;
    return DeleteNetWorkHandle(handle);
}

int DeleteNetWorkHandle(int handle)
{
    // Handle_Delete works on handles of other types too, so this check keeps a handle that is not
    // a network handle from being deleted through this call.
    if (Network_GetRecord(handle) == nullptr) return -1;
    return Handle_Delete(handle);
}

} // namespace Harvo
