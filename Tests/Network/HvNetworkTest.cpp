// Network start-up and shut-down, address look-ups and lists, and TCP
// connections on both loopbacks: blocking and no-wait opens, the listening
// socket, new and lost reports, peer addresses, refused connects and the
// automatic closing of lost connections, and start-ups that fail.
#include "HvNetworkTestPeer.h"
#include "HvTestEntries.h"
#include "HvWinAPI.h"

#include "HvHandle.h"
#include "HvMemory.h"
#include "HvNetwork.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class Network : public NetworkLibrary {};

// A plain peer connected to a library listener on a free port; the accepted handle, or -1.
int AcceptedPeer(RawSocket* peer)
{
    int port = FreePort(false);
    if (StartNetWorkListen(port) != 0) return -1;
    *peer = RawSocket::Connect(false, port);
    int accepted = -1;
    if (!peer->Valid() || !WaitUntil([&] { return (accepted = TakeNewNetWorkHandle()) >= 0; })) return -1;
    return accepted;
}

bool IsZero(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; i++) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

// Start on first use keeps the settings made before; shut-down deletes every
// handle, zeroes the state, and the next call starts again.
TEST_F(Network, StartsOnFirstUseAndStartsAgainAfterShutDown)
{
    EXPECT_EQ(0, NetworkState.Started);
    EXPECT_EQ(-1, TakeNewNetWorkHandle());
    EXPECT_EQ(0, SetNetWorkFraming(0));
    EXPECT_EQ(0, SetNetWorkAutoCloseLost(0));
    EXPECT_EQ(0, SetNetWorkConnectTimeout(500));
    int count = -1;
    EXPECT_EQ(0, GetLocalIPv4List(nullptr, 0, &count));
    ASSERT_EQ(1, NetworkState.Started);
    EXPECT_NE(nullptr, NetworkState.HiddenWindow);
    EXPECT_EQ(count, NetworkState.LocalIPv4Count);
    EXPECT_EQ(1, IsNetWorkRawMode());
    EXPECT_EQ(1, GetNetWorkRawMode());
    EXPECT_EQ(1, GetNetWorkKeepLost());
    EXPECT_EQ(500, NetworkState.ConnectTimeout);
    int udp = OpenNetWorkUDP(-1);
    ASSERT_GE(udp, 0);
    ASSERT_EQ(0, StartNetWorkListen(FreePort(false)));
    EXPECT_EQ(2, Handle_GetCount(HANDLE_TYPE_NETWORK));

    EXPECT_EQ(0, Network_Terminate());
    EXPECT_TRUE(IsZero(&NetworkState, sizeof(NetworkState)));
    EXPECT_EQ(0, HandleTypes[HANDLE_TYPE_NETWORK].Registered);
    EXPECT_EQ(0, IsNetWorkRawMode());
    EXPECT_EQ(-1, CheckDatagramSendable(udp));

    // Again, with the window class of the first start still registered.
    RawSocket peer;
    int accepted = AcceptedPeer(&peer);
    EXPECT_GE(accepted, 0);
    EXPECT_EQ(1, GetNetWorkAcceptState(accepted));
}

// A start-up whose hidden window class or window cannot be made is undone (lists freed, not
// started), so the next use starts again and its connections get their events.
TEST_F(Network, AStartUpWithoutItsWindowIsUndoneAndTriedAgain)
{
    static decltype(WinAPI.RegisterClassExW) realRegister;
    static decltype(WinAPI.CreateWindowExW) realCreate;
    realRegister = WinAPI.RegisterClassExW;
    realCreate = WinAPI.CreateWindowExW;
    const struct {
        const char* Name;
        void (*Break)();
        const wchar_t* Line;
    } cases[] = {
        {"class",
         [] {
             WinAPI.RegisterClassExW = [](const WNDCLASSEXW*) -> ATOM {
                 SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                 return 0;
             };
         },
         L"ネットワーク処理用の子ウインドウクラスの登録に失敗しました\n"},
        {"window",
         [] {
             WinAPI.CreateWindowExW = [](DWORD exStyle, LPCWSTR name, LPCWSTR title, DWORD style, int x, int y, int w,
                                         int h, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) -> HWND {
                 if (reinterpret_cast<uintptr_t>(name) > 0xFFFF && wcscmp(name, L"WinSockProc") == 0) return nullptr;
                 return realCreate(exStyle, name, title, style, x, y, w, h, parent, menu, instance, param);
             };
         },
         L"ネットワーク処理用の子ウインドウの作成に失敗しました\n"},
    };
    for (const auto& c : cases) {
        c.Break();
        const std::wstring log = CaptureLog([] { GetLocalIPv4List(nullptr, 0, nullptr); });
        WinAPI.RegisterClassExW = realRegister;
        WinAPI.CreateWindowExW = realCreate;
        EXPECT_NE(std::wstring::npos, log.find(c.Line)) << c.Name;
        EXPECT_EQ(0, NetworkState.Started) << c.Name;
        EXPECT_EQ(nullptr, NetworkState.LocalIPv4List) << c.Name;
        RawSocket peer;
        EXPECT_GE(AcceptedPeer(&peer), 0) << c.Name;
        EXPECT_NE(nullptr, NetworkState.HiddenWindow) << c.Name;
        EXPECT_EQ(0, Network_Terminate());
    }
}

