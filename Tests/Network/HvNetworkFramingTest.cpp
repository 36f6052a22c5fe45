// TCP data against a plain WinSock peer: the framing's length prefixes and
// chunks in both directions, peeking, sends queued while the socket would
// block, raw mode, queued sends above the size of a request block, clearing
// the receive buffer mid-chunk, damaged lengths from the peer, and deleting
// a handle with a queued receive.
#include "HvNetworkTestPeer.h"
#include "HvWinAPI.h"

#include "HvHandle.h"
#include "HvMemory.h"
#include "HvNetwork.h"
#include "HvSystem.h"

#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// A library connection to a plain peer that accepted it.
class Framing : public NetworkLibrary {
protected:
    void Connect()
    {
        int port = FreePort(false);
        RawSocket listener = RawSocket::Listen(false, port);
        ASSERT_TRUE(listener.Valid());
        Handle = OpenNetWorkConnection(LoopbackV4(), port);
        ASSERT_GE(Handle, 0);
        Peer = listener.Accept();
        ASSERT_TRUE(Peer.Valid());
    }
    // Waits until the handle reports this many readable bytes.
    bool Readable(int length)
    {
        return WaitUntil([&] { return GetNetWorkDataLength(Handle) == length; });
    }
    int Handle = -1;
    RawSocket Peer;
};

// A prefix that arrives a byte at a time is not taken before it is whole, and
// a chunk is readable only once all of it is there.
TEST_F(Framing, PrefixAndChunkArriveInPieces)
{
    Connect();
    std::vector<uint8_t> data = Pattern(300, 1);
    const uint8_t prefix[4] = {44, 1, 0, 0};
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(Peer.SendAll(&prefix[i], 1));
        for (int pass = 0; pass < 5; pass++) DispatchWindowMessages();
        EXPECT_EQ(0, GetNetWorkDataLength(Handle));
        EXPECT_EQ(0, Network_GetRecord(Handle)->RecvRemaining) << "prefix taken early";
    }
    ASSERT_TRUE(Peer.SendAll(&prefix[3], 1));
    EXPECT_TRUE(WaitUntil([&] { return Network_GetRecord(Handle)->RecvRemaining == 300; }));
    ASSERT_TRUE(Peer.SendAll(data.data(), 100));
    EXPECT_TRUE(WaitUntil([&] { return RingBuffer_GetDataLength(&Network_GetRecord(Handle)->RecvBuffer) == 100; }));
    EXPECT_EQ(0, GetNetWorkDataLength(Handle));
    ASSERT_TRUE(Peer.SendAll(data.data() + 100, 200));
    ASSERT_TRUE(Readable(300));
    std::vector<uint8_t> read(300);
    EXPECT_EQ(0, NetWorkRecv(Handle, read.data(), 300));
    EXPECT_EQ(data, read);
    EXPECT_EQ(0, GetNetWorkDataLength(Handle));
    EXPECT_EQ(-1, NetWorkRecv(Handle, read.data(), 1));
    EXPECT_EQ(0, NetWorkRecv(Handle, read.data(), 0));
}

// Two chunks in one TCP send are both taken; peeking twice gives the same
// bytes and consumes nothing; the library's two sends on a writable socket
// go out as two chunks.
TEST_F(Framing, ChunksInBothDirections)
{
    Connect();
    std::vector<uint8_t> ten = Pattern(10, 2), twenty = Pattern(20, 3);
    std::vector<uint8_t> both = {10, 0, 0, 0};
    both.insert(both.end(), ten.begin(), ten.end());
    both.insert(both.end(), {20, 0, 0, 0});
    both.insert(both.end(), twenty.begin(), twenty.end());
    ASSERT_TRUE(Peer.SendAll(both));
    ASSERT_TRUE(Readable(30));
    std::vector<uint8_t> first(30), second(30);
    EXPECT_EQ(0, PeekNetWorkData(Handle, first.data(), 30));
    EXPECT_EQ(0, PeekNetWorkData(Handle, second.data(), 30));
    EXPECT_EQ(first, second);
    EXPECT_EQ(30, GetNetWorkDataLength(Handle));
    std::vector<uint8_t> read(30);
    EXPECT_EQ(0, NetWorkRecv(Handle, read.data(), 30));
    EXPECT_EQ(first, read);
    EXPECT_EQ(0, memcmp(read.data(), ten.data(), 10));
    EXPECT_EQ(0, memcmp(read.data() + 10, twenty.data(), 20));

    EXPECT_EQ(0, NetWorkSend(Handle, ten.data(), 10));
    EXPECT_EQ(0, NetWorkSend(Handle, twenty.data(), 20));
    std::vector<uint8_t> chunk;
    ASSERT_TRUE(Peer.RecvChunk(&chunk));
    EXPECT_EQ(ten, chunk);
    ASSERT_TRUE(Peer.RecvChunk(&chunk));
    EXPECT_EQ(twenty, chunk);
    EXPECT_EQ(0, GetNetWorkSendDataLength(Handle));
}

