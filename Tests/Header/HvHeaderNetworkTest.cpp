// Networking as an application calls it: a framed connection to the
// library's own listener, a datagram to itself, addresses and settings.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Harvo;

// The machine's own address, so the tests need no other host and their traffic stays on this
// computer.
const IPV4_ADDRESS Loopback = {{127, 0, 0, 1}};

// Waits a bounded number of message passes for the condition.
template <typename CONDITION>
bool Poll(CONDITION condition)
{
    // With a sleep of one millisecond per pass, a condition that never holds gives up after
    // roughly five seconds. It is tested before the first sleep, so one that already holds costs
    // no wait.
    for (int pass = 0; pass < 5000; pass++) {
        if (condition()) return true;
        DispatchWindowMessages();
        Sleep(1);
    }
    return false;
}

// The first port of a range the call accepts.
template <typename OPEN>
int FirstPort(int from, OPEN open)
{
    // At most 200 ports are tried, so the starts 47100, 47300 and 47500 give ranges that do not
    // overlap. The call that succeeds leaves its port open, and that open port is what the test
    // goes on to use.
    for (int port = from; port < from + 200; port++) {
        if (open(port)) return port;
    }
    return -1;
}

// Both ends of the connection live in this process. The client connects, the server end is picked
// up by polling, five bytes cross, and the client closes first so that the server end can be seen
// as lost.
TEST(NetworkHeader, FramedConnectionToItself)
{
    EXPECT_EQ(0, SetNetWorkConnectTimeout(3000));
    EXPECT_EQ(0, SetNetWorkAutoCloseLost(1));
    EXPECT_EQ(0, EnableNetWorkFraming(1));
    EXPECT_EQ(0, SetNetWorkFraming(1));
    EXPECT_EQ(0, GetNetWorkKeepLost());
    EXPECT_EQ(0, GetNetWorkRawMode());
    EXPECT_EQ(0, IsNetWorkRawMode());
    int port = FirstPort(47100, [](int p) { return StartNetWorkListen(p) == 0; });
    ASSERT_GT(port, 0);
    int client = OpenNetWorkConnection(Loopback, port);
    ASSERT_GE(client, 0);
    int server = -1;
    // The condition stores the handle as it tests it, so server holds the accepted connection once
    // the poll succeeds.
    ASSERT_TRUE(Poll([&] { return (server = TakeNewNetWorkHandle()) >= 0; }));
    EXPECT_EQ(1, GetNetWorkAcceptState(client));
    IPV4_ADDRESS peer = {};
    EXPECT_EQ(0, GetNetWorkPeerIPv4(server, &peer));
    EXPECT_EQ(0, memcmp(&peer, &Loopback, sizeof(peer)));
    IPV6_ADDRESS peer6 = {};
    // The connection was made over IPv4, so asking for an IPv6 peer is refused.
    EXPECT_EQ(-1, GetNetWorkPeerIPv6(server, &peer6));

    EXPECT_EQ(0, NetWorkSend(client, "hello", 5));
    // The expected length is the five bytes of the text alone, without anything that framing adds.
    EXPECT_TRUE(Poll([&] { return GetNetWorkDataLength(server) == 5; }));
    EXPECT_EQ(0, GetNetWorkSendDataLength(client));
    // The sixth byte stays zero and ends the string for the comparison below.
    char text[6] = {};
    // Peeking leaves the bytes in place, which is why the receive after it still gets all five.
    EXPECT_EQ(0, PeekNetWorkData(server, text, 5));
    EXPECT_EQ(0, NetWorkRecv(server, text, 5));
    EXPECT_STREQ("hello", text);
    EXPECT_EQ(0, NetWorkRecvBufferClear(server));

    EXPECT_EQ(0, CloseNetWorkHandle(client));
    EXPECT_TRUE(Poll([&] { return TakeLostNetWorkHandle() == server; }));
    EXPECT_EQ(0, DeleteNetWorkHandle(server));
    EXPECT_EQ(0, StopNetWorkListen());
    EXPECT_GE(GetNetWorkLastError(), 0);

    // The IPv6 forms, where the machine has IPv6 sockets.
    IPV6_ADDRESS loopback6 = {};
    // The words are kept in network byte order, so on a little-endian machine 0x0100 is stored as
    // the bytes 0 and 1, giving the IPv6 loopback address.
    loopback6.Words[7] = 0x0100;
    int port6 = FirstPort(47300, [](int p) { return StartNetWorkListen_IPv6(p) == 0; });
    if (port6 > 0) {
        int nowait = OpenNetWorkConnectionNoWait_IPv6(loopback6, port6);
        EXPECT_GE(nowait, 0);
        int wait = OpenNetWorkConnection_IPv6(loopback6, port6);
        EXPECT_GE(wait, 0);
        EXPECT_EQ(0, StopNetWorkListen());
    }
    // The listener on this port has been stopped, yet a handle is still expected, because this
    // form does not wait for the outcome.
    int v4nowait = OpenNetWorkConnectionNoWait(Loopback, port);
    EXPECT_GE(v4nowait, 0);
    EXPECT_EQ(0, DeleteNetWorkHandle(v4nowait));
}

