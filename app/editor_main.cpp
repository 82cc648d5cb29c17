// leatherfist-editor: the editor in a window, or else in the terminal it was
// started from. The command line chooses how it is shown and the game's folder.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/game_folder.hpp"
#include "app/remembered_folder.hpp"
#include "app/start_environment.hpp"
#include "app/start_folder.hpp"
#include "app/start_hint.hpp"
#include "interaction/program_flow.hpp"
#include "presenters/fallback_presenter.hpp"
#include "presenters/terminal/terminal_presenter.hpp"
#include "presenters/window/window_presenter.hpp"
#include "tools/roster/start_record.hpp"

namespace {

// Once a folder is chosen, or none could be.
constexpr int no_game_folder_status = 3;

// Returns the status instead of exiting, so that main can end with it in one statement.
int usage_error(const std::string& message) {
    std::cerr << "leatherfist-editor: " << message << " (see --help)\n";
    return 2;
}

// A usage error that --help cannot mend: a name that no boxer of the roster has.
int usage_line(const std::string& message) {
    std::cerr << "leatherfist-editor: " << message << "\n";
    return 2;
}

// What the one-line option descriptions leave out: which folder is opened, where
// the roster is looked for, the keys of the original, and the exit statuses.
constexpr const char* help_footer = R"(Game folder:
  DIR, or the folder of the roster file named. Without either: this folder when
  it holds a roster; else the game folder used last, when it still holds one
  (remembered in $XDG_CONFIG_HOME/leatherfist-editor/last-folder); else the one
  chosen in the desktop's chooser (its portal, or zenity or kdialog), never
  with --terminal. Where none can be asked, the text screen says how to start
  with a folder. A folder named, chosen or started in is remembered once its
  roster was opened. Nothing is created where no folder was named or chosen.

Roster:
  DIR/BCDATA1.DAT; when it is missing, the one file in DIR whose name is
  BCDATA1.DAT in other letter case (bcdata1.dat, as a DOS archive often
  unpacks). With neither, an empty BCDATA1.DAT is created. Two or more such
  variants and no BCDATA1.DAT end the run in the error trap, naming them.
  A roster file named must be the one that this lookup opens in its folder.

Keys:
  At the menu:     N  next boxer    E  edit the boxer shown    ESC  quit
  In a field:      Enter takes the number, Backspace deletes before the cursor,
                   Left and Right arrows move, Home and End go to the ends,
                   Ins switches insert and overwrite, Del deletes at the cursor,
                   ESC clears the field
  At the questions: Y maxes out the money (any other key keeps it);
                   N does not save (any other key saves)
  In the window:   F11 or Alt+Enter switches fullscreen on and off

Exit status:
  0                 after a farewell, or ESC while the terminal is too small
  1                 after the error trap (its message and cause are repeated on
                    standard error), or with neither a display nor a terminal
  2                 a bad argument, or a --find NAME in no boxer's name; nothing
                    is created or written
  3                 no game folder: the chooser was cancelled, or gave no folder,
                    or none could be asked; nothing is opened or created
  130               after Ctrl+C
  128 + the signal  after SIGTERM or SIGHUP in the terminal, or after a signal
                    (SIGINT, SIGTERM, SIGHUP, SIGQUIT) held while a save completed)";

std::string version_text() {
    return std::string("leatherfist-editor ") + LF_VERSION +
           "\nThe page itself shows the original's own version line, \"Version 3.0\", on row "
           "3.\n";
}

