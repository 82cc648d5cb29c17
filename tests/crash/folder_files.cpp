/*
 * Copies a start folder for a run and judges what the run left: which backup is newest, which
 * names do not belong, and whether a file holds its old or its new bytes. newest_backup and
 * unexpected_files read numbered names through the same backup_number, so a name that one takes
 * for a backup is not a leftover to the other. file_state sorts a file's content and describe
 * words the result, so both need the same bytes.
 */
#include "tests/crash/folder_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <utility>

#include "testing/roster_files.hpp"

namespace lf::crash {
namespace {

// N of "ROSTER.~N~", or nothing when the name is not of that form.
std::optional<long> backup_number(const std::string& name, const std::string& roster_name) {
    const std::string prefix = roster_name + ".~";
    // Asks for at least one digit and a closing tilde after the prefix; otherwise the tilde that
    // ends the prefix could pass for the closing one.
    if (name.size() < prefix.size() + 2 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.back() != '~')
        return std::nullopt;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 1);
    // Nine digits at most keep the number within a long of 32 bits.
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::strtol(digits.c_str(), nullptr, 10);
}

}  // namespace

void copy_folder_files(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Device and inode identify a file whatever its names. The first name met is copied and later
    // ones become hard links to that copy, so a roster and a backup sharing one inode still share
    // one.
    std::map<std::pair<dev_t, ino_t>, std::filesystem::path> copied;
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        const std::filesystem::path target = to / entry.path().filename();
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0)
            throw std::runtime_error("cannot examine " + entry.path().string());
        const auto [first, added] = copied.try_emplace({info.st_dev, info.st_ino}, target);
        if (!added) {
            std::filesystem::create_hard_link(first->second, target);
            continue;
        }
        std::filesystem::copy_file(entry.path(), target);
        // Undo tells a roster changed since its backup by the times.
        const timespec times[2] = {info.st_atim, info.st_mtim};
        // The times are set after the copy, because writing the content changes the modification
        // time.
        if (::utimensat(AT_FDCWD, target.c_str(), times, 0) != 0)
            throw std::runtime_error("cannot set the times of " + target.string());
    }
}

std::optional<std::filesystem::path> newest_backup(const std::filesystem::path& roster) {
    const std::string roster_name = roster.filename().string();
    std::optional<long> highest;
    for (const auto& entry : std::filesystem::directory_iterator(roster.parent_path())) {
        const auto number = backup_number(entry.path().filename().string(), roster_name);
        // Compared as numbers, 10 beats 9, which an order by name would turn round.
        if (number && (!highest || *number > *highest)) highest = number;
    }
    if (highest)
        return roster.parent_path() / (roster_name + ".~" + std::to_string(*highest) + "~");
    std::filesystem::path plain = roster;
    plain += ".bak";
    if (std::filesystem::exists(plain)) return plain;
    return std::nullopt;
}

std::vector<std::string> unexpected_files(const std::filesystem::path& folder,
                                          const std::string& roster_name,
                                          const std::vector<std::string>& kept) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const bool expected = name == roster_name || name == roster_name + ".bak" ||
                              backup_number(name, roster_name) ||
                              std::find(kept.begin(), kept.end(), name) != kept.end();
        if (!expected) found.push_back(name);
    }
    // A directory is listed in no fixed order; sorting keeps the messages the same between runs.
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<Bytes> read_if_there(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) return std::nullopt;
    return lf::test::read_bytes(path);
}

FileState file_state(const std::optional<Bytes>& now, const Bytes& before, const Bytes& after) {
    if (!now) return FileState::missing;
    // Where old and new bytes are equal, as for a roster that an export leaves alone, the answer
    // is new_bytes.
    if (*now == after) return FileState::new_bytes;
    if (*now == before) return FileState::old_bytes;
    return FileState::other;
}

std::string describe(FileState state, const std::optional<Bytes>& now, const Bytes& before) {
    switch (state) {
        case FileState::old_bytes:
            return "old";
        case FileState::new_bytes:
            return "new";
        case FileState::missing:
            return "missing";
        case FileState::other:
            break;
    }
    // Only FileState::other gets here, so now has a value. The comparison stops at the shorter
    // end: if now is just the first 100 bytes of before, the offset told is 100.
    const auto at = std::mismatch(now->begin(), now->end(), before.begin(), before.end()).first;
    return "neither old nor new (" + std::to_string(now->size()) +
           " bytes, first unlike the old at offset " + std::to_string(at - now->begin()) + ")";
}

}  // namespace lf::crash
