// A slow link between a viewer and a server on 127.0.0.1, for bench/slowlink: every connection
// made to LISTEN_PORT is relayed to TARGET_PORT. The server-to-viewer direction goes through a
// token bucket of RATE bits a second (one packet deep: each packet of at most 1448 bytes leaves
// when the previous one has been sent at that rate, and bytes read while a packet still waits
// for the link join it, so the link carries full packets as a real one does; data held back while the bucket
// was full goes on from where the link got to even when the relay wakes late, by up to 20 ms, so a loaded
// machine does not slow the link) and arrives DELAY_MS after it left; the
// viewer-to-server direction is delayed the same, not limited. At most 16 KiB wait for the
// bucket: beyond that the relay stops reading and, with its small receive buffer, the server's
// writes block as they would on the real link.
//
//   slowlink_relay LISTEN_PORT TARGET_PORT RATE_BITS_PER_S DELAY_MS    (rate 0: not limited)
//
// Prints "ready" once listening. On SIGUSR1 prints one line per connection:
//   conn N down BYTES up BYTES requests R continuous C
// (bytes carried to the viewer and to the server so far, FramebufferUpdateRequests the viewer
// sent, found by parsing its messages, and whether it enabled continuous updates, when a server
// may send updates without being asked). Stops on SIGTERM.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

constexpr size_t kPacket = 1448;       // bytes per packet, a TCP segment on Ethernet
constexpr size_t kBucketQueue = 16384; // bytes that may wait for the bucket
constexpr int kSocketBuffer = 16384;   // SO_RCVBUF / SO_SNDBUF of the relay's sockets
constexpr double kLateCredit = 0.02;   // seconds of the relay's own lateness made up for

volatile sig_atomic_t ReportWanted = 0;
volatile sig_atomic_t StopWanted = 0;

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Packet {
    double due; // when its last byte reaches the far side
    std::vector<uint8_t> bytes;
    size_t written = 0;
    double start = 0; // when the link starts sending it (rate limited)
};

// One direction of one connection.
struct Direction {
    int from = -1, to = -1;
    double rate = 0;       // bits a second; 0: not limited
    double delay = 0;      // seconds
    double linkFree = 0;   // when the bucket has sent everything read so far
    bool heldBack = false; // the last read took all the bucket allowed: more was waiting
    std::deque<Packet> packets;
    bool readEnded = false, writeShut = false;
    uint64_t carried = 0;

    // Backlog waiting for the bucket, in seconds of the link.
    double Backlog(double now) const { return std::max(0.0, linkFree - now); }
    bool MayRead(double now) const {
        return !readEnded && (rate <= 0 || Backlog(now) < double(kBucketQueue) * 8 / rate);
    }
    // When reading may start again (rate limited and the bucket's queue full).
    double ReadableAt() const { return linkFree - double(kBucketQueue) * 8 / rate; }
};

// What the viewer sends, parsed far enough to count its update requests.
struct ClientParser {
    std::vector<uint8_t> pending;
    int stage = 0; // 0 version, 1 security type, 2 VNC auth response, 3 ClientInit, 4 messages
    bool lost = false, continuous = false;
    uint64_t requests = 0;

    // Length of the message at the front of pending, 0 when more bytes are needed first, -1 for
    // one the parser does not know (it stops counting).
    long Length() const {
        const size_t n = pending.size();
        const uint8_t* p = pending.data();
        switch (stage) {
        case 0:
            return n >= 12 ? 12 : 0;
        case 1:
        case 3:
            return n >= 1 ? 1 : 0;
        case 2:
            return n >= 16 ? 16 : 0;
        default:
            break;
        }
        if (n < 1) return 0;
        switch (p[0]) {
        case 0:
            return n >= 20 ? 20 : 0;
        case 2:
            return n >= 4 ? long(4 + 4 * (p[2] << 8 | p[3])) : 0;
        case 3:
            return n >= 10 ? 10 : 0;
        case 4:
            return n >= 8 ? 8 : 0;
        case 5:
            return n >= 6 ? 6 : 0;
        case 6: {
            if (n < 8) return 0;
            int32_t len = int32_t(uint32_t(p[4]) << 24 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 8 | p[7]);
            if (len == INT32_MIN) return -1;
            return long(8) + (len < 0 ? -long(len) : long(len));
        }
        case 150:
            return n >= 10 ? 10 : 0;
        case 248:
            return n >= 9 ? long(9 + p[8]) : 0;
        case 251:
            return n >= 8 ? long(8 + 16 * p[6]) : 0;
        default:
            return -1;
        }
    }

