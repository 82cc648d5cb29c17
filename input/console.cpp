/*
 * Switches between the graphics and text pages, and takes keys from the queue, blocking in the
 * presenter only while it is empty.
 */
#include "input/console.hpp"

#include "common/failure.hpp"
#include "screen/page.hpp"

namespace lf {

void open_graphics_screen(Console& console) {
    if (const Result<> opened = console.presenter.open_graphics(); !opened)
        throw Failure(FailureCode::illegal_request, opened.error());
    show_graphics_page(console.screen);
}

void close_graphics_screen(Console& console) {
    show_text_screen(console.screen);
}

KeyWait wait_key(Console& console, WaitingFor what) {
    for (;;) {
        if (const std::optional<Key> key = poll_key(console.keys)) return {input_open, *key};
        const InputState state =
            console.presenter.wait_for_keys(console.screen, console.keys, what);
        // Ended input wins over keys this wait may have queued; otherwise the next round polls
        // again.
        if (!state.is_open()) return {state};
    }
}

}  // namespace lf
