#pragma once
// The game's folder as the user names it: a folder, or the roster file in it.

#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace lf {

// The folder that `named` means: itself when it is a folder, else the folder of the
// roster file it names. A file is taken only when its folder's roster lookup opens
// that very file; anything else is an error that says which names are opened.
Result<std::filesystem::path> folder_named(const std::string& named);

// Whether the editor would find a roster in `folder` rather than create one. Two
// variants of the name count: the run then says which they are.
bool holds_roster(const std::filesystem::path& folder);

}  // namespace lf
