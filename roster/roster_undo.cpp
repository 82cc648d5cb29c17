/*
 * Puts the newest numbered backup back by renaming it over the file the roster's name leads to.
 * The listing and the check for later changes come after the lock, and the replaced roster gets a
 * backup name of its own before the rename, so a failure up to then leaves the roster's bytes and
 * name alone. After the rename the roster is closed, the folder flushed and old backups pruned.
 */
#include "roster/roster_undo.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/failure.hpp"
#include "roster/numbered_backups.hpp"
#include "roster/temporary_files.hpp"

namespace lf {
namespace {

bool later(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// A write takes the backup's name (a link, which sets its change time) after the
// new roster is complete, so a roster modified later than that was changed since.
void refuse_changed_since(const RosterFile& roster, const NumberedBackup& newest) {
    struct stat now {};
    struct stat backup {};
    if (::fstat(roster.fd, &now) != 0) fail_save(roster, "cannot examine", errno, nothing_written);
    if (::lstat(newest.path.c_str(), &backup) != 0)
        throw Failure(FailureCode::other, "cannot examine " + newest.path.string() + ": " +
                                              std::strerror(errno) + "; " + nothing_written);
    if (later(now.st_mtim, backup.st_ctim))
        refuse_save(roster, "was changed since " + newest.path.filename().string() +
                                " was made, so putting that back would lose the change");
}

}  // namespace

UndoneWrite undo_last_write(RosterFile& roster, BackupPolicy policy, const LockNotice& notice) {
    check_writable(roster);
    lock_current_roster(roster, notice);
    check_same_file(roster);
    const std::filesystem::path target = replaced_path_of(roster);
    clear_leftovers(target);
    // Listed after clear_leftovers, which can remove a backup that is the live roster itself;
    // putting that one back would change nothing.
    const std::vector<NumberedBackup> backups = numbered_backups_of(target);
    if (backups.empty()) refuse_save(roster, "has no numbered backup to put back");
    const NumberedBackup& newest = backups.back();
    refuse_changed_since(roster, newest);

    UndoneWrite undone{newest.path, {}};
    if (policy.keep > 0) {
        // With backups 3 and 4, the current roster becomes 5 and 4 is renamed over it, leaving 3
        // and 5. The list was read before this, so newest still means 4.
        undone.kept = keep_backup(roster, target);
        if (const int error = sync_folder(folder_of(target)); error != 0) {
            ::unlink(undone.kept.c_str());
            fail_save(roster, "cannot flush the folder of", error, nothing_written);
        }
    }
    // The rename uses up the backup's name. When it fails, the backup made above is removed again,
    // with errno saved first because unlink may change it.
    if (::rename(newest.path.c_str(), target.c_str()) != 0) {
        const int error = errno;
        if (!undone.kept.empty()) ::unlink(undone.kept.c_str());
        const std::string what = "cannot put back " + newest.path.string() + " as";
        fail_save(roster, what.c_str(), error, nothing_written);
    }
    close_roster(roster);
    if (const int error = sync_folder(folder_of(target)); error != 0)
        fail_save(roster, "cannot flush the folder of", error,
                  "the backup is in place but could not be confirmed on disk");
    if (policy.keep > 0) prune_backups(target, policy.keep);
    return undone;
}

}  // namespace lf
