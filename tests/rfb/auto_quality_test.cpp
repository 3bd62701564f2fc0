// The automatic quality: the level for an estimate (with hysteresis), the estimate over its
// window, the samples taken from chunk timings (idle time left out), and whole sessions on a
// slow and a fast link, where each change is a SetEncodings between updates, a line of the
// log, and the framebuffer stays right.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/options.h"
#include "handshake_support.h"
#include "platform/gdi/gdi.h"
#include "platform/system/system.h"
#include "rfb/auto_quality.h"
#include "rfb/extended_clipboard.h"
#include "rfb/handshake.h"
#include "rfb/rfb_session.h"
#include "surface/frame_surface.h"

namespace {

using hstest::Bytes;
using hstest::Cat;

struct LevelCase {
    int32_t from;
    int32_t kbps;
    int32_t to;
};

TEST(AutoQuality, LevelForAnEstimate) {
    const LevelCase cases[] = {
        {3, -1, 3},         // nothing measured yet
        {3, 5000, 3},       // inside quality 6's band
        {3, 4000, 3},       // at its lower edge
        {3, 3999, 2},       // under it: quality 4
        {3, 15999, 3},      // short of quality 8's entry
        {3, 16000, 4},      // at it
        {4, 12000, 4},      // between 10 and 16 Mbit/s: either level stays (no flapping)
        {3, 12000, 3},      //
        {4, 9999, 3},       // under quality 8's leave threshold
        {2, 2500, 2},       // between 1.5 and 4 Mbit/s from either side
        {3, 2500, 2},       //
        {1, 1200, 1},       // between 1 and 1.5 Mbit/s: quality 2 stays
        {2, 1200, 2},       //   and quality 4 stays
        {1, 300, 1},        // between 256 and 384 kbit/s: quality 2 stays
        {0, 300, 0},        //   and no JPEG stays
        {1, 255, 0},        // under 256 kbit/s: no JPEG
        {0, 384, 1},        // back to quality 2 at 384
        {3, 100, 0},        // several levels down at once
        {0, 100000, 4},     // several up at once
        {4, 2147483647, 4}, // the top stays the top
        {0, 0, 0},          // the bottom stays the bottom
    };
    for (const LevelCase& c : cases)
        EXPECT_EQ(ChooseAutoLevel(c.from, c.kbps), c.to) << c.from << " at " << c.kbps << " kbit/s";
}

struct EstimateCase {
    const char* name;
    std::vector<LinkSample> samples; // oldest first
    int32_t kbps;
};

TEST(AutoQuality, EstimateOverTheWindow) {
    const EstimateCase cases[] = {
        {"none", {}, -1},
        {"too small to tell", {{4095, 10}}, -1},
        {"one sample", {{25000, 100}}, 2000},
        {"same millisecond", {{125000, 0}}, 1000000},
        {"weighted by time, not averaged per update", {{100000, 100}, {10000, 900}}, 880},
        {"only the newest second counts", {{100000, 1000}, {12500, 500}, {12500, 500}}, 200},
        {"the sample that completes the second counts whole", {{62500, 500}, {62500, 600}}, 909},
        {"a slow link's long sample rules", {{1000000, 10}, {1000000, 10}, {25000, 1000}}, 200},
        {"the ring forgets the oldest",
         {{25000, 1000},
          {10000, 1},
          {10000, 1},
          {10000, 1},
          {10000, 1},
          {10000, 1},
          {10000, 1},
          {10000, 1},
          {10000, 1}},
         80000},
    };
    for (const EstimateCase& c : cases) {
        LinkEstimator link;
        for (const LinkSample& s : c.samples) AddLinkSample(link, s.bytes, s.ms);
        EXPECT_EQ(LinkEstimateKbps(link), c.kbps) << c.name;
    }
}

// A timed event as the session sees it: a chunk of n bytes at t ms, an update header parsed,
// an update finished.
enum class Ev { Chunk, Header, End };
struct Event {
    Ev kind;
    uint32_t t = 0;
    int32_t n = 0;
};

uint32_t FakeNow = 0;
uint32_t FakeClock() {
    return FakeNow;
}

struct TimingCase {
    const char* name;
    std::vector<Event> events;
    std::vector<LinkSample> samples; // taken, oldest first
};

TEST(AutoQuality, SamplesFromChunkTimes) {
    const TimingCase cases[] = {
        {"the chunks after the header's",
         {{Ev::Chunk, 100, 5000},
          {Ev::Header},
          {Ev::Chunk, 110, 5000},
          {Ev::Chunk, 120, 5000},
          {Ev::Chunk, 130, 5000},
          {Ev::End}},
         {{15000, 30}}},
        {"an update in one chunk tells nothing", {{Ev::Chunk, 100, 50000}, {Ev::Header}, {Ev::End}}, {}},
        {"the server's idle time between updates does not count",
         {{Ev::Chunk, 0, 100},
          {Ev::Header},
          {Ev::Chunk, 20, 8000},
          {Ev::End},
          {Ev::Chunk, 5000, 100},
          {Ev::Header},
          {Ev::Chunk, 5040, 8000},
          {Ev::End}},
         {{8000, 20}, {8000, 40}}},
        {"nor a cut text that came long before the update",
         {{Ev::Chunk, 0, 300}, {Ev::Chunk, 4000, 100}, {Ev::Header}, {Ev::Chunk, 4010, 6000}, {Ev::End}},
         {{6000, 10}}},
        {"an update that ends in the chunk that starts the next",
         {{Ev::Chunk, 0, 100},
          {Ev::Header},
          {Ev::Chunk, 10, 6000},
          {Ev::End},
          {Ev::Header},
          {Ev::Chunk, 30, 6000},
          {Ev::End}},
         {{6000, 10}, {6000, 20}}},
        {"an end without a header", {{Ev::Chunk, 0, 10000}, {Ev::End}}, {}},
    };
    uint32_t (*saved)() = AutoQualityClock;
    AutoQualityClock = FakeClock;
    for (const TimingCase& c : cases) {
        FakeNow = 0;
        AutoQualityReset();
        for (const Event& e : c.events) {
            if (e.kind == Ev::Chunk) {
                FakeNow = e.t;
                AutoQualityReceived(e.n);
            } else if (e.kind == Ev::Header) {
                AutoQualityUpdateStarted();
            } else {
                AutoQualityUpdateComplete();
            }
        }
        std::vector<LinkSample> taken;
        for (int32_t i = 0; i < AutoQuality.link.count; ++i) taken.push_back(AutoQuality.link.samples[i]);
        ASSERT_EQ(taken.size(), c.samples.size()) << c.name;
        for (size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(taken[i].bytes, c.samples[i].bytes) << c.name << " sample " << i;
            EXPECT_EQ(taken[i].ms, c.samples[i].ms) << c.name << " sample " << i;
        }
    }
    AutoQualityClock = saved;
}

// --- Whole sessions through RfbReceive ---

constexpr uint16_t kSide = 64;

// A FramebufferUpdate header of one Raw rectangle covering the 64 x 64 framebuffer.
Bytes WholeRawHeader() {
    return Cat({{0, 0},
                hstest::U16(1),
                hstest::U16(0),
                hstest::U16(0),
                hstest::U16(kSide),
                hstest::U16(kSide),
                hstest::U32(0)});
}

// One FramebufferUpdate of a Raw rectangle covering the 64 x 64 framebuffer at 32 bits per
// pixel, every pixel of value colour + its index.
Bytes RawUpdate(uint32_t colour) {
    Bytes b = WholeRawHeader();
    for (uint32_t i = 0; i < uint32_t(kSide) * kSide; ++i) {
        const uint32_t v = (colour + i) & 0xFFFFFF;
        b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 0});
    }
    return b;
}

