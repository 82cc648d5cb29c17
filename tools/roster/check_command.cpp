// check: every writable value the editor would refuse, and an incomplete last
// record, one line each on standard output; status 1 when there was any.

#include <string>

#include "tools/roster/row_stream.hpp"
#include "tools/roster/text_output.hpp"

namespace lf {
namespace {

constexpr std::array<Column, 12> writable_columns{
    Column::rank,  Column::total_fights, Column::wins,         Column::losses,
    Column::kos,   Column::tkos,         Column::disqualified, Column::speed,
    Column::power, Column::stamina,      Column::overall,      Column::money};

void append_boxer(std::string& out, const BoxerRow& row) {
    out += "record ";
    append_number(out, row.record);
    if (row.name.empty()) {
        out += " (no name): ";
    } else {
        out += " \"" + row.name + "\": ";
    }
}

}  // namespace

int run_check(const RosterChoice& roster, Streams streams) {
    RosterFile file;
    open_chosen_roster(file, roster, RosterAccess::read_only);
    OutputBuffer buffer{streams.out, "standard output", {}};
    bool found = false;
    for_each_record(file,
                    [&](const WorkingRecord& record, std::size_t bytes, std::uint64_t number) {
                        const BoxerRow row = row_of(record, number, bytes);
                        for (const Column column : writable_columns) {
                            const ColumnRange range = *writable_range(column);
                            const std::uint64_t value = number_in(row, column);
                            if (value >= range.lowest && value <= range.highest) continue;
                            found = true;
                            append_boxer(buffer.text, row);
                            buffer.text += column_name(column);
                            buffer.text += ' ';
                            append_number(buffer.text, value);
                            buffer.text += ", allowed ";
                            append_number(buffer.text, range.lowest);
                            buffer.text += "..";
                            append_number(buffer.text, range.highest);
                            buffer.text += '\n';
                        }
                        if (!row.complete) {
                            found = true;
                            append_boxer(buffer.text, row);
                            buffer.text += "complete false, the file holds ";
                            append_number(buffer.text, bytes);
                            buffer.text += " of its 208 bytes (the rest read as 0)\n";
                        }
                        flush_when_full(buffer);
                    });
    flush_output(buffer);
    return found ? 1 : 0;
}

}  // namespace lf
