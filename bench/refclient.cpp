// The session benchmark's reference viewer: a bare libvncclient client (linked into the
// benchmark only) connected to a live server beside ours. It asks for 8-bit pixels as true
// colour in the BGR233 layout (the colour map x11vnc sends to a colour-mapped client: pixel =
// red | green << 3 | blue << 6, since libvncclient does not read SetColourMapEntries), turns
// every decoded rectangle through that palette into a 24-bit picture. From 1 s after its
// first update it counts SECONDS seconds, then prints the pixels it decoded and the CPU time it
// used meanwhile.
//
//   refclient PORT SECONDS ENCODINGS      e.g. refclient 5911 10 zrle
#include <rfb/rfbclient.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "palette24.h"

namespace {

std::vector<uint8_t> Picture;
uint32_t Bgr[256];
unsigned long long Pixels = 0;
long Updates = 0;

void Quiet(const char*, ...) {}

rfbBool Allocate(rfbClient* client) {
    std::free(client->frameBuffer);
    client->frameBuffer =
        static_cast<uint8_t*>(std::calloc(size_t(client->width) * size_t(client->height), 1));
    Picture.assign(size_t(3) * size_t(client->width) * size_t(client->height), 0);
    return client->frameBuffer != nullptr;
}

void Convert(rfbClient* client, int x, int y, int w, int h) {
    const int width = client->width, height = client->height;
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height) return;
    Pixels += (unsigned long long)w * (unsigned long long)h;
    const size_t row = size_t(3) * size_t(width);
    for (int r = y; r < y + h; ++r)
        ConvertIndexRow(client->frameBuffer + size_t(r) * size_t(width) + size_t(x),
                        Picture.data() + size_t(height - 1 - r) * row + size_t(3) * size_t(x), w, Bgr);
}

void Finished(rfbClient*) {
    Updates++;
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: refclient PORT SECONDS ENCODINGS\n");
        return 2;
    }
    rfbClientLog = Quiet;
    rfbClientErr = Quiet;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t r = (i & 7) * 255 / 7, g = (i >> 3 & 7) * 255 / 7, b = (i >> 6) * 255 / 3;
        Bgr[i] = BgrEntry(r | g << 8 | b << 16);
    }
    rfbClient* client = rfbGetClient(8, 1, 1);
    client->format.bitsPerPixel = 8;
    client->format.depth = 8;
    client->format.trueColour = TRUE;
    client->format.redMax = 7, client->format.greenMax = 7, client->format.blueMax = 3;
    client->format.redShift = 0, client->format.greenShift = 3, client->format.blueShift = 6;
    client->appData.encodingsString = argv[3];
    client->appData.useRemoteCursor = FALSE;
    client->MallocFrameBuffer = Allocate;
    client->GotFrameBufferUpdate = Convert;
    client->FinishedFrameBufferUpdate = Finished;
    client->serverHost = strdup("127.0.0.1");
    client->serverPort = std::atoi(argv[1]);
    if (!rfbInitClient(client, nullptr, nullptr)) {
        std::fprintf(stderr, "refclient: no session\n");
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point start{}, end{};
    unsigned long long pixels0 = 0;
    long updates0 = 0;
    double cpu0 = 0;
    bool counting = false;
    for (;;) {
        const auto now = Clock::now();
        if (!counting && Updates > 0 && start == Clock::time_point{}) start = now + std::chrono::seconds(1);
        if (!counting && start != Clock::time_point{} && now >= start) {
            counting = true;
            pixels0 = Pixels, updates0 = Updates, cpu0 = CpuSeconds();
            end = now + std::chrono::seconds(std::atoi(argv[2]));
        }
        if (counting && now >= end) break;
        const int n = WaitForMessage(client, 50000);
        if (n < 0) break;
        if (n > 0 && !HandleRFBServerMessage(client)) break;
    }
    if (!counting) {
        std::fprintf(stderr, "refclient: the session ended early\n");
        return 1;
    }
    std::printf("pixels %llu\nupdates %ld\ncpu %.6f\n", Pixels - pixels0, Updates - updates0,
                CpuSeconds() - cpu0);
    std::free(client->frameBuffer);
    rfbClientCleanup(client);
    return 0;
}