// The surface as 0xRRGGBB values.
std::vector<uint32_t> SurfaceValues() {
    std::vector<uint32_t> out;
    const int32_t stride = plat::DibStride(Surface.width);
    for (int32_t y = 0; y < Surface.height; ++y)
        for (int32_t x = 0; x < Surface.width; ++x) {
            const uint8_t* p = Surface.mainBits + size_t(Surface.height - 1 - y) * stride + size_t(3) * x;
            out.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
    return out;
}

std::vector<uint32_t> Expected(uint32_t colour) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < uint32_t(kSide) * kSide; ++i) out.push_back((colour + i) & 0xFFFFFF);
    return out;
}

// The client's messages after ServerInit, in order: 'P' SetPixelFormat with its bits a pixel
// ("map" for the colour map), 'R' an incremental update request, 'F' one for the whole screen,
// 'E' SetEncodings with its JPEG quality (or 'E-' with none), "Fence" with "?" for a request
// and "S" for SyncNext and its payload's last byte, 'C' EnableContinuousUpdates.
std::vector<std::string> Messages(const Bytes& sent) {
    std::vector<std::string> out;
    size_t p = 0;
    while (p < sent.size()) {
        if (sent[p] == 0 && p + 20 <= sent.size()) {
            out.push_back("P" + std::to_string(sent[p + 4]) + (sent[p + 7] ? "" : "map"));
            p += 20;
        } else if (sent[p] == 248 && p + 9 <= sent.size() && p + 9 + sent[p + 8] <= sent.size()) {
            const uint8_t length = sent[p + 8];
            std::string text = "Fence";
            if (sent[p + 4] & 0x80) text += "?";
            if (sent[p + 7] & 4) text += "S";
            if (length > 0) text += std::to_string(sent[p + 8 + length]);
            out.push_back(text);
            p += 9 + length;
        } else if (sent[p] == 150 && p + 10 <= sent.size()) {
            out.push_back("C");
            p += 10;
        } else if (sent[p] == 3 && p + 10 <= sent.size()) {
            out.push_back(sent[p + 1] ? "R" : "F");
            p += 10;
        } else if (sent[p] == 2 && p + 4 <= sent.size()) {
            const size_t n = size_t(sent[p + 2]) << 8 | sent[p + 3];
            std::string text = "E-";
            for (size_t i = 0; i < n && p + 8 + 4 * i <= sent.size(); ++i) {
                const uint8_t* e = &sent[p + 4 + 4 * i];
                const int32_t v =
                    int32_t(uint32_t(e[0]) << 24 | uint32_t(e[1]) << 16 | uint32_t(e[2]) << 8 | e[3]);
                if (v >= kEncodingQualityLevel0 && v <= kEncodingQualityLevel0 + 9)
                    text = "E" + std::to_string(v - kEncodingQualityLevel0);
            }
            out.push_back(text);
            p += 4 + 4 * n;
        } else {
            out.push_back("?");
            break;
        }
    }
    return out;
}

