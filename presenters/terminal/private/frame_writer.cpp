/*
 * Produces the bytes that take a terminal from what it shows to the wanted cells. It remembers the
 * cells drawn, the cursor's place and look, and the attributes in force, and writes only what
 * differs, so its output must reach the terminal complete and in order. A frame clears first if
 * the whole page is due, then moves, sets attributes and writes for each differing cell, and
 * settles the cursor last. The view a frame returns looks into a buffer that the next frame
 * refills.
 */
#include "presenters/terminal/private/frame_writer.hpp"

#include <algorithm>
#include <cstring>

namespace lf {

namespace {

constexpr std::size_t cell_count = static_cast<std::size_t>(page_rows * text_columns);
// A cell the terminal may show anything in; the renderer never makes character 0.
constexpr TerminalCell unknown_cell{U'\0', 0, 0};
// Rewriting up to this many unchanged cells costs less than a cursor move.
constexpr int longest_rewrite = 4;
// The most bytes a character takes in UTF-8.
constexpr std::size_t longest_character = 4;

// Goes by the character alone: a space on a coloured background is blank too, so callers compare
// the background separately.
bool is_blank(const TerminalCell& cell) {
    return cell.character == U' ';
}

// As append_utf8, into room already made.
char* put_character(char* out, char32_t c) {
    // Writes one to four bytes without checking the room, so callers reserve longest_character for
    // each character.
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
        return out;
    }
    // The full block U+2588 takes the three-byte form and comes out as E2 96 88.
    if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
    return out;
}

}  // namespace

void FrameBytes::append(std::string_view bytes) {
    char* out = room(bytes.size());
    std::memcpy(out, bytes.data(), bytes.size());
    size_ += bytes.size();
}

