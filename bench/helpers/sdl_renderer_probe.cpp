// Prints which renderer SDL picks for a window on the current display and, for an
// OpenGL one, which GL implementation is behind it: SDL calls Mesa's llvmpipe, a
// rasteriser on the processor, "opengl" just as it does a graphics card.

#include <SDL.h>

#include <cstdio>

namespace {

using GetString = const unsigned char* (*)(unsigned int);
using QueryRendererInteger = int (*)(int, unsigned int*);

constexpr unsigned int gl_vendor = 0x1F00;
constexpr unsigned int gl_renderer = 0x1F01;
constexpr unsigned int gl_version = 0x1F02;
// From GLX_MESA_query_renderer: whether the renderer runs on graphics hardware.
constexpr int glx_renderer_accelerated_mesa = 0x8186;

void print_gl_string(GetString get_string, const char* label, unsigned int name) {
    const unsigned char* text = get_string(name);
    std::printf("%s %s\n", label, text != nullptr ? reinterpret_cast<const char*>(text) : "?");
}

}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("renderer probe", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (renderer == nullptr) {
        std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::printf("sdl_renderer %s\n", info.name);
    std::printf("sdl_software_flag %d\n", (info.flags & SDL_RENDERER_SOFTWARE) != 0 ? 1 : 0);
    // Drawing once makes the renderer's GL context current on this thread.
    SDL_RenderClear(renderer);
    if (SDL_GL_GetCurrentContext() != nullptr) {
        const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        if (get_string != nullptr) {
            print_gl_string(get_string, "gl_vendor", gl_vendor);
            print_gl_string(get_string, "gl_renderer", gl_renderer);
            print_gl_string(get_string, "gl_version", gl_version);
        }
        const auto query = reinterpret_cast<QueryRendererInteger>(
            SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"));
        unsigned int accelerated = 0;
        if (query != nullptr && query(glx_renderer_accelerated_mesa, &accelerated) != 0)
            std::printf("glx_accelerated %u\n", accelerated);
        else
            std::printf("glx_accelerated unknown\n");
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
