// The desktop entry's Exec line run as a desktop runs it: %f replaced by the file or
// folder opened with it, or dropped when there is none, the program found on PATH.
// Without either the editor makes nothing; with a folder or a roster file the
// running editor holds that very roster open (seen in /proc, on a private Xvfb).

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "editor_start_support.hpp"

namespace lf {
namespace {

using test::Display;
using test::StartScene;

// The Exec line's words with %f given `file`, or left out when it is empty.
std::vector<std::string> exec_line(const std::string& file) {
    std::ifstream entry(LF_SOURCE_DIR "/desktop/leatherfist-editor.desktop");
    std::string line;
    while (std::getline(entry, line) && line.rfind("Exec=", 0) != 0) {
    }
    EXPECT_EQ(line.rfind("Exec=", 0), 0u) << "no Exec line";
    // Quoting would need the desktop's own rules; the line has no need of it.
    EXPECT_EQ(line.find_first_of("\"'\\"), std::string::npos) << line;
    std::istringstream words(line.substr(5));
    std::vector<std::string> argv;
    for (std::string word; words >> word;) {
        if (word == "%f") {
            if (!file.empty()) argv.push_back(file);
        } else {
            argv.push_back(word);
        }
    }
    return argv;
}

class DesktopEntry : public ::testing::Test {
protected:
    DesktopEntry() {
        std::filesystem::create_symlink(LF_EDITOR_BINARY, scene.tools() / "leatherfist-editor");
    }
    // env(1) runs the Exec line in the scene, finding the editor on the scene's PATH.
    std::vector<std::string> command(const std::vector<std::string>& settings,
                                     const std::string& file) const {
        std::vector<std::string> argv{"/usr/bin/env",   "-C", scene.here().string(), "-u",
                                      "DISPLAY",        "-u", "WAYLAND_DISPLAY",     "-u",
                                      "XDG_CONFIG_HOME"};
        argv.insert(argv.end(), settings.begin(), settings.end());
        for (const std::string& word : exec_line(file)) argv.push_back(word);
        return argv;
    }

    StartScene scene;
};

TEST_F(DesktopEntry, StartedWithNothingItMakesNothing) {
    const auto home_before = test::contents_of(scene.home());
    const auto run = test::run_program(command(scene.environment(Display::none), ""));
    EXPECT_EQ(run.exit_status, 3) << run.err;
    EXPECT_NE(run.out.find("Start it with the game's folder"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(test::contents_of(scene.here()).empty());
    EXPECT_EQ(test::contents_of(scene.home()), home_before);
}

// The files a process holds open, by the paths they were opened under.
std::vector<std::filesystem::path> open_files(pid_t pid) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (std::filesystem::directory_iterator it(fds, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code unreadable;
        const std::filesystem::path target = std::filesystem::read_symlink(it->path(), unreadable);
        if (!unreadable) files.push_back(target);
    }
    return files;
}

struct OpenedWith {
    const char* name;
    std::string roster;  // in the game folder
    bool name_the_file;  // %f is the roster file, else its folder
};

class DesktopEntryInAWindow : public DesktopEntry,
                              public ::testing::WithParamInterface<OpenedWith> {};

TEST_P(DesktopEntryInAWindow, TheRunningEditorHoldsTheRosterOpened) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb (package xvfb)";
    const OpenedWith& c = GetParam();
    const std::filesystem::path roster = scene.game() / c.roster;
    test::write_bytes(roster, test::boxer_named("Desktop Boxer"));
    test::HelperProcess server({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24",
                                "-nolisten", "tcp", "-noreset"},
                               {}, STDOUT_FILENO);
    const std::string display = server.first_line();
    ASSERT_FALSE(display.empty()) << "Xvfb gave no display";
    std::vector<std::string> settings = scene.environment(Display::none);
    settings.erase(std::remove(settings.begin(), settings.end(), "SDL_VIDEODRIVER=dummy"),
                   settings.end());
    settings.push_back("DISPLAY=:" + display);

    const pid_t editor = ::fork();
    if (editor == 0) {
        const int nowhere = ::open("/dev/null", O_RDWR);
        ::dup2(nowhere, STDIN_FILENO);
        ::dup2(nowhere, STDOUT_FILENO);
        std::vector<std::string> argv =
            command(settings, c.name_the_file ? roster.string() : scene.game().string());
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    // However slow the machine, the editor opens its roster or ends; a minute is a hang.
    const auto wanted = std::filesystem::canonical(roster);
    bool held = false;
    int status = 0;
    for (int tries = 0; tries < 3000 && !held; ++tries) {
        for (const std::filesystem::path& file : open_files(editor)) held = held || file == wanted;
        if (!held && ::waitpid(editor, &status, WNOHANG) == editor) break;
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (held) {
        // Only the roster held is this test's; an editor slow to end is killed after a
        // while rather than holding up the run. Once in a few hundred runs on a loaded
        // machine, without -noreset, an editor lost its X connection and never ended.
        ::kill(editor, SIGTERM);
        bool ended = false;
        for (int tries = 0; tries < 500 && !ended; ++tries) {
            ended = ::waitpid(editor, &status, WNOHANG) == editor;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) {
            std::cerr << "the editor had not ended 10 s after SIGTERM: killed\n";
            ::kill(editor, SIGKILL);
            ::waitpid(editor, &status, 0);
        }
    }
    EXPECT_TRUE(held) << "the editor ended with " << status << " before opening " << wanted;
    EXPECT_TRUE(test::contents_of(scene.here()).empty());
    EXPECT_EQ(test::contents_of(scene.game()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(OpenedWith, DesktopEntryInAWindow,
                         ::testing::Values(OpenedWith{"TheFolder", "BCDATA1.DAT", false},
                                           OpenedWith{"TheRosterFile", "BCDATA1.DAT", true},
                                           OpenedWith{"ARosterInOtherCase", "bcdata1.dat", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace lf
