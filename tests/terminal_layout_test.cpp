// Where and how the page stands on terminals other than an 80 x 30 one with 16
// colours: centred on a larger terminal in a black frame, and with 8 colours or
// plain characters still telling a bar's lit part from its unlit part.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "terminal_emulator.hpp"
#include "terminal_session.hpp"
#include "test_support.hpp"
#include "testing/terminal_pty.hpp"

namespace lf {
namespace {

using test::EmulatedCell;
using test::EmulatedTerminal;
using test::PtySize;
using test::TerminalSession;

using namespace test::terminal_colour;
using test::full_block;
using test::left_eighth;
using test::left_half;
using test::light_shade;

// Speed 200 ends its lit part on a cell edge, power 128 halfway through cell 59.
std::vector<std::uint8_t> roster() {
    BoxerSpec first;
    first.name = "Ada Quickfist";
    // On a page that starts in column 1, 200 lights 29 whole cells, columns 41 to 69, and 128
    // lights 18 whole cells, 41 to 58, plus half of the next. The tests below count on these
    // columns, so changing either value means working them out again.
    first.speed = 200;
    first.power = 128;
    BoxerSpec second;
    second.name = "Bo Ironjaw";
    return test::join({test::make_record(first), test::make_record(second, 0x3C)});
}

// Names the position in every message, because the calls made in loops share one source line. The
// checks don't stop at the first mismatch, so a wrong cell reports all that differs.
void expect_cell(const EmulatedTerminal& terminal, int row, int column, char32_t character,
                 int foreground, int background, bool bold) {
    const EmulatedCell cell = terminal.cell(row, column);
    EXPECT_EQ(cell.character, character) << "at (" << row << ", " << column << ")";
    EXPECT_EQ(cell.foreground, foreground) << "at (" << row << ", " << column << ")";
    EXPECT_EQ(cell.background, background) << "at (" << row << ", " << column << ")";
    EXPECT_EQ(cell.bold, bold) << "at (" << row << ", " << column << ")";
}

// The foreground is left unchecked, since a space doesn't show it.
void expect_margin(const EmulatedTerminal& terminal, int row, int column) {
    const EmulatedCell cell = terminal.cell(row, column);
    EXPECT_EQ(cell.character, U' ') << "at (" << row << ", " << column << ")";
    EXPECT_EQ(cell.background, black) << "at (" << row << ", " << column << ")";
}

// The name becomes part of the test's name, so it may hold only letters and digits. The size is
// given as rows, then columns, and eight_colours picks which look of the bars to expect.
struct Placement {
    const char* name;
    PtySize size;
    const char* term;
    bool eight_colours;
};

class TerminalPagePlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(TerminalPagePlacement, ThePageIsCentredInABlackFrameAndTheCursorMovesWithIt) {
    const Placement& c = GetParam();
    TerminalSession session(roster(), c.size, c.term, "C.UTF-8");
    ASSERT_TRUE(session.wait_for_menu());
    const EmulatedTerminal& terminal = session.terminal();
    // The page fills rows top + 1 to top + 30 and columns left + 1 to left + 80. Halves are
    // rounded down, so an odd spare row or column falls below or to the right: 45 x 121 gives top
    // 7 and left 20, with 8 rows below and 21 columns to the right. For 31 x 81 both are 0.
    const int top = (c.size.rows - 30) / 2;
    const int left = (c.size.columns - 80) / 2;

    EXPECT_EQ(terminal.text(top + 1, left + 22, 31), "Character Editor -- Leatherfist");
    EXPECT_EQ(terminal.text(top + 4, left + 17, 13), "Ada Quickfist");
    // With eight colours, light blue is blue in bold, and the half-lit cell has black behind it
    // instead of the unlit blue.
    if (c.eight_colours) {
        expect_cell(terminal, top + 14, left + 41, full_block, blue, black, true);
        expect_cell(terminal, top + 15, left + 59, left_half, blue, black, true);
    } else {
        expect_cell(terminal, top + 14, left + 41, full_block, light_blue, black, false);
        expect_cell(terminal, top + 15, left + 59, left_half, light_blue, blue, false);
    }
    // The margin's corners and the cells just beside the page, above and below it.
    expect_margin(terminal, 1, 1);
    expect_margin(terminal, c.size.rows, 1);
    expect_margin(terminal, 1, c.size.columns);
    // One row up from the corner, because the frame writer can be told to leave the bottom right
    // cell undrawn.
    expect_margin(terminal, c.size.rows - 1, c.size.columns);
    // With no margin on the left, column left would be 0, which is off the screen. The same goes
    // for row top in the next check.
    if (left > 0) {
        expect_margin(terminal, top + 15, left);
        expect_margin(terminal, top + 15, left + 81);
    }
    if (top > 0) {
        expect_margin(terminal, top, left + 41);
        expect_margin(terminal, top + 31, left + 41);
    }

