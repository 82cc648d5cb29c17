#pragma once
// The numeric line input: one line typed and edited at the cursor, read as a
// number; a line that is not a number is refused on screen and read again.

#include "input/console.hpp"

namespace lf {

struct NumberLine {
    InputState state;
    float value = 0;  // the number taken, when state is open
};

// Blocks until a line is taken (or input ends); the cursor then stands at column 1
// of the row below the line.
NumberLine read_number_line(Console& console);

}  // namespace lf
