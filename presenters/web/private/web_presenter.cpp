// The browser presenter. Every wait first brings the canvas up to the screen (only
// the text rows that changed, converted through the palette), the mark and the bell,
// then suspends the run on a Promise of the page until a key is there: an idle
// editor costs the browser nothing.

#include "presenters/web/web_presenter.hpp"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "presenters/frame_tracking.hpp"
#include "presenters/left_screen.hpp"
#include "presenters/shown_image.hpp"
#include "presenters/title.hpp"
#include "presenters/web/private/key_names.hpp"
#include "presenters/web/private/page_bridge.hpp"

namespace lf {

namespace {

// The mark as the window draws it, with its colour as the page wants it.
page::MarkRect mark_of(const Screen& screen) {
    const std::optional<Mark> mark = mark_area(screen);
    if (!mark) return {};
    const Rgb& rgb = vga_palette[mark->colour & 0x0F];
    return {mark->x, mark->y, mark->width, mark->height, rgb.r << 16 | rgb.g << 8 | rgb.b};
}

class WebPresenter : public Presenter {
public:
    WebPresenter() = default;

    Result<> open_graphics() override { return {}; }

    InputState wait_for_keys(const Screen& screen, KeyQueue& keys, WaitingFor what) override {
        refresh(screen);
        for (;;) {
            if (const InputState state = take_keys(keys); !state.is_open()) return state;
            if (!keys.empty()) return input_open;
            page::wait_for_key(name_of(what));
        }
    }

    InputState pause(const Screen& screen, KeyQueue& keys,
                     std::chrono::milliseconds length) override {
        refresh(screen);
        page::sleep_for(static_cast<int>(length.count()));
        return take_keys(keys);
    }

    void finish(const Screen& screen, std::span<const std::string> error_lines) override {
        // The page keeps showing the text screen the run left until it starts again.
        const Screen left = left_screen(screen, error_lines);
        refresh(left);
        shown_ = {};
    }

private:
    // Moves the page's keys into the queue; Ctrl+C interrupts the run as in the window.
    InputState take_keys(KeyQueue& keys) {
        while (const std::optional<page::BrowserKey> typed = page::take_key()) {
            const std::optional<Key> key = key_of_browser_key(typed->name, typed->modifiers);
            if (!key) continue;
            if (key->is(key_interrupt)) return interrupted_by(SIGINT);
            keys.push(*key);
        }
        return input_open;
    }

    void refresh(const Screen& screen) {
        // The page sounds only a few of many bells at once.
        if (screen.bells() > bells_heard_)
            page::ring(static_cast<int>(std::min<std::uint64_t>(screen.bells() - bells_heard_,
                                                                std::numeric_limits<int>::max())));
        bells_heard_ = screen.bells();
        if (const std::string title = title_of(screen); title != title_shown_) {
            page::set_title(title);
            title_shown_ = title;
        }
        const bool changed = frame_changed(shown_, screen);
        if (changed) draw(screen);
        const page::MarkRect mark = mark_of(screen);
        // The page blinks the mark itself, restarting it as MarkBlink says.
        if (changed || mark != mark_shown_) page::show_mark(mark, true);
        mark_shown_ = mark;
    }

    void draw(const Screen& screen) {
        const int height = shown_height(screen);
        const int rows = height / glyph_height;
        const std::optional<std::uint64_t> after =
            height == shown_height_ ? rows_changed_after(shown_, screen) : std::nullopt;
        int first = 0;
        int last = 0;
        for (int row = 1; row <= rows; ++row) {
            if (!row_changed(screen, row, after)) continue;
            render_row(screen, row);
            if (first == 0) first = row;
            last = row;
        }
        if (first != 0)
            page::show_rows(reinterpret_cast<const std::uint8_t*>(rgba_.get()), page_width, height,
                            (first - 1) * glyph_height, last * glyph_height - 1);
        shown_ = {&screen, screen.version()};
        shown_height_ = height;
    }

    void render_row(const Screen& screen, int row) {
        render_shown_row(screen, row, indices_);
        std::uint32_t* out =
            rgba_.get() + static_cast<std::size_t>((row - 1) * glyph_height) * page_width;
        for (const std::uint8_t index : indices_) *out++ = rgba_words_[index & 0x0F];
    }

    // Each colour's four canvas bytes as one word, so a pixel is one store: the first
    // frame runs in the browser's baseline code, where a byte at a time shows.
    static std::array<std::uint32_t, 16> make_rgba_words() {
        std::array<std::uint32_t, 16> words{};
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::uint8_t bytes[4] = {vga_palette[i].r, vga_palette[i].g, vga_palette[i].b,
                                           0xFF};
            std::memcpy(&words[i], bytes, sizeof bytes);
        }
        return words;
    }

    // Left unset: a row reaches the page only once it has been rendered, and the
    // first frame of each height renders every row. Zeroing 1.2 MB took the browser's
    // baseline code milliseconds at the start of every run.
    std::unique_ptr<std::uint32_t[]> rgba_{
        new std::uint32_t[static_cast<std::size_t>(page_width) * page_height]};
    std::array<std::uint32_t, 16> rgba_words_ = make_rgba_words();
    std::vector<std::uint8_t> indices_ = std::vector<std::uint8_t>(text_row_pixels);
    ShownFrame shown_;
    int shown_height_ = 0;
    page::MarkRect mark_shown_;
    std::uint64_t bells_heard_ = 0;
    std::string title_shown_;
};

}  // namespace

std::unique_ptr<Presenter> make_web_presenter() {
    return std::make_unique<WebPresenter>();
}

}  // namespace lf
