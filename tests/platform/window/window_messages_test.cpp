// The message queue: posting order across threads, the modal loop, timers, quit; the hooks the
// parts above set (a popup menu's presses and keys, the menu bars' layout after a size change,
// the scripted user's idle step), which unset leave the windows everything.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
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
std::vector<std::string> Input; // presses, keys, characters, sizes and the hooks' calls

LResult RecordProc(Hwnd w, uint32_t m, WParam wp, LParam lp) {
    if (m == WM_LBUTTONDOWN) Input.push_back("press");
    if (m == WM_KEYDOWN) Input.push_back("key " + std::to_string(wp));
    if (m == WM_CHAR) Input.push_back("char " + std::to_string(wp));
    if (m == WM_SIZE) Input.push_back("size");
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
        Input.clear();
        WindowClass c;
        c.name = u"RecordTest";
        c.proc = RecordProc;
        RegisterWindowClass(c);
        w = CreateWin(u"RecordTest", u"", WS_VISIBLE, 0, 0, 10, 10, nullptr, 0);
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        detail::SetMenuHooks(detail::MenuHooks{});
        detail::SetIdleHooks(detail::IdleHooks{});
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

// ---- the hooks of the parts above

bool MenuUp = false;
Hwnd IdleTarget = nullptr;
int IdleSteps = 0;

bool TakesPress(Point) {
    Input.push_back("menu press");
    return MenuUp;
}
bool TakesKey(uint32_t) {
    return MenuUp;
}
bool MenuOpen() {
    return MenuUp;
}
void Sized(Window*) {
    Input.push_back("layout");
}
constexpr detail::MenuHooks kMenu{TakesPress, TakesKey, MenuOpen, Sized};

// One step posts a message, as a script line would; then there is nothing left to do.
bool Step() {
    if (IdleSteps++ > 0) return false;
    PostWinMessage(IdleTarget, WM_USER + 1, 9, 0);
    return true;
}
int64_t NoWake() {
    return -1;
}

void Push(detail::InputKind kind, uint32_t code = 0) {
    detail::InputEvent e;
    e.kind = kind;
    e.at = Point{5, 5};
    e.code = code;
    detail::PushInput(e);
}

void Drain() {
    Message m;
    while (PeekMessage(m)) DispatchMessage(m);
}

TEST_F(MessageTest, WithoutMenuHooksTheWindowsGetEveryPressAndKey) {
    Push(detail::InputKind::Press);
    Push(detail::InputKind::Key, VK_DOWN);
    Push(detail::InputKind::Char, 'a');
    Drain();
    EXPECT_EQ(Input, (std::vector<std::string>{"press", "key 40", "char 97"}));
}

TEST_F(MessageTest, AnOpenMenuTakesPressesKeysAndTheirCharacters) {
    detail::SetMenuHooks(kMenu);
    MenuUp = true;
    Push(detail::InputKind::Press);
    Push(detail::InputKind::Key, VK_DOWN);
    Push(detail::InputKind::Char, 'a');
    Drain();
    EXPECT_EQ(Input, (std::vector<std::string>{"menu press"}));
    MenuUp = false;
    Push(detail::InputKind::Press);
    Push(detail::InputKind::Key, VK_DOWN);
    Drain();
    EXPECT_EQ(Input, (std::vector<std::string>{"menu press", "menu press", "press", "key 40"}));
}

TEST_F(MessageTest, MenuBarsAreLaidOutAfterTheOwnersSizeMessage) {
    detail::SetMenuHooks(kMenu);
    MoveWin(w, 0, 0, 80, 60);
    MoveWin(w, 5, 5, 80, 60); // moved, not resized: no layout
    EXPECT_EQ(Input, (std::vector<std::string>{"size", "layout"}));
}

TEST_F(MessageTest, TheIdleStepRunsWhenTheQueueIsEmptyAndNotForPeeks) {
    IdleTarget = w;
    IdleSteps = 0;
    detail::SetIdleHooks(detail::IdleHooks{Step, NoWake});
    Drain();
    EXPECT_EQ(IdleSteps, 0) << "PeekMessage runs no step";
    PostWinMessage(w, WM_USER + 1, 1, 0);
    Message m;
    ASSERT_TRUE(GetMessage(m));
    EXPECT_EQ(m.wParam, 1u) << "what is queued comes before the step";
    EXPECT_EQ(IdleSteps, 0);
    ASSERT_TRUE(GetMessage(m));
    EXPECT_EQ(m.wParam, 9u);
    EXPECT_EQ(IdleSteps, 1);
}

} // namespace

