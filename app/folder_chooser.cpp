/*
 * Tries the portal, then zenity, then kdialog, going on only while the answer is unavailable; a
 * cancel counts as an answer, so no second dialog follows it.
 */
#include "app/folder_chooser.hpp"

#include "app/dialog_chooser.hpp"
#include "app/portal_chooser.hpp"

namespace lf {

ChooserAnswer ask_for_game_folder(const StartEnvironment& environment) {
    ChooserAnswer answer = ask_portal(environment);
    std::string reasons = answer.why;
    for (const FolderDialog dialog : {FolderDialog::zenity, FolderDialog::kdialog}) {
        if (answer.outcome != ChooserOutcome::unavailable) return answer;
        answer = ask_dialog(environment, dialog);
        // The collected reasons replace `why` only when all three were unavailable.
        reasons += ", " + answer.why;
    }
    if (answer.outcome == ChooserOutcome::unavailable) answer.why = reasons;
    return answer;
}

}  // namespace lf
