#pragma once
// The escape strings of one terminal, looked up once in its terminfo description
// and kept as plain values, so that drawing needs no terminal library and can be
// tested with made-up strings.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "input/key.hpp"
#include "screen/screen.hpp"

namespace lf {

struct TerminalCodes {
    std::string enter_screen;  // to the alternate screen
    std::string leave_screen;  // back to the main screen, its history intact
    std::string clear_all;     // clear the screen, cursor to the top left
    std::string reset_attributes;
    std::string bold_on;
    std::string hide_cursor;
    std::string show_cursor;
    std::string show_cursor_strongly;  // the more visible cursor, for insert mode
    std::string ring;                  // the bell
    std::string margins_off;           // writing the last column does not wrap
    std::string margins_on;
    // Around a title for the terminal's window or status line, where it has one.
    std::string title_start;
    std::string title_end;
    // Before the first title: saves the user's. After the last: gives it back, or
    // where the terminal cannot, at least leaves none of ours.
    std::string title_save;
    std::string title_restore;
    // Clearing fills with the current background colour (xterm's "bce").
    bool background_erases = false;
    // Writing the bottom right cell would scroll the screen, and cannot be prevented.
    bool skip_bottom_right = false;
    int colour_count = 0;
    // The parameterised moves (cup, hpa) that CursorMoves makes its moves from.
    std::string cup_template;
    std::string hpa_template;
    // Made-up codes may give every move instead, with the page at the top left: to
    // (row, column), counted from 0, row by row; and to a column on the cursor's row.
    std::vector<std::string> moves;
    std::vector<std::string> column_moves;
    // The colours, each made from its template (setaf, setab) when first needed,
    // but for black's background, which clearing needs: empty until then.
    std::string foreground_template;
    std::string background_template;
    std::array<std::string, 16> foregrounds;
    std::array<std::string, 16> backgrounds;
    // Key sequences the description names, with the terminfo capability names'
    // meaning already resolved to key texts.
    std::vector<std::pair<std::string, Key>> named_keys;
};

// A parameterised capability with its parameters put in; empty where it is.
std::string with_parameters(const std::string& capability, int first, int second = 0);

// The cursor moves to the page's cells where the page stands on the terminal. Each
// is made from its template the first time it is needed and kept: a frame moves to
// few of the 2,400 cells, and the next frames mostly to the same ones. They are kept
// end to end in one string, so that a page of them costs no allocation a cell.
class CursorMoves {
public:
    // The page's top left cell at (top, left) of the terminal, counted from 0.
    CursorMoves(const TerminalCodes& codes, int top, int left);

    // To (row, column) of the page, counted from 0. Valid until the next call.
    std::string_view to(int row, int column) {
        const auto index = static_cast<std::size_t>(row * text_columns + column);
        if (!given_moves_.empty()) return given_moves_[index];
        return kept(moves_, page_rows * text_columns, index, moves_made_, cup_, top_ + row,
                    left_ + column);
    }
    // To a column of the page on the cursor's row; empty where the terminal has none.
    // Valid until the next call.
    std::string_view to_column(int column) {
        const auto index = static_cast<std::size_t>(column);
        if (!given_column_moves_.empty()) return given_column_moves_[index];
        if (hpa_.empty()) return {};
        return kept(column_moves_, text_columns, index, column_moves_made_, hpa_, left_ + column,
                    0);
    }

private:
    // Where a move lies in its string; none made while `size` is 0.
    struct Kept {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
    };
    // The places are made with the first move, so that codes never drawn with cost none.
    static std::string_view kept(std::vector<Kept>& moves, std::size_t count, std::size_t index,
                                 std::string& made, const std::string& capability, int first,
                                 int second) {
        if (moves.empty()) moves.resize(count);
        Kept& move = moves[index];
        if (move.size == 0) {
            move.at = static_cast<std::uint32_t>(made.size());
            made += with_parameters(capability, first, second);
            move.size = static_cast<std::uint32_t>(made.size() - move.at);
        }
        return std::string_view(made).substr(move.at, move.size);
    }

    std::string cup_;
    std::string hpa_;
    int top_;
    int left_;
    std::vector<Kept> moves_;
    std::vector<Kept> column_moves_;
    std::string moves_made_;
    std::string column_moves_made_;
    // Made-up codes' own moves, where they give them.
    std::vector<std::string> given_moves_;
    std::vector<std::string> given_column_moves_;
};

// Where the page stands on a terminal larger than it, and the bytes that paint the
// margin around it black after a clear.
struct PageOnTerminal {
    int top = 0;
    int left = 0;
    std::string margin;
    // Whether the page's first cell is the terminal's, where a clear leaves the cursor.
    bool at_top_left = true;
    // Whether the page's last cell is the terminal's, which may scroll when written.
    bool at_bottom_right = true;
};

// The page with its top left cell at (top, left), counted from 0, on a terminal of
// `width` x `height` cells.
PageOnTerminal place_on_terminal(const TerminalCodes& codes, int top, int left, int height,
                                 int width);

// Looks the terminal type up (nullptr: $TERM) for the terminal on `fd`; the reason
// when there is no usable description.
Result<TerminalCodes> load_terminal_codes(const char* type, int fd);

}  // namespace lf
