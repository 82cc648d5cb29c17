// The editor where nothing can show its page: the monitor message, status 1, and
// the roster never opened.

#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

TEST(EditorWithoutDisplay, SaysItNeedsAMonitorAndLeavesTheFolderAlone) {
    test::ScratchFolder folder;
    const std::string command = "cd '" + folder.path().string() + "' && exec " LF_EDITOR_BINARY;
    const auto run = test::run_program(
        {"/bin/sh", "-c", command}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TERM=dumb"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out,
              "This editor only works on a VGA monitor.\nGet one before running this again.\n");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder.roster()));
}

}  // namespace
}  // namespace lf
