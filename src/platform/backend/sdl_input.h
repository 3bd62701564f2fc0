// The sdl backend's key and text translation, on its own so that it can be driven without a
// display: SDL key presses and releases become virtual keys (with the characters the platform's
// key translation adds), SDL text input becomes characters, all queued as input events.
#pragma once

#include <SDL.h>

namespace plat::detail {

void SdlKeyInput(const SDL_Event& ev);

} // namespace plat::detail
