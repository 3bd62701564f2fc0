// Loopback listeners for the session tests (POSIX calls kept apart from the platform's names).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace nettest {

struct Listener {
    int fd = -1;
    uint16_t port = 0;
    Listener();
    ~Listener();
    int Accept();
};

Listener::Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
}

Listener::~Listener() {
    if (fd >= 0) ::close(fd);
}

long Pending(int fd) {
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

int ReceiveMark(int fd) {
    int mark = 0;
    socklen_t len = sizeof mark;
    return ::getsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &mark, &len) == 0 ? mark : -1;
}

int Listener::Accept() {
    return ::accept(fd, nullptr, nullptr);
}

struct ServerTurn {
    std::vector<uint8_t> send;
    size_t expect = 0;
};

namespace {

// Reads exactly n bytes, giving up after 10 s without any.
bool ReadExactly(int fd, size_t n, std::vector<uint8_t>& out) {
    uint8_t buf[4096];
    while (n > 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) return false;
        ssize_t got = ::read(fd, buf, n < sizeof buf ? n : sizeof buf);
        if (got <= 0) return false;
        out.insert(out.end(), buf, buf + got);
        n -= size_t(got);
    }
    return true;
}

} // namespace

std::thread PlayServer(Listener& listener, std::vector<ServerTurn> turns, std::vector<uint8_t>* received) {
    return std::thread([&listener, turns, received] {
        pollfd p{listener.fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) return;
        int fd = listener.Accept();
        if (fd < 0) return;
        for (const ServerTurn& t : turns) {
            if (!t.send.empty() && ::write(fd, t.send.data(), t.send.size()) != ssize_t(t.send.size())) break;
            if (!ReadExactly(fd, t.expect, *received)) break;
        }
        ::close(fd);
    });
}

uint16_t ClosedPort() {
    Listener l;
    return l.port; // closed when l goes
}

} // namespace nettest
