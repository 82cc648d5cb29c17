#pragma once
// Rows as JSON: an array with one object a line, the column names as keys, numbers
// as numbers, complete as a boolean, and last the row's revision as a string.

#include <nlohmann/json.hpp>
#include <string>

#include "tools/roster/columns.hpp"
#include "tools/roster/text_output.hpp"

namespace lf {

nlohmann::ordered_json json_value(const BoxerRow& row, Column column);
nlohmann::ordered_json json_of_row(const BoxerRow& row);
// The object of json_of_row and the revision, as compact text, formatted by hand:
// building a json value for each of a million rows takes ten times as long.
void append_json_row(std::string& out, const BoxerRow& row);
// Names are valid UTF-8 by construction; anything else would be replaced, not thrown.
std::string json_text(const nlohmann::ordered_json& value);

// "[", the elements one a line with commas between, "]".
struct JsonArray {
    bool empty = true;
};
void append_json_element(std::string& out, JsonArray& array, const nlohmann::ordered_json& value);
// Starts the next element, which the caller then appends.
void start_json_element(std::string& out, JsonArray& array);
void append_json_end(std::string& out, const JsonArray& array);

}  // namespace lf
