// show: one boxer's fields, then the raw bytes of its 208 cells, marked by what
// the editor makes of them.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/roster/json_output.hpp"
#include "tools/roster/row_stream.hpp"
#include "tools/roster/text_output.hpp"

namespace lf {
namespace {

// At 208 cells this makes 13 lines, the last starting at cell 192.
constexpr int cells_per_line = 16;

// The cells a field is kept in, first to last.
struct FieldCells {
    int first;
    int last;
    Field field;
};

// Fields for which cells_of gives no span in this record are left out. The rest are sorted by
// first cell, so the list printed under the dump runs in the order of the bytes rather than that
// of field_rules.
std::vector<FieldCells> cells_of_fields(const WorkingRecord& record) {
    std::vector<FieldCells> all;
    for (const FieldRule& rule : field_rules)
        if (const std::optional<CellSpan> cells = cells_of(record, rule.field))
            all.push_back({cells->first, cells->last, rule.field});
    std::sort(all.begin(), all.end(),
              [](const FieldCells& a, const FieldCells& b) { return a.first < b.first; });
    return all;
}

void append_fields(std::string& out, const BoxerRow& row, std::uint64_t record_count) {
    for (const Column column : all_columns) {
        std::string label = column_name(column);
        // Pads the label so that values line up; a name of 14 characters or more would touch its
        // value or be cut.
        label.resize(14, ' ');
        out += label;
        append_value(out, row, column);
        if (column == Column::record) {
            out += " of ";
            append_number(out, record_count);
        }
        out += '\n';
    }
}

// 16 cells a line after the number of the first; * marks an editable cell, + a
// cell of a read-only field, and -- a cell the file does not hold.
void append_cells(std::string& out, const WorkingRecord& record, std::size_t bytes_in_file) {
    std::array<char, record_size> marks{};
    marks.fill(' ');
    for (const FieldCells& field : cells_of_fields(record))
        for (int c = field.first; c <= field.last; ++c) marks[static_cast<std::size_t>(c)] = '+';
    // Comes after the field marks so that * replaces + where an editable cell belongs to a field.
    for (const int c : editable_cells) marks[static_cast<std::size_t>(c)] = '*';

    out += "\ncells (* editable, + the other fields' cells";
    if (bytes_in_file < record.cells.size()) out += ", -- not in the file, read as 0";
    out += "):\n";
    for (int line = 0; line < record_size; line += cells_per_line) {
        // Room enough for both uses: a line number takes 4 characters and a cell 4, each with a
        // closing zero.
        char text[8];
        std::snprintf(text, sizeof text, "%3d ", line);
        out += text;
        for (int c = line; c < std::min(line + cells_per_line, record_size); ++c) {
            const auto at = static_cast<std::size_t>(c);
            // Cells from bytes_in_file on are not in the file, so they print as -- instead of the
            // 0 held in memory.
            if (at < bytes_in_file)
                std::snprintf(text, sizeof text, " %02x%c", record.cells[at], marks[at]);
            else
                std::snprintf(text, sizeof text, " --%c", marks[at]);
            out += text;
        }
        // An unmarked last cell leaves a blank at the line's end. The search stops at that cell's
        // digits or dashes, so earlier lines are untouched.
        out.erase(out.find_last_not_of(' ') + 1);
        out += '\n';
    }
    // Wrapped to fit 80 columns.
    std::string line = "fields by cell:";
    for (const FieldCells& field : cells_of_fields(record)) {
        std::string item = rule_of(field.field).name;
        item += ' ' + std::to_string(field.first);
        // A field in cells 3 to 5 gives "3..5", one in a single cell just its number.
        if (field.last != field.first) item += ".." + std::to_string(field.last);
        // The 2 stands for the comma and blank before the item: a line of 60 takes an item of 18,
        // reaching 80, while one of 19 starts a new line.
        if (line.size() + item.size() + 2 > 80) {
            out += line + ",\n";
            line = " ";
        } else if (line.back() != ':') {
            line += ',';
        }
        line += ' ' + item;
    }
    out += line + '\n';
    if (record.last_name_cell == 0) out += "no name: no cell after cell 2 holds 0\n";
}

}  // namespace

int run_show(const RosterChoice& roster, const RecordNumber& record_given, Format format,
             Streams streams) {
    RosterFile file;
    open_chosen_roster(file, roster, RosterAccess::read_only);
    // Must precede read_record, which does not itself test the number against the count.
    check_record_exists(file, record_given);
    const std::uint64_t record_number = record_given.value;
    const std::uint64_t count = records_in(file);
    WorkingRecord record;
    const std::size_t bytes = read_record(file, record_number, record);
    const BoxerRow row = row_of(record, record_number, bytes);

    OutputBuffer buffer{streams.out, "standard output", {}};
    if (format == Format::json) {
        nlohmann::ordered_json object = json_of_row(row);
        // Added last, so it follows the columns, as ordered_json keeps the order of insertion. All
        // the cells are given, including those an incomplete record lacks in the file.
        object["cells"] = record.cells;
        buffer.text = json_text(object) + "\n";
    } else {
        append_fields(buffer.text, row, count);
        append_cells(buffer.text, record, bytes);
    }
    flush_output(buffer);
    return 0;
}

}  // namespace lf
