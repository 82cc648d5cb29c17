// The save of many records in four stages, all under one lock: check every changed
// record against its digest, keep the backup, reserve growth, then write runs of
// neighbouring records, each in one pwrite, and make it durable. Nothing is written
// before every check has passed; a write that fails puts back every run written.

#include "roster/roster_changes.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "roster/roster_backup.hpp"
#include "roster/save_steps.hpp"

namespace lf {
namespace {

// At most this many records are read and written at once, so the buffer stays small.
constexpr std::size_t run_limit = 4096;

std::uint64_t offset_of(std::uint64_t record_number) {
    return (record_number - 1) * static_cast<std::uint64_t>(record_size);
}

// Records that follow each other without a gap: changes[first, last).
struct Run {
    std::size_t first = 0;
    std::size_t last = 0;
};

std::vector<Run> runs_of(const std::vector<RecordChange>& changes) {
    std::vector<Run> runs;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const bool joins = !runs.empty() && i - runs.back().first < run_limit &&
                           changes[i].record_number == changes[i - 1].record_number + 1;
        if (joins) {
            runs.back().last = i + 1;
        } else {
            runs.push_back({i, i + 1});
        }
    }
    return runs;
}

// The run's whole records as the file holds them, zero past its end.
struct RunBytes {
    std::vector<std::uint8_t> bytes;
    std::uint64_t offset = 0;  // of the run's first record
};

void read_run(const RosterFile& roster, const std::vector<RecordChange>& changes, const Run& run,
              RunBytes& into) {
    into.offset = offset_of(changes[run.first].record_number);
    into.bytes.assign((run.last - run.first) * record_size, 0);
    read_at(roster, into.bytes.data(), into.bytes.size(), into.offset);
}

// The number of the first record in the run that no longer holds what was read, or 0.
std::uint64_t changed_record_in(const std::vector<RecordChange>& changes, const Run& run,
                                const RunBytes& now, std::uint64_t file_length) {
    for (std::size_t i = run.first; i < run.last; ++i) {
        const RecordChange& change = changes[i];
        const std::uint64_t offset = offset_of(change.record_number);
        const std::uint64_t length =
            file_length > offset ? std::min<std::uint64_t>(record_size, file_length - offset) : 0;
        const std::uint8_t* bytes = now.bytes.data() + (offset - now.offset);
        if (length != change.length || digest_of(bytes, change.length) != change.digest)
            return change.record_number;
    }
    return 0;
}

void put_cells(RunBytes& run, const RecordChange& change, const EditableCells& cells) {
    std::uint8_t* record = run.bytes.data() + (offset_of(change.record_number) - run.offset);
    for (std::size_t i = 0; i < editable_cells.size(); ++i) record[editable_cells[i]] = cells[i];
}

// The run's span from the first record's cell 31 to the last one's cell 158, or to
// `end` of the file when that comes first.
Written write_span(const RosterFile& roster, const RunBytes& run, std::uint64_t end) {
    const std::uint64_t from = run.offset + editable_span_first;
    constexpr auto after_span = static_cast<std::uint64_t>(record_size - 1 - editable_span_last);
    const std::uint64_t to = std::min(end, run.offset + run.bytes.size() - after_span);
    if (to <= from) return {};
    return write_at(roster.fd, run.bytes.data() + editable_span_first,
                    static_cast<std::size_t>(to - from), static_cast<off_t>(from));
}

// Puts the old cells back into runs[0, upto] and the old length; false when that failed.
bool undo(const RosterFile& roster, const std::vector<RecordChange>& changes,
          const std::vector<Run>& runs, std::size_t upto, std::uint64_t old_length,
          RunBytes& buffer) {
    bool whole = true;
    for (std::size_t r = 0; r <= upto; ++r) {
        // What lies between the cells was written unchanged, so the run as it is now with
        // the old cells in it is the run as it was.
        read_run(roster, changes, runs[r], buffer);
        for (std::size_t i = runs[r].first; i < runs[r].last; ++i)
            put_cells(buffer, changes[i], changes[i].old_cells);
        // Past the old end nothing needs putting back: the file is cut there.
        whole = write_span(roster, buffer, old_length).error == 0 && whole;
    }
    return restore_length(roster, old_length) && whole;
}

[[noreturn]] void refuse_changed(const RosterFile& roster, std::uint64_t record_number) {
    refuse_save(FailureCode::file_access, roster,
                "was changed by another program since record " + std::to_string(record_number) +
                    " was read");
}

}  // namespace

