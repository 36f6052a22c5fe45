// Caller misuse of the network functions: every function that takes a
// network handle is given a deleted handle, a live handle of the other kind
// (UDP for TCP calls and the reverse), a vertex buffer, -1, 0 and a forged handle, and
// the data calls negative lengths and lists negative capacities. Each gives
// -1 (the address lists 0 with nothing written) and the fixture sees every
// block back at its end.
#include "HvTestHandles.h"
#include "HvNetworkTestPeer.h"

#include "HvHandle.h"
#include "HvNetwork.h"

#include <functional>

using namespace Harvo;
using namespace HarvoTest;

namespace {

enum KIND {
    TCP,
    UDP,
};

struct NETWORK_ROW {
    const char* Name;
    KIND Kind;
    std::function<int(int handle)> Call;
    // Close and delete are not tried on the live handles; nor are calls whose live result is -1 as well.
    bool TryLive = true;
    // Close and delete take handles of both kinds.
    bool EitherKind = false;
};

class NetworkMisuse : public NetworkLibrary {
protected:
    void SetUp() override
    {
        NetworkLibrary::SetUp();
        const int port = FreePort(false);
        Listener = RawSocket::Listen(false, port);
        ASSERT_TRUE(Listener.Valid());
        // The first connection and socket are deleted again; a second open to the same peer would reuse it.
        Deleted[TCP] = OpenNetWorkConnection(LoopbackV4(), port);
        ASSERT_GE(Deleted[TCP], 0);
        RawSocket first = Listener.Accept();
        ASSERT_EQ(DeleteNetWorkHandle(Deleted[TCP]), 0);
        Deleted[UDP] = OpenNetWorkUDP(-1);
        ASSERT_GE(Deleted[UDP], 0);
        ASSERT_EQ(DeleteNetWorkHandle(Deleted[UDP]), 0);
        Live[TCP] = OpenNetWorkConnection(LoopbackV4(), port);
        ASSERT_GE(Live[TCP], 0);
        Peer = Listener.Accept();
        ASSERT_TRUE(Peer.Valid());
        Live[UDP] = OpenNetWorkUDP(FreePort(false, true));
        ASSERT_GE(Live[UDP], 0);
        Foreign = MakeVertexBuffer(4, 0);
        ASSERT_GE(Foreign, 0);
        // Something to read, so that the receiving calls succeed on the live connection.
        std::vector<uint8_t> data = Pattern(64, 1);
        ASSERT_TRUE(IsNetWorkRawMode() ? Peer.SendAll(data) : Peer.SendChunk(data));
        ASSERT_TRUE(WaitUntil([&] { return GetNetWorkDataLength(Live[TCP]) > 0; }));
    }

    void TearDown() override
    {
        DeleteNetWorkHandle(Live[TCP]);
        DeleteNetWorkHandle(Live[UDP]);
        DisposeVertexBuffer(Foreign);
        Peer.Close();
        Listener.Close();
        NetworkLibrary::TearDown();
    }

