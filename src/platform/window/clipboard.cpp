// The clipboard: the text (in SDL's clipboard or in memory), its sequence number and the
// listeners told of each change by a posted WM_CLIPBOARDUPDATE.
#include "platform/window/clipboard.h"

#include <algorithm>
#include <vector>

namespace plat {
namespace {

std::u16string Text;
bool HasText = false;
uint32_t Sequence = 1;
std::vector<Hwnd> Listeners;
detail::ClipboardHooks Hooks;
void (*Watcher)() = nullptr;

void TellListeners() {
    ++Sequence;
    Listeners.erase(
        std::remove_if(Listeners.begin(), Listeners.end(), [](Hwnd w) { return !IsWindowAlive(w); }),
        Listeners.end());
    for (Hwnd w : Listeners) PostWinMessage(w, WM_CLIPBOARDUPDATE, 0, 0);
    if (Watcher) Watcher();
}

} // namespace

bool GetClipboardText(std::u16string& text) {
    if (Hooks.get) return Hooks.get(text);
    text = HasText ? Text : std::u16string();
    return HasText;
}

bool SetClipboardText(const std::u16string& text) {
    if (Hooks.set) {
        if (!Hooks.set(text)) return false;
    } else {
        Text = text;
        HasText = true;
    }
    TellListeners();
    return true;
}

uint32_t GetClipboardSequenceNumber() {
    return Sequence;
}

bool AddClipboardFormatListener(Hwnd window) {
    if (!IsWindowAlive(window)) return false;
    if (std::find(Listeners.begin(), Listeners.end(), window) == Listeners.end()) Listeners.push_back(window);
    return true;
}

bool RemoveClipboardFormatListener(Hwnd window) {
    auto it = std::find(Listeners.begin(), Listeners.end(), window);
    if (it == Listeners.end()) return false;
    Listeners.erase(it);
    return true;
}

namespace detail {

void ClipboardChangedOutside() {
    TellListeners();
}

void SetClipboardHooks(const ClipboardHooks& hooks) {
    Hooks = hooks;
}

void SetClipboardWatcher(void (*changed)()) {
    Watcher = changed;
}

void ResetClipboard() {
    Text.clear();
    HasText = false;
    Listeners.clear();
}

} // namespace detail
} // namespace plat
