/*
 * Carries out the single steps of a save on the roster's open descriptor: locking, checking the
 * file's identity, reading and writing at offsets, reserving space and flushing. Most failures are
 * thrown with a text that says what state the file is in, while write_at and restore_length report
 * back so that the caller can still act. A save locks first, then compares the name with the
 * device and inode noted in the roster, and closes last, which also gives up the lock.
 */
#include "roster/save_steps.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace lf {
namespace {

using Clock = std::chrono::steady_clock;

// Another program's save holds the lock for a moment; a whole new roster of a million
// records takes a few seconds.
constexpr auto lock_wait = std::chrono::seconds(10);
// At this pace a save that has to wait tries about 500 times before the 10 s are over.
constexpr auto lock_retry = std::chrono::milliseconds(20);

std::string path_of(const RosterFile& roster) {
    return roster_path(roster).string();
}

}  // namespace

// The errno comes in as an argument because building the message, or a cleanup before the call,
// could overwrite the global one.
void fail_save(const RosterFile& roster, const char* what, int error, const char* state) {
    throw Failure(FailureCode::other, std::string(what) + " " + path_of(roster) + ": " +
                                          std::strerror(error) + "; " + state);
}

void refuse_save(const RosterFile& roster, const std::string& why) {
    throw Failure(FailureCode::other, path_of(roster) + " " + why + "; " + nothing_written);
}

// Belongs before the lock: a write lock on a descriptor open for reading fails with EBADF, which
// lock_roster treats like a file system without locks.
void check_writable(const RosterFile& roster) {
    if (roster.access == RosterAccess::read_only)
        throw Failure(FailureCode::other, "cannot write " + path_of(roster) +
                                              ": the file may only be read; " + nothing_written);
}

// The lock belongs to the open file, not the process, so closing another descriptor of the same
// file does not drop it. Zero start and length cover the file to its end, however far it grows,
// and l_pid must be 0 for this kind of lock.
void lock_roster(const RosterFile& roster, const LockNotice& notice) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const auto deadline = Clock::now() + lock_wait;
    bool told = false;
    for (;;) {
        if (::fcntl(roster.fd, F_OFD_SETLK, &whole) == 0) return;
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EAGAIN && error != EACCES) {
            // A file system without locks (ENOLCK, EINVAL) still takes the save.
            return;
        }
        if (Clock::now() >= deadline) refuse_save(roster, "is being saved by another program");
        if (!told && notice) notice(roster);
        told = true;
        std::this_thread::sleep_for(lock_retry);
    }
}

// A lock on a file that has lost its name guards nothing, so the name is compared after the lock
// is held, and the loop starts again on the file the name means now. The deadline here is looked
// at between locks, and lock_roster has its own 10 s, so the wait can come near 20 s in all.
void lock_current_roster(RosterFile& roster, const LockNotice& notice) {
    const auto deadline = Clock::now() + lock_wait;
    bool told = false;
    // lock_roster remembers the notice for one call only; this wrapper keeps it to one over all
    // rounds.
    const LockNotice once = [&](const RosterFile& file) {
        if (!told && notice) notice(file);
        told = true;
    };
    for (;;) {
        lock_roster(roster, once);
        struct stat named {};
        if (::stat(path_of(roster).c_str(), &named) != 0 ||
            (static_cast<std::uint64_t>(named.st_dev) == roster.device &&
             static_cast<std::uint64_t>(named.st_ino) == roster.inode) ||
            Clock::now() >= deadline)
            return;  // check_same_file says what is wrong, if anything
        reopen_roster(roster);
    }
}

// An inode number is unique only within its device, so both must match. stat follows links, so a
// linked name is judged by the file it leads to.
void check_same_file(const RosterFile& roster) {
    struct stat named {};
    if (::stat(path_of(roster).c_str(), &named) != 0)
        refuse_save(roster, "was removed or renamed by another program since it was opened");
    if (static_cast<std::uint64_t>(named.st_dev) != roster.device ||
        static_cast<std::uint64_t>(named.st_ino) != roster.inode)
        refuse_save(roster, "was replaced by another program since it was opened");
}

std::uint64_t saved_file_length(const RosterFile& roster) {
    struct stat info {};
    if (::fstat(roster.fd, &info) != 0) fail_save(roster, "cannot examine", errno, nothing_written);
    return static_cast<std::uint64_t>(info.st_size);
}

// pread leaves the file offset alone and may return less than asked, so the loop goes on until the
// size is reached or a read gives 0. Asking for 100 bytes at 950 in a file of 1000 returns 50.
std::size_t read_at(const RosterFile& roster, std::uint8_t* bytes, std::size_t size,
                    std::uint64_t offset) {
    std::size_t length = 0;
    while (length < size) {
        const ssize_t got =
            ::pread(roster.fd, bytes + length, size - length, static_cast<off_t>(offset + length));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail_save(roster, "cannot read", errno, nothing_written);
        if (got == 0) break;
        length += static_cast<std::size_t>(got);
    }
    return length;
}

// `to` must be greater than `from`: fallocate rejects an empty range with EINVAL, and that fails
// the save here.
void reserve_growth(const RosterFile& roster, std::uint64_t from, std::uint64_t to) {
    for (;;) {
        if (::fallocate(roster.fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                        static_cast<off_t>(to - from)) == 0)
            return;
        const int error = errno;
        if (error == EINTR) continue;
        // Where reserving is not supported, the write itself finds a full disk.
        if (error == EOPNOTSUPP || error == ENOSYS) return;
        fail_save(roster, "cannot write", error, nothing_written);
    }
}

// Returns the error instead of throwing, together with the bytes already out, so that the caller
// can undo a partial write.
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
            // A write that puts out nothing sets no errno; EIO stands in for it and ends a loop
            // that might otherwise never finish.
            written.error = put < 0 ? errno : EIO;
            break;
        }
    }
    return written;
}

bool restore_length(const RosterFile& roster, std::uint64_t old_length) {
    struct stat info {};
    if (::fstat(roster.fd, &info) != 0) return false;
    return static_cast<std::uint64_t>(info.st_size) == old_length ||
           ::ftruncate(roster.fd, static_cast<off_t>(old_length)) == 0;
}

void make_durable_and_close(RosterFile& roster) {
    if (::fsync(roster.fd) != 0) fail_save(roster, "cannot flush", errno, not_confirmed);
    // The roster forgets the descriptor before the close, so that its number cannot be closed a
    // second time once another file may have it. When fsync fails, the roster still holds it open.
    const int fd = roster.fd;
    roster.fd = -1;
    // After a successful fsync an interrupted close has lost nothing.
    if (::close(fd) != 0 && errno != EINTR) fail_save(roster, "cannot close", errno, not_confirmed);
}

}  // namespace lf
