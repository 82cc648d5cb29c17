// The window presenter's event loop: SDL's events become keys, a close or an
// interrupt, and the window is redrawn whenever the loop would wait.

#include <algorithm>
#include <climits>
#include <csignal>

#include "presenters/frame_tracking.hpp"
#include "presenters/window/private/window.hpp"

namespace lf {

namespace {

void keep_earliest(std::optional<std::chrono::steady_clock::time_point>& wake,
                   std::optional<std::chrono::steady_clock::time_point> candidate) {
    if (candidate && (!wake || *candidate < *wake)) wake = candidate;
}

}  // namespace

InputState WindowPresenter::run_events(const Screen& screen, KeyQueue& keys, Until until,
                                       Clock::time_point deadline) {
    if (!window_) return input_closed;
    for (;;) {
        SDL_Event event;
        while (input_.is_open() && sdl_->SDL_PollEvent(&event) == 1) handle(event, keys);
        if (!input_.is_open()) return input_;
        refresh(screen);
        if (until == Until::key_queued && !keys.empty()) return input_open;

        const auto now = options_.clock();
        std::optional<Clock::time_point> wake;
        if (until == Until::time_passed) {
            if (now >= deadline) return input_open;
            wake = deadline;
        }
        if (mark_area(screen)) keep_earliest(wake, next_blink(blink_, now));
        keep_earliest(wake, beeper_->next_settle());

        int got = 0;
        if (wake) {
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*wake - now).count();
            got = sdl_->SDL_WaitEventTimeout(
                &event, static_cast<int>(std::clamp<decltype(ms)>(ms, 1, INT_MAX)));
        } else {
            got = sdl_->SDL_WaitEvent(&event);
            // Waiting without end failed: no key can come any more.
            if (got == 0) return input_closed;
        }
        if (got == 1) handle(event, keys);
    }
}

void WindowPresenter::handle(const SDL_Event& event, KeyQueue& keys) {
    switch (event.type) {
        case SDL_QUIT:
            // Closing the window sends its close event first; a quit on its own is
            // SDL's word for SIGINT or SIGTERM, an interrupt from outside.
            if (input_.is_open()) input_ = interrupted_by(SIGINT);
            return;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    input_ = input_closed;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    keep_minimum_size();
                    window_stale_ = true;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_RESTORED:
                    window_stale_ = true;
                    break;
                default:
                    break;
            }
            return;
        case SDL_RENDER_TARGETS_RESET:
            window_stale_ = true;
            return;
        case SDL_RENDER_DEVICE_RESET:
            if (canvas_ != nullptr && canvas_->forgets_page_on(event)) shown_.version.reset();
            window_stale_ = true;
            return;
        case SDL_KEYDOWN:
            if (toggles_fullscreen(event.key.keysym)) {
                // Held down, the key would flicker between the two.
                if (event.key.repeat == 0) {
                    toggle_fullscreen(*sdl_, window_.get(), windowed_);
                    // SDL may hold the new size's own events back until the next poll.
                    window_stale_ = true;
                }
                // As after any other key press, no Ctrl+letter's text is awaited.
                translation_ = {};
                return;
            }
            if (lingering_ && event.key.repeat != 0) return;
            break;
        default:
            break;
    }
    for (const Key key : keys_of_event(translation_, event)) {
        if (key.is(key_interrupt)) {
            input_ = interrupted_by(SIGINT);
            return;
        }
        keys.push(key);
    }
}

}  // namespace lf
