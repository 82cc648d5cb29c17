#include "tools/roster/name_search.hpp"

#include <algorithm>
#include <vector>

#include "screen/utf8.hpp"
#include "tools/roster/columns.hpp"
#include "tools/roster/row_stream.hpp"

namespace lf {
namespace {

// The letters of code page 437 that have both cases in Unicode: A to Z and the
// accented Latin capitals of U+00C0 to U+00DE, whose small letters are 32 further.
char32_t small_letter(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    return c;
}

std::vector<char32_t> folded(std::string_view utf8) {
    std::vector<char32_t> letters = code_points_of(utf8);
    std::transform(letters.begin(), letters.end(), letters.begin(), small_letter);
    return letters;
}

}  // namespace

bool name_contains(std::string_view name, std::string_view part) {
    const std::vector<char32_t> whole = folded(name);
    const std::vector<char32_t> sought = folded(part);
    return std::search(whole.begin(), whole.end(), sought.begin(), sought.end()) != whole.end();
}

std::optional<std::uint64_t> first_record_named(RosterFile& file, std::string_view part) {
    const std::uint64_t count = records_in(file);
    WorkingRecord record;
    for (std::uint64_t number = 1; number <= count; ++number) {
        read_record(file, number, record);
        if (name_contains(name_text_of(record), part)) return number;
    }
    return std::nullopt;
}

}  // namespace lf