namespace {

// ---- the present hold: changes reach the display when the hook lets them, or when the hold
// runs out; the display hook posts a message so that the loop's caller sees each present.

Hwnd PresentTarget = nullptr;
bool HoldOn = false;
int HoldAsked = 0;
int64_t FirstHeldAt = -1; // when the hook first said "held"
std::vector<int64_t> PresentedAt;
bool ReleaseOnFirstHold = false; // the first "held" answer also posts a message, as arriving data would

bool Held() {
    ++HoldAsked;
    if (HoldOn && FirstHeldAt < 0) {
        FirstHeldAt = detail::NowMs();
        if (ReleaseOnFirstHold) PostWinMessage(PresentTarget, WM_USER + 4, 0, 0);
    }
    return HoldOn;
}

void CountPresent() {
    detail::TakeScreenDirty();
    PresentedAt.push_back(detail::NowMs());
    PostWinMessage(PresentTarget, WM_USER + 5, WParam(PresentedAt.size()), 0);
}

struct PresentHoldTest : MessageTest {
    void SetUp() override {
        MessageTest::SetUp();
        detail::InitScreen(100, 80);
        Drain(); // the window's first paint
        detail::TakeScreenDirty();
        PresentTarget = w;
        HoldOn = false;
        HoldAsked = 0;
        FirstHeldAt = -1;
        PresentedAt.clear();
        ReleaseOnFirstHold = false;
        detail::BackendHooks hooks;
        hooks.present = CountPresent;
        detail::SetBackendHooks(hooks);
        SetPresentHeldHook(Held);
        // A guard: a loop that misses what it should wake for ends here, long after any hold.
        SetWinTimer(w, 77, 5000);
    }
    void TearDown() override {
        SetPresentHeldHook(nullptr);
        detail::SetBackendHooks(detail::BackendHooks{});
        KillWinTimer(w, 77);
        MessageTest::TearDown();
    }
    static void Damage() { detail::MarkScreenDirty(Rect{10, 10, 20, 20}); }
};

TEST_F(PresentHoldTest, WithoutAHoldChangesAreShownWhenTheLoopFirstGoesIdle) {
    for (bool (*hook)() : {static_cast<bool (*)()>(nullptr), Held}) {
        SetPresentHeldHook(hook);
        PresentedAt.clear();
        Damage();
        int64_t before = detail::WaitCount();
        Message m;
        ASSERT_TRUE(GetMessage(m));
        ASSERT_EQ(m.message, WM_USER + 5u);
        EXPECT_EQ(PresentedAt.size(), 1u);
        EXPECT_EQ(detail::WaitCount() - before, 1) << "shown before the first sleep";
    }
}

TEST_F(PresentHoldTest, HeldChangesAreShownWhenTheHoldRunsOut) {
    HoldOn = true;
    Damage();
    int64_t before = detail::WaitCount();
    Message m;
    ASSERT_TRUE(GetMessage(m));
    ASSERT_EQ(m.message, WM_USER + 5u) << "woke for something else than the hold's end";
    ASSERT_EQ(PresentedAt.size(), 1u);
    EXPECT_GE(PresentedAt[0] - FirstHeldAt, kPresentHoldMs - 1);
    // One sleep until the hold's end, the next one shows the changes (and returns at once).
    EXPECT_EQ(detail::WaitCount() - before, 2);
}

TEST_F(PresentHoldTest, ReleasedChangesAreShownAtTheNextIdle) {
    HoldOn = true;
    ReleaseOnFirstHold = true;
    Damage();
    Message m;
    ASSERT_TRUE(GetMessage(m));
    ASSERT_EQ(m.message, WM_USER + 4u);
    EXPECT_TRUE(PresentedAt.empty()) << "held while the hook says so";
    HoldOn = false; // the update is complete
    int64_t before = detail::WaitCount();
    ASSERT_TRUE(GetMessage(m));
    ASSERT_EQ(m.message, WM_USER + 5u);
    EXPECT_EQ(PresentedAt.size(), 1u);
    EXPECT_EQ(detail::WaitCount() - before, 1) << "no wait for the hold's end";
}

TEST_F(PresentHoldTest, ABusyLoopStillShowsHeldChangesWhenTheHoldRunsOut) {
    HoldOn = true;
    ReleaseOnFirstHold = true;
    Damage();
    Message m;
    ASSERT_TRUE(GetMessage(m)); // the hold has begun
    ASSERT_EQ(m.message, WM_USER + 4u);
    // Messages keep coming, so the loop never sleeps: the busy path shows the changes.
    int64_t before = detail::WaitCount();
    PostWinMessage(w, WM_USER + 1, 0, 0);
    while (PresentedAt.empty()) {
        ASSERT_TRUE(GetMessage(m));
        ASSERT_NE(m.message, WM_TIMER) << "not shown at the hold's end";
        PostWinMessage(w, WM_USER + 1, 0, 0);
    }
    EXPECT_EQ(detail::WaitCount(), before);
    EXPECT_GE(PresentedAt[0] - FirstHeldAt, kPresentHoldMs - 1);
    Drain();
}

TEST_F(PresentHoldTest, AHoldWithNothingToShowSetsNoDeadline) {
    // Held with nothing changed, and held again after the held changes were shown at the end of
    // the hold (an update that stalls half-way): either way the idle loop sleeps until a post.
    HoldOn = true;
    for (bool changed : {false, true}) {
        if (changed) {
            Damage();
            Message m;
            ASSERT_TRUE(GetMessage(m));
            ASSERT_EQ(m.message, WM_USER + 5u);
        }
        int64_t before = detail::WaitCount();
        std::thread poster([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            PostWinMessage(w, WM_USER + 1, 42, 0);
        });
        Message m;
        ASSERT_TRUE(GetMessage(m));
        poster.join();
        EXPECT_EQ(m.wParam, 42u);
        // One sleep: nothing wakes this loop but the post (no input, no timer due).
        EXPECT_EQ(detail::WaitCount() - before, 1) << "changed " << changed;
    }
    EXPECT_EQ(PresentedAt.size(), 1u);
}

} // namespace
