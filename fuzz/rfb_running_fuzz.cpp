// The RFB stream of a running session: a surface made by ServerInit at a size taken from the
// input, then server messages and every decoder (Raw, CopyRect, Hextile, Zlib, ZRLE, colour
// maps, resize, cut text, cursor shapes, unknown types and encodings).
//
// Input: flags (bit 0: feed the parser through an exact-size heap copy of the buffered bytes,
// so that a read past them is caught; clear: through RfbReceive), framebuffer width and height
// (16-bit; 0 and 65535 as they are, others modulo 2049), three chunk-size bytes, then the
// server's messages.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "rfb/handshake.h"
#include "rfb/rfb_session.h"
#include "rfb/server_messages.h"

namespace {

uint16_t FramebufferSide(uint16_t raw) {
    return raw == 0 || raw == 0xFFFF ? raw : uint16_t(raw % 2049);
}

// ServerInit of the given size (a true-colour server format, empty desktop name) through the
// real step, which builds the surface and sends SetPixelFormat and SetEncodings.
void RunServerInit(uint16_t width, uint16_t height) {
    uint8_t init[24] = {0, 0, 0, 0, 32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8};
    init[0] = uint8_t(width >> 8);
    init[1] = uint8_t(width);
    init[2] = uint8_t(height >> 8);
    init[3] = uint8_t(height);
    RfbSession.State = RfbState::AwaitServerInit;
    fuzz::Chunker whole{nullptr, 0};
    fuzz::FeedRfb(init, sizeof init, whole);
    if (RfbSession.State != RfbState::Running) {
        std::fprintf(stderr, "fuzz: ServerInit did not reach Running\n");
        std::abort();
    }
}

// The parser driven as RfbReceive drives it (append what fits, parse, drop what was consumed,
// everything on -1), but each call sees a heap copy of exactly the buffered bytes.
void FeedExact(const uint8_t* data, size_t size, fuzz::Chunker& chunker) {
    std::vector<uint8_t> buffered;
    while (size > 0) {
        size_t n = chunker.NextSize(size);
        while (n > 0) {
            size_t room = size_t(kServerMessageLimit) - buffered.size();
            size_t part = n < room ? n : room;
            if (part == 0) return; // the real machine ends the session here
            buffered.insert(buffered.end(), data, data + part);
            data += part;
            size -= part;
            n -= part;
            std::unique_ptr<uint8_t[]> exact(new uint8_t[buffered.size()]);
            std::memcpy(exact.get(), buffered.data(), buffered.size());
            int32_t consumed = ProcessServerMessages(exact.get(), int32_t(buffered.size()));
            if (consumed < 0) {
                buffered.clear();
            } else if (size_t(consumed) > buffered.size()) {
                std::fprintf(stderr, "fuzz: consumed %d of %zu bytes\n", consumed, buffered.size());
                std::abort();
            } else {
                buffered.erase(buffered.begin(), buffered.begin() + consumed);
            }
            if (RfbSession.UpdateRequestDue) SendPendingUpdateRequest();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::ResetSession();
    uint8_t flags = fuzz::TakeU8(data, size);
    uint16_t width = FramebufferSide(fuzz::TakeU16(data, size));
    uint16_t height = FramebufferSide(fuzz::TakeU16(data, size));
    const uint8_t* pattern = data;
    size_t patternLength = size < 3 ? size : 3;
    data += patternLength;
    size -= patternLength;
    RunServerInit(width, height);
    fuzz::Chunker chunker{pattern, patternLength};
    if (flags & 1) {
        FeedExact(data, size, chunker);
    } else {
        fuzz::FeedRfb(data, size, chunker);
        if (RfbSession.UpdateRequestDue) SendPendingUpdateRequest();
    }
    return 0;
}
