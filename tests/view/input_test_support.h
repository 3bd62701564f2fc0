// Shared helpers of the input tests: every byte handed to SendToServer is captured, and the
// flags the handlers read are put into a known state.
#pragma once

#include <cstdint>
#include <vector>

#include "config/config.h"
#include "net/send.h"
#include "rfb/rfb_session.h"
#include "shell/session_flags.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"
#include "view/input.h"

inline std::vector<uint8_t>& SentBytes() {
    static std::vector<uint8_t> bytes;
    return bytes;
}

inline void CaptureSent(const uint8_t* bytes, int32_t count) {
    SentBytes().insert(SentBytes().end(), bytes, bytes + count);
}

// One decoded client message: a PointerEvent (type 5) or a KeyEvent (type 4).
struct SentEvent {
    uint8_t type;
    uint32_t a; // pointer: button mask; key: down flag
    uint32_t b; // pointer: x; key: keysym
    uint32_t c; // pointer: y
    bool operator==(const SentEvent&) const = default;
};

inline SentEvent Pointer(uint32_t mask, uint32_t x, uint32_t y) {
    return {5, mask, x, y};
}
inline SentEvent Key(uint32_t keysym, uint32_t down) {
    return {4, down, keysym, 0};
}

// Splits the captured bytes into events; a stray byte ends the list with type 0xFF.
inline std::vector<SentEvent> SentEvents() {
    std::vector<SentEvent> events;
    const std::vector<uint8_t>& s = SentBytes();
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == 5 && s.size() - i >= 6) {
            events.push_back(
                {5, s[i + 1], uint32_t(s[i + 2] << 8 | s[i + 3]), uint32_t(s[i + 4] << 8 | s[i + 5])});
            i += 6;
        } else if (s[i] == 4 && s.size() - i >= 8) {
            uint32_t keysym =
                uint32_t(s[i + 4]) << 24 | uint32_t(s[i + 5]) << 16 | uint32_t(s[i + 6]) << 8 | s[i + 7];
            events.push_back({4, s[i + 1], keysym, 0});
            i += 8;
        } else {
            events.push_back({0xFF, 0, 0, 0});
            break;
        }
    }
    return events;
}

// A running session with the view one to one, unrotated, at scroll (0, 0).
inline void ResetInputState() {
    SentBytes().clear();
    SendToServerSinkForTest = CaptureSent;
    ModalActive = 0;
    SessionEstablished = 1;
    InputBlocked = 0;
    RightClickPending = 0;
    PanMode = 0;
    WaitCursorShown = 0;
    WaitCursorTicks = 0;
    Config.MouseMove = 1;
    Config.ShowWait = 1;
    ClientWindow = nullptr;
    Surface.width = 800;
    Surface.height = 600;
    ViewTransform.ViewMode = 1;
    ViewTransform.ZoomFactor = 20;
    ViewTransform.ScrollX = 0;
    ViewTransform.ScrollY = 0;
    ViewTransform.ViewRotated = false;
    ViewTransform.ViewWidth = 480;
    ViewTransform.ViewHeight = 614;
}
