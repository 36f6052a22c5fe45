// Network benchmark on the loopback, one process: throughput of 256 MiB in
// 64 KiB messages through a framed (and a raw) library connection against
// plain blocking send/recv on two threads, and 5,000 64-byte round trips
// (20,000 in the long run) through the library against a plain socket driven
// by an event window; medians of three.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "Harvo.h"
#include "HvBenchCommon.h"
#include "HvWindow.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

using namespace Harvo;

namespace {

// Must stay a whole multiple of MESSAGE_BYTES, because the plain and framed loops count whole
// messages: 256 MiB / 64 KiB = 4,096.
constexpr int64_t TOTAL_BYTES = 256ll << 20;
constexpr int MESSAGE_BYTES = 64 << 10;
int RoundTrips = 5000;
constexpr int SMALL_BYTES = 64;
constexpr UINT EVENT_MESSAGE = WM_USER + 7;

// Ticks divided by ticks per second. The starting point is arbitrary, so only differences between
// two calls mean anything.
double Now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

// Polls until the condition holds, for at most 30 seconds.
template <typename CONDITION>
bool Until(CONDITION condition)
{
    // The condition is tried before the clock is read, so it runs at least once. The loop spins
    // without sleeping, which keeps sleep granularity out of the measured times.
    double end = Now() + 30;
    while (!condition()) {
        if (Now() > end) return false;
    }
    return true;
}

// Calls run three times, one after another, and keeps the middle result. Each call makes and
// closes its own connection.
template <typename RUN>
double Median3(RUN run)
{
    double values[3] = {run(), run(), run()};
    std::sort(values, values + 3);
    return values[1];
}

// The zeroed address asks for port 0, so bind lets the system pick a port and getsockname reads it
// back. The result is in host byte order.
int FreePort()
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    bind(s, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    closesocket(s);
    return ntohs(address.sin_port);
}

// A plain listening socket on a free loopback port.
SOCKET PlainListener(sockaddr_in* address)
{
    *address = {};
    address->sin_family = AF_INET;
    address->sin_port = htons(u_short(FreePort()));
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    bind(listener, reinterpret_cast<sockaddr*>(address), sizeof(*address));
    listen(listener, 1);
    return listener;
}

// A connected pair of plain blocking sockets.
void PlainPair(SOCKET* client, SOCKET* server)
{
    sockaddr_in address;
    SOCKET listener = PlainListener(&address);
    *client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // A blocking connect completes once the listening socket's backlog has taken the connection,
    // before accept is called, so one thread can do both ends in this order.
    connect(*client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    *server = accept(listener, nullptr, nullptr);
    closesocket(listener);
}

// A stream may hand over a message in pieces, so this keeps asking for the remainder. It returns
// false when the peer has closed (0) or on an error (negative).
bool RecvExactly(SOCKET s, char* buffer, int length)
{
    for (int done = 0; done < length;) {
        int got = recv(s, buffer + done, length - done, 0);
        if (got <= 0) return false;
        done += got;
    }
    return true;
}

// MB/s of plain blocking send and recv on two threads.
double PlainThroughput()
{
    SOCKET client, server;
    PlainPair(&client, &server);
    std::vector<char> data(MESSAGE_BYTES, 7);
    double start = Now();
    // Sending needs its own thread: a blocking send stops once the socket buffers are full, and
    // nothing would then be left to empty them.
    std::thread sender([&] {
        for (int64_t sent = 0; sent < TOTAL_BYTES; sent += MESSAGE_BYTES) send(client, data.data(), MESSAGE_BYTES, 0);
    });
    std::vector<char> buffer(MESSAGE_BYTES);
    for (int64_t got = 0; got < TOTAL_BYTES; got += MESSAGE_BYTES) RecvExactly(server, buffer.data(), MESSAGE_BYTES);
    sender.join();
    double seconds = Now() - start;
    closesocket(client);
    closesocket(server);
    // MB here means 1,000,000 bytes: 268,435,456 bytes in 0.1 seconds give about 2,684 MB/s.
    return double(TOTAL_BYTES) / seconds / 1e6;
}

// Two library connections to the library's own listener: the opened one and the accepted one.
bool LibraryPair(int* client, int* server)
{
    int port = FreePort();
    if (StartNetWorkListen(port) != 0) return false;
    *client = OpenNetWorkConnection(IPV4_ADDRESS{{127, 0, 0, 1}}, port);
    *server = -1;
    // Each pass dispatches window messages and then asks for the accepted handle. A negative
    // handle means none has come yet, and the search ends after 10,000 passes.
    for (int pass = 0; pass < 10000 && *server < 0; pass++) {
        DispatchWindowMessages();
        *server = TakeNewNetWorkHandle();
    }
    StopNetWorkListen();
    return *client >= 0 && *server >= 0;
}

// MB/s through a library connection, both ends driven by this thread.
double LibraryThroughput(int framed)
{
    SetNetWorkFraming(framed);
    int client, server;
    if (!LibraryPair(&client, &server)) return 0;
    std::vector<char> data(MESSAGE_BYTES, 7), buffer(MESSAGE_BYTES);
    int64_t sent = 0, got = 0;
    double start = Now();
    // Each pass tries one send and one receive in turn, so one thread can keep both ends moving.
    // The run ends on the bytes received, not those sent.
    Until([&] {
        if (framed) {
            // A framed send counts as a whole message when it returns 0. The limit of 4 * 64 KiB =
            // 262,144 queued bytes keeps the loop from piling up the whole transfer in the send
            // queue.
            if (sent < TOTAL_BYTES && GetNetWorkSendDataLength(client) < 4 * MESSAGE_BYTES &&
                NetWorkSend(client, data.data(), MESSAGE_BYTES) == 0)
                sent += MESSAGE_BYTES;
            if (GetNetWorkDataLength(server) >= MESSAGE_BYTES && NetWorkRecv(server, buffer.data(), MESSAGE_BYTES) == 0)
                got += MESSAGE_BYTES;
        } else {
            if (sent < TOTAL_BYTES) {
                // In raw mode a positive result is the number of bytes taken, which may be less
                // than asked, so the last request is cut to what remains.
                int n = NetWorkSend(client, data.data(), int(std::min<int64_t>(MESSAGE_BYTES, TOTAL_BYTES - sent)));
                if (n > 0) sent += n;
            }
            int n = NetWorkRecv(server, buffer.data(), MESSAGE_BYTES);
            if (n > 0) got += n;
        }
        return got >= TOTAL_BYTES;
    });
    double seconds = Now() - start;
    CloseNetWorkHandle(client);
    CloseNetWorkHandle(server);
    SetNetWorkFraming(1);
    return double(TOTAL_BYTES) / seconds / 1e6;
}

// Echoes every byte back until the peer closes.
void EchoThread(SOCKET s)
{
    char buffer[4096];
    // The loop ends when recv returns 0 or an error, so whoever joins this thread must close the
    // other end first.
    for (int got; (got = recv(s, buffer, sizeof(buffer), 0)) > 0;) send(s, buffer, got, 0);
}

// Round trips per second of a plain non-blocking socket whose events arrive at a hidden window.
double PlainRoundTrips()
{
    SOCKET client, server;
    PlainPair(&client, &server);
    std::thread echo(EchoThread, server);
    // A message-only window: it is never shown and exists to receive the socket's events.
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // This call also makes the socket non-blocking, so the recv below returns at once when there
    // is nothing to read.
    WSAAsyncSelect(client, window, EVENT_MESSAGE, FD_READ);
    char message[SMALL_BYTES] = {}, buffer[SMALL_BYTES];
    double start = Now();
    int got = 0;
    send(client, message, SMALL_BYTES, 0);
    for (int trips = 0; trips < RoundTrips;) {
        MSG msg;
        if (GetMessageW(&msg, window, 0, 0) <= 0) break;
        if (msg.message != EVENT_MESSAGE) continue;
        // Asks only for the rest of the current message: after 40 of 64 bytes it requests 24. If
        // data remains after a recv, Winsock posts another FD_READ.
        int n = recv(client, buffer, SMALL_BYTES - got, 0);
        if (n <= 0) continue;
        got += n;
        if (got < SMALL_BYTES) continue;
        got = 0;
        // Each complete echo starts the next trip; none is sent after the last, so exactly
        // RoundTrips messages go out.
        if (++trips < RoundTrips) send(client, message, SMALL_BYTES, 0);
    }
    double seconds = Now() - start;
    WSAAsyncSelect(client, window, 0, 0);
    DestroyWindow(window);
    // Closing this end makes the echo thread's recv return, so it has to come before the join,
    // which would otherwise wait forever.
    closesocket(client);
    echo.join();
    closesocket(server);
    return RoundTrips / seconds;
}

// Round trips per second of a library connection against a plain echo.
double LibraryRoundTrips(int framed)
{
    sockaddr_in address;
    SOCKET listener = PlainListener(&address);
    SetNetWorkFraming(framed);
    int client = OpenNetWorkConnection(IPV4_ADDRESS{{127, 0, 0, 1}}, ntohs(address.sin_port));
    SOCKET accepted = accept(listener, nullptr, nullptr);
    closesocket(listener);
    std::thread echo(EchoThread, accepted);
    char message[SMALL_BYTES] = {}, buffer[SMALL_BYTES];
    double start = Now();
    for (int trips = 0; trips < RoundTrips && client >= 0; trips++) {
        NetWorkSend(client, message, SMALL_BYTES);
        if (framed) {
            // The echo returns the byte stream unchanged, so whatever framing the library adds
            // comes back with it and a whole message can be awaited.
            Until([&] { return GetNetWorkDataLength(client) >= SMALL_BYTES; });
            NetWorkRecv(client, buffer, SMALL_BYTES);
        } else {
            int got = 0;
            Until([&] {
                // Raw bytes may arrive in pieces, so they are gathered behind one another until
                // all 64 are there.
                int n = NetWorkRecv(client, buffer + got, SMALL_BYTES - got);
                if (n > 0) got += n;
                return got == SMALL_BYTES;
            });
        }
    }
    double seconds = Now() - start;
    CloseNetWorkHandle(client);
    echo.join();
    closesocket(accepted);
    SetNetWorkFraming(1);
    return RoundTrips / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the measurements, since the loops and the rates computed from them both
    // read RoundTrips.
    if (HarvoBench::LongRun(&argc, argv)) RoundTrips = 20000;
    WindowState.Settings.WindowMode = 1;
    WindowState.Settings.RunInBackground = 1;
    if (StartLibrary() != 0) return 1;
    WSADATA data;
    // The plain sockets call Winsock directly, so it is started here before the first measurement
    // and matched by WSACleanup at the end.
    WSAStartup(0x0202, &data);
    double plain = Median3(PlainThroughput);
    double framed = Median3([] { return LibraryThroughput(1); });
    double raw = Median3([] { return LibraryThroughput(0); });
    // The factors divide the library's figure by the plain one, so above 1.00x the library is
    // faster.
    std::printf("throughput 256 MiB in 64 KiB: plain %.1f MB/s, framed %.1f MB/s (%.2fx), raw %.1f MB/s (%.2fx)\n",
                plain, framed, framed / plain, raw, raw / plain);
    double plainTrips = Median3(PlainRoundTrips);
    double framedTrips = Median3([] { return LibraryRoundTrips(1); });
    double rawTrips = Median3([] { return LibraryRoundTrips(0); });
    std::printf("%d 64-byte round trips: plain %.0f/s, framed %.0f/s (%.2fx), raw %.0f/s (%.2fx)\n", RoundTrips,
                plainTrips, framedTrips, framedTrips / plainTrips, rawTrips, rawTrips / plainTrips);
    WSACleanup();
    EndLibrary();
    return 0;
}
