#include "tools/roster/csv_output.hpp"

#include <array>
#include <charconv>

#include "tools/roster/revision.hpp"
#include "tools/roster/text_output.hpp"

namespace lf {
namespace {

bool needs_quotes(std::string_view text) {
    return text.find_first_of(",\"\r\n") != std::string_view::npos ||
           (!text.empty() && (text.front() == ' ' || text.back() == ' '));
}

// At most twice the text's bytes (every one a doubled quote) and the two quotes.
std::size_t room_for_field(std::string_view text) {
    return 2 * text.size() + 2;
}

char* put_field(char* at, std::string_view text) {
    if (!needs_quotes(text)) return std::copy(text.begin(), text.end(), at);
    *at++ = '"';
    for (const char c : text) {
        if (c == '"') *at++ = '"';
        *at++ = c;
    }
    *at++ = '"';
    return at;
}

// A row is composed in a buffer on the stack and appended at once, as the export
// writes a million of them. A roster's name has up to 205 characters of up to 3
// UTF-8 bytes; the 16 numbers take up to 20 digits and a comma each, and the
// revision its own.
constexpr std::size_t room_for_numbers = 16 * 21 + 8 + revision_length + 1;
constexpr std::size_t room_on_stack =
    2 * (record_size - cell::name_start - 1) * 3 + 3 + room_for_numbers;

bool needs_formula_guard(std::string_view name) {
    const std::size_t first = name.find_first_not_of('\'');
    return first != std::string_view::npos &&
           std::string_view("=+-@\t\r").find(name[first]) != std::string_view::npos;
}

}  // namespace

std::string name_as_csv_guards_it(std::string_view name) {
    return needs_formula_guard(name) ? "'" + std::string(name) : std::string(name);
}

void append_csv_field(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out.resize(start + room_for_field(text));
    out.resize(static_cast<std::size_t>(put_field(out.data() + start, text) - out.data()));
}

void append_csv_line(std::string& out, std::span<const std::string_view> fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        append_csv_field(out, fields[i]);
    }
    out += csv_line_end;
}

void append_csv_header(std::string& out) {
    for (const Column column : all_columns) {
        if (column != Column::record) out += ',';
        out += column_name(column);
    }
    out += ',';
    out += revision_column;
    out += csv_line_end;
}

void append_csv_row(std::string& out, const BoxerRow& row) {
    std::array<char, room_on_stack> on_stack;
    std::string on_heap;  // for a name longer than any roster holds
    const bool guarded = needs_formula_guard(row.name);
    const std::size_t room = room_for_field(row.name) + (guarded ? 1 : 0) + room_for_numbers;
    if (room > on_stack.size()) on_heap.resize(room);
    char* const line = on_heap.empty() ? on_stack.data() : on_heap.data();

    char* at = put_number(line, row.record);
    *at++ = ',';
    if (guarded) {
        const std::string name = name_as_csv_guards_it(row.name);
        at = put_field(at, name);
    } else {
        at = put_field(at, row.name);
    }
    for (const FieldRule& rule : field_rules) {
        if (rule.field == Field::name) continue;
        *at++ = ',';
        at = put_number(at, row[rule.field]);
    }
    const std::string_view complete = row.complete ? ",true" : ",false";
    at = std::copy(complete.begin(), complete.end(), at);
    *at++ = ',';
    const RevisionText revision = revision_text(row.digest);
    at = std::copy(revision.begin(), revision.end(), at);
    at = std::copy(csv_line_end.begin(), csv_line_end.end(), at);
    out.append(line, at);
}

}  // namespace lf