// An own IPv6 list that cannot be stored fails the start-up, and the IPv4 list read before it is freed;
// the next use starts again.
TEST_F(Network, AnIPv6ListThatCannotBeStoredFreesTheIPv4List)
{
    int count4 = 0;
    ASSERT_EQ(0, GetLocalIPv4List(nullptr, 0, &count4));
    ASSERT_EQ(0, Network_Terminate());
    if (count4 == 0) GTEST_SKIP() << "the host name has no IPv4 address here";
    // Three IPv6 results for the host name, whose list of 60 bytes cannot be allocated.
    static sockaddr_in6 address;
    static addrinfo results[3];
    for (int i = 0; i < 3; i++) {
        results[i] = addrinfo{};
        results[i].ai_family = AF_INET6;
        results[i].ai_addrlen = sizeof address;
        results[i].ai_addr = reinterpret_cast<sockaddr*>(&address);
        results[i].ai_next = i < 2 ? &results[i + 1] : nullptr;
    }
    static decltype(WinAPI.getaddrinfo) realLookUp;
    static decltype(WinAPI.freeaddrinfo) realFree;
    realLookUp = WinAPI.getaddrinfo;
    realFree = WinAPI.freeaddrinfo;
    WinAPI.getaddrinfo = [](PCSTR, PCSTR, const ADDRINFOA*, PADDRINFOA* out) -> INT {
        *out = results;
        return 0;
    };
    WinAPI.freeaddrinfo = [](PADDRINFOA) {};
    Memory_FailAllocationsOfSize(3 * sizeof(IPV6_ADDRESS));
    const std::wstring log = CaptureLog([] { GetLocalIPv4List(nullptr, 0, nullptr); });
    Memory_FailAllocationsOfSize(0);
    WinAPI.getaddrinfo = realLookUp;
    WinAPI.freeaddrinfo = realFree;
    EXPECT_NE(std::wstring::npos, log.find(L"IPv6アドレスを保存するメモリの確保に失敗しました")) << log;
    EXPECT_EQ(0, NetworkState.Started);
    EXPECT_EQ(nullptr, NetworkState.LocalIPv4List);
    EXPECT_EQ(0, NetworkState.LocalIPv4Count);
    // The next use starts again, with the handle type the failed start registered.
    int again = 0;
    EXPECT_EQ(0, GetLocalIPv4List(nullptr, 0, &again));
    EXPECT_EQ(1, NetworkState.Started);
    EXPECT_EQ(count4, again);
}

struct CONNECT_ROW {
    const char* Name;
    bool IPv6;
    bool NoWait;
};

class Connections : public Network, public testing::WithParamInterface<CONNECT_ROW> {};

int Open(bool ipv6, bool noWait, int port)
{
    if (ipv6) {
        return noWait ? OpenNetWorkConnectionNoWait_IPv6(LoopbackV6(), port)
                      : OpenNetWorkConnection_IPv6(LoopbackV6(), port);
    }
    return noWait ? OpenNetWorkConnectionNoWait(LoopbackV4(), port) : OpenNetWorkConnection(LoopbackV4(), port);
}

