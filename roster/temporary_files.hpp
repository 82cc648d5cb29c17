#pragma once
// Files written under a name of their own beside the file they will replace,
// NAME.tmp-XXXXXX, and renamed over NAME only once they are whole and on disk. Each
// is locked while its writer lives, so that a file of that pattern which nobody
// holds is known to be left by a write that was killed, and can be removed.

#include <filesystem>
#include <string>
#include <vector>

namespace lf {

// The folder a file is in; "." for a bare name.
std::filesystem::path folder_of(const std::filesystem::path& path);

// The new file until it has its name: removed should anything fail on the way.
struct TemporaryFile {
    std::filesystem::path path;
    int fd = -1;
    bool placed = false;

    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();
};

// Creates an empty NAME.tmp-XXXXXX beside `target` with O_EXCL (so nothing planted
// at a name is reused), mode 0600, open for reading and writing and locked.
// A Failure names the folder when it cannot be made (and nothing was written).
void create_temporary_beside(TemporaryFile& temporary, const std::filesystem::path& target);

// Renames the temporary over `target`; false (errno set) when the rename failed.
bool place_temporary(TemporaryFile& temporary, const std::filesystem::path& target);

// The NAME.tmp-XXXXXX files beside `target` (and NAME.bak.XXXXXX, which older
// versions left) that no running program holds: what killed writes left.
std::vector<std::filesystem::path> leftover_temporaries(const std::filesystem::path& target);
// Removes them; returns those removed.
std::vector<std::filesystem::path> remove_leftover_temporaries(const std::filesystem::path& target);

// Makes the folder's entries durable (a rename, a new link). Returns 0, or the errno
// of a failed sync; a file system that cannot sync a folder at all counts as 0.
int sync_folder(const std::filesystem::path& folder);

}  // namespace lf
