#pragma once
// What asking the user for the game's folder came to.

#include <filesystem>
#include <string>

namespace lf {

enum class ChooserOutcome {
    chosen,       // `chosen` is what the user picked: a folder, or a file in one
    cancelled,    // the user closed the chooser without a choice
    unavailable,  // this chooser could not be asked; `why` says why
};

struct ChooserAnswer {
    ChooserOutcome outcome = ChooserOutcome::unavailable;
    std::filesystem::path chosen;
    std::string why;
};

}  // namespace lf
