// The save of many records, under one lock: a whole new roster is written with the
// changes, run by run of neighbouring records, each changed record checked against
// its digest as its run is read, and put in place of the old (roster_replace) only
// when every one was still as read, so that the roster is only ever the old file or
// the new one.

#include "roster/roster_changes.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "roster/change_spool.hpp"
#include "roster/save_steps.hpp"

namespace lf {
namespace {

constexpr std::size_t whole_record = record_size;

// FNV-1a over 64-bit words, then a final mix: quick, and a change in any byte shows.
constexpr std::uint64_t digest_start = 0xcbf29ce484222325ULL;

std::uint64_t with_word(std::uint64_t digest, const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, 8);
    digest = (digest ^ word) * 0x100000001b3ULL;
    return digest ^ (digest >> 29);
}

std::uint64_t finished(std::uint64_t digest) {
    digest ^= digest >> 33;
    digest *= 0xff51afd7ed558ccdULL;
    return digest ^ (digest >> 33);
}

// digest_of two whole records at once: two chains of multiplies side by side.
std::pair<std::uint64_t, std::uint64_t> digests_of_two(const std::uint8_t* first,
                                                       const std::uint8_t* second) {
    static_assert(whole_record % 8 == 0, "a whole record is whole words");
    std::uint64_t a = digest_start ^ whole_record;
    std::uint64_t b = a;
    for (std::size_t i = 0; i < whole_record; i += 8) {
        a = with_word(a, first + i);
        b = with_word(b, second + i);
    }
    return {finished(a), finished(b)};
}

// At most this many records are read and written at once, so the buffer stays small.
constexpr std::size_t run_limit = 4096;

std::uint64_t offset_of(std::uint64_t record_number) {
    return (record_number - 1) * static_cast<std::uint64_t>(record_size);
}

// Changes to records that follow each other without a gap, by record number.
using Run = std::vector<RecordChange>;

// Calls visit(run) for each run of the changes, by record number.
void for_each_run(ChangeSpool& changes, const std::function<void(const Run&)>& visit) {
    Run run;
    run.reserve(run_limit);
    changes.for_each_sorted([&](const RecordChange& change) {
        const bool joins = !run.empty() && run.size() < run_limit &&
                           change.record_number == run.back().record_number + 1;
        if (!joins && !run.empty()) {
            visit(run);
            run.clear();
        }
        run.push_back(change);
    });
    if (!run.empty()) visit(run);
}

// The run's whole records as the file holds them, zero past its end.
struct RunBytes {
    std::vector<std::uint8_t> bytes;
    std::uint64_t offset = 0;  // of the run's first record
};

void read_run(const RosterFile& roster, const Run& run, RunBytes& into) {
    into.offset = offset_of(run.front().record_number);
    // Only what the file does not hold is cleared: the rest is read over at once.
    into.bytes.resize(run.size() * record_size);
    const std::size_t got = read_at(roster, into.bytes.data(), into.bytes.size(), into.offset);
    std::fill(into.bytes.begin() + static_cast<std::ptrdiff_t>(got), into.bytes.end(), 0);
}

// The number of the first record in the run that no longer holds what was read, or 0.
// Whole records are taken two at a time, as each digest waits on its multiplies.
std::uint64_t changed_record_in(const Run& run, const RunBytes& now, std::uint64_t file_length) {
    const auto length_now = [&](const RecordChange& change) {
        const std::uint64_t offset = offset_of(change.record_number);
        return file_length > offset ? std::min<std::uint64_t>(record_size, file_length - offset)
                                    : 0;
    };
    const auto bytes_of = [&](const RecordChange& change) {
        return now.bytes.data() + (offset_of(change.record_number) - now.offset);
    };
    for (std::size_t i = 0; i < run.size(); ++i) {
        const RecordChange& change = run[i];
        if (length_now(change) != change.length) return change.record_number;
        if (change.length == whole_record && i + 1 < run.size() &&
            run[i + 1].length == whole_record && length_now(run[i + 1]) == whole_record) {
            const RecordChange& next = run[i + 1];
            const auto [digest, next_digest] = digests_of_two(bytes_of(change), bytes_of(next));
            if (digest != change.digest) return change.record_number;
            if (next_digest != next.digest) return next.record_number;
            ++i;
            continue;
        }
        if (digest_of(bytes_of(change), change.length) != change.digest)
            return change.record_number;
    }
    return 0;
}

void put_cells(RunBytes& run, const RecordChange& change, const EditableCells& cells) {
    std::uint8_t* record = run.bytes.data() + (offset_of(change.record_number) - run.offset);
    for (std::size_t i = 0; i < editable_cells.size(); ++i) record[editable_cells[i]] = cells[i];
}

// The run's whole records as far as the old file held them; past its old end the
// file grows to just behind the last record's cell 158. Returns where it ends.
std::uint64_t write_run(const RosterFile& roster, int fd, const RunBytes& run,
                        std::uint64_t old_length) {
    constexpr auto after_span = static_cast<std::uint64_t>(record_size - 1 - editable_span_last);
    const std::uint64_t run_end = run.offset + run.bytes.size();
    const std::uint64_t end = std::min(run_end, std::max(old_length, run_end - after_span));
    const Written written =
        write_at(fd, run.bytes.data(), static_cast<std::size_t>(end - run.offset),
                 static_cast<off_t>(run.offset));
    if (written.error != 0) fail_save(roster, "cannot write", written.error, nothing_written);
    return end;
}

[[noreturn]] void refuse_changed(const RosterFile& roster, std::uint64_t record_number) {
    refuse_save(roster, "was changed by another program since record " +
                            std::to_string(record_number) + " was read");
}

}  // namespace

