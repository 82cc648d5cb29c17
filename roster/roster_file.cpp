#include "roster/roster_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/failure.hpp"

namespace lf {
namespace {

std::string describe(const RosterFile& roster, const char* what, int error) {
    return std::string(what) + " " + roster_path(roster).string() + ": " + std::strerror(error);
}

// Reads ahead from the read position; false when the file holds no more bytes.
bool refill(RosterFile& roster) {
    for (;;) {
        const ssize_t got = ::pread(roster.fd, roster.buffer.data(), roster.buffer.size(),
                                    static_cast<off_t>(roster.read_position));
        if (got >= 0) {
            roster.buffer_start = roster.read_position;
            roster.buffer_length = static_cast<std::size_t>(got);
            return got > 0;
        }
        if (errno != EINTR)
            throw Failure(FailureCode::device_error, describe(roster, "cannot read", errno));
    }
}

}  // namespace

RosterFile::~RosterFile() {
    close_roster(*this);
}

std::filesystem::path roster_path(const RosterFile& roster) {
    return roster.folder / roster_file_name;
}

void open_roster(RosterFile& roster) {
    const std::string path = roster_path(roster).string();
    // Non-blocking, so that a FIFO of that name cannot hang the open; checked below.
    const int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0666);
    roster.access = RosterAccess::read_write;
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
        fd = ::open(path.c_str(), O_RDONLY | flags);
        roster.access = RosterAccess::read_only;
    }
    if (fd < 0) throw Failure(FailureCode::file_access, describe(roster, "cannot open", errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw Failure(FailureCode::file_access, "cannot open " + path + ": not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    roster.fd = fd;
    roster.device = static_cast<std::uint64_t>(info.st_dev);
    roster.inode = static_cast<std::uint64_t>(info.st_ino);
    roster.read_position = 0;
    roster.buffer_start = 0;
    roster.buffer_length = 0;
}

bool roster_at_end(const RosterFile& roster) {
    struct stat info {};
    if (::fstat(roster.fd, &info) != 0)
        throw Failure(FailureCode::device_error, describe(roster, "cannot examine", errno));
    return roster.read_position >= static_cast<std::uint64_t>(info.st_size);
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
        std::memcpy(record.cells.data() + filled, roster.buffer.data() + offset, count);
        filled += count;
        roster.read_position += count;
    }
    std::fill(record.cells.begin() + static_cast<std::ptrdiff_t>(filled), record.cells.end(), 0);
    const auto name_end =
        std::find(record.cells.begin() + cell::name_start + 1, record.cells.end(), 0);
    record.last_name_cell =
        name_end == record.cells.end() ? 0 : static_cast<int>(name_end - record.cells.begin()) - 1;
    roster.shown = record.cells;
    roster.shown_length = filled;
}

void close_roster(RosterFile& roster) {
    if (roster.fd >= 0) ::close(roster.fd);
    roster.fd = -1;
}

}  // namespace lf
