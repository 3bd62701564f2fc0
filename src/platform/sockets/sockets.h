// The socket subset the viewer uses, with the platform's semantics on POSIX sockets.
// Errors come back from GetLastSocketError with the platform's numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

using Socket = intptr_t;
constexpr Socket INVALID_SOCKET = -1;
constexpr int32_t SOCKET_ERROR = -1;
constexpr uint32_t INADDR_NONE = 0xFFFFFFFF;
constexpr int32_t AF_INET = 2;
constexpr int32_t SOCK_STREAM = 1;

constexpr int32_t WSAEINTR = 10004;
constexpr int32_t WSAEBADF = 10009;
constexpr int32_t WSAEACCES = 10013;
constexpr int32_t WSAEFAULT = 10014;
constexpr int32_t WSAEINVAL = 10022;
constexpr int32_t WSAEMFILE = 10024;
constexpr int32_t WSAEWOULDBLOCK = 10035;
constexpr int32_t WSAEINPROGRESS = 10036;
constexpr int32_t WSAEALREADY = 10037;
constexpr int32_t WSAENOTSOCK = 10038;
constexpr int32_t WSAEMSGSIZE = 10040;
constexpr int32_t WSAEAFNOSUPPORT = 10047;
constexpr int32_t WSAEADDRINUSE = 10048;
constexpr int32_t WSAEADDRNOTAVAIL = 10049;
constexpr int32_t WSAENETDOWN = 10050;
constexpr int32_t WSAENETUNREACH = 10051;
constexpr int32_t WSAENETRESET = 10052;
constexpr int32_t WSAECONNABORTED = 10053;
constexpr int32_t WSAECONNRESET = 10054;
constexpr int32_t WSAENOBUFS = 10055;
constexpr int32_t WSAEISCONN = 10056;
constexpr int32_t WSAENOTCONN = 10057;
constexpr int32_t WSAESHUTDOWN = 10058;
constexpr int32_t WSAETIMEDOUT = 10060;
constexpr int32_t WSAECONNREFUSED = 10061;
constexpr int32_t WSAEHOSTDOWN = 10064;
constexpr int32_t WSAEHOSTUNREACH = 10065;
constexpr int32_t WSASYSNOTREADY = 10091;
constexpr int32_t WSAHOST_NOT_FOUND = 11001;

int32_t SocketStartup(uint16_t version); // 0 on success (WSASYSNOTREADY when a test made it fail)
int32_t SocketCleanup();
int32_t GetLastSocketError();

Socket OpenTcpSocket();
int32_t SetNonBlocking(Socket s, bool on);
// setsockopt for the options the viewer sets: TCP_NODELAY at IPPROTO_TCP (small writes go out
// at once instead of waiting for the acknowledgement of earlier ones), and SO_RCVLOWAT at
// SOL_SOCKET (select reports the socket readable once that many bytes are waiting, or at its end
// or an error; a receive still takes whatever is there).
constexpr int32_t IPPROTO_TCP = 6;
constexpr int32_t TCP_NODELAY = 0x0001;
constexpr int32_t SOL_SOCKET = 0xffff;
constexpr int32_t SO_RCVLOWAT = 0x1004;
int32_t SetSocketOption(Socket s, int32_t level, int32_t name, int32_t value);
// address: IPv4 in network byte order (as ParseDottedAddress returns). A non-blocking connect
// in progress returns SOCKET_ERROR with WSAEWOULDBLOCK.
int32_t ConnectSocket(Socket s, uint32_t address, uint16_t port);
int32_t RecvSocket(Socket s, uint8_t* buffer, int32_t length); // 0: peer closed
int32_t SendSocket(Socket s, const uint8_t* data, int32_t length);
int32_t CloseSocket(Socket s);

// select over at most a few sockets: on return each set holds only its ready sockets, and the
// result is their count (0: time-out). A failed non-blocking connect is reported in the
// exception set only, never in the write set (nor the read set). timeoutMs < 0 waits without limit.
struct SocketSets {
    std::vector<Socket> read, write, except;
    bool wakeable = false; // WakeSelect may end this wait (the network worker's); others ignore it
};
int32_t SelectSockets(SocketSets& sets, int32_t timeoutMs);
bool InSet(const std::vector<Socket>& set, Socket s);
// Ends a wakeable SelectSockets that another thread is waiting in at once, as if its time-out had
// passed (with nobody waiting, the next wakeable one returns at once). Any thread may call it.
void WakeSelect();

// One address of either family, as the resolver gives it.
// (The family is an enum of our own: the system's headers define AF_INET6 as a macro.)
enum class AddressFamily { Inet, Inet6 };
struct SocketAddress {
    AddressFamily family = AddressFamily::Inet;
    uint8_t bytes[16] = {}; // IPv4 in the first 4 bytes; network byte order
    uint32_t scopeId = 0;   // IPv6 link-local: the interface
};
// A host (name, dotted IPv4, IPv6 literal, "fe80::1%eth0") resolved to its addresses of both
// families, in the resolver's order; empty (WSAHOST_NOT_FOUND) when unknown.
std::vector<SocketAddress> ResolveAddresses(const char* host);
Socket OpenTcpSocketFor(AddressFamily family);
// ConnectSocket for an address of either family.
int32_t ConnectSocketTo(Socket s, const SocketAddress& address, uint16_t port);
// The platform's error of a non-blocking connect that failed (after select reported it), or 0.
int32_t ConnectFailure(Socket s);

// Dotted IPv4 text to an address in network byte order, INADDR_NONE when it is not one.
uint32_t ParseDottedAddress(const char* text);
// Name look-up (IPv4): the addresses in network byte order; empty when the name is unknown.
std::vector<uint32_t> LookUpHost(const char* name);
int32_t GetOwnHostName(char* name, int32_t size);

// Tests: make the next SocketStartup fail.
void SocketFailStartupForTest(bool fail);

} // namespace plat