// A running session at colours and quality with prompt updates; the fake clock at 0.
void StartSession(int32_t colours, int32_t quality, std::vector<int32_t> encodings = {}) {
    hstest::FreshHandshake();
    FakeNow = 0;
    AutoQualityClock = FakeClock;
    AutoQualityReset();
    Config.Colours = colours;
    Config.Quality = quality;
    Config.Updates = 1;
    Options.encodings = encodings;
    RfbSession.State = RfbState::AwaitServerInit;
    hstest::Feed(hstest::ServerInit(kSide, kSide, ""), hstest::Cut::Whole);
}

void EndSession() {
    Config.Colours = 8;
    Config.Quality = 6;
    Config.Updates = 0;
    Options.encodings.clear();
    AutoQualityClock = plat::TickCountMs;
    RfbResetSession();
}

// Feeds an update in chunks of `chunk` bytes, `gapMs` apart, after `idleMs` of nothing.
void FeedTimed(const Bytes& update, size_t chunk, uint32_t gapMs, uint32_t idleMs) {
    FakeNow += idleMs;
    for (size_t at = 0; at < update.size(); at += chunk) {
        const size_t n = std::min(chunk, update.size() - at);
        std::atomic<int32_t> handoff{0};
        RfbReceive(update.data() + at, int32_t(n), handoff);
        FakeNow += gapMs;
    }
}

