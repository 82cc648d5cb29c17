#pragma once
// A whole new roster in place of the old, all or nothing, whenever the program is
// killed or the disk fails: the new roster is written beside the old one under a
// temporary name, made durable with the old file's mode and owner, the old file is
// kept as the next numbered backup (a hard link, so there is never a moment without
// a roster and no second copy), and only then is the new one renamed over the name.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "roster/roster_file.hpp"

namespace lf {

struct BackupPolicy {
    std::size_t keep = 10;  // the newest backups kept; 0 keeps none
};

// The file the roster's name leads to through any links: the one a write replaces,
// so that a link stays a link.
std::filesystem::path replaced_path_of(const RosterFile& roster);

// What an interrupted write left beside `target`: its temporary files, and a backup
// that is the live roster itself. Removed under the roster's lock before each write.
void clear_leftovers(const std::filesystem::path& target);

// Writes the changes into the new roster, open as `fd` and by then a copy of the old.
using RosterRewrite = std::function<void(int fd)>;

// Where the new roster's unchanged bytes come from: a copy of the old made before the
// rewrite, or the rewrite itself, which copies what it leaves as it is (copy_between)
// and gives the new roster its length.
enum class OldBytes { copied_first, by_rewrite };

// For a caller that holds the roster's lock and has made every check: builds the new
// roster and puts it in place, then closes the old. Returns the backup kept (empty
// when none). Every failure before the new roster takes the name says "nothing was
// written", and then the roster is as it was.
std::filesystem::path replace_roster(RosterFile& roster, BackupPolicy policy,
                                     const RosterRewrite& rewrite,
                                     OldBytes old_bytes = OldBytes::copied_first);

// Copies the bytes [from, to) of the roster into `fd` at the same place, reading only
// the parts that hold data, so that a sparse file stays sparse and quick to copy.
// Returns the errno that stopped it, or 0.
int copy_between(const RosterFile& roster, int fd, std::uint64_t from, std::uint64_t to);

// Keeps the open roster as the next numbered backup beside `target`: a hard link, or
// a copy where the file system has none. Returns its path.
std::filesystem::path keep_backup(const RosterFile& roster, const std::filesystem::path& target);

}  // namespace lf
