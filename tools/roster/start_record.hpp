#pragma once
// Where an editor run begins, as --record N and --find NAME of the editor and the
// replay give it.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace lf {

// The record of --record N: digits, from 1 (a number past the roster's end shows
// its end); or the words of the usage error.
Result<std::uint64_t> start_record_number(std::string_view digits);

// The first record of the roster in `folder` whose name holds `part`, letter case
// aside; or the words of the error. The roster is read only and never created.
Result<std::uint64_t> start_record_named(const std::filesystem::path& folder,
                                         std::string_view part);

}  // namespace lf
