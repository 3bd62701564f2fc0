// Stylus and keys turned into RFB PointerEvent and KeyEvent messages, pan mode and the
// special-key sequences. User-interface thread only.
#pragma once

#include <cstdint>

#include "rfb/input_messages.h" // SendPointer, SendKey

#include "platform/window/window.h"

// The stylus scrolls the view instead of sending pointer events (tool button 1337).
extern int32_t PanMode;
// The next tap is sent as a right-button click (command 40148); cleared by the next release.
extern int32_t RightClickPending;
// View position of the previous stylus event in pan mode.
extern int32_t LastDragX;
extern int32_t LastDragY;

// PointerEvent button masks.
constexpr uint8_t kButtonNone = 0;
constexpr uint8_t kButtonLeft = 1;
constexpr uint8_t kButtonRight = 4;
constexpr uint8_t kButtonWheelUp = 8;     // button 4
constexpr uint8_t kButtonWheelDown = 16;  // button 5
constexpr uint8_t kButtonWheelLeft = 32;  // button 6
constexpr uint8_t kButtonWheelRight = 64; // button 7
// View pixels one wheel notch scrolls in pan mode.
constexpr int32_t kWheelScrollStep = 40;

// A client-window point (the message's low and high 16 bits, unsigned) in framebuffer
// coordinates for the current view mode and rotation; not clamped to the framebuffer.
plat::Point ViewToFrame(uint32_t x, uint32_t y);

// One step of a special-key sequence.
struct KeyStroke {
    uint32_t keysym;
    int32_t down;
};
// A special-key command of the SpecialKeysMenu with the KeyEvents it sends, in order.
struct SpecialKeySequence {
    uint32_t command;
    const KeyStroke* strokes;
    int32_t count;
};
// Rows for ALT+F4, CTRL+ALT+DEL, F1..F12, Insert and Esc; ends with a row of command 0.
extern const SpecialKeySequence SpecialKeyTable[];
// Sends the sequence of a special-key command through SendKey; false when the command has none.
bool SendSpecialKeys(uint32_t command);

// Handlers of the ClientWnd stylus messages and of the key messages of both windows.
// Result 0: dealt with; 1: pass the message on.
plat::LResult StylusDown(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
plat::LResult StylusUp(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
plat::LResult StylusMove(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
plat::LResult StylusDoubleTap(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
// WM_MOUSEWHEEL and WM_MOUSEHWHEEL of ClientWnd (lParam a screen point).
plat::LResult WheelTurned(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
plat::LResult KeyDown(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
plat::LResult CharInput(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
