// diff: the roster (old) against another roster file (new), read in step record by
// record: a record only in the other file is added, one only in the roster is
// missing, and every field that differs is listed with both values.

#include <algorithm>
#include <string>

#include "tools/roster/csv_output.hpp"
#include "tools/roster/json_output.hpp"
#include "tools/roster/row_stream.hpp"
#include "tools/roster/text_output.hpp"

namespace lf {
namespace {

enum class Change { changed, added, missing };

const char* change_name(Change change) {
    switch (change) {
        case Change::added:
            return "added";
        case Change::missing:
            return "missing";
        default:
            return "changed";
    }
}

// The state that the reports of one diff share. run_diff fills it by position, so a new member or
// another order of them must be matched there.
struct DiffOutput {
    Format format;
    OutputBuffer buffer;
    JsonArray array;
    std::size_t record_width = 0;  // for the table
    bool found = false;
};

constexpr std::size_t field_width = 12;  // "disqualified"

// JSON gets nothing here, as its array is written with the elements. The table's header uses the
// same widths and gaps as the lines of report(), so record_width has to be set before this is
// called.
void append_header(DiffOutput& output) {
    if (output.format == Format::csv) {
        append_csv_line(output.buffer.text, std::array<std::string_view, 6>{
                                                "record", "name", "change", "field", "old", "new"});
    } else if (output.format == Format::table) {
        append_padded(output.buffer.text, "record", output.record_width, Align::right);
        output.buffer.text += "  ";
        append_padded(output.buffer.text, "field", field_width, Align::left);
        output.buffer.text += "  old -> new\n";
    }
}

// One difference. `row` is the record's row in the roster, or in the other file
// when it was added; `field` and `other` only for a changed field.
void report(DiffOutput& output, Change change, const BoxerRow& row, Column field = Column::record,
            const BoxerRow* other = nullptr) {
    // This is what run_diff turns into its exit status, so every difference has to come through
    // here.
    output.found = true;
    std::string& out = output.buffer.text;
    const bool changed = change == Change::changed;
    if (output.format == Format::json) {
        nlohmann::ordered_json object{
            {"record", row.record}, {"name", row.name}, {"change", change_name(change)}};
        // `other` is read only for a changed field, here and in the two other formats; a caller
        // that reports Change::changed has to pass it.
        if (changed) {
            object["field"] = column_name(field);
            object["old"] = json_value(row, field);
            object["new"] = json_value(*other, field);
        }
        append_json_element(out, output.array, object);
    } else if (output.format == Format::csv) {
        const std::string record = value_text(row, Column::record);
        // An added or missing record leaves field, old and new empty rather than out, so that
        // every line has the six fields of the header.
        const std::string old_value = changed ? value_text(row, field) : "";
        const std::string new_value = changed ? value_text(*other, field) : "";
        append_csv_line(out, std::array<std::string_view, 6>{record, row.name, change_name(change),
                                                             changed ? column_name(field) : "",
                                                             old_value, new_value});
    } else {
        append_padded(out, value_text(row, Column::record), output.record_width, Align::right);
        out += "  ";
        // One column serves two purposes: it holds the field's name for a changed field and
        // otherwise the word added or missing. With a record_width of 6, record 7 whose wins went
        // from 3 to 4 has its 7 in the sixth place, "wins" filled up to 12 and then "3 -> 4".
        append_padded(out, changed ? column_name(field) : change_name(change), field_width,
                      Align::left);
        out += "  ";
        if (changed) {
            out += value_text(row, field) + " -> " + value_text(*other, field);
        } else {
            out += row.name;
        }
        // An added or missing record with an empty name would otherwise end in the padding of the
        // column before. The search stops at that column's word at the latest, so earlier lines
        // are not touched.
        out.erase(out.find_last_not_of(' ') + 1);
        out += '\n';
    }
    flush_when_full(output.buffer);
}

// Compares what the rows show and not the cells they were read from, so records whose bytes differ
// are alike as long as each column reads the same.
bool same_value(const BoxerRow& a, const BoxerRow& b, Column column) {
    return column == Column::name ? a.name == b.name : number_in(a, column) == number_in(b, column);
}

}  // namespace

// Returns 1 when there was a difference and 0 when there was none.
int run_diff(const RosterChoice& roster, const std::filesystem::path& other, Format format,
             Streams streams) {
    RosterFile old_file;
    open_chosen_roster(old_file, roster, RosterAccess::read_only);
    RosterFile new_file;
    open_chosen_roster(new_file, RosterChoice{.folder = ".", .file = other},
                       RosterAccess::read_only);
    const std::uint64_t old_count = records_in(old_file);
    const std::uint64_t new_count = records_in(new_file);
    // The longer file sets the end, so that its tail is reported too: with 3 old and 5 new
    // records, 1 to 3 are compared and 4 and 5 are added.
    const std::uint64_t count = std::max(old_count, new_count);

    DiffOutput output{format, {streams.out, "standard output", {}}, {}, 0, false};
    // At least the 6 characters of "record", or more when the highest number needs them: 1000000
    // makes it 7.
    output.record_width = std::max<std::size_t>(std::to_string(count).size(), 6);
    append_header(output);
    // One for each file, as the old and the new row of a record are in use at the same time.
    WorkingRecord old_record;
    WorkingRecord new_record;
    for (std::uint64_t number = 1; number <= count; ++number) {
        // A number past one file's end is within the other's, as the loop stops at the larger
        // count. Each of these two cases therefore reads only the file that has the record.
        if (number > new_count) {
            const std::size_t bytes = read_record(old_file, number, old_record);
            report(output, Change::missing, row_of(old_record, number, bytes));
            continue;
        }
        const std::size_t new_bytes = read_record(new_file, number, new_record);
        const BoxerRow new_row = row_of(new_record, number, new_bytes);
        if (number > old_count) {
            report(output, Change::added, new_row);
            continue;
        }
        const std::size_t old_bytes = read_record(old_file, number, old_record);
        const BoxerRow old_row = row_of(old_record, number, old_bytes);
        // Each differing column is a report of its own. The record column is left out, as both
        // rows were given the same number.
        for (const Column column : all_columns)
            if (column != Column::record && !same_value(old_row, new_row, column))
                report(output, Change::changed, old_row, column, &new_row);
    }
    // Also needed when nothing differed, since no element has been written then and the output
    // still has to be an array.
    if (format == Format::json) append_json_end(output.buffer.text, output.array);
    flush_output(output.buffer);
    return output.found ? 1 : 0;
}

}  // namespace lf
