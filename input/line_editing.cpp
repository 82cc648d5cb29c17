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
Place place_of(const LineEditor& editor, std::size_t index) {
    const int offset = editor.start_column - 1 + static_cast<int>(index);
    return {editor.start_row + offset / text_columns, offset % text_columns + 1};
}

// Scrolls the text area until the cell of `index` lies on it; the line moves up
// with the rows. Each round lifts the cell by one row, so the loop ends.
void make_room(LineEditor& editor, Screen& screen, std::size_t index) {
    const int bottom = screen.grid().text_area_rows;
    while (place_of(editor, index).row > bottom) {
        move_cursor(screen, bottom, 1);
        line_feed(screen);
        --editor.start_row;
    }
}

// Writes the line from `from` on, row piece by row piece so that no piece is moved
// to a fresh row, and blanks the cells up to `old_size` the line no longer covers.
void echo(const LineEditor& editor, Screen& screen, std::size_t from, std::size_t old_size) {
    std::string text = editor.line.substr(from);
    if (old_size > editor.line.size()) text.append(old_size - editor.line.size(), ' ');
    std::size_t done = 0;
    while (done < text.size()) {
        const Place place = place_of(editor, from + done);
        const auto room = static_cast<std::size_t>(text_columns - place.column + 1);
        const std::size_t count = std::min(room, text.size() - done);
        move_cursor(screen, place.row, place.column);
        put_text(screen, std::string_view(text).substr(done, count));
        done += count;
    }
}

void show_position(const LineEditor& editor, Screen& screen) {
    const Place place = place_of(editor, editor.position);
    move_cursor(screen, place.row, place.column);
    screen.input_cursor = InputCursor{place.row, place.column, editor.mode};
    ++screen.version;
}

// Typed characters replace or push aside the ones at the position, by the mode.
Outcome type_text(LineEditor& editor, std::string_view text) {
    const std::size_t size_after =
        editor.mode == InputMode::insert
            ? editor.line.size() + text.size()
            : std::max(editor.line.size(), editor.position + text.size());
    if (size_after > input_line_capacity) return Outcome::bell;
    if (editor.mode == InputMode::insert)
        editor.line.insert(editor.position, text);
    else
        editor.line.replace(editor.position, text.size(), text);
    editor.position += text.size();
    return Outcome::applied;
}

void toggle_mode(LineEditor& editor) {
    editor.mode = editor.mode == InputMode::insert ? InputMode::overwrite : InputMode::insert;
}

void delete_left(LineEditor& editor) {
    if (editor.position > 0) {
        editor.line.erase(--editor.position, 1);
    } else if (!editor.line.empty()) {
        editor.line.erase(0, 1);
    }
}

void delete_at(LineEditor& editor) {
    if (editor.position < editor.line.size()) editor.line.erase(editor.position, 1);
}

void delete_to_end(LineEditor& editor) {
    editor.line.erase(editor.position);
}

void erase_line(LineEditor& editor) {
    editor.line.clear();
    editor.position = 0;
}

Outcome move_right(LineEditor& editor) {
    if (editor.position == editor.line.size()) return type_text(editor, " ");
    ++editor.position;
    return Outcome::applied;
}

// Blanks up to the next multiple of 8 from the line start; all or none of them.
Outcome tab(LineEditor& editor) {
    const std::size_t stop = (editor.position / 8 + 1) * 8;
    return type_text(editor, std::string(stop - editor.position, ' '));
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

Outcome apply_extended_key(LineEditor& editor, std::uint8_t scan_code) {
    switch (scan_code) {
        case scan::insert:
            toggle_mode(editor);
            break;
        case scan::del:
            delete_at(editor);
            break;
        case scan::left:
            if (editor.position > 0) --editor.position;
            break;
        case scan::right:
            return move_right(editor);
        case scan::home:
            editor.position = 0;
            break;
        case scan::end:
            editor.position = editor.line.size();
            break;
        case scan::ctrl_left:
            editor.position = previous_word(editor.line, editor.position);
            break;
        case scan::ctrl_right:
            editor.position = next_word(editor.line, editor.position);
            break;
        case scan::ctrl_end:
            delete_to_end(editor);
            break;
        default:
            return Outcome::bell;
    }
    return Outcome::applied;
}

Outcome apply_character_key(LineEditor& editor, std::string_view key) {
    switch (static_cast<std::uint8_t>(key[0])) {
        case key_backspace:
            delete_left(editor);
            break;
        case key_tab:
            return tab(editor);
        case 5:  // Ctrl+E
            delete_to_end(editor);
            break;
        case 11:  // Ctrl+K
            editor.position = 0;
            break;
        case 14:  // Ctrl+N
            editor.position = editor.line.size();
            break;
        case 18:  // Ctrl+R
            toggle_mode(editor);
            break;
        case key_escape:
        case 21:  // Ctrl+U
            erase_line(editor);
            break;
        default: {
            // 127 is Ctrl+Backspace on some keyboards, a control key like the rest; Ctrl+C
            // (3) comes here only when a presenter passes it on instead of interrupting.
            const auto byte = static_cast<std::uint8_t>(key[0]);
            if (byte < 32 || byte == 127) return Outcome::bell;
            return type_text(editor, key);
        }
    }
    return Outcome::applied;
}

Outcome apply_key(LineEditor& editor, std::string_view key) {
    if (key.size() >= 2 && key[0] == '\0')
        return apply_extended_key(editor, static_cast<std::uint8_t>(key[1]));
    if (key.size() == 1) return apply_character_key(editor, key);
    return Outcome::bell;
}

void end_line(const LineEditor& editor, Screen& screen) {
    const Place place = place_of(editor, editor.position);
    move_cursor(screen, place.row, place.column);
    line_feed(screen);
    screen.input_cursor.reset();
    ++screen.version;
}

}  // namespace

LineEditor start_line(Screen& screen) {
    LineEditor editor;
    editor.start_row = screen.grid().row;
    editor.start_column = screen.grid().column;
    make_room(editor, screen, 0);
    show_position(editor, screen);
    return editor;
}

LineStep feed_key(LineEditor& editor, Screen& screen, std::string_view key) {
    if (key.empty()) return LineStep::editing;
    if (key.size() == 1 && key[0] == key_enter) {
        end_line(editor, screen);
        return LineStep::ended;
    }
    const std::string before = editor.line;
    if (apply_key(editor, key) == Outcome::bell) {
        ++screen.bells;
        ++screen.version;
    }
    const std::size_t last = editor.line.empty() ? 0 : editor.line.size() - 1;
    make_room(editor, screen, std::max(editor.position, last));
    const auto common = std::min(before.size(), editor.line.size());
    const auto first_change = static_cast<std::size_t>(
        std::mismatch(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(common),
                      editor.line.begin())
            .first -
        before.begin());
    echo(editor, screen, first_change, before.size());
    show_position(editor, screen);
    return LineStep::editing;
}

std::optional<float> take_number_line(LineEditor& editor, Screen& screen) {
    const LineNumber number = read_line_number(editor.line);
    if (number.reading == LineReading::taken) return number.value;
    line_feed(screen);
    if (number.reading == LineReading::overflow) put_text_line(screen, "Overflow");
    put_text_line(screen, "Redo from start");
    editor = start_line(screen);
    return std::nullopt;
}

}  // namespace lf
