// The hook table's binding: the session's own services and those of the view's dialogs.
#include "session/bind_hooks.h"

#include "platform/window/window.h"
#include "rfb/handshake.h"
#include "rfb/server_messages.h"
#include "session/net_events.h"
#include "session/route.h"
#include "session/session_control.h"
#include "shell/hooks.h"
#include "shell/shell_state.h"
#include "view/dialogs.h"
#include "view/view_render.h"

namespace {

// The window's present hold: while an update is partly received its rectangles wait to be shown
// together. Asked whenever the window would show changes, so a false answer means they are shown:
// an update completed since then is shown at once even when the next one has already begun.
bool HoldPresent() {
    static uint32_t shownAfter = 0; // updatesDone when changes were last let through
    const uint32_t done = UpdateParser.updatesDone;
    if (done == shownAfter && RfbUpdateInProgress()) return true;
    shownAfter = done;
    return false;
}

} // namespace

void BindSessionHooks() {
    Hooks.routeToServer = RouteToServer;
    Hooks.deliverTunnelData = RfbReceive;
    Hooks.tunnelDataHeld = RfbHeldCount;
    Hooks.askVncPassword = AskVncPassword;
    Hooks.askSshSignOn = AskSshSignOn;
    Hooks.askHostKey = GuardedMessageBox;
    Hooks.endOverrunSession = Disconnect;
    Hooks.endRefusedSession = Disconnect;
    Hooks.runDeferredNetEvents = RunDeferredNetEvents;
    Hooks.damage = InvalidateClientWindow;
    plat::SetPresentHeldHook(HoldPresent);
}
