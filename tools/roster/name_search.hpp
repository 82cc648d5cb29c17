#pragma once
// Finding a boxer by part of the name, as the list shows names: code page 437 read
// as Unicode, with letter case ignored.

#include <cstdint>
#include <optional>
#include <string_view>

#include "roster/roster_file.hpp"

namespace lf {

// Whether the name text (UTF-8, as name_text_of gives it) holds `part`, letter case
// aside. An empty part is in every name.
bool name_contains(std::string_view name, std::string_view part);

// The number (from 1) of the first record of the open roster whose name holds
// `part`; none when no name does.
std::optional<std::uint64_t> first_record_named(RosterFile& file, std::string_view part);

}  // namespace lf
