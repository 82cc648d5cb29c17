#pragma once
// The editor's run from start-up to its end: the frame, the browse loop and menu,
// the farewells and the error trap.

#include <filesystem>
#include <string>

#include "interaction/editor.hpp"
#include "input/presenter.hpp"

namespace lf {

struct RunResult {
    Ending ending = Ending::not_saved;
    int exit_status = 0;
};

// Runs the editor on the roster in `folder`, showing it through `presenter`.
// Returns once the run has ended and the presenter has left the display; what the
// error trap reports is then repeated on standard error.
RunResult run_editor(Presenter& presenter, const std::filesystem::path& folder);

}  // namespace lf
