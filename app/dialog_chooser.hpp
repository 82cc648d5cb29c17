#pragma once
// The folder choosers of the desktops that have no portal: zenity's and kdialog's.

#include "app/chooser_answer.hpp"
#include "app/start_environment.hpp"

namespace lf {

enum class FolderDialog { zenity, kdialog };

// Runs the dialog, found on PATH, with fixed arguments and no shell; what it prints
// is the folder chosen, and its exit status 1 a cancel.
ChooserAnswer ask_dialog(const StartEnvironment& environment, FolderDialog dialog);

}  // namespace lf
