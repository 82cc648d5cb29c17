// The editor's command line, and the choice of presenter when neither a display
// nor a large enough terminal is there.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "terminal_emulator.hpp"
#include "test_support.hpp"
#include "testing/terminal_pty.hpp"

namespace lf {
namespace {

// Standard output of the runs that find no presenter and end with status 1; the reason goes to
// standard error instead.
const std::string monitor_lines =
    "This editor only works on a VGA monitor.\nGet one before running this again.\n";

// Counts newline characters, so a last line without one is not counted. A result of 1 for an error
// message therefore also shows that its line was ended.
long line_count(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

struct CommandCase {
    const char* name;
    std::vector<std::string> arguments;
    int exit_status;
    std::string out;  // the whole of standard output, or its start when `out_is_prefix`
    bool out_is_prefix;
    // An empty list is a demand too: standard error must then be empty.
    std::vector<std::string> error_mentions;  // each in the one line of standard error
};

// Each case is one run of the editor, judged by its exit status, both output streams and the
// folder it leaves behind.
class TerminalCommandLine : public ::testing::TestWithParam<CommandCase> {};

// No terminal and no display here: nothing but the command line decides.
TEST_P(TerminalCommandLine, AnswersWithoutOpeningTheRoster) {
    const CommandCase& c = GetParam();
    test::ScratchFolder folder;
    const test::FolderRun run = test::run_without_terminal(folder.path(), c.arguments);
    EXPECT_EQ(run.exit_status, c.exit_status);
    // Only the help is compared by its start; its contents are looked at by a test of their own.
    if (c.out_is_prefix)
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
    else
        EXPECT_EQ(run.out, c.out);
    if (c.error_mentions.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        // With a single line allowed, several mentions in a case must all stand in that same line.
        EXPECT_EQ(line_count(run.err), 1) << run.err;
        for (const std::string& mention : c.error_mentions)
            EXPECT_NE(run.err.find(mention), std::string::npos) << run.err;
    }
    // The editor creates an empty roster where it finds none, so a file here would mean that it
    // had gone on to open the folder.
    EXPECT_FALSE(std::filesystem::exists(folder.roster()));
}

// Status 2 is a bad argument and leaves standard output empty; status 1 is a good command line
// with nothing to show the page on. When the choice is left to the editor, the error names both
// the display and the terminal size; a forced presenter gives its own reason. Of two folders the
// first is taken and the second is the unknown argument. The case names become part of the test
// names, so they must be unique and keep to letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalCommandLine,
    ::testing::Values(
        CommandCase{
            "Help", {"--help"}, 0, "Edits the boxers of the roster file BCDATA1.DAT", true, {}},
        CommandCase{"Version",
                    {"--version"},
                    0,
                    "leatherfist-editor " LF_VERSION "\nThe page itself shows the original's own "
                    "version line, \"Version 3.0\", on row 3.\n",
                    false,
                    {}},
        CommandCase{"UnknownArgument", {"--fast"}, 2, "", false, {"unknown argument '--fast'"}},
        CommandCase{"AnArgumentForTheEditorsJob", {"BCDATA1.DAT"}, 2, "", false, {"'BCDATA1.DAT'"}},
        CommandCase{"NoSuchFolder", {"--terminal", "missing"}, 2, "", false, {"'missing'"}},
        CommandCase{
            "AFileForTheFolder", {"/dev/null"}, 2, "", false, {"'/dev/null' is not a folder"}},
        CommandCase{"TwoFolders", {".", "."}, 2, "", false, {"unknown argument '.'"}},
        CommandCase{"AFolderWithoutADisplay", {"."}, 1, monitor_lines, false, {"no display"}},
        CommandCase{"BothPresenters",
                    {"--window", "--terminal"},
                    2,
                    "",
                    false,
                    {"--window and --terminal"}},
        CommandCase{
            "NeitherDisplayNorTerminal", {"."}, 1, monitor_lines, false, {"no display", "80 x 30"}},
        CommandCase{
            "TerminalForcedWithoutOne", {"--terminal", "."}, 1, monitor_lines, false, {"80 x 30"}},
        CommandCase{"WindowForcedWithoutADisplay",
                    {"--window", "."},
                    1,
                    monitor_lines,
                    false,
                    {"no display"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Each key, option, exit status and the roster's lookup have their line in the help.
TEST(EditorHelp, NamesTheKeysOptionsExitStatusesAndTheRoster) {
    test::ScratchFolder folder;
    const test::FolderRun run = test::run_without_terminal(folder.path(), {"--help"});
    ASSERT_EQ(run.exit_status, 0);
    // The mentions are matched with their spacing, so moving the columns of the help text breaks
    // them. The blank after an option such as --window makes sure that the name ends there.
    for (const char* mention : {"[DIR]",
                                "-h,--help",
                                "--window ",
                                "--terminal ",
                                "--version ",
                                "--record N ",
                                "--find NAME ",
                                "N  next boxer",
                                "E  edit the boxer shown",
                                "ESC  quit",
                                "Enter takes the number",
                                "Backspace",
                                "Left and Right arrows",
                                "Home and End",
                                "Ins switches insert and overwrite",
                                "Del deletes",
                                "Y maxes out the money",
                                "N does not save",
                                "0                 after a farewell",
                                "1                 after the error trap",
                                "2                 a bad argument",
                                "130               after Ctrl+C",
                                "128 + the signal",
                                "DIR/BCDATA1.DAT",
                                "other letter case",
                                "an empty BCDATA1.DAT is created"})
        EXPECT_NE(run.out.find(mention), std::string::npos) << mention;
}

// The folder given is the one whose roster is opened, in whatever letter case it has.
TEST(EditorFolderArgument, OpensTheRosterThereAndNothingHere) {
    // The editor starts in `here` and is given `game`, so a roster opened in the wrong place can
    // be told from the right one.
    test::ScratchFolder here;
    test::ScratchFolder game;
    const auto roster = test::make_record({.name = "Given Folder"});
    // The lower-case name makes the lookup work in another letter case than the BCDATA1.DAT that
    // would be created.
    test::write_bytes(game.path() / "bcdata1.dat", roster);
    test::PtyRun run;
    run.folder = here.path();
    run.arguments = {"--terminal", game.path().string()};
    test::EmulatedTerminal terminal(30, 80);
    test::EditorOnPty editor(run);
    // The two are joined both ways: the editor's output draws the emulated screen, and the
    // terminal's replies go back to the editor as if typed. Both must be in place before
    // read_until starts passing bytes along.
    editor.set_sink([&](std::string_view bytes) { terminal.feed(bytes); });
    terminal.set_reply([&](std::string_view bytes) { editor.type(bytes); });
    EXPECT_TRUE(editor.read_until([&] { return terminal.screen_contains("Given Folder"); },
                                  std::chrono::seconds(10)));
    // A lone escape byte is the Esc key, which quits from the page.
    editor.type("\x1b");
    EXPECT_EQ(editor.wait_exit(), 0) << editor.error_output();
    EXPECT_FALSE(std::filesystem::exists(here.roster()));
    // A BCDATA1.DAT beside the lower-case file would mean that the existing roster had been
    // overlooked and a new one made.
    EXPECT_FALSE(std::filesystem::exists(game.roster()));
    EXPECT_EQ(test::read_bytes(game.path() / "bcdata1.dat"), roster);
}

// Too small a terminal still counts as one: it is asked to grow, and nothing else
// happens meanwhile, so that Esc leaves it as it was, without a word.
TEST(TerminalTooSmall, IsAskedToGrowRatherThanCountedAsNoTerminal) {
    test::ScratchFolder folder;
    test::PtyRun run;
    run.folder = folder.path();
    run.arguments = {"--terminal", folder.path().string()};
    // Rows come first, so this is six rows short of the 30 needed. The emulator is given the same
    // size, or its screen would not match what the editor draws for.
    run.size = {24, 80};
    test::EmulatedTerminal terminal(24, 80);
    test::EditorOnPty editor(run);
    editor.set_sink([&](std::string_view bytes) { terminal.feed(bytes); });
    // The rest makes sense only once the request is on the screen, so the test stops here if it
    // does not come. The message gives the width first, the other way round from the size above.
    ASSERT_TRUE(editor.read_until([&] {
        return terminal.row_text(1) ==
               "Please make the terminal at least 80 x 30; it is 80 x 24 now.";
    }));
    // The request is drawn on the alternate screen, which is what lets the user's own screen come
    // back after Esc.
    EXPECT_TRUE(terminal.on_alternate_screen());
    EXPECT_FALSE(std::filesystem::exists(folder.roster()));
    editor.type("\x1b");
    // Leaving is an ordinary end with status 0, where a run with no terminal at all ends with 1
    // and the VGA monitor message.
    EXPECT_EQ(editor.wait_exit(), 0);
    EXPECT_FALSE(terminal.on_alternate_screen());
    EXPECT_FALSE(terminal.screen_contains("VGA monitor"));
    EXPECT_EQ(editor.error_output(), "");
    EXPECT_FALSE(std::filesystem::exists(folder.roster()));
}

}  // namespace
}  // namespace lf
