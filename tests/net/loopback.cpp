// Loopback listeners for the session tests (POSIX calls kept apart from the platform's names).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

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

int Listener::Accept() {
    return ::accept(fd, nullptr, nullptr);
}

uint16_t ClosedPort() {
    Listener l;
    return l.port; // closed when l goes
}

} // namespace nettest
