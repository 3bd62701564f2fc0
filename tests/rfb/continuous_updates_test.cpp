// Continuous updates and fences against a scripted server: each script is a list of server
// messages with the client's whole answer to each, run with every message fed whole, split in
// two and one byte at a time. Also a truncated fence, and a payload over the limit, which ends
// the session.
#include <gtest/gtest.h>

#include "config/config.h"
#include "config/options.h"
#include "handshake_support.h"
#include "rfb/continuous_updates.h"
#include "rfb/fence.h"
#include "rfb/rfb_session.h"
#include "shell/shell_state.h"
#include "stand_in_hooks.h"

namespace {

using hstest::Bytes;
using hstest::Cat;
using hstest::Cut;
using hstest::U16;
using hstest::U32;

using hstest::FenceMessage;
const Bytes kEndOfContinuousUpdates = {150};
Bytes Enable(uint16_t w, uint16_t h) {
    return Cat({{150, 1, 0, 0, 0, 0}, U16(w), U16(h)});
}
Bytes Request(uint8_t incremental, uint16_t w, uint16_t h) {
    return Cat({{3, incremental, 0, 0, 0, 0}, U16(w), U16(h)});
}
// An update of one 2 x 1 Raw rectangle at the top-left corner (colour-map pixels).
Bytes RawUpdate() {
    return Cat({{0, 0}, U16(1), U16(0), U16(0), U16(2), U16(1), U32(0), {7, 9}});
}
const Bytes kEmptyUpdate = {0, 0, 0, 0};
// ExtendedDesktopSize: the desktop is now w x h (one screen).
Bytes Resized(uint16_t w, uint16_t h) {
    return Cat({{0, 0},
                U16(1),
                U16(0),
                U16(0),
                U16(w),
                U16(h),
                U32(uint32_t(-308)),
                {1, 0, 0, 0},
                U32(5),
                U16(0),
                U16(0),
                U16(w),
                U16(h),
                U32(0)});
}
Bytes Payload(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(0xA0 + i);
    return b;
}

constexpr uint32_t kRequest = 0x80000000u;
constexpr uint32_t kBlockBefore = 1, kBlockAfter = 2, kSyncNext = 4;

struct Turn {
    const char* what;
    Bytes server;
    Bytes client;
};

struct Script {
    const char* name;
    int32_t updates;                // the "updates" setting: 0 paced, 1 prompt
    std::vector<int32_t> encodings; // --encodings (empty: the default list)
    Bytes setEncodings;             // what follows SetPixelFormat after ServerInit
    std::vector<Turn> turns;
    bool continuousAtEnd;
};

const Bytes kPixelFormat = {0, 0, 0, 0, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// SetEncodings as the handshake tests expect it (after the 20 bytes of SetPixelFormat).
Bytes SetEncodingsPart(bool prompt) {
    const Bytes all = hstest::PixelFormatAndEncodings(prompt);
    return Bytes(all.begin() + 20, all.end());
}

std::vector<Script> Scripts() {
    const Bytes prompt = SetEncodingsPart(true), paced = SetEncodingsPart(false);
    const Bytes custom = Cat({{2, 0},
                              U16(6),
                              U32(16),
                              U32(uint32_t(-313)),
                              U32(uint32_t(-312)),
                              U32(uint32_t(-308)),
                              U32(uint32_t(-223)),
                              U32(0xC0A1E5CE)});
    const Bytes first = Request(1, 320, 200);
    return {
        {"as TigerVNC: fence, then EndOfContinuousUpdates, then fenced updates",
         1,
         {},
         prompt,
         {{"the support fence is answered", FenceMessage(kRequest, {0}), FenceMessage(0, {0})},
          {"support shown: on for the whole framebuffer", kEndOfContinuousUpdates, Enable(320, 200)},
          {"an update asks for nothing", RawUpdate(), {}},
          {"a fence after it is answered", FenceMessage(kRequest | kBlockBefore, {1}),
           FenceMessage(kBlockBefore, {1})},
          {"all flags and an unknown bit, 64 bytes",
           FenceMessage(kRequest | kBlockBefore | kBlockAfter | kSyncNext | 0x100, Payload(64)),
           FenceMessage(kBlockBefore | kBlockAfter | kSyncNext, Payload(64))},
          {"an empty fence", FenceMessage(kRequest | kSyncNext, {}), FenceMessage(kSyncNext, {})},
          {"a fence that is no request is not answered", FenceMessage(kBlockBefore, {2}), {}},
          {"an empty update asks for nothing", kEmptyUpdate, {}},
          {"a new size: its picture, and on again for it", Resized(400, 300),
           Cat({Request(0, 400, 300), Enable(400, 300)})},
          {"the server ends them: a request at once", kEndOfContinuousUpdates, Request(1, 400, 300)},
          {"then one request per update", RawUpdate(), Request(1, 400, 300)},
          {"not on again after the server ended them", kEndOfContinuousUpdates, {}},
          {"fences still answered", FenceMessage(kRequest, {3}), FenceMessage(0, {3})}},
         false},
        {"EndOfContinuousUpdates before the first fence",
         1,
         {},
         prompt,
         {{"support shown, no fence yet", kEndOfContinuousUpdates, {}},
          {"requests meanwhile", RawUpdate(), Request(1, 320, 200)},
          {"an empty update leaves the next to the tick", kEmptyUpdate, {}},
          {"the fence: answered, then on", FenceMessage(kRequest, {0}),
           Cat({FenceMessage(0, {0}), Enable(320, 200)})},
          {"an update asks for nothing", RawUpdate(), {}}},
         true},
        {"a server without fences keeps to requests",
         1,
         {},
         prompt,
         {{"support shown", kEndOfContinuousUpdates, {}},
          {"requests", RawUpdate(), Request(1, 320, 200)},
          {"requests", RawUpdate(), Request(1, 320, 200)}},
         false},
        {"paced with both in --encodings: fences answered, never on",
         0,
         {16, -313, -312},
         custom,
         {{"fence", FenceMessage(kRequest, {0}), FenceMessage(0, {0})},
          {"support shown", kEndOfContinuousUpdates, {}},
          {"the tick asks", RawUpdate(), {}}},
         false},
        {"paced default: types 150 and 248 are unknown, one byte each",
         0,
         {},
         paced,
         {{"150", {150}, {}}, {"248", {248}, {}}, {"an update after them", RawUpdate(), {}}},
         false},
    };
}

void RunScript(const Script& s, Cut cut) {
    hstest::FreshHandshake();
    nettest::SendCapture capture;
    Config.Updates = s.updates;
    Options.encodings = s.encodings;
    RfbSession.State = RfbState::AwaitServerInit;
    hstest::Feed(hstest::ServerInit(320, 200, ""), Cut::Whole);
    Bytes expected = Cat({kPixelFormat, s.setEncodings});
    if (s.updates) expected = Cat({expected, Request(1, 320, 200)});
    EXPECT_EQ(nettest::Sent(), expected) << s.name << ": after ServerInit";
    for (const Turn& t : s.turns) {
        nettest::Sent().clear();
        hstest::Feed(t.server, cut, t.server.size() / 2);
        EXPECT_EQ(nettest::Sent(), t.client) << s.name << ": " << t.what << " (cut " << int(cut) << ")";
        EXPECT_EQ(RfbSession.FillCount, 0) << s.name << ": " << t.what;
    }
    EXPECT_EQ(ContinuousUpdatesOn(), s.continuousAtEnd) << s.name;
    if (s.continuousAtEnd) {
        EXPECT_EQ(RfbSession.UpdateRequestDue, 0) << s.name << ": the tick would ask";
    }
    Config.Updates = 0;
    Options.encodings.clear();
}

TEST(ContinuousUpdates, ScriptedServers) {
    for (const Script& s : Scripts())
        for (Cut cut : {Cut::Whole, Cut::Split, Cut::Bytewise}) RunScript(s, cut);
    RfbResetSession();
}

// A fence waits for its whole header and payload: every prefix leaves nothing sent and the
// bytes buffered.
TEST(ContinuousUpdates, TruncatedFenceWaits) {
    hstest::FreshHandshake();
    nettest::SendCapture capture;
    Config.Updates = 1;
    RfbSession.State = RfbState::AwaitServerInit;
    hstest::Feed(hstest::ServerInit(320, 200, ""), Cut::Whole);
    Config.Updates = 0;
    const Bytes fence = FenceMessage(kRequest | kBlockAfter, Payload(20));
    for (size_t n = 1; n < fence.size(); ++n) {
        nettest::Sent().clear();
        hstest::Feed(Bytes(fence.begin(), fence.begin() + long(n)), Cut::Whole);
        EXPECT_TRUE(nettest::Sent().empty()) << n;
        EXPECT_EQ(RfbSession.FillCount, int32_t(n)) << n;
        hstest::Feed(Bytes(fence.begin() + long(n), fence.end()), Cut::Whole);
        EXPECT_EQ(nettest::Sent(), FenceMessage(kBlockAfter, Payload(20))) << n;
        EXPECT_EQ(RfbSession.FillCount, 0) << n;
    }
    EXPECT_EQ(Fence.answered, uint32_t(fence.size() - 1));
    RfbResetSession();
}

// A payload over 64 bytes (65 and the largest a length byte gives) ends the session with a
// status line; nothing is answered, whatever follows in the chunk is dropped.
TEST(ContinuousUpdates, OversizedFenceEndsTheSession) {
    for (uint8_t length : {65, 255}) {
        hstest::FreshHandshake();
        nettest::SendCapture capture;
        Config.Updates = 1;
        RfbSession.State = RfbState::AwaitServerInit;
        hstest::Feed(hstest::ServerInit(320, 200, ""), Cut::Whole);
        Config.Updates = 0;
        ASSERT_EQ(RfbSession.State, RfbState::Running);
        nettest::Sent().clear();
        nettest::StderrCapture err;
        Bytes fence = Cat({{248, 0, 0, 0}, U32(kRequest), {length}, Bytes(length, 1), RawUpdate()});
        hstest::Feed(Bytes(fence.begin(), fence.begin() + 10), Cut::Whole);
        const std::string out = err.Take();
        EXPECT_NE(out.find("VNC server error: fence payload too long\n"), std::string::npos) << out;
        EXPECT_TRUE(nettest::Sent().empty());
        EXPECT_EQ(rfbtest::OverrunSessionsEnded, 1);
        EXPECT_EQ(SessionEstablished, 0);
        EXPECT_EQ(RfbSession.State, RfbState::Idle);
        EXPECT_EQ(RfbSession.FillCount, 0);
        // Bytes still arriving before the connection is gone are not parsed.
        hstest::Feed(Bytes(fence.begin() + 10, fence.end()), Cut::Whole);
        EXPECT_TRUE(nettest::Sent().empty());
        EXPECT_EQ(RfbSession.State, RfbState::Idle);
    }
    RfbResetSession();
}

} // namespace
