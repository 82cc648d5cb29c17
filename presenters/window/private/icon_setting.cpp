#include "presenters/window/private/icon_setting.hpp"

#include <cstdint>

#include "presenters/window/private/window_icon.hpp"

namespace lf {

void set_window_icon(const SdlFunctions& sdl, SDL_Window* window) {
    // SDL copies the pixels; the table itself is never written.
    SDL_Surface* icon = sdl.SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(window_icon_pixels.data()), icon_width, icon_height, 32,
        icon_width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;
    sdl.SDL_SetWindowIcon(window, icon);
    sdl.SDL_FreeSurface(icon);
}

}  // namespace lf
