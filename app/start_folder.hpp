#pragma once
// Where an editor started without a folder opens: this folder when it holds a
// roster, else the game folder used last, else the one the user chooses.

#include <filesystem>
#include <optional>
#include <string>

#include "app/start_environment.hpp"

namespace lf {

enum class FolderSource { named, started_in, remembered, chosen };

struct GameFolder {
    std::filesystem::path folder;
    FolderSource source = FolderSource::named;
};

// --terminal asks for no folder: a chooser would need the desktop.
enum class ChooserUse { allowed, refused };

struct StartDecision {
    std::optional<GameFolder> game;
    // Without a game: the line for standard error (a cancel, a choice that is no game
    // folder), or else why no chooser could be asked, for the text screen.
    std::string notice;
    std::string no_chooser;
};

StartDecision decide_start_folder(const StartEnvironment& environment, ChooserUse use);

}  // namespace lf
