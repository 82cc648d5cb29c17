// The rows of a CSV file as export writes it, read with libcsv: a header of column
// names, then one row a boxer. The file is fed to the parser up to one line-ending
// byte at a time, so that each row knows the line it starts on, while only one row
// is held. The parser may hold no more of a value than the longest one allowed, so
// that a file of one endless value costs no memory. A row without a quote that
// begins between rows is split by hand instead (plain_csv_row.hpp), into the very
// fields the parser would give. The browser's build, which imports a few thousand rows
// at most, leaves that out (LF_IMPORT_SPEED_PATHS=0) and reads every row with libcsv.

#include <csv.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tools/roster/import_numbers.hpp"
#include "tools/roster/import_rows.hpp"
#include "tools/roster/plain_csv_row.hpp"

#ifndef LF_IMPORT_SPEED_PATHS
#define LF_IMPORT_SPEED_PATHS 1
#endif

namespace lf {
namespace {

// Export writes 18 columns; a header far past that is no export's.
constexpr std::size_t header_limit = 64;

// libcsv's buffer for a value, refused past the longest value and one block more
// (it grows a block at a time, before each byte, even the one that ends a value).
constexpr std::size_t buffer_limit = value_limit + 128;

void* bounded_realloc(void* block, std::size_t size) {
    return size > buffer_limit ? nullptr : std::realloc(block, size);
}

struct CsvReading {
    explicit CsvReading(ImportCheck& into) : check(into) {}