// A slow link (16 KB in 64 ms, about 2 Mbit/s, with seconds of idle between updates) takes the
// level from quality 6 to 4 after three updates; a fast one brings it up again, through 6 to
// 8. Each update asks for the next as it begins; each change is a SetEncodings at the end of an
// update, a line of the log, and every update lands whole in the framebuffer.
TEST(AutoQuality, SessionFollowsTheLink) {
    nettest::SendCapture capture;
    StartSession(24, -1);
    std::vector<std::string> expected = {"P32", "E6", "R"};
    ASSERT_EQ(Messages(nettest::Sent()), expected);
    uint32_t colour = 0x102030;
    for (int32_t i = 0; i < 3; ++i, colour += 0x010101) {
        FeedTimed(RawUpdate(colour), 2048, 8, 3000);
        EXPECT_EQ(SurfaceValues(), Expected(colour)) << "slow update " << i;
        expected.push_back("R");
        if (i == 2) expected.push_back("E4");
    }
    EXPECT_EQ(Messages(nettest::Sent()), expected);
    ASSERT_EQ(AutoQuality.logCount, 1);
    EXPECT_STREQ(AutoQuality.log[0], "9 s 1.7 Mbit/s q6 -> q4");

    // The fast link: two chunks in the same millisecond; the slow samples leave the window
    // one by one.
    std::vector<std::string> fast;
    for (int32_t i = 0; i < 12; ++i, colour += 0x010101) {
        const size_t before = nettest::Sent().size();
        FeedTimed(RawUpdate(colour), 8300, 0, 200);
        EXPECT_EQ(SurfaceValues(), Expected(colour)) << "fast update " << i;
        std::vector<std::string> now =
            Messages(Bytes(nettest::Sent().begin() + long(before), nettest::Sent().end()));
        for (const std::string& m : now)
            if (m != "R") fast.push_back(m + " after " + std::to_string(i));
        ASSERT_FALSE(now.empty());
        EXPECT_EQ(now.front(), "R");
    }
    EXPECT_EQ(fast, (std::vector<std::string>{"E6 after 6", "E8 after 9"}));
    ASSERT_EQ(AutoQuality.logCount, 3);
    EXPECT_STREQ(AutoQuality.log[2], "11 s 518.4 Mbit/s q6 -> q8");
    EndSession();
}

// A Raw update of the 64 x 64 framebuffer in the 8-bit format: value v + index at each pixel.
Bytes RawUpdate8(uint8_t v) {
    Bytes b = WholeRawHeader();
    for (uint32_t i = 0; i < uint32_t(kSide) * kSide; ++i) b.push_back(uint8_t(v + i));
    return b;
}

// The 8-bit format's colours: red and green in 3 bits, blue in 2.
std::vector<uint32_t> Expected8(uint8_t v) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < uint32_t(kSide) * kSide; ++i) {
        const uint32_t p = (v + i) & 0xFF;
        out.push_back(((p & 7) * 255 / 7) << 16 | ((p >> 3 & 7) * 255 / 7) << 8 | (p >> 6) * 255 / 3);
    }
    return out;
}