// Both ends are library handles: the opened one is never handed out as new,
// the accepted one once; each sees the other's address; a second open to the
// same peer reuses the connection; the end is reported once on the other side.
TEST_P(Connections, OpenAcceptReportAndLose)
{
    const CONNECT_ROW& row = GetParam();
    if (row.IPv6 && !HasIPv6()) GTEST_SKIP() << "no IPv6 sockets";
    int port = FreePort(row.IPv6);
    ASSERT_EQ(0, row.IPv6 ? StartNetWorkListen_IPv6(port) : StartNetWorkListen(port));
    EXPECT_EQ(-1, StartNetWorkListen(port));
    EXPECT_EQ(-1, StartNetWorkListen_IPv6(port));

    int opened = Open(row.IPv6, row.NoWait, port);
    ASSERT_GE(opened, 0);
    if (!row.NoWait) {
        EXPECT_EQ(1, GetNetWorkAcceptState(opened));
    }
    EXPECT_TRUE(WaitUntil([&] { return GetNetWorkAcceptState(opened) == 1; }));
    int accepted = -1;
    EXPECT_TRUE(WaitUntil([&] { return (accepted = TakeNewNetWorkHandle()) >= 0; }));
    ASSERT_GE(accepted, 0);
    EXPECT_NE(opened, accepted);
    EXPECT_EQ(-1, TakeNewNetWorkHandle());
    EXPECT_EQ(1, GetNetWorkAcceptState(accepted));
    EXPECT_EQ(opened, Open(row.IPv6, row.NoWait, port));

    IPV4_ADDRESS v4 = {};
    IPV6_ADDRESS v6 = {};
    for (int handle : {opened, accepted}) {
        if (row.IPv6) {
            EXPECT_EQ(0, GetNetWorkPeerIPv6(handle, &v6));
            EXPECT_EQ(0, memcmp(v6.Words, LoopbackV6().Words, sizeof(v6.Words)));
            EXPECT_EQ(-1, GetNetWorkPeerIPv4(handle, &v4));
        } else {
            EXPECT_EQ(0, GetNetWorkPeerIPv4(handle, &v4));
            EXPECT_EQ(0, memcmp(v4.Bytes, LoopbackV4().Bytes, 4));
            EXPECT_EQ(-1, GetNetWorkPeerIPv6(handle, &v6));
        }
    }
    EXPECT_EQ(port, Network_PortFromWord(Network_GetRecord(opened)->Port));

    EXPECT_EQ(0, CloseNetWorkHandle(opened));
    EXPECT_EQ(-1, GetNetWorkAcceptState(opened));
    EXPECT_EQ(-1, CloseNetWorkHandle(opened));
    int lost = -1;
    EXPECT_TRUE(WaitUntil([&] { return (lost = TakeLostNetWorkHandle()) >= 0; }));
    EXPECT_EQ(accepted, lost);
    EXPECT_EQ(-1, TakeLostNetWorkHandle());
    EXPECT_EQ(0, StopNetWorkListen());
    EXPECT_EQ(-1, StopNetWorkListen());
}

INSTANTIATE_TEST_SUITE_P(Loopbacks, Connections,
                         testing::Values(CONNECT_ROW{"V4Wait", false, false}, CONNECT_ROW{"V4NoWait", false, true},
                                         CONNECT_ROW{"V6Wait", true, false}, CONNECT_ROW{"V6NoWait", true, true}),
                         [](const testing::TestParamInfo<CONNECT_ROW>& info) { return info.param.Name; });

