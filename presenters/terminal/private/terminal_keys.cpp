/*
 * Turns the bytes a terminal sends into keys by taking them off the front of a pending buffer,
 * step by step. decode_keys loops over decode_step, which chooses by the first byte: Esc goes to
 * the sequence table, 0x80 and above to UTF-8, the rest to plain ASCII. A step yields a key, drops
 * bytes or asks to wait, and a wait leaves the unfinished tail in the buffer for the next call.
 * The table is filled beforehand, and the first key given for some bytes keeps them, so the
 * sequences that should win must be added first.
 */
#include "presenters/terminal/private/terminal_keys.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "input/key.hpp"
#include "input/typed_key.hpp"
#include "screen/utf8.hpp"

namespace lf {

namespace {

constexpr char escape = '\x1b';

// Takes 1 to 12, unchecked. F1 to F10 are counted on from scan::f1, so 5 gives scan::f1 + 4; F11
// and F12 have codes outside that run.
Key f_key(int number) {
    if (number == 11) return extended_key(scan::f11);
    if (number == 12) return extended_key(scan::f12);
    return extended_key(static_cast<std::uint8_t>(scan::f1 + number - 1));
}

// What one step of decoding found at the front of the pending bytes.
struct Step {
    // The defaults make an empty Step a wait that consumes nothing, which is what wait_for_more
    // returns.
    enum class Kind { key, dropped, wait } kind = Kind::wait;
    std::size_t length = 0;
    Key key = character_key(0);
};

Step key_step(std::size_t length, Key key) {
    return {Step::Kind::key, length, key};
}
Step dropped(std::size_t length) {
    return {Step::Kind::dropped, length};
}
Step wait_for_more() {
    return {};
}
// Consumes the Esc byte alone; whatever follows it is decoded by the next steps as ordinary input.
Step lone_escape() {
    return key_step(1, character_key(key_escape));
}

bool in_range(char c, int low, int high) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= low && byte <= high;
}

// A sequence of the table, or the unknown sequences of the two common forms
// (CSI: Esc [ parameters final; SS3: Esc O final), which are dropped whole.
Step escape_step(const KeyTable& table, std::string_view rest, InputPause pause) {
    const bool may_continue = pause == InputPause::may_continue;
    const KeySequence* longest = nullptr;
    for (const KeySequence& sequence : table.sequences) {
        const std::string_view bytes = sequence.bytes;
        // A longer sequence that could still arrive beats a shorter one already matched, wherever
        // the two stand in the table. Once the wait has timed out this test is off, and the
        // longest complete match is taken.
        if (may_continue && bytes.size() > rest.size() && bytes.starts_with(rest))
            return wait_for_more();
        if (rest.starts_with(bytes) && (longest == nullptr || bytes.size() > longest->bytes.size()))
            longest = &sequence;
    }
    if (longest != nullptr) return key_step(longest->bytes.size(), longest->key);
    // Past this line there is a second byte, so rest[1] can be read.
    if (rest.size() == 1) return may_continue ? wait_for_more() : lone_escape();

    if (rest[1] == '[') {
        // Skips the parameter bytes, then the intermediate ones, to reach the final byte. For an
        // unlisted Esc [ 1 ; 2 A, `at` stops at 5 on the A and all 6 bytes are dropped, so none of
        // them is typed into the text.
        std::size_t at = 2;
        while (at < rest.size() && in_range(rest[at], 0x30, 0x3F)) ++at;
        while (at < rest.size() && in_range(rest[at], 0x20, 0x2F)) ++at;
        // Cut off when the wait ends, the sequence counts as typed: Esc first, then [ and the rest
        // as characters.
        if (at == rest.size()) return may_continue ? wait_for_more() : lone_escape();
        if (in_range(rest[at], 0x40, 0x7E)) return dropped(at + 1);
        return lone_escape();
    }
    if (rest[1] == 'O') {
        if (rest.size() == 2) return may_continue ? wait_for_more() : lone_escape();
        if (in_range(rest[2], 0x40, 0x7E)) return dropped(3);
    }
    // Esc and then an ordinary byte: the Esc key, and the byte decodes by itself.
    return lone_escape();
}

Step character_step(std::string_view rest, InputPause pause) {
    const auto lead = static_cast<unsigned char>(rest.front());
    const std::size_t length = utf8_length(lead);
    if (length == 0) return dropped(1);
    // When the wait is over, the whole remainder goes, since it is shorter than the one character
    // it began.
    if (rest.size() < length)
        return pause == InputPause::may_continue ? wait_for_more() : dropped(rest.size());
    // Malformed bytes lose just their first one, so a good character right behind is still found.
    // A well-formed character without a key is dropped at its full length below, so its later
    // bytes are not decoded separately.
    if (!code_point_of(rest.substr(0, length))) return dropped(1);
    const std::optional<Key> key = key_of_character(rest.substr(0, length));
    if (!key) return dropped(length);
    return key_step(length, *key);
}

// Control bytes not named here pass through with their own value, so Ctrl+C arrives as character
// 3.
Step ascii_step(unsigned char byte) {
    switch (byte) {
        case 0:
            // Ctrl+Space: a lone character 0 would read as half an extended key.
            return dropped(1);
        case 127:
            return key_step(1, character_key(key_backspace));
        case '\n':
            return key_step(1, character_key(key_enter));
        default:
            return key_step(1, character_key(byte));
    }
}

// Reads the first byte, so `rest` must not be empty; the loop in decode_keys sees to that.
Step decode_step(const KeyTable& table, std::string_view rest, InputPause pause) {
    const auto byte = static_cast<unsigned char>(rest.front());
    if (byte == escape) return escape_step(table, rest, pause);
    if (byte >= 0x80) return character_step(rest, pause);
    return ascii_step(byte);
}

}  // namespace

