// The user-interface side of the worker's messages. Main-window message-table handlers; both
// return 0.
#pragma once

#include "platform/window.h"

// WM_NET_EVENT: wParam 0 bytes in ReceiveBuffer, 1 failed or closed; lParam session id * 256.
plat::LResult NetEventHandler(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
// WM_NET_CONNECTED: lParam session id * 256.
plat::LResult NetConnectedHandler(plat::Hwnd window, uint32_t message, plat::WParam wParam,
                                  plat::LParam lParam);
