#pragma once
// Every record of a roster, in order, one at a time: the reading commands stream
// the roster through these, so their memory does not grow with it.

#include <cstdint>

#include "tools/roster/columns.hpp"
#include "tools/roster/roster_access.hpp"

namespace lf {

// The records the file holds now; one that grows meanwhile is read as it was.
inline std::uint64_t records_in(const RosterFile& file) {
    return record_count_of(roster_length(file));
}

// Calls visit(record, bytes_in_file, number) for each record.
template <typename Visit>
void for_each_record(RosterFile& file, Visit&& visit) {
    const std::uint64_t count = records_in(file);
    WorkingRecord record;
    for (std::uint64_t number = 1; number <= count; ++number) {
        const std::size_t bytes = read_record(file, number, record);
        visit(record, bytes, number);
    }
}

// Calls visit(row) for each record, decoded.
template <typename Visit>
void for_each_row(RosterFile& file, Visit&& visit) {
    for_each_record(file, [&](const WorkingRecord& record, std::size_t bytes,
                              std::uint64_t number) { visit(row_of(record, number, bytes)); });
}

}  // namespace lf
