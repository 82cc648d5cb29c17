#pragma once
// Gives the window its icon, the table in window_icon.hpp; without one the window
// manager shows its own.

#include "presenters/window/private/sdl_library.hpp"

namespace lf {

void set_window_icon(const SdlFunctions& sdl, SDL_Window* window);

}  // namespace lf
