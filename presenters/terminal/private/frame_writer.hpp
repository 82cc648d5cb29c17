#pragma once
// The bytes that bring the terminal from what it shows to the next frame: only the
// cells that changed, with as few moves and colour changes as the order allows.
// It knows the terminal only through its codes, so it can be tested on its own.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "presenters/terminal/private/cell_rendering.hpp"
#include "presenters/terminal/private/terminal_codes.hpp"

namespace lf {

// A frame's bytes, in memory kept from frame to frame: room is made once for a piece
// of known length, and its bytes go in without a check each.
class FrameBytes {
public:
    void clear() { size_ = 0; }
    // Where `length` bytes can go; added() says where they ended.
    char* room(std::size_t length) {
        if (capacity_ - size_ < length) grow(length);
        return data_.get() + size_;
    }
    void added(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    void append(std::string_view bytes);
    std::string_view view() const { return {data_.get(), size_}; }

private:
    void grow(std::size_t length);

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

class FrameWriter {
public:
    FrameWriter(TerminalCodes codes, TerminalLook look);

    // Forget what the terminal shows: the next frame clears it, draws every cell and
    // shows or hides the cursor.
    void invalidate();

    // Puts the page where `placement` says; the next frame is whole.
    void place(PageOnTerminal placement);

    // The bytes for a frame of page_rows x text_columns cells, row by row, with the
    // terminal's cursor at the line input's editing position (a cell of the page,
    // from 1), if any; empty when the terminal already shows it. They stay valid
    // until the next frame.
    std::string_view frame(std::span<const TerminalCell> cells, std::optional<InputCursor> cursor);
    // The same, where only the `changed` columns of each row may differ from the
    // frame before: only those are compared, unless the frame is whole.
    std::string_view frame(std::span<const TerminalCell> cells, const ChangedColumns& changed,
                           std::optional<InputCursor> cursor);

    // Whether the terminal shows the last frame as it was made: a frame of the same
    // cells and cursor would be empty.
    bool up_to_date() const { return !whole_ && cursor_shown_ != CursorShown::unknown; }

    // The screen cleared but for one line of text at the top; the next frame is whole.
    std::string notice(std::string_view text);

    std::string bells(std::uint64_t count) const;

    const TerminalCodes& codes() const { return codes_; }

private:
    struct Attributes {
        int foreground = -1;  // the terminal's colour numbers; -1 unknown
        int background = -1;
        bool bold = false;
        bool operator==(const Attributes&) const = default;
    };
    enum class CursorShown { unknown, hidden, normal, strong };

    Attributes attributes_of(const TerminalCell& cell) const;
    bool looks_the_same(const TerminalCell& cell, const Attributes& current) const;
    void clear();
    // The cursor to (row, column), where it is not there already.
    void move_to(int row, int column, std::span<const TerminalCell> cells) {
        if (cursor_row_ != row || cursor_column_ != column) move_cursor(row, column, cells);
    }
    void move_cursor(int row, int column, std::span<const TerminalCell> cells);
    void forget_cursor() {
        cursor_row_ = -1;
        cursor_column_ = -1;
    }
    void set_attributes(const TerminalCell& cell) {
        // Most cells have the colours of the one written before them.
        if ((cell.foreground | cell.background << 8) != current_colours_) change_attributes(cell);
    }
    void change_attributes(const TerminalCell& cell);
    void put(const TerminalCell& cell);
    void show_cursor(std::optional<InputCursor> cursor);
    // The colour codes, made the first time a frame needs them.
    const std::string& foreground(int number);
    const std::string& background(int number);

    TerminalCodes codes_;
    TerminalLook look_;
    // The terminal's colour number of each page colour, worked out once.
    std::array<std::int8_t, 16> colour_numbers_{};
    CursorMoves moves_;
    std::string margin_;
    bool at_top_left_ = true;
    bool at_bottom_right_ = true;
    bool whole_ = true;
    std::vector<TerminalCell> shown_;
    std::optional<Attributes> current_;
    // The colours (foreground, background << 8) of the last cell that set current_
    // up as its own; -1 when none did.
    int current_colours_ = -1;
    // Where the terminal's cursor stands, counted from 0; -1 when unknown.
    int cursor_row_ = -1;
    int cursor_column_ = -1;
    CursorShown cursor_shown_ = CursorShown::unknown;
    FrameBytes out_;
};

}  // namespace lf
