#pragma once
// The roster file BCDATA1.DAT: records read strictly in order through a buffer,
// single cells written back in place.

#include <array>
#include <cstdint>
#include <filesystem>

#include "roster/boxer_record.hpp"

namespace lf {

inline constexpr const char* roster_file_name = "BCDATA1.DAT";

enum class RosterAccess { read_write, read_only };

struct RosterFile {
    std::filesystem::path folder = ".";
    int fd = -1;
    RosterAccess access = RosterAccess::read_write;
    std::uint64_t read_position = 0;
    // Bytes read ahead from the file, starting at buffer_start.
    std::array<std::uint8_t, 64 * 1024> buffer{};
    std::uint64_t buffer_start = 0;
    std::size_t buffer_length = 0;

    RosterFile() = default;
    RosterFile(const RosterFile&) = delete;
    RosterFile& operator=(const RosterFile&) = delete;
    ~RosterFile();
};

std::filesystem::path roster_path(const RosterFile& roster);

// Opens the roster in its folder, creating it empty when missing; falls back to
// reading only when writing is refused.
void open_roster(RosterFile& roster);
bool roster_at_end(const RosterFile& roster);
void read_next_record(RosterFile& roster, WorkingRecord& record);
void write_cell(RosterFile& roster, const WorkingRecord& record, int record_number, int cell_index);
// Flushes what was written to stable storage and closes the file, checking both.
void flush_and_close_roster(RosterFile& roster);
// Closes without further checks (the end of a run that wrote nothing).
void close_roster(RosterFile& roster);

}  // namespace lf