std::uint64_t digest_of(const std::uint8_t* bytes, std::size_t length) {
    std::uint64_t digest = digest_start ^ length;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) digest = with_word(digest, bytes + i);
    for (; i < length; ++i) digest = (digest ^ bytes[i]) * 0x100000001b3ULL;
    return finished(digest);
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

std::filesystem::path save_roster_changes(RosterFile& roster, ChangeSpool& changes,
                                          BackupPolicy backups, const LockNotice& notice) {
    check_writable(roster);
    if (changes.empty()) return {};
    lock_current_roster(roster, notice);
    check_same_file(roster);
    const std::uint64_t old_length = saved_file_length(roster);
    RunBytes buffer;
    // Each run is checked as it is read for the new roster: a record changed meanwhile
    // refuses the save while the new roster is still a temporary file, which goes. The
    // bytes between the runs are copied as they are, so each byte is read once.
    return replace_roster(
        roster, backups,
        [&](int fd) {
            std::uint64_t copied = 0;  // the new roster holds the old bytes up to here
            for_each_run(changes, [&](const Run& run) {
                read_run(roster, run, buffer);
                if (const std::uint64_t changed = changed_record_in(run, buffer, old_length))
                    refuse_changed(roster, changed);
                for (const RecordChange& change : run) put_cells(buffer, change, change.new_cells);
                if (const int error = copy_between(roster, fd, copied, buffer.offset); error != 0)
                    fail_save(roster, "cannot write", error, nothing_written);
                copied = write_run(roster, fd, buffer, old_length);
            });
            if (const int error = copy_between(roster, fd, copied, old_length); error != 0)
                fail_save(roster, "cannot write", error, nothing_written);
            // The length, holes at the end included.
            if (::ftruncate(fd, static_cast<off_t>(std::max(copied, old_length))) != 0)
                fail_save(roster, "cannot write", errno, nothing_written);
        },
        OldBytes::by_rewrite);
}

std::filesystem::path save_roster_changes(RosterFile& roster, std::vector<RecordChange>& changes,
                                          BackupPolicy backups, const LockNotice& notice) {
    ChangeSpool spool;
    for (const RecordChange& change : changes) spool.add(change);
    return save_roster_changes(roster, spool, backups, notice);
}

}  // namespace lf