std::uint64_t digest_of(const std::uint8_t* bytes, std::size_t length) {
    // FNV-1a over 64-bit words, then a final mix: quick, and a change in any byte shows.
    std::uint64_t digest = 0xcbf29ce484222325ULL ^ length;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        digest = (digest ^ word) * 0x100000001b3ULL;
        digest ^= digest >> 29;
    }
    for (; i < length; ++i) digest = (digest ^ bytes[i]) * 0x100000001b3ULL;
    digest ^= digest >> 33;
    digest *= 0xff51afd7ed558ccdULL;
    return digest ^ (digest >> 33);
}

std::optional<RecordChange> change_between(std::uint64_t record_number, const RecordBytes& read,
                                           std::size_t length, const WorkingRecord& changed) {
    RecordChange change;
    change.record_number = record_number;
    change.length = static_cast<std::uint8_t>(length);
    for (std::size_t i = 0; i < editable_cells.size(); ++i) {
        change.old_cells[i] = read[static_cast<std::size_t>(editable_cells[i])];
        change.new_cells[i] = changed[editable_cells[i]];
    }
    if (change.old_cells == change.new_cells) return std::nullopt;
    change.digest = digest_of(read.data(), length);
    return change;
}

void apply_new_cells(WorkingRecord& record, const RecordChange& change) {
    for (std::size_t i = 0; i < editable_cells.size(); ++i)
        record[editable_cells[i]] = change.new_cells[i];
}

void save_roster_changes(RosterFile& roster, std::vector<RecordChange>& changes,
                         BackupCopy backup) {
    check_writable(roster);
    if (changes.empty()) return;
    std::sort(changes.begin(), changes.end(), [](const RecordChange& a, const RecordChange& b) {
        return a.record_number < b.record_number;
    });
    lock_roster(roster);
    check_same_file(roster);
    const std::uint64_t old_length = saved_file_length(roster);
    const std::vector<Run> runs = runs_of(changes);
    RunBytes buffer;
    for (const Run& run : runs) {
        read_run(roster, changes, run, buffer);
        if (const std::uint64_t changed = changed_record_in(changes, run, buffer, old_length))
            refuse_changed(roster, changed);
    }

    if (backup == BackupCopy::keep) back_up_roster(roster);
    const std::uint64_t end = offset_of(changes.back().record_number) +
                              static_cast<std::uint64_t>(editable_span_last) + 1;
    if (end > old_length) reserve_growth(roster, old_length, end);

    for (std::size_t r = 0; r < runs.size(); ++r) {
        read_run(roster, changes, runs[r], buffer);
        // Only a program that ignores the lock could have changed it since the check.
        const std::uint64_t changed = changed_record_in(changes, runs[r], buffer, old_length);
        Written written;
        if (changed == 0) {
            for (std::size_t i = runs[r].first; i < runs[r].last; ++i)
                put_cells(buffer, changes[i], changes[i].new_cells);
            written = write_span(roster, buffer, UINT64_MAX);
            if (written.error == 0) continue;
        }
        const bool touched = r > 0 || written.bytes > 0;
        const std::size_t upto = changed != 0 && r > 0 ? r - 1 : r;
        if (touched && !undo(roster, changes, runs, upto, old_length, buffer))
            fail_save(roster, "cannot write", written.error != 0 ? written.error : EIO,
                      "the roster may hold part of the new values");
        if (changed != 0) refuse_changed(roster, changed);
        fail_save(roster, "cannot write", written.error, nothing_written);
    }
    make_durable_and_close(roster);
}

}  // namespace lf
