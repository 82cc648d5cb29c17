#pragma once
// The editor's run from start-up to its end: the frame, the browse loop and menu,
// the farewells and the error trap.

#include <cstdint>
#include <filesystem>

#include "input/presenter.hpp"
#include "interaction/editor.hpp"

namespace lf {

// Runs the editor on the roster in `folder`, showing it through `presenter`.
// Returns once the run has ended and the presenter has left the display.
// The run begins at record `first_record` (from 1): the page is the one that N
// pressed first_record - 1 times from the start would leave, the end of the
// roster for a record past it.
RunResult run_editor(Presenter& presenter, const std::filesystem::path& folder,
                     std::uint64_t first_record = 1);

// A run and the screen it left, handed over rather than copied for a caller that
// reports it.
struct RunAndScreen {
    RunResult result;
    Screen screen;
};
RunAndScreen run_editor_keeping_screen(Presenter& presenter, const std::filesystem::path& folder,
                                       std::uint64_t first_record = 1);

}  // namespace lf
