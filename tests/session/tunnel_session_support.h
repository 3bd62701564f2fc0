// The tunnel tests' fixture in the whole session's world: the session's own hook table, the
// worker's messages handled by session control, and the program's dialog templates, so that the
// sign-on dialog and the end of a session are the real ones.
#pragma once

#include "session/session_test_support.h"
#include "ssh/tunnel_fixture.h"
#include "view/dialogs.h"

namespace sesstest {

inline void ResetTunnelSessionWorld() {
    static bool templates = false;
    if (!templates) RegisterDialogTemplates();
    templates = true;
    ResetSessionWorld();
}

inline const bool TunnelInSession = (sshtest::ResetTunnelWorld = ResetTunnelSessionWorld, true);

} // namespace sesstest
