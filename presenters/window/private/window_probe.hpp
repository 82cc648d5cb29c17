#pragma once
// What the tests observe of a window presenter beyond the Presenter interface: the
// window, how it is drawn, the frames drawn so far, the last one when captured, and
// the beeps handed to the audio device. The editor itself never asks.

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>

#include "presenters/window/private/window.hpp"

namespace lf {

class WindowProbe {
public:
    explicit WindowProbe(const WindowPresenter& presenter) : presenter_(presenter) {}

    SDL_Window* window() const { return presenter_.window_.get(); }
    // The renderer chosen and why, as the debug line says it.
    const std::string& renderer_report() const { return presenter_.renderer_report_; }
    std::uint64_t frames_drawn() const { return presenter_.frames_drawn_; }
    // Kept past the window's end, for the frame it closed on.
    const std::optional<CapturedFrame>& last_frame() const {
        return presenter_.canvas_ ? presenter_.canvas_->last_frame() : presenter_.last_frame_;
    }
    std::uint64_t beeps_queued() const {
        return presenter_.beeper_ ? presenter_.beeper_->beeps_queued() : 0;
    }

private:
    const WindowPresenter& presenter_;
};

inline WindowProbe probe(const WindowPresenter& presenter) {
    return WindowProbe(presenter);
}

}  // namespace lf
