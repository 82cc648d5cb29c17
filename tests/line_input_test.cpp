/*
 * Checks line editing by feeding keys to an InputLine and reading back its text, the echoed cells,
 * the bells and the shown cursor. The InputLineTest cases call feed_key directly on a Screen that
 * lives for one whole test, so tables of cases place the cursor again before each line. The
 * NumberLineTest cases run read_number_line on a Console instead, where a ScriptedPresenter hands
 * over one key per wait until the line is taken or the input ends. Both groups write their keys as
 * strings that script turns into Key values, and compare screen state through row_text and where.
 */
#include "input/line_input.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "input/console.hpp"
#include "input/key.hpp"
#include "input/line_editing.hpp"
#include "input/presenter.hpp"
#include "screen/page.hpp"
#include "screen/screen.hpp"

namespace lf {
namespace {

using Keys = std::vector<Key>;

// A piece that starts with character 0 is one extended key (its key text); any
// other piece is typed character by character.
Keys script(std::initializer_list<std::string> pieces) {
    Keys keys;
    for (const std::string& piece : pieces) {
        // Both conditions matter: the text of an extended key is a zero character followed by its
        // scan code, and std::string keeps that zero, so the size is still 2.
        if (piece.size() == 2 && piece[0] == '\0') {
            keys.push_back(extended_key(static_cast<std::uint8_t>(piece[1])));
        } else {
            for (char c : piece) keys.push_back(character_key(static_cast<std::uint8_t>(c)));
        }
    }
    return keys;
}

// Works for the capitals A to Z, which map to the codes 1 to 26: 'K' gives 75 - 65 + 1 = 11 and
// 'R' gives 18. A lower-case letter would land outside that range.
std::string ctrl(char letter) {
    return character_key(static_cast<std::uint8_t>(letter - 'A' + 1)).text();
}

// These are strings rather than Key values so that they can stand next to typed text in one script
// call. The extended ones take their text from extended_key, which keeps them in the form that
// script recognises.
const std::string enter = "\r";
const std::string backspace = "\b";
const std::string tab = "\t";
const std::string esc = "\x1b";
const std::string home = extended_key(scan::home).text();
const std::string end = extended_key(scan::end).text();
const std::string left = extended_key(scan::left).text();
const std::string right = extended_key(scan::right).text();
const std::string up = extended_key(scan::up).text();
const std::string ins = extended_key(scan::insert).text();
const std::string del = extended_key(scan::del).text();
const std::string ctrl_left = extended_key(scan::ctrl_left).text();
const std::string ctrl_right = extended_key(scan::ctrl_right).text();
const std::string ctrl_end = extended_key(scan::ctrl_end).text();

// Reads cells of a single row and does not wrap, so a line that continues on the next row needs
// one call per row. Rows and columns count from 1.
std::string row_text(const Screen& screen, int row, int column, int count) {
    std::string text;
    for (int c = column; c < column + count; ++c)
        text.push_back(static_cast<char>(screen.page().at(row, c).byte));
    return text;
}

// Folds presence, position and mode into one string, so a single comparison covers them together
// and a failure prints something readable, such as "7,21 overwrite" or "none".
std::string where(const std::optional<InputCursor>& cursor) {
    if (!cursor) return "none";
    return std::to_string(cursor->row) + "," + std::to_string(cursor->column) +
           (cursor->mode == InputMode::insert ? " insert" : " overwrite");
}

class InputLineTest : public ::testing::Test {
protected:
    // Cursor row 7, column 17 is the starting point that the expected positions below are counted
    // from, unless a test moves the cursor first.
    void SetUp() override {
        show_graphics_page(screen);
        set_colour(screen, colour::yellow);
        move_cursor(screen, 7, 17);
    }
    // The line starts wherever the screen's cursor stands at the call, so move the cursor before
    // calling this. The results of feed_key are dropped; a test that cares about the end of the
    // line feeds Enter itself. The line is returned so that the caller can go on feeding keys to
    // it.
    InputLine type(const Keys& keys) {
        InputLine input = start_line(screen);
        for (const Key key : keys) feed_key(input, screen, key);
        return input;
    }
    Screen screen;
};

struct EditCase {
    const char* name;
    Keys keys;
    std::string line;
    // The number of rings this case adds, not the screen's running total.
    std::uint64_t bells;
};

TEST_F(InputLineTest, EditingKeysShapeTheLine) {
    // 255 characters is the longest line the editor accepts, so the next appended or inserted
    // character must ring.
    const std::string full(255, '1');
    // Most cases end by typing a marker character, which shows where the position was. In "12 34
    // 56", Ctrl+Left moves from offset 8 to offset 6, so the x replaces the 5 and gives "12 34
    // x6". Tab fills up to the next multiple of 8: from 8 characters it adds eight blanks to reach
    // 16, while from 250 it would have to reach 256, past the limit, so it types none of them.
    const std::vector<EditCase> cases = {
        {"overwrite at the start", script({"123", home, "9"}), "923", 0},
        {"Ins inserts", script({"123", home, ins, "9"}), "9123", 0},
        {"Ctrl+R inserts, twice overwrites", script({"123", home, ctrl('R'), "9", ctrl('R'), "8"}),
         "9823", 0},
        {"Backspace deletes left", script({"123", left, backspace}), "13", 0},
        {"Backspace at the start deletes the first", script({"123", home, backspace}), "23", 0},
        {"Backspace on an empty line", script({backspace, "1"}), "1", 0},
        {"Del deletes at the position", script({"123", left, left, del}), "13", 0},
        {"Del at the end does nothing", script({"123", del}), "123", 0},
        {"Right at the end adds a blank", script({"12", right, "3"}), "12 3", 0},
        {"Right moves within the line", script({"123", home, right, "9"}), "193", 0},
        {"Left at the start stays", script({"12", home, left, "9"}), "92", 0},
        {"End and Ctrl+N go to the end", script({"12", home, end, "3", ctrl('K'), ctrl('N'), "4"}),
         "1234", 0},
        {"Ctrl+K goes to the start", script({"123", ctrl('K'), "9"}), "923", 0},
        {"Tab types blanks to 8", script({"1", tab, "2"}), "1       2", 0},
        {"Tab at a multiple of 8 goes to the next", script({"12345678", tab, "9"}),
         "12345678        9", 0},
        {"Tab overwrites", script({"abcdefghij", home, tab}), "        ij", 0},
        {"Tab inserts", script({"ab", home, ins, tab}), "        ab", 0},
        {"Ctrl+End deletes to the end", script({"12345", home, right, right, ctrl_end}), "12", 0},
        {"Ctrl+E deletes to the end", script({"12345", left, left, ctrl('E')}), "123", 0},
        {"Esc erases and editing goes on", script({"123", esc, "4"}), "4", 0},
        {"Ctrl+U erases", script({"123", left, ctrl('U'), "4"}), "4", 0},
        {"Ctrl+Left to the word start", script({"12 34 56", ctrl_left, "x"}), "12 34 x6", 0},
        {"Ctrl+Left skips blanks first", script({"12 34  ", ctrl_left, "x"}), "12 x4  ", 0},
        {"Ctrl+Right to the next word", script({"12 34 56", home, ctrl_right, "x"}), "12 x4 56", 0},
        {"Ctrl+Right past the last word", script({"12 34", home, ctrl_right, ctrl_right, "x"}),
         "12 34x", 0},
        {"Up and Down ring", script({"1", up, extended_key(scan::down).text(), "2"}), "12", 2},
        {"other keys ring",
         script({"1", extended_key(scan::f1).text(), ctrl('A'), "\x7f", ctrl('C'), "2"}), "12", 4},
        {"the 256th character rings and is dropped", script({full, "2"}), full, 1},
        {"inserting into a full line rings", script({full, home, ins, "2"}), full, 1},
        {"overwriting a full line is fine", script({full, home, "2"}), "2" + full.substr(1), 0},
        {"Right at the end of a full line rings", script({full, right}), full, 1},
        {"a Tab past 255 rings and types nothing", script({std::string(250, '1'), tab}),
         std::string(250, '1'), 1},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen is shared by the whole table and its bell count keeps growing, hence the
        // difference taken below.
        const std::uint64_t bells_before = screen.bells();
        // The previous case left the cursor elsewhere. Its echoed cells stay on the page, which
        // does no harm here because the text and the bells are compared, not the cells.
        move_cursor(screen, 7, 17);
        EXPECT_EQ(type(c.keys).text, c.line);
        EXPECT_EQ(screen.bells() - bells_before, c.bells);
    }
}

TEST_F(InputLineTest, EchoShowsExactlyTheLineInTheCurrentColour) {
    set_colour(screen, colour::cyan);
    // The cyan Zs act as a background: a cell that the echo touches without need would lose its
    // letter or its colour.
    put_text(screen, "ZZZZZZZZ");  // columns 17..24
    set_colour(screen, colour::yellow);
    move_cursor(screen, 7, 17);

    // Four characters fill columns 17 to 20, so column 21 must still hold its cyan Z although the
    // cursor is shown there.
    InputLine input = type(script({"1234"}));
    EXPECT_EQ(row_text(screen, 7, 17, 8), "1234ZZZZ");
    EXPECT_EQ(screen.page().at(7, 20), (TextCell{'4', colour::yellow}));
    EXPECT_EQ(screen.page().at(7, 21), (TextCell{'Z', colour::cyan}));
    EXPECT_EQ(where(screen.input_cursor()), "7,21 overwrite");

    // Deleting the 1 shortens the line to three characters, so the echo has to blank column 20,
    // which the line no longer covers, and must stop there. Ins leaves the text alone and changes
    // the mode shown with the cursor.
    for (const Key key : script({home, del, ins})) feed_key(input, screen, key);
    EXPECT_EQ(row_text(screen, 7, 17, 8), "234 ZZZZ");
    EXPECT_EQ(screen.page().at(7, 20), (TextCell{' ', colour::yellow}));
    EXPECT_EQ(where(screen.input_cursor()), "7,17 insert");

    // Erasing blanks the columns the line has covered, 17 to 20, and nothing beyond them.
    feed_key(input, screen, character_key(key_escape));
    EXPECT_EQ(row_text(screen, 7, 17, 8), "    ZZZZ");
    EXPECT_EQ(screen.page().at(7, 21), (TextCell{'Z', colour::cyan}));
}

TEST_F(InputLineTest, LongLineContinuesOnTheNextRow) {
    // Columns 75 to 80 hold six characters, so A to F stay on row 7 and G to J go to columns 1 to
    // 4 of row 8.
    move_cursor(screen, 7, 75);
    InputLine input = type(script({"ABCDEFGHIJ"}));
    EXPECT_EQ(row_text(screen, 7, 75, 6), "ABCDEF");
    EXPECT_EQ(row_text(screen, 8, 1, 5), "GHIJ ");
    EXPECT_EQ(where(screen.input_cursor()), "8,5 overwrite");

    // Home has to cross back to the row where the line began. Del then pulls G from row 8 up into
    // column 80 of row 7, and the freed cell at row 8, column 4 turns blank.
    for (const Key key : script({home, del})) feed_key(input, screen, key);
    EXPECT_EQ(row_text(screen, 7, 75, 6), "BCDEFG");
    EXPECT_EQ(row_text(screen, 8, 1, 4), "HIJ ");
    EXPECT_EQ(where(screen.input_cursor()), "7,75 overwrite");
}

TEST_F(InputLineTest, ScrollingAtTheBottomCarriesTheLineUp) {
    // The M marks how far the page scrolls: its row drops by one for each scroll.
    move_cursor(screen, 28, 1);
    put_text(screen, "M");
    move_cursor(screen, 29, 75);
    // The seventh character does not fit on row 29, the last row that scrolls, so the page moves
    // up once. The start of the line goes with it, from row 29 to row 28.
    InputLine input = type(script({"ABCDEFGHIJ"}));
    EXPECT_EQ(screen.page().at(27, 1).byte, 'M');
    EXPECT_EQ(row_text(screen, 28, 75, 6), "ABCDEF");
    EXPECT_EQ(row_text(screen, 29, 1, 4), "GHIJ");
    EXPECT_EQ(where(screen.input_cursor()), "29,5 overwrite");

    // The re-echo after the scroll must start from the moved row.
    for (const Key key : script({home, del})) feed_key(input, screen, key);
    EXPECT_EQ(row_text(screen, 28, 75, 6), "BCDEFG");
    EXPECT_EQ(row_text(screen, 29, 1, 4), "HIJ ");
    EXPECT_EQ(where(screen.input_cursor()), "28,75 overwrite");
    // The M is still on row 27, so echoing the line again did not scroll the page a second time.
    EXPECT_EQ(screen.page().at(27, 1).byte, 'M');
}

// Ten characters from column 71 end exactly in column 80. Plain text output would leave the cursor
// pending at column 81, but the editing position needs a real cell to be shown in, so the scroll
// happens before another key arrives.
TEST_F(InputLineTest, PositionAfterColumn80OnTheBottomRowScrollsAtOnce) {
    move_cursor(screen, 29, 71);
    type(script({"ABCDEFGHIJ"}));
    EXPECT_EQ(row_text(screen, 28, 71, 10), "ABCDEFGHIJ");
    EXPECT_EQ(where(screen.input_cursor()), "29,1 overwrite");
}

struct EnterCase {
    const char* name;
    int row, column;
    Keys keys;
    // The row expected after Enter; the column is 1 in each case.
    int cursor_row;
};

TEST_F(InputLineTest, EnterEndsTheLineBelowTheEditingPosition) {
    // What counts is the row of the editing position, not the last row of the line. "ABCDEFGHIJ"
    // typed from column 75 reaches row 8, so Enter at its end goes to row 9, but after Home the
    // position is on row 7 and Enter goes to row 8.
    const std::vector<EnterCase> cases = {
        {"short line", 7, 17, script({"12"}), 8},
        {"wrapped line, position at its end", 7, 75, script({"ABCDEFGHIJ"}), 9},
        {"wrapped line, position on its first row", 7, 75, script({"ABCDEFGHIJ", home}), 8},
        {"bottom row scrolls", 29, 17, script({"5"}), 29},
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(c.name);
        move_cursor(screen, c.row, c.column);
        InputLine input = type(c.keys);
        EXPECT_EQ(feed_key(input, screen, character_key(key_enter)), LineStep::ended);
        EXPECT_EQ(screen.page().row(), c.cursor_row);
        EXPECT_EQ(screen.page().column(), 1);
        // An ended line must take its cursor off the screen.
        EXPECT_FALSE(screen.input_cursor().has_value());
    }
    // Depends on the bottom-row case being the last in the table: its scroll carried the 5 from
    // row 29 to row 28.
    EXPECT_EQ(screen.page().at(28, 17).byte, '5');
}

TEST_F(InputLineTest, RefusedLineStartsAFreshLineInOverwriteMode) {
    // Insert mode is switched on first, so that the check for overwrite mode below proves a reset
    // and not just the default. The Enter in the script ends the line, which take_number_line then
    // judges.
    InputLine input = type(script({ins, "abc", enter}));
    EXPECT_EQ(take_number_line(input, screen), std::nullopt);
    EXPECT_EQ(input.text, "");
    EXPECT_EQ(input.mode, InputMode::overwrite);
    // The line was typed on row 7 and Enter moved to row 8; the message stands on row 9 and the
    // fresh line begins on row 10.
    EXPECT_EQ(where(screen.input_cursor()), "10,1 overwrite");
}

// Serves the scripted keys one per wait, then ends the input.
class ScriptedPresenter : public Presenter {
public:
    ScriptedPresenter(Keys keys, InputState at_end) : keys_(std::move(keys)), at_end_(at_end) {}

