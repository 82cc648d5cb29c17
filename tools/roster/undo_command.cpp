// `undo` puts the newest numbered backup back; `backups` lists them, each with when it
// was made and in how many records it differs from the roster.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/deferred_signals.hpp"
#include "common/failure.hpp"
#include "roster/numbered_backups.hpp"
#include "roster/roster_undo.hpp"
#include "tools/roster/change_output.hpp"
#include "tools/roster/commands.hpp"
#include "tools/roster/roster_access.hpp"
#include "tools/roster/text_output.hpp"

namespace lf {
namespace {

// Reads whole pieces of a file; short only at its end.
std::size_t read_piece(int fd, const std::filesystem::path& path, std::vector<std::uint8_t>& into,
                       std::uint64_t offset) {
    // pread may return fewer bytes than asked for, so the loop asks again for the rest. It takes
    // its offset as an argument and leaves the descriptor's own position alone.
    std::size_t length = 0;
    while (length < into.size()) {
        const ssize_t got = ::pread(fd, into.data() + length, into.size() - length,
                                    static_cast<off_t>(offset + length));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
            throw Failure(FailureCode::other,
                          "cannot read " + path.string() + ": " + std::strerror(errno));
        if (got == 0) break;
        length += static_cast<std::size_t>(got);
    }
    return length;
}

// The records that are not byte for byte the same in both files, one missing from
// either file included.
std::uint64_t records_differing(int roster, const std::filesystem::path& roster_name,
                                const std::filesystem::path& backup_name) {
    // With O_NOFOLLOW a symbolic link under the backup's name is an error, not a way to some other
    // file.
    const int backup = ::open(backup_name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (backup < 0)
        throw Failure(FailureCode::other,
                      "cannot open " + backup_name.string() + ": " + std::strerror(errno));
    // A whole number of records, so no record is split between two pieces and the same index means
    // the same record in both buffers.
    constexpr std::size_t piece = record_size * 4096;
    std::vector<std::uint8_t> a(piece);
    std::vector<std::uint8_t> b(piece);
    std::uint64_t differing = 0;
    // The descriptor is a plain int that nothing closes by itself, so a Failure from read_piece
    // has to pass through the handler below.
    try {
        for (std::uint64_t offset = 0;; offset += piece) {
            const std::size_t got_a = read_piece(roster, roster_name, a, offset);
            const std::size_t got_b = read_piece(backup, backup_name, b, offset);
            const std::size_t longer = std::max(got_a, got_b);
            if (longer == 0) break;
            for (std::size_t start = 0; start < longer; start += record_size) {
                const std::size_t end = std::min(start + record_size, longer);
                // The record must end inside both pieces before its bytes are compared. If the
                // roster has three records and the backup two, the third ends past got_b and
                // counts as differing; so does a last record that is cut off at different lengths.
                const bool same = end <= got_a && end <= got_b &&
                                  std::equal(a.begin() + static_cast<std::ptrdiff_t>(start),
                                             a.begin() + static_cast<std::ptrdiff_t>(end),
                                             b.begin() + static_cast<std::ptrdiff_t>(start));
                if (!same) ++differing;
            }
            // read_piece comes up short only at the end of a file, so here both files have ended.
            if (longer < piece) break;
        }
    } catch (...) {
        ::close(backup);
        throw;
    }
    ::close(backup);
    return differing;
}

std::string local_time_of(const timespec& when) {
    std::tm parts{};
    const std::time_t seconds = when.tv_sec;
    ::localtime_r(&seconds, &parts);
    // The format gives 19 characters for a year of four digits, the width the heading in
    // run_backups leaves for it.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

}  // namespace

int run_undo(const RosterChoice& choice, BackupPolicy backup, Streams streams) {
    RosterFile roster;
    open_chosen_roster(roster, choice, RosterAccess::read_write);
    // Has to exist before the undo starts and outlive the message: a signal it holds is asked for
    // only once the user has been told which file was put back.
    DeferredSignals deferred;
    const UndoneWrite undone = undo_last_write(roster, backup, lock_notice_to(streams.err));
    streams.out << "put " << undone.restored.string() << " back as "
                << roster_path(roster).string();
    if (!undone.kept.empty())
        streams.out << "; the roster it replaced is in " << undone.kept.string();
    streams.out << '\n';
    // Follows the shell's convention for a command ended by a signal: SIGINT, number 2, gives
    // status 130.
    if (const int signal_number = deferred.take_pending(); signal_number != 0)
        return 128 + signal_number;
    return 0;
}

int run_backups(const RosterChoice& choice, Streams streams) {
    RosterFile roster;
    open_chosen_roster(roster, choice, RosterAccess::read_only);
    // Serves to find the backups and to name the roster in messages; the comparison itself reads
    // the roster through its open descriptor.
    const std::filesystem::path target = replaced_path_of(roster);
    const std::vector<NumberedBackup> backups = numbered_backups_of(target);
    if (backups.empty()) {
        streams.out << "no backups of " << target.string() << '\n';
        return 0;
    }
    std::size_t width = std::string("backup").size();
    for (const NumberedBackup& backup : backups)
        width = std::max(width, backup.path.filename().string().size());
    // The table is collected whole before any of it is written, so a backup that cannot be opened
    // or read ends the command without half a table in front of the error.
    std::string out;
    append_padded(out, "backup", width, Align::left);
    out += "  made                 records that differ from the roster\n";
    for (const NumberedBackup& backup : backups) {
        struct stat info {};
        // A backup that has vanished since the names were listed is left out, and the others are
        // still shown.
        if (::lstat(backup.path.c_str(), &info) != 0) continue;
        append_padded(out, backup.path.filename().string(), width, Align::left);
        // This is the inode's change time. A file renamed or linked into place would still carry
        // the modification time of its old contents.
        out += "  " + local_time_of(info.st_ctim) + "  ";
        append_number(out, records_differing(roster.fd, target, backup.path));
        out += '\n';
    }
    streams.out << out;
    return 0;
}

}  // namespace lf
