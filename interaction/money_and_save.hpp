#pragma once
// The last two questions of the edit pass, and the write-back of a save.

#include "interaction/editor.hpp"

namespace lf {

RunResult ask_money_and_save(Editor& editor);
// Writes the 14 editable cells of the record on screen in place, then makes them
// durable. Returns the signal that came meanwhile and was held back, or 0.
int write_back(Editor& editor);

}  // namespace lf
