/*
 * Each successful start yields an owner that shuts SDL down exactly once, however often ownership
 * moves.
 */
#include "presenters/window/private/sdl_video.hpp"

#include <utility>

#include "presenters/window/private/x_errors.hpp"

namespace lf {

Result<SdlVideo> SdlVideo::start(const SdlFunctions& sdl) {
    pass_wakeups_to_gone_windows();
    // Joysticks and game controllers stay off: they would make SDL poll.
    if (sdl.SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        const char* error = sdl.SDL_GetError();
        return Error{error != nullptr && *error != '\0' ? error : "SDL gave no reason"};
    }
    return SdlVideo(sdl);
}

SdlVideo& SdlVideo::operator=(SdlVideo&& other) noexcept {
    if (this != &other) {
        // SDL held here is quit before the other's is taken over; the other is left with null, so
        // its destructor quits nothing.
        if (sdl_ != nullptr) sdl_->SDL_Quit();
        sdl_ = std::exchange(other.sdl_, nullptr);
    }
    return *this;
}

SdlVideo::~SdlVideo() {
    if (sdl_ != nullptr) sdl_->SDL_Quit();
}

}  // namespace lf