    ImportCheck& check;
    std::vector<std::optional<std::size_t>> header;  // the header's slots, in its order
    bool header_read = false;
    bool header_fine = true;
    std::uint64_t line = 1;      // the line being fed
    std::uint64_t row_line = 1;  // where the row being parsed started
    bool row_begun = false;      // a byte other than a line end came since the last row
    std::size_t field = 0;       // fields of the row so far
    bool row_has_value = false;  // a field of the row holds more than blanks
    // The first field of the row with a value where the header names no column.
    std::optional<std::size_t> stray_field;
    std::size_t named_width = 0;  // the header up to its last named column
    std::vector<std::string> header_names;
    RowView row;
    // The parser's cells, which its next one writes over, kept to the row's end. Each
    // keeps its room from row to row.
    std::array<std::string, slot_count> kept;
    PlainRow plain;
};

// Whether a cell's bytes stay where they are until its row ends.
enum class CellBytes { stay, pass };

// The column of the field being read, for a problem with it.
std::string field_name(const CsvReading& reading) {
    if (!reading.header_read) return "header";
    const std::size_t index = reading.field;
    if (index < reading.header.size() && reading.header[index])
        return slot_name(*reading.header[index]);
    return "row";
}

void value_too_long(CsvReading& reading) {
    report_last_problem(reading.check, reading.row_line, field_name(reading), too_long_message());
}

// Texts are taken by value here, never by reference, which would keep them in memory
// to be read back whole: a stall at every cell.
bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

void take_header_field(CsvReading& reading, std::string_view text) {
    if (reading.header_names.size() == header_limit) {
        report_last_problem(reading.check, reading.row_line, "header",
                            "more than " + std::to_string(header_limit) +
                                " columns, where export writes " + std::to_string(slot_count) +
                                "; the rest of the file was not read");
        return;
    }
    reading.header_names.emplace_back(text);
}

void take_field(CsvReading& reading, const char* data, std::size_t size, CellBytes bytes) {
    if (reading.check.stopped) return;
    if (size > value_limit) return value_too_long(reading);
    const std::string_view text(data, data != nullptr ? size : 0);
    const std::size_t index = reading.field++;
    if (!reading.header_read) return take_header_field(reading, text);
    // Looked at only while the row has shown no value yet, or for a field no column has.
    if (!reading.row_has_value) reading.row_has_value = !blank(text);
    if (index >= reading.header.size() || !reading.header[index]) {
        if (!reading.stray_field && !blank(text)) reading.stray_field = index;
        return;
    }
    const std::size_t slot = *reading.header[index];
    ValueView& value = reading.row.values[slot];
    value.kind = ValueKind::csv_text;
    value.text = text;
    value.line = reading.row_line;
    if (bytes == CellBytes::stay) return;
    // clear and append: append takes a shorter way than assign, which allows for the
    // text being its own.
    std::string& kept = reading.kept[slot];
    kept.clear();
    kept.append(text);
    value.text = kept;
}

void add_field(void* data, std::size_t size, void* context) {
    take_field(*static_cast<CsvReading*>(context), static_cast<const char*>(data), size,
               CellBytes::pass);
}

void check_header(CsvReading& reading) {
    std::vector<bool> given(slot_count, false);
    for (const std::string& name : reading.header_names) {
        const std::optional<std::size_t> slot = slot_named(name);
        reading.header.push_back(slot);
        // A spreadsheet writes the empty columns after the table too; each must stay
        // empty, as no value can be told its column without a name.
        if (without_blanks(name).empty()) continue;
        reading.named_width = reading.header.size();
        if (!slot) {
            report_problem(reading.check, reading.row_line, name, unknown_column_message());
        } else if (given[*slot]) {
            report_problem(reading.check, reading.row_line, name, "is in the header twice");
        } else {
            given[*slot] = true;
            continue;
        }
        reading.header_fine = false;
    }
    if (!given[static_cast<std::size_t>(Column::record)]) {
        report_problem(reading.check, reading.row_line, "record",
                       "the header has no record column, which matches rows to boxers");
        reading.header_fine = false;
    }
}

void end_row(int, void* context) {
    auto& reading = *static_cast<CsvReading*>(context);
    reading.row_begun = false;
    if (reading.check.stopped) return;
    const std::size_t fields = reading.field;
    reading.field = 0;
    if (!reading.header_read) {
        reading.header_read = true;
        check_header(reading);
        // No row can be read by a header with a problem.
        if (!reading.header_fine) reading.check.stopped = true;
        return;
    }
    const std::optional<std::size_t> stray = reading.stray_field;
    const bool has_value = reading.row_has_value;
    reading.stray_field.reset();
    reading.row_has_value = false;
    // Rows of nothing but commas and blanks are what a spreadsheet leaves below a table.
    if (has_value) {
        // A spreadsheet writes its empty columns into the header too, so a row can be
        // short of them but not longer than the header.
        if (fields < reading.named_width || fields > reading.header.size()) {
            report_problem(reading.check, reading.row_line, "row",
                           "has " + std::to_string(fields) + " fields, the header " +
                               std::to_string(reading.header.size()));
        } else {
            if (stray)
                report_problem(reading.check, reading.row_line, "row",
                               "field " + std::to_string(*stray + 1) +
                                   " has a value, but the header gives its column no name");
            check_row(reading.check, reading.row);
        }
    }
    for (ValueView& value : reading.row.values) value.kind = ValueKind::absent;
}

// Spaces are part of a value, so that a name keeps its own; numbers are read without them.
int no_space(unsigned char) {
    return 0;
}

// What ends a row outside quotes, as libcsv's own test (CR or LF), which costs no call
// a byte. Between rows the parser passes over these bytes, so a row begins with the
// first byte after them.
bool is_line_end(unsigned char c) {
    return c == '\r' || c == '\n';
}

struct Parser {
    csv_parser state{};
    Parser() {
        csv_init(&state, CSV_STRICT | CSV_STRICT_FINI);
        csv_set_space_func(&state, no_space);
        csv_set_realloc_func(&state, bounded_realloc);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    ~Parser() { csv_free(&state); }
};

// Feeds bytes that hold no line end but maybe the last; false when the parser found
// the file malformed. A row can only end at that last byte, so a row that begins in
// them begins on the line being fed.
bool feed(Parser& parser, CsvReading& reading, std::string_view bytes) {
    if (!reading.row_begun) reading.row_line = reading.line;
    if (bytes.size() > 1 || !is_line_end(static_cast<unsigned char>(bytes.front())))
        reading.row_begun = true;
    const std::size_t size = bytes.size();
    if (csv_parse(&parser.state, bytes.data(), size, add_field, end_row, &reading) == size)
        return !reading.check.stopped;
    if (reading.check.stopped) return false;
    // The buffer refused to grow: a value past the limit.
    if (csv_error(&parser.state) == CSV_ENOMEM) {
        value_too_long(reading);
        return false;
    }
    report_problem(reading.check, reading.row_line, "row",
                   "not CSV as export writes it: a quote inside an unquoted value, or text "
                   "after a closing quote");
    return false;
}

// The cells of a row of the table as take_field takes them, when none can be too long.
void take_plain_cells(CsvReading& reading, std::string_view line) {
    const PlainRow& row = reading.plain;
    const std::size_t columns = reading.header.size();
    for (std::size_t i = 0, start = 0; i < row.fields; start = row.ends[i++] + 1) {
        const std::string_view text(line.data() + start, row.ends[i] - start);
        if (!reading.row_has_value) reading.row_has_value = !blank(text);
        if (i >= columns || !reading.header[i]) {
            if (!reading.stray_field && !blank(text)) reading.stray_field = i;
            continue;
        }
        ValueView& value = reading.row.values[*reading.header[i]];
        value.kind = ValueKind::csv_text;
        value.text = text;
        value.line = reading.row_line;
    }
    reading.field = row.fields;
}

// Takes a row without a quote that begins between rows, where the parser holds
// nothing of a row, giving its fields and its end as the parser would; false leaves
// it to the parser. `line` is the row without its line end. A value past the limit
// is told so by take_field, as the parser's would be.
bool take_plain_row(CsvReading& reading, std::string_view line) {
    PlainRow& row = reading.plain;
    if (reading.row_begun || !split_plain_row(line, row)) return false;
    reading.row_line = reading.line;
    // A line end alone is passed over, as the parser does between rows.
    if (row.fields == 0) return true;
    // A header, or a line that may hold a value past the limit, takes every check.
    if (!reading.header_read || line.size() > value_limit) {
        for (std::size_t i = 0, start = 0; i < row.fields; start = row.ends[i++] + 1)
            take_field(reading, line.data() + start, row.ends[i] - start, CellBytes::stay);
    } else {
        take_plain_cells(reading, line);
    }
    end_row(0, &reading);
    return true;
}

}  // namespace

void read_csv_rows(const std::filesystem::path& file, ImportCheck& check, CsvSplitting splitting) {
    ImportFile input(file);
    Parser parser;
    CsvReading reading(check);
    std::vector<char> buffer(1 << 16);
    bool at_start = true;
    // Each piece fed ends at a line end or the buffer's end, so a long line costs no memory.
    for (std::size_t got; (got = input.read_some(buffer.data(), buffer.size())) > 0;) {
        std::string_view rest(buffer.data(), got);
        // A spreadsheet may put a byte order mark first.
        if (at_start && rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
        at_start = false;
        // The next LF is looked for once and kept until passed, the CR before it each
        // line: two memchr calls, as find_first_of looks every byte up in the set of two.
        const char* next_lf = nullptr;
        while (!rest.empty()) {
            if (next_lf == nullptr || next_lf < rest.data()) {
                next_lf = static_cast<const char*>(std::memchr(rest.data(), '\n', rest.size()));
                if (next_lf == nullptr) next_lf = rest.data() + rest.size();
            }
            const auto before = static_cast<std::size_t>(next_lf - rest.data());
            const auto* cr = static_cast<const char*>(std::memchr(rest.data(), '\r', before));
            const std::size_t line_end =
                cr != nullptr ? static_cast<std::size_t>(cr - rest.data()) : before;
            const std::size_t end = std::min(line_end, rest.size() - 1);
            const bool by_hand =
                LF_IMPORT_SPEED_PATHS != 0 && splitting == CsvSplitting::plain_rows_by_hand &&
                line_end < rest.size() && take_plain_row(reading, rest.substr(0, line_end));
            if (check.stopped) return;
            if (!by_hand && !feed(parser, reading, rest.substr(0, end + 1))) return;
            if (rest[end] == '\n') ++reading.line;
            rest.remove_prefix(end + 1);
        }
    }
    if (csv_fini(&parser.state, add_field, end_row, &reading) != 0 && !check.stopped) {
        report_problem(check, reading.row_line, "row",
                       "a quoted value is not closed before the end of the file");
        return;
    }
    if (!reading.header_read && !check.stopped)
        report_problem(check, 1, "header", "the file is empty: it needs a header of column names");
}

}  // namespace lf