// A very slow link (under 256 kbit/s) goes to 8-bit palette Tight: the 8-bit format, then the
// encodings without a JPEG quality, before the next request; 8-bit updates land in their
// colours. A fast link then brings full colour back with a request for the whole screen. The
// change, due at the third update's end while the request asked ahead is on its way, waits
// for the fourth, which asks for nothing as it begins.
TEST(AutoQuality, VerySlowLinkGoesToEightBitAndBack) {
    nettest::SendCapture capture;
    StartSession(24, -1);
    for (int32_t i = 0; i < 3; ++i) FeedTimed(RawUpdate(0x405060), 1024, 100, 1000);
    EXPECT_EQ(Messages(nettest::Sent()), (std::vector<std::string>{"P32", "E6", "R", "R", "R", "R"}));
    EXPECT_TRUE(AutoQuality.formatChangeDue);
    FeedTimed(RawUpdate(0x405060), 1024, 100, 1000);
    EXPECT_EQ(Messages(nettest::Sent()),
              (std::vector<std::string>{"P32", "E6", "R", "R", "R", "R", "P8", "E-", "R"}));
    EXPECT_EQ(SurfaceValues(), Expected(0x405060));
    EXPECT_STREQ(AutoQuality.log[0], "10 s 76 kbit/s q6 -> 8-bit");
    nettest::Sent().clear();
    for (int32_t i = 0; i < 9; ++i) {
        // The header in a chunk of its own, the pixels in the same millisecond.
        const Bytes update = RawUpdate8(uint8_t(i * 7));
        FakeNow += 100;
        hstest::Feed(update, hstest::Cut::Split, 16);
        EXPECT_EQ(SurfaceValues(), Expected8(uint8_t(i * 7))) << "8-bit update " << i;
    }
    // With the eighth the slow samples have left the window; the ninth brings the change.
    EXPECT_EQ(Messages(nettest::Sent()),
              (std::vector<std::string>{"R", "R", "R", "R", "R", "R", "R", "R", "P32", "E8", "F"}));
    EXPECT_EQ(SurfaceValues(), Expected8(56));
    FeedTimed(RawUpdate(0x708090), 4096, 1, 0);
    EXPECT_EQ(SurfaceValues(), Expected(0x708090));
    EndSession();
}

// With continuous updates (a server that speaks Fence) no point between updates is known to
// have nothing on its way; the change goes out at once behind a fence request with SyncNext,
// and the decoders take the new format at the fence's answer: updates before it are still in
// the old format, a fence answer with another payload changes nothing. Back in full colour the
// whole screen is asked for at the answer, as no request follows updates any more.
TEST(AutoQuality, BehindAFenceTheFormatChangesWithContinuousUpdates) {
    nettest::SendCapture capture;
    StartSession(24, -1);
    hstest::Feed(hstest::FenceMessage(0x80000000u, {}), hstest::Cut::Whole); // the server speaks Fence
    hstest::Feed({150}, hstest::Cut::Whole);                                 // and continuous updates
    ASSERT_EQ(Messages(nettest::Sent()), (std::vector<std::string>{"P32", "E6", "R", "Fence", "C"}));
    nettest::Sent().clear();
    for (int32_t i = 0; i < 3; ++i) FeedTimed(RawUpdate(0x405060), 1024, 100, 1000);
    EXPECT_EQ(Messages(nettest::Sent()), (std::vector<std::string>{"Fence?S8", "P8", "E-", "C"}));
    EXPECT_STREQ(AutoQuality.log[0], "8 s 76 kbit/s q6 -> 8-bit");
    nettest::Sent().clear();
    FeedTimed(RawUpdate(0x102030), 1024, 100, 1000); // sent before the server took the format
    EXPECT_EQ(SurfaceValues(), Expected(0x102030));
    hstest::Feed(hstest::FenceMessage(4, {'x', 'y', 8}), hstest::Cut::Whole);
    FeedTimed(RawUpdate(0x112233), 1024, 100, 1000);
    EXPECT_EQ(SurfaceValues(), Expected(0x112233));
    hstest::Feed(hstest::FenceMessage(4, {'p', 'f', 8}), hstest::Cut::Whole);
    for (int32_t i = 0; i < 9; ++i) {
        FakeNow += 100;
        hstest::Feed(RawUpdate8(uint8_t(i * 7)), hstest::Cut::Split, 16);
        EXPECT_EQ(SurfaceValues(), Expected8(uint8_t(i * 7))) << "8-bit update " << i;
    }
    EXPECT_EQ(Messages(nettest::Sent()), (std::vector<std::string>{"Fence?S24", "P32", "E8", "C"}));
    nettest::Sent().clear();
    FakeNow += 100;
    hstest::Feed(RawUpdate8(3), hstest::Cut::Whole); // still 8 bits until the answer
    EXPECT_EQ(SurfaceValues(), Expected8(3));
    hstest::Feed(hstest::FenceMessage(4, {'p', 'f', 24}), hstest::Cut::Whole);
    EXPECT_EQ(Messages(nettest::Sent()), (std::vector<std::string>{"F"}));
    FeedTimed(RawUpdate(0x708090), 4096, 1, 0);
    EXPECT_EQ(SurfaceValues(), Expected(0x708090));
    EndSession();
}

