// The platform clipboard: one text (CF_UNICODETEXT), a sequence number that changes with
// every change, and listener windows that get WM_CLIPBOARDUPDATE posted after each change.
// The sdl backend keeps the text in SDL's (the desktop's) clipboard; headless keeps it here.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/window.h"

namespace plat {

constexpr uint32_t WM_CLIPBOARDUPDATE = 0x031D;
constexpr uint32_t CF_UNICODETEXT = 13;

// The clipboard's text; false when it holds none.
bool GetClipboardText(std::u16string& text);
// Replaces the clipboard's text (the program's own copy); listeners are told as well.
bool SetClipboardText(const std::u16string& text);
// Changes with every change of the clipboard, whoever made it.
uint32_t GetClipboardSequenceNumber();
bool AddClipboardFormatListener(Hwnd window);
bool RemoveClipboardFormatListener(Hwnd window);

namespace detail {
// A change made outside the program (the desktop's clipboard, or the scripted user's copy).
void ClipboardChangedOutside();
// Backend storage: the sdl backend sets these; null means the in-memory text.
struct ClipboardHooks {
    bool (*get)(std::u16string& text) = nullptr;
    bool (*set)(const std::u16string& text) = nullptr;
};
void SetClipboardHooks(const ClipboardHooks& hooks);
// Told after the listeners of every change (the scripted user's clipboard-expect sets it).
void SetClipboardWatcher(void (*changed)());
// Tests: empties the clipboard and drops every listener.
void ResetClipboard();
} // namespace detail

} // namespace plat
