// Text output: inside its box and the clip, in the text colour, with the mapped faces.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"

using namespace plat;

namespace {

uint32_t Get(Bitmap* b, int32_t x, int32_t y) {
    const uint8_t* p = BitmapBits(b) + int64_t(BitmapHeight(b) - 1 - y) * DibStride(BitmapWidth(b)) + 3 * x;
    return uint32_t(p[2]) | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16);
}

struct Canvas {
    Bitmap* bitmap;
    Dc* dc;
    Canvas(int32_t w, int32_t h) {
        bitmap = CreateDibSection(w, h, nullptr);
        dc = CreateCompatibleDc(nullptr);
        SelectBitmap(dc, bitmap);
        FillRect(dc, Rect{0, 0, w, h}, GetStockBrush(StockBrush::White));
    }
    ~Canvas() {
        DeleteDc(dc);
        DeleteBitmap(bitmap);
    }
};

bool Inside(const Rect& r, int32_t x, int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

TEST(GdiText, FacesMapToTheLiberationFonts) {
    for (const char16_t* face : {u"Courier New", u"MS Sans Serif", u"Tahoma", u"System", u"Unknown Face"}) {
        Font* f = CreateFontByName(face, 12, true);
        ASSERT_NE(f, nullptr) << "no font for a face";
        DeleteFont(f);
    }
    Canvas c(10, 10);
    Font* mono = CreateFontByName(u"Courier New", 12);
    SelectFont(c.dc, mono);
    EXPECT_EQ(MeasureText(c.dc, u"iiii").x, MeasureText(c.dc, u"WWWW").x) << "Courier New is monospaced";
    EXPECT_EQ(MeasureText(c.dc, u"x").y, 12) << "a positive height is the line height";
    Font* sans = CreateFontByName(u"Tahoma", 12);
    SelectFont(c.dc, sans);
    EXPECT_LT(MeasureText(c.dc, u"iiii").x, MeasureText(c.dc, u"WWWW").x) << "Tahoma is proportional";
    SelectFont(c.dc, nullptr);
    DeleteFont(mono);
    DeleteFont(sans);
}

TEST(GdiText, DrawTextStaysInsideItsBoxInTheTextColour) {
    struct Case {
        Rect box;
        uint32_t format;
        BkMode mode;
    } cases[] = {
        {{10, 10, 40, 25}, DT_LEFT, BkMode::Transparent},
        {{10, 10, 40, 25}, DT_CENTER | DT_VCENTER | DT_SINGLELINE, BkMode::Transparent},
        {{5, 5, 90, 60}, DT_LEFT | DT_WORDBREAK, BkMode::Transparent},
        {{60, 30, 100, 44}, DT_RIGHT, BkMode::Transparent},
        {{20, 20, 70, 35}, DT_LEFT, BkMode::Opaque},
    };
    const uint32_t ink = Rgb(0, 0, 255), bk = Rgb(0, 255, 0);
    for (const Case& k : cases) {
        Canvas c(100, 60);
        Font* f = CreateFontByName(u"Courier New", 12, true);
        SelectFont(c.dc, f);
        SetTextColour(c.dc, ink);
        SetBkColour(c.dc, bk);
        SetBkMode(c.dc, k.mode);
        DrawText(c.dc, u"Hello world, clipped text that is long", k.box, k.format);
        int inked = 0;
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = 0; x < 100; ++x) {
                uint32_t v = Get(c.bitmap, x, y);
                if (!Inside(k.box, x, y)) {
                    ASSERT_EQ(v, 0x00FFFFFFu) << "outside the box at " << x << "," << y;
                    continue;
                }
                if (v == ink)
                    ++inked;
                else if (k.mode == BkMode::Opaque)
                    EXPECT_TRUE(v == bk || v == 0x00FFFFFFu);
                else
                    ASSERT_EQ(v, 0x00FFFFFFu) << "only the text colour is drawn";
            }
        EXPECT_GT(inked, 10);
        SelectFont(c.dc, nullptr);
        DeleteFont(f);
    }
}

TEST(GdiText, TextOutClipsToTheGivenRectangleAndTheBitmap) {
    Canvas c(60, 20);
    Font* f = CreateFontByName(u"Courier New", 12, true);
    SelectFont(c.dc, f);
    SetTextColour(c.dc, Rgb(255, 0, 0));
    SetBkMode(c.dc, BkMode::Transparent);
    Rect clip{0, 0, 20, 20};
    TextOut(c.dc, 2, 2, u"MMMMMMMMMMMMMMMMMMMM", &clip);
    int inked = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 60; ++x)
            if (Get(c.bitmap, x, y) != 0x00FFFFFFu) {
                EXPECT_LT(x, 20);
                ++inked;
            }
    EXPECT_GT(inked, 0);
    TextOut(c.dc, 40, 15, u"MMMMMMMMMMMM"); // runs off the right and bottom edges
    TextOut(c.dc, -30, -8, u"MMMMMMMMMMMM");
    SelectFont(c.dc, nullptr);
    DeleteFont(f);
}

} // namespace

namespace {

TEST(GdiText, WordBreakFillsLinesToTheBoxWidth) {
    Canvas c(200, 200);
    Font* f = CreateFontByName(u"Courier New", 12);
    SelectFont(c.dc, f);
    int32_t m = MeasureText(c.dc, u"M").x, line = MeasureText(c.dc, u"M").y;
    struct Case {
        const char16_t* text;
        int32_t chars; // box width in characters
        int32_t lines;
    } cases[] = {
        {u"one two three", 7, 2}, // "one two" / "three"
        {u"one two three", 13, 1},
        {u"one two three", 3, 4}, // "one" / "two" / "thr" / "ee"
        {u"MMMMMMMMMM", 3, 4},    // a word wider than the box breaks between characters
        {u"a\nb\r\nc", 10, 3},    // line breaks
        {u"", 5, 1},
    };
    for (const Case& k : cases) {
        Rect box{0, 0, k.chars * m, 200};
        EXPECT_EQ(DrawText(c.dc, k.text, box, DT_LEFT | DT_WORDBREAK), k.lines * line) << k.chars;
    }
    EXPECT_EQ(DrawText(c.dc, u"a\nb", Rect{0, 0, 100, 100}, DT_SINGLELINE), line);
    EXPECT_EQ(MeasureText(c.dc, u"ab\nabc").x, 3 * m);
    EXPECT_EQ(MeasureText(c.dc, u"ab\nabc").y, 2 * line);
    SelectFont(c.dc, nullptr);
    DeleteFont(f);
}

} // namespace
