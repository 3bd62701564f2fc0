// The headless backend: no display. The message loop waits on its own condition variable;
// pictures leave only through snapshots, and presenting just takes the changed list.
#include "platform/window/window_internal.h"

namespace plat::detail {
namespace {

void PresentNothing() {
    TakeScreenDirty();
}

} // namespace

void StartHeadless() {
    BackendHooks hooks;
    hooks.present = PresentNothing;
    SetBackendHooks(hooks);
}

void StopHeadless() {
    SetBackendHooks(BackendHooks{});
}

} // namespace plat::detail
