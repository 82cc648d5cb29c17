#include "tools/roster/change_output.hpp"

#include <string>

#include "roster/roster_backup.hpp"
#include "tools/roster/field_values.hpp"
#include "tools/roster/roster_access.hpp"

namespace lf {
namespace {

std::string plural(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The fields that differ, one line each; returns how many.
std::uint64_t print_change(RosterFile& roster, const RecordChange& change, std::ostream& out) {
    WorkingRecord record;
    read_record(roster, change.record_number, record);
    const std::string name = name_text_of(record);
    WorkingRecord after = record;
    apply_new_cells(after, change);
    std::uint64_t fields = 0;
    for (Column column : writable_columns) {
        const std::uint32_t old_value = stored_value(record, column);
        const std::uint32_t new_value = stored_value(after, column);
        if (old_value == new_value) continue;
        out << "record " << change.record_number << " (" << name << "): " << column_name(column)
            << ' ' << old_value << " -> " << new_value << '\n';
        ++fields;
    }
    return fields;
}

}  // namespace

RosterAccess access_for(WriteMode write) {
    return write == WriteMode::dry_run ? RosterAccess::read_only : RosterAccess::read_write;
}

int print_and_save(RosterFile& roster, std::vector<RecordChange>& changes, WriteMode write,
                   BackupMode backup, Streams streams) {
    if (changes.empty()) {
        streams.out << "nothing to change; nothing was written\n";
        return 0;
    }
    std::uint64_t fields = 0;
    for (const RecordChange& change : changes) fields += print_change(roster, change, streams.out);
    const std::string what =
        plural(fields, "field", "fields") + " of " + plural(changes.size(), "boxer", "boxers");
    if (write == WriteMode::dry_run) {
        streams.out << "would change " << what << "; nothing was written (dry run)\n";
        return 0;
    }
    streams.out << std::flush;
    save_roster_changes(roster, changes,
                        backup == BackupMode::keep ? BackupCopy::keep : BackupCopy::skip);
    streams.out << "changed " << what << " in " << roster_path(roster).string();
    if (backup == BackupMode::keep)
        streams.out << "; the old roster is in " << backup_path(roster).string();
    streams.out << '\n';
    return 0;
}

}  // namespace lf