// A connection takes the framing and automatic-closing settings when it is set up: an accepted one
// from those at accept time, an opened one from those at the call; changing them later leaves
// existing connections as they were. New connections are handed out the most recently accepted first.
TEST_F(Network, ConnectionsKeepTheSettingsOfTheirSetUp)
{
    int port = FreePort(false);
    ASSERT_EQ(0, StartNetWorkListen(port));
    RawSocket first = RawSocket::Connect(false, port);
    ASSERT_TRUE(first.Valid());
    ASSERT_TRUE(WaitUntil([] { return Handle_GetCount(HANDLE_TYPE_NETWORK) == 2; }));
    EXPECT_EQ(0, SetNetWorkFraming(0));
    EXPECT_EQ(0, SetNetWorkAutoCloseLost(0));
    RawSocket second = RawSocket::Connect(false, port);
    ASSERT_TRUE(second.Valid());
    ASSERT_TRUE(WaitUntil([] { return Handle_GetCount(HANDLE_TYPE_NETWORK) == 3; }));
    int newer = TakeNewNetWorkHandle();
    int older = TakeNewNetWorkHandle();
    ASSERT_GE(newer, 0);
    ASSERT_GE(older, 0);
    EXPECT_EQ(-1, TakeNewNetWorkHandle());
    const struct {
        int Handle;
        int Framing;
        int AutoClose;
    } expected[] = {{older, 1, 1}, {newer, 0, 0}, {OpenNetWorkConnection(LoopbackV4(), port), 0, 0}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.Handle);
        const NETWORK_HANDLE_RECORD* record = Network_GetRecord(e.Handle);
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(e.Framing, record->UseFraming);
        EXPECT_EQ(e.AutoClose, record->AutoClose);
    }
    // The accepted handle that came first is the first peer's: its framed chunk arrives as such.
    EXPECT_EQ(0, NetWorkSend(older, "ab", 2));
    std::vector<uint8_t> chunk;
    ASSERT_TRUE(first.RecvChunk(&chunk));
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b'}), chunk);
}

// Port -1 listens on 10001 (skipped while another program holds it).
TEST_F(Network, DefaultPortIs10001)
{
    RawSocket probe = RawSocket::Listen(false, NETWORK_DEFAULT_PORT);
    if (!probe.Valid()) GTEST_SKIP() << "port 10001 is busy";
    probe.Close();
    ASSERT_EQ(0, StartNetWorkListen(-1));
    RawSocket peer = RawSocket::Connect(false, NETWORK_DEFAULT_PORT);
    EXPECT_TRUE(peer.Valid());
    EXPECT_TRUE(WaitUntil([] { return TakeNewNetWorkHandle() >= 0; }));
}

// A refused connect leaves its handle connecting: a waiting connect gives up
// when its time runs out, and a handle that did not wait is never reported
// lost nor connected; the application deletes it.
TEST_F(Network, ARefusedConnectStaysConnecting)
{
    int port = FreePort(false);
    EXPECT_EQ(0, SetNetWorkConnectTimeout(300));
    EXPECT_EQ(-1, OpenNetWorkConnection(LoopbackV4(), port));
    EXPECT_EQ(0, Handle_GetCount(HANDLE_TYPE_NETWORK));
    EXPECT_EQ(0, SetNetWorkAutoCloseLost(0));
    int handle = OpenNetWorkConnectionNoWait(LoopbackV4(), port);
    ASSERT_GE(handle, 0);
    DWORD end = GetTickCount() + 500;
    while (GetTickCount() < end) {
        EXPECT_EQ(-1, TakeLostNetWorkHandle());
        EXPECT_EQ(0, GetNetWorkAcceptState(handle));
        EXPECT_EQ(0, DispatchWindowMessages());
        Sleep(10);
    }
    EXPECT_EQ(1, Network_GetRecord(handle)->IsConnecting);
    EXPECT_EQ(0, DeleteNetWorkHandle(handle));
    EXPECT_EQ(0, SetNetWorkConnectTimeout(0));
}

// A connect that fails names its address in the network log: IPv6 as the eight words the machine
// reads from the address (the loopback's last word, bytes 0 and 1, reads 0x100 here).
TEST_F(Network, AFailedConnectLogsItsAddress)
{
    EXPECT_EQ(0, SetNetWorkConnectTimeout(200));
    const struct {
        bool IPv6;
        const wchar_t* Line;
    } cases[] = {
        {false, L"ネットワークログ。127.0.0.1 への接続に失敗しました。\n["},
        {true, L"ネットワークログ。0:0:0:0:0:0:0:100 への接続に失敗しました。\n["},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.IPv6);
        if (c.IPv6 && !HasIPv6()) continue;
        int port = FreePort(c.IPv6);
        int result = 0;
        const std::wstring log = CaptureLog([&] { result = Open(c.IPv6, false, port); });
        EXPECT_EQ(-1, result);
        EXPECT_NE(std::wstring::npos, log.find(c.Line)) << log;
        EXPECT_EQ(0, Handle_GetCount(HANDLE_TYPE_NETWORK));
    }
}

