// The built editor on a pseudo-terminal, with an emulated terminal as its screen:
// keys go in as the bytes a terminal sends, and the emulator's cells and colours
// are what the user would see.

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "terminal_emulator.hpp"
#include "terminal_session.hpp"
#include "test_support.hpp"
#include "testing/terminal_pty.hpp"

namespace lf {
namespace {

using namespace std::chrono_literals;
using test::EditorOnPty;
using test::EmulatedCell;
using test::EmulatedTerminal;
using test::PtyRun;
using test::PtySize;
using test::TerminalSession;

using namespace test::terminal_colour;

using test::full_block;
using test::left_eighth;
using test::left_half;

using test::history_line;

// Speed 200 turns blue at pixel column 552, which is 69 whole cells of 8. Power 128 turns at 468,
// four pixels into cell 59, so the two bars exercise both a clean edge and a split cell.
BoxerSpec first_boxer() {
    BoxerSpec boxer;
    boxer.name = "Ada Quickfist";
    boxer.speed = 200;  // the bar's boundary falls on a cell edge; its last column reaches 616
    boxer.power = 128;  // the boundary falls in the middle of column 59
    return boxer;
}

// Only the name is set, so the ratings are the defaults of BoxerSpec.
BoxerSpec second_boxer() {
    BoxerSpec boxer;
    boxer.name = "Bo Ironjaw";
    return boxer;
}

// Colours are the terminal's own numbers, with -1 for its default colour. Failures do not stop the
// test, so one run reports each wrong part of a cell with its position.
void expect_cell(const EmulatedTerminal& terminal, int row, int column, char32_t character,
                 int foreground, int background) {
    const EmulatedCell cell = terminal.cell(row, column);
    EXPECT_EQ(cell.character, character) << "at (" << row << ", " << column << ")";
    EXPECT_EQ(cell.foreground, foreground) << "at (" << row << ", " << column << ")";
    EXPECT_EQ(cell.background, background) << "at (" << row << ", " << column << ")";
}

// Both ends of the range are included.
void expect_cells(const EmulatedTerminal& terminal, int row, int first, int last,
                  char32_t character, int foreground, int background) {
    for (int column = first; column <= last; ++column)
        expect_cell(terminal, row, column, character, foreground, background);
}

// After the editor has ended: the user's own screen with its history, the farewell
// (if any) below it.
void expect_terminal_given_back(const EmulatedTerminal& terminal) {
    // Call this after waiting for the exit, when the sequences that restore the screen have been
    // sent. The history line was there before the editor started, so finding it in row 1 shows
    // that the user's screen was not overwritten.
    EXPECT_FALSE(terminal.on_alternate_screen());
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.row_text(1), history_line);
}

TEST(TerminalEndToEnd, ShowsTheFrameTheSheetAndTheBarsInTheirColours) {
    const auto roster =
        test::join({test::make_record(first_boxer()), test::make_record(second_boxer(), 0x3C)});
    TerminalSession session(roster);
    ASSERT_TRUE(session.wait_for_menu());
    // A reference, not a snapshot: the checks after the exit read the same emulator, which by then
    // holds the user's screen again.
    const EmulatedTerminal& terminal = session.terminal();
    EXPECT_TRUE(terminal.on_alternate_screen());

    EXPECT_EQ(terminal.text(1, 22, 31), "Character Editor -- Leatherfist");
    expect_cell(terminal, 1, 22, U'C', light_blue, black);
    EXPECT_EQ(terminal.text(4, 1, 15), "Name          :");
    expect_cell(terminal, 4, 1, U'N', cyan, black);
    EXPECT_EQ(terminal.text(4, 17, 13), "Ada Quickfist");
    expect_cell(terminal, 4, 17, U'A', light_cyan, black);
    EXPECT_EQ(terminal.text(20, 34, 11), "N>ext Boxer");
    expect_cell(terminal, 20, 34, U'N', light_grey, black);

    // Speed 200: light blue to pixel column 551, the end of cell 69; blue from 552
    // to 616, the first column of cell 78.
    expect_cells(terminal, 14, 41, 69, full_block, light_blue, black);
    expect_cells(terminal, 14, 70, 77, full_block, blue, black);
    // Cell 78 covers pixels 616 to 623, and only the first of them is blue, hence a block one
    // eighth wide.
    expect_cell(terminal, 14, 78, left_eighth, blue, black);
    // Power 128: light blue to pixel column 467, halfway through cell 59; the blue
    // ends at 615, so cell 78 stays blank.
    expect_cells(terminal, 15, 41, 58, full_block, light_blue, black);
    // Pixels 464 to 467 are light blue and 468 to 471 blue, so the left half is the character's
    // colour and the right half its background.
    expect_cell(terminal, 15, 59, left_half, light_blue, blue);
    expect_cells(terminal, 15, 60, 77, full_block, blue, black);
    // The foreground is left unchecked because a blank does not show it.
    EXPECT_EQ(terminal.cell(15, 78).character, U' ');
    EXPECT_EQ(terminal.cell(15, 78).background, black);
    EXPECT_EQ(terminal.text(15, 37, 4), "50 %");
    expect_cell(terminal, 15, 40, U'%', white, black);

    session.editor().type("n");
    // Waiting for the second name shows that the first key was handled before Esc is sent.
    ASSERT_TRUE(session.wait_for_text("Bo Ironjaw"));
    session.editor().type("\x1b");
    EXPECT_EQ(session.editor().wait_exit(), 0);
    expect_terminal_given_back(terminal);
    EXPECT_EQ(
        terminal.row_text(2),
        std::string(9, ' ') + "No Changes Saved. Look for more editors from Brisko and P.L.V.");
    // Row text keeps leading blanks, so the nine spaces put the first letter in column 10. The
    // background is -1 because the farewell stands on the user's own screen, not on the editor's
    // black page.
    expect_cell(terminal, 2, 10, U'N', light_grey, -1);
    // Leaving without an edit must keep the file the same byte for byte.
    EXPECT_EQ(test::read_bytes(session.folder().roster()), roster);
    EXPECT_EQ(session.editor().error_output(), "");
}

TEST(TerminalEndToEnd, EscapeSequencesAreKeysWhileALoneEscEndsTheRun) {
    const auto roster =
        test::join({test::make_record(first_boxer()), test::make_record(second_boxer(), 0x3C)});
    TerminalSession session(roster);
    ASSERT_TRUE(session.wait_for_menu());
    // Up, Down (in keypad mode), Ctrl+Left, rxvt's Ctrl+Home, F5 and Shift+Up: keys
    // the menu does not know, none of them an Esc.
    for (const char* key : {"\x1b[A", "\x1bOB", "\x1b[1;5D", "\x1b[7^", "\x1b[15~", "\x1b[1;2A"}) {
        session.editor().type(key);
        // The pause separates the sequences, and gives the editor time to act on a stray Esc
        // before the next key comes.
        session.editor().read_for(100ms);
    }
    session.editor().type("n");
    // The proof for the keys above: had one been taken for Esc, the editor would have ended and
    // could not show the next boxer.
    ASSERT_TRUE(session.wait_for_text("Bo Ironjaw"));
    session.editor().type("\x1b");
    EXPECT_EQ(session.editor().wait_exit(), 0);
    EXPECT_TRUE(session.terminal().screen_contains("No Changes Saved."));
}

TEST(TerminalEndToEnd, AFullEditIsTypedShownAndSaved) {
    const auto roster =
        test::join({test::make_record(first_boxer()), test::make_record(second_boxer(), 0x3C)});
    TerminalSession session(roster);
    ASSERT_TRUE(session.wait_for_menu());
    session.editor().type("e");
    ASSERT_TRUE(session.wait_for_text("(1-51)"));
    // Keys typed ahead wait in the queue. Rank: 1, 2, Backspace (as 127), 7.
    session.editor().type(
        "12\x7f"
        "7\r40\r25\r15\r8\r4\r2\r255\r100\r60\r90\r");
    // The eleven values typed ahead are used up by the time this prompt comes. The editor pauses
    // after a hint on the way, so the wait gets a long limit. Backspace removed the 2 of 12 and
    // the 7 followed, giving rank 17.
    ASSERT_TRUE(session.wait_for_text("(Max Money Out?) (y/N)", 40s));
    const EmulatedTerminal& terminal = session.terminal();
    // The blanks on either side show that the deleted digit left nothing behind.
    EXPECT_EQ(terminal.text(7, 16, 4), " 17 ");
    // Power 100: light blue to pixel column 435, halfway through cell 55.
    expect_cells(terminal, 15, 41, 54, full_block, light_blue, black);
    expect_cell(terminal, 15, 55, left_half, light_blue, blue);
    EXPECT_EQ(terminal.text(15, 37, 4), "39 %");
    // Saying yes here is what sets the three money bytes to 255 in the expected file below.
    session.editor().type("y");
    ASSERT_TRUE(session.wait_for_text("Save (Y/n):"));
    expect_cell(terminal, 24, 34, U'S', yellow, black);
    session.editor().type("y");
    EXPECT_EQ(session.editor().wait_exit(), 0);

    expect_terminal_given_back(terminal);
    EXPECT_EQ(terminal.row_text(2),
              std::string(10, ' ') + "Changes Saved. Look for more editors from Brisko and P.L.V.");
    const auto saved = test::read_bytes(session.folder().roster());
    // Checked first, and fatally, since a save must replace bytes in place without changing the
    // length of the file.
    ASSERT_EQ(saved.size(), roster.size());
    // Offsets count from the start of the roster, so these fourteen bytes belong to the first
    // boxer.
    const std::vector<std::pair<int, int>> cells = {
        {cell::rank, 17},          {cell::total_fights, 40}, {cell::wins, 25},
        {cell::losses, 15},        {cell::kos, 8},           {cell::tkos, 4},
        {cell::disqualified, 2},   {cell::speed, 255},       {cell::power, 100},
        {cell::stamina, 60},       {cell::overall, 90},      {cell::money_low, 255},
        {cell::money_middle, 255}, {cell::money_high, 255}};
    // Starting from a copy of the original roster makes the comparison cover the bytes that must
    // not change, the whole second boxer among them.
    auto expected = roster;
    for (const auto& [index, value] : cells)
        expected[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value);
    EXPECT_EQ(saved, expected);
}

TEST(TerminalEndToEnd, ATooSmallTerminalAsksToBeEnlargedAndIsRedrawnWholeOnceItIs) {
    const auto roster =
        test::join({test::make_record(first_boxer()), test::make_record(second_boxer(), 0x3C)});
    TerminalSession session(roster);
    ASSERT_TRUE(session.wait_for_menu());
    // Sizes are given as rows, then columns; 24 rows are six too few.
    session.resize({24, 80});
    ASSERT_TRUE(session.wait_for_text("at least 80 x 30"));
    EXPECT_FALSE(session.terminal().screen_contains("Character Editor"));
    // A key typed meanwhile rings the bell and is dropped: nobody saw what it would do.
    const int bells_before = session.terminal().bells();
    session.editor().type("n");
    // The bell count is compared with its value before the key, so an earlier bell cannot satisfy
    // the wait.
    ASSERT_TRUE(
        session.editor().read_until([&] { return session.terminal().bells() != bells_before; }));
    session.resize({30, 80});
    // The first boxer is still shown, so the key typed while the terminal was too small did not
    // move on.
    ASSERT_TRUE(session.wait_for_text("Ada Quickfist"));
    session.editor().type("n");
    ASSERT_TRUE(session.wait_for_text("Bo Ironjaw"));
    // The name may arrive before the rest of the page, so the output is read until it stops before
    // the other rows are checked.
    session.editor().read_until_quiet();
    const EmulatedTerminal& terminal = session.terminal();
    EXPECT_FALSE(terminal.screen_contains("at least 80 x 30"));
    EXPECT_EQ(terminal.text(1, 22, 31), "Character Editor -- Leatherfist");
    EXPECT_EQ(terminal.text(22, 33, 14), "ESC>ape - Quit");
    // The second boxer's speed and power are 200 and 128 too.
    expect_cell(terminal, 15, 59, left_half, light_blue, blue);
    expect_cell(terminal, 14, 78, left_eighth, blue, black);
    session.editor().type("\x1b");
    EXPECT_EQ(session.editor().wait_exit(), 0);
}

// The name is joined from two strings because a hex escape takes in every hex digit that follows
// it: written in one literal, \x9b and the 1 after it would be read as one number.
TEST(TerminalEndToEnd, ControlBytesInANameReachTheTerminalOnlyAsTheirGlyphs) {
    BoxerSpec boxer = first_boxer();
    // Clear the screen, set the window title, an 8-bit CSI, shift out to the line
    // drawing set: each would act if it reached the terminal as it is. The bell
    // byte is the one that acts, on the page as on the terminal.
    boxer.name = std::string("\x1b[2J\x1b]0;pwned\x1b\\\x9b") + "1m\x0e\a";
    const auto roster = test::make_record(boxer);
    TerminalSession session(roster);
    ASSERT_TRUE(session.wait_for_menu());
    const EmulatedTerminal& terminal = session.terminal();
    // Nineteen cells for twenty bytes: Esc shows as an arrow, 0x9B as a cent sign and 0x0E as
    // notes, while the bell byte takes no cell.
    EXPECT_EQ(terminal.text(4, 17, 19), "\u2190[2J\u2190]0;pwned\u2190\\\u00A21m\u266B");
    expect_cell(terminal, 4, 17, U'\u2190', light_cyan, black);
    // An empty title means that the title sequence was not carried out.
    EXPECT_EQ(terminal.title(), "");
    EXPECT_EQ(terminal.bells(), 1);
    // The heading would be gone if the clear had worked, and the letters of the next label would
    // be line drawing characters if the shift had.
    EXPECT_EQ(terminal.text(1, 22, 31), "Character Editor -- Leatherfist");
    EXPECT_EQ(terminal.text(5, 1, 15), "Height        :");
    session.editor().type("\x1b");
    EXPECT_EQ(session.editor().wait_exit(), 0);
    EXPECT_TRUE(terminal.screen_contains("No Changes Saved."));
}

TEST(TerminalEndToEnd, ATooSmallTerminalStillEndsOnCtrlC) {
    const auto roster = test::make_record(first_boxer());
    TerminalSession session(roster);
    ASSERT_TRUE(session.wait_for_menu());
    session.resize({24, 80});
    ASSERT_TRUE(session.wait_for_text("at least 80 x 30"));
    // Other keys are dropped at this size, but Ctrl+C must still work. Its status is 128 plus 2,
    // the number of SIGINT.
    session.editor().type("\x03");
    EXPECT_EQ(session.editor().wait_exit(), 130);
    expect_terminal_given_back(session.terminal());
    EXPECT_EQ(test::read_bytes(session.folder().roster()), roster);
}

// A way to suspend the editor; the name becomes the end of the test's name, so it holds only
// letters.
struct Suspension {
    const char* name;
    int signal_number;  // 0: Ctrl+Z typed
};

class TerminalSuspension : public ::testing::TestWithParam<Suspension> {};

TEST_P(TerminalSuspension, ASuspendedEditorGivesTheTerminalBackUntilItContinues) {
    const auto roster = test::make_record(first_boxer());
    TerminalSession session(roster);
    ASSERT_TRUE(session.wait_for_menu());
    if (GetParam().signal_number == 0)
        session.editor().type("\x1a");
    else
        session.editor().send_signal(GetParam().signal_number);
    // The terminal has to be handed back before the process stops, because a stopped process can
    // send nothing more. The test therefore waits for the screen first and for the stop second.
    ASSERT_TRUE(
        session.editor().read_until([&] { return !session.terminal().on_alternate_screen(); }));
    EXPECT_EQ(session.terminal().row_text(1), history_line);
    EXPECT_TRUE(session.terminal().cursor_visible());
    ASSERT_TRUE(session.editor().read_until([&] { return session.editor().stopped(); }));
    // Sent only once the stop has been seen; a continue that came earlier would have nothing to
    // resume.
    session.editor().send_signal(SIGCONT);
    ASSERT_TRUE(
        session.editor().read_until([&] { return session.terminal().on_alternate_screen(); }));
    ASSERT_TRUE(session.wait_for_menu());
    EXPECT_EQ(session.terminal().text(4, 17, 13), "Ada Quickfist");
    // The alternate screen was cleared on the way back: the page was drawn whole.
    EXPECT_EQ(session.terminal().text(1, 22, 31), "Character Editor -- Leatherfist");
    // The first cell of the speed bar, so the graphics came back along with the text.
    EXPECT_EQ(session.terminal().cell(14, 41).character, full_block);
    // The menu hides the cursor that the shell had shown.
    EXPECT_FALSE(session.terminal().cursor_visible());
    session.editor().type("\x1b");
    EXPECT_EQ(session.editor().wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalSuspension,
                         ::testing::Values(Suspension{"CtrlZ", 0}, Suspension{"Sigtstp", SIGTSTP}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

class TerminalFatalSignal : public ::testing::TestWithParam<int> {};

TEST_P(TerminalFatalSignal, GivesTheTerminalBackAndThenActsAsTheSignalWould) {
    const int signal_number = GetParam();
    const auto roster = test::make_record(first_boxer());
    TerminalSession session(roster);
    ASSERT_TRUE(session.wait_for_menu());
    session.editor().send_signal(signal_number);
    // Status 128 plus the signal number, so SIGABRT, number 6, gives 134. Restoring the terminal
    // must not turn the death into an ordinary exit.
    EXPECT_EQ(session.editor().wait_exit(), 128 + signal_number);
    expect_terminal_given_back(session.terminal());
    EXPECT_EQ(test::read_bytes(session.folder().roster()), roster);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalFatalSignal,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGABRT, SIGQUIT),
                         [](const auto& param_info) {
                             // A GNU extension that gives the name without its prefix, such as
                             // SEGV for SIGSEGV.
                             return std::string(sigabbrev_np(param_info.param));
                         });

// The status is stored, not computed, because a typed Ctrl+C has 0 as its signal number here and
// yet ends with 130, like SIGINT.
struct Interruption {
    const char* name;
    int signal_number;  // 0: Ctrl+C typed
    int exit_status;
};

class TerminalInterruption : public ::testing::TestWithParam<Interruption> {};

TEST_P(TerminalInterruption, EndsTheEditAtOnceWritesNothingAndGivesTheTerminalBack) {
    const Interruption& c = GetParam();
    const auto roster = test::make_record(first_boxer());
    TerminalSession session(roster);
    ASSERT_TRUE(session.wait_for_menu());
    session.editor().type("e");
    ASSERT_TRUE(session.wait_for_text("(1-51)"));
    // A rank is entered first so that there is an unsaved change to lose.
    session.editor().type("9\r");
    // Now in the pause after the second field's hint.
    ASSERT_TRUE(session.wait_for_text("(Keep Low Else Your Boxer is Old)"));
    if (c.signal_number == 0)
        session.editor().type("\x03");
    else
        session.editor().send_signal(c.signal_number);
    EXPECT_EQ(session.editor().wait_exit(), c.exit_status);
    expect_terminal_given_back(session.terminal());
    // The word occurs in both farewells, with and without changes, so its absence shows that
    // neither was printed.
    EXPECT_FALSE(session.terminal().screen_contains("Saved"));
    // The rank typed above must not have reached the file.
    EXPECT_EQ(test::read_bytes(session.folder().roster()), roster);
    EXPECT_EQ(session.editor().error_output(), "");
}

// Each status is 128 plus the signal number: 2 for SIGINT, 15 for SIGTERM and 1 for SIGHUP.
INSTANTIATE_TEST_SUITE_P(Terminal, TerminalInterruption,
                         ::testing::Values(Interruption{"CtrlC", 0, 130},
                                           Interruption{"Sigint", SIGINT, 130},
                                           Interruption{"Sigterm", SIGTERM, 143},
                                           Interruption{"Sighup", SIGHUP, 129}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace lf
