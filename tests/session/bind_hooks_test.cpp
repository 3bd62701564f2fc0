// The hook table as start-up binds it: every entry set, the send route choosing the tunnel or
// the socket by the "ssh2" setting at each send, and the window's present hold following the
// update parser.
#include <gtest/gtest.h>

#include <vector>

#include "config/config.h"
#include "net/send.h"
#include "net/session_state.h"
#include "platform/window/window_internal.h"
#include "rfb/handshake.h"
#include "rfb/rfb_session.h"
#include "session/bind_hooks.h"
#include "session/session_test_support.h"
#include "shell/hooks.h"
#include "shell/shell_state.h"

namespace {

TEST(BindSessionHooks, SetsEveryEntry) {
    Hooks = ServiceHookTable{};
    BindSessionHooks();
    EXPECT_NE(Hooks.routeToServer, nullptr);
    EXPECT_NE(Hooks.deliverTunnelData, nullptr);
    EXPECT_NE(Hooks.tunnelDataHeld, nullptr);
    EXPECT_NE(Hooks.askVncPassword, nullptr);
    EXPECT_NE(Hooks.askSshSignOn, nullptr);
    EXPECT_NE(Hooks.askHostKey, nullptr);
    EXPECT_NE(Hooks.endOverrunSession, nullptr);
    EXPECT_NE(Hooks.endRefusedSession, nullptr);
    EXPECT_NE(Hooks.runDeferredNetEvents, nullptr);
    EXPECT_NE(Hooks.damage, nullptr);
}

// The host-key question and warning are the guarded box owned by the main window.
TEST(BindSessionHooks, HostKeyQuestionIsTheMainWindowsGuardedBox) {
    BindSessionHooks();
    EXPECT_EQ(Hooks.askHostKey, &GuardedMessageBox);
}

// Without a socket SendRaw only counts; the tunnel's SendChannelData without a tunnel counts
// nothing. So the counter tells which way the bytes went.
TEST(BindSessionHooks, SendToServerRoutesByTheSsh2SettingAtEachSend) {
    BindSessionHooks();
    SendToServerSinkForTest = nullptr;
    ClearSessionState();
    const uint8_t bytes[3] = {1, 2, 3};
    Config.Ssh2 = 0;
    int32_t before = BytesSent.load();
    SendToServer(bytes, 3);
    EXPECT_EQ(BytesSent.load() - before, 3);
    Config.Ssh2 = 1;
    before = BytesSent.load();
    SendToServer(bytes, 3);
    EXPECT_EQ(BytesSent.load() - before, 0);
    Config.Ssh2 = 0;
}

// A FramebufferUpdate of two 2 x 2 Raw rectangles in the session's 8-bit pixels.
std::vector<uint8_t> TwoRectangleUpdate() {
    std::vector<uint8_t> u = {0, 0, 0, 2};
    for (uint8_t x : {0, 2}) {
        std::vector<uint8_t> rect = {0, x, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 1, 2, 3, 4};
        u.insert(u.end(), rect.begin(), rect.end());
    }
    return u;
}

void Receive(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    std::atomic<int32_t> handoff{0};
    RfbReceive(bytes.data() + from, int32_t(to - from), handoff);
}

// Held while an update is partly received, let go once it is complete (also when the next one
// has begun in the same chunk: the completed one is shown once), never outside a running session.
TEST(BindSessionHooks, PresentIsHeldWhileAnUpdateIsPartlyReceived) {
    sesstest::ResetSessionWorld();
    bool (*held)() = plat::detail::PresentHeldHook();
    ASSERT_NE(held, nullptr);
    RfbSession.State = RfbState::Running;
    RfbSession.FramebufferWidth = 64;
    RfbSession.FramebufferHeight = 64;
    const std::vector<uint8_t> update = TwoRectangleUpdate();
    EXPECT_FALSE(held()) << "no update yet";
    Receive(update, 0, 2);
    EXPECT_FALSE(held()) << "half a message header: no update has begun";
    Receive(update, 2, 20); // the header and the first rectangle
    EXPECT_TRUE(held());
    EXPECT_TRUE(held()) << "still held when asked again";
    Receive(update, 20, 30);
    EXPECT_TRUE(held()) << "the last rectangle half received";
    Receive(update, 30, update.size());
    EXPECT_FALSE(held()) << "the update is complete";

    std::vector<uint8_t> twoUpdates = update;
    twoUpdates.insert(twoUpdates.end(), update.begin(), update.begin() + 20);
    Receive(twoUpdates, 0, twoUpdates.size());
    EXPECT_FALSE(held()) << "a completed update is shown although the next has begun";
    EXPECT_TRUE(held()) << "then the next one is held";

    RfbSession.State = RfbState::Idle; // the session ended in the middle of that update
    EXPECT_FALSE(held());
    sesstest::ResetSessionWorld();
    EXPECT_FALSE(held());
}

} // namespace
