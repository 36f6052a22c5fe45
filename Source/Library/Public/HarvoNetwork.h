// Public functions: networking. TCP connections (raw bytes, or chunks framed
// by a 32-bit little-endian length), one listening socket, UDP sockets and
// address look-ups, each connection or socket an integer handle. The network
// starts on first use; ports are host-order integers, -1 meaning 10001 for
// TCP and "not bound" / "the handle's own port" for UDP.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Harvo {

// The four numbers of the dotted form, in order.
struct IPV4_ADDRESS {
    unsigned char Bytes[4];
};

// The eight address words as a socket address holds them (network order),
// then the scope id.
struct IPV6_ADDRESS {
    unsigned short Words[8];
    uint32_t ScopeId;
};

// ---- Start-up and addresses.
int GetNetWorkLastError();
// Copy at most capacity addresses; count receives the full number. 0, or -1 while shutting down.
int GetLocalIPv4List(IPV4_ADDRESS* addresses, int capacity, int* count);
int GetLocalIPv6List(IPV6_ADDRESS* addresses, int capacity, int* count);
// 0, -1 when the name is not found, -2 when it has no address of the family.
int LookUpHostIPv4(const char* name, IPV4_ADDRESS* addresses, int capacity, int* count);
int LookUpHostIPv4Len(const char* name, size_t length, IPV4_ADDRESS* addresses, int capacity, int* count);
int LookUpHostIPv6(const char* name, IPV6_ADDRESS* addresses, int capacity, int* count);
int LookUpHostIPv6Len(const char* name, size_t length, IPV6_ADDRESS* addresses, int capacity, int* count);

// ---- TCP connections; a handle, or -1.
int OpenNetWorkConnection(IPV4_ADDRESS address, int port);
int OpenNetWorkConnectionNoWait(IPV4_ADDRESS address, int port);
int OpenNetWorkConnection_IPv6(IPV6_ADDRESS address, int port);
int OpenNetWorkConnectionNoWait_IPv6(IPV6_ADDRESS address, int port);
// 0, or -1 (also while a listening socket exists).
int StartNetWorkListen(int port);
int StartNetWorkListen_IPv6(int port);
int StopNetWorkListen();
// Each accepted connection once, newest first; -1 when none.
int TakeNewNetWorkHandle();
// Each ended connection once; -1 when none.
int TakeLostNetWorkHandle();
// 1 connected, 0 not (asking reports a loss), -1 for a bad handle.
int GetNetWorkAcceptState(int handle);
int GetNetWorkPeerIPv4(int handle, IPV4_ADDRESS* address);
int GetNetWorkPeerIPv6(int handle, IPV6_ADDRESS* address);
int CloseNetWorkHandle(int handle);
int DeleteNetWorkHandle(int handle);
int SetNetWorkConnectTimeout(int milliseconds);
int SetNetWorkAutoCloseLost(int flag);
// 1 frames the data of connections made afterwards, 0 sends raw bytes.
int SetNetWorkFraming(int flag);
int EnableNetWorkFraming(int flag);
int GetNetWorkKeepLost();
int GetNetWorkRawMode();
int IsNetWorkRawMode();

// ---- TCP data. Framed: send queues (0), receive takes exactly length bytes (0) or fails (-1).
// Raw: the byte counts of the socket calls.
int NetWorkSend(int handle, const void* data, int length);
int NetWorkRecv(int handle, void* buffer, int length);
int PeekNetWorkData(int handle, void* buffer, int length);
int GetNetWorkDataLength(int handle);
int GetNetWorkSendDataLength(int handle);
int NetWorkRecvBufferClear(int handle);

// ---- UDP. Send and receive: bytes, -2 too large, -3 would block, -4 send error, -1 otherwise.
int OpenNetWorkUDP(int port);
int OpenNetWorkUDP_IPv6(int port);
int NetWorkSendDatagram(int handle, IPV4_ADDRESS address, int port, const void* data, int length);
int NetWorkSendDatagram_IPv6(int handle, IPV6_ADDRESS address, int port, const void* data, int length);
int NetWorkRecvDatagram(int handle, IPV4_ADDRESS* address, int* port, void* buffer, int length, int peek);
int NetWorkRecvDatagram_IPv6(int handle, IPV6_ADDRESS* address, int* port, void* buffer, int length, int peek);
int CheckDatagramArrived(int handle);
int CheckDatagramSendable(int handle);

} // namespace Harvo
