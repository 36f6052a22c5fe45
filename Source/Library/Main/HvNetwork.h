// Networking: the handle record of TCP connections, the listening socket and
// UDP sockets, the module state, and what the portable half (HvNetwork*.cpp:
// handles, events, connections, framing, UDP) and the Windows half
// (Windows/HvNetworkWin.cpp: start-up, pump thread and its hidden window, socket calls)
// give each other. All state is guarded by the Network handle type's lock.
#pragma once

#include "../Public/HarvoNetwork.h"
#include "HvCommon.h"
#include "HvHandle.h"
#include "HvRingBuffer.h"

namespace Harvo {

constexpr int NETWORK_HANDLE_MAX = 8192;
constexpr UINT NETWORK_SOCKET_MESSAGE = 1285;
constexpr int NETWORK_DEFAULT_PORT = 10001;
constexpr int NETWORK_DEFAULT_CONNECT_TIMEOUT = 2000;
// A peer's chunk length above this is refused as damaged.
constexpr int NETWORK_MAX_CHUNK_BYTES = 256 * 1024 * 1024;
// The receive ring grows by at most this much per socket read.
constexpr int NETWORK_RECV_STEP = 256 * 1024;
constexpr int NETWORK_FLUSH_MILLISECONDS = 1000;
constexpr uint64_t NETWORK_INVALID_SOCKET = ~uint64_t(0);

// WinSock event codes and errors the portable half looks at.
constexpr int NETWORK_EVENT_READ = 0x01;
constexpr int NETWORK_EVENT_WRITE = 0x02;
constexpr int NETWORK_EVENT_ACCEPT = 0x08;
constexpr int NETWORK_EVENT_CONNECT = 0x10;
constexpr int NETWORK_EVENT_CLOSE = 0x20;
constexpr int NETWORK_MASK_OPENED = 0x33;
constexpr int NETWORK_MASK_ACCEPTED = 0x23;
constexpr int NETWORK_MASK_LISTEN = 0x2B;
constexpr int NETWORK_MASK_UDP = 0x03;
constexpr int NETWORK_ERROR_WOULD_BLOCK = 10035;
constexpr int NETWORK_ERROR_MESSAGE_SIZE = 10040;

struct NETWORK_HANDLE_RECORD {
    HANDLE_HEADER Header;
    int IsUDP;
    int IsBroadcastOn;
    int IsValid;
    int IsIPv6;
    int IsError;
    int IsConnecting;
    int IsConnected;
    int LossReported;
    int NewReported;
    int IsAccepted;
    int UseFraming;
    int AutoClose;
    uint64_t Socket;
    int RecvRemaining;
    RING_BUFFER RecvBuffer;
    int RecvChunkSize;
    int RecvReadable;
    RING_BUFFER SendBuffer;
    int SendChunkLength;
    int SendHeaderRemaining;
    IPV4_ADDRESS PeerIPv4;
    IPV6_ADDRESS PeerIPv6;
    int Port;
    int UDPReadable;
    int UDPWritable;
    // The rest of a chunk arriving when the buffer was cleared is dropped.
    int RecvDropping;
    // A read or write event that came while a transfer ran; served by the
    // next pump, since WinSock posts no new event until the socket is used.
    int ReadPending;
    int WritePending;
    // The bytes of a length prefix that has not arrived whole yet.
    uint8_t RecvPrefix[4];
    int RecvPrefixBytes;
    // Set once a read or write met the end of the stream or a hard error, so
    // the close sequence does not wait for bytes that cannot come or go.
    int RecvEnded;
    int SendEnded;
    // Heap copies of queued sends too large for a request block.
    void* QueuedCopies;
};

struct NETWORK_STATE {
    int ListenHandle;
    int Started;
    int LocalIPv4Count;
    IPV4_ADDRESS* LocalIPv4List;
    int LocalIPv6Count;
    IPV6_ADDRESS* LocalIPv6List;
    int ConnectTimeout;
    HWND ParentWindow;
    HWND HiddenWindow;
    int RawMode;
    int KeepLost;
    int WindowDestroyed;
    HANDLE PumpThread;
    uint32_t PumpThreadId;
    int PumpThreadEnded;
    int PumpStopRequest;
    // The thread that owns the hidden window (the pump thread), and when it last took its messages.
    uint32_t WindowThreadId;
    int64_t LastPassMicroseconds;
    // 0 while the pump thread makes the hidden window, 1 once it is there, -1 when it could not be made.
    volatile int WindowReady;
};

extern NETWORK_STATE NetworkState;

// Holds the network lock while the type is registered, for one scope.
class NETWORK_LOCK {
public:
    NETWORK_LOCK();
    ~NETWORK_LOCK();
    NETWORK_LOCK(const NETWORK_LOCK&) = delete;
    NETWORK_LOCK& operator=(const NETWORK_LOCK&) = delete;
    // Leaves the lock before the end of the scope.
    void Release();

private:
    LOCK_RECORD* Lock;
};

// Portable half.
int Network_RegisterHandleType();
LRESULT Network_OnSocketMessage(HWND window, UINT message, WPARAM first, LPARAM second);
void Network_ClosePass();
int Network_LogFormat(const wchar_t* format, ...);
int Network_LogText(const wchar_t* text);
void Network_LogIndentIncrease();
void Network_LogIndentDecrease();
// The record of a valid network handle, or null; never waits.
NETWORK_HANDLE_RECORD* Network_GetRecord(int handle);
// Start on first use: 0 once started, -1 while the library shuts down or when start-up failed.
int Network_EnsureStarted();
// Waits for a pending queued operation of the handle before the caller takes
// the lock (main thread, lock not held); 0, or -1 when it still runs.
int Network_WaitHandle(int handle);
void Network_WaitWhileInactive();
// One pass of message processing, on the main thread only.
void Network_MessagePass();
// Runs a queued body under the lock while the handle validates, stores its
// result and finishes the pending load; the body's result, or -1.
template <typename BODY>
int Network_RunQueued(int handle, BODY body)
{
    int result = -1;
    {
        NETWORK_LOCK lock;
        if (Network_GetRecord(handle) != nullptr) result = body();
        NETWORK_HANDLE_RECORD* record = Network_GetRecord(handle);
        if (record != nullptr) record->Header.LoadResult = result;
    }
    Handle_FinishPendingAsyncLoad(handle);
    return result;
}
int Network_Connect(const IPV4_ADDRESS* v4, const IPV6_ADDRESS* v6, int port, int noWait);
int RecvSocket(int handle);
int SendSocket(int handle);
// Runs the transfers whose events came while another transfer ran (the pump calls it).
void Network_ServePendingTransfers();
int AcceptNetWork();

// Windows half.
int Network_Initialize(HWND parent);
int Network_Terminate();
int Network_PumpSocketMessages(int closePass);
int Network_LastError();
uint16_t Network_PortWord(int port);
int Network_PortFromWord(int word);
uint64_t Network_OpenSocket(int ipv6, int udp);
// WSAAsyncSelect of the events to the hidden window; 0 or -1.
int Network_SelectEvents(uint64_t socket, int mask);
int Network_ConnectTo(uint64_t socket, int ipv6, const IPV4_ADDRESS* v4, const IPV6_ADDRESS* v6, int portWord);
int Network_BindAny(uint64_t socket, int ipv6, int portWord);
int Network_ListenOn(uint64_t socket, int backlog);
// The new socket, or NETWORK_INVALID_SOCKET; the peer's address and port word.
uint64_t Network_AcceptFrom(uint64_t socket, int ipv6, IPV4_ADDRESS* v4, IPV6_ADDRESS* v6, int* portWord);
int Network_SendBytes(uint64_t socket, const void* data, int length);
int Network_RecvBytes(uint64_t socket, void* buffer, int length, int peek);
int Network_SendTo(uint64_t socket, int ipv6, const IPV4_ADDRESS* v4, const IPV6_ADDRESS* v6, int portWord,
                   const void* data, int length);
int Network_RecvFrom(uint64_t socket, int ipv6, void* buffer, int length, int peek, IPV4_ADDRESS* v4,
                     IPV6_ADDRESS* v6, int* port);
int Network_SetBroadcast(uint64_t socket, int on);
// Stops the socket's notifications, shuts it down when asked and closes it.
void Network_CloseSocket(uint64_t socket, int shutdownFirst);
int Network_LookUpIPv4(const char* name, IPV4_ADDRESS* addresses, int capacity, int* count);
int Network_LookUpIPv6(const char* name, IPV6_ADDRESS* addresses, int capacity, int* count);

} // namespace Harvo
