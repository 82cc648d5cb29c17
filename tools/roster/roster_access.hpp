#pragma once
// The roster a command works on: opened as the editor finds it (never created),
// and read record by record in any order.

#include <cstdint>

#include "roster/roster_file.hpp"
#include "tools/roster/commands.hpp"

namespace lf {

void open_chosen_roster(RosterFile& file, const RosterChoice& choice, RosterAccess access);

// Whole records and an incomplete last one.
std::uint64_t record_count_of(std::uint64_t file_length);

// Fails, in the same words for every command, unless the roster holds record
// `number` (from 1).
void check_record_exists(const RosterFile& file, const RecordNumber& number);

// Reads record `number` (from 1) into `record` and returns how many of its bytes
// the file holds (208, or fewer for an incomplete last record). Reading in order
// stays within the roster's read-ahead buffer.
std::size_t read_record(RosterFile& file, std::uint64_t number, WorkingRecord& record);

}  // namespace lf
