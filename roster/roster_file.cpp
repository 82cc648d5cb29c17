#include "roster/roster_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.hpp"

namespace lf {
namespace {

std::string describe(const RosterFile& roster, const char* what, int error) {
    return std::string(what) + " " + roster_path(roster).string() + ": " + std::strerror(error);
}

// Reads ahead from the read position; false when the file holds no more bytes.
bool refill(RosterFile& roster) {
    for (;;) {
        const ssize_t got = ::pread(roster.fd, roster.buffer.get(), RosterFile::buffer_size,
                                    static_cast<off_t>(roster.read_position));
        if (got >= 0) {
            roster.buffer_start = roster.read_position;
            roster.buffer_length = static_cast<std::size_t>(got);
            return got > 0;
        }
        if (errno != EINTR)
            throw Failure(FailureCode::other, describe(roster, "cannot read", errno));
    }
}

// DOS names are plain ASCII, so only A to Z fold; other bytes must match as they are.
bool same_ignoring_case(const std::string& name, std::string_view wanted) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return name.size() == wanted.size() &&
           std::equal(name.begin(), name.end(), wanted.begin(),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

// The names in the folder that are the roster's in other letter case, sorted so
// that a message naming them is the same every run. An unreadable folder has none.
std::vector<std::string> case_variants(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (same_ignoring_case(name, roster_file_name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path choose_path(const RosterFile& roster) {
    return roster_in(roster.folder);
}

}  // namespace

// The exact name when anything has it, else the one variant, else the exact name
// to be created.
std::filesystem::path roster_in(const std::filesystem::path& folder) {
    const std::filesystem::path exact = folder / roster_file_name;
    struct stat info {};
    if (::lstat(exact.c_str(), &info) == 0) return exact;
    const std::vector<std::string> variants = case_variants(folder);
    if (variants.size() == 1) return folder / variants.front();
    if (variants.size() > 1) {
        std::string listed;
        for (std::size_t i = 0; i < variants.size(); ++i) {
            if (i > 0) listed += i + 1 == variants.size() ? " and " : ", ";
            listed += (folder / variants[i]).string();
        }
        throw Failure(FailureCode::other, "cannot choose between " + listed +
                                              ": rename the one to keep to " + roster_file_name);
    }
    return exact;
}

bool is_roster_name(const std::string& name) {
    return same_ignoring_case(name, roster_file_name);
}

// new[] without () leaves the bytes as they are: only those a read brings are used.
RosterFile::RosterFile() : buffer(new std::uint8_t[buffer_size]) {}

RosterFile::~RosterFile() {
    close_roster(*this);
}

std::filesystem::path roster_path(const RosterFile& roster) {
    return roster.path.empty() ? roster.folder / roster_file_name : roster.path;
}

namespace {

// Opens the chosen path with `flags` (O_RDWR or O_RDONLY, maybe O_CREAT); with
// `fallback`, a refused O_RDWR is retried for reading only.
enum class ReadOnlyFallback { allowed, refused };

// In a folder that others may write, a link that neither this user nor the folder's
// owner made may point anywhere, /etc/passwd included: the kernel refuses such links
// in sticky folders, and a roster refuses them in any folder others can write.
void refuse_planted_link(const RosterFile& roster) {
    struct stat link {};
    if (::lstat(roster.path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return;
    const std::filesystem::path folder =
        roster.path.has_parent_path() ? roster.path.parent_path() : std::filesystem::path(".");
    struct stat holder {};
    if (::stat(folder.c_str(), &holder) != 0) return;
    const bool others_write = (holder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (others_write && link.st_uid != ::geteuid() && link.st_uid != holder.st_uid)
        throw Failure(FailureCode::other,
                      "will not open " + roster.path.string() +
                          ": it is a link made by another user in a folder others can write");
}

// Opens the name; with O_CREAT only a name that nothing has is created (O_EXCL), so
// that a link to a missing file is never followed to make one.
int open_name(const std::string& path, int flags) {
    const int common = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if ((flags & O_CREAT) == 0) return ::open(path.c_str(), flags | common);
    const int existing = flags & ~O_CREAT;
    for (int tries = 0; tries < 3; ++tries) {
        int fd = ::open(path.c_str(), existing | common);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = ::open(path.c_str(), flags | O_EXCL | common, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
        // Something has the name but it cannot be opened: a link to a missing file,
        // or a file made meanwhile, which the next try opens.
    }
    errno = ENOENT;
    return -1;
}

void open_chosen(RosterFile& roster, int flags, ReadOnlyFallback fallback) {
    refuse_planted_link(roster);
    const std::string path = roster.path.string();
    // Non-blocking, so that a FIFO of that name cannot hang the open; checked below.
    int fd = open_name(path, flags);
    roster.access =
        (flags & O_ACCMODE) == O_RDONLY ? RosterAccess::read_only : RosterAccess::read_write;
    if (fd < 0 && fallback == ReadOnlyFallback::allowed &&
        (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
        fd = open_name(path, O_RDONLY);
        roster.access = RosterAccess::read_only;
    }
    if (fd < 0) {
        struct stat link {};
        if (errno == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            throw Failure(FailureCode::other,
                          "cannot open " + path + ": it is a link to a file that does not exist");
        throw Failure(FailureCode::other, describe(roster, "cannot open", errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw Failure(FailureCode::other, "cannot open " + path + ": not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    roster.fd = fd;
    roster.device = static_cast<std::uint64_t>(info.st_dev);
    roster.inode = static_cast<std::uint64_t>(info.st_ino);
    roster.read_position = 0;
    roster.buffer_start = 0;
    roster.buffer_length = 0;
}

}  // namespace

void open_roster(RosterFile& roster) {
    roster.path = choose_path(roster);
    // A variant found is never created anew, should it vanish meanwhile.
    const int create = roster.path.filename() == roster_file_name ? O_CREAT : 0;
    open_chosen(roster, O_RDWR | create, ReadOnlyFallback::allowed);
}

void open_existing_roster(RosterFile& roster, RosterAccess wanted) {
    if (roster.path.empty()) roster.path = choose_path(roster);
    open_chosen(roster, wanted == RosterAccess::read_only ? O_RDONLY : O_RDWR,
                ReadOnlyFallback::refused);
}

void reopen_roster(RosterFile& roster) {
    close_roster(roster);
    open_chosen(roster, roster.access == RosterAccess::read_only ? O_RDONLY : O_RDWR,
                ReadOnlyFallback::refused);
}

std::uint64_t roster_length(const RosterFile& roster) {
    struct stat info {};
    if (::fstat(roster.fd, &info) != 0)
        throw Failure(FailureCode::other, describe(roster, "cannot examine", errno));
    return static_cast<std::uint64_t>(info.st_size);
}

bool roster_at_end(const RosterFile& roster) {
    return roster.read_position >= roster_length(roster);
}

void seek_record(RosterFile& roster, std::uint64_t record_number) {
    roster.read_position = (record_number - 1) * record_size;
}

// Whole pieces of the buffer at a time; bytes past the end of the file read as 0.
void read_next_record(RosterFile& roster, WorkingRecord& record) {
    std::size_t filled = 0;
    while (filled < record.cells.size()) {
        const bool buffered = roster.read_position >= roster.buffer_start &&
                              roster.read_position < roster.buffer_start + roster.buffer_length;
        if (!buffered && !refill(roster)) break;
        const auto offset = static_cast<std::size_t>(roster.read_position - roster.buffer_start);
        const std::size_t count =
            std::min(roster.buffer_length - offset, record.cells.size() - filled);
        std::memcpy(record.cells.data() + filled, roster.buffer.get() + offset, count);
        filled += count;
        roster.read_position += count;
    }
    std::fill(record.cells.begin() + static_cast<std::ptrdiff_t>(filled), record.cells.end(), 0);
    record.last_name_cell = last_name_cell_of(record.cells);
    roster.shown = record.cells;
    roster.shown_length = filled;
}

void close_roster(RosterFile& roster) {
    if (roster.fd >= 0) ::close(roster.fd);
    roster.fd = -1;
}

}  // namespace lf
