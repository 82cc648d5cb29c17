#include "tools/roster/csv_output.hpp"

#include <charconv>

#include "tools/roster/text_output.hpp"

namespace lf {
namespace {

bool needs_quotes(std::string_view text) {
    return text.find_first_of(",\"\r\n") != std::string_view::npos ||
           (!text.empty() && (text.front() == ' ' || text.back() == ' '));
}

// A row is composed in a buffer on the stack and appended at once: the export
// writes a million of them. Its bound: a name of up to 205 characters of up to 3
// UTF-8 bytes each (a doubled quote takes 2), its quotes, and 16 numbers and commas.
constexpr std::size_t longest_name = (record_size - cell::name_start - 1) * 3 + 2;
constexpr std::size_t longest_row = longest_name + 16 * 21 + csv_line_end.size();

char* put_name(char* at, std::string_view name) {
    if (!needs_quotes(name)) return std::copy(name.begin(), name.end(), at);
    *at++ = '"';
    for (const char c : name) {
        if (c == '"') *at++ = '"';
        *at++ = c;
    }
    *at++ = '"';
    return at;
}

// Most values are one byte, so those skip the general conversion.
char* put_number(char* at, std::uint64_t value) {
    if (value >= 1000) return std::to_chars(at, at + 20, value).ptr;
    if (value >= 100) *at++ = static_cast<char>('0' + value / 100);
    if (value >= 10) *at++ = static_cast<char>('0' + value / 10 % 10);
    *at++ = static_cast<char>('0' + value % 10);
    return at;
}

}  // namespace

void append_csv_field(std::string& out, std::string_view text) {
    if (!needs_quotes(text)) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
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
    out += csv_line_end;
}

void append_csv_row(std::string& out, const BoxerRow& row) {
    if (row.name.size() + 2 > longest_name) {  // not from a roster: no bound to rely on
        for (const Column column : all_columns) {
            if (column != Column::record) out += ',';
            if (column == Column::name)
                append_csv_field(out, row.name);
            else
                append_value(out, row, column);
        }
        out += csv_line_end;
        return;
    }
    char line[longest_row];
    char* at = put_number(line, row.record);
    *at++ = ',';
    at = put_name(at, row.name);
    for (const int value : {row.height, row.weight}) {
        *at++ = ',';
        at = put_number(at, static_cast<std::uint64_t>(value));
    }
    for (const int value : row.fields) {
        *at++ = ',';
        at = put_number(at, static_cast<std::uint64_t>(value));
    }
    *at++ = ',';
    at = put_number(at, row.money);
    const std::string_view complete = row.complete ? ",true" : ",false";
    at = std::copy(complete.begin(), complete.end(), at);
    at = std::copy(csv_line_end.begin(), csv_line_end.end(), at);
    out.append(line, at);
}

}  // namespace lf
