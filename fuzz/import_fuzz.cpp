// A libFuzzer target: leatherfist-roster's import checks on a file taken from the
// input, against a small made-up roster that is only ever read. Whatever the bytes,
// the checks must end without a crash, and when they find no problem every change
// they keep must be of a record the roster holds, once, with every new value in
// the editor's ranges. A CSV file is read twice, its plain rows split by hand and
// then every row by libcsv, and both must find the same problems and changes.
//
// Input: the first byte's low bit chooses JSON over CSV, its next bit ignores the
// names; every byte after it is the file.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/failure.hpp"
#include "roster/boxer_spec.hpp"
#include "tools/roster/import_rows.hpp"
#include "tools/roster/roster_access.hpp"
#include "tools/roster/stream_sink.hpp"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "import_fuzz: %s\n", what);
    std::abort();
}

// A file in memory, opened again by its /proc name as a path on disk would be. It
// is gone when the process ends, however it ends, and writing it costs no disk.
struct MemoryFile {
    int fd = -1;
    std::filesystem::path path;
};

MemoryFile memory_file(const char* name) {
    const int fd = ::memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) broken("cannot make a file in memory");
    return {fd, "/proc/self/fd/" + std::to_string(fd)};
}

void fill(const MemoryFile& file, const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(file.fd, 0) != 0) broken("cannot empty a file in memory");
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = ::pwrite(file.fd, data + done, size - done, static_cast<off_t>(done));
        if (wrote <= 0) broken("cannot write a file in memory");
        done += static_cast<std::size_t>(wrote);
    }
}

// Three boxers and half of a fourth, every value within the editor's ranges.
MemoryFile make_roster() {
    const MemoryFile roster = memory_file("BCDATA1.DAT");
    std::vector<std::uint8_t> bytes;
    const lf::RecordBytes background{};
    const lf::BoxerSpec boxers[] = {{"Ada, \"The\" Fist", 70, 0x45, 5},
                                    {"Bo", 66, 0x09, 51},
                                    {"", 80, 0xA0, 1},
                                    {"Half Done", 72, 0x99, 9}};
    for (const lf::BoxerSpec& boxer : boxers) {
        const lf::RecordBytes record = lf::make_record(boxer, background);
        const bool last = &boxer == &boxers[std::size(boxers) - 1];
        bytes.insert(bytes.end(), record.begin(), record.begin() + (last ? 100 : lf::record_size));
    }
    fill(roster, bytes.data(), bytes.size());
    return roster;
}

void check_changes(const lf::ImportCheck& check) {
    std::set<std::uint64_t> records;
    for (const lf::RecordChange& change : check.changes) {
        if (change.record_number < 1 || change.record_number > check.records)
            broken("a change to a record the roster does not hold");
        if (!records.insert(change.record_number).second) broken("two changes to one record");
        lf::WorkingRecord record;
        lf::apply_new_cells(record, change);
        const lf::BoxerRow row = lf::row_of(record, change.record_number, lf::record_size);
        for (lf::Column column : lf::all_columns) {
            const auto range = lf::writable_range(column);
            if (!range) continue;
            const std::uint64_t value = lf::number_in(row, column);
            if (value < range->lowest || value > range->highest)
                broken("a change outside the editor's ranges");
        }
    }
}

// What one reading of the file found: its problems as printed and its changes.
struct Reading {
    std::string problems;
    std::uint64_t problem_count = 0;
    bool stopped = false;
    bool failed = false;
    std::vector<lf::RecordChange> changes;
};

Reading read_rows(const MemoryFile& roster_file, const MemoryFile& import_file, int choices,
                  lf::CsvSplitting splitting) {
    lf::RosterChoice choice;
    choice.file = roster_file.path;
    lf::RosterFile roster;
    lf::open_chosen_roster(roster, choice, lf::RosterAccess::read_only);
    std::ostringstream problems;
    lf::StreamSink problems_sink(problems);
    lf::ImportCheck check(roster, (choices & 2) ? lf::NameCheck::ignore : lf::NameCheck::match,
                          problems_sink);
    Reading reading;
    try {
        if (choices & 1) {
            lf::read_json_rows(import_file.path, check);
        } else {
            lf::read_csv_rows(import_file.path, check, splitting);
        }
    } catch (const lf::Failure&) {
        reading.failed = true;  // a failure that ends the command, with its one line
        return reading;
    }
    if (check.problems == 0) check_changes(check);
    reading.problems = problems.str();
    reading.problem_count = check.problems;
    reading.stopped = check.stopped;
    for (const lf::RecordChange& change : check.changes) reading.changes.push_back(change);
    return reading;
}

bool same_changes(const std::vector<lf::RecordChange>& a, const std::vector<lf::RecordChange>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].record_number != b[i].record_number || a[i].digest != b[i].digest ||
            a[i].old_cells != b[i].old_cells || a[i].new_cells != b[i].new_cells ||
            a[i].length != b[i].length)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const MemoryFile roster_file = make_roster();
    static const MemoryFile import_file = memory_file("import");
    if (size == 0) return 0;
    fill(import_file, data + 1, size - 1);
    const Reading reading =
        read_rows(roster_file, import_file, data[0], lf::CsvSplitting::plain_rows_by_hand);
    if (data[0] & 1) return 0;
    const Reading by_libcsv =
        read_rows(roster_file, import_file, data[0], lf::CsvSplitting::libcsv_alone);
    if (reading.failed != by_libcsv.failed || reading.problems != by_libcsv.problems ||
        reading.problem_count != by_libcsv.problem_count || reading.stopped != by_libcsv.stopped ||
        !same_changes(reading.changes, by_libcsv.changes))
        broken("rows split by hand read otherwise than by libcsv");
    return 0;
}
