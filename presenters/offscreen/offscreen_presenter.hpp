#pragma once
// A presenter with no display: keys come from a script, one whenever the editor
// waits with an empty queue, pauses take no time, and the bell is only counted.
// Used by the replay tool and the tests.

#include <deque>
#include <functional>
#include <optional>

#include "input/presenter.hpp"

namespace lf {

// The next key of a script, or none once it has run out.
using KeySource = std::function<std::optional<Key>()>;

// Whether the screen the editor leaves is kept for a report, or let go (a fuzzer
// needs only the roster).
enum class FinalScreen { keep, drop };

class OffscreenPresenter : public Presenter {
public:
    explicit OffscreenPresenter(KeySource keys, FinalScreen final_screen = FinalScreen::keep)
        : script_(std::move(keys)), keep_final_screen_(final_screen == FinalScreen::keep) {}
    explicit OffscreenPresenter(std::deque<Key> keys, FinalScreen final_screen = FinalScreen::keep);

    Result<> open_graphics() override { return {}; }
    InputState wait_for_keys(const Screen& screen, KeyQueue& keys, WaitingFor what) override;
    InputState pause(const Screen&, KeyQueue&, std::chrono::milliseconds) override {
        return input_open;
    }
    void finish(const Screen& screen, std::span<const std::string>) override {
        if (keep_final_screen_) final_screen_ = screen;
    }

    // Where the editor waited when the script had run out; empty if it never did.
    std::optional<WaitingFor> starved_at() const { return starved_at_; }
    // The screen as the editor left it, handed over once.
    std::optional<Screen> take_final_screen() { return std::move(final_screen_); }

private:
    KeySource script_;
    bool keep_final_screen_;
    std::optional<WaitingFor> starved_at_;
    std::optional<Screen> final_screen_;
};

}  // namespace lf
