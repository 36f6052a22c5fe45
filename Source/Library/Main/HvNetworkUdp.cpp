// Networking: UDP sockets. Opening (bound to a port or not), datagrams sent
// to any address and received with their sender, broadcast switched on for
// 255.255.255.255, and the arrival and send polls; sends, receives and opens
// can be queued on the asynchronous loader. Works on the records of HvNetwork.cpp.
// Calls: HvASyncLoad, HvHandle, HvNetwork, HvSystem, Windows/HvNetworkWin.
#include "HvNetwork.h"

#include "HvSystem.h"

#include <cstring>

namespace Harvo {

namespace {

// Size of the scratch buffer in CheckDatagramArrived. It need not fit a whole datagram, because
// that poll also counts the message-size error as an arrival.
constexpr int NETWORK_PEEK_BYTES = 16;

// The would-block results: the lock is left first, and only the main thread
// runs a message pass (a loader worker must not).
int WouldBlock(NETWORK_LOCK* lock)
{
    // From here the record is no longer protected, so callers return at once and do not touch it
    // again.
    lock->Release();
    Network_MessagePass();
    return -3;
}

// Finds the record of a UDP handle, or gives nullptr when the handle has no record, is not UDP or
// is of the wrong family. An ipv6 of 0 or 1 must match the record, while -1 accepts both families.
NETWORK_HANDLE_RECORD* UdpRecord(int handle, int ipv6)
{
    NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
    if (record == nullptr || !record->IsUDP || (ipv6 >= 0 && record->IsIPv6 != ipv6)) return nullptr;
    return record;
}

// Fills the record, then creates the socket, binds it if a port was given and registers its
// events, in that order. It serves both the direct and the queued open. On failure the handle
// stays in place, and the caller has to delete it.
int Network_OpenUDPSocket(int handle, int ipv6, int port)
{
    NETWORK_LOCK lock;
    NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
    if (record == nullptr) return -1;
    // A port of -1 means unbound and is stored as -1 unconverted, so that Network_SendDatagram can
    // tell that the socket has no port of its own to fall back on.
    int portWord = port == -1 ? -1 : Network_PortWord(port);
    record->IsUDP = 1;
    record->IsBroadcastOn = 0;
    record->IsIPv6 = ipv6;
    record->Port = portWord;
    record->UDPReadable = 0;
    // A new socket counts as sendable, so CheckDatagramSendable answers 1 before anything has been
    // sent.
    record->UDPWritable = 1;
    record->Socket = Network_OpenSocket(ipv6, 1);
    if (record->Socket == NETWORK_INVALID_SOCKET)
        return Network_LogText(L"ws2_32.dllが動作していません、ソケットの作成に失敗しました_1");
    // With port -1 the first test fails and no bind is tried. A bind that ends in would-block is
    // not treated as a failure.
    if (port != -1 && Network_BindAny(record->Socket, ipv6, portWord) == -1 &&
        Network_LastError() != NETWORK_ERROR_WOULD_BLOCK)
        return Network_LogText(L"bind出来ません");
    if (Network_SelectEvents(record->Socket, NETWORK_MASK_UDP) < 0)
        return Network_LogText(L"WSAAsyncSelectでエラーが発生しました");
    return 0;
}

void Network_OpenUDPAsyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    // The values must be read in the order in which Network_OpenUDPEntry put them, since the area
    // is walked with nothing but a cursor.
    int handle = AsyncLoad_GetInt(area, &cursor);
    int ipv6 = AsyncLoad_GetInt(area, &cursor);
    int port = AsyncLoad_GetInt(area, &cursor);
    // The opening call has already returned this handle, so a queued open that fails shows itself
    // only later, when calls with the handle give -1.
    if (Network_RunQueued(handle, [&] { return Network_OpenUDPSocket(handle, ipv6, port); }) < 0)
        Handle_Delete(handle);
}

// Creates the handle and opens its socket, now or on the loader. Returns the handle, or -1 with no
// handle left behind.
int Network_OpenUDPEntry(int ipv6, int port, int queue)
{
    if (Network_EnsureStarted() < 0) return -1;
    Network_WaitWhileInactive();
    // Network_OpenUDPSocket takes the same lock again on the direct path, so the lock has to stay
    // re-entrant within a thread. The wait above comes first so that it does not hold up other
    // threads.
    NETWORK_LOCK lock;
    int handle = Handle_Create(HANDLE_TYPE_NETWORK, 0, -1);
    if (handle < 0) return -1;
    int result = 0;
    if (queue) {
        // A result of 0 here means only that the request was queued. The handle goes back to the
        // caller before its socket exists.
        result = Handle_QueueAsyncRequest(handle, Network_OpenUDPAsyncCallback, [&](uint8_t* area, int* cursor) {
            AsyncLoad_PutInt(area, cursor, handle);
            AsyncLoad_PutInt(area, cursor, ipv6);
            AsyncLoad_PutInt(area, cursor, port);
        });
    } else {
        result = Network_OpenUDPSocket(handle, ipv6, port);
    }
    if (result == 0) return handle;
    Handle_Delete(handle);
    return -1;
}

// Sends one datagram; the record's family decides which of the two addresses counts. Returns the
// bytes sent, -1 for a bad handle or no usable port, -2 when the datagram is too large, -3 for
// would-block and -4 for other socket errors.
int Network_SendDatagram(int handle, const IPV4_ADDRESS& v4, const IPV6_ADDRESS& v6, int port, const void* data,
                         int length)
{
    if (!NetworkState.Started) return -1;
    NETWORK_LOCK lock;
    NETWORK_HANDLE_RECORD* record = UdpRecord(handle, -1);
    // Port -1 asks for the port the socket was opened with. A socket opened with -1 has none, so
    // -1 in both places is refused.
    if (record == nullptr || (port == -1 && record->Port == -1)) return -1;
    // record->Port already went through Network_PortWord on opening and must not be converted a
    // second time.
    int portWord = port == -1 ? record->Port : Network_PortWord(port);
    if (!record->IsIPv6) {
        static const uint8_t everyone[4] = {255, 255, 255, 255};
        // Only an address with all four bytes at 255 counts as broadcast. The option is changed
        // just when the need differs from the last send: two broadcasts in a row set it once, and
        // a following send to a single host switches it off again.
        int broadcast = memcmp(v4.Bytes, everyone, sizeof(everyone)) == 0 ? 1 : 0;
        if (broadcast != record->IsBroadcastOn) {
            record->IsBroadcastOn = broadcast;
            Network_SetBroadcast(record->Socket, broadcast);
        }
    }
    int sent = Network_SendTo(record->Socket, record->IsIPv6, &v4, &v6, portWord, data, length);
    if (sent >= 0) {
        record->UDPWritable = 0;
        return sent;
    }
    // Read straight after the failed send, before another socket call can replace the error.
    int error = Network_LastError();
    if (error == NETWORK_ERROR_WOULD_BLOCK) return WouldBlock(&lock);
    return error == NETWORK_ERROR_MESSAGE_SIZE ? -2 : -4;
}

// Receives or peeks one datagram. Returns its size, which is 0 for an empty one, -2 when it does
// not fit in length bytes, -3 for would-block and -1 otherwise. The sender outputs may each be
// null and are written only on success.
int Network_RecvDatagram(int handle, IPV4_ADDRESS* v4, IPV6_ADDRESS* v6, int* port, void* buffer, int length,
                         int peek)
{
    if (!NetworkState.Started) return -1;
    NETWORK_LOCK lock;
    NETWORK_HANDLE_RECORD* record = UdpRecord(handle, -1);
    if (record == nullptr) return -1;
    IPV4_ADDRESS senderV4 = {};
    IPV6_ADDRESS senderV6 = {};
    int senderPort = 0;
    int received = Network_RecvFrom(record->Socket, record->IsIPv6, buffer, length, peek, &senderV4, &senderV6,
                                    &senderPort);
    // Cleared whatever the outcome, even for a peek that leaves the datagram waiting.
    // CheckDatagramArrived then peeks at the socket itself and still finds it.
    record->UDPReadable = 0;
    if (received < 0) {
        int error = Network_LastError();
        if (error == NETWORK_ERROR_WOULD_BLOCK) return WouldBlock(&lock);
        return error == NETWORK_ERROR_MESSAGE_SIZE ? -2 : -1;
    }
    if (v4 != nullptr) *v4 = senderV4;
    if (v6 != nullptr) memcpy(v6->Words, senderV6.Words, sizeof(v6->Words));
    if (port != nullptr) *port = senderPort;
    return received;
}

void Network_SendDatagramAsyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    size_t size = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    IPV4_ADDRESS v4;
    IPV6_ADDRESS v6;
    // Both addresses travel with every request, the unused one zeroed. Copying them out with
    // memcpy puts no alignment demand on the parameter area.
    memcpy(&v4, AsyncLoad_GetBlock(area, &cursor, &size), sizeof(v4));
    memcpy(&v6, AsyncLoad_GetBlock(area, &cursor, &size), sizeof(v6));
    int port = AsyncLoad_GetInt(area, &cursor);
    const void* data = AsyncLoad_GetBlock(area, &cursor, &size);
    int length = AsyncLoad_GetInt(area, &cursor);
    // The result is dropped here: the public call returned 0 when the request was queued, so a
    // send error does not come back through it.
    Network_RunQueued(handle, [&] { return Network_SendDatagram(handle, v4, v6, port, data, length); });
}

