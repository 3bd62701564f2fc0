// Server messages of a running session: their split across chunks, the colour map, Bell,
// ServerCutText, resize, rectangles outside the framebuffer, empty and cursor rectangles,
// unknown encodings and message types, counters, and messages too large for the buffer.
#include <gtest/gtest.h>

#include "config/options.h"
#include "decoder_stage.h"
#include "platform/system/system.h"

namespace {

using namespace dectest;
using ServerMessages = DecoderTest;

Bytes ColourMap(uint16_t first, uint16_t count, uint8_t base = 0) {
    Bytes b;
    U8(b, 1), U8(b, 0), U16(b, first), U16(b, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t v = uint8_t(base + i);
        U16(b, uint32_t(v) << 8 | 0x7F), U16(b, uint32_t(v ^ 0xFF) << 8), U16(b, uint32_t(v / 2) << 8 | 0xFF);
    }
    return b;
}

Bytes RequestBytes(int incremental, uint16_t w, uint16_t h) {
    Bytes b;
    U8(b, 3), U8(b, uint32_t(incremental)), U16(b, 0), U16(b, 0), U16(b, w), U16(b, h);
    return b;
}

Bytes RawRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t seed) {
    Bytes b = RectHead(x, y, w, h, 0);
    for (int32_t i = 0; i < w * h; ++i) b.push_back(uint8_t(seed + i * 7));
    return b;
}

TEST_F(ServerMessages, BellColourMapAndPartOfAnUpdate) {
    Bytes chunk;
    U8(chunk, 2);
    Append(chunk, ColourMap(0, 2, 10));
    Append(chunk, {0, 0});
    const int32_t beeps = plat::BeepCount();
    Feeder f;
    f.Feed(chunk);
    EXPECT_EQ(plat::BeepCount(), beeps + 1);
    EXPECT_EQ(f.Buffered(), 2u);
    EXPECT_EQ(ColourMapTable[0][0], 10);
    EXPECT_EQ(ColourMapTable[0][1], 10 ^ 0xFF);
    EXPECT_EQ(ColourMapTable[0][2], 5);
    EXPECT_EQ(ColourMapTable[1][0], 11);
    EXPECT_EQ(SurfacePalette[1], 11u | uint32_t(11 ^ 0xFF) << 8 | 5u << 16);
    EXPECT_EQ(SurfacePalette[2], 0u); // rebuilt from the whole (zero) table
    EXPECT_EQ(Sent(), RequestBytes(0, 64, 48));
    Sent().clear();
    Bytes rest = {0, 1};
    Append(rest, RawRect(0, 0, 2, 2, 1));
    f.Feed(rest);
    EXPECT_EQ(plat::BeepCount(), beeps + 1);
    EXPECT_EQ(f.Buffered(), 0u);
    EXPECT_EQ(EncodingCounters[CounterRaw], 1);
    EXPECT_EQ(RfbSession.UpdateRequestDue, 1);
    EXPECT_TRUE(Sent().empty());
}

// 100 x 100 Raw pixels in chunks of 250, 150 and 9,600 bytes: rows drawn as they arrive, each
// strip invalidating only its own rows.
TEST_F(ServerMessages, RawDrawnRowByRow) {
    StartSession(200, 150);
    Bytes header = UpdateHeader(1);
    Append(header, RectHead(10, 20, 100, 100, 0));
    Bytes pixels;
    for (int32_t i = 0; i < 10000; ++i) pixels.push_back(uint8_t(i / 100 + 1));
    Feeder f;
    f.Feed(header);
    EXPECT_EQ(f.Buffered(), 0u);
    f.Feed(pixels.data(), 250);
    EXPECT_EQ(f.Buffered(), 50u);
    EXPECT_EQ(UpdateParser.rowsDone, 2);
    plat::Rect r = TakeUpdate();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(r.bottom, 22);
    f.Feed(pixels.data() + 250, 150);
    EXPECT_EQ(f.Buffered(), 0u);
    EXPECT_EQ(UpdateParser.rowsDone, 4);
    r = TakeUpdate();
    EXPECT_EQ(r.top, 22);
    EXPECT_EQ(r.bottom, 24);
    EXPECT_EQ(RfbSession.UpdateRequestDue, 0);
    f.Feed(pixels.data() + 400, 9600);
    r = TakeUpdate();
    EXPECT_EQ(r.top, 24);
    EXPECT_EQ(r.bottom, 120);
    EXPECT_EQ(EncodingCounters[CounterRaw], 1);
    EXPECT_EQ(RfbSession.UpdateRequestDue, 1);
    EXPECT_EQ(UpdateParser.UpdateState, MessageStart);
    Bytes s = SurfaceIndices();
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            const bool inside = x >= 10 && x < 110 && y >= 20 && y < 120;
            ASSERT_EQ(s[size_t(y) * 200 + x], inside ? y - 20 + 1 : 0) << x << "," << y;
        }
}

