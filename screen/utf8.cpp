#include "screen/utf8.hpp"

namespace lf {

void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

std::size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 0;
}

std::optional<char32_t> code_point_of(std::string_view utf8) {
    if (utf8.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(utf8.front());
    const std::size_t length = utf8_length(lead);
    if (length == 0 || utf8.size() != length) return std::nullopt;
    char32_t code_point = length == 1 ? lead : static_cast<char32_t>(lead & (0x7F >> length));
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(utf8[k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        code_point = (code_point << 6) | static_cast<char32_t>(next & 0x3F);
    }
    return code_point;
}

std::vector<char32_t> code_points_of(std::string_view utf8) {
    std::vector<char32_t> out;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::size_t length = utf8_length(static_cast<unsigned char>(utf8[at]));
        const auto code_point = length == 0 || at + length > utf8.size()
                                    ? std::nullopt
                                    : code_point_of(utf8.substr(at, length));
        if (!code_point) {
            ++at;
            continue;
        }
        out.push_back(*code_point);
        at += length;
    }
    return out;
}

}  // namespace lf
