// Cut text both ways: the Latin-1 conversions, ClientCutText's bytes and its limit, server
// texts of every size reaching the clipboard (collected past the receive buffer, skipped past
// the limit), and the clipboard's changes sent while a session runs, never echoed, never in
// view-only mode or with sharing off.
#include <gtest/gtest.h>

#include "config/config.h"
#include "decoder_stage.h"
#include "platform/window/clipboard.h"
#include "rfb/clipboard_share.h"
#include "rfb/cut_text.h"
#include "shell/session_flags.h"

namespace {

using namespace dectest;

class CutText : public DecoderTest {
  protected:
    void SetUp() override {
        DecoderTest::SetUp();
        plat::detail::ResetClipboard();
        Config.ShareClipboard = 1;
        Config.ViewOnly = 0;
        savedEstablished = SessionEstablished;
        SessionEstablished = 1;
    }
    void TearDown() override {
        Config.ShareClipboard = 1;
        Config.ViewOnly = 0;
        SessionEstablished = savedEstablished;
        plat::detail::ResetClipboard();
        DecoderTest::TearDown();
    }
    int32_t savedEstablished = 0;
};

Bytes ServerCut(const Bytes& text) {
    Bytes b;
    U8(b, 3), U8(b, 0), U8(b, 0), U8(b, 0), U32(b, uint32_t(text.size()));
    Append(b, text);
    return b;
}

Bytes ClientCut(const std::string& latin1) {
    Bytes b;
    U8(b, 6), U8(b, 0), U8(b, 0), U8(b, 0), U32(b, uint32_t(latin1.size()));
    b.insert(b.end(), latin1.begin(), latin1.end());
    return b;
}

std::u16string Clipboard() {
    std::u16string text;
    plat::GetClipboardText(text);
    return text;
}

TEST(CutTextConversion, Latin1FromText) {
    struct {
        std::u16string text;
        std::string latin1;
    } cases[] = {
        {u"", ""},
        {u"plain ASCII 123", "plain ASCII 123"},
        {u"caf\u00e9 \u00ff\u00a0", "caf\xe9 \xff\xa0"},
        {u"\u20ac5", "?5"},       // outside Latin-1: replaced, not cut to its low byte (0xAC)
        {u"\u0100\u0141", "??"},  // low bytes 0x00 and 0x41 must not appear
        {u"a\U0001F600b", "a?b"}, // a surrogate pair is one character
        {u"a\xd800", "a?"},       // a lone high surrogate
        {u"l1\r\nl2\rl3\n", "l1\nl2\nl3\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Latin1FromText(c.text), c.latin1);
}

TEST(CutTextConversion, TextFromLatin1) {
    const uint8_t bytes[] = {'A', 0xE9, 0xFF, 0x00, 0x80};
    EXPECT_EQ(TextFromLatin1(bytes, sizeof bytes), std::u16string(u"A\u00e9\u00ff\0\u0080", 5));
}

TEST_F(CutText, ClientCutTextBytes) {
    EXPECT_TRUE(SendClientCutText(u"h\u00e9 \u20ac"));
    EXPECT_EQ(Sent(), ClientCut("h\xe9 ?"));
}

TEST_F(CutText, ClientCutTextOverTheLimitIsNotSent) {
    EXPECT_TRUE(SendClientCutText(std::u16string(kCutTextLimit, u'x')));
    EXPECT_EQ(Sent().size(), 8 + size_t(kCutTextLimit));
    Sent().clear();
    EXPECT_FALSE(SendClientCutText(std::u16string(kCutTextLimit + 1, u'x')));
    EXPECT_TRUE(Sent().empty());
}

// Every length up to the limit reaches the clipboard, also past the receive buffer and in
// chunks of one byte; a longer text is skipped and the stream goes on (the Bell after it).
TEST_F(CutText, ServerTextsOfEverySize) {
    struct {
        uint32_t length;
        size_t chunk;
        bool taken;
    } cases[] = {{0, 7, true},
                 {5, 1, true},
                 {327671, 65536, true},
                 {327672, 65536, true},
                 {400000, 1000, true},
                 {kCutTextLimit, 65536, true},
                 {kCutTextLimit + 1, 65536, false},
                 {5000000, 327679, false}};
    for (const auto& c : cases) {
        StartSession(64, 48);
        plat::detail::ResetClipboard();
        plat::SetClipboardText(u"before");
        Bytes text(c.length);
        for (uint32_t i = 0; i < c.length; ++i) text[i] = uint8_t(0x20 + i % 0xE0);
        Bytes stream = ServerCut(text);
        U8(stream, 2);
        const int32_t beeps = plat::BeepCount();
        Feeder f;
        f.FeedInChunks(stream, c.chunk);
        EXPECT_EQ(f.Buffered(), 0u) << c.length;
        EXPECT_EQ(plat::BeepCount(), beeps + 1) << c.length;
        std::u16string expect = c.taken ? TextFromLatin1(text.data(), text.size()) : u"before";
        EXPECT_TRUE(Clipboard() == expect) << c.length;
    }
}

TEST_F(CutText, ServerTextIgnoredWithSharingOff) {
    plat::SetClipboardText(u"mine");
    Config.ShareClipboard = 0;
    Feeder f;
    f.Feed(ServerCut(Bytes{'h', 'i'}));
    EXPECT_EQ(f.Buffered(), 0u);
    EXPECT_EQ(Clipboard(), u"mine");
}

// The local clipboard's changes go out while the session runs; the server's own text does not
// come back, and nothing goes out in view-only mode, with sharing off or before the session runs.
TEST_F(CutText, LocalChangesSentOnce) {
    plat::SetClipboardText(u"copy \u00e9\u20ac");
    ClipboardChanged(nullptr, plat::WM_CLIPBOARDUPDATE, 0, 0);
    EXPECT_EQ(Sent(), ClientCut("copy \xe9?"));
    Sent().clear();
    ClipboardChanged(nullptr, plat::WM_CLIPBOARDUPDATE, 0, 0); // unchanged text
    EXPECT_TRUE(Sent().empty());

    Feeder f;
    f.Feed(ServerCut(Bytes{'s', 'r', 'v'}));
    EXPECT_EQ(Clipboard(), u"srv");
    ClipboardChanged(nullptr, plat::WM_CLIPBOARDUPDATE, 0, 0);
    EXPECT_TRUE(Sent().empty());

    struct {
        int32_t viewOnly, share, established;
        RfbState state;
    } quiet[] = {{1, 1, 1, RfbState::Running},
                 {0, 0, 1, RfbState::Running},
                 {0, 1, 0, RfbState::Running},
                 {0, 1, 1, RfbState::AwaitServerInit}};
    int n = 0;
    for (const auto& q : quiet) {
        Config.ViewOnly = q.viewOnly, Config.ShareClipboard = q.share;
        SessionEstablished = q.established, RfbSession.State = q.state;
        plat::SetClipboardText(u"quiet " + std::u16string(1, char16_t(u'0' + n++)));
        ClipboardChanged(nullptr, plat::WM_CLIPBOARDUPDATE, 0, 0);
        EXPECT_TRUE(Sent().empty()) << n;
    }
}

// Each change is posted to the listeners and moves the sequence number.
TEST_F(CutText, ListenersHearEveryChange) {
    EnsurePlatform();
    plat::WindowClass cls;
    cls.name = u"CutTextListener";
    cls.proc = plat::DefaultWindowProc;
    plat::RegisterWindowClass(cls);
    plat::Hwnd w = plat::CreateWin(u"CutTextListener", u"", 0, 0, 0, 10, 10, nullptr, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(plat::AddClipboardFormatListener(w));
    const uint32_t before = plat::GetClipboardSequenceNumber();
    plat::SetClipboardText(u"one");
    EXPECT_NE(plat::GetClipboardSequenceNumber(), before);
    plat::Message m;
    bool heard = false;
    for (int i = 0; i < 100 && !heard && plat::PeekMessage(m); ++i)
        heard = m.message == plat::WM_CLIPBOARDUPDATE && m.window == w;
    EXPECT_TRUE(heard);
    EXPECT_TRUE(plat::RemoveClipboardFormatListener(w));
    plat::DestroyWin(w);
}

} // namespace
