// UDP sockets on both loopbacks: datagrams with their sender's address and
// port, the empty, short-buffer and arrival results, the send poll,
// broadcast switched on and off with the destination, and a busy port.
#include "HvNetworkTestPeer.h"

#include "HvHandle.h"
#include "HvNetwork.h"

#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class Udp : public NetworkLibrary, public testing::WithParamInterface<bool> {
protected:
    int Open(int port) { return GetParam() ? OpenNetWorkUDP_IPv6(port) : OpenNetWorkUDP(port); }
    int Send(int handle, int port, const std::vector<uint8_t>& data)
    {
        return GetParam() ? NetWorkSendDatagram_IPv6(handle, LoopbackV6(), port, data.data(), int(data.size()))
                          : NetWorkSendDatagram(handle, LoopbackV4(), port, data.data(), int(data.size()));
    }
    // The datagram's bytes, its sender's loopback address checked and its port.
    int Recv(int handle, void* buffer, int length, int peek, int* port)
    {
        if (GetParam()) {
            IPV6_ADDRESS from = {};
            int result = NetWorkRecvDatagram_IPv6(handle, &from, port, buffer, length, peek);
            if (result > 0) {
                EXPECT_EQ(0, memcmp(from.Words, LoopbackV6().Words, sizeof(from.Words)));
            }
            return result;
        }
        IPV4_ADDRESS from = {};
        int result = NetWorkRecvDatagram(handle, &from, port, buffer, length, peek);
        if (result > 0) {
            EXPECT_EQ(0, memcmp(from.Bytes, LoopbackV4().Bytes, 4));
        }
        return result;
    }
    void SetUp() override
    {
        NetworkLibrary::SetUp();
        if (GetParam() && !HasIPv6()) GTEST_SKIP() << "no IPv6 sockets";
    }
};

// A 100-byte datagram: waiting shows without being consumed, a short buffer
// gives -2, the whole read gives the bytes and the sender; then -3.
TEST_P(Udp, DatagramWithSender)
{
    int portA = FreePort(GetParam(), true), portB = FreePort(GetParam(), true);
    int a = Open(portA), b = Open(portB);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    uint8_t buffer[200];
    int port = 0;
    EXPECT_EQ(-3, Recv(a, buffer, sizeof(buffer), 0, &port));
    EXPECT_EQ(0, CheckDatagramArrived(a));
    EXPECT_EQ(1, CheckDatagramSendable(b));
    std::vector<uint8_t> data = Pattern(100, 11);
    ASSERT_EQ(100, Send(b, portA, data));
    EXPECT_EQ(0, CheckDatagramSendable(b));
    EXPECT_TRUE(WaitUntil([&] { return CheckDatagramArrived(a) == 1; }));
    EXPECT_EQ(1, CheckDatagramArrived(a));
    EXPECT_EQ(-2, Recv(a, buffer, 10, 1, &port));
    ASSERT_EQ(100, Recv(a, buffer, sizeof(buffer), 0, &port));
    EXPECT_EQ(0, memcmp(buffer, data.data(), 100));
    EXPECT_EQ(portB, port);
    EXPECT_EQ(-3, Recv(a, buffer, sizeof(buffer), 0, nullptr));

    // Port -1 sends to the sender's own port number: b hears itself.
    ASSERT_EQ(100, Send(b, -1, data));
    EXPECT_TRUE(WaitUntil([&] { return CheckDatagramArrived(b) == 1; }));
    EXPECT_EQ(-2, Recv(b, buffer, 10, 0, nullptr));
    int unbound = Open(-1);
    ASSERT_GE(unbound, 0);
    EXPECT_EQ(-1, Send(unbound, -1, data));
    // The other family's forms refuse the handle.
    EXPECT_EQ(-1, GetParam() ? NetWorkSendDatagram(a, LoopbackV4(), portA, buffer, 1)
                             : NetWorkSendDatagram_IPv6(a, LoopbackV6(), portA, buffer, 1));
    EXPECT_EQ(-1, GetNetWorkAcceptState(a));
}

// A second socket on a bound port fails and leaves no handle behind.
TEST_P(Udp, BusyPortFails)
{
    int port = FreePort(GetParam(), true);
    ASSERT_GE(Open(port), 0);
    EXPECT_EQ(-1, Open(port));
    EXPECT_EQ(1, Handle_GetCount(HANDLE_TYPE_NETWORK));
}

INSTANTIATE_TEST_SUITE_P(Loopbacks, Udp, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "V6" : "V4"; });

int BroadcastOption(int handle)
{
    int value = -1;
    int size = sizeof(value);
    getsockopt(static_cast<SOCKET>(Network_GetRecord(handle)->Socket), SOL_SOCKET, SO_BROADCAST,
               reinterpret_cast<char*>(&value), &size);
    return value;
}

// Sending to 255.255.255.255 switches broadcast on, another address off again.
class UdpBroadcast : public NetworkLibrary {};

TEST_F(UdpBroadcast, FollowsTheDestination)
{
    int handle = OpenNetWorkUDP(FreePort(false, true));
    ASSERT_GE(handle, 0);
    int port = FreePort(false, true);
    char byte = 1;
    int sent = NetWorkSendDatagram(handle, IPV4_ADDRESS{{255, 255, 255, 255}}, port, &byte, 1);
    if (sent == 1) {
        EXPECT_EQ(1, Network_GetRecord(handle)->IsBroadcastOn);
        EXPECT_NE(0, BroadcastOption(handle));
        EXPECT_EQ(1, NetWorkSendDatagram(handle, LoopbackV4(), port, &byte, 1));
        EXPECT_EQ(0, Network_GetRecord(handle)->IsBroadcastOn);
        EXPECT_EQ(0, BroadcastOption(handle));
    } else {
        std::printf("broadcast refused here (%d)\n", sent);
    }
}

} // namespace
