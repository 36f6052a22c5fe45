// Networking, Windows half: WinSock start-up and shut-down, the own address
// lists, the pump thread and its hidden "WinSockProc" window that receives the
// socket messages, the pump, host look-ups and the socket calls the portable
// half makes. Owns NETWORK_STATE.
// Calls: HvThreadWin, ../HvClock, ../HvHandle, ../HvNetwork, ../HvNetworkData.
#include "HvWinAPI.h"

#include "../HvClock.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvNetwork.h"
#include "../HvThread.h"

#include <cstring>

namespace Harvo {

// Runs one process-wide WinSock session around a single record, NetworkState, which the start-up,
// the pump thread and the socket calls share. Network_Initialize brings up WinSock, fills the own
// address lists and starts a thread that creates the hidden window; Network_SelectEvents points
// socket notifications at that window, and the pump thread hands them on to
// Network_OnSocketMessage. Pump passes work under NETWORK_LOCK, while the start and stop
// handshakes poll flags in the record. The socket wrappers take ports as network-order words.
// Network_Terminate must stop the thread before it zeroes the record.
NETWORK_STATE NetworkState;

namespace {

constexpr wchar_t NETWORK_CLASS_NAME[] = L"WinSockProc";
constexpr int NETWORK_PUMP_PERIOD = 8;
// Each message pass is a round trip to the window system, costly next to a
// socket call; the passes that the data calls make inside their loops are
// taken at most this often (the message loop's close pass always runs).
constexpr int64_t NETWORK_PASS_INTERVAL_US = 1000;

// Whether this pass takes the window's messages: only on the thread that owns
// the window (the pump thread), and for the passes inside the data calls not
// more often than the interval; the pump thread's own pass always does.
bool TakeMessages(int whole)
{
    // PeekMessageW sees only windows of the calling thread, so a pass from another thread skips
    // the queue and still does the rest of PumpPass.
    if (WinAPI.GetCurrentThreadId() != NetworkState.WindowThreadId) return false;
    int64_t now = System_GetMicrosecondClock();
    // With the last pass at 4300 and now at 5000 the gap is 700, below 1000, so a pass from a data
    // call is refused; a whole pass at that moment goes ahead.
    if (!whole && now - NetworkState.LastPassMicroseconds < NETWORK_PASS_INTERVAL_US) return false;
    // Whole passes move this mark too, so a data call on the pump thread shortly after one does
    // not poll again.
    NetworkState.LastPassMicroseconds = now;
    return true;
}

// DispatchMessageW runs Network_WindowProc on this thread before it returns, hence inside the lock
// that PumpPass holds.
void DispatchSocketMessages()
{
    MSG message;
    while (WinAPI.PeekMessageW(&message, NetworkState.HiddenWindow, 0, 0, PM_REMOVE)) {
        WinAPI.TranslateMessage(&message);
        WinAPI.DispatchMessageW(&message);
    }
}

SOCKET AsSocket(uint64_t socket)
{
    return static_cast<SOCKET>(socket);
}

// The 16 address bytes and scope id of a sockaddr_in6, as an IPV6_ADDRESS.
void CopyIPv6(IPV6_ADDRESS* out, const sockaddr_in6* address, int withScope)
{
    memcpy(out->Words, &address->sin6_addr, sizeof(out->Words));
    out->ScopeId = withScope ? address->sin6_scope_id : 0;
}

// Builds the address for connect, bind and sendto and returns the length that goes with its
// family. The port is stored as it stands, so portWord must already be in network order. The
// pointer of the other family is ignored.
int SocketAddress(sockaddr_storage* storage, int ipv6, const IPV4_ADDRESS* v4, const IPV6_ADDRESS* v6, int portWord)
{
    // Zeroed bytes are the any address in both families, so a null v4 or v6 gives Network_BindAny
    // what it needs.
    memset(storage, 0, sizeof(*storage));
    if (ipv6) {
        sockaddr_in6* address = reinterpret_cast<sockaddr_in6*>(storage);
        address->sin6_family = AF_INET6;
        address->sin6_port = static_cast<u_short>(portWord);
        if (v6 != nullptr) memcpy(&address->sin6_addr, v6->Words, sizeof(v6->Words));
        return static_cast<int>(sizeof(sockaddr_in6));
    }
    sockaddr_in* address = reinterpret_cast<sockaddr_in*>(storage);
    address->sin_family = AF_INET;
    address->sin_port = static_cast<u_short>(portWord);
    if (v4 != nullptr) memcpy(&address->sin_addr, v4->Bytes, sizeof(v4->Bytes));
    return static_cast<int>(sizeof(sockaddr_in));
}

// The reverse of SocketAddress, for accept and recvfrom. Null outputs are skipped, the port stays
// in network order, and an IPv6 result gets scope id 0.
void ReadSocketAddress(const sockaddr_storage* storage, int ipv6, IPV4_ADDRESS* v4, IPV6_ADDRESS* v6, int* portWord)
{
    if (ipv6) {
        const sockaddr_in6* address = reinterpret_cast<const sockaddr_in6*>(storage);
        if (v6 != nullptr) CopyIPv6(v6, address, 0);
        if (portWord != nullptr) *portWord = address->sin6_port;
        return;
    }
    const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(storage);
    if (v4 != nullptr) memcpy(v4->Bytes, &address->sin_addr, sizeof(v4->Bytes));
    if (portWord != nullptr) *portWord = address->sin_port;
}

// The own IPv4 addresses of the host name; 0, or -1 when the list cannot be allocated.
int ReadLocalIPv4(const char* host)
{
    hostent* entry = WinAPI.gethostbyname(host);
    // A failed look-up counts as having no addresses, not as an error, so start-up goes on with an
    // empty list.
    if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_length != 4) return 0;
    int count = 0;
    while (entry->h_addr_list[count] != nullptr) count++;
    if (count == 0) return 0;
    // The hostent belongs to WinSock and a later look-up on this thread may overwrite it, so the
    // addresses are copied out and nothing of it is freed.
    IPV4_ADDRESS* list = static_cast<IPV4_ADDRESS*>(Memory_Alloc(sizeof(IPV4_ADDRESS) * count, HV_HERE));
    if (list == nullptr) return -1;
    for (int i = 0; i < count; i++) memcpy(list[i].Bytes, entry->h_addr_list[i], sizeof(list[i].Bytes));
    NetworkState.LocalIPv4List = list;
    NetworkState.LocalIPv4Count = count;
    return 0;
}

// Walks the getaddrinfo chain twice, first to count the usable entries and then to copy them; both
// walks must use the same test, or n would not end equal to count. A failed query returns 0 with
// the list left empty.
int ReadLocalIPv6(const char* host)
{
    addrinfo hints = {};
    hints.ai_family = AF_INET6;
    addrinfo* results = nullptr;
    if (WinAPI.getaddrinfo(host, nullptr, &hints, &results) != 0) return 0;
    int result = 0;
    int count = 0;
    for (addrinfo* i = results; i != nullptr; i = i->ai_next) {
        if (i->ai_family == AF_INET6 && i->ai_addr != nullptr) count++;
    }
    if (count > 0) {
        IPV6_ADDRESS* list = static_cast<IPV6_ADDRESS*>(Memory_Alloc(sizeof(IPV6_ADDRESS) * count, HV_HERE));
        if (list == nullptr) {
            result = -1;
        } else {
            int n = 0;
            for (addrinfo* i = results; i != nullptr; i = i->ai_next) {
                if (i->ai_family == AF_INET6 && i->ai_addr != nullptr)
                    CopyIPv6(&list[n++], reinterpret_cast<const sockaddr_in6*>(i->ai_addr), 1);
            }
            NetworkState.LocalIPv6List = list;
            NetworkState.LocalIPv6Count = count;
        }
    }
    // Unlike a hostent, this chain is the caller's to free; a failed allocation sets result
    // instead of returning so that it passes here too.
    WinAPI.freeaddrinfo(results);
    return result;
}

void FreeLocalLists()
{
    Memory_Free(NetworkState.LocalIPv4List);
    Memory_Free(NetworkState.LocalIPv6List);
    NetworkState.LocalIPv4List = nullptr;
    NetworkState.LocalIPv6List = nullptr;
    NetworkState.LocalIPv4Count = 0;
    NetworkState.LocalIPv6Count = 0;
}

// WinSock 2.2 and the address lists; 0, or -1 with WinSock ended again.
int StartWinSock()
{
    WSADATA data;
    if (WinAPI.WSAStartup(0x0202, &data) != 0) return Network_LogText(L"ws2_32.dllが導入されていません\n");
    // WSAStartup can succeed with another version than the one asked for, so the answer is
    // checked: the low byte is the major and the high byte the minor number. Its success still has
    // to be paired with WSACleanup.
    if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) {
        WinAPI.WSACleanup();
        return Network_LogText(L"ws2_32.dllのバージョンが違います\n");
    }
    char host[256];
    // Without a host name the start still succeeds; both address lists just stay empty.
    if (WinAPI.gethostname(host, sizeof(host)) != 0) return 0;
    if (ReadLocalIPv4(host) < 0) {
        WinAPI.WSACleanup();
        return Network_LogText(L"IPv4アドレスを保存するメモリの確保に失敗しました\n");
    }
    if (ReadLocalIPv6(host) < 0) {
        FreeLocalLists();
        WinAPI.WSACleanup();
        return Network_LogText(L"IPv6アドレスを保存するメモリの確保に失敗しました\n");
    }
    return 0;
}

