#include "tools/roster/change_output.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "common/deferred_signals.hpp"
#include "common/failure.hpp"
#include "tools/roster/command_line.hpp"
#include "tools/roster/field_values.hpp"
#include "tools/roster/roster_access.hpp"
#include "tools/roster/text_output.hpp"

namespace lf {
namespace {

std::string plural(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The field lines go out in large pieces, as an import may print a million. A
// failing stream is the stream's own business, as for the closing line.
constexpr std::size_t lines_piece = 64 * 1024;

struct ChangeLinesOut {
    ChangeLines lines;
    TextSink& out;
    std::string text;
    std::string name;  // of the record being printed, kept for its room
    // The record read for the name: read over whole, so it needs no clearing first.
    WorkingRecord record;
};

void hand_over(ChangeLinesOut& printed) {
    if (!printed.text.empty()) printed.out.write(printed.text);
    printed.text.clear();
}

// Where each writable column's cells are among a change's editable cells: its value
// before and after comes from the change alone.
struct CellPlaces {
    std::size_t low = 0;  // the one cell of a one-byte field
    std::size_t middle = 0;
    std::size_t high = 0;
    bool money = false;
};

constexpr std::size_t place_of(int cell) {
    for (std::size_t i = 0; i < editable_cells.size(); ++i)
        if (editable_cells[i] == cell) return i;
    return editable_cells.size();
}

constexpr std::array<CellPlaces, writable_columns.size()> places_of_columns = [] {
    std::array<CellPlaces, writable_columns.size()> places{};
    for (std::size_t k = 0; k < writable_columns.size(); ++k) {
        const FieldRule& rule = rule_of(*field_of(writable_columns[k]));
        places[k].money = rule.encoding == Encoding::money;
        places[k].low = place_of(places[k].money ? cell::money_low : rule.first_cell);
        places[k].middle = place_of(cell::money_middle);
        places[k].high = place_of(cell::money_high);
    }
    return places;
}();
static_assert(std::all_of(places_of_columns.begin(), places_of_columns.end(),
                          [](const CellPlaces& p) { return p.low < editable_cells.size(); }),
              "every writable column's cells are editable cells");

std::uint32_t value_in(const EditableCells& cells, const CellPlaces& places) {
    if (!places.money) return cells[places.low];
    return cells[places.low] + 256u * cells[places.middle] + 65536u * cells[places.high];
}

// The name as append_name_text gives it: a name of printable ASCII, as most are, in
// one piece, as it reads the same in code page 437 and UTF-8.
void append_name(std::string& out, const WorkingRecord& record) {
    const std::span<const std::uint8_t> bytes = name_bytes_of(record);
    if (!std::all_of(bytes.begin(), bytes.end(),
                     [](std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F; }))
        return append_name_text(out, record);
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The fields that differ, one line each unless the lines are left out; returns how
// many. The record is read again for its name only; the values come from the change,
// so that it reads the same before and after the write.
std::uint64_t print_change(RosterFile& roster, const RecordChange& change, ChangeLinesOut& out) {
    bool named = false;
    std::uint64_t fields = 0;
    for (std::size_t k = 0; k < writable_columns.size(); ++k) {
        const std::uint32_t old_value = value_in(change.old_cells, places_of_columns[k]);
        const std::uint32_t new_value = value_in(change.new_cells, places_of_columns[k]);
        if (old_value == new_value) continue;
        ++fields;
        if (out.lines == ChangeLines::none) continue;
        if (!named) {
            read_record(roster, change.record_number, out.record);
            out.name.clear();
            append_name(out.name, out.record);
            named = true;
        }
        std::string& text = out.text;
        text += "record ";
        append_number(text, change.record_number);
        text += " (";
        text += out.name;
        text += "): ";
        text += column_name(writable_columns[k]);
        text += ' ';
        append_number(text, old_value);
        text += " -> ";
        append_number(text, new_value);
        text += '\n';
    }
    if (out.text.size() >= lines_piece) hand_over(out);
    return fields;
}

enum class Order { given, by_record };

std::uint64_t print_changes(RosterFile& roster, ChangeSpool& changes, Order order,
                            ChangeLines lines, TextSink& out) {
    ChangeLinesOut printed{lines, out, {}, {}, {}};
    std::uint64_t fields = 0;
    const auto print = [&](const RecordChange& change) {
        fields += print_change(roster, change, printed);
    };
    if (order == Order::given) {
        for (const RecordChange& change : changes) print(change);
    } else {
        changes.for_each_sorted(print);
    }
    hand_over(printed);
    return fields;
}

// The save closes the roster; the lines after it read the file the name means now.
std::uint64_t print_changes_again(const RosterFile& saved, ChangeSpool& changes, ChangeLines lines,
                                  TextSink& out) {
    RosterFile again;
    again.path = roster_path(saved);
    open_existing_roster(again, RosterAccess::read_only);
    return print_changes(again, changes, Order::by_record, lines, out);
}

std::string what_changes(std::uint64_t fields, std::uint64_t boxers) {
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

int print_and_save(RosterFile& roster, ChangeSpool& changes, WriteMode write, BackupPolicy backup,
                   Streams streams) {
    if (changes.empty()) {
        streams.out << "nothing to change; nothing was written\n";
        return 0;
    }
    if (write == WriteMode::dry_run) {
        const std::uint64_t fields =
            print_changes(roster, changes, Order::given, streams.change_lines, streams.out);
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
