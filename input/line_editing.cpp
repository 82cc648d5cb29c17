#include "input/line_editing.hpp"

#include <algorithm>
#include <cstdint>

#include "input/key.hpp"
#include "screen/number_format.hpp"
#include "screen/page.hpp"

namespace lf {
namespace {

enum class Outcome { applied, bell };

struct Place {
    int row;
    int column;
};

// The cell of a line index: the line runs on from its start across row ends.
Place place_of(const InputLine& input, std::size_t index) {
    const int offset = input.start_column - 1 + static_cast<int>(index);
    return {input.start_row + offset / text_columns, offset % text_columns + 1};
}

// Scrolls the text area until the cell of `index` lies on it; the line moves up
// with the rows. Each round lifts the cell by one row, so the loop ends.
void make_room(InputLine& input, Screen& screen, std::size_t index) {
    const int bottom = screen.grid().text_area_rows();
    while (place_of(input, index).row > bottom) {
        move_cursor(screen, bottom, 1);
        line_feed(screen);
        --input.start_row;
    }
}

// Writes the line from `from` on, row piece by row piece so that no piece is moved
// to a fresh row, and blanks the cells up to `old_size` the line no longer covers.
void echo(const InputLine& input, Screen& screen, std::size_t from, std::size_t old_size) {
    std::string text = input.text.substr(from);
    if (old_size > input.text.size()) text.append(old_size - input.text.size(), ' ');
    std::size_t done = 0;
    while (done < text.size()) {
        const Place place = place_of(input, from + done);
        const auto room = static_cast<std::size_t>(text_columns - place.column + 1);
        const std::size_t count = std::min(room, text.size() - done);
        move_cursor(screen, place.row, place.column);
        put_text(screen, std::string_view(text).substr(done, count));
        done += count;
    }
}

void show_position(const InputLine& input, Screen& screen) {
    const Place place = place_of(input, input.position);
    move_cursor(screen, place.row, place.column);
    screen.set_input_cursor(InputCursor{place.row, place.column, input.mode});
}

// Typed characters replace or push aside the ones at the position, by the mode.
Outcome type_text(InputLine& input, std::string_view text) {
    const std::size_t size_after = input.mode == InputMode::insert
                                       ? input.text.size() + text.size()
                                       : std::max(input.text.size(), input.position + text.size());
    if (size_after > input_line_capacity) return Outcome::bell;
    if (input.mode == InputMode::insert)
        input.text.insert(input.position, text);
    else
        input.text.replace(input.position, text.size(), text);
    input.position += text.size();
    return Outcome::applied;
}

void toggle_mode(InputLine& input) {
    input.mode = input.mode == InputMode::insert ? InputMode::overwrite : InputMode::insert;
}

void delete_left(InputLine& input) {
    if (input.position > 0) {
        input.text.erase(--input.position, 1);
    } else if (!input.text.empty()) {
        input.text.erase(0, 1);
    }
}

void delete_at(InputLine& input) {
    if (input.position < input.text.size()) input.text.erase(input.position, 1);
}

void delete_to_end(InputLine& input) {
    input.text.erase(input.position);
}

void erase_line(InputLine& input) {
    input.text.clear();
    input.position = 0;
}

Outcome move_right(InputLine& input) {
    if (input.position == input.text.size()) return type_text(input, " ");
    ++input.position;
    return Outcome::applied;
}

// Blanks up to the next multiple of 8 from the line start; all or none of them.
Outcome tab(InputLine& input) {
    const std::size_t stop = (input.position / 8 + 1) * 8;
    return type_text(input, std::string(stop - input.position, ' '));
}

// A word is a run of non-blank characters. Ctrl+Right goes to the start of the
// next word (or the end of the line), Ctrl+Left to the start of the word the
// position stands in or after, else of the word before.
std::size_t next_word(const std::string& line, std::size_t position) {
    while (position < line.size() && line[position] != ' ') ++position;
    while (position < line.size() && line[position] == ' ') ++position;
    return position;
}

std::size_t previous_word(const std::string& line, std::size_t position) {
    while (position > 0 && line[position - 1] == ' ') --position;
    while (position > 0 && line[position - 1] != ' ') --position;
    return position;
}

Outcome apply_extended_key(InputLine& input, std::uint8_t scan_code) {
    switch (scan_code) {
        case scan::insert:
            toggle_mode(input);
            break;
        case scan::del:
            delete_at(input);
            break;
        case scan::left:
            if (input.position > 0) --input.position;
            break;
        case scan::right:
            return move_right(input);
        case scan::home:
            input.position = 0;
            break;
        case scan::end:
            input.position = input.text.size();
            break;
        case scan::ctrl_left:
            input.position = previous_word(input.text, input.position);
            break;
        case scan::ctrl_right:
            input.position = next_word(input.text, input.position);
            break;
        case scan::ctrl_end:
            delete_to_end(input);
            break;
        default:
            return Outcome::bell;
    }
    return Outcome::applied;
}

Outcome apply_character_key(InputLine& input, std::uint8_t character) {
    switch (character) {
        case key_backspace:
            delete_left(input);
            break;
        case key_tab:
            return tab(input);
        case 5:  // Ctrl+E
            delete_to_end(input);
            break;
        case 11:  // Ctrl+K
            input.position = 0;
            break;
        case 14:  // Ctrl+N
            input.position = input.text.size();
            break;
        case 18:  // Ctrl+R
            toggle_mode(input);
            break;
        case key_escape:
        case 21:  // Ctrl+U
            erase_line(input);
            break;
        default: {
            // 127 is Ctrl+Backspace on some keyboards, a control key like the rest; Ctrl+C
            // (3) comes here only when a presenter passes it on instead of interrupting.
            if (character < 32 || character == 127) return Outcome::bell;
            return type_text(input, std::string(1, static_cast<char>(character)));
        }
    }
    return Outcome::applied;
}

Outcome apply_key(InputLine& input, Key key) {
    if (key.is_extended()) return apply_extended_key(input, key.code());
    return apply_character_key(input, key.code());
}

void end_line(const InputLine& input, Screen& screen) {
    const Place place = place_of(input, input.position);
    move_cursor(screen, place.row, place.column);
    line_feed(screen);
    screen.set_input_cursor(std::nullopt);
}

}  // namespace

InputLine start_line(Screen& screen) {
    InputLine input;
    input.start_row = screen.grid().row();
    input.start_column = screen.grid().column();
    make_room(input, screen, 0);
    show_position(input, screen);
    return input;
}

LineStep feed_key(InputLine& input, Screen& screen, Key key) {
    if (key.is(key_enter)) {
        end_line(input, screen);
        return LineStep::ended;
    }
    const std::string before = input.text;
    if (apply_key(input, key) == Outcome::bell) screen.ring_bell();
    const std::size_t last = input.text.empty() ? 0 : input.text.size() - 1;
    make_room(input, screen, std::max(input.position, last));
    const auto common = std::min(before.size(), input.text.size());
    const auto first_change = static_cast<std::size_t>(
        std::mismatch(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(common),
                      input.text.begin())
            .first -
        before.begin());
    echo(input, screen, first_change, before.size());
    show_position(input, screen);
    return LineStep::editing;
}

std::optional<float> take_number_line(InputLine& input, Screen& screen) {
    const LineNumber number = read_line_number(input.text);
    if (number.reading == LineReading::taken) return number.value;
    line_feed(screen);
    if (number.reading == LineReading::overflow) put_text_line(screen, "Overflow");
    put_text_line(screen, "Redo from start");
    input = start_line(screen);
    return std::nullopt;
}

}  // namespace lf
