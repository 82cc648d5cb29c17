#pragma once
// The roster file BCDATA1.DAT: records read strictly in order through a buffer; the
// save (roster/record_save.hpp) writes the editable cells of one back in place.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "roster/boxer_record.hpp"

namespace lf {

inline constexpr const char* roster_file_name = "BCDATA1.DAT";

enum class RosterAccess { read_write, read_only };

struct RosterFile {
    std::filesystem::path folder = ".";
    // The file open_roster chose in the folder; a save checks that this name still means it.
    std::filesystem::path path;
    int fd = -1;
    RosterAccess access = RosterAccess::read_write;
    std::uint64_t read_position = 0;
    // Bytes read ahead from the file, starting at buffer_start. Left unwritten until a
    // read fills it, so that a short roster costs one page of it, not sixteen.
    static constexpr std::size_t buffer_size = 64 * 1024;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::uint64_t buffer_start = 0;
    std::size_t buffer_length = 0;
    // The file that was opened, so that a save can tell whether the name still means it.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // The record last read as the file held it: `shown_length` of its bytes came from
    // the file, the rest read as 0. A save writes only while the file still holds this.
    RecordBytes shown{};
    std::size_t shown_length = 0;

    RosterFile();
    RosterFile(const RosterFile&) = delete;
    RosterFile& operator=(const RosterFile&) = delete;
    ~RosterFile();
};

// The file opened, or before that the exact name in the folder.
std::filesystem::path roster_path(const RosterFile& roster);

// The file open_roster opens in `folder`: BCDATA1.DAT when anything has that name,
// else its one variant in other letter case, else BCDATA1.DAT, to be created. Two
// variants and no exact name fail, naming them.
std::filesystem::path roster_in(const std::filesystem::path& folder);
// Whether a file name is BCDATA1.DAT in some letter case.
bool is_roster_name(const std::string& name);
// Opens BCDATA1.DAT in the folder or else its one variant in other letter case (as
// DOS archives unpack), creating BCDATA1.DAT empty when there is neither; falls back
// to reading only when writing is refused. Two variants and no exact name fail.
void open_roster(RosterFile& roster);
// Opens the roster without ever creating one: `roster.path` when it is set, else
// the file open_roster would choose in the folder. A missing file fails.
void open_existing_roster(RosterFile& roster, RosterAccess wanted);
// Opens `roster.path` again, as the file the name means now, with the same access.
void reopen_roster(RosterFile& roster);
bool roster_at_end(const RosterFile& roster);
void read_next_record(RosterFile& roster, WorkingRecord& record);
// Moves the read position to the start of record `record_number` (from 1), for
// tools that read records out of order.
void seek_record(RosterFile& roster, std::uint64_t record_number);
// The file's length now.
std::uint64_t roster_length(const RosterFile& roster);
// Closes without further checks (the end of a run, or after a save that checked its own).
void close_roster(RosterFile& roster);

}  // namespace lf
