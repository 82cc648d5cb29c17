#pragma once
// The editor in an SDL window: the page enlarged by whole factors, in a window or on
// the full screen (F11 or Alt+Enter), keys from SDL's keyboard and text events, the
// bell through SDL audio, and at the end the text screen shown until a key is
// pressed, then left on the terminal.

#include <memory>

#include "input/presenter.hpp"

namespace lf {

std::unique_ptr<Presenter> make_window_presenter();

}  // namespace lf
