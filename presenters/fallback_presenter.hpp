#pragma once
// The presenter that the editor runs with when it may choose: the candidates are
// tried in order when the page opens, the first that can show it presents the run,
// and when none can, the reasons of all of them make the one failure.

#include <unistd.h>

#include <vector>

#include "input/presenter.hpp"

namespace lf {

class FallbackPresenter : public Presenter {
public:
    // The candidates outlive this presenter. `text_fd` takes what the start-up
    // terminal received when no candidate opened.
    explicit FallbackPresenter(std::vector<Presenter*> candidates, int text_fd = STDOUT_FILENO);

    Result<> open_graphics() override;
    InputState input_while_opening() const override { return opening_ended_; }
    InputState wait_for_keys(const Screen& screen, KeyQueue& keys, WaitingFor what) override;
    InputState pause(const Screen& screen, KeyQueue& keys,
                     std::chrono::milliseconds length) override;
    void finish(const Screen& screen, std::span<const std::string> error_lines) override;

private:
    // The tests' view of the choice.
    friend class FallbackProbe;

    std::vector<Presenter*> candidates_;
    int text_fd_;
    Presenter* chosen_ = nullptr;
    InputState opening_ended_ = input_open;
    bool finished_ = false;
};

}  // namespace lf
