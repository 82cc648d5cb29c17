#pragma once
// The desktop's own file chooser, through the xdg-desktop-portal on the session bus.

#include "app/chooser_answer.hpp"
#include "app/start_environment.hpp"

namespace lf {

// Asks the portal's FileChooser for the roster file, through libportal, which is
// loaded only now: an editor that never asks maps neither it nor GLib.
ChooserAnswer ask_portal(const StartEnvironment& environment);

}  // namespace lf
