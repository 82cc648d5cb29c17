/*
 * Checks how text and lines land on a Screen, both as character cells and as pixels. Tests place
 * the cursor with move_cursor, write with put_text or put_text_line, and then read the cells, the
 * cursor or the pixels back. Much of it concerns the edges: column 80, where the cursor can stay
 * pending at column 81, and the last scrolling row, which lies just above a bottom row that stays
 * put. The PageTest cases start on an opened graphics page, while the last two tests build their
 * own Screen to cover the text screen and output before a page exists.
 */
#include "screen/page.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace lf {
namespace {

using test::cells_at;
using test::trimmed_row;

class PageTest : public ::testing::Test {
protected:
    PageTest() { show_graphics_page(screen); }
    Screen screen;

    // A cell is 8 pixels wide and 16 high, and rows and columns count from 1 while pixels count
    // from 0: row 2, column 3 covers y 16 to 31 and x 16 to 23. Passing colour 0 counts the
    // background pixels.
    int lit_in_cell(int row, int column, std::uint8_t colour) const {
        int lit = 0;
        for (int y = (row - 1) * 16; y < row * 16; ++y)
            for (int x = (column - 1) * 8; x < column * 8; ++x) lit += screen.pixel(x, y) == colour;
        return lit;
    }
};

TEST_F(PageTest, OpensClearedWithCursorHomeAndWhite) {
    EXPECT_EQ(screen.mode(), DisplayMode::graphics);
    EXPECT_EQ(screen.colour(), colour::white);
    EXPECT_EQ(screen.page().row(), 1);
    EXPECT_EQ(screen.page().column(), 1);
    // ASSERT stops at the first wrong pixel instead of printing a failure for each one.
    for (auto p : screen.pixels()) ASSERT_EQ(p, 0);
}

TEST_F(PageTest, ItemThatDoesNotFitStartsOnTheNextRow) {
    struct Case {
        int length;
        int expect_row;
        int expect_column;
    };
    // From column 41 there is room for exactly 40 characters. An item of 41 is not split: the
    // whole of it moves to column 1 of row 6.
    for (const Case c : {Case{40, 5, 41}, Case{41, 6, 1}}) {
        move_cursor(screen, 5, 41);
        put_text(screen, std::string(static_cast<std::size_t>(c.length), 'x'));
        EXPECT_EQ(cells_at(screen, c.expect_row, c.expect_column, 1), "x") << c.length;
    }
    // The 40 characters end in column 80 and leave the cursor in the pending position.
    move_cursor(screen, 8, 41);
    put_text(screen, std::string(40, 'y'));
    EXPECT_EQ(screen.page().column(), 81);
    // The pending move is carried out only when the next character needs a cell, which is then row
    // 9, column 1.
    put_text(screen, "z");
    EXPECT_EQ(cells_at(screen, 9, 1, 1), "z");
}

TEST_F(PageTest, LineEndFromThePendingPositionMovesDownOneRow) {
    move_cursor(screen, 3, 1);
    // The 80 characters leave the cursor pending at column 81. The line end must use up that
    // pending move rather than add to it, or the cursor would land on row 5.
    put_text_line(screen, std::string(80, 'a'));
    EXPECT_EQ(screen.page().row(), 4);
    EXPECT_EQ(screen.page().column(), 1);
}

TEST_F(PageTest, TextRepaintsWholeCellsInTheCurrentColour) {
    set_colour(screen, colour::light_cyan);
    move_cursor(screen, 2, 3);
    put_text(screen, "A");
    EXPECT_GT(lit_in_cell(2, 3, colour::light_cyan), 0);
    // A cell has 8 * 16 = 128 pixels, so this sum shows that each of them is either the text
    // colour or background.
    EXPECT_EQ(lit_in_cell(2, 3, colour::light_cyan) + lit_in_cell(2, 3, 0), 128);
    EXPECT_EQ(test::colour_at(screen, 2, 3), colour::light_cyan);
    move_cursor(screen, 2, 3);
    put_text(screen, " ");
    // Writing a blank also paints the whole cell, which is how text gets erased.
    EXPECT_EQ(lit_in_cell(2, 3, 0), 128);
}

TEST_F(PageTest, ShorterTextLeavesTheOldCellsBeyondIt) {
    move_cursor(screen, 14, 36);
    put_number(screen, 100);  // " 100 " over 36..40
    move_cursor(screen, 14, 36);
    put_number(screen, 5);  // " 5 " over 36..38
    move_cursor(screen, 14, 40);
    put_text(screen, "%");
    // The second number covers columns 36 to 38, so the last 0 of 100 remains in column 39, and
    // the % replaces the blank in column 40.
    EXPECT_EQ(cells_at(screen, 14, 36, 5), " 5 0%");
}

TEST_F(PageTest, EndingALineOnRow29ScrollsRowsOneTo29Only) {
    move_cursor(screen, 1, 1);
    put_text(screen, "top");
    move_cursor(screen, 2, 1);
    put_text(screen, "second");
    move_cursor(screen, 30, 1);
    put_text(screen, "bottom");
    move_cursor(screen, 29, 1);
    // The line end on row 29 pushes "top" off the page and moves "last" to row 28, while row 30
    // lies outside the scrolled rows.
    put_text_line(screen, "last");
    EXPECT_EQ(trimmed_row(screen, 1), "second");
    EXPECT_EQ(trimmed_row(screen, 28), "last");
    EXPECT_EQ(trimmed_row(screen, 29), "");
    EXPECT_EQ(trimmed_row(screen, 30), "bottom");
    EXPECT_EQ(screen.page().row(), 29);
    // The pixels moved with the cells.
    EXPECT_GT(lit_in_cell(28, 1, colour::white), 0);
    EXPECT_EQ(lit_in_cell(29, 1, colour::white), 0);
}

TEST_F(PageTest, ControlBytes) {
    move_cursor(screen, 5, 5);
    put_text(screen, "a\tb");  // tab to column 9
    EXPECT_EQ(cells_at(screen, 5, 9, 1), "b");
    put_text(screen, "\x07");
    EXPECT_EQ(screen.bells(), 1u);
    // A carriage return acts as a full line end here: it moves from row 5 to column 1 of row 6.
    put_text(screen, "\rc");
    EXPECT_EQ(cells_at(screen, 6, 1, 1), "c");
    // Code 11 sends the cursor to row 1, column 1 without clearing anything. The h ends the hex
    // escape because it is not a hex digit.
    put_text(screen, "\x0bh");
    EXPECT_EQ(cells_at(screen, 1, 1, 1), "h");
    move_cursor(screen, 4, 80);
    put_text(screen, "\x1c");  // right from column 80: column 1 of the next row
    put_text(screen, "r");
    EXPECT_EQ(cells_at(screen, 5, 1, 1), "r");
    move_cursor(screen, 7, 1);
    put_text(screen, "\x1d");  // left from column 1: column 80 of the row above
    put_text(screen, "l");
    EXPECT_EQ(cells_at(screen, 6, 80, 1), "l");
    move_cursor(screen, 1, 10);
    put_text(screen, "\x1e");  // up on the top row stays there
    put_text(screen, "u");
    EXPECT_EQ(cells_at(screen, 1, 10, 1), "u");
    // Other control bytes are glyphs.
    move_cursor(screen, 10, 1);
    // The length is given because the text begins with a zero character, at which a plain C string
    // would end.
    put_text(screen, std::string("\x00\x1b\x7f", 3));
    EXPECT_EQ(cells_at(screen, 10, 1, 3), std::string("\x00\x1b\x7f", 3));
    move_cursor(screen, 30, 1);
    put_text(screen, "x");
    put_text(screen, "\x0c");  // clears the text area only
    EXPECT_EQ(trimmed_row(screen, 10), "");
    EXPECT_EQ(cells_at(screen, 30, 1, 1), "x");
    EXPECT_EQ(screen.page().row(), 1);
}

TEST_F(PageTest, LinesMapThroughTheSinglePrecisionWindow) {
    set_logical_window(screen, -275, -275, 275, 275);
    ASSERT_TRUE(screen.window());
    // The factors are 639 / 550 and 479 / 550 in single precision, from the last pixel index and
    // the width of the logical window.
    EXPECT_EQ(screen.window()->sx, 1.1618181467056274f);
    EXPECT_EQ(screen.window()->sy, 0.8709090948104858f);
    set_colour(screen, colour::light_blue);
    // The logical y axis points up: y 26 gives (275 - 26) * 0.8709091 = 216.9, pixel 217, and y 32
    // gives 211.6, pixel 212. For x 0, 275 * 1.16181815 is just under 319.5 and lands on 319; the
    // single-precision factor matters here, as the exact one would give 319.5.
    draw_line(screen, 0, 26, 0, 32);
    for (int y = 200; y < 230; ++y)
        EXPECT_EQ(screen.pixel(319, y), (y >= 212 && y <= 217) ? 9 : 0) << y;
    EXPECT_EQ(screen.pixel(320, 214), 0);
    draw_line(screen, 0.859375f, 9, 0.859375f, 14);
    EXPECT_EQ(screen.pixel(320, 227), 9);
    EXPECT_EQ(screen.pixel(320, 232), 9);
    draw_line(screen, 255, -28, 255, -22);
    EXPECT_EQ(screen.pixel(616, 259), 9);
    EXPECT_EQ(screen.pixel(616, 264), 9);
    // Lines leave the text cells alone.
    EXPECT_EQ(cells_at(screen, 14, 40, 1), " ");
}

TEST(TextScreen, FarewellRulesMatchThePage) {
    Screen screen;
    show_graphics_page(screen);
    show_text_screen(screen);
    EXPECT_EQ(screen.grid().rows(), 25);
    // The text screen has 25 rows, and a line end on row 24 already scrolls, just as row 29 does
    // on the 30-row page.
    move_cursor(screen, 24, 1);
    put_text_line(screen, "scrolls");
    EXPECT_EQ(trimmed_row(screen, 23), "scrolls");
}

TEST(StartupText, TextBeforeThePageGoesToTheStartupTerminal) {
    // No page is opened here, which is what sends the text to startup_output, with a newline for
    // each line end.
    Screen screen;
    put_text_line(screen, "one");
    put_text_line(screen, "two");
    EXPECT_EQ(screen.startup_output(), "one\ntwo\n");
}

}  // namespace
}  // namespace lf
