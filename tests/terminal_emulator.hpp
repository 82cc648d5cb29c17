#pragma once
// An emulated terminal (libvterm) as the screen of the editor under test: the
// bytes the editor sends go in, and its cells, colours, screens and bells come out.

#include <vterm.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "screen/utf8.hpp"

namespace lf::test {

struct EmulatedCell {
    char32_t character = U' ';
    int foreground = -1;  // the terminal's colour number; -1 for its default colour
    int background = -1;
    bool bold = false;
};

class EmulatedTerminal {
public:
    EmulatedTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
        vt_ = vterm_new(rows, columns);
        vterm_set_utf8(vt_, 1);
        vterm_output_set_callback(vt_, &EmulatedTerminal::on_output, this);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.settermprop = &EmulatedTerminal::on_property;
        callbacks_.bell = &EmulatedTerminal::on_bell;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    ~EmulatedTerminal() { vterm_free(vt_); }
    EmulatedTerminal(const EmulatedTerminal&) = delete;
    EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

    // Where the terminal's answers to queries go (back to the program).
    void set_reply(std::function<void(std::string_view)> reply) { reply_ = std::move(reply); }

    void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    void resize(int rows, int columns) {
        rows_ = rows;
        columns_ = columns;
        vterm_set_size(vt_, rows, columns);
    }

    // Cells are counted from (1, 1), as the editor counts its text cells.
    EmulatedCell cell(int row, int column) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
        EmulatedCell out;
        out.character = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
        out.foreground = colour_number(c.fg, VTERM_COLOR_DEFAULT_FG);
        out.background = colour_number(c.bg, VTERM_COLOR_DEFAULT_BG);
        out.bold = c.attrs.bold != 0;
        return out;
    }

    // The characters of `length` cells from (row, column), in UTF-8.
    std::string text(int row, int column, int length) const {
        std::string out;
        for (int c = column; c < column + length && c <= columns_; ++c)
            append_utf8(out, cell(row, c).character);
        return out;
    }
    std::string row_text(int row) const {
        std::string out = text(row, 1, columns_);
        out.erase(out.find_last_not_of(' ') + 1);
        return out;
    }
    bool screen_contains(std::string_view needle) const {
        for (int row = 1; row <= rows_; ++row)
            if (row_text(row).find(needle) != std::string::npos) return true;
        return false;
    }

    // Where the terminal's cursor stands, counted from (1, 1).
    std::pair<int, int> cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return {pos.row + 1, pos.col + 1};
    }

    bool on_alternate_screen() const { return alternate_screen_; }
    bool cursor_visible() const { return cursor_visible_; }
    int bells() const { return bells_; }
    const std::string& title() const { return title_; }

private:
    static int colour_number(const VTermColor& colour, int default_flag) {
        if ((colour.type & default_flag) != 0) return -1;
        if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
        return -2;  // a colour given as RGB: the editor never sends one
    }

    static void on_output(const char* bytes, size_t length, void* user) {
        auto* self = static_cast<EmulatedTerminal*>(user);
        if (self->reply_) self->reply_(std::string_view(bytes, length));
    }
    static int on_property(VTermProp property, VTermValue* value, void* user) {
        auto* self = static_cast<EmulatedTerminal*>(user);
        if (property == VTERM_PROP_ALTSCREEN) self->alternate_screen_ = value->boolean != 0;
        if (property == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
        if (property == VTERM_PROP_TITLE)
            self->title_ = value->string != nullptr ? value->string : "";
        return 1;
    }
    static int on_bell(void* user) {
        ++static_cast<EmulatedTerminal*>(user)->bells_;
        return 1;
    }

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    std::function<void(std::string_view)> reply_;
    int rows_;
    int columns_;
    bool alternate_screen_ = false;
    bool cursor_visible_ = true;
    int bells_ = 0;
    std::string title_;
};

}  // namespace lf::test