// Once two requests were out at once (here a whole-screen request while the one sent ahead is
// out), no point is known where no update is on its way: the level stops at the lowest JPEG
// quality and the pixel format stays for the rest of the session (a server without Fence).
TEST(AutoQuality, OverlappingRequestsKeepThePixelFormat) {
    nettest::SendCapture capture;
    StartSession(24, -1);
    FeedTimed(RawUpdate(0x405060), 1024, 100, 1000);
    FeedTimed(RawUpdate(0x405060), 1024, 100, 1000);
    SendUpdateRequest(0, 0, 0, kSide, kSide);
    for (int32_t i = 0; i < 7; ++i) FeedTimed(RawUpdate(0x405060 + i), 1024, 100, 1000);
    EXPECT_EQ(Messages(nettest::Sent()), (std::vector<std::string>{"P32", "E6", "R", "R", "R", "F", "R", "E2",
                                                                   "R", "R", "R", "R", "R", "R"}));
    EXPECT_EQ(AutoQuality.logCount, 1);
    EXPECT_EQ(SurfaceValues(), Expected(0x405066));
    EndSession();
}

// A resize in an update whose successor was already asked for as it began: the full update it
// needs goes with the next request, so two are never out at once and the 8-bit format is still
// reached.
TEST(AutoQuality, ResizeAsksForTheWholeScreenWithTheNextRequest) {
    nettest::SendCapture capture;
    StartSession(24, -1);
    FakeNow += 1000;
    hstest::Feed(Cat({{0, 0},
                      hstest::U16(1),
                      hstest::U16(0),
                      hstest::U16(0),
                      hstest::U16(kSide + 16),
                      hstest::U16(kSide),
                      hstest::U32(uint32_t(-223))}),
                 hstest::Cut::Whole);
    EXPECT_EQ(RfbSession.FramebufferWidth, kSide + 16);
    EXPECT_EQ(Messages(nettest::Sent()), (std::vector<std::string>{"P32", "E6", "R", "R"}));
    for (int32_t i = 0; i < 4; ++i) FeedTimed(RawUpdate(0x405060), 1024, 100, 1000);
    EXPECT_EQ(Messages(nettest::Sent()),
              (std::vector<std::string>{"P32", "E6", "R", "R", "F", "R", "R", "P8", "E-", "R"}));
    EXPECT_FALSE(AutoQuality.formatLocked);
    EndSession();
}

// An update that came unasked (here after an empty one, before the tick's request) shows a
// server that sends on its own, as with continuous updates: the pixel format stays.
TEST(AutoQuality, UnaskedUpdateKeepsThePixelFormat) {
    nettest::SendCapture capture;
    StartSession(24, -1);
    hstest::Feed({0, 0, 0, 0}, hstest::Cut::Whole);
    for (int32_t i = 0; i < 6; ++i) FeedTimed(RawUpdate(0x405060), 1024, 100, 1000);
    EXPECT_EQ(Messages(nettest::Sent()),
              (std::vector<std::string>{"P32", "E6", "R", "R", "R", "R", "E2", "R", "R", "R"}));
    EndSession();
}

