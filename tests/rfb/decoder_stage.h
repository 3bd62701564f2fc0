// Helpers of the server-message and decoder tests: the headless platform without a window (the
// surface's repaint requests collected through its damage hook), a session in the Running state at a given
// framebuffer size, byte builders, a server-side zlib stream, a feeder that hands bytes to the parser as
// RfbReceive does (in chunks, through a buffer of the receive limit), and read-back of the surface as
// indices.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "net/send.h"
#include "platform/backend/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/system/system.h"
#include "platform/window/window.h"
#include "rfb/rfb_session.h"
#include "rfb/server_messages.h"
#include "shell/hooks.h"
#include "shell/shell_state.h"
#include "stand_in_hooks.h"
#include "surface/frame_surface.h"

namespace dectest {

using Bytes = std::vector<uint8_t>;

// The headless platform: bitmaps for the surface. No window: the surface's repaint requests
// reach the damage hook, which collects them here.
inline void EnsurePlatform() {
    static bool started = false;
    if (started) return;
    started = true;
    plat::BackendOptions options;
    options.kind = plat::BackendKind::Headless;
    plat::StartBackend(options);
}

// The bounding rectangle of the view areas the surface asked to repaint since the last take.
inline plat::Rect& PendingDamage() {
    static plat::Rect damage;
    return damage;
}

inline void CollectDamage(const plat::Rect* rect, bool) {
    plat::Rect r = rect ? *rect : plat::Rect{0, 0, ViewTransform.ViewWidth, ViewTransform.ViewHeight};
    plat::Rect& d = PendingDamage();
    if (r.Empty()) return;
    if (d.Empty()) {
        d = r;
        return;
    }
    d = plat::Rect{std::min(d.left, r.left), std::min(d.top, r.top), std::max(d.right, r.right),
                   std::max(d.bottom, r.bottom)};
}

// Index i shows as red i (and other green and blue), so the surface reads back as indices.
inline uint32_t IndexColour(int32_t i) {
    return uint32_t(i) | (uint32_t(i ^ 0x5A) << 8) | (uint32_t((i * 3) & 0xFF) << 16);
}

// The surface as colour-map indices (the red byte), row by row.
inline Bytes SurfaceIndices() {
    Bytes out;
    if (!Surface.mainBits) return out;
    const int32_t stride = plat::DibStride(Surface.width);
    out.reserve(size_t(Surface.width) * size_t(Surface.height));
    for (int32_t y = 0; y < Surface.height; ++y)
        for (int32_t x = 0; x < Surface.width; ++x)
            out.push_back(Surface.mainBits[size_t(Surface.height - 1 - y) * stride + size_t(3) * x + 2]);
    return out;
}

inline plat::Rect TakeUpdate() {
    plat::Rect r = PendingDamage();
    PendingDamage() = plat::Rect{};
    return r;
}

// Messages sent to the server while the test runs.
inline Bytes& Sent() {
    static Bytes sent;
    return sent;
}
inline void CaptureSink(const uint8_t* bytes, int32_t count) {
    Sent().insert(Sent().end(), bytes, bytes + count);
}

// Byte builders (big-endian).
inline void U8(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
}
inline void U16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void U32(Bytes& b, uint32_t v) {
    U16(b, v >> 16);
    U16(b, v & 0xFFFF);
}
inline void Append(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}
// Tight's compact length: 7 bits a byte for the first two (top bit: more follows), 8 in the third.
inline void Compact(Bytes& b, uint32_t n) {
    b.push_back(uint8_t((n & 0x7F) | (n > 0x7F ? 0x80 : 0)));
    if (n <= 0x7F) return;
    b.push_back(uint8_t(((n >> 7) & 0x7F) | (n > 0x3FFF ? 0x80 : 0)));
    if (n <= 0x3FFF) return;
    b.push_back(uint8_t(n >> 14));
}

inline Bytes UpdateHeader(uint16_t rectangles) {
    Bytes b;
    U8(b, 0), U8(b, 0), U16(b, rectangles);
    return b;
}
inline Bytes RectHead(uint16_t x, uint16_t y, uint16_t w, uint16_t h, int32_t encoding) {
    Bytes b;
    U16(b, x), U16(b, y), U16(b, w), U16(b, h), U32(b, uint32_t(encoding));
    return b;
}

// The server's side of the session's zlib stream: each piece ends with a sync flush.
class Compressor {
  public:
    explicit Compressor(int level = 6) { deflateInit(&z, level); }
    ~Compressor() { deflateEnd(&z); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    Bytes Compress(const Bytes& in) {
        Bytes out(in.size() + in.size() / 100 + 64);
        z.next_in = const_cast<Bytef*>(in.data());
        z.avail_in = uInt(in.size());
        size_t done = 0;
        for (;;) {
            z.next_out = out.data() + done;
            z.avail_out = uInt(out.size() - done);
            deflate(&z, Z_SYNC_FLUSH);
            done = out.size() - z.avail_out;
            if (z.avail_out != 0) break;
            out.resize(out.size() * 2);
        }
        out.resize(done);
        return out;
    }
    // A Zlib or ZRLE rectangle's data: length, then the compressed bytes.
    Bytes Rect(const Bytes& inflated) {
        Bytes c = Compress(inflated);
        Bytes b;
        U32(b, uint32_t(c.size()));
        Append(b, c);
        return b;
    }

  private:
    z_stream z{};
};

// Hands a stream to ProcessServerMessages the way RfbReceive does: chunks appended to a buffer
// of the receive limit (in parts when they do not fit), consumed bytes removed from its front,
// everything dropped on -1. Fails the test if a full buffer makes no progress.
class Feeder {
  public:
    void Feed(const uint8_t* p, size_t n) {
        while (n > 0) {
            size_t room = size_t(kServerMessageLimit) - buffer.size();
            size_t part = n < room ? n : room;
            ASSERT_GT(part, 0u) << "a full buffer made no progress";
            buffer.insert(buffer.end(), p, p + part);
            p += part;
            n -= part;
            Step();
        }
    }
    void Feed(const Bytes& b) { Feed(b.data(), b.size()); }
    // The stream in chunks of the given size (the last one shorter).
    void FeedInChunks(const Bytes& b, size_t chunk) {
        for (size_t at = 0; at < b.size(); at += chunk) Feed(b.data() + at, std::min(chunk, b.size() - at));
    }
    void Step() {
        int32_t r = ProcessServerMessages(buffer.data(), int32_t(buffer.size()));
        results.push_back(r);
        if (r < 0) {
            buffer.clear();
            return;
        }
        ASSERT_LE(size_t(r), buffer.size());
        buffer.erase(buffer.begin(), buffer.begin() + r);
    }
    size_t Buffered() const { return buffer.size(); }
    std::vector<int32_t> results;
    Bytes buffer;
};

// A running session at the given framebuffer size with a fresh parser and stream.
inline void StartSession(uint16_t width, uint16_t height) {
    EnsurePlatform();
    ClientWindow = nullptr;
    rfbtest::BindStandInHooks();
    Hooks.damage = CollectDamage;
    ReleaseDecoderState();
    ResetDecoderErrors();
    ResetUpdateParser();
    RfbSession.State = RfbState::Running;
    RfbSession.FramebufferWidth = width;
    RfbSession.FramebufferHeight = height;
    RfbSession.UpdateRequestDue = 0;
    RfbSession.FillCount = 0;
    RfbSession.Colours = 8; // the colour map, paced updates, as every session starts
    RfbSession.PromptUpdates = 0;
    ViewTransform = ViewTransformRecord{};
    ViewTransform.ViewMode = 1;
    ViewTransform.ViewWidth = 2000;
    ViewTransform.ViewHeight = 2000;
    RepaintDeferred = false;
    for (int32_t i = 0; i < 256; ++i) SurfacePalette[i] = IndexColour(i);
    CreateSurface(nullptr, width, height);
    TakeUpdate();
    Sent().clear();
    SendToServerSinkForTest = CaptureSink;
}

// Leaves the shared records as other tests of this program expect them: the client window
// and send sink as they were, no session running.
class DecoderTest : public testing::Test {
  protected:
    void SetUp() override {
        savedClientWindow = ClientWindow;
        savedDamage = Hooks.damage;
        StartSession(64, 48);
    }
    void TearDown() override {
        SendToServerSinkForTest = nullptr;
        ReleaseDecoderState();
        ResetUpdateParser();
        RepaintDeferred = false;
        RfbSession.State = RfbState::Idle;
        RfbSession.FillCount = 0;
        RfbSession.UpdateRequestDue = 0;
        ClientWindow = savedClientWindow;
        Hooks.damage = savedDamage;
    }
    plat::Hwnd savedClientWindow = nullptr;
    void (*savedDamage)(const plat::Rect*, bool) = nullptr;
};
template <typename T> class DecoderCases : public DecoderTest, public testing::WithParamInterface<T> {};

// Runs stream through fresh sessions fed whole, split at every offset (or at a sample of
// offsets for long streams) and one byte at a time; each must give the same surface.
// Returns the surface of the whole feed.
template <typename Check>
Bytes SameInEveryFeed(uint16_t width, uint16_t height, const Bytes& stream, Check check) {
    StartSession(width, height);
    Feeder whole;
    whole.Feed(stream);
    Bytes expected = SurfaceIndices();
    check("whole");
    const size_t step = stream.size() > 600 ? stream.size() / 300 : 1;
    for (size_t split = 1; split < stream.size(); split += step) {
        StartSession(width, height);
        Feeder f;
        f.Feed(stream.data(), split);
        f.Feed(stream.data() + split, stream.size() - split);
        EXPECT_EQ(SurfaceIndices(), expected) << "split at " << split;
        check(("split at " + std::to_string(split)).c_str());
        if (testing::Test::HasFailure()) return expected;
    }
    StartSession(width, height);
    Feeder bytewise;
    bytewise.FeedInChunks(stream, 1);
    EXPECT_EQ(SurfaceIndices(), expected) << "one byte at a time";
    check("one byte at a time");
    return expected;
}

// Message boxes written to stderr by the headless platform while held.
struct BoxCapture {
    BoxCapture() { testing::internal::CaptureStderr(); }
    std::string Take() {
        taken = true;
        return testing::internal::GetCapturedStderr();
    }
    ~BoxCapture() {
        if (!taken) Take();
    }
    bool taken = false;
};
inline int32_t Count(const std::string& text, const std::string& what) {
    int32_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace dectest
