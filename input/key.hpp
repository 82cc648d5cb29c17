#pragma once
// The keyboard queue. A key text is one character, or character 0 followed by the
// key's PC keyboard scan code for a key without a character.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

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

inline constexpr char key_escape = 27;
inline constexpr char key_enter = 13;
inline constexpr char key_backspace = 8;
inline constexpr char key_tab = 9;
inline constexpr char key_interrupt = 3;  // Ctrl+C

inline std::string character_key(std::uint8_t c) {
    return std::string(1, static_cast<char>(c));
}
inline std::string extended_key(std::uint8_t scan_code) {
    return std::string{'\0', static_cast<char>(scan_code)};
}

// Keys in the order typed. Bounded so that a stuck key cannot grow it without end.
struct KeyQueue {
    static constexpr std::size_t capacity = 4096;
    std::deque<std::string> keys;

    void push(std::string key) {
        if (!key.empty() && keys.size() < capacity) keys.push_back(std::move(key));
    }
    bool empty() const { return keys.empty(); }
};

// The next queued key, or the empty text; never waits.
inline std::string poll_key(KeyQueue& queue) {
    if (queue.keys.empty()) return {};
    std::string key = std::move(queue.keys.front());
    queue.keys.pop_front();
    return key;
}

inline std::string upper_case(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace lf
