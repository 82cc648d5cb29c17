#pragma once
// Putting the newest numbered backup back in the roster's place, as a write of its
// own: the roster it replaces becomes a backup too, so that an undo can be undone.

#include <filesystem>

#include "roster/roster_file.hpp"
#include "roster/roster_replace.hpp"
#include "roster/save_steps.hpp"

namespace lf {

struct UndoneWrite {
    std::filesystem::path restored;  // the backup that is the roster again
    std::filesystem::path kept;      // the backup the replaced roster became (empty: none)
};

// Locks the roster and refuses when it was changed since the newest backup was made
// (its modification is later than the moment the backup took its name), or when
// there is no backup; then renames the newest backup over the roster and closes it.
UndoneWrite undo_last_write(RosterFile& roster, BackupPolicy policy, const LockNotice& notice);

}  // namespace lf
