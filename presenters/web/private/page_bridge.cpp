#include "presenters/web/private/page_bridge.hpp"

#include <emscripten.h>

#include <array>

// The JavaScript halves. Each only hands over to the page, which owns the canvas,
// the key queue and the audio; the async ones unwind the run through ASYNCIFY.
// clang-format off
EM_JS(void, lf_page_show_rows, (const std::uint8_t* rgba, int width, int height, int first, int last), {
    Module.page.showRows(HEAPU8, rgba, width, height, first, last);
});
EM_JS(void, lf_page_show_mark, (int x, int y, int width, int height, int rgb, int restart), {
    Module.page.showMark(x, y, width, height, rgb, restart !== 0);
});
EM_JS(void, lf_page_ring, (int count), { Module.page.ring(count); });
EM_JS(void, lf_page_set_title, (const char* title), {
    Module.page.setTitle(UTF8ToString(title));
});
EM_JS(int, lf_page_take_key, (char* name, int size), {
    const key = Module.page.takeKey();
    if (key === undefined) return -1;
    stringToUTF8(key.name, name, size);
    return key.modifiers;
});
EM_ASYNC_JS(void, lf_page_wait_for_key, (const char* waiting_for), {
    await Module.page.waitForKey(UTF8ToString(waiting_for));
});
EM_ASYNC_JS(void, lf_page_sleep, (int milliseconds), {
    await new Promise(resolve => setTimeout(resolve, milliseconds));
});
// clang-format on

namespace lf::page {

void show_rows(const std::uint8_t* rgba, int width, int height, int first, int last) {
    lf_page_show_rows(rgba, width, height, first, last);
}

void show_mark(const MarkRect& mark, bool restart) {
    lf_page_show_mark(mark.x, mark.y, mark.width, mark.height, mark.rgb, restart ? 1 : 0);
}

void ring(int count) {
    lf_page_ring(count);
}

void set_title(const std::string& title) {
    lf_page_set_title(title.c_str());
}

std::optional<BrowserKey> take_key() {
    // Key names are short ("ArrowRight", one character); longer ones are no use.
    std::array<char, 64> name{};
    const int modifiers = lf_page_take_key(name.data(), static_cast<int>(name.size()));
    if (modifiers < 0) return std::nullopt;
    return BrowserKey{name.data(), static_cast<unsigned>(modifiers)};
}

void wait_for_key(const char* waiting_for) {
    lf_page_wait_for_key(waiting_for);
}

void sleep_for(int milliseconds) {
    lf_page_sleep(milliseconds);
}

}  // namespace lf::page
