// The socket subset on POSIX sockets, with the platform's error numbers and select semantics.
#include "platform/sockets/sockets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {
namespace {

thread_local int32_t lastError = 0;
std::atomic<bool> failNextStartup{false};

// Sockets whose non-blocking connect has not completed; failed ones keep their error, so that
// later selects still report them (the kernel's SO_ERROR is cleared once read).
struct PendingConnect {
    bool failed = false;
    int32_t error = 0;
};
std::mutex pendingLock;
std::map<Socket, PendingConnect> pending;

int32_t MapErrno(int e) {
    switch (e) {
    case EINTR:
        return WSAEINTR;
    case EBADF:
        return WSAENOTSOCK;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    case EAGAIN:
    case EINPROGRESS:
        return WSAEWOULDBLOCK;
    case EALREADY:
        return WSAEALREADY;
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ENETRESET:
        return WSAENETRESET;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE:
        return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ESHUTDOWN:
        return WSAESHUTDOWN;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case EHOSTDOWN:
        return WSAEHOSTDOWN;
    case EHOSTUNREACH:
        return WSAEHOSTUNREACH;
    default:
        return WSAEINVAL;
    }
}

int32_t Fail(int e) {
    lastError = MapErrno(e);
    return SOCKET_ERROR;
}

int32_t FailWith(int32_t wsaError) {
    lastError = wsaError;
    return SOCKET_ERROR;
}

// What select reports for one socket.
struct Readiness {
    bool read = false, write = false, except = false;
};

// A socket still connecting: writability means the connect finished, successfully only when
// SO_ERROR is 0. Returns the socket's readiness with a failure moved to the exception set.
Readiness ConnectOutcome(Socket s, short revents, Readiness ready) {
    std::lock_guard guard(pendingLock);
    auto it = pending.find(s);
    if (it == pending.end()) return ready;
    if (!it->second.failed) {
        if ((revents & (POLLOUT | POLLERR | POLLHUP)) == 0) return Readiness{};
        int error = 0;
        socklen_t len = sizeof error;
        if (getsockopt(int(s), SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        if (error == 0 && (revents & POLLOUT) != 0) {
            pending.erase(it); // connected: from now on an ordinary socket
            return ready;
        }
        it->second.failed = true;
        it->second.error = MapErrno(error != 0 ? error : ECONNRESET);
    }
    return Readiness{false, false, true};
}

} // namespace

int32_t SocketStartup(uint16_t) {
    if (failNextStartup.exchange(false)) return WSASYSNOTREADY;
    return 0;
}

int32_t SocketCleanup() {
    return 0;
}

int32_t GetLastSocketError() {
    return lastError;
}

void SocketFailStartupForTest(bool fail) {
    failNextStartup = fail;
}

Socket OpenTcpSocket() {
    return OpenTcpSocketFor(AddressFamily::Inet);
}

Socket OpenTcpSocketFor(AddressFamily family) {
    const int fd = socket(family == AddressFamily::Inet ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Fail(errno);
        return INVALID_SOCKET;
    }
    // A descriptor number may come back after a close that bypassed CloseSocket: no stale state.
    std::lock_guard guard(pendingLock);
    pending.erase(fd);
    return fd;
}

int32_t SetNonBlocking(Socket s, bool on) {
    const int flags = fcntl(int(s), F_GETFL);
    if (flags < 0) return Fail(errno);
    if (fcntl(int(s), F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) != 0) return Fail(errno);
    return 0;
}

int32_t SetSocketOption(Socket s, int32_t level, int32_t name, int32_t value) {
    // Linux's number for TCP_NODELAY (<netinet/tcp.h> defines it as a macro of the same name,
    // which would clash with the constant above); the platform's numbers for the socket level,
    // whose names <sys/socket.h> has taken over here with Linux's.
    constexpr int kLinuxTcpNoDelay = 1;
    constexpr int32_t kPlatformSolSocket = 0xffff, kPlatformRcvLowat = 0x1004;
    if (level == IPPROTO_TCP && name == TCP_NODELAY) {
        const int on = value ? 1 : 0;
        if (setsockopt(int(s), int(IPPROTO_TCP), kLinuxTcpNoDelay, &on, sizeof on) != 0) return Fail(errno);
        return 0;
    }
    if (level == kPlatformSolSocket && name == kPlatformRcvLowat) {
        if (value < 1) return Fail(EINVAL);
        const int bytes = value;
        if (setsockopt(int(s), SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) != 0) return Fail(errno);
        return 0;
    }
    return Fail(EINVAL);
}

int32_t ConnectSocket(Socket s, uint32_t address, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = address; // already in network byte order
    const int rc = connect(int(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    const int e = errno;
    std::lock_guard guard(pendingLock);
    if (rc == 0) {
        pending.erase(s);
        return 0;
    }
    if (e == EINPROGRESS) pending[s] = PendingConnect{};
    return Fail(e);
}

int32_t ConnectSocketTo(Socket s, const SocketAddress& address, uint16_t port) {
    if (address.family == AddressFamily::Inet) {
        uint32_t v4 = 0;
        std::memcpy(&v4, address.bytes, 4);
        return ConnectSocket(s, v4, port);
    }
    sockaddr_in6 sa{};
    sa.sin6_family = PF_INET6;
    sa.sin6_port = htons(port);
    std::memcpy(&sa.sin6_addr, address.bytes, 16);
    sa.sin6_scope_id = address.scopeId;
    const int rc = connect(int(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    const int e = errno;
    std::lock_guard guard(pendingLock);
    if (rc == 0) {
        pending.erase(s);
        return 0;
    }
    if (e == EINPROGRESS) pending[s] = PendingConnect{};
    return Fail(e);
}

int32_t ConnectFailure(Socket s) {
    std::lock_guard guard(pendingLock);
    auto it = pending.find(s);
    return it != pending.end() && it->second.failed ? it->second.error : 0;
}

int32_t RecvSocket(Socket s, uint8_t* buffer, int32_t length) {
    if (buffer == nullptr || length < 0) return FailWith(WSAEFAULT);
    ssize_t n;
    do {
        n = recv(int(s), buffer, size_t(length), 0);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? Fail(errno) : int32_t(n);
}

int32_t SendSocket(Socket s, const uint8_t* data, int32_t length) {
    if (data == nullptr || length < 0) return FailWith(WSAEFAULT);
    ssize_t n;
    do {
        n = send(int(s), data, size_t(length), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? Fail(errno) : int32_t(n);
}

int32_t CloseSocket(Socket s) {
    {
        std::lock_guard guard(pendingLock);
        pending.erase(s);
    }
    if (close(int(s)) != 0) return Fail(errno);
    return 0;
}

bool InSet(const std::vector<Socket>& set, Socket s) {
    return std::find(set.begin(), set.end(), s) != set.end();
}

namespace {
// The eventfd WakeSelect writes and every SelectSockets waits on beside its sockets.
int WakeFd() {
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}
bool DrainWake(short revents) {
    if ((revents & POLLIN) == 0) return false;
    uint64_t count = 0;
    while (read(WakeFd(), &count, sizeof count) == ssize_t(sizeof count)) {
    }
    return true;
}
} // namespace

void WakeSelect() {
    const uint64_t one = 1;
    if (WakeFd() >= 0 && write(WakeFd(), &one, sizeof one) < 0) {
        // The counter is full: a wake is pending anyway.
    }
}

int32_t SelectSockets(SocketSets& sets, int32_t timeoutMs) {
    std::vector<Socket> all;
    for (const auto* set : {&sets.read, &sets.write, &sets.except}) {
        for (Socket s : *set) {
            if (!InSet(all, s)) all.push_back(s);
        }
    }
    if (all.empty()) return FailWith(WSAEINVAL);
    std::vector<pollfd> fds;
    {
        std::lock_guard guard(pendingLock);
        for (Socket s : all) {
            pollfd p{int(s), 0, 0};
            const auto it = pending.find(s);
            if (InSet(sets.read, s)) p.events |= POLLIN;
            if (InSet(sets.write, s)) p.events |= POLLOUT;
            if (InSet(sets.except, s)) p.events |= POLLPRI;
            if (it != pending.end() && InSet(sets.except, s)) p.events |= POLLOUT; // the connect's outcome
            if (it != pending.end() && it->second.failed) timeoutMs = 0; // known failure: report at once
            fds.push_back(p);
        }
    }
    const size_t socketCount = fds.size();
    if (sets.wakeable && WakeFd() >= 0) fds.push_back(pollfd{WakeFd(), POLLIN, 0});
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    SocketSets ready;
    int32_t count = 0;
    while (true) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = deadline - std::chrono::steady_clock::now();
            wait = int(std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        }
        const int n = poll(fds.data(), fds.size(), wait);
        if (n < 0) return Fail(errno);
        if (n == 0) break; // time-out
        const bool woken = fds.size() > socketCount && DrainWake(fds[socketCount].revents);
        for (size_t i = 0; i < socketCount; ++i) {
            const short r = fds[i].revents;
            if (r == 0) continue;
            if (r & POLLNVAL) return FailWith(WSAENOTSOCK);
            const Socket s = all[i];
            Readiness state{(r & (POLLIN | POLLHUP | POLLERR)) != 0, (r & (POLLOUT | POLLERR)) != 0,
                            (r & POLLPRI) != 0};
            state = ConnectOutcome(s, r, state);
            bool reported = false;
            if (state.read && InSet(sets.read, s)) ready.read.push_back(s), ++count, reported = true;
            if (state.write && InSet(sets.write, s)) ready.write.push_back(s), ++count, reported = true;
            if (state.except && InSet(sets.except, s)) ready.except.push_back(s), ++count, reported = true;
            // A condition the caller did not ask about (a hang-up seen by a socket that is only in
            // the exception set): leave the socket out of the rest of this wait, never spin on it.
            if (!reported) fds[i].fd = -1;
        }
        if (count > 0 || woken) break; // a wake reads as the time-out
        if (std::all_of(fds.begin(), fds.end(), [](const pollfd& p) { return p.fd < 0; })) {
            if (timeoutMs < 0) {
                // Nothing can be reported any more: a wait without limit stays a wait.
                pause();
                continue;
            }
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left > std::chrono::steady_clock::duration::zero()) {
                const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
                poll(nullptr, 0, int(ms));
            }
            break;
        }
    }
    ready.wakeable = sets.wakeable;
    sets = std::move(ready);
    return count;
}

uint32_t ParseDottedAddress(const char* text) {
    if (text == nullptr) return INADDR_NONE;
    uint32_t parts[4];
    const char* p = text;
    for (int k = 0; k < 4; ++k) {
        if (k > 0 && *p++ != '.') return INADDR_NONE;
        uint32_t v = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 4) v = v * 10 + uint32_t(*p++ - '0'), ++digits;
        if (digits == 0 || digits > 3 || v > 255) return INADDR_NONE;
        parts[k] = v;
    }
    if (*p != '\0') return INADDR_NONE;
    return htonl((parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3]);
}

std::vector<uint32_t> LookUpHost(const char* name) {
    std::vector<uint32_t> out;
    if (name == nullptr || name[0] == '\0' || std::strlen(name) > 255) return out;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &result) != 0) {
        lastError = WSAHOST_NOT_FOUND;
        return out;
    }
    for (const addrinfo* a = result; a != nullptr; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
        const uint32_t address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        if (std::find(out.begin(), out.end(), address) == out.end()) out.push_back(address);
    }
    freeaddrinfo(result);
    return out;
}

std::vector<SocketAddress> ResolveAddresses(const char* host) {
    std::vector<SocketAddress> out;
    if (host == nullptr || host[0] == '\0' || std::strlen(host) > 255) {
        lastError = WSAHOST_NOT_FOUND;
        return out;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0) {
        lastError = WSAHOST_NOT_FOUND;
        return out;
    }
    for (const addrinfo* a = result; a != nullptr; a = a->ai_next) {
        SocketAddress sa;
        if (a->ai_family == PF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            sa.family = AddressFamily::Inet;
            std::memcpy(sa.bytes, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, 4);
        } else if (a->ai_family == PF_INET6 && a->ai_addrlen >= sizeof(sockaddr_in6)) {
            const sockaddr_in6* v6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
            sa.family = AddressFamily::Inet6;
            std::memcpy(sa.bytes, &v6->sin6_addr, 16);
            sa.scopeId = v6->sin6_scope_id;
        } else {
            continue;
        }
        bool seen = false;
        for (const SocketAddress& o : out)
            seen = seen || (o.family == sa.family && o.scopeId == sa.scopeId &&
                            std::memcmp(o.bytes, sa.bytes, sizeof sa.bytes) == 0);
        if (!seen) out.push_back(sa);
    }
    freeaddrinfo(result);
    if (out.empty()) lastError = WSAHOST_NOT_FOUND;
    return out;
}

int32_t GetOwnHostName(char* name, int32_t size) {
    if (name == nullptr || size <= 0) return FailWith(WSAEFAULT);
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return Fail(errno);
    const size_t len = std::strlen(buffer);
    if (len + 1 > size_t(size)) return FailWith(WSAEFAULT);
    std::memcpy(name, buffer, len + 1);
    return 0;
}

} // namespace plat