    RawSocket Listener;
    RawSocket Peer;
    int Live[2] = {-1, -1};
    int Deleted[2] = {-1, -1};
    // A live handle of another type.
    int Foreign = -1;
};

TEST_F(NetworkMisuse, EveryHandleFunctionRefusesBadHandles)
{
    uint8_t buffer[64] = {};
    const uint8_t data[4] = {1, 2, 3, 4};
    IPV4_ADDRESS v4 = {};
    IPV6_ADDRESS v6 = {};
    int port = 0;
    const int udpPort = FreePort(false, true);
    const std::vector<NETWORK_ROW> rows = {
        {"GetNetWorkAcceptState", TCP, [](int h) { return GetNetWorkAcceptState(h); }},
        {"GetNetWorkPeerIPv4", TCP, [&](int h) { return GetNetWorkPeerIPv4(h, &v4); }},
        {"GetNetWorkPeerIPv6", TCP, [&](int h) { return GetNetWorkPeerIPv6(h, &v6); }, false},
        {"NetWorkSend", TCP, [&](int h) { return NetWorkSend(h, data, 4); }},
        {"PeekNetWorkData", TCP, [&](int h) { return PeekNetWorkData(h, buffer, 4); }},
        {"NetWorkRecv", TCP, [&](int h) { return NetWorkRecv(h, buffer, 4); }},
        {"GetNetWorkDataLength", TCP, [](int h) { return GetNetWorkDataLength(h); }},
        {"GetNetWorkSendDataLength", TCP, [](int h) { return GetNetWorkSendDataLength(h); }},
        {"NetWorkRecvBufferClear", TCP, [](int h) { return NetWorkRecvBufferClear(h); }},
        {"CloseNetWorkHandle", TCP, [](int h) { return CloseNetWorkHandle(h); }, false, true},
        {"DeleteNetWorkHandle", TCP, [](int h) { return DeleteNetWorkHandle(h); }, false, true},
        {"NetWorkSendDatagram", UDP, [&](int h) { return NetWorkSendDatagram(h, LoopbackV4(), udpPort, data, 4); }},
        {"NetWorkSendDatagram_IPv6", UDP,
         [&](int h) { return NetWorkSendDatagram_IPv6(h, LoopbackV6(), udpPort, data, 4); }, false},
        {"NetWorkRecvDatagram", UDP, [&](int h) { return NetWorkRecvDatagram(h, &v4, &port, buffer, 64, 0); }},
        {"NetWorkRecvDatagram_IPv6", UDP,
         [&](int h) { return NetWorkRecvDatagram_IPv6(h, &v6, &port, buffer, 64, 0); }, false},
        {"CheckDatagramArrived", UDP, [](int h) { return CheckDatagramArrived(h); }},
        {"CheckDatagramSendable", UDP, [](int h) { return CheckDatagramSendable(h); }},
        {"CloseNetWorkHandle (UDP)", UDP, [](int h) { return CloseNetWorkHandle(h); }, false, true},
        {"DeleteNetWorkHandle (UDP)", UDP, [](int h) { return DeleteNetWorkHandle(h); }, false, true},
    };
    for (const NETWORK_ROW& row : rows) {
        if (!row.TryLive) continue;
        EXPECT_NE(row.Call(Live[row.Kind]), -1) << row.Name << " on the live handle";
    }
    for (const NETWORK_ROW& row : rows) {
        const KIND other = row.Kind == TCP ? UDP : TCP;
        const struct {
            const char* What;
            int Handle;
        } bad[] = {{"deleted", Deleted[row.Kind]},
                   {"other kind", Live[other]},
                   {"vertex buffer", Foreign},
                   {"-1", -1},
                   {"0", 0},
                   {"forged", ForgedHandle(Live[row.Kind])}};
        for (const auto& b : bad) {
            if (row.EitherKind && b.Handle == Live[other]) continue;
            EXPECT_EQ(row.Call(b.Handle), -1) << row.Name << " with a " << b.What << " handle";
        }
    }
    // The IPv4 socket refuses the IPv6 forms, and the connection is IPv4 only.
    EXPECT_EQ(NetWorkSendDatagram_IPv6(Live[UDP], LoopbackV6(), udpPort, data, 4), -1);
    EXPECT_EQ(NetWorkRecvDatagram_IPv6(Live[UDP], &v6, &port, buffer, 64, 0), -1);
    EXPECT_EQ(GetNetWorkPeerIPv6(Live[TCP], &v6), -1);
    // The live handles survived every refusal.
    EXPECT_EQ(GetNetWorkAcceptState(Live[TCP]), 1);
    EXPECT_GE(CheckDatagramSendable(Live[UDP]), 0);
}

// Negative lengths and a null buffer with a length are refused before any socket call.
TEST_F(NetworkMisuse, BadLengthsAndBuffersAreRefused)
{
    const int tcp = Live[TCP];
    const int udp = Live[UDP];
    uint8_t buffer[16] = {};
    const int udpPort = FreePort(false, true);
    const struct {
        const char* Name;
        std::function<int()> Call;
    } rows[] = {
        {"NetWorkSend -1", [&] { return NetWorkSend(tcp, buffer, -1); }},
        {"NetWorkSend null", [&] { return NetWorkSend(tcp, nullptr, 4); }},
        {"NetWorkRecv -1", [&] { return NetWorkRecv(tcp, buffer, -1); }},
        {"NetWorkRecv null", [&] { return NetWorkRecv(tcp, nullptr, 4); }},
        {"PeekNetWorkData -1", [&] { return PeekNetWorkData(tcp, buffer, -1); }},
        {"PeekNetWorkData null", [&] { return PeekNetWorkData(tcp, nullptr, 4); }},
        {"NetWorkSendDatagram -1", [&] { return NetWorkSendDatagram(udp, LoopbackV4(), udpPort, buffer, -1); }},
        {"NetWorkSendDatagram null", [&] { return NetWorkSendDatagram(udp, LoopbackV4(), udpPort, nullptr, 4); }},
        {"NetWorkRecvDatagram -1", [&] { return NetWorkRecvDatagram(udp, nullptr, nullptr, buffer, -1, 0); }},
        {"NetWorkRecvDatagram null", [&] { return NetWorkRecvDatagram(udp, nullptr, nullptr, nullptr, 4, 0); }},
        // A socket without a bound port has no own port to send to.
        {"NetWorkSendDatagram port -1", [&] {
             int unbound = OpenNetWorkUDP(-1);
             int result = NetWorkSendDatagram(unbound, LoopbackV4(), -1, buffer, 4);
             DeleteNetWorkHandle(unbound);
             return result;
         }},
    };
    for (const auto& row : rows) EXPECT_EQ(row.Call(), -1) << row.Name;
    // Nothing was consumed: the 64 bytes the peer sent are all still there.
    uint8_t all[64] = {};
    EXPECT_EQ(PeekNetWorkData(tcp, all, 64), IsNetWorkRawMode() ? 64 : 0);
}

// A negative or short capacity writes no address past it; the full count still comes back.
TEST_F(NetworkMisuse, AddressListsWriteNothingPastTheirCapacity)
{
    const IPV4_ADDRESS mark = {{0xEE, 0xEE, 0xEE, 0xEE}};
    const struct {
        const char* Name;
        std::function<int(IPV4_ADDRESS* list, int capacity, int* count)> Call;
    } rows[] = {
        {"GetLocalIPv4List", [](IPV4_ADDRESS* l, int c, int* n) { return GetLocalIPv4List(l, c, n); }},
        {"LookUpHostIPv4", [](IPV4_ADDRESS* l, int c, int* n) { return LookUpHostIPv4("127.0.0.1", l, c, n); }},
        {"LookUpHostIPv4Len",
         [](IPV4_ADDRESS* l, int c, int* n) { return LookUpHostIPv4Len("127.0.0.1", 9, l, c, n); }},
    };
    for (const auto& row : rows) {
        for (int capacity : {-1, 0}) {
            IPV4_ADDRESS list[2] = {mark, mark};
            int count = -5;
            EXPECT_EQ(row.Call(list, capacity, &count), 0) << row.Name << " " << capacity;
            EXPECT_GE(count, 0) << row.Name;
            EXPECT_EQ(memcmp(list, &mark, sizeof(mark)), 0) << row.Name << " wrote past capacity " << capacity;
            // No count pointer and no list are both allowed.
            EXPECT_EQ(row.Call(nullptr, 5, nullptr), 0) << row.Name;
        }
    }
    IPV6_ADDRESS list6[1] = {};
    list6[0].ScopeId = 0xEEEEEEEE;
    int count6 = -5;
    EXPECT_EQ(GetLocalIPv6List(list6, -1, &count6), 0);
    EXPECT_GE(count6, 0);
    EXPECT_EQ(list6[0].ScopeId, 0xEEEEEEEEu);
}

} // namespace
