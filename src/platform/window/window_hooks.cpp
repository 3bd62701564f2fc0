// The hooks the parts above the windows set (the shell's menus), and which backend runs.
#include "platform/window/window_internal.h"

namespace plat {
namespace {

detail::MenuHooks Menus;
bool Headless = true; // no backend yet

} // namespace

namespace detail {

void SetMenuHooks(const MenuHooks& hooks) {
    Menus = hooks;
}

const MenuHooks& CurrentMenuHooks() {
    return Menus;
}

void SetHeadless(bool headless) {
    Headless = headless;
}

} // namespace detail

bool IsHeadless() {
    return Headless;
}

} // namespace plat
