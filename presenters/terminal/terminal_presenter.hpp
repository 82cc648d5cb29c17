#pragma once
// The editor on a text terminal: the page's 80 x 30 cells on the terminal's
// alternate screen, keys decoded from what the terminal sends, and at the end the
// text screen left on the terminal's main screen.

#include <memory>

#include "input/presenter.hpp"

namespace lf {

// On the terminal of standard input and output, as $TERM names it.
std::unique_ptr<Presenter> make_terminal_presenter();

}  // namespace lf
