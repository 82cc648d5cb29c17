/*
 * Checks how one text cell of the page becomes a terminal character with two colours. Most tests
 * put a byte, and perhaps a strip of bar pixels, into the cell at row 5, column 10 and compare
 * what render_cell gives with an expected TerminalCell. The table runs each case under four looks,
 * from Unicode or plain characters combined with sixteen or eight colours. Other tests compare
 * rendered cells with a real bar's pixels, go through all 256 byte values, and check the colour
 * numbers and the colouring of blanks between characters.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "case_names.hpp"
#include "presenters/terminal/private/cell_rendering.hpp"
#include "screen/page.hpp"
#include "sheet/sheet.hpp"
#include "sheet/stat_bars.hpp"

namespace lf {
namespace {

// The looks cover each pairing of character set and colour depth, because both affect how a bar
// cell is drawn.
constexpr TerminalLook unicode_look{Charset::unicode, ColourDepth::sixteen};
constexpr TerminalLook plain_look{Charset::plain, ColourDepth::sixteen};
constexpr TerminalLook plain_eight_look{Charset::plain, ColourDepth::eight};
constexpr TerminalLook unicode_eight_look{Charset::unicode, ColourDepth::eight};

using Columns = std::array<std::uint8_t, 8>;

Screen page() {
    Screen screen;
    show_graphics_page(screen);
    return screen;
}

// Writes the byte at (5, 10) as the editor would, then, if given, paints a bar's six
// pixel rows across the cell.
Screen page_with(std::uint8_t byte, std::uint8_t colour, std::optional<Columns> bar) {
    // Cell (5, 10) covers pixel columns 72 to 79 and pixel rows 64 to 79. The bar is painted after
    // the text, so its pixels lie over whatever the byte drew.
    Screen screen = page();
    move_cursor(screen, 5, 10);
    set_colour(screen, colour);
    // Building the string from a count and a character keeps byte 0, which would end a C string.
    put_text(screen, std::string(1, static_cast<char>(byte)));
    if (bar)
        for (int y = 68; y <= 73; ++y)
            for (int x = 0; x < 8; ++x)
                screen.fill_pixels(72 + x, y, 72 + x, y, (*bar)[static_cast<std::size_t>(x)]);
    return screen;
}

// One cell's content and the result expected under each look. A cell without a bar leaves the
// optional empty, and the same optional tells the test whether line pixels should be found.
struct CellCase {
    const char* what;
    std::uint8_t byte;
    std::uint8_t colour;
    std::optional<Columns> bar;
    TerminalCell unicode;
    TerminalCell plain;
    TerminalCell plain_eight;
    // With 8 colours a bar's unlit blue is shaded, apart from its lit blue made bold.
    TerminalCell unicode_eight;
};

class TerminalCellRendering : public ::testing::TestWithParam<CellCase> {};

TEST_P(TerminalCellRendering, GivesTheCharacterAndColoursTheCellShows) {
    const CellCase& c = GetParam();
    const Screen screen = page_with(c.byte, c.colour, c.bar);
    // Line pixels must be reported for the painted strip only; the pixels of a letter do not
    // count.
    EXPECT_EQ(holds_line_pixels(screen, 5, 10), c.bar.has_value()) << c.what;
    EXPECT_EQ(render_cell(screen, 5, 10, unicode_look), c.unicode) << c.what;
    EXPECT_EQ(render_cell(screen, 5, 10, plain_look), c.plain) << c.what;
    EXPECT_EQ(render_cell(screen, 5, 10, plain_eight_look), c.plain_eight) << c.what;
    EXPECT_EQ(render_cell(screen, 5, 10, unicode_eight_look), c.unicode_eight) << c.what;
}

// Stands for every cell that shows nothing, whatever colour it was written in: a space, byte 0 and
// a letter in black are all expected to equal it.
constexpr TerminalCell blank{};

// Block characters from U+2588 to U+258F fill 8 down to 1 columns from the left, so three lit
// columns give U+258D. Plain looks give the whole cell to the colour with most columns: three of
// eight lit counts as unlit, five as lit, and one blue column on black as blank. With sixteen
// colours that is a coloured space; with eight, light blue and blue share a terminal number, so
// '#' and ':' tell them apart.
INSTANTIATE_TEST_SUITE_P(Terminal, TerminalCellRendering,
                         ::testing::Values(CellCase{"a letter in its colour on black",
                                                    'A',
                                                    11,
                                                    std::nullopt,
                                                    {U'A', 11, 0},
                                                    {U'A', 11, 0},
                                                    {U'A', 11, 0},
                                                    {U'A', 11, 0}},
                                           CellCase{"Esc is its picture, never the byte",
                                                    27,
                                                    15,
                                                    std::nullopt,
                                                    {U'\u2190', 15, 0},
                                                    {U'<', 15, 0},
                                                    {U'<', 15, 0},
                                                    {U'\u2190', 15, 0}},
                                           CellCase{"an accented letter",
                                                    0x81,
                                                    14,
                                                    std::nullopt,
                                                    {U'\u00FC', 14, 0},
                                                    {U'u', 14, 0},
                                                    {U'u', 14, 0},
                                                    {U'\u00FC', 14, 0}},
                                           CellCase{"a blank looks the same in every colour", ' ',
                                                    11, std::nullopt, blank, blank, blank, blank},
                                           CellCase{"byte 0 has no picture", 0, 11, std::nullopt,
                                                    blank, blank, blank, blank},
                                           CellCase{"a letter in black shows nothing", 'A', 0,
                                                    std::nullopt, blank, blank, blank, blank},
                                           CellCase{"three lit columns of eight",
                                                    ' ',
                                                    7,
                                                    Columns{9, 9, 9, 1, 1, 1, 1, 1},
                                                    {U'\u258D', 9, 1},
                                                    {U' ', 1, 1},
                                                    {U':', 1, 0},
                                                    {U'\u258D', 9, 0}},
                                           CellCase{"five lit columns of eight",
                                                    ' ',
                                                    7,
                                                    Columns{9, 9, 9, 9, 9, 1, 1, 1},
                                                    {U'\u258B', 9, 1},
                                                    {U' ', 9, 9},
                                                    {U'#', 9, 1},
                                                    {U'\u258B', 9, 0}},
                                           CellCase{"a cell wholly lit",
                                                    ' ',
                                                    7,
                                                    Columns{9, 9, 9, 9, 9, 9, 9, 9},
                                                    {U'\u2588', 9, 0},
                                                    {U' ', 9, 9},
                                                    {U'#', 9, 1},
                                                    {U'\u2588', 9, 0}},
                                           CellCase{"a cell wholly unlit",
                                                    ' ',
                                                    7,
                                                    Columns{1, 1, 1, 1, 1, 1, 1, 1},
                                                    {U'\u2588', 1, 0},
                                                    {U' ', 1, 1},
                                                    {U':', 1, 0},
                                                    {U'\u2591', 1, 0}},
                                           CellCase{"the bar's last column alone",
                                                    ' ',
                                                    7,
                                                    Columns{1, 0, 0, 0, 0, 0, 0, 0},
                                                    {U'\u258F', 1, 0},
                                                    blank,
                                                    blank,
                                                    {U'\u258F', 1, 0}},
                                           CellCase{"the bar's end, mostly unlit",
                                                    ' ',
                                                    7,
                                                    Columns{1, 1, 1, 1, 1, 0, 0, 0},
                                                    {U'\u258B', 1, 0},
                                                    {U' ', 1, 1},
                                                    {U':', 1, 0},
                                                    {U'\u2591', 1, 0}},
                                           CellCase{"line pixels over a letter",
                                                    'x',
                                                    11,
                                                    Columns{9, 9, 1, 1, 1, 1, 1, 1},
                                                    {U'\u258E', 9, 1},
                                                    {U' ', 1, 1},
                                                    {U':', 1, 0},
                                                    {U'\u258E', 9, 0}}),
                         test::NamedByWhat{});

TEST(TerminalCellRendering, TheTextScreenShowsItsCellsWhateverThePixelsHold) {
    Screen screen = page_with(' ', 7, Columns{9, 9, 9, 9, 9, 9, 9, 9});
    show_text_screen(screen);
    move_cursor(screen, 5, 10);
    set_colour(screen, 7);
    put_text(screen, "X");
    // Painted after the switch to the text screen, so the cell surely has line pixels when it is
    // rendered, whatever the switch did to the earlier ones.
    screen.fill_pixels(75, 68, 75, 73, 9);
    EXPECT_EQ(render_cell(screen, 5, 10, unicode_look), (TerminalCell{U'X', 7, 0}));
}

// What a rendered cell shows across its eight pixel columns.
Columns columns_shown(const TerminalCell& cell) {
    // Turns a rendered cell back into pixels: 0x2590 minus the character is the number of columns
    // filled from the left, 8 for U+2588 and 1 for U+258F. Anything else counts as background
    // across the cell, which suits the blanks beyond a bar but would not describe a letter.
    Columns shown{};
    int lit = 0;
    if (cell.character >= U'\u2588' && cell.character <= U'\u258F')
        lit = 0x2590 - static_cast<int>(cell.character);
    for (int x = 0; x < 8; ++x)
        shown[static_cast<std::size_t>(x)] = x < lit ? cell.foreground : cell.background;
    return shown;
}

// Every rating from 0 to 255: the blocks reproduce the bar's pixel columns exactly.
TEST(TerminalCellRendering, FractionBlocksPutTheBarsBoundaryOnItsPixelColumn) {
    for (int value = 0; value <= 255; ++value) {
        Screen screen = page();
        set_logical_window(screen, -275, -275, 275, 275);
        SheetState sheet;
        sheet[Field::speed] = static_cast<float>(value);
        draw_stat_bar(screen, sheet, Field::speed);
        // Columns 41 to 78 cover pixels 320 to 623, past the bar's last possible column, 616. One
        // block character can show only two colours, and that is enough: the blue never starts
        // later than 616, which is the first pixel of cell 78, so no cell holds light blue, blue
        // and black together.
        for (int column = 41; column <= 78; ++column) {
            Columns pixels{};
            // Pixel row 212 is the top row of the speed bar; its other five rows hold the same
            // columns.
            for (int x = 0; x < 8; ++x)
                pixels[static_cast<std::size_t>(x)] = screen.pixel((column - 1) * 8 + x, 212);
            EXPECT_EQ(columns_shown(render_cell(screen, 14, column, unicode_look)), pixels)
                << "rating " << value << ", column " << column;
        }
    }
}

TEST(TerminalCellRendering, NoByteEverBecomesAControlCharacter) {
    for (int byte = 0; byte < 256; ++byte) {
        const char plain = plain_character(static_cast<std::uint8_t>(byte));
        // Plain characters must be printable ASCII, from the space to the tilde.
        EXPECT_TRUE(plain >= 0x20 && plain < 0x7F) << byte;
        // Written in colour 15 because a letter in black is rendered as a blank, which would hide
        // the character under test.
        const Screen screen = page_with(static_cast<std::uint8_t>(byte), 15, std::nullopt);
        const char32_t shown = render_cell(screen, 5, 10, unicode_look).character;
        // Besides the codes below 0x20 this rules out 0x7F and the range 0x80 to 0x9F, which
        // terminals may also take as controls.
        EXPECT_FALSE(shown < 0x20 || (shown >= 0x7F && shown < 0xA0)) << byte;
    }
}

TEST(TerminalColours, PageColoursMapByMeaningNotByNumber) {
    // The page's low bit is blue and its third bit red, while a terminal has them the other way
    // round, so the two bits swap and green stays. Page colour 11 (binary 1011) becomes 14 (1110).
    const std::array<int, 16> sixteen{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    // With eight colours the bright bit is dropped after the swap, so 11 becomes 6 and page
    // colours 1 and 9 both become 4.
    const std::array<int, 16> eight{0, 4, 2, 6, 1, 5, 3, 7, 0, 4, 2, 6, 1, 5, 3, 7};
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(terminal_colour(static_cast<std::uint8_t>(c), ColourDepth::sixteen),
                  sixteen[static_cast<std::size_t>(c)])
            << c;
        EXPECT_EQ(terminal_colour(static_cast<std::uint8_t>(c), ColourDepth::eight),
                  eight[static_cast<std::size_t>(c)])
            << c;
    }
}

TEST(TerminalColours, BlanksBetweenCharactersOfOneColourTakeThatColour) {
    const TerminalCell a{U'a', 11, 0};
    const TerminalCell b{U'b', 11, 0};
    const TerminalCell other{U'c', 3, 0};
    const TerminalCell block{U'\u258C', 9, 1};
    // A space shows only its background, so giving it colour 11 changes its stored foreground but
    // not its look.
    const TerminalCell filled{U' ', 11, 0};
    struct GapCase {
        std::vector<TerminalCell> row;
        std::vector<TerminalCell> expected;
    };
    // A gap is filled only when the characters on both sides agree. Different colours, the open
    // ends of a row and a neighbouring bar block leave the blanks as they were.
    const std::vector<GapCase> cases = {
        {{a, blank, blank, b}, {a, filled, filled, b}},
        {{a, blank, other}, {a, blank, other}},
        {{blank, a, blank}, {blank, a, blank}},
        {{a, blank, block}, {a, blank, block}},
    };
    for (const GapCase& c : cases) {
        // Worked on as a copy, since the function changes the row in place and the case is const.
        std::vector<TerminalCell> row = c.row;
        colour_blank_gaps(row);
        EXPECT_EQ(row, c.expected);
    }
}

}  // namespace
}  // namespace lf
