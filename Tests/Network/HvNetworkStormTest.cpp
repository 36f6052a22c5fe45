// Many connections at once: seeded garbage from 200 peers into a framed
// listener, 200 peers ending with a reset, and 256 peers whose framed
// messages are echoed together; handles and memory come back.
#include "HvNetworkTestPeer.h"

#include "HvHandle.h"
#include "HvMemory.h"
#include "HvNetwork.h"

#include <algorithm>
#include <set>

using namespace Harvo;
using namespace HarvoTest;

namespace {

constexpr int STORM_PEERS = 200;
// Peers connect in groups no larger than the listening socket's backlog.
constexpr int STORM_GROUP = 4;

class Storm : public NetworkLibrary {
protected:
    void Listen()
    {
        Port = FreePort(false);
        ASSERT_EQ(0, StartNetWorkListen(Port));
    }
    // Connects a group of peers and takes their accepted handles.
    void ConnectGroup(std::vector<RawSocket>* peers, std::vector<int>* accepted)
    {
        size_t first = accepted->size();
        for (int i = 0; i < STORM_GROUP; i++) {
            peers->push_back(RawSocket::Connect(false, Port));
            ASSERT_TRUE(peers->back().Valid());
        }
        ASSERT_TRUE(WaitUntil([&] {
            int handle = TakeNewNetWorkHandle();
            if (handle >= 0) accepted->push_back(handle);
            return accepted->size() == first + STORM_GROUP;
        }));
    }
    // Reports every loss until only the listening handle is left; names the
    // states of the handles that stay.
    bool DrainToListener(std::set<int>* lost)
    {
        bool drained = WaitUntil([&] {
            for (int handle; (handle = TakeLostNetWorkHandle()) >= 0;) {
                EXPECT_TRUE(lost->insert(handle).second) << "lost twice";
            }
            return Handle_GetCount(HANDLE_TYPE_NETWORK) == 1;
        });
        const HANDLE_TYPE_RECORD& type = HandleTypes[HANDLE_TYPE_NETWORK];
        for (HANDLE_LIST_NODE* node = type.ListHead.Next; !drained && node->Next != nullptr; node = node->Next) {
            const NETWORK_HANDLE_RECORD* r = static_cast<const NETWORK_HANDLE_RECORD*>(node->Data);
            ADD_FAILURE() << "left: valid " << r->IsValid << " error " << r->IsError << " connected "
                          << r->IsConnected << " reported " << r->LossReported << " remaining " << r->RecvRemaining
                          << " ended " << r->RecvEnded;
        }
        return drained;
    }
    int Port = 0;
};

// Garbage claims any length; no block grows past what arrived, every handle
// goes away, and the listener still accepts afterwards.
TEST_F(Storm, GarbageFromManyPeers)
{
    Listen();
    uint64_t start = MemoryState.AllocatedBytes, peak = start;
    for (int group = 0; group < STORM_PEERS / STORM_GROUP; group++) {
        std::vector<RawSocket> peers;
        std::vector<int> accepted;
        ConnectGroup(&peers, &accepted);
        for (size_t i = 0; i < peers.size(); i++) {
            EXPECT_TRUE(peers[i].SendAll(Pattern(64 + group, uint32_t(group * STORM_GROUP + i))));
        }
        for (int pass = 0; pass < 10; pass++) {
            DispatchWindowMessages();
            peak = std::max(peak, MemoryState.AllocatedBytes);
        }
        for (RawSocket& peer : peers) peer.Close();
        std::set<int> lost;
        ASSERT_TRUE(DrainToListener(&lost)) << "group " << group;
        peak = std::max(peak, MemoryState.AllocatedBytes);
    }
    EXPECT_LT(peak - start, uint64_t(STORM_GROUP) * (NETWORK_RECV_STEP + 4096) + (1 << 20));
    RawSocket last = RawSocket::Connect(false, Port);
    ASSERT_TRUE(last.Valid());
    EXPECT_TRUE(WaitUntil([] { return TakeNewNetWorkHandle() >= 0; }));
}

// Peers that reset their connections are each reported lost exactly once.
TEST_F(Storm, ResetPeersAreLostOnce)
{
    Listen();
    std::vector<RawSocket> peers;
    std::vector<int> accepted;
    for (int group = 0; group < STORM_PEERS / STORM_GROUP; group++) {
        ConnectGroup(&peers, &accepted);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(STORM_PEERS + 1, Handle_GetCount(HANDLE_TYPE_NETWORK));
    for (RawSocket& peer : peers) peer.Reset();
    std::set<int> lost;
    ASSERT_TRUE(DrainToListener(&lost));
    EXPECT_EQ(std::set<int>(accepted.begin(), accepted.end()), lost);
}

// 256 peers send a framed message each, all in flight together; the
// accepted handles echo them back whole.
TEST_F(Storm, ManyConnectionsEcho)
{
    constexpr int COUNT = 256;
    constexpr int LENGTH = 3000;
    Listen();
    std::vector<RawSocket> peers;
    std::vector<int> accepted;
    for (int group = 0; group < COUNT / STORM_GROUP; group++) {
        ConnectGroup(&peers, &accepted);
        if (HasFatalFailure()) return;
    }
    for (int i = 0; i < COUNT; i++) ASSERT_TRUE(peers[i].SendChunk(Pattern(LENGTH, uint32_t(i))));
    std::vector<uint8_t> buffer(LENGTH);
    std::vector<bool> echoed(COUNT);
    int done = 0;
    EXPECT_TRUE(WaitUntil([&] {
        for (int i = 0; i < COUNT; i++) {
            if (echoed[i] || GetNetWorkDataLength(accepted[i]) != LENGTH) continue;
            EXPECT_EQ(0, NetWorkRecv(accepted[i], buffer.data(), LENGTH));
            EXPECT_EQ(0, NetWorkSend(accepted[i], buffer.data(), LENGTH));
            echoed[i] = true;
            done++;
        }
        return done == COUNT;
    }));
    std::vector<uint8_t> chunk;
    for (int i = 0; i < COUNT; i++) {
        ASSERT_TRUE(peers[i].RecvChunk(&chunk)) << i;
        EXPECT_TRUE(chunk == Pattern(LENGTH, uint32_t(i))) << i;
    }
    for (RawSocket& peer : peers) peer.Close();
    std::set<int> lost;
    EXPECT_TRUE(DrainToListener(&lost));
    EXPECT_EQ(std::set<int>(accepted.begin(), accepted.end()), lost);
    EXPECT_EQ(0, StopNetWorkListen());
    EXPECT_EQ(0, Handle_GetCount(HANDLE_TYPE_NETWORK));
}

} // namespace