// A lost connection whose loss was asked for is deleted by the next message
// pass with automatic closing on, and stays until deleted with it off.
TEST_F(Network, AutoCloseOfLostConnections)
{
    for (int autoClose : {1, 0}) {
        SCOPED_TRACE(autoClose);
        EXPECT_EQ(0, SetNetWorkAutoCloseLost(autoClose));
        RawSocket peer;
        int accepted = AcceptedPeer(&peer);
        ASSERT_GE(accepted, 0);
        peer.Close();
        EXPECT_TRUE(WaitUntil([&] { return GetNetWorkAcceptState(accepted) == 0; }));
        EXPECT_EQ(0, DispatchWindowMessages());
        EXPECT_EQ(autoClose ? -1 : 0, GetNetWorkAcceptState(accepted));
        EXPECT_EQ(autoClose ? -1 : 0, DeleteNetWorkHandle(accepted));
        EXPECT_EQ(0, StopNetWorkListen());
    }
}

// Own address lists: the count is the whole list, a short array gets its share.
TEST_F(Network, OwnAddressLists)
{
    int count4 = -1, count6 = -1;
    ASSERT_EQ(0, GetLocalIPv4List(nullptr, 0, &count4));
    ASSERT_EQ(0, GetLocalIPv6List(nullptr, 0, &count6));
    EXPECT_EQ(count4, NetworkState.LocalIPv4Count);
    EXPECT_EQ(count6, NetworkState.LocalIPv6Count);
    EXPECT_EQ(count6 == 0, NetworkState.LocalIPv6List == nullptr);
    std::vector<IPV4_ADDRESS> list(count4 + 1, IPV4_ADDRESS{{9, 9, 9, 9}});
    int again = -1;
    EXPECT_EQ(0, GetLocalIPv4List(list.data(), 1, &again));
    EXPECT_EQ(count4, again);
    if (count4 > 0) {
        EXPECT_EQ(0, memcmp(&list[0], NetworkState.LocalIPv4List, 4));
    }
    if (count4 > 1) {
        EXPECT_EQ(9, list[1].Bytes[0]);
    }
    EXPECT_EQ(0, GetLocalIPv6List(nullptr, 4, nullptr));
}

struct LOOKUP_ROW {
    const char* Name;
    size_t Length;
};

