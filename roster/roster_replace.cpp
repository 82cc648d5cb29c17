// The replace in five steps, under the caller's lock: clear what an interrupted write
// left; copy the old roster into a temporary beside it and let the caller change it;
// make it durable with the old file's owner and mode; keep the old file as the next
// numbered backup; rename the new one over the name, then make the folder durable
// and drop the oldest backups.

#include "roster/roster_replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "common/failure.hpp"
#include "roster/numbered_backups.hpp"
#include "roster/save_steps.hpp"
#include "roster/temporary_files.hpp"

namespace lf {
namespace {

constexpr const char* not_confirmed_in_place =
    "the new roster is in place but could not be confirmed on disk";

struct stat status_of(const RosterFile& roster) {
    struct stat info {};
    if (::fstat(roster.fd, &info) != 0) fail_save(roster, "cannot examine", errno, nothing_written);
    return info;
}

// The errno that stopped copying [from, to) of the roster into `fd`, or 0.
int copy_range(const RosterFile& roster, int fd, std::uint64_t from, std::uint64_t to,
               std::vector<std::uint8_t>& buffer) {
    while (from < to) {
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), to - from));
        const std::size_t got = read_at(roster, buffer.data(), size, from);
        if (got == 0) return 0;
        const Written written = write_at(fd, buffer.data(), got, static_cast<off_t>(from));
        if (written.error != 0) return written.error;
        from += got;
    }
    return 0;
}

// Copies the roster whole into `fd`, holes at the end included.
int copy_whole(const RosterFile& roster, int fd, std::uint64_t length) {
    if (const int error = copy_between(roster, fd, 0, length); error != 0) return error;
    if (::ftruncate(fd, static_cast<off_t>(length)) != 0) return errno;
    return 0;
}

// The new roster is the old one's in all but its bytes: owner (as root, who can give
// it) and mode, so that the game and other users go on reading it as before.
void keep_owner_and_mode(const RosterFile& roster, int fd, const struct stat& old) {
    if (::geteuid() == 0) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            fail_save(roster, "cannot give the new roster the owner of", errno, nothing_written);
    } else if (old.st_gid != ::getegid() && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // A group the user belongs to is kept; any other is beyond a user's reach, and
        // the new roster then has the user's own group.
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        fail_save(roster, "cannot give the new roster the mode of", errno, nothing_written);
}

void flush(const RosterFile& roster, int fd) {
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        fail_save(roster, "cannot flush", errno, nothing_written);
    }
}

[[noreturn]] void fail_backup(const std::filesystem::path& backup, const char* what, int error) {
    throw Failure(FailureCode::other, std::string(what) + " " + backup.string() + ": " +
                                          std::strerror(error) + "; " + nothing_written);
}

// A copy made whole under a temporary name, then given the backup's name.
void copy_backup(const RosterFile& roster, const std::filesystem::path& target,
                 const std::filesystem::path& backup) {
    const struct stat old = status_of(roster);
    TemporaryFile copy;
    create_temporary_beside(copy, target);
    if (const int error = copy_whole(roster, copy.fd, static_cast<std::uint64_t>(old.st_size));
        error != 0)
        fail_backup(backup, "cannot write", error);
    ::fchmod(copy.fd, old.st_mode & 07777);
    if (::fsync(copy.fd) != 0) fail_backup(backup, "cannot flush", errno);
    if (!place_temporary(copy, backup)) fail_backup(backup, "cannot make", errno);
}

bool has_no_hard_links(int error) {
    return error == EPERM || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP ||
           error == ENOSYS || error == EXDEV;
}

}  // namespace

int copy_between(const RosterFile& roster, int fd, std::uint64_t from, std::uint64_t to) {
    // An import copies the gap between each two runs of changes, mostly none.
    if (from >= to) return 0;
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(to - from, std::uint64_t{1} << 20)));
    std::uint64_t at = from;
    while (at < to) {
        std::uint64_t start = at;
        std::uint64_t end = to;
#ifdef SEEK_DATA
        const off_t data = ::lseek(roster.fd, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // nothing but a hole up to the end
        if (data >= 0) {
            start = std::min<std::uint64_t>(to, static_cast<std::uint64_t>(data));
            const off_t hole = ::lseek(roster.fd, data, SEEK_HOLE);
            if (hole >= 0) end = std::min<std::uint64_t>(to, static_cast<std::uint64_t>(hole));
        }
#endif
        if (start >= end) break;
        if (const int error = copy_range(roster, fd, start, end, buffer); error != 0) return error;
        at = end;
    }
    return 0;
}

std::filesystem::path replaced_path_of(const RosterFile& roster) {
    const std::filesystem::path path = roster_path(roster);
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error)
        throw Failure(FailureCode::other, "cannot follow the link " + path.string() + ": " +
                                              error.message() + "; " + nothing_written);
    return target;
}

void clear_leftovers(const std::filesystem::path& target) {
    remove_leftover_temporaries(target);
    remove_backup_of_live_roster(target);
}

std::filesystem::path keep_backup(const RosterFile& roster, const std::filesystem::path& target) {
    const std::vector<NumberedBackup> backups = numbered_backups_of(target);
    std::uint64_t number = backups.empty() ? 1 : backups.back().number + 1;
    for (;;) {
        const std::filesystem::path backup = numbered_backup_path(target, number);
        if (::link(target.c_str(), backup.c_str()) == 0) return backup;
        const int error = errno;
        if (error == EEXIST) {
            ++number;
            continue;
        }
        if (!has_no_hard_links(error)) fail_backup(backup, "cannot make", error);
        copy_backup(roster, target, backup);
        return backup;
    }
}

std::filesystem::path replace_roster(RosterFile& roster, BackupPolicy policy,
                                     const RosterRewrite& rewrite, OldBytes old_bytes) {
    const std::filesystem::path target = replaced_path_of(roster);
    const std::filesystem::path folder = folder_of(target);
    clear_leftovers(target);
    const struct stat old = status_of(roster);

    TemporaryFile fresh;
    create_temporary_beside(fresh, target);
    if (old_bytes == OldBytes::copied_first) {
        if (const int error = copy_whole(roster, fresh.fd, static_cast<std::uint64_t>(old.st_size));
            error != 0)
            fail_save(roster, "cannot write", error, nothing_written);
    }
    rewrite(fresh.fd);
    keep_owner_and_mode(roster, fresh.fd, old);
    flush(roster, fresh.fd);

    std::filesystem::path backup;
    if (policy.keep > 0) {
        backup = keep_backup(roster, target);
        // The backup's name is on disk before the roster's name means the new file.
        if (const int error = sync_folder(folder); error != 0) {
            ::unlink(backup.c_str());
            fail_backup(backup, "cannot flush", error);
        }
    }
    if (!place_temporary(fresh, target)) {
        const int error = errno;
        if (!backup.empty()) ::unlink(backup.c_str());
        fail_save(roster, "cannot replace", error, nothing_written);
    }
    close_roster(roster);
    if (const int error = sync_folder(folder); error != 0)
        fail_save(roster, "cannot flush the folder of", error, not_confirmed_in_place);
    if (policy.keep > 0) prune_backups(target, policy.keep);
    return backup;
}

}  // namespace lf
