#include "HvNetworkTestPeer.h"

#include "HvMemory.h"
#include "HvNetwork.h"
#include "HvSystem.h"

#include <algorithm>

#include <cstring>

namespace HarvoTest {

bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds)
{
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start >= milliseconds) return false;
        Harvo::DispatchWindowMessages();
        Sleep(1);
    }
    return true;
}

Harvo::IPV4_ADDRESS LoopbackV4()
{
    return Harvo::IPV4_ADDRESS{{127, 0, 0, 1}};
}

Harvo::IPV6_ADDRESS LoopbackV6()
{
    Harvo::IPV6_ADDRESS address = {};
    address.Words[7] = htons(1);
    return address;
}

namespace {

int AddressOf(bool ipv6, int port, sockaddr_storage* storage)
{
    memset(storage, 0, sizeof(*storage));
    if (ipv6) {
        sockaddr_in6* a = reinterpret_cast<sockaddr_in6*>(storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(static_cast<u_short>(port));
        a->sin6_addr = in6addr_loopback;
        return sizeof(sockaddr_in6);
    }
    sockaddr_in* a = reinterpret_cast<sockaddr_in*>(storage);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<u_short>(port));
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sizeof(sockaddr_in);
}

void MakeNonBlocking(SOCKET socket)
{
    u_long on = 1;
    ioctlsocket(socket, FIONBIO, &on);
}

bool WouldBlock()
{
    int error = WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS || error == WSAEALREADY;
}

} // namespace

bool HasIPv6()
{
    SOCKET s = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return false;
    closesocket(s);
    return true;
}

int FreePort(bool ipv6, bool udp)
{
    SOCKET s = socket(ipv6 ? AF_INET6 : AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, udp ? IPPROTO_UDP : IPPROTO_TCP);
    if (s == INVALID_SOCKET) return -1;
    sockaddr_storage address;
    int size = AddressOf(ipv6, 0, &address);
    int port = -1;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ipv6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                    : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    }
    closesocket(s);
    return port;
}

RawSocket::RawSocket(SOCKET socket) : Socket(socket)
{
    if (Valid()) MakeNonBlocking(Socket);
}

RawSocket::~RawSocket()
{
    Close();
}

RawSocket::RawSocket(RawSocket&& other) noexcept : Socket(other.Socket)
{
    other.Socket = INVALID_SOCKET;
}

RawSocket& RawSocket::operator=(RawSocket&& other) noexcept
{
    if (this != &other) {
        Close();
        Socket = other.Socket;
        other.Socket = INVALID_SOCKET;
    }
    return *this;
}

RawSocket RawSocket::Connect(bool ipv6, int port)
{
    RawSocket raw(socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!raw.Valid()) return raw;
    sockaddr_storage address;
    int size = AddressOf(ipv6, port, &address);
    if (connect(raw.Socket, reinterpret_cast<sockaddr*>(&address), size) == 0) return raw;
    if (!WouldBlock()) {
        raw.Close();
        return raw;
    }
    bool connected = WaitUntil([&] {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(raw.Socket, &writable);
        FD_SET(raw.Socket, &failed);
        timeval none = {0, 0};
        return select(0, nullptr, &writable, &failed, &none) > 0;
    });
    int error = 0;
    int length = sizeof(error);
    getsockopt(raw.Socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
    if (!connected || error != 0) raw.Close();
    return raw;
}

RawSocket RawSocket::Listen(bool ipv6, int port)
{
    RawSocket raw(socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!raw.Valid()) return raw;
    sockaddr_storage address;
    int size = AddressOf(ipv6, port, &address);
    if (bind(raw.Socket, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(raw.Socket, 64) != 0) raw.Close();
    return raw;
}

RawSocket RawSocket::Accept()
{
    SOCKET accepted = INVALID_SOCKET;
    WaitUntil([&] {
        accepted = accept(Socket, nullptr, nullptr);
        return accepted != INVALID_SOCKET;
    });
    return RawSocket(accepted);
}

bool RawSocket::SendAll(const void* data, size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    bool failed = false;
    bool finished = WaitUntil([&] {
        while (done < length) {
            int sent = send(Socket, bytes + done, static_cast<int>(std::min<size_t>(length - done, 1 << 20)), 0);
            if (sent < 0) {
                failed = !WouldBlock();
                return failed;
            }
            done += size_t(sent);
        }
        return true;
    });
    return finished && !failed;
}

bool RawSocket::RecvAll(void* data, size_t length)
{
    char* bytes = static_cast<char*>(data);
    size_t done = 0;
    bool failed = false;
    bool finished = WaitUntil([&] {
        while (done < length) {
            int got = recv(Socket, bytes + done, static_cast<int>(std::min<size_t>(length - done, 1 << 20)), 0);
            if (got == 0 || (got < 0 && !WouldBlock())) {
                failed = true;
                return true;
            }
            if (got < 0) return false;
            done += size_t(got);
        }
        return true;
    });
    return finished && !failed;
}

bool RawSocket::SendChunk(const std::vector<uint8_t>& data)
{
    uint32_t length = static_cast<uint32_t>(data.size());
    uint8_t prefix[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
    return SendAll(prefix, 4) && SendAll(data);
}

bool RawSocket::RecvChunk(std::vector<uint8_t>* data)
{
    uint8_t prefix[4];
    if (!RecvAll(prefix, 4)) return false;
    uint32_t length = uint32_t(prefix[0]) | uint32_t(prefix[1]) << 8 | uint32_t(prefix[2]) << 16 |
                      uint32_t(prefix[3]) << 24;
    data->resize(length);
    return length == 0 || RecvAll(data->data(), length);
}

void RawSocket::Reset()
{
    if (!Valid()) return;
    linger hard = {1, 0};
    setsockopt(Socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof(hard));
    Close();
}

void RawSocket::Close()
{
    if (Valid()) closesocket(Socket);
    Socket = INVALID_SOCKET;
}

std::vector<uint8_t> Pattern(size_t length, uint32_t seed)
{
    std::vector<uint8_t> bytes(length);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < length; i++) {
        state = state * 1103515245u + 12345u;
        bytes[i] = uint8_t(state >> 16);
    }
    return bytes;
}

void NetworkLibrary::SetUp()
{
    StartedLibrary::SetUp();
    WSADATA data;
    ASSERT_EQ(0, WSAStartup(0x0202, &data));
    StartBlocks = Harvo::Memory_GetAllocCount();
}

void NetworkLibrary::TearDown()
{
    Harvo::System_SetAsyncLoadFlag(0);
    Harvo::Network_Terminate();
    EXPECT_EQ(0, Harvo::NetworkState.Started);
    EXPECT_EQ(StartBlocks, Harvo::Memory_GetAllocCount());
    WSACleanup();
    StartedLibrary::TearDown();
}

} // namespace HarvoTest