void Network_RecvDatagramAsyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    // These are the caller's own pointers, not copies of what they point to. The address, port and
    // buffer must stay valid until the request has run.
    void* address = AsyncLoad_GetPointer(area, &cursor);
    int* port = static_cast<int*>(AsyncLoad_GetPointer(area, &cursor));
    void* buffer = AsyncLoad_GetPointer(area, &cursor);
    int length = AsyncLoad_GetInt(area, &cursor);
    int peek = AsyncLoad_GetInt(area, &cursor);
    Network_RunQueued(handle, [&] {
        // The address was queued without its type, so the family is taken from the record now. One
        // of v4 and v6 is always null, and only the matching one is filled.
        NETWORK_HANDLE_RECORD* record = UdpRecord(handle, -1);
        if (record == nullptr) return -1;
        IPV4_ADDRESS* v4 = record->IsIPv6 ? nullptr : static_cast<IPV4_ADDRESS*>(address);
        IPV6_ADDRESS* v6 = record->IsIPv6 ? static_cast<IPV6_ADDRESS*>(address) : nullptr;
        return Network_RecvDatagram(handle, v4, v6, port, buffer, length, peek);
    });
}

// The validation of the public datagram calls: the wait outside the lock, then the kind.
int CheckDatagramHandle(int handle, int ipv6)
{
    // A queued open sets IsUDP and IsIPv6 only when it runs, so the kind can be tested only after
    // this wait.
    if (!NetworkState.Started || Network_WaitHandle(handle) < 0) return -1;
    NETWORK_LOCK lock;
    // The lock ends with this call, so a result of 0 is no hold on the record, and later steps
    // look it up again.
    return UdpRecord(handle, ipv6) != nullptr ? 0 : -1;
}

