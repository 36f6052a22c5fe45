// Fuzz target of the network data paths: a framed TCP connection whose peer
// sends the input's runs of bytes (length prefixes and chunks, whole, split or
// damaged) while the application reads, peeks, sends and clears in steps the
// input chooses, and a UDP socket that receives the input's datagrams into
// buffers of chosen sizes. The sockets are stand-ins: what arrives is the
// input, and sends take part of what they are given.
#include "HvNetwork.h"
#include "HvWindow.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace Harvo;

namespace {

constexpr uint64_t TCP_SOCKET = 7, UDP_SOCKET = 9;

// The input as a cursor.
struct FUZZ_INPUT {
    const uint8_t* Data;
    size_t Size, At;
    int Byte() { return At < Size ? Data[At++] : -1; }
    size_t Take(size_t wanted, const uint8_t** bytes)
    {
        size_t n = wanted < Size - At ? wanted : Size - At;
        *bytes = Data + At;
        At += n;
        return n;
    }
};

// What the peer has sent and the socket not yet handed over.
std::vector<uint8_t> Arrived;
int LastError = 0;
// Sends take at most this many bytes at a time.
int SendRoom = 0;

int TakeArrived(void* buffer, int length, int peek)
{
    if (Arrived.empty()) {
        LastError = NETWORK_ERROR_WOULD_BLOCK;
        return -1;
    }
    int n = length < static_cast<int>(Arrived.size()) ? length : static_cast<int>(Arrived.size());
    if (n > 0) memcpy(buffer, Arrived.data(), static_cast<size_t>(n));
    if (!peek) Arrived.erase(Arrived.begin(), Arrived.begin() + n);
    return n;
}

void Event(uint64_t socket, int event)
{
    Network_OnSocketMessage(nullptr, 0, static_cast<WPARAM>(socket), MAKELPARAM(event, 0));
}

void Check(int result, int length)
{
    if (result > length) __builtin_trap();
}

void DriveTcp(FUZZ_INPUT* in, int handle)
{
    std::vector<uint8_t> buffer;
    for (int op; (op = in->Byte()) >= 0;) {
        int size = in->Byte();
        if (size < 0) return;
        // Buffers reach past 255 bytes; an arrival is the next size bytes of the input.
        int length = size * 37 % 1031;
        buffer.assign(static_cast<size_t>(length), 0);
        const uint8_t* bytes = nullptr;
        switch (op % 8) {
        case 0:
        case 1: {
            size_t n = in->Take(static_cast<size_t>(size), &bytes);
            Arrived.insert(Arrived.end(), bytes, bytes + n);
            Event(TCP_SOCKET, NETWORK_EVENT_READ);
            break;
        }
        case 2: Check(NetWorkRecv(handle, buffer.data(), length), length); break;
        case 3: Check(PeekNetWorkData(handle, buffer.data(), length), length); break;
        case 4: GetNetWorkDataLength(handle); break;
        case 5: NetWorkRecvBufferClear(handle); break;
        case 6:
            SendRoom = length / 3;
            NetWorkSend(handle, buffer.data(), length);
            Event(TCP_SOCKET, NETWORK_EVENT_WRITE);
            GetNetWorkSendDataLength(handle);
            break;
        default: Event(TCP_SOCKET, NETWORK_EVENT_CLOSE); break;
        }
    }
}

// Datagrams of the input's lengths (five bytes a unit), each received into a
// buffer whose size (seven bytes a unit) and peek flag the input chooses.
void DriveUdp(FUZZ_INPUT* in, int handle)
{
    std::vector<uint8_t> buffer;
    for (int length; (length = in->Byte()) >= 0;) {
        int room = in->Byte();
        if (room < 0) return;
        const uint8_t* bytes = nullptr;
        size_t n = in->Take(static_cast<size_t>(length) * 5, &bytes);
        Arrived.assign(bytes, bytes + n);
        Event(UDP_SOCKET, NETWORK_EVENT_READ);
        buffer.resize(static_cast<size_t>(room & 0x7F) * 7);
        IPV4_ADDRESS from = {};
        int port = 0;
        int size = static_cast<int>(buffer.size());
        Check(NetWorkRecvDatagram(handle, &from, &port, buffer.data(), size, room >> 7), size);
    }
}

} // namespace