    // The line input's cursor stands where it stands on an 80 x 30 terminal.
    session.editor().type("e");
    ASSERT_TRUE(session.wait_for_text("(1-51)"));
    // The prompt's text can arrive before the bytes that place the cursor, which end a frame, so
    // the position is read once the output has gone quiet.
    session.editor().read_until_quiet();
    EXPECT_EQ(terminal.cursor(), std::make_pair(top + 7, left + 23));
    session.editor().type("\x03");
    // 130 is 128 plus 2, the number of SIGINT, which is how shells report a program ended by
    // Ctrl+C. Leaving with Esc gives 0 in the tests below.
    EXPECT_EQ(session.editor().wait_exit(), 130);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalPagePlacement,
    ::testing::Values(Placement{"Exact", {30, 80}, "xterm-256color", false},
                      Placement{"OneLarger", {31, 81}, "xterm-256color", false},
                      Placement{"Larger", {40, 100}, "xterm-256color", false},
                      Placement{"OddlyLarger", {45, 121}, "xterm-256color", false},
                      Placement{"LargerWithoutBackgroundErase", {40, 100}, "screen", true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TerminalPagePlacement, AResizedTerminalShowsThePageCentredAnew) {
    TerminalSession session(roster());
    ASSERT_TRUE(session.wait_for_menu());
    const EmulatedTerminal& terminal = session.terminal();
    session.resize({40, 100});
    // At 40 x 100 the page moves down 5 rows and right 10 columns, which takes the title from (1,
    // 22) to (6, 32).
    ASSERT_TRUE(session.editor().read_until(
        [&] { return terminal.text(6, 32, 31) == "Character Editor -- Leatherfist"; }));
    session.editor().read_until_quiet();
    // The title stood here before the resize, so this cell shows that the old page was erased and
    // not just drawn over. The next one was also part of the page and now lies in the left margin.
    expect_margin(terminal, 1, 22);
    expect_margin(terminal, 20, 5);
    EXPECT_EQ(terminal.text(9, 27, 13), "Ada Quickfist");
    session.resize({30, 80});
    ASSERT_TRUE(session.editor().read_until(
        [&] { return terminal.text(1, 22, 31) == "Character Editor -- Leatherfist"; }));
    session.editor().type("n");
    ASSERT_TRUE(session.wait_for_text("Bo Ironjaw"));
    EXPECT_EQ(terminal.text(4, 17, 10), "Bo Ironjaw");
    session.editor().type("\x1b");
    EXPECT_EQ(session.editor().wait_exit(), 0);
}

TEST(TerminalWithEightColours, ABarsUnlitPartIsShadedApartFromItsLitPart) {
    // The empty braces take the default size. The positions below hold where the page starts at
    // row 1, column 1.
    TerminalSession session(roster(), {}, "xterm", "C.UTF-8");
    ASSERT_TRUE(session.wait_for_menu());
    const EmulatedTerminal& terminal = session.terminal();
    // Light blue is blue made bold; the unlit blue is a shade, not a block.
    for (int column = 41; column <= 69; ++column)
        expect_cell(terminal, 14, column, full_block, blue, black, true);
    for (int column = 70; column <= 77; ++column)
        expect_cell(terminal, 14, column, light_shade, blue, black, false);
    // The bar is 37 cells and an eighth wide. The last eighth is drawn as a sliver of plain blue,
    // not as shade.
    expect_cell(terminal, 14, 78, left_eighth, blue, black, false);
    // The lit part ends halfway through cell 59, on black rather than on blue.
    expect_cell(terminal, 15, 58, full_block, blue, black, true);
    // A cell has one foreground and one background. Here they would be bold blue and plain blue,
    // too alike to show where the bar ends, so the background is black.
    expect_cell(terminal, 15, 59, left_half, blue, black, true);
    expect_cell(terminal, 15, 60, light_shade, blue, black, false);
    session.editor().type("\x1b");
    EXPECT_EQ(session.editor().wait_exit(), 0);
    EXPECT_EQ(session.editor().error_output(), "");
}

TEST(TerminalWithEightColours, InPlainCharactersTheUnlitPartIsDottedAndTheEndSaysSoOnce) {
    // The C locale is not UTF-8, which brings in the plain characters. Lit cells are a bold blue #
    // on blue, and unlit ones a blue colon on black.
    TerminalSession session(roster(), {}, "xterm", "C");
    ASSERT_TRUE(session.wait_for_menu());
    const EmulatedTerminal& terminal = session.terminal();
    EXPECT_EQ(terminal.text(1, 22, 31), "Character Editor -- Leatherfist");
    for (int column = 41; column <= 69; ++column)
        expect_cell(terminal, 14, column, U'#', blue, blue, true);
    for (int column = 70; column <= 77; ++column)
        expect_cell(terminal, 14, column, U':', blue, black, false);
    // Moving to the second boxer makes the page be drawn again, so a message written with every
    // frame would show up twice.
    session.editor().type("n");
    ASSERT_TRUE(session.wait_for_text("Bo Ironjaw"));
    session.editor().type("\x1b");
    EXPECT_EQ(session.editor().wait_exit(), 0);
    // Compares the whole error output, so a repeated or additional line fails the test.
    EXPECT_EQ(session.editor().error_output(),
              "leatherfist-editor: the locale is not UTF-8, so plain ASCII characters stood in "
              "for the page's accented letters, symbols and bar blocks\n");
}

}  // namespace
}  // namespace lf
