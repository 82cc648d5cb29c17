#pragma once
// The save of many records at once: one lock, every check before the new roster
// takes the name, and a whole new roster put in place of the old, so all or nothing. A change keeps only
// what that needs, so that a million of them stay small: a digest of the record as read, and its
// old and new editable cells.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "roster/boxer_record.hpp"
#include "roster/roster_file.hpp"
#include "roster/roster_replace.hpp"
#include "roster/save_steps.hpp"

namespace lf {

class ChangeSpool;

using EditableCells = std::array<std::uint8_t, editable_cells.size()>;

struct RecordChange {
    std::uint64_t record_number = 0;  // from 1
    std::uint64_t digest = 0;         // of the record's bytes as read
    EditableCells old_cells{};        // in the order of editable_cells
    EditableCells new_cells{};
    std::uint8_t length = 0;  // bytes of the record the file held when read
};

// A digest of the first `length` bytes, to tell whether a record is still as read.
std::uint64_t digest_of(const std::uint8_t* bytes, std::size_t length);

// The change from the record as read (`length` of its bytes came from the file) to
// `changed`; nothing when no editable cell differs.
std::optional<RecordChange> change_between(std::uint64_t record_number, const RecordBytes& read,
                                           std::size_t length, const WorkingRecord& changed);

// The record as read with the change's new cells in it.
void apply_new_cells(WorkingRecord& record, const RecordChange& change);

// Writes every change (by record number) and closes the roster.
//
// Under one exclusive lock (following a file that another program put in place of the
// one opened) it checks that the name still means the file opened; then writes the new
// roster beside the old, checking that every changed record still holds the bytes read
// before the new roster can take the name, keeps the old as a numbered backup under
// `backups`, and renames the new one over it (roster/roster_replace.hpp). Returns the backup kept, or an empty path.
// Failures are Failures whose line ends in what the file now holds, as save_record's.
std::filesystem::path save_roster_changes(RosterFile& roster, std::vector<RecordChange>& changes,
                                          BackupPolicy backups, const LockNotice& notice = {});
// The same for changes of any number, read from the spool (roster/change_spool.hpp).
std::filesystem::path save_roster_changes(RosterFile& roster, ChangeSpool& changes,
                                          BackupPolicy backups, const LockNotice& notice = {});

}  // namespace lf
