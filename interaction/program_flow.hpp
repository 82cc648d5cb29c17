#pragma once
// The editor's run from start-up to its end: the frame, the browse loop and menu,
// the farewells and the error trap.

#include <filesystem>

#include "input/presenter.hpp"
#include "interaction/editor.hpp"

namespace lf {

// Runs the editor on the roster in `folder`, showing it through `presenter`.
// Returns once the run has ended and the presenter has left the display.
RunResult run_editor(Presenter& presenter, const std::filesystem::path& folder);

}  // namespace lf