int Network_SendDatagramEntry(int handle, const IPV4_ADDRESS& v4, const IPV6_ADDRESS& v6, int port,
                              const void* data, int length, int queue)
{
    // An empty datagram is allowed, and only then may data be null.
    if (!NetworkState.Started || length < 0 || (data == nullptr && length > 0)) return -1;
    Network_WaitWhileInactive();
    if (!queue) return Network_SendDatagram(handle, v4, v6, port, data, length);
    // This limit holds for queued sends only: 65534 bytes give -2 here, while a direct send leaves
    // the judgement to the socket, whose message-size error gives -2 as well.
    if (length > 65533) return -2;
    int queued = Handle_QueueAsyncRequest(handle, Network_SendDatagramAsyncCallback, [&](uint8_t* area, int* cursor) {
        AsyncLoad_PutInt(area, cursor, handle);
        AsyncLoad_PutBlock(area, cursor, &v4, sizeof(v4));
        AsyncLoad_PutBlock(area, cursor, &v6, sizeof(v6));
        AsyncLoad_PutInt(area, cursor, port);
        AsyncLoad_PutBlock(area, cursor, data, size_t(length));
        AsyncLoad_PutInt(area, cursor, length);
    });
    return queued < 0 ? -1 : 0;
}

int Network_RecvDatagramEntry(int handle, void* address, int* port, void* buffer, int length, int peek, int queue)
{
    if (!NetworkState.Started || length < 0 || (buffer == nullptr && length > 0)) return -1;
    Network_WaitWhileInactive();
    if (queue) {
        int queued = Handle_QueueAsyncRequest(handle, Network_RecvDatagramAsyncCallback,
                                              [&](uint8_t* area, int* cursor) {
                                                  AsyncLoad_PutInt(area, cursor, handle);
                                                  AsyncLoad_PutPointer(area, cursor, address);
                                                  AsyncLoad_PutPointer(area, cursor, port);
                                                  AsyncLoad_PutPointer(area, cursor, buffer);
                                                  AsyncLoad_PutInt(area, cursor, length);
                                                  AsyncLoad_PutInt(area, cursor, peek);
                                              });
        return queued < 0 ? -1 : 0;
    }
    NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
    // A missing record counts as IPv4 here, which does no harm because Network_RecvDatagram looks
    // the handle up again and returns -1.
    int ipv6 = record != nullptr && record->IsIPv6;
    return Network_RecvDatagram(handle, ipv6 ? nullptr : static_cast<IPV4_ADDRESS*>(address),
                                ipv6 ? static_cast<IPV6_ADDRESS*>(address) : nullptr, port, buffer, length, peek);
}

} // namespace