// An empty update answers its request as any other: the tick's request after it is not a
// second one outstanding, and the 8-bit format is still reached.
TEST(AutoQuality, EmptyUpdateAnswersItsRequest) {
    nettest::SendCapture capture;
    StartSession(24, -1);
    hstest::Feed({0, 0, 0, 0}, hstest::Cut::Whole);
    SendPendingUpdateRequest(); // the tick's
    for (int32_t i = 0; i < 4; ++i) FeedTimed(RawUpdate(0x405060), 1024, 100, 1000);
    EXPECT_EQ(Messages(nettest::Sent()),
              (std::vector<std::string>{"P32", "E6", "R", "R", "R", "R", "R", "P8", "E-", "R"}));
    EndSession();
}

// A change sent while clipboard sharing was turned off keeps the session's extended clipboard
// offer (the last pseudo-encoding), as the server may already use it.
TEST(AutoQuality, ChangeKeepsTheClipboardOffer) {
    nettest::SendCapture capture;
    StartSession(24, -1);
    Config.ShareClipboard = 0;
    FeedTimed(RawUpdate(0x405060), 2048, 8, 1000);
    FeedTimed(RawUpdate(0x405060), 2048, 8, 1000);
    FeedTimed(RawUpdate(0x405060), 2048, 8, 1000);
    Config.ShareClipboard = 1;
    const Bytes& sent = nettest::Sent();
    const Bytes offer = hstest::U32(0xC0A1E5CE);
    // P32 E6 R, then R R R, then E4: the second SetEncodings ends with the offer too.
    ASSERT_EQ(Messages(sent), (std::vector<std::string>{"P32", "E6", "R", "R", "R", "R", "E4"}));
    EXPECT_TRUE(std::equal(offer.begin(), offer.end(), sent.end() - 4));
    EXPECT_TRUE(ExtendedClipboard.offered);
    EndSession();
}

// Where the level is not ours, the same slow link changes nothing on the wire: a fixed
// quality, the colour map, a list without Tight, a list that names its own quality.
TEST(AutoQuality, OnlyTheAutomaticModeChangesTheWire) {
    struct Case {
        const char* name;
        int32_t colours, quality;
        std::vector<int32_t> encodings;
        std::string setup; // SetPixelFormat and SetEncodings
    };
    const Case cases[] = {
        {"fixed quality", 24, 6, {}, "P32 E6"},
        {"colour map", 8, -1, {}, "P8map E-"},
        {"16 bits, default list without Tight", 16, -1, {}, "P16 E-"},
        {"own list with a quality", 24, -1, {7, 0, -30}, "P32 E2"},
        {"own list without Tight", 24, -1, {16, 0}, "P32 E-"},
    };
    for (const Case& c : cases) {
        nettest::SendCapture capture;
        StartSession(c.colours, c.quality, c.encodings);
        // 8 bits a pixel for the colour map, 16 bits at 5-6-5: the same updates, fewer bytes.
        const int32_t bytesPerPixel = c.colours == 8 ? 1 : c.colours == 16 ? 2 : 4;
        Bytes update = WholeRawHeader();
        update.resize(update.size() + size_t(kSide) * kSide * size_t(bytesPerPixel), 0x11);
        for (int32_t i = 0; i < 4; ++i) FeedTimed(update, 512, 100, 1000);
        std::string shown;
        for (const std::string& m : Messages(nettest::Sent())) shown += (shown.empty() ? "" : " ") + m;
        EXPECT_EQ(shown, c.setup + " R R R R R") << c.name;
        EXPECT_EQ(AutoQuality.logCount, 0) << c.name;
        EndSession();
    }
}

} // namespace
