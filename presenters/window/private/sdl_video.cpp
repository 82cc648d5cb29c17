#include "presenters/window/private/sdl_video.hpp"

#include <utility>

#include "presenters/window/private/x_errors.hpp"

namespace lf {

Result<SdlVideo> SdlVideo::start() {
    pass_wakeups_to_gone_windows();
    // Joysticks and game controllers stay off: they would make SDL poll.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        const char* error = SDL_GetError();
        return Error{error != nullptr && *error != '\0' ? error : "SDL gave no reason"};
    }
    return SdlVideo();
}

SdlVideo& SdlVideo::operator=(SdlVideo&& other) noexcept {
    if (this != &other) {
        if (started_) SDL_Quit();
        started_ = std::exchange(other.started_, false);
    }
    return *this;
}

SdlVideo::~SdlVideo() {
    if (started_) SDL_Quit();
}

}  // namespace lf
