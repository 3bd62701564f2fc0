// Update regions, WM_PAINT and WM_ERASEBKGND, window contexts clipped on the composed screen,
// the window tree (destroy order, find, focus).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"

using namespace plat;

namespace {

struct Event {
    Hwnd window;
    uint32_t message;
    Rect paint;
};
std::vector<Event> Events;

LResult TreeProc(Hwnd w, uint32_t m, WParam wp, LParam lp) {
    switch (m) {
    case WM_PAINT: {
        PaintInfo pi;
        Dc* dc = BeginPaint(w, pi);
        Events.push_back(Event{w, m, pi.paint});
        Brush* b = CreateSolidBrush(uint32_t(reinterpret_cast<uintptr_t>(GetWinUserData(w))));
        FillRect(dc, GetClientRect(w), b); // clipped to the paint rectangle and the visible part
        DeleteBrush(b);
        EndPaint(w, pi);
        return 0;
    }
    case WM_ERASEBKGND:
    case WM_DESTROY:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SIZE:
        Events.push_back(Event{w, m, Rect{}});
        return m == WM_ERASEBKGND ? 1 : 0;
    default:
        return DefaultWindowProc(w, m, wp, lp);
    }
}

struct WindowTest : ::testing::Test {
    void SetUp() override {
        detail::ResetMessageState();
        detail::InitScreen(100, 80);
        WindowClass c;
        c.name = u"TreeTest";
        c.proc = TreeProc;
        RegisterWindowClass(c);
        Events.clear();
    }
    void TearDown() override {
        for (Hwnd w : made) DestroyWin(w);
        UnregisterWindowClass(u"TreeTest");
        detail::ResetMessageState();
        detail::FreeScreen();
    }
    std::vector<Hwnd> made;
    Hwnd Make(uint32_t style, Rect r, Hwnd parent, uint32_t colour) {
        Hwnd w = CreateWin(u"TreeTest", u"", style, r.left, r.top, r.Width(), r.Height(), parent, 0);
        SetWinUserData(w, reinterpret_cast<void*>(uintptr_t(colour)));
        if (!parent) made.push_back(w);
        return w;
    }
    // Dispatches everything that is there; returns the WM_PAINT events in order.
    void Drain() {
        Message m;
        while (PeekMessage(m)) DispatchMessage(m);
    }
    uint32_t ScreenPixel(int32_t x, int32_t y) {
        uint8_t rgb[3];
        detail::ComposeRgb(Rect{x, y, x + 1, y + 1}, rgb, 3);
        return Rgb(rgb[0], rgb[1], rgb[2]);
    }
    std::vector<Event> Only(uint32_t message) {
        std::vector<Event> out;
        for (const Event& e : Events)
            if (e.message == message) out.push_back(e);
        return out;
    }
};

bool Same(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(WindowTest, PaintComesOnlyForANonEmptyUpdateRegionWithItsRectangle) {
    Hwnd w = Make(WS_VISIBLE, Rect{0, 0, 50, 40}, nullptr, 0);
    Drain();
    Events.clear();
    Message m;
    Rect none{10, 10, 10, 20}, outside{60, 0, 70, 10};
    InvalidateWinRect(w, &none, false);
    InvalidateWinRect(w, &outside, false);
    EXPECT_FALSE(PeekMessage(m)) << "empty and outside rectangles make no update region";
    struct Case {
        std::vector<Rect> rects;
        Rect expect;
    } cases[] = {
        {{{5, 6, 15, 16}}, {5, 6, 15, 16}},
        {{{5, 6, 15, 16}, {20, 1, 30, 8}}, {5, 1, 30, 16}}, // union
        {{{-10, -10, 5, 5}}, {0, 0, 5, 5}},                 // clipped to the client area
        {{{45, 35, 90, 90}, {0, 0, 0, 0}}, {45, 35, 50, 40}},
    };
    for (const Case& c : cases) {
        Events.clear();
        for (const Rect& r : c.rects) InvalidateWinRect(w, &r, false);
        Rect u;
        ASSERT_TRUE(GetUpdateRect(w, u));
        Drain();
        std::vector<Event> paints = Only(WM_PAINT);
        ASSERT_EQ(paints.size(), 1u);
        EXPECT_TRUE(Same(paints[0].paint, c.expect))
            << paints[0].paint.left << "," << paints[0].paint.top << "," << paints[0].paint.right << ","
            << paints[0].paint.bottom;
        EXPECT_TRUE(Only(WM_ERASEBKGND).empty()) << "no erase was asked for";
        EXPECT_FALSE(GetUpdateRect(w, u));
    }
}

// A paint that fills its whole bounds changes only the parts that were invalidated: two far
// corners leave the middle alone, on the screen and in what the backend is told to show.
TEST_F(WindowTest, PaintDrawsOnlyTheInvalidatedPartsNotTheirBounds) {
    const uint32_t kOld = Rgb(10, 20, 30), kNew = Rgb(200, 100, 50);
    Hwnd w = Make(WS_VISIBLE, Rect{0, 0, 100, 80}, nullptr, kOld);
    Drain();
    struct Case {
        std::vector<Rect> rects;
        std::vector<Point> untouched;
        int64_t mostShown; // pixels the backend may be told to show again
    } cases[] = {
        {{{0, 0, 10, 10}, {90, 70, 100, 80}}, {{50, 40}, {95, 5}, {5, 75}}, 200},
        // Parts that overlap are painted as their bounds.
        {{{0, 0, 10, 10}, {5, 5, 20, 20}, {80, 0, 100, 10}}, {{50, 40}, {50, 5}, {85, 15}}, 600},
        {{{0, 0, 10, 10}, {0, 0, 10, 10}}, {{10, 10}, {50, 40}}, 100},
    };
    for (const Case& c : cases) {
        SetWinUserData(w, reinterpret_cast<void*>(uintptr_t(kOld)));
        InvalidateWinRect(w, nullptr, false);
        Drain();
        detail::TakeScreenDirty();
        SetWinUserData(w, reinterpret_cast<void*>(uintptr_t(kNew)));
        for (const Rect& r : c.rects) InvalidateWinRect(w, &r, false);
        Drain();
        for (const Rect& r : c.rects)
            for (int32_t y = r.top; y < r.bottom; ++y)
                for (int32_t x = r.left; x < r.right; ++x)
                    ASSERT_EQ(ScreenPixel(x, y), kNew) << x << "," << y;
        for (const Point& p : c.untouched) EXPECT_EQ(ScreenPixel(p.x, p.y), kOld) << p.x << "," << p.y;
        int64_t dirty = 0;
        for (const Rect& r : detail::TakeScreenDirty()) dirty += int64_t(r.Width()) * r.Height();
        EXPECT_LE(dirty, c.mostShown) << "the screen's changed parts are the invalidated ones";
    }
}

// Many scattered parts still all get painted (the region is then kept as its bounds).
TEST_F(WindowTest, ManyInvalidatedPartsAreAllPainted) {
    Hwnd w = Make(WS_VISIBLE, Rect{0, 0, 100, 80}, nullptr, Rgb(1, 1, 1));
    Drain();
    SetWinUserData(w, reinterpret_cast<void*>(uintptr_t(Rgb(7, 8, 9))));
    for (int32_t i = 0; i < 40; ++i) {
        Rect r{(i % 10) * 10, (i / 10) * 20, (i % 10) * 10 + 2, (i / 10) * 20 + 2};
        InvalidateWinRect(w, &r, false);
    }
    Drain();
    ASSERT_EQ(Only(WM_PAINT).size(), 2u) << "the first paint and one for all the parts";
    for (int32_t i = 0; i < 40; ++i)
        EXPECT_EQ(ScreenPixel((i % 10) * 10 + 1, (i / 10) * 20 + 1), Rgb(7, 8, 9));
}

TEST_F(WindowTest, EraseComesBeforeThePaintWhenAskedFor) {
    Hwnd w = Make(WS_VISIBLE, Rect{0, 0, 50, 40}, nullptr, 0);
    Drain();
    Events.clear();
    Rect r{1, 2, 3, 4};
    InvalidateWinRect(w, &r, true);
    Drain();
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0].message, WM_ERASEBKGND);
    EXPECT_EQ(Events[1].message, WM_PAINT);
}

