#pragma once
// Which way the window is drawn. SDL picks OpenGL wherever GL exists, even where GL is
// a rasteriser on the processor (Mesa's llvmpipe, softpipe, swrast); there the editor
// draws onto the window surface itself, which costs a fraction of the time and memory.

#include <optional>
#include <string>
#include <string_view>

namespace lf {

enum class Drawing {
    window_surface,  // the editor enlarges the page onto the window surface itself
    sdl_renderer,    // SDL's renderer, the one SDL picks or the one the user asked for
};

struct RendererChoice {
    Drawing drawing = Drawing::sdl_renderer;
    std::string reason;  // a few words for the debug line
    bool operator==(const RendererChoice&) const = default;
};

// Whether GL_RENDERER names a rasteriser that runs on the processor.
bool is_software_rasteriser(std::string_view gl_renderer);

// Whether SDL's renderer of this name draws through GL.
bool is_gl_renderer(std::string_view sdl_renderer);

// The choice before any renderer exists: the user's SDL_RENDER_DRIVER is followed as
// it is, and without a graphics device GL can only be a software rasteriser. None
// means that SDL's own renderer must be made and asked.
std::optional<RendererChoice> choose_without_renderer(std::optional<std::string_view> requested,
                                                      bool graphics_device);

// The choice once SDL's own renderer exists, from its name and, for a GL one, what
// GL_RENDERER says (none when GL would not say).
RendererChoice choose_for_renderer(std::string_view sdl_renderer,
                                   std::optional<std::string_view> gl_renderer);

// Whether one of the device nodes through which GL reaches a graphics card exists.
bool has_graphics_device();

}  // namespace lf
