// The editor where nothing can show its page: the monitor message, status 1, and
// the roster never opened; every line on standard error under the program's name;
// and with no folder to open, the text of how to start with one, and nothing made.

#include "editor_start_support.hpp"
#include "test_support.hpp"

namespace lf {
namespace {

std::vector<std::string> error_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "a line without its end: " << text;
    return lines;
}

TEST(EditorWithoutDisplay, SaysItNeedsAMonitorAndLeavesTheFolderAlone) {
    test::ScratchFolder folder;
    const std::string command =
        "cd '" + folder.path().string() + "' && exec " LF_EDITOR_BINARY " .";
    const auto run = test::run_program(
        {"/bin/sh", "-c", command}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TERM=dumb"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out,
              "This editor only works on a VGA monitor.\nGet one before running this again.\n");
    const std::vector<std::string> lines = error_lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("leatherfist-editor: no display could be opened: ", 0), 0u) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder.roster()));
}

// Not even a folder to open: the text screen's hint goes to standard output, as the
// monitor message would, and neither a roster nor a configuration is made.
TEST(EditorWithoutDisplay, WithNoFolderSaysHowToStartAndMakesNothing) {
    test::StartScene scene;
    const auto run = scene.run_plain(scene.environment(test::Display::none), {});
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("Leatherfist Character Editor\n\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("  leatherfist-editor ~/games/leatherfist\n"), std::string::npos);
    EXPECT_TRUE(test::contents_of(scene.here()).empty());
    EXPECT_TRUE(test::contents_of(scene.home()).empty());
}

// The error trap's message and cause, repeated on standard error after the page
// went, each under the name.
TEST(EditorErrorLines, TheTrapsLinesStartWithTheProgramsName) {
    test::StartScene scene;
    std::filesystem::create_directory(scene.game() / "BCDATA1.DAT");
    test::ScenePty pty(scene, scene.environment(test::Display::none),
                       {"--terminal", scene.game().string()});
    EXPECT_EQ(pty.editor().wait_exit(), 1);
    const std::vector<std::string> lines = error_lines(pty.editor().error_output());
    ASSERT_EQ(lines.size(), 2u) << pty.editor().error_output();
    EXPECT_EQ(lines[0], "leatherfist-editor: Unknown Error. Oh Well.");
    EXPECT_EQ(lines[1].rfind("leatherfist-editor: cannot open ", 0), 0u) << lines[1];
    // A run that failed remembers nothing.
    EXPECT_FALSE(std::filesystem::exists(scene.config()));
}

}  // namespace
}  // namespace lf