TEST_F(ServerMessages, UpdateWithoutRectanglesIsComplete) {
    Feeder f;
    f.Feed(UpdateHeader(0));
    EXPECT_EQ(RfbSession.UpdateRequestDue, 1);
    EXPECT_EQ(UpdateParser.UpdateState, MessageStart);
}

// Prompt updates: each update that drew rectangles is followed at once by the next incremental
// request (one outstanding); an empty one leaves it to the tick. Paced: always the tick.
TEST_F(ServerMessages, PromptUpdatesRequestTheNextAtOnce) {
    for (int32_t prompt : {0, 1}) {
        StartSession(64, 48);
        RfbSession.PromptUpdates = prompt;
        Feeder f;
        Bytes update = UpdateHeader(2);
        Append(update, RawRect(0, 0, 4, 2, 1));
        Append(update, RawRect(4, 0, 4, 2, 9));
        // Prompt: the next request goes out as the update begins; paced: at the tick after it.
        f.Feed(Bytes(update.begin(), update.begin() + 4));
        EXPECT_EQ(Sent(), prompt ? RequestBytes(1, 64, 48) : Bytes{}) << prompt;
        f.Feed(Bytes(update.begin() + 4, update.end()));
        EXPECT_EQ(Sent(), prompt ? RequestBytes(1, 64, 48) : Bytes{}) << prompt; // no second one
        EXPECT_EQ(RfbSession.UpdateRequestDue, prompt ? 0 : 1) << prompt;
        RfbSession.UpdateRequestDue = 0;
        Sent().clear();
        f.Feed(UpdateHeader(0));
        EXPECT_TRUE(Sent().empty()) << prompt;
        EXPECT_EQ(RfbSession.UpdateRequestDue, 1) << prompt;
        RfbSession.PromptUpdates = 0;
    }
}

// LastRect ends an update whose header gave 65535 rectangles. One with nothing but LastRect
// brings no picture: the update after it asks nothing ahead, so a server that answers such
// empty updates at once is paced by the tick.
TEST_F(ServerMessages, LastRectEndsTheUpdate) {
    StartSession(64, 48);
    RfbSession.PromptUpdates = 1;
    Feeder f;
    const Bytes lastRect = RectHead(0, 0, 0, 0, kEncodingLastRect);
    Bytes update = UpdateHeader(0xFFFF);
    Append(update, RawRect(0, 0, 4, 2, 1));
    Append(update, lastRect);
    const uint32_t before = UpdateParser.updatesDone;
    f.Feed(update);
    EXPECT_EQ(UpdateParser.UpdateState, MessageStart);
    EXPECT_EQ(UpdateParser.updatesDone, before + 1);
    EXPECT_EQ(Sent(), RequestBytes(1, 64, 48)); // asked as it began
    Bytes empty = UpdateHeader(0xFFFF);
    Append(empty, lastRect);
    Bytes twoRequests = RequestBytes(1, 64, 48);
    Append(twoRequests, RequestBytes(1, 64, 48));
    f.Feed(empty);
    EXPECT_EQ(Sent(), twoRequests);
    EXPECT_EQ(RfbSession.UpdateRequestDue, 0);
    f.Feed(empty); // the answer to that request, at once: nothing asked ahead, the tick next
    EXPECT_EQ(Sent(), twoRequests);
    EXPECT_EQ(RfbSession.UpdateRequestDue, 1);
    EXPECT_EQ(UpdateParser.updatesDone, before + 3);
    EXPECT_EQ(f.Buffered(), 0u);
    RfbSession.PromptUpdates = 0;
}

struct MapCase {
    uint16_t first, count;
    int32_t firstStored, lastStored; // inclusive; lastStored < firstStored: none
};
const MapCase kMapCases[] = {
    {0, 256, 0, 255}, {250, 10, 250, 255}, {255, 1, 255, 255},   {256, 5, 1, 0},
    {65535, 2, 1, 0}, {0, 0, 1, 0},        {100, 300, 100, 255},
};

