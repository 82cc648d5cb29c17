// leatherfist-editor: the editor in a window, or else in the terminal it was
// started from. The command line only chooses how the editor is shown.

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "interaction/program_flow.hpp"
#include "presenters/fallback_presenter.hpp"
#include "presenters/terminal/terminal_presenter.hpp"
#include "presenters/window/window_presenter.hpp"

namespace {

int usage_error(const std::string& message) {
    std::cerr << "leatherfist-editor: " << message << " (see --help)\n";
    return 2;
}

// A run that a signal ended reports it as the shells do: 128 and the signal's number.
int exit_status_of(const lf::RunResult& result, const lf::TerminalPresenter& terminal) {
    if (result.ending == lf::Ending::interrupted) {
        if (const auto signal_number = terminal.ending_signal()) return 128 + *signal_number;
    }
    return result.exit_status;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Edits the boxers of the roster file BCDATA1.DAT in the current folder.\n"
        "It opens a window when a display is there, else it runs in this terminal (at least 80 x "
        "30).",
        "leatherfist-editor"};
    bool window_only = false;
    bool terminal_only = false;
    auto* window_flag = app.add_flag("--window", window_only, "only in a window");
    app.add_flag("--terminal", terminal_only, "only in this terminal")->excludes(window_flag);
    app.set_version_flag("--version", std::string("leatherfist-editor ") + LF_VERSION,
                         "print the version and end");
    app.allow_extras();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion&) {
        std::cout << "leatherfist-editor " << LF_VERSION << "\n";
        return 0;
    } catch (const CLI::ExcludesError&) {
        return usage_error("--window and --terminal cannot both be given");
    } catch (const CLI::ParseError& e) {
        return usage_error(e.what());
    }
    // The editor's job takes no arguments: anything left over is a mistake.
    if (!app.remaining().empty())
        return usage_error("unknown argument '" + app.remaining().front() + "'");

    lf::WindowPresenter window;
    lf::TerminalPresenter terminal;
    std::vector<lf::Presenter*> candidates;
    if (!terminal_only) candidates.push_back(&window);
    if (!window_only) candidates.push_back(&terminal);
    lf::FallbackPresenter presenter(candidates);
    return exit_status_of(lf::run_editor(presenter, "."), terminal);
}