LRESULT CALLBACK Network_WindowProc(HWND window, UINT message, WPARAM first, LPARAM second)
{
    if (message == NETWORK_SOCKET_MESSAGE) return Network_OnSocketMessage(window, message, first, second);
    {
        // PumpPass already holds this lock when it dispatches, and DestroyWindow sends WM_DESTROY
        // back into this function before it returns, so one thread takes the lock several times
        // over; NETWORK_LOCK must allow that.
        NETWORK_LOCK lock;
        if (message == WM_DESTROY) NetworkState.WindowDestroyed = 1;
        if (message == WM_CLOSE) WinAPI.DestroyWindow(window);
    }
    return WinAPI.DefWindowProcW(window, message, first, second);
}

// An earlier start-up in this process may have registered the class already.
int RegisterWindowClass()
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Network_WindowProc;
    windowClass.hInstance = WinAPI.GetModuleHandleW(nullptr);
    windowClass.hCursor = WinAPI.LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = static_cast<HBRUSH>(WinAPI.GetStockObject(NULL_BRUSH));
    windowClass.lpszClassName = NETWORK_CLASS_NAME;
    if (WinAPI.RegisterClassExW(&windowClass) != 0) return 0;
    return WinAPI.GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? 0 : -1;
}

int PumpPass(int closePass, int whole)
{
    if (NetworkState.HiddenWindow == nullptr || !NetworkState.Started) return 0;
    NETWORK_LOCK lock;
    if (closePass == 1) Network_ClosePass();
    if (TakeMessages(whole)) DispatchSocketMessages();
    // Served even when the messages were not taken, so a call from another thread still does this
    // part.
    Network_ServePendingTransfers();
    return 0;
}

