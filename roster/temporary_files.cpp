/*
 * Makes temporary files next to a target, renames them into place and clears away those an
 * interrupted run left behind. A new temporary is locked for as long as its TemporaryFile lives,
 * and the search for leftovers reads a held lock as a sign of use, falling back on age where locks
 * cannot be queried. A temporary that was never placed is deleted by its destructor, so an early
 * exit by exception cleans up after itself.
 */
#include "roster/temporary_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/failure.hpp"

namespace lf {
namespace {

constexpr std::string_view temporary_infix = ".tmp-";
constexpr std::string_view old_backup_infix = ".bak.";
constexpr std::size_t random_part = 6;  // mkostemp's XXXXXX

// Where locks do not work, a temporary this old is taken for a leftover.
constexpr auto unlocked_age = std::chrono::minutes(10);

bool is_random_part(std::string_view text) {
    if (text.size() != random_part) return false;
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// For the target BCDATA1.DAT, the name BCDATA1.DAT.tmp-a1B2c3 matches, while BCDATA1.DAT.tmp-a1B2
// does not, its last part being four characters instead of six.
bool has_temporary_name(std::string_view name, std::string_view target_name) {
    if (name.size() <= target_name.size() || name.substr(0, target_name.size()) != target_name)
        return false;
    const std::string_view rest = name.substr(target_name.size());
    for (const std::string_view infix : {temporary_infix, old_backup_infix})
        if (rest.size() > infix.size() && rest.substr(0, infix.size()) == infix &&
            is_random_part(rest.substr(infix.size())))
            return true;
    return false;
}

// True when the file is a regular one that no program holds a lock on.
bool is_left_over(const std::filesystem::path& path) {
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a named pipe from blocking the
    // open. A file that cannot be opened counts as not left over, so it stays.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool left = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        // This asks about a lock without taking one. A write lock conflicts with any other, so
        // l_type comes back as F_UNLCK only when nobody holds one.
        if (::fcntl(fd, F_OFD_GETLK, &probe) == 0) {
            left = probe.l_type == F_UNLCK;
        } else {
            const auto modified = std::chrono::seconds(info.st_mtime);
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            left = now - modified > unlocked_age;
        }
    }
    ::close(fd);
    return left;
}

}  // namespace

std::filesystem::path folder_of(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Once placed, the old name is no longer this object's to delete. The path is empty when no file
// was created.
TemporaryFile::~TemporaryFile() {
    if (fd >= 0) ::close(fd);
    if (!placed && !path.empty()) ::unlink(path.c_str());
}

// The same folder means the same file system, which the later rename needs. mkostemp writes the
// chosen letters into the pattern, which is then the real path; it is stored at once so that the
// destructor can remove the file.
void create_temporary_beside(TemporaryFile& temporary, const std::filesystem::path& target) {
    const std::filesystem::path folder = folder_of(target);
    std::string pattern =
        (folder / (target.filename().string() + std::string(temporary_infix) + "XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw Failure(FailureCode::other, "cannot create a file in " + folder.string() + ": " +
                                              std::strerror(errno) + "; nothing was written");
    temporary.path = pattern;
    temporary.fd = fd;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // Without locks the age tells a leftover instead.
    ::fcntl(fd, F_OFD_SETLK, &whole);
}

// The rename swaps the target in one step. On failure errno is left for the caller and the
// destructor still deletes the temporary.
bool place_temporary(TemporaryFile& temporary, const std::filesystem::path& target) {
    if (::rename(temporary.path.c_str(), target.c_str()) != 0) return false;
    temporary.placed = true;
    return true;
}

// A folder that cannot be read ends the loop without an exception, giving what was found so far.
// The order of a directory is unspecified, hence the sort.
std::vector<std::filesystem::path> leftover_temporaries(const std::filesystem::path& target) {
    std::vector<std::filesystem::path> found;
    const std::string target_name = target.filename().string();
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder_of(target), error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path& path = it->path();
        if (has_temporary_name(path.filename().string(), target_name) && is_left_over(path))
            found.push_back(path);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::filesystem::path> remove_leftover_temporaries(
    const std::filesystem::path& target) {
    std::vector<std::filesystem::path> removed;
    // A file that cannot be deleted is passed over and left out of the result.
    for (const std::filesystem::path& path : leftover_temporaries(target))
        if (::unlink(path.c_str()) == 0) removed.push_back(path);
    if (!removed.empty()) sync_folder(folder_of(target));
    return removed;
}

// Returns 0 or the errno of a failed flush. A folder that cannot be opened, or a file system that
// does not support flushing one, counts as success, so that a save is not failed for it.
int sync_folder(const std::filesystem::path& folder) {
    const std::string name = folder.empty() ? "." : folder.string();
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    int error = 0;
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        if (errno != EINVAL && errno != EROFS && errno != ENOTSUP) error = errno;
        break;
    }
    ::close(fd);
    return error;
}

}  // namespace lf
