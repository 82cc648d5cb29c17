#pragma once
// A typed key: a character, or for a key without one its PC keyboard scan code (as
// termbox2's tb_event holds a character or a key code). The original's key text, one
// character or character 0 followed by the scan code, is `text()`.

#include <cstdint>
#include <string>

namespace lf {

namespace scan {
inline constexpr std::uint8_t f1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t home = 71;
inline constexpr std::uint8_t up = 72;
inline constexpr std::uint8_t page_up = 73;
inline constexpr std::uint8_t left = 75;
inline constexpr std::uint8_t right = 77;
inline constexpr std::uint8_t end = 79;
inline constexpr std::uint8_t down = 80;
inline constexpr std::uint8_t page_down = 81;
inline constexpr std::uint8_t insert = 82;
inline constexpr std::uint8_t del = 83;
inline constexpr std::uint8_t ctrl_left = 115;
inline constexpr std::uint8_t ctrl_right = 116;
inline constexpr std::uint8_t ctrl_end = 117;
inline constexpr std::uint8_t ctrl_home = 119;
inline constexpr std::uint8_t f11 = 133;
inline constexpr std::uint8_t f12 = 134;
}  // namespace scan

// Characters of keys the editor knows by name.
inline constexpr std::uint8_t key_escape = 27;
inline constexpr std::uint8_t key_enter = 13;
inline constexpr std::uint8_t key_backspace = 8;
inline constexpr std::uint8_t key_tab = 9;
inline constexpr std::uint8_t key_interrupt = 3;  // Ctrl+C

class Key {
public:
    static constexpr Key character(std::uint8_t byte) { return Key(Kind::character, byte); }
    static constexpr Key extended(std::uint8_t scan_code) { return Key(Kind::extended, scan_code); }

    constexpr bool is_extended() const { return kind_ == Kind::extended; }
    // The character, or the scan code of an extended key.
    constexpr std::uint8_t code() const { return code_; }
    constexpr bool is(std::uint8_t character) const {
        return kind_ == Kind::character && code_ == character;
    }
    // Letters a..z as A..Z; every other key as it is.
    constexpr Key upper_case() const {
        if (kind_ == Kind::character && code_ >= 'a' && code_ <= 'z')
            return character(static_cast<std::uint8_t>(code_ - 'a' + 'A'));
        return *this;
    }
    std::string text() const {
        if (kind_ == Kind::extended) return std::string{'\0', static_cast<char>(code_)};
        return std::string(1, static_cast<char>(code_));
    }
    constexpr bool operator==(const Key&) const = default;

private:
    enum class Kind : std::uint8_t { character, extended };
    constexpr Key(Kind kind, std::uint8_t code) : kind_(kind), code_(code) {}

    Kind kind_;
    std::uint8_t code_;
};

constexpr Key character_key(std::uint8_t byte) {
    return Key::character(byte);
}
constexpr Key extended_key(std::uint8_t scan_code) {
    return Key::extended(scan_code);
}

}  // namespace lf
