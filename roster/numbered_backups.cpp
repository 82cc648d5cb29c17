/*
 * Finds a roster's backups by scanning its folder for names with the right form, and lists them by
 * ascending number. Pruning and the removal of a backup that is the live file both work from that
 * list, and sync the folder after their unlinks.
 */
#include "roster/numbered_backups.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

#include "roster/temporary_files.hpp"

namespace lf {
namespace {

// N of NAME.~N~, or 0 when `name` is no backup of `roster_name`.
std::uint64_t number_in(std::string_view name, std::string_view roster_name) {
    if (name.size() < roster_name.size() + 4 || name.substr(0, roster_name.size()) != roster_name)
        return 0;
    std::string_view rest = name.substr(roster_name.size());
    if (rest.substr(0, 2) != ".~" || rest.back() != '~') return 0;
    // Drops the leading ".~" and the closing "~": ".~12~" leaves "12".
    rest = rest.substr(2, rest.size() - 3);
    // A leading zero is refused, so each number has one name only, and 0 stays free to mean no
    // backup.
    if (rest.empty() || rest.front() == '0') return 0;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    // Trailing non-digits or a number too large for 64 bits also give 0.
    return error == std::errc{} && end == rest.data() + rest.size() ? number : 0;
}

}  // namespace

std::filesystem::path numbered_backup_path(const std::filesystem::path& roster,
                                           std::uint64_t number) {
    std::filesystem::path path = roster;
    path += ".~" + std::to_string(number) + "~";
    return path;
}

std::vector<NumberedBackup> numbered_backups_of(const std::filesystem::path& roster) {
    std::vector<NumberedBackup> found;
    const std::string roster_name = roster.filename().string();
    std::error_code error;
    // An error ends the scan without throwing, and what was found so far is returned.
    for (std::filesystem::directory_iterator it(folder_of(roster), error), end; !error && it != end;
         it.increment(error)) {
        const std::uint64_t number = number_in(it->path().filename().string(), roster_name);
        if (number == 0) continue;
        struct stat info {};
        // lstat does not follow links, so a symbolic link with a backup's name is not listed.
        if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
            found.push_back({number, it->path()});
    }
    std::sort(found.begin(), found.end(),
              [](const NumberedBackup& a, const NumberedBackup& b) { return a.number < b.number; });
    return found;
}

void prune_backups(const std::filesystem::path& roster, std::size_t keep) {
    const std::vector<NumberedBackup> backups = numbered_backups_of(roster);
    if (backups.size() <= keep) return;
    // The lowest numbers go: with ten backups and keep at 3, indices 0 to 6 are unlinked.
    for (std::size_t i = 0; i + keep < backups.size(); ++i) ::unlink(backups[i].path.c_str());
    sync_folder(folder_of(roster));
}

bool remove_backup_of_live_roster(const std::filesystem::path& roster) {
    struct stat live {};
    if (::stat(roster.c_str(), &live) != 0) return false;
    bool removed = false;
    for (const NumberedBackup& backup : numbered_backups_of(roster)) {
        struct stat info {};
        // The same device and inode mean a hard link: the backup is a second name for the live
        // file, and unlinking it leaves the roster's own name in place.
        if (::lstat(backup.path.c_str(), &info) == 0 && info.st_dev == live.st_dev &&
            info.st_ino == live.st_ino && ::unlink(backup.path.c_str()) == 0)
            removed = true;
    }
    if (removed) sync_folder(folder_of(roster));
    return removed;
}

}  // namespace lf