// Remembers a folder whose roster was opened; a folder that cannot be remembered
// costs the run nothing but a line.
void remember_opened(const lf::StartEnvironment& environment, const lf::GameFolder& game,
                     const lf::RunResult& result) {
    // A folder that came from the memory needs no second writing. holds_roster is asked last
    // because it looks at the disk, and it sees the folder as the run left it.
    if (game.source == lf::FolderSource::remembered || result.ending == lf::Ending::error_trap ||
        !lf::holds_roster(game.folder))
        return;
    std::error_code error;
    // The folder may be relative, such as ".", but remembered_folder accepts absolute paths only.
    // canonical also resolves symbolic links, and fails when the folder is gone.
    const std::filesystem::path absolute = std::filesystem::canonical(game.folder, error);
    // A failure of canonical is put into the same Result as one of remember_folder, so a single
    // message below serves both.
    const lf::Result<> kept = error ? lf::Result<>(lf::Error{error.message()})
                                    : lf::remember_folder(environment, absolute);
    if (!kept)
        std::cerr << "leatherfist-editor: the game folder is not remembered: " << kept.error()
                  << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Edits the boxers of the roster file BCDATA1.DAT in DIR, the game's folder.\n"
        "It opens a window when a display is there, else it runs in this terminal (at least 80 x "
        "30).",
        "leatherfist-editor"};
    bool window_only = false;
    bool terminal_only = false;
    // These three stay empty unless given, which is how the checks below tell an option left out
    // from one with an empty value.
    std::optional<std::string> named;
    std::optional<std::string> record;
    std::optional<std::string> find;
    app.set_help_flag("-h,--help", "print this help and end");
    // Checked after parsing rather than as CLI11 exclusions, which crowd the help.
    app.add_flag("--window", window_only, "show it only in a window");
    app.add_flag("--terminal", terminal_only, "show it only in this terminal");
    app.set_version_flag("--version", version_text(), "print the version and end");
    // Taken as text, so that start_record_number judges the number and words the error, not CLI11.
    app.add_option("--record", record, "begin at boxer N (from 1), as N - 1 presses of N would")
        ->type_name("N");
    app.add_option("--find", find, "begin at the first boxer whose name holds NAME, in any case")
        ->type_name("NAME");
    app.add_option("DIR", named, "the game's folder, or its roster file (default: see Game folder)")
        ->type_name("");
    app.get_formatter()->column_width(20);
    app.footer(help_footer);
    // Surplus arguments then no longer fail the parse but collect in app.remaining(), which is
    // checked below with a message of the editor's own.
    app.allow_extras();
    try {
        // CLI11 reports --help and --version by throwing, and both exceptions derive from
        // ParseError. Their handlers must come before the general one, or asking for help would
        // end as a usage error with status 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion&) {
        std::cout << version_text();
        return 0;
    } catch (const CLI::ParseError& e) {
        return usage_error(e.what());
    }
    // This check also guarantees that the list of candidates further down gets at least one
    // presenter.
    if (window_only && terminal_only)
        return usage_error("--window and --terminal cannot both be given");
    // Both options set first_record, so only one of them may be given.
    if (record && find) return usage_error("--record and --find cannot both be given");
    // Counted from 1: without --record or --find the run begins at the first boxer.
    std::uint64_t first_record = 1;
    if (record) {
        const lf::Result<std::uint64_t> number = lf::start_record_number(*record);
        if (!number) return usage_error(number.error());
        first_record = *number;
    }
    // One folder at most: anything left over is a mistake.
    if (!app.remaining().empty())
        return usage_error("unknown argument '" + app.remaining().front() + "'");
    const lf::StartEnvironment environment = lf::read_start_environment();
    std::optional<lf::GameFolder> game;
    // A bad DIR ends the run here, before a presenter is made or a chooser asked. The source is
    // kept with the folder because remember_opened decides by it.
    if (named) {
        const lf::Result<std::filesystem::path> folder = lf::folder_named(*named);
        if (!folder) return usage_error(folder.error());
        game = lf::GameFolder{*folder, lf::FolderSource::named};
    }

    // These two own the presenters, while `candidates` holds plain pointers to them. They must be
    // declared before `presenter`, so that they are destroyed after it.
    const auto window = lf::make_window_presenter();
    const auto terminal = lf::make_terminal_presenter();
    std::vector<lf::Presenter*> candidates;
    // The window goes in first and the terminal second. With --terminal the list holds the
    // terminal alone, with --window the window alone.
    if (!terminal_only) candidates.push_back(window.get());
    if (!window_only) candidates.push_back(terminal.get());
    lf::FallbackPresenter presenter(candidates);
    // Reached without DIR only. --terminal refuses the chooser, since that would open a window on
    // the desktop.
    if (!game) {
        const lf::StartDecision decision = lf::decide_start_folder(
            environment, terminal_only ? lf::ChooserUse::refused : lf::ChooserUse::allowed);
        // A notice ends the run with a line on standard error. Without a notice and without a
        // folder, the hint is shown through the presenter instead, with the reasons why no chooser
        // could be asked. Both ways end with status 3, before run_editor is reached.
        if (!decision.notice.empty()) {
            std::cerr << "leatherfist-editor: " << decision.notice << "\n";
            return no_game_folder_status;
        }
        if (!decision.game) {
            lf::show_start_hint(presenter, decision.no_chooser);
            return no_game_folder_status;
        }
        // From here on `game` is set, by DIR or by the decision, and the code below dereferences
        // it without asking again.
        game = decision.game;
    }
    // The name is searched in the roster of the folder, so this has to wait until the folder is
    // settled. It still comes before run_editor, so a name not found ends with status 2 without
    // the editor being shown.
    if (find) {
        const lf::Result<std::uint64_t> found = lf::start_record_named(game->folder, *find);
        if (!found) return usage_line(found.error());
        first_record = *found;
    }
    const lf::RunResult result = lf::run_editor(presenter, game->folder, first_record);
    // The display is gone by now, so these lines stay on the user's terminal.
    for (const std::string& line : result.error_lines)
        std::cerr << "leatherfist-editor: " << line << "\n";
    std::cerr << std::flush;
    // Done after the run, because whether to remember depends on how it ended. A failure here
    // prints a line but leaves the exit status as the run determined it.
    remember_opened(environment, *game, result);
    return lf::exit_status_of(result);
}
