#pragma once
// The game folder the editor used last, kept in the user's configuration folder
// (leatherfist-editor/last-folder) as its absolute path and a line end.

#include <filesystem>
#include <optional>

#include "app/start_environment.hpp"
#include "common/result.hpp"

namespace lf {

// The folder remembered, when one is and it is an absolute path.
std::optional<std::filesystem::path> remembered_folder(const StartEnvironment& environment);

// Remembers `folder`, all or nothing: the file is written whole beside its name and
// renamed over it. The configuration folder is made only now, when it is missing.
Result<> remember_folder(const StartEnvironment& environment, const std::filesystem::path& folder);

}  // namespace lf
