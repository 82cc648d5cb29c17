/*
 * Writes every record of a roster to a text sink as a table, CSV or JSON. write_rows and
 * write_list each wrap the sink in an OutputBuffer, the row functions append to its text as
 * for_each_row decodes one record after another, and flush_when_full runs after each row. A
 * closing flush_output sends what is still buffered. Both entry points share the CSV and JSON
 * path, but only run_list reaches the table.
 */
#include "tools/roster/list_command.hpp"

#include "tools/roster/csv_output.hpp"
#include "tools/roster/json_output.hpp"
#include "tools/roster/row_stream.hpp"
#include "tools/roster/table_output.hpp"
#include "tools/roster/text_output.hpp"

namespace lf {
namespace {

// The table reads the roster twice: once for the widest values, then for the rows.
void write_table(RosterFile& file, TableWidth width, OutputBuffer& buffer) {
    TableMeasure measure;
    for_each_row(file, [&](const BoxerRow& row) { measure_row(measure, row); });
    // Header, rows and end all take this one layout, so the measuring pass has to finish before
    // anything is appended.
    const TableLayout layout = table_layout(width, records_in(file), measure);
    append_table_header(buffer.text, layout);
    for_each_row(file, [&](const BoxerRow& row) {
        append_table_row(buffer.text, layout, row);
        flush_when_full(buffer);
    });
    append_table_end(buffer.text, layout);
}

void write_csv_or_json(RosterFile& file, Format format, OutputBuffer& buffer) {
    // Any format but json takes the CSV branch, so the table must be chosen before this call.
    if (format == Format::json) {
        JsonArray array;
        for_each_row(file, [&](const BoxerRow& row) {
            start_json_element(buffer.text, array);
            append_json_row(buffer.text, row);
            flush_when_full(buffer);
        });
        // With no records the array is still marked empty, and this writes "[]" whole instead of
        // only the closing bracket.
        append_json_end(buffer.text, array);
    } else {
        append_csv_header(buffer.text);
        for_each_row(file, [&](const BoxerRow& row) {
            append_csv_row(buffer.text, row);
            flush_when_full(buffer);
        });
    }
}

void write_list(RosterFile& file, Format format, TableWidth width, TextSink& out,
                const std::string& out_name) {
    OutputBuffer buffer{out, out_name, {}};
    if (format == Format::table) {
        write_table(file, width, buffer);
    } else {
        write_csv_or_json(file, format, buffer);
    }
    flush_output(buffer);
}

}  // namespace

void write_rows(RosterFile& file, Format format, TextSink& out, const std::string& out_name) {
    OutputBuffer buffer{out, out_name, {}};
    write_csv_or_json(file, format, buffer);
    flush_output(buffer);
}

int run_list(const RosterChoice& roster, Format format, TableWidth width, Streams streams) {
    RosterFile file;
    open_chosen_roster(file, roster, RosterAccess::read_only);
    write_list(file, format, width, streams.out, "standard output");
    return 0;
}

}  // namespace lf
