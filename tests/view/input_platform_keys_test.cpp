// From the sdl backend's key and text events, through the platform's input queue and the key
// handlers, to the KeyEvents sent: press, release, keysym and the Control held around them.
#include <gtest/gtest.h>

#include "input_test_support.h"
#include "platform/backend/sdl_input.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"

namespace {

plat::LResult KeyWindowProc(plat::Hwnd w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    if (m == plat::WM_KEYDOWN) return KeyDown(w, m, wp, lp);
    if (m == plat::WM_CHAR) return CharInput(w, m, wp, lp);
    return plat::DefaultWindowProc(w, m, wp, lp);
}

// One SDL event: a key press (with its modifiers), or text the input method produced.
struct PlatformEvent {
    enum Kind { Down, Up, Text } kind;
    SDL_Keycode sym = 0;
    uint16_t mod = 0;
    const char* text = nullptr;
};

PlatformEvent Press(SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
    return {PlatformEvent::Down, sym, mod, nullptr};
}
PlatformEvent Release(SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
    return {PlatformEvent::Up, sym, mod, nullptr};
}
PlatformEvent Typed(const char* utf8) {
    return {PlatformEvent::Text, 0, 0, utf8};
}

SDL_Event ToSdl(const PlatformEvent& p) {
    SDL_Event ev{};
    if (p.kind == PlatformEvent::Text) {
        ev.type = SDL_TEXTINPUT;
        SDL_strlcpy(ev.text.text, p.text, sizeof ev.text.text);
        return ev;
    }
    ev.type = p.kind == PlatformEvent::Down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = p.kind == PlatformEvent::Down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = p.sym;
    ev.key.keysym.mod = p.mod;
    return ev;
}

struct Case {
    const char* name;
    std::vector<PlatformEvent> events;
    std::vector<SentEvent> expect;
};

std::vector<SentEvent> Ctrl(uint32_t keysym) {
    return {Key(0xFFE3, 1), Key(keysym, 1), Key(keysym, 0), Key(0xFFE3, 0)};
}
std::vector<SentEvent> Stroke(uint32_t keysym) {
    return {Key(keysym, 1), Key(keysym, 0)};
}

TEST(PlatformKeys, FromSdlEventsToKeyEvents) {
    const Case cases[] = {
        // A keypad key gives its key press and the text it types; it is sent once.
        {"keypad 1", {Press(SDLK_KP_1), Typed("1"), Release(SDLK_KP_1)}, Stroke('1')},
        {"keypad add", {Press(SDLK_KP_PLUS), Typed("+"), Release(SDLK_KP_PLUS)}, Stroke('+')},
        {"keypad multiply", {Press(SDLK_KP_MULTIPLY), Typed("*"), Release(SDLK_KP_MULTIPLY)}, Stroke('*')},
        {"keypad 1 2",
         {Press(SDLK_KP_1), Typed("1"), Release(SDLK_KP_1), Press(SDLK_KP_2), Typed("2"), Release(SDLK_KP_2)},
         {Key('1', 1), Key('1', 0), Key('2', 1), Key('2', 0)}},
        {"main-row 1", {Press(SDLK_1), Typed("1"), Release(SDLK_1)}, Stroke('1')},
        // Control with a letter: the letter's keysym with Control held.
        {"Ctrl+C",
         {Press(SDLK_LCTRL, KMOD_LCTRL), Press(SDLK_c, KMOD_LCTRL), Release(SDLK_c, KMOD_LCTRL),
          Release(SDLK_LCTRL)},
         Ctrl('c')},
        {"Ctrl+A", {Press(SDLK_a, KMOD_RCTRL)}, Ctrl('a')},
        {"Ctrl+Shift+E", {Press(SDLK_e, KMOD_LCTRL | KMOD_LSHIFT)}, Ctrl('e')},
        {"Ctrl+Enter", {Press(SDLK_RETURN, KMOD_LCTRL)}, Ctrl(0xFF0D)},
        // Keys that type control characters are their own keysyms, without Control.
        {"Escape", {Press(SDLK_ESCAPE), Release(SDLK_ESCAPE)}, Stroke(0xFF1B)},
        {"Tab", {Press(SDLK_TAB)}, Stroke(0xFF09)},
        {"BackSpace", {Press(SDLK_BACKSPACE)}, Stroke(0xFF08)},
        {"Return", {Press(SDLK_RETURN)}, Stroke(0xFF0D)},
        {"keypad Enter", {Press(SDLK_KP_ENTER)}, Stroke(0xFF0D)},
        {"F5", {Press(SDLK_F5), Release(SDLK_F5)}, Stroke(0xFFC2)},
        // Text outside ASCII: Latin-1 as itself, the rest as named or Unicode keysyms.
        {"e acute", {Typed("\xC3\xA9")}, Stroke(0xE9)},
        {"euro sign", {Typed("\xE2\x82\xAC")}, Stroke(0x20AC)},
        {"l with stroke", {Typed("\xC5\x82")}, Stroke(0x01B3)},
        {"omega", {Typed("\xCE\xA9")}, Stroke(0x07D9)},
        {"e acute, euro, lstroke, omega in one piece of text",
         {Typed("\xC3\xA9\xE2\x82\xAC\xC5\x82\xCE\xA9")},
         {Key(0xE9, 1), Key(0xE9, 0), Key(0x20AC, 1), Key(0x20AC, 0), Key(0x01B3, 1), Key(0x01B3, 0),
          Key(0x07D9, 1), Key(0x07D9, 0)}},
        {"outside the basic plane", {Typed("\xF0\x9F\x98\x80")}, Stroke(0x0101F600)},
    };
    plat::detail::ResetMessageState();
    plat::WindowClass cls;
    cls.name = u"KeyTestWnd";
    cls.proc = KeyWindowProc;
    ASSERT_TRUE(plat::RegisterWindowClass(cls));
    plat::Hwnd w = plat::CreateWin(u"KeyTestWnd", u"", plat::WS_VISIBLE, 0, 0, 100, 100, nullptr, 0);
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        ResetInputState();
        plat::SetFocusWin(w);
        for (const PlatformEvent& p : c.events) plat::detail::SdlKeyInput(ToSdl(p));
        plat::Message m;
        while (plat::PeekMessage(m)) plat::DispatchMessage(m);
        EXPECT_EQ(SentEvents(), c.expect) << c.name;
    }
    plat::DestroyWin(w);
    plat::UnregisterWindowClass(u"KeyTestWnd");
    plat::detail::ResetMessageState();
}

} // namespace
