#pragma once
// Gives the window its icon, the table in window_icon.hpp; without one the window
// manager shows its own.

#include <SDL.h>

namespace lf {

void set_window_icon(SDL_Window* window);

}  // namespace lf
