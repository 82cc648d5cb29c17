#include "input/console.hpp"

#include "common/failure.hpp"
#include "screen/page.hpp"

namespace lf {

void open_graphics_screen(Console& console) {
    if (auto failure = console.presenter.open_graphics())
        throw Failure(failure_code::illegal_request, failure->why);
    show_graphics_page(console.screen);
}

void close_graphics_screen(Console& console) {
    show_text_screen(console.screen);
}

KeyWait wait_key(Console& console, WaitingFor what) {
    for (;;) {
        std::string key = poll_key(console.keys);
        if (!key.empty()) return {InputState::open, std::move(key)};
        const InputState state =
            console.presenter.wait_for_keys(console.screen, console.keys, what);
        if (state != InputState::open) return {state, {}};
    }
}

}  // namespace lf
