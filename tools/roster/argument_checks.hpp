#pragma once
// The checks of leatherfist-roster's arguments that CLI11 leaves to the program. Each
// gives the words of a usage error, so that nothing is opened for a bad argument.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "tools/roster/commands.hpp"

namespace lf {

// Digits of any length, from 1. A number past what a roster can hold is no usage
// error: the roster says it holds no such record, as for any number past its end.
Result<RecordNumber> record_number_of(std::string_view text);

// FIELD=VALUE arguments, each field at most once.
Result<std::vector<Assignment>> assignments_of(const std::vector<std::string>& texts);

// --format when given, else csv or json by the file's extension in any letter case.
// Standard input (-) has no extension to go by.
Result<Format> import_format(std::optional<Format> given, const std::filesystem::path& file);

// An argument that no command or option took: an unknown option, an unknown command
// (when `command` is empty, none was given), or one argument too many.
std::string leftover_error(const std::string& argument, std::string_view command);

}  // namespace lf