// Sends queued while the socket would block go out as one chunk once it
// can: a chunk's length is fixed only when its prefix starts to go out.
TEST_F(Framing, SendsQueuedWhileTheSocketWouldBlockGoAsOneChunk)
{
    Connect();
    // The socket's writes are refused as a full socket refuses them.
    static decltype(WinAPI.send) real;
    real = WinAPI.send;
    WinAPI.send = [](SOCKET, const char*, int, int) -> int {
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    };
    std::vector<uint8_t> ten = Pattern(10, 4), twenty = Pattern(20, 5);
    EXPECT_EQ(0, NetWorkSend(Handle, ten.data(), 10));
    EXPECT_EQ(0, NetWorkSend(Handle, twenty.data(), 20));
    EXPECT_EQ(30, GetNetWorkSendDataLength(Handle));
    WinAPI.send = real;
    EXPECT_TRUE(WaitUntil([&] {
        GetNetWorkDataLength(Handle);
        return GetNetWorkSendDataLength(Handle) == 0;
    }));
    std::vector<uint8_t> chunk, both = ten;
    both.insert(both.end(), twenty.begin(), twenty.end());
    ASSERT_TRUE(Peer.RecvChunk(&chunk));
    EXPECT_EQ(both, chunk);
}

// A socket that takes 1 byte of a length prefix and then would block gets the
// other 3 prefix bytes before any data once it can write again.
TEST_F(Framing, APartlySentPrefixIsFinishedFirst)
{
    Connect();
    static decltype(WinAPI.send) real;
    static std::vector<int> asked;
    real = WinAPI.send;
    asked.clear();
    WinAPI.send = [](SOCKET socket, const char* data, int length, int flags) -> int {
        asked.push_back(length);
        if (asked.size() == 1) return real(socket, data, 1, flags);
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    };
    std::vector<uint8_t> data = Pattern(40, 6);
    EXPECT_EQ(0, NetWorkSend(Handle, data.data(), 40));
    WinAPI.send = real;
    ASSERT_GE(asked.size(), 1u);
    EXPECT_EQ(asked[0], 4);
    for (size_t i = 1; i < asked.size(); i++) EXPECT_EQ(asked[i], 3) << "the prefix's rest comes first";
    EXPECT_TRUE(WaitUntil([&] {
        GetNetWorkDataLength(Handle);
        return GetNetWorkSendDataLength(Handle) == 0;
    }));
    std::vector<uint8_t> chunk;
    ASSERT_TRUE(Peer.RecvChunk(&chunk));
    EXPECT_EQ(data, chunk);
}

// Raw mode passes bytes unchanged both ways and reports waiting bytes as 1.
TEST_F(Framing, RawModeLeavesBytesAlone)
{
    EXPECT_EQ(0, SetNetWorkFraming(0));
    Connect();
    EXPECT_EQ(-1, GetNetWorkDataLength(Handle));
    std::vector<uint8_t> data = Pattern(50, 4);
    EXPECT_EQ(50, NetWorkSend(Handle, data.data(), 50));
    std::vector<uint8_t> got(50);
    ASSERT_TRUE(Peer.RecvAll(got.data(), 50));
    EXPECT_EQ(data, got);
    ASSERT_TRUE(Peer.SendAll(data));
    ASSERT_TRUE(Readable(1));
    EXPECT_EQ(0, GetNetWorkSendDataLength(Handle));
    std::vector<uint8_t> read(64);
    int total = 0;
    EXPECT_TRUE(WaitUntil([&] {
        int n = NetWorkRecv(Handle, read.data() + total, 64 - total);
        if (n > 0) total += n;
        return total >= 50;
    }));
    read.resize(50);
    EXPECT_EQ(data, read);
    EXPECT_EQ(0, NetWorkRecvBufferClear(Handle));
}

