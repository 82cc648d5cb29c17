// `set N FIELD=VALUE...`: one boxer's writable fields, under the save of many records.

#include <string>

#include "tools/roster/change_output.hpp"
#include "tools/roster/commands.hpp"
#include "tools/roster/roster_access.hpp"

namespace lf {

// Reads one record, stores the assignments in memory and hands the difference to print_and_save,
// whose result is the command's.
int run_set(const RosterChoice& choice, const SetOptions& options, Streams streams) {
    RosterFile roster;
    open_chosen_roster(roster, choice, access_for(options.write));
    check_record_exists(roster, options.record);
    WorkingRecord record;
    const std::size_t length = read_record(roster, options.record.value, record);
    // Copied before store alters the record, as change_between needs the cells from before and
    // after.
    const RecordBytes read = record.cells;
    for (const Assignment& assignment : options.assignments)
        store(record, assignment.column, assignment.value);
    // Stays empty when the assignments change nothing; print_and_save is called all the same.
    ChangeSpool changes;
    if (auto change = change_between(options.record.value, read, length, record))
        changes.add(*change);
    return print_and_save(roster, changes, options.write, options.backup, streams);
}

}  // namespace lf
