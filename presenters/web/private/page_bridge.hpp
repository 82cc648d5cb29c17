#pragma once
// The calls from the presenter into the web page (page.js, handed to the module as
// `Module.page`). The page keeps the keys typed until the presenter takes them, so
// nothing calls back into the presenter: a wait is a Promise the page settles.

#include <cstdint>
#include <optional>
#include <string>

namespace lf::page {

// Shows pixel rows first..last (inclusive) of an RGBA frame `width` x `height`;
// a new height resizes the canvas.
void show_rows(const std::uint8_t* rgba, int width, int height, int first, int last);

// The line input's mark over the page, in page pixels and as 0xRRGGBB, blinking;
// `restart` begins a shown phase. A width of 0 hides it.
struct MarkRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int rgb = 0;
    bool operator==(const MarkRect&) const = default;
};
void show_mark(const MarkRect& mark, bool restart);

void ring(int count);
void set_title(const std::string& title);

// A keydown the page has kept: its KeyboardEvent.key and modifier bits.
struct BrowserKey {
    std::string name;
    unsigned modifiers = 0;
};
std::optional<BrowserKey> take_key();

// Suspends the run until the page holds a key; `waiting_for` names the wait for the
// page (menu, line, money or save).
void wait_for_key(const char* waiting_for);
// Suspends the run for about `milliseconds`.
void sleep_for(int milliseconds);

}  // namespace lf::page
