#pragma once
// The edit pass: the eleven numeric fields, each prompted once, then the money
// and save questions. It always ends the run.

#include "interaction/editor.hpp"

namespace lf {

RunResult run_edit_pass(Editor& editor);

}  // namespace lf
