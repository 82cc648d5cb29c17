/*
 * Feeds keys into one edited line until Enter ends it and it reads as a number.
 */
#include "input/line_input.hpp"

#include "input/line_editing.hpp"

namespace lf {

NumberLine read_number_line(Console& console) {
    Screen& screen = console.screen;
    InputLine input = start_line(screen);
    for (;;) {
        const KeyWait wait = wait_key(console, WaitingFor::line);
        if (!wait.state.is_open()) {
            screen.set_input_cursor(std::nullopt);
            return {wait.state, 0};
        }
        if (feed_key(input, screen, wait.key) == LineStep::ended) {
            // After a refusal `input` already holds a newly started line, so the loop just goes
            // on.
            if (const auto value = take_number_line(input, screen)) return {input_open, *value};
        }
    }
}

}  // namespace lf
