// The user-interface side of the worker's messages. Main-window message-table handlers; both
// return 0.
#pragma once

#include "platform/window/window.h"

// WM_NET_EVENT: wParam 0 bytes in ReceiveBuffer, 1 failed or closed; lParam session id * 256.
plat::LResult NetEventHandler(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
// WM_NET_CONNECTED: lParam session id * 256.
plat::LResult NetConnectedHandler(plat::Hwnd window, uint32_t message, plat::WParam wParam,
                                  plat::LParam lParam);

// A failure report that arrives while an RFB step is waiting on a dialog is held until the step
// has returned (the step's decoder state must outlive it); RfbReceive then runs it here.
void RunDeferredNetEvents();
