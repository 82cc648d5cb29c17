#pragma once
// The steps every save of the roster takes, shared by the save of one record and the
// save of many: the lock, the check that the name still means the file opened,
// positioned reads and writes, reserving growth, and the failures that say what the
// file now holds.

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/failure.hpp"
#include "roster/boxer_record.hpp"
#include "roster/roster_file.hpp"

namespace lf {

// Cells 31 to 158 hold every editable cell; a save writes that span in one piece.
inline constexpr int editable_span_first = cell::rank;
inline constexpr int editable_span_last = cell::disqualified;
inline constexpr std::size_t editable_span_size = editable_span_last - editable_span_first + 1;
static_assert(std::all_of(editable_cells.begin(), editable_cells.end(),
                          [](int c) {
                              return c >= editable_span_first && c <= editable_span_last;
                          }),
              "the span holds every editable cell");

inline constexpr const char* nothing_written = "nothing was written";
inline constexpr const char* not_confirmed =
    "the new values were written but could not be confirmed on disk";

// "WHAT PATH: the system's reason; STATE".
[[noreturn]] void fail_save(const RosterFile& roster, const char* what, int error,
                            const char* state);
// "PATH WHY; nothing was written".
[[noreturn]] void refuse_save(const RosterFile& roster, const std::string& why);

// Refuses a roster opened for reading only.
void check_writable(const RosterFile& roster);
// Told once, when a save must wait for another program's lock.
using LockNotice = std::function<void(const RosterFile&)>;

// Takes an exclusive lock on the whole file, waiting up to 10 s for another save.
void lock_roster(const RosterFile& roster, const LockNotice& notice = {});
// The same for a save that writes a whole new roster: when another program replaced
// the file meanwhile, the one the name now means is opened and locked instead (the
// caller's checks of what it read then tell whether the save may go on).
void lock_current_roster(RosterFile& roster, const LockNotice& notice = {});
// Refuses when the name no longer means the file that was opened.
void check_same_file(const RosterFile& roster);
std::uint64_t saved_file_length(const RosterFile& roster);

// Reads up to `size` bytes at `offset`; fewer only at the end of the file.
std::size_t read_at(const RosterFile& roster, std::uint8_t* bytes, std::size_t size,
                    std::uint64_t offset);

// Makes sure the blocks from `from` to `to` exist before anything is written, so that
// a full disk fails the save while the file is as it was. The length stays as it is.
void reserve_growth(const RosterFile& roster, std::uint64_t from, std::uint64_t to);

struct Written {
    std::size_t bytes = 0;
    int error = 0;  // the errno that stopped the write, 0 when all went out
};
Written write_at(int fd, const std::uint8_t* bytes, std::size_t size, off_t offset);

// Cuts the file back to `old_length` should a write have grown it; false when that failed.
bool restore_length(const RosterFile& roster, std::uint64_t old_length);

// fsync, then close: the end of every save.
void make_durable_and_close(RosterFile& roster);

}  // namespace lf
