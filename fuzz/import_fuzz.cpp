// A libFuzzer target: leatherfist-roster's import checks on a file taken from the
// input, against a small made-up roster that is only ever read. Whatever the bytes,
// the checks must end without a crash, and when they find no problem every change
// they keep must be of a record the roster holds, once, with every new value in
// the editor's ranges.
//
// Input: the first byte's low bit chooses JSON over CSV, its next bit ignores the
// names; every byte after it is the file.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const MemoryFile roster_file = make_roster();
    static const MemoryFile import_file = memory_file("import");
    if (size == 0) return 0;
    fill(import_file, data + 1, size - 1);
    lf::RosterChoice choice;
    choice.file = roster_file.path;
    lf::RosterFile roster;
    lf::open_chosen_roster(roster, choice, lf::RosterAccess::read_only);
    std::ostream discarded(nullptr);
    lf::StreamSink nowhere(discarded);
    lf::ImportCheck check(roster, (data[0] & 2) ? lf::NameCheck::ignore : lf::NameCheck::match,
                          nowhere);
    try {
        if (data[0] & 1) {
            lf::read_json_rows(import_file.path, check);
        } else {
            lf::read_csv_rows(import_file.path, check);
        }
    } catch (const lf::Failure&) {
        return 0;  // a failure that ends the command, with its one line
    }
    if (check.problems == 0) check_changes(check);
    return 0;
}
