#pragma once
// A presenter with no display: keys come from a script, one whenever the editor
// waits with an empty queue, pauses take no time, and the bell is only counted.
// Used by the replay tool and the tests.

#include <deque>
#include <optional>
#include <string>

#include "input/presenter.hpp"

namespace lf {

class OffscreenPresenter : public Presenter {
public:
    explicit OffscreenPresenter(std::deque<std::string> script) : script_(std::move(script)) {}

    std::optional<OpenFailure> open_graphics() override { return std::nullopt; }
    void present(const Screen&) override {}
    InputState wait_for_keys(const Screen& screen, KeyQueue& keys, WaitingFor what) override;
    InputState pause(const Screen&, KeyQueue&, std::chrono::milliseconds) override {
        return InputState::open;
    }
    void finish(const Screen& screen) override { final_screen_ = screen; }

    // Where the editor waited when the script had run out; empty if it never did.
    std::optional<WaitingFor> starved_at() const { return starved_at_; }
    // The screen as the editor left it.
    const std::optional<Screen>& final_screen() const { return final_screen_; }

private:
    std::deque<std::string> script_;
    std::optional<WaitingFor> starved_at_;
    std::optional<Screen> final_screen_;
};

}  // namespace lf
