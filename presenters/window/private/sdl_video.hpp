#pragma once
// SDL's video and events for as long as the window presenter needs them, and the
// window itself; each is given back in the order SDL needs when its owner goes.

#include <memory>

#include "common/result.hpp"
#include "presenters/window/private/sdl_library.hpp"

namespace lf {

struct WindowDestroyer {
    const SdlFunctions* sdl = nullptr;
    void operator()(SDL_Window* window) const { sdl->SDL_DestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<SDL_Window, WindowDestroyer>;

// SDL's video and event subsystems, started once; SDL_Quit runs here and only here.
class SdlVideo {
public:
    // SDL's reason when it found no display.
    static Result<SdlVideo> start(const SdlFunctions& sdl);
    SdlVideo(SdlVideo&& other) noexcept : sdl_(other.sdl_) { other.sdl_ = nullptr; }
    SdlVideo& operator=(SdlVideo&& other) noexcept;
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
    ~SdlVideo();

private:
    explicit SdlVideo(const SdlFunctions& sdl) : sdl_(&sdl) {}
    // None once moved from: then it has nothing to quit.
    const SdlFunctions* sdl_ = nullptr;
};

}  // namespace lf