    void Feed(const uint8_t* data, size_t n) {
        if (lost) return;
        pending.insert(pending.end(), data, data + n);
        for (;;) {
            const long len = Length();
            if (len < 0) {
                lost = true;
                pending.clear();
                return;
            }
            if (len == 0 || pending.size() < size_t(len)) return;
            Take(size_t(len));
            pending.erase(pending.begin(), pending.begin() + len);
        }
    }

    void Take(size_t len) {
        const uint8_t* p = pending.data();
        switch (stage) {
        case 0:
            // "RFB 003.00X\n": from 3.7 on the viewer chooses the security type.
            stage = (p[10] >= '7' || p[6] > '3') ? 1 : 3;
            return;
        case 1:
            stage = p[0] == 2 ? 2 : 3;
            return;
        case 2:
            stage = 3;
            return;
        case 3:
            stage = 4;
            return;
        default:
            break;
        }
        if (p[0] == 3) requests++;
        if (p[0] == 150 && len >= 2 && p[1]) continuous = true;
    }
};

struct Connection {
    int id = 0;
    int viewer = -1, server = -1;
    Direction down, up; // server to viewer, viewer to server
    ClientParser parser;
    bool done = false;
};

void SetBuffers(int fd) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int ConnectTarget(int port) {
    // Connected before the first byte is relayed (at once on loopback), then non-blocking.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    SetBuffers(fd);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Reads what the direction may take now and queues it as packets with their times.
void ReadSide(Direction& d, double now, ClientParser* parser) {
    uint8_t buffer[kBucketQueue];
    size_t room = sizeof buffer;
    if (d.rate > 0) {
        const double backlogBytes = d.Backlog(now) * d.rate / 8;
        room = size_t(std::max(0.0, double(kBucketQueue) - backlogBytes));
        room = std::max<size_t>(room, 1);
    }
    room = std::min(room, sizeof buffer);
    const ssize_t n = recv(d.from, buffer, room, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        d.readEnded = true;
        return;
    }
    const bool waited = d.heldBack;
    d.heldBack = n > 0 && size_t(n) == room && d.rate > 0;
    if (n < 0) return;
    if (parser) parser->Feed(buffer, size_t(n));
    // Data that waited in the socket while the bucket was full goes on from where the link got
    // to, even when this process was woken late (a loaded machine): up to kLateCredit late, the
    // link loses no time to the relay's own scheduling.
    double start = std::max(now, d.linkFree);
    if (waited) start = std::max(d.linkFree, now - kLateCredit);
    size_t at = 0;
    // A packet still queued for the link takes the new bytes first, up to a full packet: a real
    // sender with data waiting sends full segments, whatever the sizes of the writes were.
    if (d.rate > 0 && !d.packets.empty()) {
        Packet& last = d.packets.back();
        if (last.start > now && last.bytes.size() < kPacket) {
            const size_t len = std::min(kPacket - last.bytes.size(), size_t(n));
            last.bytes.insert(last.bytes.end(), buffer, buffer + len);
            const double more = double(len) * 8 / d.rate;
            last.due += more;
            d.linkFree += more;
            start = std::max(start, d.linkFree);
            at = len;
        }
    }
    for (; at < size_t(n); at += kPacket) {
        const size_t len = std::min(kPacket, size_t(n) - at);
        double sent = now;
        const double begins = start;
        if (d.rate > 0) {
            sent = start + double(len) * 8 / d.rate;
            start = d.linkFree = sent;
        }
        d.packets.push_back(
            {sent + d.delay, std::vector<uint8_t>(buffer + at, buffer + at + len), 0, begins});
    }
}

// Writes the packets that are due; false when the far side is gone.
bool WriteSide(Direction& d, double now) {
    while (!d.packets.empty() && d.packets.front().due <= now) {
        Packet& p = d.packets.front();
        const ssize_t n = send(d.to, p.bytes.data() + p.written, p.bytes.size() - p.written, MSG_NOSIGNAL);
        if (n < 0) return errno == EAGAIN || errno == EINTR;
        p.written += size_t(n);
        d.carried += uint64_t(n);
        if (p.written < p.bytes.size()) return true;
        d.packets.pop_front();
    }
    if (d.readEnded && d.packets.empty() && !d.writeShut) {
        shutdown(d.to, SHUT_WR);
        d.writeShut = true;
    }
    return true;
}

void Report(const std::vector<std::unique_ptr<Connection>>& connections) {
    for (const auto& c : connections)
        printf("conn %d down %llu up %llu requests %llu continuous %d%s\n", c->id,
               (unsigned long long)c->down.carried, (unsigned long long)c->up.carried,
               (unsigned long long)c->parser.requests, c->parser.continuous ? 1 : 0,
               c->parser.lost ? " lost" : "");
    fflush(stdout);
}

void OnSignal(int sig) {
    if (sig == SIGUSR1)
        ReportWanted = 1;
    else
        StopWanted = 1;
}

int Listen(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    SetBuffers(fd); // inherited by accepted sockets
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 || listen(fd, 8) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void Accept(int listener, int target, double rate, double delay, int& nextId,
            std::vector<std::unique_ptr<Connection>>& connections) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    SetBuffers(fd);
    const int server = ConnectTarget(target);
    if (server < 0) {
        close(fd);
        return;
    }
    auto c = std::make_unique<Connection>();
    c->id = ++nextId;
    c->viewer = fd;
    c->server = server;
    c->down.from = server, c->down.to = fd, c->down.rate = rate, c->down.delay = delay;
    c->up.from = fd, c->up.to = server, c->up.delay = delay;
    connections.push_back(std::move(c));
}

// One pass of the loop: waits for the next socket event or due time, then moves the data.
void Step(int listener, int target, double rate, double delay, int& nextId,
          std::vector<std::unique_ptr<Connection>>& connections, const sigset_t& waitMask) {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    double now = Now(), wake = now + 1.0;
    for (auto& c : connections) {
        for (Direction* d : {&c->down, &c->up}) {
            short events = 0;
            if (d->MayRead(now))
                events |= POLLIN;
            else if (!d->readEnded)
                wake = std::min(wake, d->ReadableAt());
            if (!d->packets.empty()) {
                if (d->packets.front().due <= now)
                    fds.push_back({d->to, POLLOUT, 0});
                else
                    wake = std::min(wake, d->packets.front().due);
            }
            if (events) fds.push_back({d->from, events, 0});
        }
    }
    const double wait = std::max(0.0, wake - now);
    timespec ts{time_t(wait), long((wait - double(time_t(wait))) * 1e9)};
    if (ppoll(fds.data(), fds.size(), &ts, &waitMask) < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) Accept(listener, target, rate, delay, nextId, connections);
    now = Now();
    for (auto& c : connections) {
        if (c->down.MayRead(now)) ReadSide(c->down, now, nullptr);
        if (c->up.MayRead(now)) ReadSide(c->up, now, &c->parser);
        now = Now();
        if (!WriteSide(c->down, now) || !WriteSide(c->up, now)) c->done = true;
        if (c->down.writeShut && c->up.writeShut) c->done = true;
    }
    for (auto& c : connections)
        if (c->done && c->viewer >= 0) {
            close(c->viewer);
            close(c->server);
            c->viewer = c->server = -1;
            c->down.readEnded = c->up.readEnded = true;
            c->down.packets.clear();
            c->up.packets.clear();
        }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: slowlink_relay LISTEN_PORT TARGET_PORT RATE_BITS_PER_S DELAY_MS\n");
        return 2;
    }
    const int listenPort = atoi(argv[1]), target = atoi(argv[2]);
    const double rate = atof(argv[3]), delay = atof(argv[4]) / 1000;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGUSR1, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // The signals are taken only inside ppoll, so none is lost between a check and the wait.
    sigset_t blocked, waitMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    sigdelset(&waitMask, SIGUSR1);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);

    const int listener = Listen(listenPort);
    if (listener < 0) {
        fprintf(stderr, "slowlink_relay: cannot listen on 127.0.0.1:%d: %s\n", listenPort, strerror(errno));
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    std::vector<std::unique_ptr<Connection>> connections;
    int nextId = 0;
    while (!StopWanted) {
        Step(listener, target, rate, delay, nextId, connections, waitMask);
        if (ReportWanted) {
            ReportWanted = 0;
            Report(connections);
        }
    }
    Report(connections);
    return 0;
}
