/*
 * Turns raw words from the command line into checked values, or into the text of a usage error.
 * The functions share no state and open no file: a path is judged by its spelling alone. Each
 * stops at the first fault it meets, so a caller gets either one whole result or one message.
 */
#include "tools/roster/argument_checks.hpp"

#include <algorithm>
#include <limits>
#include <set>

namespace lf {
namespace {

// Only ASCII letters change, whatever the locale: 'C' (67) becomes 'c' (99), and every other byte
// stays as it is.
std::string lower_case(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

}  // namespace

Result<RecordNumber> record_number_of(std::string_view text) {
    // An empty text needs its own test, as all_of is true of no characters.
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
    if (!digits)
        return Error{"'" + std::string(text) +
                     "' is not a record number; records are numbered from 1"};
    // Leading zeros are dropped, so "007" keeps the digits "7". A text of zeros alone has nothing
    // left and is refused as record 0.
    const std::size_t first = text.find_first_not_of('0');
    if (first == std::string_view::npos)
        return Error{"there is no record 0: records are numbered from 1"};
    RecordNumber number{0, std::string(text.substr(first))};
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    for (const char c : number.digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, as the product could wrap round to a small, wrong record.
        // After 1844674407370955161 a digit 5 still fits and gives exactly the largest value; a 6
        // does not, and the value stays at the largest while the digits keep the whole number.
        if (number.value > (largest - digit) / 10) {
            number.value = largest;
            break;
        }
        number.value = number.value * 10 + digit;
    }
    return number;
}

Result<std::vector<Assignment>> assignments_of(const std::vector<std::string>& texts) {
    std::vector<Assignment> assignments;
    std::set<Column> given;
    for (const std::string& text : texts) {
        const Result<Assignment> parsed = parse_assignment(text);
        if (!parsed) return Error{parsed.error()};
        // Two values for one field leave the user's intent unclear; the last would win.
        if (!given.insert(parsed->column).second)
            return Error{std::string(column_name(parsed->column)) +
                         " is given twice; give each field once"};
        assignments.push_back(*parsed);
    }
    return assignments;
}

Result<Format> import_format(std::optional<Format> given, const std::filesystem::path& file) {
    // An explicit format wins before the name is looked at, which is what lets standard input
    // through.
    if (given) return *given;
    if (file == "-")
        return Error{
            "standard input (-) has no name to tell its format by: give --format csv "
            "or --format json"};
    // Only the last suffix counts: "a.csv.json" is json, and a file named just ".csv" has no
    // extension.
    const std::string extension = lower_case(file.extension().string());
    if (extension == ".csv") return Format::csv;
    if (extension == ".json") return Format::json;
    return Error{"cannot tell the format of '" + file.string() +
                 "' by its name: give --format csv or --format json"};
}

std::string leftover_error(const std::string& argument, std::string_view command) {
    const std::string after = command.empty() ? "" : " for " + std::string(command);
    // A lone "-" is not taken for an option. The value is cut off, so "--colour=red" is reported
    // as '--colour'.
    if (argument.size() > 1 && argument.front() == '-')
        return "unknown option '" + argument.substr(0, argument.find('=')) + "'" + after;
    if (command.empty()) return "unknown command '" + argument + "'";
    // Past the command, a word too many.
    return "unexpected argument '" + argument + "'" + after;
}

}  // namespace lf