void add_key_sequence(KeyTable& table, std::string bytes, Key key) {
    // A lone Esc in the table would match the start of every unknown sequence, and escape_step
    // would return it instead of dropping the sequence whole. The size is tested first because
    // front() needs a non-empty string.
    if (bytes.size() < 2 || bytes.front() != escape) return;
    const bool known = std::any_of(table.sequences.begin(), table.sequences.end(),
                                   [&](const KeySequence& s) { return s.bytes == bytes; });
    if (!known) table.sequences.push_back({std::move(bytes), key});
}

void add_common_sequences(KeyTable& table) {
    const auto add = [&](std::string bytes, Key key) {
        add_key_sequence(table, std::move(bytes), key);
    };
    // Cursor keys in both of xterm's modes, and the editing block.
    for (const char* prefix : {"\x1b[", "\x1bO"}) {
        const std::string p = prefix;
        add(p + "A", extended_key(scan::up));
        add(p + "B", extended_key(scan::down));
        add(p + "C", extended_key(scan::right));
        add(p + "D", extended_key(scan::left));
        add(p + "H", extended_key(scan::home));
        add(p + "F", extended_key(scan::end));
    }
    add("\x1b[1~", extended_key(scan::home));
    add("\x1b[7~", extended_key(scan::home));
    add("\x1b[4~", extended_key(scan::end));
    add("\x1b[8~", extended_key(scan::end));
    add("\x1b[2~", extended_key(scan::insert));
    add("\x1b[3~", extended_key(scan::del));
    add("\x1b[5~", extended_key(scan::page_up));
    add("\x1b[6~", extended_key(scan::page_down));
    add("\x1bOM", character_key(key_enter));
    // F1 to F4 as xterm, as vt220 and rxvt, and as the Linux console (also F5) send them.
    const char* const ss3_f[] = {"\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS"};
    const char* const vt_f[] = {"\x1b[11~", "\x1b[12~", "\x1b[13~", "\x1b[14~"};
    // These must be in the table: by the general form, Esc [ [ A would end at the second [, and
    // the A would be typed as a letter.
    const char* const linux_f[] = {"\x1b[[A", "\x1b[[B", "\x1b[[C", "\x1b[[D", "\x1b[[E"};
    for (int i = 0; i < 4; ++i) {
        add(ss3_f[i], f_key(i + 1));
        add(vt_f[i], f_key(i + 1));
    }
    for (int i = 0; i < 5; ++i) add(linux_f[i], f_key(i + 1));
    // F5 to F12 in order. The numbers skip 16 and 22, so they are listed rather than computed:
    // index 1 gives 17 for F6, index 6 gives 23 for F11.
    const int vt_numbers[] = {15, 17, 18, 19, 20, 21, 23, 24};
    for (int i = 0; i < 8; ++i) add("\x1b[" + std::to_string(vt_numbers[i]) + "~", f_key(i + 5));
    // Ctrl with arrows, Home and End: xterm's modifier form, then rxvt's own.
    add("\x1b[1;5D", extended_key(scan::ctrl_left));
    add("\x1b[1;5C", extended_key(scan::ctrl_right));
    add("\x1b[1;5H", extended_key(scan::ctrl_home));
    add("\x1b[1;5F", extended_key(scan::ctrl_end));
    add("\x1bOd", extended_key(scan::ctrl_left));
    add("\x1bOc", extended_key(scan::ctrl_right));
    add("\x1b[7^", extended_key(scan::ctrl_home));
    add("\x1b[8^", extended_key(scan::ctrl_end));
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::pair<const char*, Key>>& terminfo_key_names() {
    static const std::vector<std::pair<const char*, Key>> names = [] {
        std::vector<std::pair<const char*, Key>> list = {
            {"kcuu1", extended_key(scan::up)},         {"kcud1", extended_key(scan::down)},
            {"kcub1", extended_key(scan::left)},       {"kcuf1", extended_key(scan::right)},
            {"khome", extended_key(scan::home)},       {"kend", extended_key(scan::end)},
            {"kich1", extended_key(scan::insert)},     {"kdch1", extended_key(scan::del)},
            {"kpp", extended_key(scan::page_up)},      {"knp", extended_key(scan::page_down)},
            {"ka1", extended_key(scan::home)},         {"kc1", extended_key(scan::end)},
            {"ka3", extended_key(scan::page_up)},      {"kc3", extended_key(scan::page_down)},
            {"kent", character_key(key_enter)},        {"kLFT5", extended_key(scan::ctrl_left)},
            {"kRIT5", extended_key(scan::ctrl_right)}, {"kHOM5", extended_key(scan::ctrl_home)},
            {"kEND5", extended_key(scan::ctrl_end)},
        };
        static const char* const f_names[] = {"kf1", "kf2", "kf3", "kf4",  "kf5",  "kf6",
                                              "kf7", "kf8", "kf9", "kf10", "kf11", "kf12"};
        for (int i = 0; i < 12; ++i) list.emplace_back(f_names[i], f_key(i + 1));
        return list;
    }();
    return names;
}

std::vector<Key> decode_keys(const KeyTable& table, std::string& pending, InputPause pause) {
    std::vector<Key> keys;
    decode_keys(table, pending, pause, keys);
    return keys;
}

void decode_keys(const KeyTable& table, std::string& pending, InputPause pause,
                 std::vector<Key>& keys) {
    keys.clear();
    std::size_t at = 0;
    while (at < pending.size()) {
        Step step = decode_step(table, std::string_view(pending).substr(at), pause);
        // Does not happen with timed_out, as every wait is tied to may_continue; such a call
        // therefore empties the buffer.
        if (step.kind == Step::Kind::wait) break;
        at += step.length;
        if (step.kind == Step::Kind::key) keys.push_back(step.key);
    }
    // Erased once, after the loop, because the steps view `pending` in place. With "a" then Esc [
    // pending, `at` ends at 1 and Esc [ stays; after a time-out the same bytes give a, Esc and [.
    pending.erase(0, at);
}

std::optional<Key> key_of_character(std::string_view utf8) {
    const auto code_point = code_point_of(utf8);
    if (!code_point) return std::nullopt;
    // Goes through ascii_step so that a character given here and the same byte from the terminal
    // make the same key; character 0 gives none.
    if (*code_point < 0x80) {
        const Step step = ascii_step(static_cast<unsigned char>(*code_point));
        if (step.kind != Step::Kind::key) return std::nullopt;
        return step.key;
    }
    return key_of_typed(*code_point);
}

}  // namespace lf
