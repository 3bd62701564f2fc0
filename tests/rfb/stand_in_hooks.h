// The hook table of the RFB tests: stand-ins of the session's services, bound by each test's
// world so that every test program of this folder links only the RFB side and what it uses.
#pragma once

#include <cstdint>

#include "shell/hooks.h"

namespace rfbtest {

// The session's services as the RFB machine sees them: sends without a sink are dropped, the
// password dialog is a headless Cancel (nothing typed), and the calls that end a session are
// counted.
inline int32_t OverrunSessionsEnded = 0;
inline int32_t RefusedSessionsEnded = 0;
inline int32_t DeferredEventRuns = 0;
inline void BindStandInHooks() {
    Hooks = ServiceHookTable{};
    OverrunSessionsEnded = RefusedSessionsEnded = DeferredEventRuns = 0;
    Hooks.routeToServer = [](const uint8_t*, int32_t) {};
    Hooks.askVncPassword = [](char16_t*) {};
    Hooks.endOverrunSession = [] { return ++OverrunSessionsEnded, 0; };
    Hooks.endRefusedSession = [] { return ++RefusedSessionsEnded, 0; };
    Hooks.runDeferredNetEvents = [] { ++DeferredEventRuns; };
}

} // namespace rfbtest
