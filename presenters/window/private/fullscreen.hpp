#pragma once
// The window fills the whole screen and goes back on a key of its own; the page keeps
// its whole enlargement there, as in any window of that size.

#include <optional>

#include "presenters/window/private/scaling.hpp"
#include "presenters/window/private/sdl_library.hpp"

namespace lf {

// F11, or Alt with either Enter: the keys that switch between window and full screen.
// They are the window's own and never reach the editor.
bool toggles_fullscreen(const SDL_Keysym& keysym);

// What the window was before it filled the screen, to go back to.
struct WindowedState {
    WindowSize size;
    bool maximised = false;
};

// Switches the window between windowed and the desktop's whole screen. `before` keeps
// the window's size on the way in and gives it back on the way out, since not every
// video driver restores it by itself.
void toggle_fullscreen(const SdlFunctions& sdl, SDL_Window* window,
                       std::optional<WindowedState>& before);

}  // namespace lf