TEST_F(WindowTest, HiddenWindowsPaintWhenShown) {
    Hwnd w = Make(0, Rect{0, 0, 50, 40}, nullptr, 0);
    InvalidateWinRect(w, nullptr, false);
    Drain();
    EXPECT_TRUE(Only(WM_PAINT).empty());
    ShowWin(w, SW_SHOW);
    Drain();
    EXPECT_EQ(Only(WM_PAINT).size(), 1u);
}

TEST_F(WindowTest, ChildrenAndLaterPopupsStayAboveWhatIsDrawnBelowThem) {
    const uint32_t kParent = Rgb(200, 0, 0), kChild = Rgb(0, 200, 0), kPopup = Rgb(0, 0, 200),
                   kSibling = Rgb(200, 200, 0);
    Hwnd parent = Make(WS_VISIBLE, Rect{0, 0, 100, 80}, nullptr, kParent);
    Hwnd child = Make(WS_CHILD | WS_VISIBLE, Rect{10, 10, 30, 30}, parent, kChild);
    Make(WS_CHILD | WS_VISIBLE, Rect{20, 20, 40, 40}, parent, kSibling);
    Hwnd popup = Make(WS_POPUP | WS_VISIBLE, Rect{50, 50, 70, 70}, nullptr, kPopup);
    Hwnd plain =
        Make(WS_VISIBLE, Rect{60, 0, 90, 60}, nullptr, Rgb(9, 9, 9)); // ordinary, later, but below the popup
    Drain();
    // Painting the parent again everywhere leaves its children and the windows above alone.
    InvalidateWinRect(parent, nullptr, false);
    InvalidateWinRect(child, nullptr, false);
    Drain();
    EXPECT_EQ(ScreenPixel(5, 5), kParent);
    EXPECT_EQ(ScreenPixel(15, 15), kChild);
    EXPECT_EQ(ScreenPixel(25, 25), kSibling) << "the later sibling is above";
    EXPECT_EQ(ScreenPixel(35, 35), kSibling);
    EXPECT_EQ(ScreenPixel(55, 55), kPopup);
    EXPECT_EQ(ScreenPixel(65, 65), kPopup) << "popups are above ordinary top-level windows";
    EXPECT_EQ(ScreenPixel(65, 5), Rgb(9, 9, 9));
    // A context drawing outside a window's own rectangle changes nothing there.
    Dc* dc = GetWinDc(child);
    Brush* b = CreateSolidBrush(Rgb(1, 2, 3));
    FillRect(dc, Rect{-50, -50, 200, 200}, b);
    DeleteBrush(b);
    ReleaseWinDc(child, dc);
    EXPECT_EQ(ScreenPixel(15, 15), Rgb(1, 2, 3));
    EXPECT_EQ(ScreenPixel(25, 25), kSibling);
    EXPECT_EQ(ScreenPixel(5, 5), kParent);
    EXPECT_EQ(ScreenPixel(31, 15), kParent);
    // Destroying the popup shows what was below it again.
    DestroyWin(popup);
    made.erase(std::find(made.begin(), made.end(), popup));
    Drain();
    EXPECT_EQ(ScreenPixel(55, 55), kParent);
    (void)plain;
}