TEST_F(ServerMessages, ColourMapEntriesPastTheTableAreIgnored) {
    for (const MapCase& c : kMapCases) {
        StartSession(64, 48);
        Bytes msg = ColourMap(c.first, c.count, 1);
        Feeder f;
        f.Feed(msg);
        EXPECT_EQ(f.Buffered(), 0u) << c.first << "+" << c.count;
        for (int32_t i = 0; i < 256; ++i) {
            const bool stored = i >= c.firstStored && i <= c.lastStored;
            const uint8_t expected = stored ? uint8_t(1 + (i - c.first)) : 0;
            ASSERT_EQ(ColourMapTable[i][0], expected) << c.first << "+" << c.count << " entry " << i;
        }
        EXPECT_EQ(Sent(), RequestBytes(0, 64, 48));
    }
}

TEST_F(ServerMessages, ColourMapWaitsForAllItsEntries) {
    Bytes msg = ColourMap(250, 10, 3);
    ASSERT_EQ(msg.size(), 66u);
    Feeder f;
    f.Feed(msg.data(), 65);
    EXPECT_EQ(f.Buffered(), 65u);
    EXPECT_EQ(ColourMapTable[250][0], 0);
    EXPECT_TRUE(Sent().empty());
    f.Feed(msg.data() + 65, 1);
    EXPECT_EQ(f.Buffered(), 0u);
    EXPECT_EQ(ColourMapTable[250][0], 3);
}

// 65,535 colours (393,216 bytes) do not fit the buffer: the first 256 are stored, the rest is
// skipped as it arrives and the next message is parsed.
TEST_F(ServerMessages, ColourMapLargerThanTheBufferIsSkipped) {
    for (size_t chunk : {size_t(1) << 20, size_t(65536), size_t(999)}) {
        StartSession(64, 48);
        Bytes stream = ColourMap(0, 65535, 1);
        U8(stream, 2);
        Append(stream, UpdateHeader(0));
        const int32_t beeps = plat::BeepCount();
        Feeder f;
        f.FeedInChunks(stream, chunk);
        EXPECT_EQ(f.Buffered(), 0u);
        EXPECT_EQ(ColourMapTable[0][0], 1);
        EXPECT_EQ(ColourMapTable[255][0], 0);
        EXPECT_EQ(ColourMapTable[254][0], 255);
        EXPECT_EQ(plat::BeepCount(), beeps + 1);
        EXPECT_EQ(RfbSession.UpdateRequestDue, 1);
        EXPECT_EQ(Sent(), RequestBytes(0, 64, 48));
    }
}

TEST_F(ServerMessages, ServerCutTextIsSkipped) {
    for (uint32_t length : {0u, 5u, 300000u, 327671u, 327672u, 400000u, 5000000u}) {
        StartSession(64, 48);
        Bytes stream;
        U8(stream, 3), U8(stream, 0), U8(stream, 0), U8(stream, 0), U32(stream, length);
        stream.resize(stream.size() + length, 'x');
        U8(stream, 2);
        const int32_t beeps = plat::BeepCount();
        Feeder f;
        f.FeedInChunks(stream, 65536);
        EXPECT_EQ(f.Buffered(), 0u) << length;
        EXPECT_EQ(plat::BeepCount(), beeps + 1) << length;
    }
}

TEST_F(ServerMessages, ShortCutTextWaitsWhole) {
    Bytes stream;
    U8(stream, 3), U8(stream, 0), U8(stream, 0), U8(stream, 0), U32(stream, 10);
    stream.resize(stream.size() + 10, 'x');
    Feeder f;
    f.Feed(stream.data(), 15);
    EXPECT_EQ(f.Buffered(), 15u);
    f.Feed(stream.data() + 15, 3);
    EXPECT_EQ(f.Buffered(), 0u);
}

TEST_F(ServerMessages, RectangleOutsideTheFramebufferDiscardsTheBuffer) {
    struct {
        uint16_t x, y, w, h;
        bool inside;
    } cases[] = {{0, 0, 64, 48, true},    {63, 47, 1, 1, true},        {1, 0, 64, 1, false},
                 {0, 1, 1, 48, false},    {64, 0, 0, 0, true},         {65, 0, 0, 0, false},
                 {0, 0, 65535, 1, false}, {65535, 65535, 1, 1, false}, {0, 48, 0, 0, true},
                 {0, 49, 1, 0, false}};
    for (const auto& c : cases) {
        StartSession(64, 48);
        Bytes stream = UpdateHeader(2);
        Append(stream, RectHead(c.x, c.y, c.w, c.h, 1));
        Append(stream, {0, 0, 0, 0});
        Feeder f;
        f.Feed(stream);
        if (c.inside) {
            EXPECT_EQ(f.results.back(), int32_t(stream.size()));
            EXPECT_EQ(UpdateParser.UpdateState, RectHeader);
            EXPECT_EQ(UpdateParser.rectanglesLeft, 1);
        } else {
            EXPECT_EQ(f.results.back(), -1) << c.x << "," << c.y << " " << c.w << "x" << c.h;
            EXPECT_EQ(f.Buffered(), 0u);
            EXPECT_EQ(UpdateParser.UpdateState, RectHeader);
            EXPECT_EQ(UpdateParser.rectanglesLeft, 2);
            EXPECT_EQ(EncodingCounters[CounterCopyRect], 0);
        }
    }
}

