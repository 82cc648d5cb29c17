#pragma once
// The rosters a write replaced, kept beside it as NAME.~1~, NAME.~2~, ... as GNU
// cp --backup=numbered names them: the newest has the highest number. Each is the
// old file itself (a hard link made before the new roster took the name) or, where
// the file system has no hard links, a whole copy of it.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace lf {

struct NumberedBackup {
    std::uint64_t number = 0;
    std::filesystem::path path;
};

// NAME.~N~ beside `roster`.
std::filesystem::path numbered_backup_path(const std::filesystem::path& roster,
                                           std::uint64_t number);

// The backups of `roster` that exist, oldest first.
std::vector<NumberedBackup> numbered_backups_of(const std::filesystem::path& roster);

// Removes all but the newest `keep` of them.
void prune_backups(const std::filesystem::path& roster, std::size_t keep);

// Removes a backup that is the roster itself (a link a write made just before it was
// killed, which would otherwise change with the roster); true when there was one.
bool remove_backup_of_live_roster(const std::filesystem::path& roster);

}  // namespace lf
