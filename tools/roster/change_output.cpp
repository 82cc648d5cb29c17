#include "tools/roster/change_output.hpp"

#include <string>

#include "common/deferred_signals.hpp"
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

LockNotice lock_notice_to(std::ostream& err) {
    return [&err](const RosterFile& roster) {
        err << "leatherfist-roster: " << roster_path(roster).string()
            << " is being saved by another program; waiting up to 10 s\n"
            << std::flush;
    };
}

RosterAccess access_for(WriteMode write) {
    return write == WriteMode::dry_run ? RosterAccess::read_only : RosterAccess::read_write;
}

int print_and_save(RosterFile& roster, std::vector<RecordChange>& changes, WriteMode write,
                   BackupPolicy backup, Streams streams) {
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
    DeferredSignals deferred;
    const std::filesystem::path kept =
        save_roster_changes(roster, changes, backup, lock_notice_to(streams.err));
    streams.out << "changed " << what << " in " << roster_path(roster).string();
    if (!kept.empty()) streams.out << "; the old roster is in " << kept.string();
    streams.out << '\n';
    if (const int signal_number = deferred.take_pending(); signal_number != 0)
        return 128 + signal_number;
    return 0;
}

}  // namespace lf
