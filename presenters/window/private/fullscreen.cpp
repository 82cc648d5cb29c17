#include "presenters/window/private/fullscreen.hpp"

namespace lf {

bool toggles_fullscreen(const SDL_Keysym& keysym) {
    switch (keysym.sym) {
        case SDLK_F11:
            return true;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            return (keysym.mod & KMOD_ALT) != 0;
        default:
            return false;
    }
}

void toggle_fullscreen(const SdlFunctions& sdl, SDL_Window* window,
                       std::optional<WindowedState>& before) {
    const Uint32 flags = sdl.SDL_GetWindowFlags(window);
    if ((flags & SDL_WINDOW_FULLSCREEN) == 0) {
        WindowedState state;
        sdl.SDL_GetWindowSize(window, &state.size.width, &state.size.height);
        state.maximised = (flags & SDL_WINDOW_MAXIMIZED) != 0;
        // The desktop's own mode: no mode switch, and the page scales as in a window.
        if (sdl.SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) before = state;
        return;
    }
    if (sdl.SDL_SetWindowFullscreen(window, 0) != 0) return;
    // A maximised window gets its size back from the window manager.
    if (before && !before->maximised)
        sdl.SDL_SetWindowSize(window, before->size.width, before->size.height);
    before.reset();
}

}  // namespace lf
