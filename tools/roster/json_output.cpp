#include "tools/roster/json_output.hpp"

#include <algorithm>
#include <array>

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

// JSON's escapes for a string known to be valid UTF-8; at most 6 bytes a byte.
char* put_json_string(char* at, std::string_view text) {
    *at++ = '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            *at++ = '\\';
            *at++ = c;
        } else if (byte < 0x20) {
            constexpr std::string_view hex = "0123456789abcdef";
            at = std::copy_n("\\u00", 4, at);
            *at++ = hex[byte >> 4];
            *at++ = hex[byte & 15];
        } else {
            *at++ = c;
        }
    }
    *at++ = '"';
    return at;
}

// Each column's key with the punctuation before it, as one piece of text.
constexpr std::size_t key_room = 24;
struct Key {
    std::array<char, key_room> text{};
    std::size_t length = 0;
};

constexpr std::array<Key, column_count + 1> keys_of_row = [] {
    std::array<Key, column_count + 1> keys{};
    const auto make = [](Key& key, char first, std::string_view name) {
        key.text[key.length++] = first;
        key.text[key.length++] = '"';
        for (const char c : name) key.text[key.length++] = c;
        key.text[key.length++] = '"';
        key.text[key.length++] = ':';
    };
    for (std::size_t i = 0; i < column_count; ++i)
        make(keys[i], i == 0 ? '{' : ',', column_name(static_cast<Column>(i)));
    make(keys[column_count], ',', revision_column);
    return keys;
}();

char* put_key(char* at, std::size_t slot) {
    const Key& key = keys_of_row[slot];
    return std::copy_n(key.text.data(), key.length, at);
}

// The row is composed in a buffer on the stack and appended at once, as the export
// writes a million of them: the keys, 16 numbers of up to 20 digits, the revision,
// and a name of up to 205 characters of up to 3 bytes, each escaped at most 6 bytes
// a byte.
constexpr std::size_t room_for_row_but_name = (column_count + 1) * key_room + 16 * 20 + 40;
constexpr std::size_t room_on_stack = room_for_row_but_name + 6 * 3 * record_size;

}  // namespace

void append_json_row(std::string& out, const BoxerRow& row) {
    std::array<char, room_on_stack> on_stack;
    std::string on_heap;  // for a name longer than any roster holds
    const std::size_t room = room_for_row_but_name + 6 * row.name.size();
    if (room > on_stack.size()) on_heap.resize(room);
    char* const start = on_heap.empty() ? on_stack.data() : on_heap.data();
    char* at = start;
    for (const Column column : all_columns) {
        at = put_key(at, static_cast<std::size_t>(column));
        if (column == Column::name) {
            at = put_json_string(at, row.name);
        } else if (column == Column::complete) {
            at = row.complete ? std::copy_n("true", 4, at) : std::copy_n("false", 5, at);
        } else {
            at = put_number(at, number_in(row, column));
        }
    }
    at = put_key(at, column_count);
    *at++ = '"';
    const RevisionText revision = revision_text(row.digest);
    at = std::copy(revision.begin(), revision.end(), at);
    *at++ = '"';
    *at++ = '}';
    out.append(start, at);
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
