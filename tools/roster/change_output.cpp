#include "tools/roster/change_output.hpp"

#include <string>

#include "common/deferred_signals.hpp"
#include "common/failure.hpp"
#include "tools/roster/command_line.hpp"
#include "tools/roster/field_values.hpp"
#include "tools/roster/roster_access.hpp"

namespace lf {
namespace {

std::string plural(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The fields that differ, one line each unless the lines are left out; returns how
// many. The record is read again for its name; its editable cells come from the
// change, so that it reads the same before and after the write.
std::uint64_t print_change(RosterFile& roster, const RecordChange& change, ChangeLines lines,
                           TextSink& out) {
    WorkingRecord before;
    read_record(roster, change.record_number, before);
    for (std::size_t i = 0; i < editable_cells.size(); ++i)
        before.cells[static_cast<std::size_t>(editable_cells[i])] = change.old_cells[i];
    WorkingRecord after = before;
    apply_new_cells(after, change);
    const std::string name = name_text_of(before);
    std::uint64_t fields = 0;
    for (Column column : writable_columns) {
        const std::uint32_t old_value = stored_value(before, column);
        const std::uint32_t new_value = stored_value(after, column);
        if (old_value == new_value) continue;
        if (lines == ChangeLines::each)
            out << "record " << change.record_number << " (" << name << "): " << column_name(column)
                << ' ' << old_value << " -> " << new_value << '\n';
        ++fields;
    }
    return fields;
}

std::uint64_t print_changes(RosterFile& roster, const std::vector<RecordChange>& changes,
                            ChangeLines lines, TextSink& out) {
    std::uint64_t fields = 0;
    for (const RecordChange& change : changes) fields += print_change(roster, change, lines, out);
    return fields;
}

// The save closes the roster; the lines after it read the file the name means now.
std::uint64_t print_changes_again(const RosterFile& saved, const std::vector<RecordChange>& changes,
                                  ChangeLines lines, TextSink& out) {
    RosterFile again;
    again.path = roster_path(saved);
    open_existing_roster(again, RosterAccess::read_only);
    return print_changes(again, changes, lines, out);
}

std::string what_changes(std::uint64_t fields, std::size_t boxers) {
    return plural(fields, "field", "fields") + " of " + plural(boxers, "boxer", "boxers");
}

}  // namespace

LockNotice lock_notice_to(TextSink& err) {
    return [&err](const RosterFile& roster) {
        err << roster_program << ": " << roster_path(roster).string()
            << " is being saved by another program; waiting up to 10 s\n";
        err.flush();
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
    if (write == WriteMode::dry_run) {
        const std::uint64_t fields =
            print_changes(roster, changes, streams.change_lines, streams.out);
        streams.out << "would change " << what_changes(fields, changes.size())
                    << "; nothing was written (dry run)\n";
        return 0;
    }
    std::filesystem::path kept;
    int signal_number = 0;
    {
        DeferredSignals deferred;
        try {
            kept = save_roster_changes(roster, changes, backup, lock_notice_to(streams.err));
        } catch (const Failure&) {
            // What it would have changed; the failure's own line says what the file holds.
            try {
                const std::uint64_t fields =
                    print_changes_again(roster, changes, streams.change_lines, streams.out);
                streams.out << "would change " << what_changes(fields, changes.size())
                            << "; the write failed\n";
            } catch (const Failure&) {
                // The roster cannot be read again: the failure's line is enough.
            }
            throw;
        }
        signal_number = deferred.take_pending();
    }
    // A signal during the write asked to stop: the closing line says the write was done.
    const ChangeLines lines = signal_number == 0 ? streams.change_lines : ChangeLines::none;
    const std::uint64_t fields = print_changes_again(roster, changes, lines, streams.out);
    streams.out << "changed " << what_changes(fields, changes.size()) << " in "
                << roster_path(roster).string();
    if (!kept.empty()) streams.out << "; the old roster is in " << kept.string();
    streams.out << '\n';
    return signal_number == 0 ? 0 : 128 + signal_number;
}

}  // namespace lf
