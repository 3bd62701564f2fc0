// The two window classes' message tables and the dispatcher that walks them. Each row pairs a
// message number with a handler; the walk visits every matching row in order, a handler result
// of 0 ends it (the window procedure returns 0), any other result lets it go on, and after the
// table the platform's default window procedure handles the message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/window/window.h"

struct MessageHandlerRow {
    uint32_t message;
    plat::WindowProc handler;
};

extern const MessageHandlerRow MainWindowTable[];
extern const size_t MainWindowTableSize;
extern const MessageHandlerRow ClientWindowTable[];
extern const size_t ClientWindowTableSize;

plat::LResult DispatchThroughTable(const MessageHandlerRow* table, size_t rows, plat::Hwnd window,
                                   uint32_t message, plat::WParam wParam, plat::LParam lParam);

// Window procedures of class "KELW" and class "ClientWnd".
plat::LResult MainWindowProc(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
plat::LResult ClientWindowProc(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