// At least doubles the capacity, so that many small appends seldom copy: 4000 bytes in 4096 with
// 200 more to come give 8192. The old buffer is freed, so pointers into it end here.
void FrameBytes::grow(std::size_t length) {
    const std::size_t capacity = std::max({capacity_ * 2, size_ + length, std::size_t{4096}});
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

// The cursor moves and the colour table are built from codes_ and look_, so those two must be
// initialised first. Every cell starts unknown and so differs from anything rendered.
FrameWriter::FrameWriter(TerminalCodes codes, TerminalLook look)
    : codes_(std::move(codes)),
      look_(look),
      moves_(codes_, 0, 0),
      shown_(cell_count, unknown_cell) {
    // Worked out once for all page colours: colour 9 becomes 12 with sixteen colours and 4 with
    // eight, the same as colour 1.
    for (std::size_t c = 0; c < colour_numbers_.size(); ++c)
        colour_numbers_[c] =
            static_cast<std::int8_t>(terminal_colour(static_cast<std::uint8_t>(c), look_.depth));
}

// Writes nothing itself; the next frame clears the terminal and draws every cell.
void FrameWriter::invalidate() {
    whole_ = true;
    // Whoever had the terminal meanwhile may have shown or hidden its cursor.
    cursor_shown_ = CursorShown::unknown;
}

// Cell positions stay relative to the page; only the moves learn where it now stands. The margin
// is kept until the next clear sends it.
void FrameWriter::place(PageOnTerminal placement) {
    moves_ = CursorMoves(codes_, placement.top, placement.left);
    margin_ = std::move(placement.margin);
    at_top_left_ = placement.at_top_left;
    at_bottom_right_ = placement.at_bottom_right;
    whole_ = true;
}

std::string_view FrameWriter::frame(std::span<const TerminalCell> cells,
                                    std::optional<InputCursor> cursor) {
    // With every column marked as changed, the comparison with the shown cells alone decides what
    // is written.
    ChangedColumns every_column;
    every_column.fill({0, text_columns});
    return frame(cells, every_column, cursor);
}

// Defined here, before its one caller, so that the cell loop has it inline.
inline void FrameWriter::put(const TerminalCell& cell) {
    // The attributes must be in force before the character, which takes its colours from them.
    set_attributes(cell);
    out_.added(put_character(out_.room(longest_character), cell.character));
    // After the last column terminals differ in where the cursor stands.
    if (cursor_column_ >= 0 && cursor_column_ + 1 < text_columns) {
        ++cursor_column_;
    } else {
        forget_cursor();
    }
}

std::string_view FrameWriter::frame(std::span<const TerminalCell> cells,
                                    const ChangedColumns& changed,
                                    std::optional<InputCursor> cursor) {
    out_.clear();
    // Copied first, because clear() resets whole_ and the loop below still has to know.
    const bool whole = whole_;
    if (whole_) clear();
    // A shorter span is allowed; the cells it lacks are left alone.
    const std::size_t last = std::min(cells.size(), cell_count);
    // Writing the terminal's last cell can scroll the screen, so where that is a risk and the page
    // reaches that corner, the cell is left out.
    const bool skip_last = codes_.skip_bottom_right && at_bottom_right_ && last == cell_count;
    const std::size_t drawn = skip_last ? cell_count - 1 : last;
    for (int row = 0; row < page_rows; ++row) {
        // After a clear the changed columns are not enough, since unchanged cells are gone from
        // the terminal too.
        const ColumnRange columns =
            whole ? ColumnRange{0, text_columns} : changed[static_cast<std::size_t>(row)];
        const auto start = static_cast<std::size_t>(row * text_columns);
        const std::size_t end = std::min(start + static_cast<std::size_t>(columns.end), drawn);
        for (std::size_t i = start + static_cast<std::size_t>(columns.first); i < end; ++i) {
            // The ranges only narrow the search. A change outside them goes unseen, so the caller
            // must report every changed column.
            if (cells[i] == shown_[i]) continue;
            move_to(row, static_cast<int>(i - start), cells);
            put(cells[i]);
            shown_[i] = cells[i];
        }
    }
    // Comes last, because drawing cells moves the cursor.
    show_cursor(cursor);
    return out_.view();
}

// Replaces the whole picture with a message. The next frame clears it away and draws the page
// again.
std::string FrameWriter::notice(std::string_view text) {
    std::string out = codes_.reset_attributes + codes_.clear_all;
    out += text;
    if (cursor_shown_ != CursorShown::hidden) out += codes_.hide_cursor;
    cursor_shown_ = CursorShown::hidden;
    current_ = Attributes{};
    // No pair of colours packs to -1, so it stands for none known.
    current_colours_ = -1;
    forget_cursor();
    whole_ = true;
    return out;
}

std::string FrameWriter::bells(std::uint64_t count) const {
    std::string out;
    for (std::uint64_t i = 0; i < count; ++i) out += codes_.ring;
    return out;
}

FrameWriter::Attributes FrameWriter::attributes_of(const TerminalCell& cell) const {
    // With fewer than 8 colours none are sent, and bold alone sets bright cells apart.
    if (codes_.colour_count < 8) return {0, 0, cell.foreground >= 8};
    // Brightness is in the number with sixteen colours and in bold with eight: foreground 12 gives
    // 9 without bold, or 1 with bold.
    return {colour_numbers_[cell.foreground & 15], colour_numbers_[cell.background & 15],
            look_.depth == ColourDepth::eight && cell.foreground >= 8};
}

// A blank shows only its background; bold or the foreground make no difference.
bool FrameWriter::looks_the_same(const TerminalCell& cell, const Attributes& current) const {
    // Has to follow the same rules as attributes_of, or needed changes would be skipped.
    const bool coloured = codes_.colour_count >= 8;
    const int background = coloured ? colour_numbers_[cell.background & 15] : 0;
    if (background != current.background) return false;
    if (is_blank(cell)) return true;
    const int foreground = coloured ? colour_numbers_[cell.foreground & 15] : 0;
    const bool bold = (!coloured || look_.depth == ColourDepth::eight) && cell.foreground >= 8;
    return foreground == current.foreground && bold == current.bold;
}

// Built from the template at first use and then kept. A number the terminal lacks gives an empty
// code, which adds nothing to the output.
const std::string& FrameWriter::foreground(int number) {
    std::string& code = codes_.foregrounds[static_cast<std::size_t>(number)];
    if (code.empty() && number < codes_.colour_count)
        code = with_parameters(codes_.foreground_template, number);
    return code;
}

const std::string& FrameWriter::background(int number) {
    std::string& code = codes_.backgrounds[static_cast<std::size_t>(number)];
    if (code.empty() && number < codes_.colour_count)
        code = with_parameters(codes_.background_template, number);
    return code;
}

void FrameWriter::clear() {
    whole_ = false;
    out_.append(codes_.reset_attributes);
    current_ = Attributes{};
    current_colours_ = -1;
    const bool coloured = codes_.colour_count >= 8;
    // Such a terminal erases in the current background, so black has to be set before the clear.
    if (coloured && codes_.background_erases) {
        out_.append(background(0));
        current_->background = 0;
    }
    out_.append(codes_.clear_all);
    forget_cursor();
    // Clearing sends the cursor to the terminal's corner, which is a known place on the page only
    // if the page starts there.
    if (at_top_left_) {
        cursor_row_ = 0;
        cursor_column_ = 0;
    }
    if (!margin_.empty()) {
        // The margin's bytes leave the background black and the cursor somewhere else.
        out_.append(margin_);
        current_ = Attributes{};
        current_->background = 0;
        forget_cursor();
    }
    // Cleared to black the blanks are drawn already; cleared to the terminal's own
    // background, every cell must be drawn.
    const bool blanks_drawn = !coloured || codes_.background_erases;
    shown_.assign(cell_count, blanks_drawn ? TerminalCell{} : unknown_cell);
}

// Takes the cheapest way it finds: writing the cells between again, a move within the row, or a
// full move. `cells` must match what the terminal shows between the cursor and the target.
void FrameWriter::move_cursor(int row, int column, std::span<const TerminalCell> cells) {
    if (cursor_row_ == row && cursor_column_ >= 0 && cursor_column_ < column &&
        column - cursor_column_ <= longest_rewrite && current_) {
        // The cells between are unchanged: writing them again moves the cursor as well.
        const TerminalCell* between = &cells[static_cast<std::size_t>(row * text_columns)];
        // From column 10 to 13 this writes columns 10, 11 and 12 again, provided each is known and
        // looks right in the current attributes.
        bool can_rewrite = true;
        for (int c = cursor_column_; c < column && can_rewrite; ++c)
            can_rewrite = !(between[c] == unknown_cell) && looks_the_same(between[c], *current_);
        if (can_rewrite) {
            char* out = out_.room(longest_rewrite * longest_character);
            for (int c = cursor_column_; c < column; ++c)
                out = put_character(out, between[c].character);
            out_.added(out);
            cursor_column_ = column;
            return;
        }
    }
    const std::string_view move = moves_.to(row, column);
    if (cursor_row_ == row) {
        // An empty code means there is no such move; at equal length the full move is taken.
        const std::string_view column_move = moves_.to_column(column);
        out_.append(!column_move.empty() && column_move.size() < move.size() ? column_move : move);
    } else {
        out_.append(move);
    }
    cursor_row_ = row;
    cursor_column_ = column;
}

// Brings the terminal's attributes to what the cell needs, sending only the codes that make a
// visible difference.
void FrameWriter::change_attributes(const TerminalCell& cell) {
    // Both colours in one number: foreground 7 on background 1 is 263.
    const int colours = cell.foreground | cell.background << 8;
    if (current_ && looks_the_same(cell, *current_)) {
        if (!is_blank(cell)) current_colours_ = colours;
        return;
    }
    current_colours_ = -1;
    const Attributes wanted = attributes_of(cell);
    // Bold can only be ended by ending every attribute.
    if (!current_ || (current_->bold && !wanted.bold && !is_blank(cell))) {
        out_.append(codes_.reset_attributes);
        // The reset drops the colours too, so the comparisons below start from the default state.
        current_ = Attributes{};
    }
    if (wanted.bold && !current_->bold && !is_blank(cell)) {
        out_.append(codes_.bold_on);
        current_->bold = true;
    }
    if (codes_.colour_count < 8) return;
    // A blank's foreground is not sent, which spares a colour change nobody would see.
    if (!is_blank(cell) && wanted.foreground != current_->foreground) {
        out_.append(foreground(wanted.foreground));
        current_->foreground = wanted.foreground;
    }
    if (wanted.background != current_->background) {
        out_.append(background(wanted.background));
        current_->background = wanted.background;
    }
    // A blank leaves the foreground as it was, which may not be its own.
    current_colours_ = is_blank(cell) ? -1 : colours;
}

void FrameWriter::show_cursor(std::optional<InputCursor> cursor) {
    CursorShown wanted = CursorShown::hidden;
    if (cursor) {
        wanted = cursor->mode == InputMode::insert ? CursorShown::strong : CursorShown::normal;
        // The input cursor counts from 1, the moves from 0. By now shown_ holds what is on the
        // terminal, so cells on the way can be written again.
        move_to(cursor->row - 1, cursor->column - 1, shown_);
    }
    // After invalidate() the state is unknown, which never equals the wanted one, so the code is
    // sent again.
    if (wanted == cursor_shown_) return;
    switch (wanted) {
        case CursorShown::hidden:
            out_.append(codes_.hide_cursor);
            break;
        case CursorShown::normal:
            out_.append(codes_.show_cursor);
            break;
        case CursorShown::strong:
            out_.append(codes_.show_cursor_strongly);
            break;
        case CursorShown::unknown:
            break;
    }
    cursor_shown_ = wanted;
}

}  // namespace lf
