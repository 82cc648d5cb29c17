#pragma once
// Finding out what the window can be shown on: whether a display is there at all,
// why one named could not be reached, and which way the page is drawn on it (SDL's
// renderer, or the window surface where GL would only draw on the processor).

#include <memory>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "presenters/window/private/canvas.hpp"
#include "presenters/window/private/sdl_library.hpp"

namespace lf {

std::string sdl_reason(const SdlFunctions& sdl);
Error no_display(const std::string& why);

// SDL's "dummy" and "offscreen" drivers, which show nobody anything.
bool is_virtual_driver(const char* name);

// Where the user's DISPLAY or WAYLAND_DISPLAY names a display that SDL could not
// reach, that is the reason to give: SDL's own ("No available video device", or the
// virtual driver it fell back on) would hide the stale name.
std::optional<std::string> unreachable_displays();

struct OpenedCanvas {
    std::unique_ptr<Canvas> canvas;
    std::string report;  // the renderer chosen and why, for the debug line
};

// Draws onto the window surface where GL would only draw on the processor, else
// through the renderer SDL picks; the user's SDL_RENDER_DRIVER always goes to SDL.
Result<OpenedCanvas> open_canvas(const SdlFunctions& sdl, SDL_Window* window);

}  // namespace lf
