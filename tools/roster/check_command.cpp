// check: every writable value the editor would refuse, an incomplete last record and
// the temporary files an interrupted write left, one line each on standard output;
// status 1 when there was any.

#include <optional>
#include <string>

#include "roster/roster_replace.hpp"
#include "roster/temporary_files.hpp"
#include "tools/roster/row_stream.hpp"
#include "tools/roster/text_output.hpp"

namespace lf {
namespace {

// Starts a finding's line. Every finding repeats it, so that each line names its boxer by itself.
void append_boxer(std::string& out, const BoxerRow& row) {
    out += "record ";
    append_number(out, row.record);
    if (row.name.empty()) {
        out += " (no name): ";
    } else {
        out += " \"" + row.name + "\": ";
    }
}

// The record's findings, one line each; false when it has none.
bool append_findings(std::string& out, const BoxerRow& row, std::size_t bytes_in_file) {
    bool found = false;
    for (const Column column : all_columns) {
        const std::optional<FieldRange> range = writable_range(column);
        const std::uint64_t value = number_in(row, column);
        // Both limits are allowed values: with a range of 0 to 99, 99 passes and 100 is reported.
        // The value was fetched before this test, but is not used for a column without a range.
        if (!range || (value >= range->lowest && value <= range->highest)) continue;
        found = true;
        append_boxer(out, row);
        out += column_name(column);
        out += ' ';
        append_number(out, value);
        out += ", allowed ";
        append_number(out, range->lowest);
        out += "..";
        append_number(out, range->highest);
        out += '\n';
    }
    // A cut-off record is a finding even when its values are all in range. Its missing cells read
    // as 0, so it may also have been reported above for a value whose lowest is more than 0.
    if (!row.complete) {
        found = true;
        append_boxer(out, row);
        out += "complete false, the file holds ";
        append_number(out, bytes_in_file);
        out += " of its 208 bytes (the rest read as 0)\n";
    }
    return found;
}

}  // namespace

int run_check(const RosterChoice& roster, Streams streams) {
    RosterFile file;
    open_chosen_roster(file, roster, RosterAccess::read_only);
    // Both the record lines and the leftover lines gather here, which keeps them in order on
    // standard output.
    OutputBuffer buffer{streams.out, "standard output", {}};
    bool found = false;
    for_each_record(file,
                    [&](const WorkingRecord& record, std::size_t bytes, std::uint64_t number) {
                        // Found is only ever set, never assigned the result, or a good record
                        // would wipe out an earlier finding.
                        if (append_findings(buffer.text, row_of(record, number, bytes), bytes))
                            found = true;
                        flush_when_full(buffer);
                    });
    // Leftovers are looked for beside the path a save would replace, and one alone is enough for
    // status 1.
    for (const std::filesystem::path& leftover : leftover_temporaries(replaced_path_of(file))) {
        found = true;
        buffer.text += leftover.string() +
                       ": left by a write that was interrupted; the next write removes it\n";
    }
    // The last lines may not have filled the buffer, so they are written out here.
    flush_output(buffer);
    return found ? 1 : 0;
}

}  // namespace lf
