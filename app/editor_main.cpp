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

    const auto window = lf::make_window_presenter();
    const auto terminal = lf::make_terminal_presenter();
    std::vector<lf::Presenter*> candidates;
    if (!terminal_only) candidates.push_back(window.get());
    if (!window_only) candidates.push_back(terminal.get());
    lf::FallbackPresenter presenter(candidates);
    const lf::RunResult result = lf::run_editor(presenter, ".");
    // The display is gone by now, so these lines stay on the user's terminal.
    for (const std::string& line : result.error_lines) std::cerr << line << "\n";
    std::cerr << std::flush;
    return lf::exit_status_of(result);
}