TEST_F(ServerMessages, ResizeRecreatesTheSurface) {
    Bytes stream;
    U8(stream, 15), U8(stream, 0), U16(stream, 1), U16(stream, 2), U16(stream, 640), U16(stream, 480),
        U16(stream, 0);
    Append(stream, UpdateHeader(2));
    Append(stream, RawRect(600, 400, 40, 80, 1));
    Append(stream, RectHead(600, 400, 41, 1, 0));
    Feeder f;
    f.Feed(stream);
    EXPECT_EQ(Surface.width, 640);
    EXPECT_EQ(Surface.height, 480);
    EXPECT_EQ(RfbSession.FramebufferWidth, 640);
    EXPECT_EQ(RfbSession.FramebufferHeight, 480);
    EXPECT_EQ(EncodingCounters[CounterRaw], 1);
    EXPECT_EQ(f.results.back(), -1);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ServerMessages, CursorShapeIsSkippedUncounted) {
    Bytes stream = UpdateHeader(2);
    Append(stream, RawRect(0, 0, 2, 1, 4));
    Append(stream, RectHead(3, 4, 10, 3, -239));
    stream.resize(stream.size() + (10 + 2) * 3, 0xEE); // pixels and a 2-byte mask per row
    U8(stream, 2);
    const int32_t beeps = plat::BeepCount();
    Feeder f;
    f.FeedInChunks(stream, 7);
    EXPECT_EQ(f.Buffered(), 0u);
    EXPECT_EQ(RfbSession.UpdateRequestDue, 1);
    EXPECT_EQ(EncodingCounters[CounterRaw], 1);
    int32_t total = 0;
    for (int32_t c : EncodingCounters) total += c;
    EXPECT_EQ(total, 1);
    EXPECT_EQ(plat::BeepCount(), beeps + 1);
    EXPECT_EQ(SurfaceIndices()[3 * 64 + 4 * 64], 0); // nothing drawn for the cursor
}

// A cursor shape of 65,535 x 65,535 (4.8 GB) is skipped as it arrives.
TEST_F(ServerMessages, HugeCursorShapeIsSkippedAsItArrives) {
    StartSession(65535, 65535);
    Bytes stream = UpdateHeader(1);
    Append(stream, RectHead(0, 0, 65535, 65535, -239));
    Feeder f;
    f.Feed(stream);
    Bytes junk(1 << 20, 0x55);
    for (int i = 0; i < 3; ++i) f.Feed(junk);
    EXPECT_EQ(f.Buffered(), 0u);
    EXPECT_EQ(UpdateParser.skipLeft, (65535ull + 8192) * 65535 - 3 * (1 << 20));
    EXPECT_EQ(RfbSession.UpdateRequestDue, 0);
}

TEST_F(ServerMessages, EmptyRectanglesFinishAtOnce) {
    for (int32_t encoding : {0, 5}) {
        for (auto size : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
            StartSession(64, 48);
            Bytes stream = UpdateHeader(2);
            Append(stream, RectHead(1, 1, uint16_t(size.first), uint16_t(size.second), encoding));
            Append(stream, RectHead(0, 0, uint16_t(size.first), uint16_t(size.second), encoding));
            Feeder f;
            f.Feed(stream);
            EXPECT_EQ(f.results.back(), int32_t(stream.size()));
            EXPECT_EQ(RfbSession.UpdateRequestDue, 1);
            EXPECT_EQ(EncodingCounters[encoding == 0 ? CounterRaw : CounterHextile], 2);
            EXPECT_EQ(UpdateParser.UpdateState, MessageStart);
        }
    }
}

TEST_F(ServerMessages, CountersAddUpPerEncoding) {
    Bytes stream = UpdateHeader(5);
    for (int i = 0; i < 3; ++i) {
        Append(stream, RectHead(uint16_t(16 * i), 0, 16, 16, 5));
        Append(stream, {2, uint8_t(i + 1)}); // background only
    }
    for (int i = 0; i < 2; ++i) {
        Append(stream, RectHead(0, 20, 8, 8, 1));
        Append(stream, {0, 0, 0, 0});
    }
    Feeder f;
    f.Feed(stream);
    EXPECT_EQ(EncodingCounters[CounterHextile], 3);
    EXPECT_EQ(EncodingCounters[CounterCopyRect], 2);
    EXPECT_EQ(EncodingCounters[CounterRaw], 0);
    EXPECT_EQ(RfbSession.UpdateRequestDue, 1);
    ResetUpdateParser();
    for (int32_t c : EncodingCounters) EXPECT_EQ(c, 0);
}

