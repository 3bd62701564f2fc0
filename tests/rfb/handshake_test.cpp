// The RFB handshake fed from tables of server messages, each message whole, split at every
// offset and one byte at a time, with what the client sends and the status lines it shows.
#include <gtest/gtest.h>

#include <cstring>

#include "handshake_support.h"

namespace {

using hstest::Bytes;
using hstest::Cat;
using hstest::Cut;
using hstest::Text;
using hstest::U32;

// One server message and the client's whole answer to it.
struct Turn {
    Bytes server;
    Bytes client;
};

struct Scenario {
    const char* name;
    std::vector<Turn> turns;
    RfbState finalState;
    std::vector<std::string> lines; // status lines in order (repeats of a re-tried step folded)
    const char16_t* vncpass = u"";
    int32_t sharedDesk = 1;
    int32_t leftover = 0; // bytes a failed step leaves in the buffer
};

const Bytes kChallenge = {0x1f, 0x2e, 0x3d, 0x4c, 0x5b, 0x6a, 0x79, 0x88,
                          0x97, 0xa6, 0xb5, 0xc4, 0xd3, 0xe2, 0xf1, 0x00};
const Bytes kOk = U32(0);
const Bytes kClientInitShared = {1};
const Bytes kInit = hstest::ServerInit(320, 240, "a desktop of forty bytes in its name....");

std::vector<Scenario> Scenarios() {
    Bytes v38 = Text("RFB 003.008\n"), v33 = Text("RFB 003.003\n");
    Bytes response = hstest::des::VncResponse("secret12", kChallenge);
    Bytes setup = hstest::PixelFormatAndEncodings();
    return {
        {"3.8 none",
         {{v38, v38}, {{1, 1}, {1}}, {kOk, kClientInitShared}, {kInit, setup}},
         RfbState::Running,
         {"VNC auth none"}},
        {"3.8 list {2}",
         {{v38, v38}, {{1, 2}, {2}}, {kChallenge, response}, {kOk, kClientInitShared}, {kInit, setup}},
         RfbState::Running,
         {"VNC Authentication", "Password accepted"},
         u"secret12"},
        {"3.8 list {1,2} prefers VNC authentication",
         {{v38, v38}, {{2, 1, 2}, {2}}, {kChallenge, response}, {kOk, kClientInitShared}},
         RfbState::AwaitServerInit,
         {"VNC Authentication", "Password accepted"},
         u"secret12"},
        {"3.8 list {16,18}",
         {{v38, v38}, {{2, 16, 18}, {}}},
         RfbState::AwaitSecurityResult,
         {"Server Security type is not valid"}},
        {"3.8 empty list",
         {{v38, v38}, {{0}, {}}},
         RfbState::AwaitSecurityResult,
         {"Server Security type is not valid"}},
        {"3.8 wrong password",
         {{v38, v38}, {{1, 2}, {2}}, {kChallenge, response}, {U32(1), {}}},
         RfbState::AwaitSecurityResult,
         {"VNC Authentication", "Wrong VNC Server Password", "Check VNC server password"},
         u"secret12",
         1,
         4},
        {"4.1 answers 3.8",
         {{Text("RFB 004.001\n"), v38}, {{1, 1}, {1}}},
         RfbState::AwaitSecurityResult,
         {"VNC auth none"}},
        {"3.7 answers 3.3",
         {{Text("RFB 003.007\n"), v33}, {U32(1), kClientInitShared}},
         RfbState::AwaitServerInit,
         {"VNC server has no password!!!"}},
        {"3.889 answers 3.3", {{Text("RFB 003.889\n"), v33}}, RfbState::AwaitSecurity, {}},
        {"5.0 answers 3.3", {{Text("RFB 005.000\n"), v33}}, RfbState::AwaitSecurity, {}},
        {"garbage",
         {{Text("HTTP/1.1 400"), {}}},
         RfbState::AwaitVersion,
         {"This is not a VNC Server!"},
         u"",
         1,
         12},
        {"3.3 type 1",
         {{v33, v33}, {U32(1), kClientInitShared}, {kInit, setup}},
         RfbState::Running,
         {"VNC server has no password!!!"}},
        {"3.3 type 0",
         {{v33, v33}, {U32(0), {}}},
         RfbState::AwaitSecurity,
         {"VNC: Security negotiation failed"},
         u"",
         1,
         4},
        {"3.3 type 2",
         {{v33, v33}, {Cat({U32(2), kChallenge}), response}, {kOk, kClientInitShared}, {kInit, setup}},
         RfbState::Running,
         {"VNC Authentication", "Password accepted"},
         u"secret12"},
        {"3.3 type 2 wrong password",
         {{v33, v33}, {Cat({U32(2), kChallenge}), response}, {U32(1), {}}},
         RfbState::AwaitSecurityResult33,
         {"VNC Authentication", "Wrong VNC Server Password", "Check VNC server password"},
         u"secret12",
         1,
         4},
        {"3.3 other type",
         {{v33, v33}, {U32(7), kClientInitShared}},
         RfbState::AwaitServerInit,
         {"VNC: Unknown Security"}},
        {"shareddesk 0",
         {{v38, v38}, {{1, 1}, {1}}, {kOk, {0}}},
         RfbState::AwaitServerInit,
         {"VNC auth none"},
         u"",
         0},
        {"shareddesk 0 with 3.3",
         {{v33, v33}, {U32(1), {0}}},
         RfbState::AwaitServerInit,
         {"VNC server has no password!!!"},
         u"",
         0},
    };
}

// Runs the scenario with turn `splitTurn` fed as `cut` (split at `at`), all others whole.
void RunScenario(const Scenario& s, size_t splitTurn, Cut cut, size_t at) {
    hstest::FreshHandshake();
    plat::CopyToField(Config.VncPassword, kPasswordCapacity, s.vncpass);
    Config.SharedDesk = s.sharedDesk;
    nettest::SendCapture capture;
    nettest::StderrCapture err;
    Bytes expected;
    for (size_t i = 0; i < s.turns.size(); ++i) {
        hstest::Feed(s.turns[i].server, i == splitTurn ? cut : Cut::Whole, at);
        expected.insert(expected.end(), s.turns[i].client.begin(), s.turns[i].client.end());
        ASSERT_EQ(nettest::Sent(), expected) << s.name << ": after turn " << i;
    }
    std::vector<std::string> lines = hstest::Distinct(err.Take());
    EXPECT_EQ(lines, s.lines) << s.name;
    EXPECT_EQ(RfbSession.State, s.finalState) << s.name;
    EXPECT_EQ(RfbSession.FillCount, s.leftover) << s.name;
    bool running = s.finalState == RfbState::Running;
    EXPECT_EQ(InputBlocked, running ? 0 : 1) << s.name;
    EXPECT_EQ(RfbSession.UpdateRequestDue, running ? 1 : 0) << s.name;
}

TEST(Handshake, TablesWhole) {
    for (const Scenario& s : Scenarios()) RunScenario(s, 0, Cut::Whole, 0);
}

TEST(Handshake, TablesSplitAtEveryOffset) {
    for (const Scenario& s : Scenarios())
        for (size_t t = 0; t < s.turns.size(); ++t)
            for (size_t at = 1; at < s.turns[t].server.size(); ++at) {
                SCOPED_TRACE(testing::Message() << s.name << " turn " << t << " cut at " << at);
                RunScenario(s, t, Cut::Split, at);
            }
}

TEST(Handshake, TablesOneByteAtATime) {
    for (const Scenario& s : Scenarios())
        for (size_t t = 0; t < s.turns.size(); ++t) {
            SCOPED_TRACE(testing::Message() << s.name << " turn " << t << " byte by byte");
            RunScenario(s, t, Cut::Bytewise, 0);
        }
}

TEST(Handshake, ServerInitSetsSizeFormatAndSurface) {
    hstest::FreshHandshake();
    nettest::SendCapture capture;
    RfbSession.State = RfbState::AwaitServerInit;
    Bytes init = hstest::ServerInit(0x0400, 0x0300, "x");
    hstest::Feed(init, Cut::Whole);
    EXPECT_EQ(RfbSession.State, RfbState::Running);
    EXPECT_EQ(RfbSession.FramebufferWidth, 1024);
    EXPECT_EQ(RfbSession.FramebufferHeight, 768);
    EXPECT_EQ(Surface.width, 1024);
    EXPECT_EQ(Surface.height, 768);
    const RfbPixelFormat& pf = RfbSession.ServerPixelFormat;
    EXPECT_EQ(pf.BitsPerPixel, 32);
    EXPECT_EQ(pf.Depth, 24);
    EXPECT_EQ(pf.BigEndian, 0);
    EXPECT_EQ(pf.TrueColour, 1);
    EXPECT_EQ(pf.RedMax, 255);
    EXPECT_EQ(pf.RedShift, 16);
    EXPECT_EQ(pf.GreenShift, 8);
    EXPECT_EQ(pf.BlueShift, 0);
    EXPECT_EQ(nettest::Sent(), hstest::PixelFormatAndEncodings());
}

TEST(Handshake, ServerInitNameInTwoChunks) {
    hstest::FreshHandshake();
    nettest::SendCapture capture;
    RfbSession.State = RfbState::AwaitServerInit;
    Bytes init = hstest::ServerInit(640, 480, std::string(40, 'n'));
    ASSERT_EQ(init.size(), 64u);
    hstest::Feed(Bytes(init.begin(), init.begin() + 30), Cut::Whole);
    EXPECT_EQ(RfbSession.FillCount, 30);
    EXPECT_TRUE(nettest::Sent().empty());
    hstest::Feed(Bytes(init.begin() + 30, init.end()), Cut::Whole);
    EXPECT_EQ(RfbSession.State, RfbState::Running);
    EXPECT_EQ(nettest::Sent().size(), 56u); // with the desktop-size and clipboard pseudo-encodings
}

TEST(Handshake, EncodingsFromTheCommandLine) {
    hstest::FreshHandshake();
    nettest::SendCapture capture;
    Options.encodings = {16};
    RfbSession.State = RfbState::AwaitServerInit;
    hstest::Feed(hstest::ServerInit(8, 8, ""), Cut::Whole);
    Options.encodings.clear();
    Bytes setup = hstest::PixelFormatAndEncodings();
    Bytes expected = Cat({Bytes(setup.begin(), setup.begin() + 20),
                          {2, 0, 0, 4},
                          U32(16),
                          U32(uint32_t(-308)),
                          U32(uint32_t(-223)),
                          U32(0xC0A1E5CE)});
    EXPECT_EQ(nettest::Sent(), expected);
}

// With clipboard sharing off the extended clipboard is not offered: the list ends as before.
TEST(Handshake, NoExtendedClipboardWithSharingOff) {
    hstest::FreshHandshake();
    nettest::SendCapture capture;
    Config.ShareClipboard = 0;
    RfbSession.State = RfbState::AwaitServerInit;
    hstest::Feed(hstest::ServerInit(8, 8, ""), Cut::Whole);
    Config.ShareClipboard = 1;
    Bytes setup = hstest::PixelFormatAndEncodings();
    Bytes expected = Cat(
        {Bytes(setup.begin(), setup.begin() + 20), {2, 0, 0, 7}, Bytes(setup.begin() + 24, setup.end() - 4)});
    EXPECT_EQ(nettest::Sent(), expected);
}

TEST(Handshake, OneStepPerChunkUntilRunning) {
    hstest::FreshHandshake();
    nettest::SendCapture capture;
    hstest::Feed(Cat({Text("RFB 003.008\n"), {1, 1}}), Cut::Whole);
    EXPECT_EQ(nettest::Sent(), Text("RFB 003.008\n"));
    EXPECT_EQ(RfbSession.FillCount, 2); // the security list waits for the next chunk
    EXPECT_EQ(RfbSession.State, RfbState::AwaitSecurity);
    hstest::Feed(Bytes{0, 0}, Cut::Whole); // half of the SecurityResult
    EXPECT_EQ(nettest::Sent(), Cat({Text("RFB 003.008\n"), {1}}));
    EXPECT_EQ(RfbSession.State, RfbState::AwaitSecurityResult);
    EXPECT_EQ(RfbSession.FillCount, 2);
}

TEST(Handshake, FailedStepKeepsItsBytesAndIsTriedAgain) {
    hstest::FreshHandshake();
    nettest::SendCapture capture;
    nettest::StderrCapture err;
    hstest::Feed(Text("NOT A SERVER"), Cut::Whole);
    hstest::Feed(Text("x"), Cut::Whole);
    std::vector<std::string> lines = nettest::Lines(err.Take());
    EXPECT_EQ(lines, std::vector<std::string>(2, "This is not a VNC Server!"));
    EXPECT_EQ(RfbSession.FillCount, 13);
    EXPECT_EQ(RfbSession.State, RfbState::AwaitVersion);
    EXPECT_TRUE(nettest::Sent().empty());
}

TEST(Handshake, IdleKeepsBytes) {
    hstest::FreshHandshake();
    RfbSession.State = RfbState::Idle;
    nettest::SendCapture capture;
    hstest::Feed(Text("RFB 003.008\n"), Cut::Whole);
    EXPECT_EQ(RfbSession.FillCount, 12);
    EXPECT_TRUE(nettest::Sent().empty());
}

TEST(Handshake, ResetEmptiesTheSession) {
    hstest::FreshHandshake();
    hstest::Feed(Text("RFB 0"), Cut::Whole);
    InputBlocked = 0;
    RfbResetSession();
    EXPECT_EQ(RfbSession.FillCount, 0);
    EXPECT_EQ(RfbSession.State, RfbState::Idle);
    EXPECT_EQ(InputBlocked, 1);
}

TEST(Handshake, WaitCursorGoesTwoTicksAfterTheLastChunk) {
    hstest::FreshHandshake();
    WaitCursorShown = 1;
    WaitCursorTicks = 0;
    hstest::Feed(Text("R"), Cut::Whole);
    EXPECT_EQ(WaitCursorTicks, 2);
    WaitCursorShown = 0;
}

TEST(Handshake, UpdateRequestLayout) {
    nettest::SendCapture capture;
    SendUpdateRequest(0, 0x0102, 0x0304, 0x0506, 0x0708);
    EXPECT_EQ(nettest::Sent(), (Bytes{3, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

} // namespace

// The "colours" setting as the SetPixelFormat of the next ServerInit; unknown values are 8.
struct ColoursCase {
    int32_t setting;
    Bytes pixelFormat;
    PixelLayout layout;
};

TEST(Handshake, ColoursSettingChoosesThePixelFormat) {
    const ColoursCase cases[] = {
        {8, {0, 0, 0, 0, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, PixelLayout::Index8},
        {16, {0, 0, 0, 0, 16, 16, 0, 1, 0, 31, 0, 63, 0, 31, 11, 5, 0, 0, 0, 0}, PixelLayout::Rgb565},
        {24, {0, 0, 0, 0, 32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0}, PixelLayout::Bgrx32},
        {12, {0, 0, 0, 0, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, PixelLayout::Index8},
    };
    for (const ColoursCase& c : cases) {
        hstest::FreshHandshake();
        nettest::SendCapture capture;
        Config.Colours = c.setting;
        RfbSession.State = RfbState::AwaitServerInit;
        hstest::Feed(hstest::ServerInit(8, 8, ""), Cut::Whole);
        Config.Colours = 8;
        const Bytes& sent = nettest::Sent();
        ASSERT_GE(sent.size(), 20u);
        EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 20), c.pixelFormat) << c.setting;
        EXPECT_EQ(SurfaceLayout, c.layout) << c.setting;
        // The next session starts with the colour map's one-byte pixels until its ServerInit.
        RfbResetSession();
        EXPECT_EQ(SurfaceLayout, PixelLayout::Index8);
        EXPECT_EQ(RfbSession.Colours, 8);
    }
}

// The SetEncodings list by colours, quality and command line: only full colour without a list
// changes the design's default (Tight first, with the JPEG quality).
struct EncodingsCase {
    int32_t colours;
    int32_t quality;
    std::vector<int32_t> commandLine;
    std::vector<int32_t> sent;
};

TEST(Handshake, EncodingsByColoursAndQuality) {
    const EncodingsCase cases[] = {
        {8, 6, {}, {1, 16, 6, 5, 0}},
        {16, 6, {}, {1, 16, 6, 5, 0}},
        {24, 6, {}, {7, 1, 16, 6, 5, 0, -224, -26}},
        {24, 0, {}, {7, 1, 16, 6, 5, 0, -224, -32}},
        {24, 9, {}, {7, 1, 16, 6, 5, 0, -224, -23}},
        {24, -1, {}, {7, 1, 16, 6, 5, 0, -224, -26}}, // automatic starts at 6
        {24, 6, {16, 0}, {16, 0}},
        {24, 3, {7, 0}, {7, 0, -29}},
        {16, 3, {7, -247}, {7, -247, -29}},
        {24, 3, {7, -30}, {7, -30}},
        {8, 3, {7, 0}, {7, 0}}, // no JPEG for the colour map
    };
    for (const EncodingsCase& c : cases) {
        hstest::FreshHandshake();
        nettest::SendCapture capture;
        Config.Colours = c.colours;
        Config.Quality = c.quality;
        Options.encodings = c.commandLine;
        RfbSession.State = RfbState::AwaitServerInit;
        hstest::Feed(hstest::ServerInit(8, 8, ""), Cut::Whole);
        Config.Colours = 8;
        Config.Quality = 6;
        Options.encodings.clear();
        // The desktop-size pseudo-encodings always follow the list, then the extended clipboard.
        std::vector<int32_t> sentList = c.sent;
        sentList.insert(sentList.end(), {-308, -223, int32_t(0xC0A1E5CE)});
        Bytes expected = Cat({{2, 0}, hstest::U16(uint16_t(sentList.size()))});
        for (int32_t e : sentList) expected = Cat({expected, hstest::U32(uint32_t(e))});
        const Bytes& sent = nettest::Sent();
        ASSERT_GE(sent.size(), 20u);
        EXPECT_EQ(Bytes(sent.begin() + 20, sent.end()), expected) << c.colours << " " << c.quality;
    }
}

// With "updates" prompt SetEncodings offers ContinuousUpdates and Fence and the first update
// request follows it at once; paced leaves the list as it was and the request to the next tick.
TEST(Handshake, PromptUpdatesAskForTheFirstUpdateAtOnce) {
    for (int32_t updates : {0, 1}) {
        hstest::FreshHandshake();
        nettest::SendCapture capture;
        Config.Updates = updates;
        RfbSession.State = RfbState::AwaitServerInit;
        hstest::Feed(hstest::ServerInit(320, 200, ""), Cut::Whole);
        Config.Updates = 0;
        Bytes expected = hstest::PixelFormatAndEncodings(updates == 1);
        if (updates) expected = Cat({expected, {3, 1, 0, 0, 0, 0}, hstest::U16(320), hstest::U16(200)});
        EXPECT_EQ(nettest::Sent(), expected) << updates;
        EXPECT_EQ(RfbSession.UpdateRequestDue, updates ? 0 : 1) << updates;
        EXPECT_EQ(RfbSession.PromptUpdates, updates);
    }
    RfbResetSession(); // paced again for the tests that follow in this process
}
