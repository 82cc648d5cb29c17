// A save in five steps: lock the roster, check that it is still the file and the
// record that were read, reserve any growth, write the span of cells 31 to 158 in
// one pwrite (undoing it should it fail half way), then fsync and close. Nothing is
// written before every check has passed, so each failure can say what the file holds.

#include "roster/record_save.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "common/failure.hpp"

namespace lf {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int span_first = cell::rank;
constexpr int span_last = cell::disqualified;
constexpr std::size_t span_size = span_last - span_first + 1;
static_assert(std::all_of(editable_cells.begin(), editable_cells.end(),
                          [](int c) { return c >= span_first && c <= span_last; }),
              "the span holds every editable cell");

// Another editor's save holds the lock only for a moment.
constexpr auto lock_wait = std::chrono::seconds(2);
constexpr auto lock_retry = std::chrono::milliseconds(20);

constexpr const char* nothing_written = "nothing was written";
constexpr const char* not_confirmed =
    "the new values were written but could not be confirmed on disk";

FailureCode failure_code_of(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return FailureCode::disk_full;
        case EBADF:
        case EACCES:
        case EPERM:
        case EROFS:
            return FailureCode::access_denied;
        default:
            return FailureCode::device_error;
    }
}

std::string path_of(const RosterFile& roster) {
    return roster_path(roster).string();
}

[[noreturn]] void fail(const RosterFile& roster, const char* what, int error, const char* state) {
    throw Failure(failure_code_of(error), std::string(what) + " " + path_of(roster) + ": " +
                                              std::strerror(error) + "; " + state);
}

[[noreturn]] void refuse(FailureCode code, const RosterFile& roster, const char* why) {
    throw Failure(code, path_of(roster) + " " + why + "; " + nothing_written);
}

void lock(const RosterFile& roster) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const auto deadline = Clock::now() + lock_wait;
    for (;;) {
        if (::fcntl(roster.fd, F_OFD_SETLK, &whole) == 0) return;
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EAGAIN && error != EACCES) {
            // A file system without locks (ENOLCK, EINVAL) still takes the save.
            return;
        }
        if (Clock::now() >= deadline)
            refuse(FailureCode::access_denied, roster, "is being saved by another program");
        std::this_thread::sleep_for(lock_retry);
    }
}

void check_same_file(const RosterFile& roster) {
    struct stat named {};
    if (::stat(path_of(roster).c_str(), &named) != 0)
        refuse(FailureCode::file_access, roster,
               "was removed or renamed by another program since it was opened");
    if (static_cast<std::uint64_t>(named.st_dev) != roster.device ||
        static_cast<std::uint64_t>(named.st_ino) != roster.inode)
        refuse(FailureCode::file_access, roster,
               "was replaced by another program since it was opened");
}

std::uint64_t file_length(const RosterFile& roster) {
    struct stat info {};
    if (::fstat(roster.fd, &info) != 0) fail(roster, "cannot examine", errno, nothing_written);
    return static_cast<std::uint64_t>(info.st_size);
}

// The record as the file holds it now; `length` of its bytes exist.
struct OnDisk {
    RecordBytes bytes{};
    std::size_t length = 0;
};

OnDisk read_back(const RosterFile& roster, off_t offset) {
    OnDisk record;
    while (record.length < record.bytes.size()) {
        const ssize_t got = ::pread(roster.fd, record.bytes.data() + record.length,
                                    record.bytes.size() - record.length,
                                    offset + static_cast<off_t>(record.length));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail(roster, "cannot read", errno, nothing_written);
        if (got == 0) break;
        record.length += static_cast<std::size_t>(got);
    }
    return record;
}

void check_unchanged(const RosterFile& roster, const OnDisk& now) {
    if (now.length != roster.shown_length ||
        !std::equal(now.bytes.begin(), now.bytes.end(), roster.shown.begin()))
        refuse(FailureCode::file_access, roster,
               "was changed by another program since this boxer was read");
}

// Makes sure the blocks exist before anything is written, so that a full disk fails
// the save while the file is as it was. The length stays as it is until the write.
void reserve(const RosterFile& roster, std::uint64_t from, std::uint64_t to) {
    for (;;) {
        if (::fallocate(roster.fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                        static_cast<off_t>(to - from)) == 0)
            return;
        const int error = errno;
        if (error == EINTR) continue;
        // Where reserving is not supported, the write itself finds a full disk.
        if (error == EOPNOTSUPP || error == ENOSYS) return;
        fail(roster, "cannot write", error, nothing_written);
    }
}

struct Written {
    std::size_t bytes = 0;
    int error = 0;  // the errno that stopped the write, 0 when all went out
};

Written write_at(int fd, const std::uint8_t* bytes, std::size_t size, off_t offset) {
    Written written;
    while (written.bytes < size) {
        const ssize_t put = ::pwrite(fd, bytes + written.bytes, size - written.bytes,
                                     offset + static_cast<off_t>(written.bytes));
        if (put > 0) {
            written.bytes += static_cast<std::size_t>(put);
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else {
            written.error = put < 0 ? errno : EIO;
            break;
        }
    }
    return written;
}

// Puts back what a failed write may have changed: the old bytes of the span, and the
// old length. False when that failed too.
bool undo(const RosterFile& roster, const OnDisk& before, off_t record_offset,
          std::uint64_t old_length) {
    const std::size_t existing =
        before.length > static_cast<std::size_t>(span_first)
            ? std::min(span_size, before.length - static_cast<std::size_t>(span_first))
            : 0;
    if (existing > 0 &&
        write_at(roster.fd, before.bytes.data() + span_first, existing, record_offset + span_first)
                .error != 0)
        return false;
    struct stat info {};
    if (::fstat(roster.fd, &info) != 0) return false;
    if (static_cast<std::uint64_t>(info.st_size) != old_length &&
        ::ftruncate(roster.fd, static_cast<off_t>(old_length)) != 0)
        return false;
    return true;
}

}  // namespace

void save_record(RosterFile& roster, const WorkingRecord& record, int record_number) {
    if (roster.access == RosterAccess::read_only)
        throw Failure(
            FailureCode::access_denied,
            "cannot write " + path_of(roster) + ": the file may only be read; " + nothing_written);
    lock(roster);
    check_same_file(roster);
    const auto record_offset = static_cast<off_t>(record_number - 1) * record_size;
    const OnDisk before = read_back(roster, record_offset);
    check_unchanged(roster, before);

    std::array<std::uint8_t, span_size> span{};
    std::copy_n(before.bytes.begin() + span_first, span_size, span.begin());
    for (int cell_index : editable_cells)
        span[static_cast<std::size_t>(cell_index - span_first)] = record[cell_index];

    const std::uint64_t old_length = file_length(roster);
    const auto end = static_cast<std::uint64_t>(record_offset) + span_last + 1;
    if (end > old_length) reserve(roster, old_length, end);
    const Written written =
        write_at(roster.fd, span.data(), span.size(), record_offset + span_first);
    if (written.error != 0) {
        // A write that went out in part is taken back.
        if (written.bytes > 0 && !undo(roster, before, record_offset, old_length))
            fail(roster, "cannot write", written.error,
                 "the record may hold part of the new values");
        fail(roster, "cannot write", written.error, nothing_written);
    }

    if (::fsync(roster.fd) != 0) fail(roster, "cannot flush", errno, not_confirmed);
    const int fd = roster.fd;
    roster.fd = -1;
    // After a successful fsync an interrupted close has lost nothing.
    if (::close(fd) != 0 && errno != EINTR) fail(roster, "cannot close", errno, not_confirmed);
}

}  // namespace lf
