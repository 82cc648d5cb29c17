// The screen's change tracking: every visible change moves the version, and each
// text row and each cell knows the version of its last change, so presenters redraw
// only those.

#include "screen/screen.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "screen/page.hpp"

namespace lf {
namespace {

// The rows whose version is newer than `seen`.
std::set<int> rows_changed_since(const Screen& screen, std::uint64_t seen) {
    // A row is included when its version is strictly newer; a row last changed at exactly seen is
    // left out.
    std::set<int> rows;
    for (int row = 1; row <= page_rows; ++row)
        if (screen.row_version(row) > seen) rows.insert(row);
    return rows;
}

std::set<int> all_rows() {
    std::set<int> rows;
    for (int row = 1; row <= page_rows; ++row) rows.insert(row);
    return rows;
}

// The version and the rows are stated apart because a change can move the version without touching
// a row, as the bell and the input mark do.
struct ChangeCase {
    const char* what;
    // Runs on a screen that already holds the yellow A, the light blue bar and the current colour
    // yellow.
    std::function<void(Screen&)> change;
    bool version_moves;
    std::set<int> rows;
};

TEST(ScreenChanges, EachChangeMarksExactlyTheRowsItTouches) {
    const std::vector<ChangeCase> cases = {
        {"a character",
         [](Screen& s) {
             s.put_cell(7, 17, {'5', colour::white});
         },
         true,
         {7}},
        {"the same character again",
         [](Screen& s) {
             // Equal to the cell the loop below puts there first, in byte and colour, so neither
             // the version nor the row may move.
             s.put_cell(3, 5, {'A', colour::yellow});
         },
         false,
         {}},
        {"the same character in another colour",
         [](Screen& s) {
             s.put_cell(3, 5, {'A', colour::cyan});
         },
         true,
         {3}},
        {"a blank over a drawn pixel",
         [](Screen& s) {
             // The bar drawn by the loop below starts at x = 320, the left edge of column 41 (320
             // / 8 + 1). Blanking the cell wipes those pixels, and that alone has to mark the row.
             s.put_cell(14, 41, {' ', 0});
         },
         true,
         {14}},
        {"a bar segment across rows 14 and 15",
         [](Screen& s) { s.fill_pixels(400, 220, 410, 230, colour::blue); },
         true,
         {14, 15}},
        {"pixels off the page", [](Screen& s) { s.fill_pixels(700, 10, 710, 20, 1); }, false, {}},
        {"blank rows", [](Screen& s) { s.clear_rows(20, 22); }, true, {20, 21, 22}},
        {"a scroll", [](Screen& s) { s.scroll_text_area(); }, true,
         [] {
             std::set<int> rows = all_rows();
             // The last row lies outside the scrolled area and must stay unmarked. Rows 1 to 29
             // are expected even where they were blank before and after.
             rows.erase(30);
             return rows;
         }()},
        {"the text screen", [](Screen& s) { s.set_mode(DisplayMode::text); }, true, all_rows()},
        {"the cursor alone", [](Screen& s) { s.set_cursor(9, 9); }, false, {}},
        {"the line input's mark",
         [](Screen& s) {
             // The mark is reported through the version alone: no row's version moves, so a
             // presenter that looks just at rows would miss it.
             s.set_input_cursor(InputCursor{7, 17});
         },
         true,
         {}},
        {"a bell", [](Screen& s) { s.ring_bell(); }, true, {}},
        {"the colour, which the mark is drawn in",
         [](Screen& s) { s.set_colour(colour::light_cyan); },
         true,
         {}},
        {"the colour it already has", [](Screen& s) { s.set_colour(colour::yellow); }, false, {}},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen for each case, so that no case sees marks left by an earlier one.
        Screen screen;
        show_graphics_page(screen);
        screen.put_cell(3, 5, {'A', colour::yellow});
        screen.fill_pixels(320, 212, 330, 217, colour::light_blue);  // inside (14, 41) and (14, 42)
        // Sets the starting colour for the last cases: light cyan is then a change, and yellow is
        // none.
        set_colour(screen, colour::yellow);
        // Read after the preparation, or the A and the bar would be reported as changes of the
        // case.
        const std::uint64_t seen = screen.version();
        c.change(screen);
        // Comparing with the flag tests both directions: a case that says false fails if the
        // version moves at all.
        EXPECT_EQ(screen.version() > seen, c.version_moves);
        EXPECT_EQ(rows_changed_since(screen, seen), c.rows);
    }
}

// A cell is (row, column).
using Cells = std::set<std::pair<int, int>>;

// Works as rows_changed_since() does, one cell at a time. cell_versions() is indexed from 0 while
// columns count from 1, hence the column - 1.
Cells cells_changed_since(const Screen& screen, std::uint64_t seen) {
    Cells cells;
    for (int row = 1; row <= page_rows; ++row)
        for (int column = 1; column <= text_columns; ++column)
            if (screen.cell_versions(row)[column - 1] > seen) cells.insert({row, column});
    return cells;
}

// Both ends are included, so cells_of(7, 17, 17) is a single cell.
Cells cells_of(int row, int first_column, int last_column) {
    Cells cells;
    for (int column = first_column; column <= last_column; ++column) cells.insert({row, column});
    return cells;
}

// Every cell that looks different is marked, and only cells that were written are.
TEST(ScreenChanges, EachChangeMarksTheCellsThatLookDifferentAndNoneItDidNotWrite) {
    // Two sets leave the screen some freedom: the marked cells must include all of changed and
    // stay within written. A cell that is written but looks the same may go either way, such as
    // the A in the middle of "xAy".
    struct Case {
        const char* what;
        std::function<void(Screen&)> change;
        Cells changed;  // must be marked
        Cells written;  // may be marked
    };
    const Case cases[] = {
        {"a character",
         [](Screen& s) {
             s.put_cell(7, 17, {'5', colour::white});
         },
         cells_of(7, 17, 17), cells_of(7, 17, 17)},
        {"a run over the same character",
         [](Screen& s) { s.put_cells(3, 4, "xAy", colour::yellow); },
         {{3, 4}, {3, 6}},
         cells_of(3, 4, 6)},
        {"blanks over a drawn pixel",
         [](Screen& s) {
             // Writes columns 39 to 43, but the bar's pixels 320 to 330 lie in columns 41 and 42,
             // so those two alone must be marked.
             s.fill_cells(14, 39, 5, {' ', 0});
         },
         cells_of(14, 41, 42), cells_of(14, 39, 43)},
        {"a bar segment across two rows and two columns",
         [](Screen& s) { s.fill_pixels(400, 220, 410, 230, colour::blue); },
         [] {
             // Pixel 400 is in column 51 (400 / 8 + 1) and 410 in column 52; pixel row 220 is in
             // text row 14 (220 / 16 + 1) and 230 in row 15.
             Cells cells = cells_of(14, 51, 52);
             cells.merge(cells_of(15, 51, 52));
             return cells;
         }(),
         [] {
             // The same four cells again: a fill that marks a neighbouring cell fails here.
             Cells cells = cells_of(14, 51, 52);
             cells.merge(cells_of(15, 51, 52));
             return cells;
         }()},
        {"blank rows", [](Screen& s) { s.clear_rows(20, 20); }, cells_of(20, 1, text_columns),
         cells_of(20, 1, text_columns)},
        {"the same character again",
         [](Screen& s) {
             // Both sets are empty, so a mark anywhere on the page fails the case.
             s.put_cell(3, 5, {'A', colour::yellow});
         },
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen;
        show_graphics_page(screen);
        screen.put_cell(3, 5, {'A', colour::yellow});
        screen.fill_pixels(320, 212, 330, 217, colour::light_blue);  // inside (14, 41) and (14, 42)
        const std::uint64_t seen = screen.version();
        c.change(screen);
        const Cells marked = cells_changed_since(screen, seen);
        // The first loop finds changes that were missed, the second finds marks on cells that were
        // not written.
        for (const auto& cell : c.changed) EXPECT_TRUE(marked.contains(cell));
        for (const auto& cell : marked) EXPECT_TRUE(c.written.contains(cell));
    }
}

}  // namespace
}  // namespace lf
