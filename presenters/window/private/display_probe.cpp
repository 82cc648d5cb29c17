/*
 * Decides how the window's frames are drawn and words the reasons when no display opens.
 * open_canvas first asks for a choice that needs no renderer; failing that, it creates one and
 * judges it by its name and its GL driver. The outcome is either that SDL renderer or the window
 * surface, with a renderer as the fallback when the surface cannot be had. The report returned
 * with the canvas says which was taken and why.
 */
#include "presenters/window/private/display_probe.hpp"

#include <strings.h>

#include <cstdlib>
#include <string_view>

#include "presenters/window/private/renderer_canvas.hpp"
#include "presenters/window/private/renderer_choice.hpp"
#include "presenters/window/private/surface_canvas.hpp"

namespace lf {

namespace {

// The display a variable names, when SDL was free to try it (no SDL_VIDEODRIVER, or
// that very driver).
std::optional<std::string> display_named(const char* variable, const char* driver) {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    // An empty variable counts as unset, here and below. With SDL_VIDEODRIVER=wayland, for
    // instance, DISPLAY is ignored even when it is set.
    if (chosen != nullptr && *chosen != '\0' && ::strcasecmp(chosen, driver) != 0)
        return std::nullopt;
    const char* name = std::getenv(variable);
    if (name == nullptr || *name == '\0') return std::nullopt;
    return std::string(name);
}

std::string name_of(const SdlFunctions& sdl, SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (sdl.SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return "unknown";
    return info.name;
}

// What GL_RENDERER says of the GL context the renderer made current.
std::optional<std::string> gl_renderer_of(const SdlFunctions& sdl,
                                          const std::string& renderer_name) {
    // glGetString answers only for a current context, so without one there is nothing to ask. The
    // function is looked up through SDL, which spares linking against GL.
    if (!is_gl_renderer(renderer_name) || sdl.SDL_GL_GetCurrentContext() == nullptr)
        return std::nullopt;
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int gl_renderer = 0x1F01;
    const auto get_string = reinterpret_cast<GetString>(sdl.SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = get_string != nullptr ? get_string(gl_renderer) : nullptr;
    if (text == nullptr) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(text));
}

Result<OpenedCanvas> open_sdl_renderer(const SdlFunctions& sdl, SDL_Window* window,
                                       SDL_Renderer* renderer, const std::string& reason) {
    // A renderer made while choosing is used again; null means none exists yet. Index -1 lets SDL
    // pick the driver.
    if (renderer == nullptr) renderer = sdl.SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) return no_display(sdl_reason(sdl));
    const std::string report = name_of(sdl, renderer) + " (" + reason + ")";
    auto canvas = RendererCanvas::open(sdl, renderer);
    if (!canvas) return no_display(canvas.error());
    return OpenedCanvas{std::move(*canvas), report};
}

}  // namespace

std::string sdl_reason(const SdlFunctions& sdl) {
    const char* error = sdl.SDL_GetError();
    return error != nullptr && *error != '\0' ? error : "SDL gave no reason";
}

Error no_display(const std::string& why) {
    return Error{"no display could be opened: " + why};
}

bool is_virtual_driver(const char* name) {
    return name != nullptr &&
           (::strcasecmp(name, "dummy") == 0 || ::strcasecmp(name, "offscreen") == 0);
}

// Only reads the environment and tries no connection, so it explains a failure already known. With
// DISPLAY=:0 and WAYLAND_DISPLAY=wayland-0 it gives "cannot open display :0 nor Wayland display
// wayland-0".
std::optional<std::string> unreachable_displays() {
    const auto x11 = display_named("DISPLAY", "x11");
    const auto wayland = display_named("WAYLAND_DISPLAY", "wayland");
    if (x11 && wayland) return "cannot open display " + *x11 + " nor Wayland display " + *wayland;
    if (x11) return "cannot open display " + *x11;
    if (wayland) return "cannot open Wayland display " + *wayland;
    return std::nullopt;
}

Result<OpenedCanvas> open_canvas(const SdlFunctions& sdl, SDL_Window* window) {
    const char* requested = sdl.SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    // An empty choice means that the request and the graphics device did not settle it, and a real
    // renderer has to be examined.
    std::optional<RendererChoice> choice = choose_without_renderer(
        requested != nullptr ? std::optional<std::string_view>(requested) : std::nullopt,
        has_graphics_device());
    SDL_Renderer* renderer = nullptr;
    if (!choice) {
        renderer = sdl.SDL_CreateRenderer(window, -1, 0);
        if (renderer == nullptr) return no_display(sdl_reason(sdl));
        const std::string name = name_of(sdl, renderer);
        const std::optional<std::string> gl = gl_renderer_of(sdl, name);
        choice =
            choose_for_renderer(name, gl ? std::optional<std::string_view>(*gl) : std::nullopt);
    }
    if (choice->drawing == Drawing::sdl_renderer)
        return open_sdl_renderer(sdl, window, renderer, choice->reason);
    // SDL does not allow a window's surface to be used together with a renderer on the same
    // window, so the trial renderer goes first.
    if (renderer != nullptr) sdl.SDL_DestroyRenderer(renderer);
    if (auto canvas = SurfaceCanvas::open(sdl, window))
        return OpenedCanvas{std::move(canvas),
                            "software onto the window surface (" + choice->reason + ")"};
    // The arguments are evaluated before the call, so SDL's message is read before creating
    // another renderer can replace it. Null makes the callee create a new one, as the trial
    // renderer is gone.
    return open_sdl_renderer(sdl, window, nullptr,
                             choice->reason + "; the window has no surface: " + sdl_reason(sdl));
}

}  // namespace lf
