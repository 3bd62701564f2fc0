// The wait cursor shown after a double tap, counted down by the timer tick.
#include "net/session_control.h"
#include "platform/system.h"
#include "rfb/rfb_session.h"
#include "view/input.h"

void CountDownWaitCursor() {
    if (!WaitCursorShown || WaitCursorTicks <= 0) return;
    WaitCursorTicks -= 1;
    if (WaitCursorTicks == 0) {
        WaitCursorShown = 0;
        plat::ShowWaitCursor(false);
    }
}
