/*
 * Checks, byte for byte, what FrameWriter sends to turn the page a terminal shows into the next
 * one. The tests fill a page of cells, pass it to frame() and compare the result with text spelled
 * in readable marks. The writer carries the last page, the cursor and the colours in force from
 * call to call, so the order of calls matters, and a call whose result is dropped is there to set
 * that state up. Cells and input cursors count from 1, but the moves in the expected text count
 * from 0. Colour numbers differ too: cell colour 11 comes out as {f14} and 1 as {b4}.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "presenters/terminal/private/frame_writer.hpp"

namespace lf {
namespace {

// Codes that read as what they do, so that the expected bytes can be written down.
TerminalCodes readable_codes(bool background_erases = true) {
    TerminalCodes codes;
    codes.clear_all = "{C}";
    codes.reset_attributes = "{0}";
    codes.bold_on = "{B}";
    codes.hide_cursor = "{h}";
    codes.show_cursor = "{s}";
    codes.show_cursor_strongly = "{S}";
    codes.ring = "{!}";
    codes.background_erases = background_erases;
    codes.colour_count = 16;
    // Filled row by row, so the move to a position stands at row * text_columns + column.
    for (int row = 0; row < page_rows; ++row)
        for (int column = 0; column < text_columns; ++column)
            codes.moves.push_back("<" + std::to_string(row) + "," + std::to_string(column) + ">");
    for (int column = 0; column < text_columns; ++column)
        codes.column_moves.push_back("<" + std::to_string(column) + ">");
    for (int c = 0; c < 16; ++c) {
        codes.foregrounds[static_cast<std::size_t>(c)] = "{f" + std::to_string(c) + "}";
        codes.backgrounds[static_cast<std::size_t>(c)] = "{b" + std::to_string(c) + "}";
    }
    return codes;
}

using Cells = std::vector<TerminalCell>;

Cells blank_page() {
    return Cells(static_cast<std::size_t>(page_rows * text_columns));
}

// Takes a position counted from 1: with 80 columns, (3, 5) is index 2 * 80 + 4 = 164. The range is
// not checked, so row or column 0 must not be passed.
TerminalCell& at(Cells& cells, int row, int column) {
    return cells[static_cast<std::size_t>((row - 1) * text_columns + column - 1)];
}

class TerminalFrameWriter : public ::testing::Test {
protected:
    FrameWriter writer{readable_codes(), TerminalLook{}};
    Cells cells = blank_page();
};

TEST_F(TerminalFrameWriter, TheFirstFrameClearsToBlackAndDrawsOnlyWhatIsNotBlank) {
    at(cells, 1, 1) = {U'A', 11, 0};
    at(cells, 1, 2) = {U'\u2588', 11, 0};
    // Black is set before the clear, so the clear itself paints the blanks and they need no bytes.
    // A needs no move because the clear leaves the cursor at the top left.
    EXPECT_EQ(writer.frame(cells, std::nullopt), "{0}{b0}{C}{f14}A\u2588{h}");
}

TEST_F(TerminalFrameWriter, OnlyChangedCellsAreSentAndAnUnchangedFrameSendsNothing) {
    at(cells, 1, 1) = {U'A', 11, 0};
    writer.frame(cells, std::nullopt);
    EXPECT_EQ(writer.frame(cells, std::nullopt), "");

    at(cells, 3, 5) = {U'x', 11, 0};
    at(cells, 3, 9) = {U'y', 15, 0};
    at(cells, 3, 14) = {U'z', 15, 0};
    // Up to four unchanged cells are written again rather than jumped over.
    EXPECT_EQ(writer.frame(cells, std::nullopt), "<2,4>x   {f15}y    z");
    at(cells, 3, 20) = {U'w', 15, 0};
    at(cells, 3, 2) = {U'v', 15, 0};
    // The cursor is still on row 3, so the shorter column move is enough. The 17 unchanged cells
    // between v and w are too many to write again, and both letters use the {f15} already in
    // force.
    EXPECT_EQ(writer.frame(cells, std::nullopt), "<1>v<19>w");
    EXPECT_EQ(writer.frame(cells, std::nullopt), "");
}

// Between two changes on a row, an unchanged cell is written again in place of a
// cursor move only when it comes out the same in the colours in force by then.
TEST(TerminalFrameWriterBetweenChanges, ACellIsRewrittenOnlyWhenItLooksTheSame) {
    struct Case {
        const char* what;
        TerminalCell between;
        std::uint8_t changed_colour;  // of the changed cells either side
        std::string bytes;            // of the frame that changes them
    };
    // The first frame ends with c on row 3, leaving colour 11 on black in force. The second frame
    // therefore starts with a column move, and x needs a colour code only where the changed colour
    // is 15.
    const Case cases[] = {
        {"a letter in the colours in force", {U'b', 11, 0}, 11, "<4>xbz"},
        {"a letter in another colour", {U'b', 15, 0}, 11, "<4>x<6>z"},
        {"a letter on another background", {U'b', 11, 1}, 11, "<4>x<6>z"},
        {"a letter in the colour the first change set", {U'b', 15, 0}, 15, "<4>{f15}xbz"},
        {"a letter in the colour before the first change", {U'b', 11, 0}, 15, "<4>{f15}x<6>z"},
        {"a blank in another colour on the background in force", {U' ', 15, 0}, 11, "<4>x z"},
        {"a blank on another background", {U' ', 11, 1}, 11, "<4>x<6>z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameWriter writer{readable_codes(), TerminalLook{}};
        Cells cells = blank_page();
        at(cells, 3, 5) = {U'a', 11, 0};
        at(cells, 3, 6) = c.between;
        at(cells, 3, 7) = {U'c', 11, 0};
        writer.frame(cells, std::nullopt);
        at(cells, 3, 5) = {U'x', c.changed_colour, 0};
        at(cells, 3, 7) = {U'z', c.changed_colour, 0};
        EXPECT_EQ(writer.frame(cells, std::nullopt), c.bytes);
    }
}

TEST_F(TerminalFrameWriter, BlanksNeedOnlyTheirBackground) {
    at(cells, 2, 1) = {U'A', 15, 0};
    at(cells, 2, 3) = {U'\u258C', 9, 1};
    writer.frame(cells, std::nullopt);
    at(cells, 2, 1) = {};
    at(cells, 2, 3) = {};
    // The half block left {b4} in force, so black must be set again. No foreground is sent, since
    // a space shows none, and the unchanged middle cell is written as the second of the three
    // spaces.
    EXPECT_EQ(writer.frame(cells, std::nullopt), "<0>{b0}   ");
}

// A blank sets only its background, so the colours in force after it may be
// neither its own nor those of the letter before it.
TEST_F(TerminalFrameWriter, ALetterAfterABlankGetsTheColoursItNeeds) {
    at(cells, 1, 1) = {U'A', 11, 0};
    at(cells, 1, 2) = {U' ', 0, 1};
    at(cells, 1, 3) = {U'B', 11, 0};
    at(cells, 1, 4) = {U' ', 7, 0};
    at(cells, 1, 5) = {U'C', 7, 0};
    at(cells, 1, 6) = {U'D', 11, 0};
    // The blank in cell 2 sends {b4} but not its foreground, so {f14} is still in force and B
    // needs just {b0}. The blank in cell 4 sends no code at all, so the change to {f7} falls to C.
    EXPECT_EQ(writer.frame(cells, std::nullopt), "{0}{b0}{C}{f14}A{b4} {b0}B {f7}C{f14}D{h}");
}

TEST_F(TerminalFrameWriter, TheCursorIsShownAtTheEditingPositionInItsMode) {
    writer.frame(cells, std::nullopt);
    EXPECT_EQ(writer.frame(cells, InputCursor{7, 17, InputMode::overwrite}), "<6,16>{s}");
    EXPECT_EQ(writer.frame(cells, InputCursor{7, 17, InputMode::overwrite}), "");
    at(cells, 7, 17) = {U'4', 15, 0};
    // Writing the 4 in column 17 leaves the cursor in column 18, where it is wanted, so neither a
    // move nor a new show code follows.
    EXPECT_EQ(writer.frame(cells, InputCursor{7, 18, InputMode::overwrite}), "{f15}4");
    EXPECT_EQ(writer.frame(cells, InputCursor{7, 18, InputMode::insert}), "{S}");
    EXPECT_EQ(writer.frame(cells, std::nullopt), "{h}");
}

// Terminals differ on whether the cursor wraps at once after the last column, so its position
// there can't be relied on. The b gets a full move although it is the very next cell.
TEST_F(TerminalFrameWriter, AfterTheLastColumnTheCursorIsMovedAgain) {
    writer.frame(cells, std::nullopt);
    at(cells, 4, 80) = {U'a', 15, 0};
    at(cells, 5, 1) = {U'b', 15, 0};
    EXPECT_EQ(writer.frame(cells, std::nullopt), "<3,79>{f15}a<4,0>b");
}

TEST_F(TerminalFrameWriter, ANoticeClearsTheScreenAndTheNextFrameIsWhole) {
    at(cells, 1, 1) = {U'A', 11, 0};
    writer.frame(cells, std::nullopt);
    EXPECT_EQ(writer.notice("larger, please"), "{0}{C}larger, please");
    // The notice overwrote the screen, so the unchanged A has to be sent again. The closing {h} is
    // missing because the cursor is already hidden.
    EXPECT_EQ(writer.frame(cells, std::nullopt), "{0}{b0}{C}{f14}A");
    EXPECT_EQ(writer.bells(2), "{!}{!}");
}

TEST(TerminalFrameWriterWithEightColours, BrightColoursAreBoldAndBoldEndsWithAReset) {
    FrameWriter writer(readable_codes(), TerminalLook{Charset::unicode, ColourDepth::eight});
    Cells cells = blank_page();
    at(cells, 1, 1) = {U'A', 9, 0};
    at(cells, 1, 2) = {U'B', 1, 0};
    at(cells, 1, 3) = {U'\u258C', 9, 1};
    // B is the plain form of A's blue, and bold can be ended only by {0}. That reset also drops
    // the colours, so {f4} and {b0} are sent again before B.
    EXPECT_EQ(writer.frame(cells, std::nullopt), "{0}{b0}{C}{B}{f4}A{0}{f4}{b0}B{B}{b4}\u258C{h}");
}

TEST(TerminalFrameWriterWithoutBackgroundErase, EveryCellIsDrawnAfterAClear) {
    FrameWriter writer(readable_codes(false), TerminalLook{});
    const std::string first{writer.frame(blank_page(), std::nullopt)};
    // The clear can't paint the background here, so black is set after it and the blanks are
    // written out. The 11 characters are {0}, {C}, {b0} and the first space.
    EXPECT_EQ(first.substr(0, 11), "{0}{C}{b0} ");
    EXPECT_EQ(std::count(first.begin(), first.end(), ' '), page_rows * text_columns);
    EXPECT_EQ(writer.frame(blank_page(), std::nullopt), "");
}

TEST(TerminalFrameWriterOnAScrollingTerminal, TheBottomRightCellIsLeftAlone) {
    TerminalCodes codes = readable_codes();
    codes.skip_bottom_right = true;
    FrameWriter writer(codes, TerminalLook{});
    Cells cells = blank_page();
    at(cells, 30, 79) = {U'y', 15, 0};
    at(cells, 30, 80) = {U'z', 15, 0};
    // The z beside y is left out, since writing the bottom right cell could scroll the page up a
    // row.
    EXPECT_EQ(writer.frame(cells, std::nullopt), "{0}{b0}{C}<29,78>{f15}y{h}");
}

}  // namespace
}  // namespace lf
