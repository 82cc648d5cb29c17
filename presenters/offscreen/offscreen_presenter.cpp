#include "presenters/offscreen/offscreen_presenter.hpp"

namespace lf {

InputState OffscreenPresenter::wait_for_keys(const Screen&, KeyQueue& keys, WaitingFor what) {
    if (script_.empty()) {
        starved_at_ = what;
        return InputState::closed;
    }
    std::string key = std::move(script_.front());
    script_.pop_front();
    // Ctrl+C is the interrupt, as in the window and the terminal.
    if (key == std::string(1, key_interrupt)) return InputState::interrupted;
    keys.push(std::move(key));
    return InputState::open;
}

}  // namespace lf
