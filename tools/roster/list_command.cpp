#include "tools/roster/list_command.hpp"

#include <algorithm>

#include "tools/roster/csv_output.hpp"
#include "tools/roster/json_output.hpp"
#include "tools/roster/row_stream.hpp"
#include "tools/roster/table_output.hpp"
#include "tools/roster/text_output.hpp"

namespace lf {
namespace {

// The table reads the roster twice: once for the widest name, then for the rows.
void write_table(RosterFile& file, OutputBuffer& buffer) {
    std::size_t widest_name = 0;
    for_each_record(file, [&](const WorkingRecord& record, std::size_t, std::uint64_t) {
        widest_name = std::max(widest_name, display_width(name_text_of(record)));
    });
    const TableLayout layout = table_layout(records_in(file), widest_name);
    append_table_header(buffer.text, layout);
    for_each_row(file, [&](const BoxerRow& row) {
        append_table_row(buffer.text, layout, row);
        flush_when_full(buffer);
    });
}

}  // namespace

void write_rows(RosterFile& file, Format format, std::ostream& out, const std::string& out_name) {
    OutputBuffer buffer{out, out_name, {}};
    if (format == Format::table) {
        write_table(file, buffer);
    } else if (format == Format::json) {
        JsonArray array;
        for_each_row(file, [&](const BoxerRow& row) {
            start_json_element(buffer.text, array);
            append_json_row(buffer.text, row);
            flush_when_full(buffer);
        });
        append_json_end(buffer.text, array);
    } else {
        append_csv_header(buffer.text);
        for_each_row(file, [&](const BoxerRow& row) {
            append_csv_row(buffer.text, row);
            flush_when_full(buffer);
        });
    }
    flush_output(buffer);
}

int run_list(const RosterChoice& roster, Format format, Streams streams) {
    RosterFile file;
    open_chosen_roster(file, roster, RosterAccess::read_only);
    write_rows(file, format, streams.out, "standard output");
    return 0;
}

}  // namespace lf
