#include "tools/roster/json_output.hpp"

#include "tools/roster/revision.hpp"

namespace lf {

nlohmann::ordered_json json_value(const BoxerRow& row, Column column) {
    if (column == Column::name) return row.name;
    if (column == Column::complete) return row.complete;
    return number_in(row, column);
}

nlohmann::ordered_json json_of_row(const BoxerRow& row) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const Column column : all_columns) object[column_name(column)] = json_value(row, column);
    return object;
}

namespace {

// JSON's escapes for a string known to be valid UTF-8.
void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            constexpr std::string_view hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

void append_json_row(std::string& out, const BoxerRow& row) {
    char separator = '{';
    for (const Column column : all_columns) {
        out += separator;
        separator = ',';
        out += '"';
        out += column_name(column);
        out += "\":";
        if (column == Column::name)
            append_json_string(out, row.name);
        else
            append_value(out, row, column);
    }
    out += ",\"";
    out += revision_column;
    out += "\":\"";
    out += view_of(revision_text(row.digest));
    out += "\"}";
}

std::string json_text(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void start_json_element(std::string& out, JsonArray& array) {
    out += array.empty ? "[\n" : ",\n";
    array.empty = false;
}

void append_json_element(std::string& out, JsonArray& array, const nlohmann::ordered_json& value) {
    start_json_element(out, array);
    out += json_text(value);
}

void append_json_end(std::string& out, const JsonArray& array) {
    out += array.empty ? "[]\n" : "\n]\n";
}

}  // namespace lf
