// Key-down and character handlers, shared by the main window and ClientWnd.
#include "platform/window/messages.h"
#include "rfb/rfb_session.h"
#include "shell/session_flags.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"
#include "view/input.h"
#include "view/input_keysyms.h"

namespace {

constexpr uint32_t kControlL = 0xFFE3;
constexpr uint32_t kEscape = 0xFF1B;

// The character a keypad key also produces (the platform's key translation follows the key
// press with it); the key press has already sent it, so the character handler drops it once.
uint32_t KeypadCharPending = 0;
// The first half of a character outside the basic plane, waiting for its second half.
uint32_t HighSurrogate = 0;

struct VirtualKeyRow {
    uint32_t virtualKey;
    uint32_t keysym;
};
// virtual key, keysym sent
const VirtualKeyRow kVirtualKeyTable[] = {
    {0x21, 0xFF55},                                                               // Page Up: Prior
    {0x22, 0xFF56},                                                               // Page Down: Next
    {0x23, 0xFF57},                                                               // End
    {0x24, 0xFF50},                                                               // Home
    {0x25, 0xFF51},                                                               // Left
    {0x26, 0xFF52},                                                               // Up
    {0x27, 0xFF53},                                                               // Right
    {0x28, 0xFF54},                                                               // Down
    {0x2D, 0xFF63},                                                               // Insert
    {0x2E, 0xFFFF},                                                               // Delete
    {0x60, 0x30},   {0x61, 0x31},   {0x62, 0x32},   {0x63, 0x33},   {0x64, 0x34}, // keypad digits
    {0x65, 0x35},   {0x66, 0x36},   {0x67, 0x37},   {0x68, 0x38},   {0x69, 0x39},
    {0x6A, 0x2A}, // keypad multiply
    {0x6B, 0x2B}, // keypad add
    {0x6D, 0x2D}, // keypad subtract
    {0x6F, 0x2F}, // keypad divide
    {0x70, 0xFFBE}, {0x71, 0xFFBF}, {0x72, 0xFFC0}, {0x73, 0xFFC1}, {0x74, 0xFFC2},
    {0x75, 0xFFC3}, // F1-F6
    {0x76, 0xFFC4}, {0x77, 0xFFC5}, {0x78, 0xFFC6}, {0x79, 0xFFC7}, {0x7A, 0xFFC8},
    {0x7B, 0xFFC9}, // F7-F12
    {0, 0},
};

// Arrow keys turned with the picture: Left -> Up -> Right -> Down -> Left.
uint32_t TurnArrow(uint32_t key) {
    switch (key) {
    case plat::VK_LEFT:
        return plat::VK_UP;
    case plat::VK_UP:
        return plat::VK_RIGHT;
    case plat::VK_RIGHT:
        return plat::VK_DOWN;
    case plat::VK_DOWN:
        return plat::VK_LEFT;
    default:
        return key;
    }
}

} // namespace

plat::LResult KeyDown(plat::Hwnd, uint32_t, plat::WParam wParam, plat::LParam) {
    if (ModalActive) return 1;
    uint32_t key = uint32_t(wParam);
    if (ViewTransform.ViewRotated) key = TurnArrow(key);
    KeypadCharPending = 0;
    for (const VirtualKeyRow* row = kVirtualKeyTable; row->virtualKey != 0; ++row) {
        if (row->virtualKey != key) continue;
        SendKey(row->keysym, 1);
        SendKey(row->keysym, 0);
        if (key >= 0x60 && key <= 0x6F) KeypadCharPending = row->keysym;
        break;
    }
    return 0; // other keys come again as characters
}

namespace {

// A control character's key with Control held: Ctrl+A..Ctrl+Z as the letter, Ctrl+@ and
// Ctrl+[ \ ] ^ _ as their punctuation; 0 for a control character that is a key of its own.
uint32_t ControlLetter(uint32_t c) {
    if (c >= 0x01 && c <= 0x1A) return 'a' + c - 1;
    if (c == 0x00 || (c >= 0x1C && c <= 0x1F)) return c + 0x40;
    return 0;
}

// Joins the two halves of a character outside the basic plane; 0 while the first half waits
// (a lone half is dropped).
uint32_t CodePoint(uint32_t unit) {
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        HighSurrogate = unit;
        return 0;
    }
    const uint32_t high = HighSurrogate;
    HighSurrogate = 0;
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        return high ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00) : 0;
    return unit;
}

void SendStroke(uint32_t keysym, bool control) {
    if (control) SendKey(kControlL, 1);
    SendKey(keysym, 1);
    SendKey(keysym, 0);
    if (control) SendKey(kControlL, 0);
}

} // namespace

plat::LResult CharInput(plat::Hwnd, uint32_t, plat::WParam wParam, plat::LParam) {
    if (ModalActive) return 1;
    if (!SessionEstablished || InputBlocked) return 0;
    const uint32_t keypad = KeypadCharPending;
    KeypadCharPending = 0;
    const uint32_t c = CodePoint(uint32_t(wParam) & 0xFFFF);
    if (c == 0 && uint32_t(wParam) != 0) return 0; // half a character
    if (keypad != 0 && c == keypad) return 0;      // its keypad key has sent it
    switch (c) {
    case 0x08: // BackSpace, Tab and Return are keys of their own
    case 0x09:
    case 0x0D:
        SendStroke(0xFF00 + c, false);
        return 0;
    case 0x0A: // line feed (Ctrl+Enter): Return with Control held
        SendStroke(0xFF0D, true);
        return 0;
    case 0x1B:
        SendStroke(kEscape, false);
        return 0;
    case 0x7F: // Ctrl+BackSpace
        SendStroke(0xFF08, true);
        return 0;
    default:
        break;
    }
    if (uint32_t letter = ControlLetter(c)) {
        SendStroke(letter, true);
        return 0;
    }
    SendStroke(KeysymForCodePoint(c), false);
    return 0;
}
