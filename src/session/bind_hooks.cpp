// The hook table's binding: the session's own services and those of the view's dialogs.
#include "session/bind_hooks.h"

#include "rfb/handshake.h"
#include "session/net_events.h"
#include "session/route.h"
#include "session/session_control.h"
#include "shell/hooks.h"
#include "shell/shell_state.h"
#include "view/dialogs.h"
#include "view/view_render.h"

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
}
