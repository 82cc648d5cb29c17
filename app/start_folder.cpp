/*
 * Tries the sources in turn, with the user asked last, and returns at the first that settles the
 * matter. Each return fills just one field of the decision: a game, a notice, or the reason no
 * chooser could be asked.
 */
#include "app/start_folder.hpp"

#include <iostream>

#include "app/folder_chooser.hpp"
#include "app/game_folder.hpp"
#include "app/remembered_folder.hpp"

namespace lf {

StartDecision decide_start_folder(const StartEnvironment& environment, ChooserUse use) {
    // A shell user in the game's folder starts there, as the original did.
    if (holds_roster(".")) return {GameFolder{".", FolderSource::started_in}, {}, {}};
    // A remembered folder that holds no roster any more is passed over without a message, and the
    // search goes on.
    if (const std::optional<std::filesystem::path> last = remembered_folder(environment);
        last && holds_roster(*last))
        return {GameFolder{*last, FolderSource::remembered}, {}, {}};
    if (use == ChooserUse::refused) return {{}, {}, "with --terminal none is asked"};
    if (!display_named(environment)) return {{}, {}, "no display is there to show one on"};

    const ChooserAnswer answer = ask_for_game_folder(environment);
    switch (answer.outcome) {
        case ChooserOutcome::cancelled:
            return {{}, "no game folder was chosen; nothing was opened", {}};
        case ChooserOutcome::unavailable:
            if (environment.debug)
                std::cerr << "leatherfist-editor: choosers: " << answer.why << "\n";
            return {{}, {}, "no desktop portal, zenity or kdialog answered"};
        case ChooserOutcome::chosen:
            break;
    }
    // The error is joined on after "the chosen ", so its text has to read on from there.
    const Result<std::filesystem::path> chosen = folder_named(answer.chosen.string());
    if (!chosen) return {{}, "the chosen " + chosen.error() + "; nothing was opened", {}};
    return {GameFolder{*chosen, FolderSource::chosen}, {}, {}};
}

}  // namespace lf
