/*
 * Plays a key script in place of a user: each wait hands over one key, and a used-up script closes
 * the input.
 */
#include "presenters/offscreen/offscreen_presenter.hpp"

#include <csignal>
#include <memory>

namespace lf {

// The queue is shared so that copies of the callable draw from one script.
OffscreenPresenter::OffscreenPresenter(std::deque<Key> keys, FinalScreen final_screen)
    : OffscreenPresenter(
          [queue = std::make_shared<std::deque<Key>>(std::move(keys))]() -> std::optional<Key> {
              if (queue->empty()) return std::nullopt;
              const Key key = queue->front();
              queue->pop_front();
              return key;
          },
          final_screen) {}

InputState OffscreenPresenter::wait_for_keys(const Screen&, KeyQueue& keys, WaitingFor what) {
    const std::optional<Key> key = script_();
    if (!key) {
        // Records which wait found no key left.
        starved_at_ = what;
        return input_closed;
    }
    // Ctrl+C is the interrupt, as in the window and the terminal.
    if (key->is(key_interrupt)) return interrupted_by(SIGINT);
    keys.push(*key);
    return input_open;
}

}  // namespace lf
