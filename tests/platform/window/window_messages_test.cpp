// The message queue: posting order across threads, the modal loop, timers, quit.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/window/window.h"
#include "platform/window/window_internal.h"

using namespace plat;

namespace {

std::vector<WParam> Seen;
bool ModalDone = false;
int ModalDepth = 0;
std::vector<int> SeenDepth;

LResult RecordProc(Hwnd w, uint32_t m, WParam wp, LParam lp) {
    if (m == WM_USER + 1) {
        Seen.push_back(wp);
        SeenDepth.push_back(ModalDepth);
        return 0;
    }
    if (m == WM_USER + 2) { // enters a modal loop, as a message box does
        ++ModalDepth;
        ModalDone = false;
        RunModalLoop(&ModalDone);
        --ModalDepth;
        return 0;
    }
    if (m == WM_USER + 3) {
        ModalDone = true;
        return 0;
    }
    if (m == WM_TIMER) {
        Seen.push_back(wp);
        return 0;
    }
    return DefaultWindowProc(w, m, wp, lp);
}

struct MessageTest : ::testing::Test {
    Hwnd w = nullptr;
    void SetUp() override {
        detail::ResetMessageState();
        Seen.clear();
        SeenDepth.clear();
        WindowClass c;
        c.name = u"RecordTest";
        c.proc = RecordProc;
        RegisterWindowClass(c);
        w = CreateWin(u"RecordTest", u"", WS_VISIBLE, 0, 0, 10, 10, nullptr, 0);
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        DestroyWin(w);
        UnregisterWindowClass(u"RecordTest");
        detail::ResetMessageState();
    }
    int RunUntilQuit() {
        Message m;
        while (GetMessage(m)) DispatchMessage(m);
        return int(m.wParam);
    }
};

TEST_F(MessageTest, PostsFromAnotherThreadArriveInOrder) {
    constexpr int kCount = 5000;
    std::thread poster([this] {
        for (int i = 0; i < kCount; ++i) PostWinMessage(w, WM_USER + 1, WParam(i), 0);
        PostQuit(7);
    });
    EXPECT_EQ(RunUntilQuit(), 7);
    poster.join();
    ASSERT_EQ(Seen.size(), size_t(kCount));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(Seen[size_t(i)], WParam(i));
}

TEST_F(MessageTest, ModalLoopKeepsDispatchingPostsInOrder) {
    constexpr int kCount = 2000;
    PostWinMessage(w, WM_USER + 2, 0, 0);
    std::thread poster([this] {
        for (int i = 0; i < kCount; ++i) PostWinMessage(w, WM_USER + 1, WParam(i), 0);
        PostWinMessage(w, WM_USER + 3, 0, 0); // ends the modal loop
        PostWinMessage(w, WM_USER + 1, WParam(kCount), 0);
        PostQuit(0);
    });
    RunUntilQuit();
    poster.join();
    ASSERT_EQ(Seen.size(), size_t(kCount + 1));
    for (int i = 0; i <= kCount; ++i) ASSERT_EQ(Seen[size_t(i)], WParam(i));
    // Everything before the end message was dispatched inside the modal loop.
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(SeenDepth[size_t(i)], 1);
    EXPECT_EQ(SeenDepth[size_t(kCount)], 0);
}

TEST_F(MessageTest, QuitInsideModalLoopEndsItAndReachesTheOuterLoop) {
    PostWinMessage(w, WM_USER + 2, 0, 0);
    PostQuit(5);
    PostWinMessage(w, WM_USER + 1, 1, 0);
    EXPECT_EQ(RunUntilQuit(), 5);
    EXPECT_EQ(ModalDepth, 0);
    EXPECT_TRUE(Seen.empty()); // the quit came first
}

TEST_F(MessageTest, PostedMessagesComeBeforeTimersAndPaints) {
    InvalidateWinRect(w, nullptr, false);
    SetWinTimer(w, 9, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PostWinMessage(w, WM_USER + 1, 1, 0);
    Message m;
    ASSERT_TRUE(GetMessage(m));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(GetMessage(m));
    EXPECT_EQ(m.message, WM_TIMER);
    KillWinTimer(w, 9);
    ASSERT_TRUE(GetMessage(m));
    EXPECT_EQ(m.message, WM_PAINT);
    DispatchMessage(m);
    EXPECT_FALSE(PeekMessage(m));
}

TEST_F(MessageTest, TimersTickWithTheirIdUntilKilled) {
    SetWinTimer(w, 3, 5);
    Message m;
    while (Seen.size() < 5 && GetMessage(m)) DispatchMessage(m);
    for (WParam id : Seen) EXPECT_EQ(id, 3u);
    KillWinTimer(w, 3);
    Seen.clear();
    // A second timer much later than the first one's period: the killed one stays silent.
    SetWinTimer(w, 4, 60);
    while (Seen.empty() && GetMessage(m)) DispatchMessage(m);
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0], 4u);
    KillWinTimer(w, 4);
}

TEST_F(MessageTest, MissedTimerPeriodsCoalesceIntoOneTick) {
    SetWinTimer(w, 1, 300);
    std::this_thread::sleep_for(std::chrono::milliseconds(750));
    int ticks = 0;
    Message m;
    while (PeekMessage(m)) {
        if (m.message == WM_TIMER) ++ticks;
        DispatchMessage(m);
    }
    EXPECT_EQ(ticks, 1);
    KillWinTimer(w, 1);
}

TEST_F(MessageTest, TimersOfADestroyedWindowStop) {
    Hwnd other = CreateWin(u"RecordTest", u"", 0, 0, 0, 5, 5, nullptr, 0);
    SetWinTimer(other, 1, 1);
    DestroyWin(other);
    EXPECT_FALSE(KillWinTimer(other, 1));
}

TEST_F(MessageTest, PostsToDestroyedWindowsAreDropped) {
    Hwnd other = CreateWin(u"RecordTest", u"", 0, 0, 0, 5, 5, nullptr, 0);
    PostWinMessage(other, WM_USER + 1, 1, 0);
    DestroyWin(other);
    PostWinMessage(w, WM_USER + 1, 2, 0);
    PostQuit(0);
    RunUntilQuit();
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0], 2u);
}

} // namespace

namespace {

TEST_F(MessageTest, AnIdleLoopSleepsUntilSomethingArrives) {
    Message m;
    while (PeekMessage(m)) DispatchMessage(m);
    int64_t before = detail::WaitCount();
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        PostWinMessage(w, WM_USER + 1, 42, 0);
    });
    ASSERT_TRUE(GetMessage(m));
    poster.join();
    EXPECT_EQ(m.wParam, 42u);
    // One sleep for the whole idle time (a spurious wake-up would add one more at most).
    EXPECT_LE(detail::WaitCount() - before, 2);
    EXPECT_GE(detail::WaitCount() - before, 1);
}

TEST_F(MessageTest, AnIdleLoopWithATimerSleepsUntilItIsDue) {
    Message m;
    while (PeekMessage(m)) DispatchMessage(m);
    SetWinTimer(w, 5, 250);
    int64_t before = detail::WaitCount();
    ASSERT_TRUE(GetMessage(m));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_LE(detail::WaitCount() - before, 2);
    KillWinTimer(w, 5);
}

} // namespace