// A port of -1 leaves the socket unbound. With the asynchronous flag set, the returned handle may
// still be waiting for its socket.
int OpenNetWorkUDP(int port)
{
    return Network_OpenUDPEntry(0, port, System_GetAsyncLoadFlag());
}

int OpenNetWorkUDP_IPv6(int port)
{
    return Network_OpenUDPEntry(1, port, System_GetAsyncLoadFlag());
}

int NetWorkSendDatagram(int handle, IPV4_ADDRESS address, int port, const void* data, int length)
{
    // Passing the family makes an IPv6 handle fail here, before the IPv4 address could be used
    // with it.
    if (CheckDatagramHandle(handle, 0) < 0) return -1;
    IPV6_ADDRESS none = {};
    return Network_SendDatagramEntry(handle, address, none, port, data, length, System_GetAsyncLoadFlag());
}

int NetWorkSendDatagram_IPv6(int handle, IPV6_ADDRESS address, int port, const void* data, int length)
{
    if (CheckDatagramHandle(handle, 1) < 0) return -1;
    IPV4_ADDRESS none = {};
    return Network_SendDatagramEntry(handle, none, address, port, data, length, System_GetAsyncLoadFlag());
}

int NetWorkRecvDatagram(int handle, IPV4_ADDRESS* address, int* port, void* buffer, int length, int peek)
{
    if (CheckDatagramHandle(handle, 0) < 0) return -1;
    return Network_RecvDatagramEntry(handle, address, port, buffer, length, peek, System_GetAsyncLoadFlag());
}

int NetWorkRecvDatagram_IPv6(int handle, IPV6_ADDRESS* address, int* port, void* buffer, int length, int peek)
{
    if (CheckDatagramHandle(handle, 1) < 0) return -1;
    return Network_RecvDatagramEntry(handle, address, port, buffer, length, peek, System_GetAsyncLoadFlag());
}

// Returns 1 when a datagram waits, 0 when none does and -1 for a bad handle. It takes nothing off
// the socket.
int CheckDatagramArrived(int handle)
{
    if (CheckDatagramHandle(handle, -1) < 0) return -1;
    NETWORK_LOCK lock;
    NETWORK_HANDLE_RECORD* record = UdpRecord(handle, -1);
    if (record == nullptr) return -1;
    // The flag answers one poll and is then used up; the next poll has to ask the socket.
    if (record->UDPReadable) {
        record->UDPReadable = 0;
        return 1;
    }
    uint8_t scratch[NETWORK_PEEK_BYTES];
    int peeked = Network_RecvFrom(record->Socket, record->IsIPv6, scratch, sizeof(scratch), 1, nullptr, nullptr,
                                  nullptr);
    // A size of 0 is an empty datagram and counts as arrived. A 100-byte datagram overruns the
    // 16-byte scratch and ends in the message-size error, which also proves an arrival.
    if (peeked >= 0 || Network_LastError() == NETWORK_ERROR_MESSAGE_SIZE) return 1;
    WouldBlock(&lock);
    return 0;
}

// Answers from the record's flag alone, without asking the socket.
int CheckDatagramSendable(int handle)
{
    if (CheckDatagramHandle(handle, -1) < 0) return -1;
    NETWORK_LOCK lock;
    NETWORK_HANDLE_RECORD* record = UdpRecord(handle, -1);
    return record != nullptr ? record->UDPWritable : -1;
}

} // namespace Harvo