// A message-only window: it belongs to the pump thread alone, so no other
// thread's window waits for it and its messages come while the game passes none.
HWND OpenHiddenWindow()
{
    return WinAPI.CreateWindowExW(WS_EX_TRANSPARENT, NETWORK_CLASS_NAME, NETWORK_CLASS_NAME, WS_MINIMIZE, 0, 0, 0, 0,
                                  HWND_MESSAGE, nullptr, WinAPI.GetModuleHandleW(nullptr), nullptr);
}

// Makes the hidden window, then takes its messages once a period; destroys it
// at the end.
DWORD WINAPI Network_PumpThreadProc(LPVOID)
{
    HWND window = OpenHiddenWindow();
    if (window != nullptr) {
        // Set before WindowReady, as the starting thread goes on once that flag changes and
        // TakeMessages compares against this id.
        NetworkState.WindowThreadId = WinAPI.GetCurrentThreadId();
        NetworkState.HiddenWindow = window;
    }
    // 0 means still waiting, 1 window made, -1 creation failed. StartWindowAndThread waits until
    // it is no longer 0, so a failure has to be stored as well.
    NetworkState.WindowReady = window != nullptr ? 1 : -1;
    while (window != nullptr && !NetworkState.PumpStopRequest && NetworkState.Started) {
        PumpPass(0, 1);
        Thread_SleepFor(NETWORK_PUMP_PERIOD);
    }
    if (window != nullptr) WinAPI.DestroyWindow(window);
    WinAPI_EnsureLoaded();
    // The last touch of NetworkState by this thread: StopPumpThread returns once it sees the flag,
    // and Network_Terminate then zeroes the record.
    NetworkState.PumpThreadEnded = 1;
    WinAPI.ExitThread(0);
    return 0;
}

