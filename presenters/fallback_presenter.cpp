#include "presenters/fallback_presenter.hpp"

#include <algorithm>
#include <string>

#include "presenters/left_text.hpp"

namespace lf {

namespace {

// The reasons go to standard error as one line.
std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

FallbackPresenter::FallbackPresenter(std::vector<Presenter*> candidates, int text_fd)
    : candidates_(std::move(candidates)), text_fd_(text_fd) {}

Result<> FallbackPresenter::open_graphics() {
    if (chosen_ != nullptr) return {};
    std::string reasons;
    for (Presenter* candidate : candidates_) {
        const Result<> opened = candidate->open_graphics();
        if (opened) {
            chosen_ = candidate;
            return {};
        }
        if (!reasons.empty()) reasons += ", and ";
        reasons += one_line(opened.error());
        // The user ended the run there; no later candidate is wanted.
        opening_ended_ = candidate->input_while_opening();
        if (!opening_ended_.is_open()) break;
    }
    return Error{reasons.empty() ? "no way to show the page was given" : reasons};
}

InputState FallbackPresenter::wait_for_keys(const Screen& screen, KeyQueue& keys, WaitingFor what) {
    return chosen_ != nullptr ? chosen_->wait_for_keys(screen, keys, what) : input_closed;
}

InputState FallbackPresenter::pause(const Screen& screen, KeyQueue& keys,
                                    std::chrono::milliseconds length) {
    return chosen_ != nullptr ? chosen_->pause(screen, keys, length) : input_closed;
}

void FallbackPresenter::finish(const Screen& screen, std::span<const std::string> error_lines) {
    if (finished_) return;
    finished_ = true;
    if (chosen_ != nullptr) {
        chosen_->finish(screen, error_lines);
        return;
    }
    // Nothing opened: the monitor message goes to the terminal the editor started from.
    write_left_text(screen, text_fd_);
}

}  // namespace lf
