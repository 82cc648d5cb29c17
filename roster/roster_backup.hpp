#pragma once
// The copy of the roster kept before a save of many records changes it.

#include <filesystem>

#include "roster/roster_file.hpp"

namespace lf {

// PATH.bak beside the roster.
std::filesystem::path backup_path(const RosterFile& roster);

// Copies the open roster whole to PATH.bak, replacing an older copy: through a new
// file beside it that is made durable and then renamed over the old name, so that
// a copy is always whole and a link planted at that name is replaced, not followed.
void back_up_roster(const RosterFile& roster);

}  // namespace lf
