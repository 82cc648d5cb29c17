#pragma once
// SDL's video and events for as long as the window presenter needs them, and the
// window itself; each is given back in the order SDL needs when its owner goes.

#include <SDL.h>

#include <memory>

#include "common/result.hpp"

namespace lf {

struct WindowDestroyer {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<SDL_Window, WindowDestroyer>;

// SDL's video and event subsystems, started once; SDL_Quit runs here and only here.
class SdlVideo {
public:
    // SDL's reason when it found no display.
    static Result<SdlVideo> start();
    SdlVideo(SdlVideo&& other) noexcept : started_(other.started_) { other.started_ = false; }
    SdlVideo& operator=(SdlVideo&& other) noexcept;
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
    ~SdlVideo();

private:
    SdlVideo() : started_(true) {}
    bool started_ = false;
};

}  // namespace lf