// ---- Stand-ins of the Windows half: one TCP and one UDP socket, no window.
namespace Harvo {

NETWORK_STATE NetworkState;
WINDOW_STATE WindowState;
void Window_WaitWhileInactive() {}

int Network_Initialize(HWND)
{
    if (Network_RegisterHandleType() < 0) return -1;
    NetworkState.Started = 1;
    return 0;
}
int Network_Terminate()
{
    NetworkState.Started = 0;
    return 0;
}
int Network_PumpSocketMessages(int) { return 0; }
int Network_LastError() { return LastError; }
uint16_t Network_PortWord(int port) { return static_cast<uint16_t>(port); }
int Network_PortFromWord(int word) { return word; }
uint64_t Network_OpenSocket(int, int udp) { return udp ? UDP_SOCKET : TCP_SOCKET; }
int Network_SelectEvents(uint64_t, int) { return 0; }
int Network_ConnectTo(uint64_t, int, const IPV4_ADDRESS*, const IPV6_ADDRESS*, int)
{
    LastError = NETWORK_ERROR_WOULD_BLOCK;
    return -1;
}
int Network_BindAny(uint64_t, int, int) { return 0; }
int Network_ListenOn(uint64_t, int) { return -1; }
uint64_t Network_AcceptFrom(uint64_t, int, IPV4_ADDRESS*, IPV6_ADDRESS*, int*) { return NETWORK_INVALID_SOCKET; }
int Network_SendBytes(uint64_t, const void*, int length)
{
    if (SendRoom == 0) {
        LastError = NETWORK_ERROR_WOULD_BLOCK;
        return -1;
    }
    return length < SendRoom ? length : SendRoom;
}
int Network_RecvBytes(uint64_t, void* buffer, int length, int peek) { return TakeArrived(buffer, length, peek); }
int Network_SendTo(uint64_t, int, const IPV4_ADDRESS*, const IPV6_ADDRESS*, int, const void*, int length)
{
    return length;
}
// A datagram longer than the buffer fills it and reports the message size error, as Winsock does.
int Network_RecvFrom(uint64_t, int, void* buffer, int length, int peek, IPV4_ADDRESS* v4, IPV6_ADDRESS*, int* port)
{
    if (Arrived.empty()) {
        LastError = NETWORK_ERROR_WOULD_BLOCK;
        return -1;
    }
    size_t whole = Arrived.size();
    int got = TakeArrived(buffer, length, 1);
    if (!peek) Arrived.clear();
    v4->Bytes[0] = 10;
    *port = 4000;
    if (static_cast<size_t>(got) < whole) {
        LastError = NETWORK_ERROR_MESSAGE_SIZE;
        return -1;
    }
    return got;
}
int Network_SetBroadcast(uint64_t, int) { return 0; }
void Network_CloseSocket(uint64_t, int) {}
int Network_LookUpIPv4(const char*, IPV4_ADDRESS*, int, int*) { return -1; }
int Network_LookUpIPv6(const char*, IPV6_ADDRESS*, int, int*) { return -1; }

} // namespace Harvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    FUZZ_INPUT in = {data, size, 1};
    Arrived.clear();
    LastError = 0;
    SendRoom = 0;
    IPV4_ADDRESS peer = {{127, 0, 0, 1}};
    if (data[0] & 1) {
        int handle = OpenNetWorkUDP(5000);
        if (handle >= 0) {
            DriveUdp(&in, handle);
            DeleteNetWorkHandle(handle);
        }
    } else {
        SetNetWorkFraming((data[0] & 2) != 0 ? 0 : 1);
        int handle = OpenNetWorkConnectionNoWait(peer, 5000);
        if (handle >= 0) {
            Event(TCP_SOCKET, NETWORK_EVENT_CONNECT);
            DriveTcp(&in, handle);
            DeleteNetWorkHandle(handle);
        }
    }
    Arrived.clear();
    return 0;
}