// Look-ups of the loopback by number and by name, in the plain and the
// length form (the length cuts the text); a short array gets one entry.
TEST_F(Network, LookUpLoopback)
{
    const LOOKUP_ROW rows[] = {{"127.0.0.1", 0}, {"127.0.0.1xyz", 9}, {"localhost", 0}, {"localhost.....", 9}};
    for (const LOOKUP_ROW& row : rows) {
        SCOPED_TRACE(row.Name);
        IPV4_ADDRESS found[8] = {};
        int count = 0;
        int result = row.Length == 0 ? LookUpHostIPv4(row.Name, found, 8, &count)
                                     : LookUpHostIPv4Len(row.Name, row.Length, found, 8, &count);
        if (result == -1) {
            std::printf("no resolver answer for %s\n", row.Name);
            continue;
        }
        ASSERT_EQ(0, result);
        ASSERT_GE(count, 1);
        bool loopback = false;
        for (int i = 0; i < count && i < 8; i++) loopback |= found[i].Bytes[0] == 127;
        EXPECT_TRUE(loopback);
        IPV4_ADDRESS one[2] = {{{1, 1, 1, 1}}, {{2, 2, 2, 2}}};
        int total = 0;
        EXPECT_EQ(0, LookUpHostIPv4(row.Length == 0 ? row.Name : std::string(row.Name, row.Length).c_str(), one, 1,
                                    &total));
        EXPECT_EQ(count, total);
        EXPECT_EQ(2, one[1].Bytes[0]);
    }
    EXPECT_EQ(-1, LookUpHostIPv4(nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(-1, LookUpHostIPv4Len(nullptr, 3, nullptr, 0, nullptr));
    // A name longer than the stack copy goes through a heap copy.
    std::string longName(600, 'a');
    EXPECT_NE(0, LookUpHostIPv4Len(longName.c_str(), longName.size(), nullptr, 0, nullptr));

    IPV6_ADDRESS found6[4] = {};
    int count6 = 0;
    for (size_t length : {size_t(0), size_t(3)}) {
        int result = length == 0 ? LookUpHostIPv6("::1", found6, 4, &count6)
                                 : LookUpHostIPv6Len("::1%%", length, found6, 4, &count6);
        if (result != 0) continue;
        EXPECT_GE(count6, 1);
        EXPECT_EQ(0, memcmp(found6[0].Words, LoopbackV6().Words, sizeof(found6[0].Words)));
    }
}

// Calls on handles that are not network connections refuse without harm.
TEST_F(Network, BadHandlesAreRefused)
{
    EXPECT_EQ(-1, GetNetWorkAcceptState(0));
    int udp = OpenNetWorkUDP(-1);
    ASSERT_GE(udp, 0);
    char byte = 0;
    IPV4_ADDRESS v4;
    for (int handle : {-1, 12345, udp}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(-1, GetNetWorkAcceptState(handle));
        EXPECT_EQ(-1, GetNetWorkPeerIPv4(handle, &v4));
        EXPECT_EQ(-1, NetWorkSend(handle, &byte, 1));
        EXPECT_EQ(-1, NetWorkRecv(handle, &byte, 1));
        EXPECT_EQ(-1, GetNetWorkDataLength(handle));
        EXPECT_EQ(-1, GetNetWorkSendDataLength(handle));
        EXPECT_EQ(-1, NetWorkRecvBufferClear(handle));
    }
    EXPECT_EQ(-1, DeleteNetWorkHandle(udp + (1 << HANDLE_CHECK_SHIFT)));
    EXPECT_EQ(0, DeleteNetWorkHandle(udp));
}

namespace {

// A blocking socket call loop of the peer thread (the library is not called there): every byte, or false.
template <typename CALL>
bool Blocking(SOCKET socket, uint8_t* bytes, size_t length, CALL call)
{
    u_long off = 0;
    ioctlsocket(socket, FIONBIO, &off);
    DWORD limit = 15000;
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof(limit));
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit), sizeof(limit));
    for (size_t done = 0; done < length;) {
        int n = call(socket, reinterpret_cast<char*>(bytes + done), int(std::min<size_t>(length - done, 1 << 20)), 0);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

std::vector<uint8_t> Framed(const std::vector<uint8_t>& data)
{
    uint32_t length = uint32_t(data.size());
    std::vector<uint8_t> out(data.size() + 4);
    for (int i = 0; i < 4; i++) out[size_t(i)] = uint8_t(length >> (8 * i));
    std::copy(data.begin(), data.end(), out.begin() + 4);
    return out;
}

} // namespace

// The pump thread serves the socket events while the game's thread passes no messages and calls
// nothing: a chunk far larger than the socket buffers goes out to the peer, and one as large from the
// peer is taken in, both while the main thread only sleeps.
TEST_F(Network, TransfersGoOnWhileTheGamePassesNoMessages)
{
    const size_t LENGTH = 32 << 20;
    RawSocket peer;
    int accepted = AcceptedPeer(&peer);
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(GetWindowThreadProcessId(NetworkState.HiddenWindow, nullptr), NetworkState.PumpThreadId);
    std::vector<uint8_t> out = Pattern(LENGTH, 11), in = Framed(Pattern(LENGTH, 12));
    std::vector<uint8_t> got(LENGTH + 4);
    std::atomic<int> done(0);
    bool received = false, sent = false;
    std::thread other([&] {
        received = Blocking(peer.Get(), got.data(), got.size(), recv);
        sent = received && Blocking(peer.Get(), in.data(), in.size(),
                                    [](SOCKET s, char* b, int n, int f) { return send(s, b, n, f); });
        done = 1;
    });
    ASSERT_EQ(0, NetWorkSend(accepted, out.data(), int(LENGTH)));
    DWORD start = GetTickCount();
    while (!done && GetTickCount() - start < 40000) Sleep(10);
    other.join();
    EXPECT_TRUE(received);
    EXPECT_TRUE(sent);
    EXPECT_TRUE(got == Framed(out));
    ASSERT_TRUE(WaitUntil([&] { return GetNetWorkDataLength(accepted) == int(LENGTH); }));
    std::vector<uint8_t> read(LENGTH);
    EXPECT_EQ(0, NetWorkRecv(accepted, read.data(), int(LENGTH)));
    EXPECT_TRUE(std::equal(read.begin(), read.end(), in.begin() + 4));
}

} // namespace
