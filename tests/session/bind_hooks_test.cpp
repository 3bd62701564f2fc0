// The hook table as start-up binds it: every entry set, and the send route choosing the tunnel or
// the socket by the "ssh2" setting at each send.
#include <gtest/gtest.h>

#include "config/config.h"
#include "net/send.h"
#include "net/session_state.h"
#include "session/bind_hooks.h"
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

} // namespace
