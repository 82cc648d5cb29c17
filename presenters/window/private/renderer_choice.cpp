/*
 * Decides between the window surface and SDL's renderer, and gives the reason in words.
 * choose_without_renderer settles what it can from the user's request and the presence of a
 * graphics device; when it returns none, choose_for_renderer decides from the names that a real
 * renderer reports. The functions keep no state, and only has_graphics_device looks at the
 * machine.
 */
#include "presenters/window/private/renderer_choice.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace lf {

namespace {

bool contains_ignoring_case(std::string_view text, std::string_view part) {
    const auto found =
        std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
            // std::tolower is undefined for negative values other than EOF, which a plain char
            // above 127 may be, hence the casts.
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    return found != text.end();
}

}  // namespace

bool is_software_rasteriser(std::string_view gl_renderer) {
    // Mesa's names for them; a layered driver such as zink names the one beneath.
    constexpr std::array<std::string_view, 4> names{"llvmpipe", "softpipe", "swrast",
                                                    "software rasterizer"};
    // The names are looked for anywhere in the text, as GL_RENDERER usually says more than the
    // bare name.
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) {
        return contains_ignoring_case(gl_renderer, name);
    });
}

bool is_gl_renderer(std::string_view sdl_renderer) {
    return sdl_renderer == "opengl" || sdl_renderer == "opengles2" || sdl_renderer == "opengles";
}

std::optional<RendererChoice> choose_without_renderer(std::optional<std::string_view> requested,
                                                      bool graphics_device) {
    // An empty SDL_RENDER_DRIVER counts as not set.
    if (requested && !requested->empty())
        return RendererChoice{Drawing::sdl_renderer,
                              "SDL_RENDER_DRIVER=" + std::string(*requested)};
    if (!graphics_device)
        return RendererChoice{Drawing::window_surface,
                              "no graphics device, so GL would draw on the processor"};
    return std::nullopt;
}

RendererChoice choose_for_renderer(std::string_view sdl_renderer,
                                   std::optional<std::string_view> gl_renderer) {
    // Tested before the GL check, which "software" would fail and so end up as SDL's choice.
    if (sdl_renderer == "software") return {Drawing::window_surface, "SDL has no GL renderer here"};
    // A renderer that is not GL, or a GL one that gave no name, stays with SDL.
    if (!is_gl_renderer(sdl_renderer) || !gl_renderer)
        return {Drawing::sdl_renderer, "SDL's choice"};
    const std::string gl = "GL is \"" + std::string(*gl_renderer) + "\"";
    if (is_software_rasteriser(*gl_renderer))
        return {Drawing::window_surface, gl + ", which draws on the processor"};
    return {Drawing::sdl_renderer, gl};
}

bool has_graphics_device() {
    // DRM drivers, NVIDIA's own driver, WSL's GPU, and the Mali and Vivante blobs.
    constexpr std::array<const char*, 5> nodes{"/dev/dri", "/dev/nvidiactl", "/dev/dxg",
                                               "/dev/mali0", "/dev/galcore"};
    return std::any_of(nodes.begin(), nodes.end(), [](const char* node) {
        // With an error code exists does not throw; a path that cannot be examined counts as
        // absent.
        std::error_code error;
        return std::filesystem::exists(node, error);
    });
}

}  // namespace lf
