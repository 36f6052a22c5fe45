// Network tests: plain WinSock peers on the loopback (non-blocking sockets the
// tests drive themselves), free ports, and the bounded wait every test uses.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include "Harvo.h"
#include "HvTestLibrary.h"

#include <functional>
#include <vector>

namespace HarvoTest {

// Fails the test when the condition does not hold within this many milliseconds.
constexpr DWORD NETWORK_WATCHDOG_MS = 10000;

// Runs message passes until the condition holds; false after the watchdog time.
bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds = NETWORK_WATCHDOG_MS);

Harvo::IPV4_ADDRESS LoopbackV4();
Harvo::IPV6_ADDRESS LoopbackV6();
// True when an IPv6 socket can be made here.
bool HasIPv6();
// A port nobody listens on now: bound to port 0 and released again.
int FreePort(bool ipv6, bool udp = false);

// A plain non-blocking WinSock socket; closed with the object.
class RawSocket {
public:
    RawSocket() = default;
    explicit RawSocket(SOCKET socket);
    ~RawSocket();
    RawSocket(RawSocket&& other) noexcept;
    RawSocket& operator=(RawSocket&& other) noexcept;
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    // A connection to the loopback port, established within the watchdog time (message passes meanwhile).
    static RawSocket Connect(bool ipv6, int port);
    // A listening socket on the loopback port.
    static RawSocket Listen(bool ipv6, int port);
    // The next connection of a listening socket, within the watchdog time.
    RawSocket Accept();

    bool Valid() const { return Socket != INVALID_SOCKET; }
    SOCKET Get() const { return Socket; }
    // Sends every byte (message passes while the socket would block); false on an error or time-out.
    bool SendAll(const void* data, size_t length);
    bool SendAll(const std::vector<uint8_t>& data) { return SendAll(data.data(), data.size()); }
    // Receives exactly length bytes; false on an error, the end of the stream or time-out.
    bool RecvAll(void* data, size_t length);
    // Sends a framed chunk: the little-endian length and the bytes.
    bool SendChunk(const std::vector<uint8_t>& data);
    // Receives one framed chunk.
    bool RecvChunk(std::vector<uint8_t>* data);
    // Ends the connection with a reset instead of an orderly close.
    void Reset();
    void Close();

private:
    SOCKET Socket = INVALID_SOCKET;
};

// Bytes of a simple pattern that tells positions apart.
std::vector<uint8_t> Pattern(size_t length, uint32_t seed);

// A started library with the network settings at their defaults; the
// network is shut down before the library ends, and every handle and block
// the test made must be gone by then.
class NetworkLibrary : public StartedLibrary {
protected:
    void SetUp() override;
    void TearDown() override;
    int StartBlocks = 0;
};

} // namespace HarvoTest
