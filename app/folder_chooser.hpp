#pragma once
// Asking the user for the game's folder with whatever chooser the desktop has.

#include "app/chooser_answer.hpp"
#include "app/start_environment.hpp"

namespace lf {

// The desktop portal's chooser where one answers, else zenity's or kdialog's where
// installed. The first that gives an answer gives it; when none can be asked, `why`
// says of each why not.
ChooserAnswer ask_for_game_folder(const StartEnvironment& environment);

}  // namespace lf
