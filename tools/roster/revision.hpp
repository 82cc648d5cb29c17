#pragma once
// A record's revision: a short digest of the bytes the file holds of it, which the
// CSV and JSON rows carry, so that an import can tell that a record changed after
// its row was written. A letter comes first, so that no spreadsheet or pandas reads
// it as a number or a date.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "roster/boxer_record.hpp"

namespace lf {

inline constexpr const char* revision_column = "revision";

// "r" and 12 hex digits.
inline constexpr std::size_t revision_length = 13;
using RevisionText = std::array<char, revision_length>;

// The first `bytes_in_file` bytes of the record.
std::uint64_t revision_digest(const WorkingRecord& record, std::size_t bytes_in_file);
RevisionText revision_text(std::uint64_t digest);

// The revision a cell gives, blanks around it and either letter case allowed;
// nullopt when it is not one in the form the rows carry.
std::optional<RevisionText> revision_read(std::string_view text);

inline std::string_view view_of(const RevisionText& text) {
    return {text.data(), text.size()};
}

}  // namespace lf
