// A save in five steps: lock the roster, check that it is still the file and the
// record that were read, reserve any growth, write the span of cells 31 to 158 in
// one pwrite (undoing it should it fail half way), then fsync and close. Nothing is
// written before every check has passed, so each failure can say what the file holds.

#include "roster/record_save.hpp"

#include <algorithm>
#include <array>

#include "roster/save_steps.hpp"

namespace lf {
namespace {

// The record as the file holds it now; `length` of its bytes exist.
struct OnDisk {
    RecordBytes bytes{};
    std::size_t length = 0;
};

void check_unchanged(const RosterFile& roster, const OnDisk& now) {
    if (now.length != roster.shown_length ||
        !std::equal(now.bytes.begin(), now.bytes.end(), roster.shown.begin()))
        refuse_save(roster, "was changed by another program since this boxer was read");
}

// Puts back what a failed write may have changed: the old bytes of the span, and the
// old length. False when that failed too.
bool undo(const RosterFile& roster, const OnDisk& before, off_t record_offset,
          std::uint64_t old_length) {
    const auto first = static_cast<std::size_t>(editable_span_first);
    const std::size_t existing =
        before.length > first ? std::min(editable_span_size, before.length - first) : 0;
    if (existing > 0 && write_at(roster.fd, before.bytes.data() + first, existing,
                                 record_offset + editable_span_first)
                                .error != 0)
        return false;
    return restore_length(roster, old_length);
}

}  // namespace

void save_record(RosterFile& roster, const WorkingRecord& record, int record_number) {
    check_writable(roster);
    lock_roster(roster);
    check_same_file(roster);
    const auto record_offset = static_cast<off_t>(record_number - 1) * record_size;
    OnDisk before;
    before.length = read_at(roster, before.bytes.data(), before.bytes.size(),
                            static_cast<std::uint64_t>(record_offset));
    check_unchanged(roster, before);

    std::array<std::uint8_t, editable_span_size> span{};
    std::copy_n(before.bytes.begin() + editable_span_first, editable_span_size, span.begin());
    for (int cell_index : editable_cells)
        span[static_cast<std::size_t>(cell_index - editable_span_first)] = record[cell_index];

    const std::uint64_t old_length = saved_file_length(roster);
    const auto end = static_cast<std::uint64_t>(record_offset) + editable_span_last + 1;
    if (end > old_length) reserve_growth(roster, old_length, end);
    const Written written =
        write_at(roster.fd, span.data(), span.size(), record_offset + editable_span_first);
    if (written.error != 0) {
        // A write that went out in part is taken back.
        if (written.bytes > 0 && !undo(roster, before, record_offset, old_length))
            fail_save(roster, "cannot write", written.error,
                      "the record may hold part of the new values");
        fail_save(roster, "cannot write", written.error, nothing_written);
    }
    make_durable_and_close(roster);
}

}  // namespace lf