// Waits for the thread's flag, not for its handle. It must not be called from the pump thread,
// which would wait for itself, nor under NETWORK_LOCK, which that thread needs for its last pass
// and for WM_DESTROY.
void StopPumpThread()
{
    if (NetworkState.PumpThread == nullptr) return;
    NetworkState.PumpStopRequest = 1;
    while (!NetworkState.PumpThreadEnded) Thread_SleepFor(1);
    WinAPI.CloseHandle(NetworkState.PumpThread);
    NetworkState.PumpThread = nullptr;
}

// Undoes a start-up that failed after WinSock came up, so the next call retries.
int FailStart(const wchar_t* line)
{
    Log_AddTextW(line);
    // If this stayed 1, the next Network_Initialize would return 0 without starting anything.
    NetworkState.Started = 0;
    FreeLocalLists();
    WinAPI.WSACleanup();
    return -1;
}

// The pump thread makes the hidden window; start-up waits until it is there.
int StartWindowAndThread()
{
    if (RegisterWindowClass() < 0) return FailStart(L"ネットワーク処理用の子ウインドウクラスの登録に失敗しました\n");
    NetworkState.WindowDestroyed = 0;
    // Cleared before the thread exists; clearing it later could wipe out the thread's answer and
    // leave the wait below without an end.
    NetworkState.WindowReady = 0;
    // A start-up that failed before left the thread's flags set.
    NetworkState.PumpStopRequest = 0;
    NetworkState.PumpThreadEnded = 0;
    DWORD id = 0;
    // Created suspended so that the handle and the id are in the record before the thread runs.
    NetworkState.PumpThread = WinAPI.CreateThread(nullptr, 0, Network_PumpThreadProc, nullptr, CREATE_SUSPENDED, &id);
    NetworkState.PumpThreadId = id;
    if (NetworkState.PumpThread != nullptr) {
        WinAPI.ResumeThread(NetworkState.PumpThread);
        while (NetworkState.WindowReady == 0) Thread_SleepFor(1);
    }
    // WindowReady is still 0 when CreateThread failed and -1 when the window failed. Both go on to
    // the clean-up, where StopPumpThread returns at once for a null handle.
    if (NetworkState.WindowReady == 1) return 0;
    StopPumpThread();
    return FailStart(L"ネットワーク処理用の子ウインドウの作成に失敗しました\n");
}

} // namespace

int Network_Initialize(HWND parent)
{
    if (NetworkState.Started) return 0;
    WinAPI_EnsureLoaded();
    Network_LogText(L"ネットワーク関連を初期化します\n");
    Network_LogIndentIncrease();
    Network_RegisterHandleType();
    if (StartWinSock() < 0) {
        Network_LogIndentDecrease();
        return -1;
    }
    // Has to be set before the thread runs, because its loop and PumpPass both stop when Started
    // is 0.
    NetworkState.Started = 1;
    NetworkState.ParentWindow = parent;
    int result = StartWindowAndThread();
    Network_LogIndentDecrease();
    if (result == 0) Network_LogText(L"初期化を完了しました \n");
    return result;
}

int Network_Terminate()
{
    if (!NetworkState.Started) return 0;
    WinAPI_EnsureLoaded();
    Network_LogText(L"ネットワーク関連の終了処理を行います \n");
    // The pump thread destroys the hidden window as it ends: only its own thread can.
    StopPumpThread();
    Handle_UnregisterType(HANDLE_TYPE_NETWORK);
    FreeLocalLists();
    // Takes Started, the window and the thread fields back to what a fresh Network_Initialize
    // expects. The lists must be freed first, or their pointers would be lost.
    memset(&NetworkState, 0, sizeof(NetworkState));
    WinAPI.WSACleanup();
    Network_LogText(L"ネットワーク関連の終了処理は完了しました\n");
    return 0;
}

