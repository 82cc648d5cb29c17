// The editor in a pane of a real tmux: the pane's title as tmux keeps it, before,
// during and after a run on a read-only roster, whose note the title shows.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

using namespace std::chrono_literals;

std::optional<std::filesystem::path> find_tmux() {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / "tmux";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

bool wait_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// A tmux server of its own, on a scratch socket, run as nobody as the editor in it
// is: root ignores file modes, and a read-only roster must be one.
class TmuxServer {
public:
    TmuxServer(std::filesystem::path tmux, const test::ScratchFolder& folder)
        : tmux_(std::move(tmux)),
          socket_("lf-title-" + std::to_string(::getpid()) + "-" +
                  folder.path().filename().string()),
          config_(folder.path() / "tmux.conf") {
        // The pane is the whole 80 x 30 window, on the description tmux ships for itself.
        // tmux starts a pane's command through the default shell, which for nobody is
        // nologin where SHELL is not set (as under CI): name one that runs it.
        std::ofstream(config_) << "set -g status off\n"
                                  "set -g default-terminal tmux-256color\n"
                                  "set -g default-shell /bin/sh\n";
        started_ = run({"-f", config_.string(), "new-session", "-d", "-s", "lf", "-x", "80", "-y",
                        "30", "/bin/sh"})
                       .exit_status == 0;
    }
    ~TmuxServer() { run({"kill-server"}); }
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    bool started() const { return started_; }

    test::ProgramRun run(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {tmux_.string(), "-L", socket_});
        // Not the tmux these tests may themselves run in; a UTF-8 locale for the pane.
        return test::run_program(arguments, {"TMUX", "LC_ALL=C.UTF-8", "LANG=C.UTF-8"},
                                 test::RunAs::nobody);
    }
    std::string pane_title() const {
        std::string title = run({"display", "-p", "-t", "lf", "#{pane_title}"}).out;
        if (!title.empty() && title.back() == '\n') title.pop_back();
        return title;
    }
    bool pane_shows(const std::string& text) const {
        return run({"capture-pane", "-p", "-t", "lf"}).out.find(text) != std::string::npos;
    }
    void send_keys(std::vector<std::string> keys) const {
        keys.insert(keys.begin(), {"send-keys", "-t", "lf"});
        run(keys);
    }

private:
    std::filesystem::path tmux_;
    std::string socket_;
    std::filesystem::path config_;
    bool started_ = false;
};

struct TmuxEnding {
    const char* name;
    const char* shell_title;  // set by the shell before the run; null: tmux's own
    const char* key;          // ends the run, as send-keys names it
    int exit_status;
};

class TerminalTmuxTitle : public ::testing::TestWithParam<TmuxEnding> {};

TEST_P(TerminalTmuxTitle, ThePanesTitleIsTheShellsAgainAfterTheRun) {
    const TmuxEnding& c = GetParam();
    const std::optional<std::filesystem::path> tmux = find_tmux();
    if (!tmux) GTEST_SKIP() << "tmux is not installed";
    const test::ProgramForNobody editor(LF_EDITOR_BINARY);
    if (!editor.why_not().empty()) GTEST_SKIP() << editor.why_not();

    test::ScratchFolder folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    test::write_bytes(folder.roster(), test::join({test::make_record({.name = "Ada Quickfist"}, 1),
                                                   test::make_record({.name = "Bo Ironjaw"}, 2)}));
    std::filesystem::permissions(folder.roster(), std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
    const TmuxServer server(*tmux, folder);
    ASSERT_TRUE(server.started());
    if (c.shell_title != nullptr) {
        server.send_keys(
            {std::string("printf '\\033]0;%s\\007' '") + c.shell_title + "'", "Enter"});
        ASSERT_TRUE(wait_until([&] { return server.pane_title() == c.shell_title; }));
    }
    const std::string title_before = server.pane_title();

    server.send_keys(
        {editor.path().string() + " --terminal " + folder.path().string() + "; echo ended with $?",
         "Enter"});
    ASSERT_TRUE(wait_until([&] { return server.pane_shows("ESC>ape - Quit"); }));
    EXPECT_EQ(server.pane_title(), "Leatherfist Character Editor (read only)");
    server.send_keys({"n"});
    ASSERT_TRUE(wait_until([&] { return server.pane_shows("Bo Ironjaw"); }));
    server.send_keys({c.key});
    ASSERT_TRUE(wait_until(
        [&] { return server.pane_shows("ended with " + std::to_string(c.exit_status)); }));
    EXPECT_EQ(server.pane_title(), title_before);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalTmuxTitle,
                         ::testing::Values(TmuxEnding{"Farewell", "shell title", "Escape", 0},
                                           TmuxEnding{"CtrlC", "shell title", "C-c", 130},
                                           TmuxEnding{"TmuxsOwnTitle", nullptr, "Escape", 0}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace lf
