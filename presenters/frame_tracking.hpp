#pragma once
// What the presenters share about their frames: which rows changed since the frame
// last shown; and for those that draw pixels, where the line input's mark goes and
// its blink.
// Kept to the header, so every presenter's build has it without a source of its own.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

#include "screen/screen.hpp"

namespace lf {

// The screen and its version in the last frame shown; none when nothing is.
struct ShownFrame {
    const Screen* screen = nullptr;
    std::optional<std::uint64_t> version;
};

inline bool frame_changed(const ShownFrame& shown, const Screen& screen) {
    return shown.screen != &screen || !shown.version || *shown.version != screen.version();
}

// The version after which rows changed; none when every row must be drawn again.
// Row versions only tell what changed since an earlier version of the same screen.
inline std::optional<std::uint64_t> rows_changed_after(const ShownFrame& shown,
                                                       const Screen& screen) {
    if (shown.screen != &screen || !shown.version || *shown.version > screen.version())
        return std::nullopt;
    return shown.version;
}

inline bool row_changed(const Screen& screen, int row, std::optional<std::uint64_t> after) {
    return !after || screen.row_version(row) > *after;
}

// The line input's mark in page pixels, with its colour index.
struct Mark {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::uint8_t colour = 0;
    bool operator==(const Mark&) const = default;
};

// An underline to overwrite, a half-cell block to insert; none without a line input
// on the shown rows.
inline std::optional<Mark> mark_area(const Screen& screen) {
    const std::optional<InputCursor>& cursor = screen.input_cursor();
    if (!cursor || cursor->row < 1 || cursor->row > screen.grid().rows()) return std::nullopt;
    const int column = std::clamp(cursor->column, 1, text_columns);
    const int height = cursor->mode == InputMode::insert ? glyph_height / 2 : 2;
    return Mark{(column - 1) * glyph_width, cursor->row * glyph_height - height, glyph_width,
                height, screen.colour()};
}

// The usual blink rate of a text cursor.
inline constexpr auto blink_phase = std::chrono::milliseconds(530);

// The blink restarts, shown, whenever the editing position moves or the screen changes.
struct MarkBlink {
    using Clock = std::chrono::steady_clock;
    std::uint64_t version = 0;
    Clock::time_point start{};
};

// True when the screen changed since the blink last looked, which restarts it.
inline bool restart_blink(MarkBlink& blink, const Screen& screen,
                          MarkBlink::Clock::time_point now) {
    if (screen.version() == blink.version) return false;
    blink.version = screen.version();
    blink.start = now;
    return true;
}

inline bool mark_lit(const MarkBlink& blink, MarkBlink::Clock::time_point now) {
    return ((now - blink.start) / blink_phase) % 2 == 0;
}

inline MarkBlink::Clock::time_point next_blink(const MarkBlink& blink,
                                               MarkBlink::Clock::time_point now) {
    return blink.start + ((now - blink.start) / blink_phase + 1) * blink_phase;
}

}  // namespace lf
