// SDL is loaded only when a window is to be opened: not for --version, not for a run
// in the terminal where no display is named; where one is named the editor opens SDL
// to try it, and falls back to the terminal when the display cannot be reached, or
// when SDL cannot be loaded at all.

#include <fstream>

#include "editor_start_support.hpp"

namespace lf {
namespace {

using test::Display;

bool maps_library(pid_t pid, const std::string& name) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(name) != std::string::npos) return true;
    return false;
}

// The libraries the dynamic loader reports loading (LD_DEBUG=files) in one run.
std::string loader_report(const std::vector<std::string>& arguments) {
    test::ScratchFolder logs;
    const std::filesystem::path log = logs.path() / "loader";
    std::vector<std::string> argv{LF_EDITOR_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto run = test::run_program(argv, {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + log.string()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::string report;
    for (const auto& entry : std::filesystem::directory_iterator(logs.path()))
        report += test::text_of(entry.path());
    return report;
}

class EditorAnswers : public ::testing::TestWithParam<const char*> {};

TEST_P(EditorAnswers, LoadNoSdl) {
    const std::string report = loader_report({GetParam()});
    // The report names the C++ library, so the loader was heard at all.
    EXPECT_NE(report.find("libstdc++"), std::string::npos) << report;
    EXPECT_EQ(report.find("libSDL2"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(EditorStartLibraries, EditorAnswers,
                         ::testing::Values("--version", "--help"),
                         [](const ::testing::TestParamInfo<const char*>& option) {
                             return std::string(option.param + 2);
                         });

TEST(EditorStartLibraries, TerminalRunWithoutDisplayMapsNoSdl) {
    test::StartScene scene;
    test::write_bytes(scene.game() / "BCDATA1.DAT", test::boxer_named("Terminal Boxer"));
    std::vector<std::string> settings = scene.environment(Display::none);
    // Without SDL_VIDEODRIVER either, nothing names a display the window could use.
    std::erase(settings, "SDL_VIDEODRIVER=dummy");
    settings.insert(settings.begin(), {"-u", "SDL_VIDEODRIVER"});
    test::ScenePty pty(scene, settings, {scene.game().string()});
    ASSERT_TRUE(pty.shows("Terminal Boxer"));
    EXPECT_TRUE(maps_library(pty.editor().pid(), "libtinfo"));
    EXPECT_FALSE(maps_library(pty.editor().pid(), "libSDL2"));
    pty.editor().type("\x1b");
    EXPECT_EQ(pty.editor().wait_exit(), 0) << pty.editor().error_output();
}

TEST(EditorStartLibraries, NamedDisplayOpensSdlAndFallsBackToTheTerminal) {
    test::StartScene scene;
    test::write_bytes(scene.game() / "BCDATA1.DAT", test::boxer_named("Fallback Boxer"));
    test::ScenePty pty(scene, scene.environment(Display::named), {scene.game().string()});
    ASSERT_TRUE(pty.shows("Fallback Boxer"));
    EXPECT_TRUE(maps_library(pty.editor().pid(), "libSDL2"));
    pty.editor().type("\x1b");
    EXPECT_EQ(pty.editor().wait_exit(), 0) << pty.editor().error_output();
}

// A libSDL2 that cannot be loaded: an empty file found first on the library path.
std::vector<std::string> without_sdl(const test::StartScene& scene) {
    const std::filesystem::path fake = scene.tools() / "libSDL2-2.0.so.0";
    std::ofstream{fake};
    std::vector<std::string> settings = scene.environment(Display::named);
    settings.push_back("LD_LIBRARY_PATH=" + scene.tools().string());
    return settings;
}

TEST(EditorStartLibraries, WithoutSdlTheWindowSaysSoInOneLine) {
    test::StartScene scene;
    test::write_bytes(scene.game() / "BCDATA1.DAT", test::boxer_named("Window Boxer"));
    const auto run = scene.run_plain(without_sdl(scene), {"--window", scene.game().string()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err.rfind("leatherfist-editor: no display could be opened: cannot load "
                            "libSDL2-2.0.so.0: ",
                            0),
              0u)
        << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

TEST(EditorStartLibraries, WithoutSdlTheEditorRunsInTheTerminal) {
    test::StartScene scene;
    test::write_bytes(scene.game() / "BCDATA1.DAT", test::boxer_named("Terminal Boxer"));
    test::ScenePty pty(scene, without_sdl(scene), {scene.game().string()});
    ASSERT_TRUE(pty.shows("Terminal Boxer"));
    pty.editor().type("\x1b");
    EXPECT_EQ(pty.editor().wait_exit(), 0) << pty.editor().error_output();
}

}  // namespace
}  // namespace lf