TEST_F(ServerMessages, CopyRectCopiesWithinTheSurface) {
    Bytes stream = UpdateHeader(2);
    Append(stream, RawRect(0, 0, 4, 4, 9));
    Append(stream, RectHead(10, 12, 4, 4, 1));
    U16(stream, 0), U16(stream, 0);
    Feeder f;
    f.FeedInChunks(stream, 3);
    Bytes s = SurfaceIndices();
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(s[size_t(12 + y) * 64 + 10 + x], s[size_t(y) * 64 + x]);
    EXPECT_EQ(s[12 * 64 + 11], uint8_t(9 + 7));
}

TEST_F(ServerMessages, UnknownEncodingDiscardsEveryChunk) {
    Bytes stream = UpdateHeader(1);
    Append(stream, RectHead(0, 0, 4, 4, 8));
    Append(stream, {1, 2, 3});
    BoxCapture boxes;
    Feeder f;
    f.Feed(stream);
    EXPECT_EQ(f.Buffered(), 0u);
    f.Feed(UpdateHeader(0));
    EXPECT_EQ(f.Buffered(), 0u);
    EXPECT_EQ(UpdateParser.UpdateState, RectData);
    EXPECT_EQ(RfbSession.UpdateRequestDue, 0);
    std::string text = boxes.Take();
    // One box per session; the second error is a status line only.
    EXPECT_EQ(Count(text, "message box \"Error\": server bug, wrong encoding"), 1) << text;
}

// A server that sends bad rectangle after bad rectangle raises one box in the session; the
// rest go to the status line, and the next session may show a box again.
TEST_F(ServerMessages, OneDecoderErrorBoxPerSession) {
    Options.statusToStderr = true;
    for (int32_t session = 0; session < 2; ++session) {
        SCOPED_TRACE(session);
        StartSession(64, 48);
        Bytes stream;
        for (int32_t i = 0; i < 5; ++i) {
            Append(stream, UpdateHeader(1));
            Append(stream, RectHead(0, 0, 4, 4, 7));
        }
        BoxCapture boxes;
        Feeder f;
        for (int32_t i = 0; i < 5; ++i) f.Feed(Bytes(stream.begin() + i * 16, stream.begin() + (i + 1) * 16));
        std::string text = boxes.Take();
        EXPECT_EQ(Count(text, "message box \"Error\""), 1) << text;
        // Every later chunk is wrong again, each time a status line only.
        EXPECT_GE(Count(text, "\nserver bug, wrong encoding\n"), 2) << text;
    }
    Options.statusToStderr = false;
}

TEST_F(ServerMessages, UnknownMessageTypeSkipsOneByte) {
    Bytes stream = {9, 200, 2, 4};
    const int32_t beeps = plat::BeepCount();
    Feeder f;
    f.Feed(stream);
    EXPECT_EQ(f.Buffered(), 0u);
    EXPECT_EQ(plat::BeepCount(), beeps + 1);
}

// A stream of every message kind gives the same surface and counters however it is split.
TEST_F(ServerMessages, SameResultInEveryFeed) {
    Bytes stream = ColourMap(0, 3, 7);
    U8(stream, 2);
    Append(stream, UpdateHeader(3));
    Append(stream, RawRect(1, 2, 5, 3, 1));
    Append(stream, RectHead(0, 0, 0, 4, 0));
    Append(stream, RectHead(20, 20, 5, 3, 1));
    U16(stream, 1), U16(stream, 2);
    U8(stream, 3), U8(stream, 0), U8(stream, 0), U8(stream, 0), U32(stream, 4);
    Append(stream, {'a', 'b', 'c', 'd'});
    Append(stream, UpdateHeader(1));
    Append(stream, RawRect(30, 30, 7, 2, 100));
    SameInEveryFeed(64, 48, stream, [](const char* how) {
        EXPECT_EQ(EncodingCounters[CounterRaw], 3) << how;
        EXPECT_EQ(EncodingCounters[CounterCopyRect], 1) << how;
        EXPECT_EQ(UpdateParser.UpdateState, MessageStart) << how;
        EXPECT_EQ(ColourMapTable[2][0], 9) << how;
    });
}

} // namespace