    Result<> open_graphics() override { return {}; }
    // Notes the request and the cursor before handing over a key, so a recorded cursor shows the
    // screen as it was when the reader began to wait. The wait that finds the script used up is
    // recorded too, and it returns the end state without adding a key.
    InputState wait_for_keys(const Screen& screen, KeyQueue& queue, WaitingFor what) override {
        waits.push_back(what);
        cursors.push_back(screen.input_cursor());
        if (next_ == keys_.size()) return at_end_;
        queue.push(keys_[next_++]);
        return input_open;
    }
    // Returns at once, so tests do not spend real time on pauses.
    InputState pause(const Screen&, KeyQueue&, std::chrono::milliseconds) override {
        return input_open;
    }
    void finish(const Screen&, std::span<const std::string>) override {}

    std::vector<WaitingFor> waits;
    // Runs parallel to waits: the same index belongs to the same wait.
    std::vector<std::optional<InputCursor>> cursors;

private:
    Keys keys_;
    std::size_t next_ = 0;
    InputState at_end_;
};

struct ScriptedRun {
    // The closed state as default makes a reader that asks for more keys than scripted stop
    // instead of waiting for ever. The screen is set up as in InputLineTest.
    explicit ScriptedRun(Keys keys, InputState at_end = input_closed)
        : presenter(std::move(keys), at_end), console{Screen{}, KeyQueue{}, presenter} {
        show_graphics_page(console.screen);
        set_colour(console.screen, colour::yellow);
        move_cursor(console.screen, 7, 17);
    }
    // Declared before console because members are built in declaration order and console is given
    // the presenter when it is built.
    ScriptedPresenter presenter;
    Console console;
};

struct ValueCase {
    const char* name;
    Keys keys;
    float value;
};

TEST(NumberLineTest, TakenLinesGiveTheirValue) {
    const std::vector<ValueCase> cases = {
        {"Enter alone", script({enter}), 0.0f},
        {"blanks around", script({"  12  ", enter}), 12.0f},
        {"blank inside", script({"1 2", enter}), 12.0f},
        {"hexadecimal", script({"&HFF", enter}), 255.0f},
        {"exponent", script({"1e2", enter}), 100.0f},
        {"Enter away from the end", script({"123", home, "9", enter}), 923.0f},
        {"erased and typed again", script({"77", esc, "5", enter}), 5.0f},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRun run(c.keys);
        const NumberLine taken = read_number_line(run.console);
        EXPECT_EQ(taken.state, input_open);
        EXPECT_EQ(taken.value, c.value);
        EXPECT_EQ(run.console.screen.page().row(), 8);
        EXPECT_EQ(run.console.screen.page().column(), 1);
        EXPECT_FALSE(run.console.screen.input_cursor().has_value());
        for (WaitingFor what : run.presenter.waits) EXPECT_EQ(what, WaitingFor::line);
    }
}

TEST(NumberLineTest, KeysTypedAheadAreTakenAndTheCursorIsShownWhileWaiting) {
    ScriptedRun run(script({"2", enter}));
    // This key is in the queue before reading starts, so it comes ahead of the scripted 2 and
    // Enter, giving 42.
    for (const Key key : script({"4"})) run.console.keys.push(key);
    EXPECT_EQ(read_number_line(run.console).value, 42.0f);
    // Two waits for three keys show that the queued 4 needed none. ASSERT stops the test here if
    // the count is wrong, before cursors is indexed. At the first wait the 4 is already echoed in
    // column 17, so the cursor stands in column 18.
    ASSERT_EQ(run.presenter.cursors.size(), 2u);
    EXPECT_EQ(where(run.presenter.cursors[0]), "7,18 overwrite");
}

struct RefusalCase {
    const char* name;
    int row;  // where the first line is typed, from column 17
    std::string first_line;
    int overflow_row;  // 0 when no overflow is shown
    int redo_row;
    int retry_row;  // where the second line, 5, is typed from column 1
    int cursor_row;
};

TEST(NumberLineTest, RefusedLinesAreReadAgainBelowTheirMessages) {
    // The rows are those seen after the whole run, with any scrolling done. For "1E39" typed on
    // row 7, Enter leads to row 8, Overflow stands on row 9, the redo message on row 10, the 5 on
    // row 11, and the cursor ends on row 12.
    const std::vector<RefusalCase> cases = {
        {"letters", 7, "abc", 0, 9, 10, 11},
        {"a comma and a second number", 7, "1,5", 0, 9, 10, 11},
        {"a second point", 7, "1.2.3", 0, 9, 10, 11},
        {"overflow", 7, "1E39", 9, 10, 11, 12},
        // Every line end from row 29 on scrolls: twice by the refusal, once by the 5.
        {"near the bottom", 27, "x", 0, 27, 28, 29},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRun run(script({c.first_line, enter, "5", enter}));
        move_cursor(run.console.screen, c.row, 17);
        EXPECT_EQ(read_number_line(run.console).value, 5.0f);
        const Screen& screen = run.console.screen;
        // Rows count from 1, so 0 is free to mean that no overflow message is expected.
        if (c.overflow_row != 0) {
            EXPECT_EQ(row_text(screen, c.overflow_row, 1, 9), "Overflow ");
        }
        // The compared texts include one cell past the last letter, so a longer message would fail
        // as well.
        EXPECT_EQ(row_text(screen, c.redo_row, 1, 16), "Redo from start ");
        EXPECT_EQ(screen.page().at(c.redo_row, 1).colour, colour::yellow);
        EXPECT_EQ(row_text(screen, c.retry_row, 1, 2), "5 ");
        EXPECT_EQ(screen.page().row(), c.cursor_row);
        EXPECT_EQ(screen.page().column(), 1);
    }
}

TEST(NumberLineTest, EndOfInputReturnsAtOnce) {
    // The interrupted state is only a value handed back by the presenter; no signal is raised.
    for (InputState state : {input_closed, interrupted_by(SIGINT)}) {
        ScriptedRun run(script({"12"}), state);
        const NumberLine result = read_number_line(run.console);
        EXPECT_EQ(result.state, state);
        EXPECT_FALSE(run.console.screen.input_cursor().has_value());
        // Two waits deliver the 1 and the 2, and the third reports the end. A fourth would mean
        // that the reader had asked again after the input ended.
        EXPECT_EQ(run.presenter.waits.size(), 3u);
        EXPECT_EQ(row_text(run.console.screen, 7, 17, 3), "12 ");
    }
}

}  // namespace
}  // namespace lf