TEST(NetworkHeader, DatagramToItselfAndAddresses)
{
    int handle = -1;
    int port = FirstPort(47500, [&](int p) { return (handle = OpenNetWorkUDP(p)) >= 0; });
    ASSERT_GT(port, 0);
    EXPECT_EQ(1, CheckDatagramSendable(handle));
    // Port -1 sends to the socket's own port, which is why the datagram comes back to the same
    // handle. The result is the number of bytes sent.
    EXPECT_EQ(4, NetWorkSendDatagram(handle, Loopback, -1, "ping", 4));
    EXPECT_TRUE(Poll([&] { return CheckDatagramArrived(handle) == 1; }));
    char text[5] = {};
    IPV4_ADDRESS from = {};
    int fromPort = 0;
    EXPECT_EQ(4, NetWorkRecvDatagram(handle, &from, &fromPort, text, 4, 0));
    EXPECT_STREQ("ping", text);
    EXPECT_EQ(port, fromPort);
    EXPECT_EQ(0, CloseNetWorkHandle(handle));

    IPV6_ADDRESS loopback6 = {};
    loopback6.Words[7] = 0x0100;
    int handle6 = OpenNetWorkUDP_IPv6(-1);
    if (handle6 >= 0) {
        EXPECT_EQ(-1, NetWorkSendDatagram_IPv6(handle6, loopback6, -1, "x", 1));
        // Nothing has been sent to this socket, and an empty queue is answered with -3, apart from
        // the -1 of a refused call.
        EXPECT_EQ(-3, NetWorkRecvDatagram_IPv6(handle6, nullptr, nullptr, text, 4, 0));
        EXPECT_EQ(0, DeleteNetWorkHandle(handle6));
    }

    int count = -1;
    // A null list with room for 0 entries still fills in the count, so a caller can ask for the
    // size first.
    EXPECT_EQ(0, GetLocalIPv4List(nullptr, 0, &count));
    EXPECT_GE(count, 0);
    EXPECT_EQ(0, GetLocalIPv6List(nullptr, 0, &count));
    IPV4_ADDRESS found[4];
    // Name lookup depends on the machine, so the results are checked only where it succeeds.
    if (LookUpHostIPv4("localhost", found, 4, &count) == 0) {
        EXPECT_GE(count, 1);
    }
    // The length 9 cuts off the exclamation mark, so both calls look up the same name and must
    // agree, whether or not it resolves.
    EXPECT_EQ(LookUpHostIPv4("localhost", nullptr, 0, nullptr), LookUpHostIPv4Len("localhost!", 9, nullptr, 0, nullptr));
    IPV6_ADDRESS found6[4];
    if (LookUpHostIPv6("::1", found6, 4, &count) == 0) {
        EXPECT_EQ(0, memcmp(found6[0].Words, loopback6.Words, 16));
    }
    EXPECT_EQ(LookUpHostIPv6("::1", nullptr, 0, nullptr), LookUpHostIPv6Len("::1 ", 3, nullptr, 0, nullptr));
}

} // namespace
