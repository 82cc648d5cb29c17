#pragma once
// The text screen of an editor that was given no game folder and could ask for none:
// how to start it with one.

#include <string>

#include "input/presenter.hpp"

namespace lf {

// Shows the screen through the presenter, as the editor's own text screen: a window
// keeps it up until a key, a terminal keeps it after the end; where the presenter
// cannot open it goes to standard output. `reason` says why no chooser was asked.
void show_start_hint(Presenter& presenter, const std::string& reason);

}  // namespace lf
