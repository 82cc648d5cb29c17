#include "input/line_input.hpp"

#include "input/line_editing.hpp"

namespace lf {

NumberLine read_number_line(Console& console) {
    Screen& screen = console.screen;
    LineEditor editor = start_line(screen);
    for (;;) {
        const KeyWait wait = wait_key(console, WaitingFor::line);
        if (wait.state != InputState::open) {
            screen.input_cursor.reset();
            ++screen.version;
            return {wait.state, 0};
        }
        if (feed_key(editor, screen, wait.key) == LineStep::ended) {
            if (const auto value = take_number_line(editor, screen))
                return {InputState::open, *value};
        }
    }
}

}  // namespace lf