// Queued sends, one above the request block's size and one of 1 MiB, arrive
// whole and in order; the heap copies are freed (checked by the fixture).
TEST_F(Framing, QueuedLargeSendsArriveWhole)
{
    Connect();
    std::vector<uint8_t> small = Pattern(70000, 5), large = Pattern(1 << 20, 6);
    System_SetAsyncLoadFlag(1);
    EXPECT_EQ(0, NetWorkSend(Handle, small.data(), int(small.size())));
    EXPECT_EQ(0, NetWorkSend(Handle, large.data(), int(large.size())));
    System_SetAsyncLoadFlag(0);
    std::vector<uint8_t> expected = small;
    expected.insert(expected.end(), large.begin(), large.end());
    std::vector<uint8_t> received, chunk;
    while (received.size() < expected.size()) {
        ASSERT_TRUE(Peer.RecvChunk(&chunk)) << received.size();
        received.insert(received.end(), chunk.begin(), chunk.end());
    }
    EXPECT_TRUE(received == expected);
    EXPECT_TRUE(WaitUntil([&] { return Handle_IsAsyncLoading(Handle) == 0; }));
    EXPECT_EQ(nullptr, Network_GetRecord(Handle)->QueuedCopies);
}

// Clearing the buffer while a chunk arrives drops the rest of that chunk, and
// the chunk after it is read intact.
TEST_F(Framing, ClearMidChunkKeepsNextChunk)
{
    Connect();
    std::vector<uint8_t> big = Pattern(1000, 7), next = Pattern(20, 8);
    ASSERT_TRUE(Peer.SendAll(std::vector<uint8_t>{0xE8, 0x03, 0, 0}));
    ASSERT_TRUE(Peer.SendAll(big.data(), 500));
    ASSERT_TRUE(WaitUntil([&] { return Network_GetRecord(Handle)->RecvRemaining == 500; }));
    EXPECT_EQ(0, NetWorkRecvBufferClear(Handle));
    EXPECT_EQ(0, GetNetWorkDataLength(Handle));
    ASSERT_TRUE(Peer.SendAll(big.data() + 500, 500));
    ASSERT_TRUE(Peer.SendChunk(next));
    ASSERT_TRUE(Readable(20));
    std::vector<uint8_t> read(20);
    EXPECT_EQ(0, NetWorkRecv(Handle, read.data(), 20));
    EXPECT_EQ(next, read);
}

// A length above the cap or negative fails the handle with no block of that
// size; the next message pass deletes it.
TEST_F(Framing, DamagedLengthFailsTheHandle)
{
    const uint32_t lengths[] = {uint32_t(NETWORK_MAX_CHUNK_BYTES) + 1, 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t length : lengths) {
        SCOPED_TRACE(length);
        Connect();
        uint64_t before = MemoryState.AllocatedBytes;
        uint8_t prefix[8] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24),
                             1, 2, 3, 4};
        ASSERT_TRUE(Peer.SendAll(prefix, sizeof(prefix)));
        EXPECT_TRUE(WaitUntil([&] { return Network_GetRecord(Handle) == nullptr; }));
        EXPECT_LT(MemoryState.AllocatedBytes, before + NETWORK_RECV_STEP);
        EXPECT_EQ(-1, GetNetWorkAcceptState(Handle));
        Peer.Close();
    }
}

// A large claimed length grows the buffer only as its bytes arrive.
TEST_F(Framing, BufferGrowsWithArrivingBytes)
{
    Connect();
    ASSERT_TRUE(Peer.SendAll(std::vector<uint8_t>{0, 0, 0, 0x08}));
    std::vector<uint8_t> some = Pattern(1000, 9);
    ASSERT_TRUE(Peer.SendAll(some));
    ASSERT_TRUE(WaitUntil([&] { return Network_GetRecord(Handle)->RecvRemaining == (0x08 << 24) - 1000; }));
    EXPECT_LE(Network_GetRecord(Handle)->RecvBuffer.Capacity, 2 * NETWORK_RECV_STEP);
    EXPECT_EQ(0, GetNetWorkDataLength(Handle));
    // A peer gone mid-chunk does not hold the close sequence up.
    Peer.Close();
    DWORD start = GetTickCount();
    EXPECT_EQ(0, DeleteNetWorkHandle(Handle));
    EXPECT_LT(GetTickCount() - start, DWORD(NETWORK_FLUSH_MILLISECONDS));
}

// Deleting a handle whose queued receive waits returns within the watchdog time.
TEST_F(Framing, DeleteWithQueuedReceive)
{
    Connect();
    char buffer[16];
    System_SetAsyncLoadFlag(1);
    EXPECT_EQ(0, NetWorkRecv(Handle, buffer, sizeof(buffer)));
    System_SetAsyncLoadFlag(0);
    DWORD start = GetTickCount();
    EXPECT_EQ(0, DeleteNetWorkHandle(Handle));
    EXPECT_LT(GetTickCount() - start, NETWORK_WATCHDOG_MS);
    EXPECT_EQ(nullptr, Network_GetRecord(Handle));
}

} // namespace