TEST_F(WindowTest, DestroySendsWmDestroyToChildrenFirst) {
    Hwnd top = Make(WS_VISIBLE, Rect{0, 0, 50, 50}, nullptr, 0);
    Hwnd a = Make(WS_CHILD | WS_VISIBLE, Rect{0, 0, 10, 10}, top, 0);
    Hwnd a1 = Make(WS_CHILD | WS_VISIBLE, Rect{0, 0, 5, 5}, a, 0);
    Hwnd b = Make(WS_CHILD, Rect{20, 0, 30, 10}, top, 0);
    Events.clear();
    made.clear();
    EXPECT_TRUE(DestroyWin(top));
    std::vector<Hwnd> order;
    for (const Event& e : Only(WM_DESTROY)) order.push_back(e.window);
    EXPECT_EQ(order, (std::vector<Hwnd>{a1, a, b, top}));
    for (Hwnd w : {top, a, a1, b}) EXPECT_FALSE(IsWindowAlive(w));
    EXPECT_FALSE(DestroyWin(top));
}

TEST_F(WindowTest, FindChildrenGeometryAndFocus) {
    Hwnd top = Make(WS_VISIBLE, Rect{5, 6, 55, 66}, nullptr, 0);
    Hwnd kid = CreateWin(u"TreeTest", u"k", WS_CHILD | WS_VISIBLE, 3, 4, 10, 10, top, 77);
    EXPECT_EQ(FindWin(u"TreeTest"), top);
    EXPECT_EQ(FindWin(u"NoSuchClass"), nullptr);
    EXPECT_EQ(GetChildById(top, 77), kid);
    EXPECT_EQ(GetParentWin(kid), top);
    Rect wr = GetWindowRect(kid);
    EXPECT_TRUE(Same(wr, Rect{8, 10, 18, 20}));
    Point p = ScreenToClient(kid, Point{10, 12});
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(GetFocusWin(), top) << "a visible top-level window takes the focus";
    Events.clear();
    EXPECT_EQ(SetFocusWin(kid), top);
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0].message, WM_KILLFOCUS);
    EXPECT_EQ(Events[0].window, top);
    EXPECT_EQ(Events[1].message, WM_SETFOCUS);
    EXPECT_EQ(Events[1].window, kid);
    Events.clear();
    MoveWin(top, 0, 0, 40, 40, true);
    EXPECT_EQ(Only(WM_SIZE).size(), 1u);
    DestroyWin(kid);
    EXPECT_EQ(GetFocusWin(), nullptr);
}

} // namespace