int Network_PumpSocketMessages(int closePass)
{
    return PumpPass(closePass, 0);
}

// WinSock keeps the last error per thread, so ask on the thread whose call failed, before it makes
// another socket call.
int Network_LastError()
{
    WinAPI_EnsureLoaded();
    return WinAPI.WSAGetLastError();
}

// On a little-endian machine port 80 (0x0050) becomes 0x5000, which is 20480; Network_PortFromWord
// turns that back into 80.
uint16_t Network_PortWord(int port)
{
    return WinAPI.htons(static_cast<u_short>(port));
}

int Network_PortFromWord(int word)
{
    return WinAPI.ntohs(static_cast<u_short>(word));
}

uint64_t Network_OpenSocket(int ipv6, int udp)
{
    SOCKET socket = WinAPI.socket(ipv6 ? AF_INET6 : AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM,
                                  udp ? IPPROTO_UDP : IPPROTO_TCP);
    return socket == INVALID_SOCKET ? NETWORK_INVALID_SOCKET : static_cast<uint64_t>(socket);
}

// WSAAsyncSelect also makes the socket non-blocking, and a new call replaces the earlier mask, so
// mask must name all the events still wanted.
int Network_SelectEvents(uint64_t socket, int mask)
{
    return WinAPI.WSAAsyncSelect(AsSocket(socket), NetworkState.HiddenWindow, NETWORK_SOCKET_MESSAGE, mask) ==
                   SOCKET_ERROR
               ? -1
               : 0;
}

// On a non-blocking socket connect normally fails with WSAEWOULDBLOCK while the connection is
// under way, so a negative result needs a look at Network_LastError before it counts as a failure.
int Network_ConnectTo(uint64_t socket, int ipv6, const IPV4_ADDRESS* v4, const IPV6_ADDRESS* v6, int portWord)
{
    sockaddr_storage address;
    int size = SocketAddress(&address, ipv6, v4, v6, portWord);
    return WinAPI.connect(AsSocket(socket), reinterpret_cast<sockaddr*>(&address), size);
}

int Network_BindAny(uint64_t socket, int ipv6, int portWord)
{
    sockaddr_storage address;
    int size = SocketAddress(&address, ipv6, nullptr, nullptr, portWord);
    return WinAPI.bind(AsSocket(socket), reinterpret_cast<sockaddr*>(&address), size);
}

int Network_ListenOn(uint64_t socket, int backlog)
{
    return WinAPI.listen(AsSocket(socket), backlog);
}

// The peer's port comes back as a network-order word, unlike in Network_RecvFrom, which converts
// it. On failure the outputs stay untouched.
uint64_t Network_AcceptFrom(uint64_t socket, int ipv6, IPV4_ADDRESS* v4, IPV6_ADDRESS* v6, int* portWord)
{
    sockaddr_storage address = {};
    int size = ipv6 ? static_cast<int>(sizeof(sockaddr_in6)) : static_cast<int>(sizeof(sockaddr_in));
    SOCKET accepted = WinAPI.accept(AsSocket(socket), reinterpret_cast<sockaddr*>(&address), &size);
    if (accepted == INVALID_SOCKET) return NETWORK_INVALID_SOCKET;
    ReadSocketAddress(&address, ipv6, v4, v6, portWord);
    return static_cast<uint64_t>(accepted);
}

int Network_SendBytes(uint64_t socket, const void* data, int length)
{
    return WinAPI.send(AsSocket(socket), static_cast<const char*>(data), length, 0);
}

// 0 from a stream socket means that the peer has closed its side. With peek set the bytes stay
// queued and the next call reads them again.
int Network_RecvBytes(uint64_t socket, void* buffer, int length, int peek)
{
    return WinAPI.recv(AsSocket(socket), static_cast<char*>(buffer), length, peek ? MSG_PEEK : 0);
}

