// The only file that reads terminfo. ncurses' terminfo library (tinfo) gives the
// strings; its screen library is not used for drawing, because its doupdate ends
// every frame by resetting the attributes, which costs more than the changed cells
// themselves when one typed digit is echoed.

#include "presenters/terminal/private/terminal_codes.hpp"

#include <algorithm>
#include <string_view>

#include "presenters/terminal/private/terminal_keys.hpp"

#define NCURSES_NOMACROS
#include <curses.h>
// term.h names every capability as a macro that reads the loaded description's own
// tables: the capabilities are read through those, with no look-up by name, but for
// the keys, some of which have only names. Nothing below uses the names otherwise.
#include <term.h>

namespace lf {

namespace {

// Padding ("$<5>", a delay for slow hardware terminals) is for tputs to wait out;
// these strings are written as they are, so it goes.
std::string without_padding(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, 2, "$<") == 0) {
            const std::size_t end = text.find('>', at);
            if (end != std::string_view::npos &&
                text.substr(at + 2, end - at - 2).find_first_not_of("0123456789.*/") ==
                    std::string_view::npos) {
                at = end + 1;
                continue;
            }
        }
        out += text[at++];
    }
    return out;
}

// A string capability as written, empty where the description has none.
std::string string_of(const char* value) {
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return without_padding(value);
}

}  // namespace

std::string with_parameters(const std::string& capability, int first, int second) {
    if (capability.empty()) return {};
    const char* value = tiparm(capability.c_str(), first, second);
    return value != nullptr ? without_padding(value) : "";
}

Result<TerminalCodes> load_terminal_codes(const char* type, int fd) {
    int error = 0;
    if (setupterm(type, fd, &error) != OK)
        return Error{"its type is unknown to the terminal database"};
    TerminalCodes codes;
    const std::string cup = string_of(cursor_address);
    if (cup.empty()) {
        del_curterm(cur_term);
        return Error{"it cannot place its cursor"};
    }
    codes.enter_screen = string_of(enter_ca_mode);
    codes.leave_screen = string_of(exit_ca_mode);
    codes.clear_all = string_of(clear_screen);
    codes.reset_attributes = string_of(exit_attribute_mode);
    codes.bold_on = string_of(enter_bold_mode);
    codes.hide_cursor = string_of(cursor_invisible);
    codes.show_cursor = string_of(cursor_normal);
    codes.show_cursor_strongly = string_of(cursor_visible);
    if (codes.show_cursor_strongly.empty()) codes.show_cursor_strongly = codes.show_cursor;
    codes.ring = string_of(bell);
    if (codes.ring.empty()) codes.ring.assign(1, '\a');
    codes.margins_off = string_of(exit_am_mode);
    codes.margins_on = string_of(enter_am_mode);
    if (has_status_line > 0) {
        codes.title_start = string_of(to_status_line);
        codes.title_end = string_of(from_status_line);
        // A title set the xterm way comes with xterm's title stack, which tmux keeps
        // too: pushed before ours, popped after. Ours is emptied before the pop ("dsl"
        // where the description has it) for a terminal that ignores the stack; xterm
        // and tmux ignore or undo that.
        const bool xterm_title = codes.title_start.starts_with("\x1b]");
        if (xterm_title) codes.title_save = "\x1b[22;0t";
        codes.title_restore = string_of(dis_status_line);
        if (codes.title_restore.empty()) codes.title_restore = codes.title_start + codes.title_end;
        if (xterm_title) codes.title_restore += "\x1b[23;0t";
    }
    codes.background_erases = back_color_erase > 0;
    codes.skip_bottom_right =
        auto_right_margin > 0 && eat_newline_glitch <= 0 && codes.margins_off.empty();
    codes.colour_count = std::max(0, static_cast<int>(max_colors));

    // tiparm needs no loaded description, so the page can be placed anew on a resize.
    codes.cup_template = cup;
    codes.hpa_template = string_of(column_address);
    codes.foreground_template = string_of(set_a_foreground);
    codes.background_template = string_of(set_a_background);
    if (codes.colour_count > 0)
        codes.backgrounds[0] = with_parameters(codes.background_template, 0);
    for (const auto& [name, key] : terminfo_key_names())
        if (std::string bytes = string_of(tigetstr(name)); !bytes.empty())
            codes.named_keys.emplace_back(std::move(bytes), key);

    del_curterm(cur_term);
    return codes;
}

CursorMoves::CursorMoves(const TerminalCodes& codes, int top, int left)
    : cup_(codes.cup_template),
      hpa_(codes.hpa_template),
      top_(top),
      left_(left),
      given_moves_(codes.moves),
      given_column_moves_(codes.column_moves) {
    if (!given_moves_.empty()) given_moves_.resize(page_rows * text_columns);
    if (!given_column_moves_.empty()) given_column_moves_.resize(text_columns);
}

PageOnTerminal place_on_terminal(const TerminalCodes& codes, int top, int left, int height,
                                 int width) {
    PageOnTerminal placement;
    placement.top = top;
    placement.left = left;
    placement.at_top_left = top == 0 && left == 0;
    placement.at_bottom_right = top + page_rows == height && left + text_columns == width;

    // Where clearing leaves the terminal's own background, the margin is painted
    // black as the page's own background, so that a light theme frames the page.
    if (codes.colour_count < 8 || codes.background_erases) return placement;
    const auto paint = [&](int row, int first, int last) {
        if (codes.skip_bottom_right && row == height - 1) last = std::min(last, width - 2);
        if (first > last) return;
        placement.margin += with_parameters(codes.cup_template, row, first);
        placement.margin.append(static_cast<std::size_t>(last - first + 1), ' ');
    };
    for (int row = 0; row < height; ++row) {
        if (row < top || row >= top + page_rows) {
            paint(row, 0, width - 1);
        } else {
            paint(row, 0, left - 1);
            paint(row, left + text_columns, width - 1);
        }
    }
    if (!placement.margin.empty())
        placement.margin = codes.reset_attributes + codes.backgrounds[0] + placement.margin;
    return placement;
}

}  // namespace lf
