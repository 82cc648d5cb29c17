#include "presenters/left_screen.hpp"

#include <optional>
#include <string_view>

#include "screen/code_page_437.hpp"
#include "screen/page.hpp"
#include "screen/utf8.hpp"

namespace lf {

namespace {

// A line of text as code page 437 bytes the page shows as they are: characters it
// lacks, and control characters, become question marks.
std::string page_bytes_of(std::string_view utf8) {
    std::string bytes;
    for (const char32_t code_point : code_points_of(utf8)) {
        const std::optional<std::uint8_t> byte =
            code_point < 0x20 || code_point == 0x7F ? std::nullopt : cp437_of_unicode(code_point);
        bytes += static_cast<char>(byte && *byte >= 0x20 ? *byte : '?');
    }
    return bytes;
}

}  // namespace

Screen left_screen(const Screen& screen, std::span<const std::string> error_lines) {
    Screen left = screen;
    if (left.mode() != DisplayMode::text) show_text_screen(left);
    left.set_input_cursor(std::nullopt);
    if (error_lines.empty()) return left;
    set_colour(left, colour::light_grey);
    for (const std::string& line : error_lines) put_text_line(left, page_bytes_of(line));
    return left;
}

}  // namespace lf
