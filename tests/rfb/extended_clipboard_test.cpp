// The extended clipboard: its messages built and parsed (whole, split, a byte at a time), the
// text both ways as UTF-8, bad lengths, texts over the limit and broken zlib data skipped with
// the stream going on, and nothing sent in view-only mode.
#include <gtest/gtest.h>
#include <zlib.h>

#include "config/config.h"
#include "decoder_stage.h"
#include "platform/window/clipboard.h"
#include "rfb/clipboard_share.h"
#include "rfb/cut_text.h"
#include "rfb/extended_clipboard.h"
#include "rfb/server_messages.h"
#include "shell/session_flags.h"

namespace {

using namespace dectest;

constexpr uint32_t kOurCaps = kClipCaps | kClipRequest | kClipNotify | kClipProvide | kClipText;

class ExtendedCut : public DecoderTest {
  protected:
    void SetUp() override {
        DecoderTest::SetUp();
        plat::detail::ResetClipboard();
        Config.ShareClipboard = 1;
        Config.ViewOnly = 0;
        savedEstablished = SessionEstablished;
        SessionEstablished = 1;
        ExtendedClipboard.offered = true;
    }
    void TearDown() override {
        Config.ShareClipboard = 1;
        Config.ViewOnly = 0;
        SessionEstablished = savedEstablished;
        ResetExtendedClipboard();
        plat::detail::ResetClipboard();
        DecoderTest::TearDown();
    }
    int32_t savedEstablished = 0;
};

// ServerCutText in the extended form; payloadLength overrides the length field when given.
Bytes ServerExt(uint32_t flags, const Bytes& rest, int64_t payloadLength = -1) {
    Bytes b;
    const int64_t length = payloadLength >= 0 ? payloadLength : int64_t(4 + rest.size());
    U8(b, 3), U8(b, 0), U8(b, 0), U8(b, 0), U32(b, uint32_t(-length));
    U32(b, flags);
    Append(b, rest);
    return b;
}

Bytes ClientExt(uint32_t flags, const Bytes& rest = {}) {
    Bytes b;
    U8(b, 6), U8(b, 0), U8(b, 0), U8(b, 0), U32(b, uint32_t(-int64_t(4 + rest.size())));
    U32(b, flags);
    Append(b, rest);
    return b;
}

Bytes Deflate(const Bytes& plain) {
    uLongf size = compressBound(uLong(plain.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, plain.data(), uLong(plain.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

// Provide's zlib data: length (counting the NUL), UTF-8, NUL.
Bytes ProvideData(const std::string& utf8) {
    Bytes plain;
    U32(plain, uint32_t(utf8.size() + 1));
    plain.insert(plain.end(), utf8.begin(), utf8.end());
    plain.push_back(0);
    return Deflate(plain);
}

Bytes Both(Bytes a, const Bytes& b) {
    Append(a, b);
    return a;
}

Bytes Prefix(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

Bytes CapsRest() {
    Bytes b;
    U32(b, kCutTextLimit);
    return b;
}

std::u16string Clipboard() {
    std::u16string text;
    plat::GetClipboardText(text);
    return text;
}

// The text of a Provide we sent (the whole of Sent()).
std::u16string SentProvide() {
    const Bytes& s = Sent();
    std::u16string text;
    if (s.size() < 12) return u"<short>";
    EXPECT_EQ(s[0], 6);
    uint32_t length = uint32_t(s[4]) << 24 | uint32_t(s[5]) << 16 | uint32_t(s[6]) << 8 | s[7];
    EXPECT_EQ(uint64_t(-int64_t(int32_t(length))), s.size() - 8);
    uint32_t flags = uint32_t(s[8]) << 24 | uint32_t(s[9]) << 16 | uint32_t(s[10]) << 8 | s[11];
    EXPECT_EQ(flags, kClipProvide | kClipText);
    if (!InflateProvidedText(s.data() + 12, s.size() - 12, text)) return u"<broken>";
    return text;
}

void Feed(const Bytes& stream, size_t chunk) {
    Feeder f;
    f.FeedInChunks(stream, chunk);
    EXPECT_EQ(f.Buffered(), 0u);
}

TEST(ExtendedCutText, TextRoundTrip) {
    const std::u16string texts[] = {u"",
                                    u"plain",
                                    u"\u20ac 5 caf\u00e9",
                                    u"a\U0001F600b",
                                    u"l1\nl2\n",
                                    std::u16string(kCutTextLimit, u'x')};
    for (const auto& t : texts) {
        Bytes data = CompressProvidedText(t);
        ASSERT_FALSE(data.empty());
        std::u16string back;
        EXPECT_TRUE(InflateProvidedText(data.data(), data.size(), back));
        EXPECT_TRUE(back == t) << t.size();
    }
    // Over the limit in UTF-8 ('€' is three bytes; a line end two on the wire): nothing.
    EXPECT_TRUE(CompressProvidedText(std::u16string(kCutTextLimit / 3 + 1, u'\u20ac')).empty());
    EXPECT_TRUE(CompressProvidedText(std::u16string(kCutTextLimit / 2 + 1, u'\n')).empty());
}

// On the wire: UTF-8, CR LF, a NUL at the end; received CR LF and CR become LF, text ends at a NUL.
TEST(ExtendedCutText, WireForm) {
    Bytes data = CompressProvidedText(u"\u20ac\n");
    Bytes plain(64);
    uLongf size = uLongf(plain.size());
    ASSERT_EQ(uncompress(plain.data(), &size, data.data(), uLong(data.size())), Z_OK);
    plain.resize(size);
    EXPECT_EQ(plain, (Bytes{0, 0, 0, 6, 0xE2, 0x82, 0xAC, '\r', '\n', 0}));
    std::u16string text;
    Bytes in = ProvideData(std::string("a\r\nb\rc\0d", 8));
    EXPECT_TRUE(InflateProvidedText(in.data(), in.size(), text));
    EXPECT_EQ(text, u"a\nb\nc");
}

TEST(ExtendedCutText, BrokenDataRejected) {
    Bytes good = ProvideData("hello");
    Bytes lengthTooLarge, overLimit, shortHeader;
    U32(lengthTooLarge, 50), lengthTooLarge.insert(lengthTooLarge.end(), {'h', 'i', 0});
    U32(overLimit, kCutTextLimit + 2);
    overLimit.resize(overLimit.size() + kCutTextLimit + 2, 'x');
    shortHeader = {0, 0};
    struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"not zlib", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"cut short", Bytes(good.begin(), good.end() - 6)},
        {"length past the data", Deflate(lengthTooLarge)},
        {"over the limit", Deflate(overLimit)},
        {"header cut short", Deflate(shortHeader)},
    };
    for (const auto& c : cases) {
        std::u16string text = u"unchanged";
        EXPECT_FALSE(InflateProvidedText(c.data.data(), c.data.size(), text)) << c.name;
        EXPECT_EQ(text, u"unchanged") << c.name;
    }
}

// Caps, Notify and Provide from the server, whole, split and one byte at a time: our Caps and a
// Request go out, the text reaches the clipboard, and the Bell after them is heard.
TEST_F(ExtendedCut, ServerMessagesInEveryChunking) {
    Bytes stream = ServerExt(kClipCaps | kClipText | kClipRequest | kClipNotify | kClipProvide, CapsRest());
    Append(stream, ServerExt(kClipNotify | kClipText, {}));
    Append(stream, ServerExt(kClipProvide | kClipText, ProvideData("\xE2\x82\xAC 1 d\xC3\xA9j\xC3\xA0")));
    U8(stream, 2);
    for (size_t chunk : {stream.size(), size_t(13), size_t(1)}) {
        StartSession(64, 48);
        ExtendedClipboard.offered = true;
        plat::detail::ResetClipboard();
        const int32_t beeps = plat::BeepCount();
        Feed(stream, chunk);
        EXPECT_TRUE(ExtendedClipboard.active) << chunk;
        EXPECT_EQ(Sent(), Both(ClientExt(kOurCaps, CapsRest()), ClientExt(kClipRequest | kClipText)))
            << chunk;
        EXPECT_TRUE(Clipboard() == u"\u20ac 1 d\u00e9j\u00e0") << chunk;
        EXPECT_EQ(plat::BeepCount(), beeps + 1) << chunk;
    }
}

// Lengths that cannot hold flags, payloads over the limit, texts over the limit and broken zlib
// data change nothing; the stream goes on. Not offered: a negative length is skipped as before.
TEST_F(ExtendedCut, BadMessagesSkipped) {
    Bytes big = CompressProvidedText(std::u16string(kCutTextLimit, u'y'));
    Bytes overText;
    U32(overText, kCutTextLimit + 2);
    overText.resize(overText.size() + kCutTextLimit + 2, 'z');
    struct {
        const char* name;
        Bytes message;
        bool offered;
    } cases[] = {
        {"payload 2", Prefix(ServerExt(kClipProvide | kClipText, {}, 2), 10), true},
        {"over the payload limit",
         ServerExt(kClipProvide | kClipText, Bytes(kExtendedCutLimit - 3, 0), kExtendedCutLimit + 1), true},
        {"text over the limit", ServerExt(kClipProvide | kClipText, Deflate(overText)), true},
        {"bad zlib", ServerExt(kClipProvide | kClipText, {9, 9, 9, 9, 9}), true},
        {"no text format", ServerExt(kClipProvide, ProvideData("x")), true},
        {"not offered", ServerExt(kClipProvide | kClipText, ProvideData("x")), false},
    };
    for (const auto& c : cases) {
        for (size_t chunk : {size_t(65536), size_t(7)}) {
            StartSession(64, 48);
            ExtendedClipboard.offered = c.offered;
            plat::detail::ResetClipboard();
            plat::SetClipboardText(u"before");
            Bytes stream = c.message;
            U8(stream, 2);
            const int32_t beeps = plat::BeepCount();
            Feed(stream, chunk);
            EXPECT_EQ(Clipboard(), u"before") << c.name;
            // Not offered, the length is read unsigned: the rest of the stream is skipped.
            EXPECT_EQ(plat::BeepCount(), beeps + (c.offered ? 1 : 0)) << c.name;
            EXPECT_TRUE(Sent().empty()) << c.name;
        }
    }
    // A text of exactly the limit is taken.
    StartSession(64, 48);
    ExtendedClipboard.offered = true;
    Feed(ServerExt(kClipProvide | kClipText, big), 65536);
    EXPECT_TRUE(Clipboard() == std::u16string(kCutTextLimit, u'y'));
    // The most negative length: its 2^31 bytes are skipped.
    StartSession(64, 48);
    ExtendedClipboard.offered = true;
    Bytes header = {3, 0, 0, 0, 0x80, 0, 0, 0};
    Feeder f;
    f.Feed(header);
    EXPECT_EQ(UpdateParser.skipLeft, uint64_t(1) << 31);
}

// A local change: Notify when the server takes Notify, then our text in answer to its Request;
// Provide at once when it takes only Provide; nothing in view-only mode.
TEST_F(ExtendedCut, LocalTextToTheServer) {
    struct {
        uint32_t serverCaps;
        bool notify;
    } cases[] = {{kClipCaps | kClipText | kClipNotify | kClipProvide | kClipRequest, true},
                 {kClipCaps | kClipText | kClipProvide, false}};
    for (const auto& c : cases) {
        StartSession(64, 48);
        ExtendedClipboard.offered = true;
        Feed(ServerExt(c.serverCaps, CapsRest()), 100);
        Sent().clear();
        plat::SetClipboardText(u"mine \u20ac\n2");
        ClipboardChanged(nullptr, plat::WM_CLIPBOARDUPDATE, 0, 0);
        if (c.notify) {
            EXPECT_EQ(Sent(), ClientExt(kClipNotify | kClipText));
            Sent().clear();
            Feed(ServerExt(kClipRequest | kClipText, {}), 3);
        }
        EXPECT_TRUE(SentProvide() == u"mine \u20ac\n2") << c.notify;
        Sent().clear();
        ClipboardChanged(nullptr, plat::WM_CLIPBOARDUPDATE, 0, 0); // unchanged: not again
        EXPECT_TRUE(Sent().empty());
    }
    Config.ViewOnly = 1;
    plat::SetClipboardText(u"quiet");
    ClipboardChanged(nullptr, plat::WM_CLIPBOARDUPDATE, 0, 0);
    Feed(ServerExt(kClipRequest | kClipText, {}), 100);
    EXPECT_TRUE(Sent().empty());
}

// The server's text is not sent back when the clipboard reports the change.
TEST_F(ExtendedCut, ServerTextNotEchoed) {
    Feed(ServerExt(kClipCaps | kClipText | kClipNotify | kClipProvide | kClipRequest, CapsRest()), 100);
    Feed(ServerExt(kClipProvide | kClipText, ProvideData("from server")), 100);
    Sent().clear();
    ClipboardChanged(nullptr, plat::WM_CLIPBOARDUPDATE, 0, 0);
    EXPECT_TRUE(Sent().empty());
}

} // namespace