int Network_SendTo(uint64_t socket, int ipv6, const IPV4_ADDRESS* v4, const IPV6_ADDRESS* v6, int portWord,
                   const void* data, int length)
{
    sockaddr_storage address;
    int size = SocketAddress(&address, ipv6, v4, v6, portWord);
    return WinAPI.sendto(AsSocket(socket), static_cast<const char*>(data), length, 0,
                         reinterpret_cast<sockaddr*>(&address), size);
}

int Network_RecvFrom(uint64_t socket, int ipv6, void* buffer, int length, int peek, IPV4_ADDRESS* v4,
                     IPV6_ADDRESS* v6, int* port)
{
    sockaddr_storage address = {};
    int size = ipv6 ? static_cast<int>(sizeof(sockaddr_in6)) : static_cast<int>(sizeof(sockaddr_in));
    int result = WinAPI.recvfrom(AsSocket(socket), static_cast<char*>(buffer), length, peek ? MSG_PEEK : 0,
                                 reinterpret_cast<sockaddr*>(&address), &size);
    // Leaves before the address outputs are written, so they hold a sender only when the result is
    // 0 or more.
    if (result < 0) return result;
    int portWord = 0;
    ReadSocketAddress(&address, ipv6, v4, v6, &portWord);
    if (port != nullptr) *port = WinAPI.ntohs(static_cast<u_short>(portWord));
    return result;
}

int Network_SetBroadcast(uint64_t socket, int on)
{
    int value = on;
    return WinAPI.setsockopt(AsSocket(socket), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&value),
                             sizeof(value));
}

void Network_CloseSocket(uint64_t socket, int shutdownFirst)
{
    // Switched off before the close so that no new messages are queued for this socket; ones
    // already posted can still arrive afterwards.
    WinAPI.WSAAsyncSelect(AsSocket(socket), NetworkState.HiddenWindow, 0, 0);
    if (shutdownFirst) WinAPI.shutdown(AsSocket(socket), SD_BOTH);
    WinAPI.closesocket(AsSocket(socket));
}

// Returns -1 for a null name or a failed look-up and -2 for an answer that is not IPv4. count
// receives the number found, not the number copied: with 5 addresses and a capacity of 2, two are
// copied and count is 5.
int Network_LookUpIPv4(const char* name, IPV4_ADDRESS* addresses, int capacity, int* count)
{
    if (name == nullptr) return -1;
    // A dotted number parses and is looked up by address; a name gives INADDR_NONE and is looked
    // up by name.
    unsigned long number = WinAPI.inet_addr(name);
    hostent* entry = number == INADDR_NONE
                         ? WinAPI.gethostbyname(name)
                         : WinAPI.gethostbyaddr(reinterpret_cast<const char*>(&number), 4, AF_INET);
    if (entry == nullptr) return -1;
    if (entry->h_addrtype != AF_INET || entry->h_length != 4) return -2;
    int total = 0;
    for (; entry->h_addr_list[total] != nullptr; total++) {
        if (addresses != nullptr && total < capacity)
            memcpy(addresses[total].Bytes, entry->h_addr_list[total], sizeof(addresses[total].Bytes));
    }
    if (count != nullptr) *count = total;
    return 0;
}

int Network_LookUpIPv6(const char* name, IPV6_ADDRESS* addresses, int capacity, int* count)
{
    if (name == nullptr) return -1;
    addrinfo hints = {};
    hints.ai_family = AF_INET6;
    addrinfo* results = nullptr;
    if (WinAPI.getaddrinfo(name, nullptr, &hints, &results) != 0) return -1;
    int result = -2;
    // The family hint limits the chain to IPv6, so the first entry is checked and the others are
    // taken on that basis.
    if (results != nullptr && results->ai_family == AF_INET6 && results->ai_addr != nullptr) {
        int total = 0;
        for (addrinfo* i = results; i != nullptr; i = i->ai_next, total++) {
            if (addresses != nullptr && total < capacity)
                CopyIPv6(&addresses[total], reinterpret_cast<const sockaddr_in6*>(i->ai_addr), 1);
        }
        if (count != nullptr) *count = total;
        result = 0;
    }
    if (results != nullptr) WinAPI.freeaddrinfo(results);
    return result;
}

} // namespace Harvo
