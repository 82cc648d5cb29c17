#pragma once
// The editing of one input line, one key at a time: the line is echoed on the page
// from where it began, wrapping and scrolling like any text, and the input cursor
// follows the editing position.

#include <cstddef>
#include <optional>
#include <string>

#include "input/key.hpp"
#include "screen/screen.hpp"

namespace lf {

inline constexpr std::size_t input_line_capacity = 255;

struct InputLine {
    std::string text;
    std::size_t position = 0;  // the editing position, 0..text.size()
    InputMode mode = InputMode::overwrite;
    // Where the first character goes; the row moves up when the text area scrolls.
    // A column of 81 (the pending position) puts it at column 1 of the next row.
    int start_row = 1;
    int start_column = 1;
};

enum class LineStep { editing, ended };

// An empty line in overwrite mode at the cursor, with the input cursor shown there.
InputLine start_line(Screen& screen);

// Applies one key. On Enter the line is ended below the editing position, the
// input cursor is taken away, and `input.text` holds the line taken.
LineStep feed_key(InputLine& input, Screen& screen, Key key);

// Reads an ended line as a number. When it is not one (or overflows), the refusal
// is written below it and `input` starts a new line; the result is then empty.
std::optional<float> take_number_line(InputLine& input, Screen& screen);

}  // namespace lf
