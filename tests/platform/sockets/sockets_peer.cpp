#include "sockets_peer.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

int PeerBind(bool listening, uint16_t* port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return -1;
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    *port = ntohs(sa.sin_port);
    if (listening && listen(fd, 4) != 0) return -1;
    return fd;
}

int PeerBind6(bool listening, uint16_t* port) {
    const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_addr = in6addr_loopback;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return -1;
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    *port = ntohs(sa.sin6_port);
    if (listening && listen(fd, 4) != 0) return -1;
    return fd;
}

unsigned PeerLoopbackIndex() {
    return if_nametoindex("lo");
}

int PeerAccept(int listener) {
    return accept(listener, nullptr, nullptr);
}
void PeerClose(int fd) {
    close(fd);
}
long PeerWrite(int fd, const void* data, size_t size) {
    return write(fd, data, size);
}
long PeerRead(int fd, void* data, size_t size) {
    return read(fd, data, size);
}
uint32_t PeerNetworkOrder(uint32_t hostOrder) {
    return htonl(hostOrder);
}
long PeerPending(int fd) {
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}
int PeerReceiveMark(int fd) {
    int mark = 0;
    socklen_t len = sizeof mark;
    return getsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &mark, &len) == 0 ? mark : -1;
}
