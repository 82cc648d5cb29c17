// The rows of a JSON file as export writes it: an array of objects, one a boxer,
// read by nlohmann-json's SAX parser so that a file of any size streams. The parser
// reads through an iterator that counts lines, so every value knows its line. The
// source under it ends the input at a value past the longest allowed, and the parser
// is stopped at a nesting past any export's, so that what the library keeps of the
// file stays small whatever it holds.

#include <array>
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/roster/import_rows.hpp"
#include "tools/roster/visible_text.hpp"

namespace lf {
namespace {

// The library's message ends in "last read: '...'", the file's bytes as it read
// them: those are shortened and made visible like any value.
std::string with_token_shortened(std::string message) {
    constexpr std::string_view marker = "last read: '";
    const std::size_t start = message.rfind(marker);
    if (start == std::string::npos) return message;
    const std::size_t from = start + marker.size();
    const std::size_t end =
        message.size() > from && message.back() == '\'' ? message.size() - 1 : message.size();
    return message.substr(0, from) +
           visible_excerpt(std::string_view(message).substr(from, end - from)) +
           message.substr(end);
}

// Rows sit at depth 2 and their values at 3; anything deeper was refused already.
constexpr int depth_limit = 16;

// The bytes the look-through below tells apart, by a table: it sees every byte.
enum class ByteKind : std::uint8_t { other, separator, number_start, quote, backslash, nul };
constexpr std::array<ByteKind, 256> byte_kinds = [] {
    std::array<ByteKind, 256> kinds{};
    for (char c : {'[', ']', '{', '}', ',', ':'})
        kinds[static_cast<unsigned char>(c)] = ByteKind::separator;
    for (char c : {'-', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'})
        kinds[static_cast<unsigned char>(c)] = ByteKind::number_start;
    kinds['"'] = ByteKind::quote;
    kinds['\\'] = ByteKind::backslash;
    kinds[0] = ByteKind::nul;
    return kinds;
}();

// The file through a buffer, with the line of the character read last (a newline
// belongs to the line it ends).
//
// Each piece read is looked through before the library sees it, and cut short where
// its input must end: past the longest run the library would keep, or at a NUL byte
// outside a string, which the library takes for the end. The library keeps every byte
// it reads (for its messages) until a string or a number starts: brackets, braces,
// commas, colons, blanks and the words true, false and null all add to the run.
struct JsonSource {
    enum class Ending { none, too_long, nul_byte };

    ImportFile& file;
    std::vector<char> buffer = std::vector<char>(1 << 16);
    std::size_t position = 0;
    std::size_t length = 0;
    std::uint64_t next_line = 1;
    std::uint64_t line = 1;
    Ending ending = Ending::none;  // after the bytes of the buffer, the input ends
    // The look-through's own state, ahead of the library's.
    std::size_t run = 0;  // bytes of the run before the piece
    bool in_string = false;
    bool in_number = false;  // a digit or '-' since the last byte of another kind
    bool escaped = false;    // the piece starts with an escaped byte

    bool at_end() {
        if (position < length) return false;
        if (ending != Ending::none) return true;
        position = 0;
        length = bytes_to_give(file.read_some(buffer.data(), buffer.size()));
        return length == 0;
    }
    // True once the library has read everything up to the ending.
    bool ended_by(Ending why) const { return ending == why && position == length; }

private:
    // The bytes up to where the input ends, of the `got` read.
    std::size_t bytes_to_give(std::size_t got) {
        // Where the run started, counted from the piece's start (before it: negative).
        auto run_start = -static_cast<std::ptrdiff_t>(run);
        const auto past_limit = [&](std::size_t end) {
            return static_cast<std::ptrdiff_t>(end) - run_start >
                   static_cast<std::ptrdiff_t>(value_limit);
        };
        // The library gets the run up to the limit, never a whole value past it.
        const auto cut_too_long = [&] {
            ending = Ending::too_long;
            return static_cast<std::size_t>(run_start + static_cast<std::ptrdiff_t>(value_limit));
        };
        std::size_t k = 0;
        if (escaped && got > 0) {
            escaped = false;
            k = 1;
        }
        for (; k < got; ++k) {
            const ByteKind kind = byte_kinds[static_cast<unsigned char>(buffer[k])];
            if (kind == ByteKind::other) continue;
            if (in_string) {
                if (kind == ByteKind::backslash) {
                    // The next byte is escaped, whatever it is.
                    if (++k == got) escaped = true;
                } else if (kind == ByteKind::quote) {
                    in_string = false;
                }
                continue;
            }
            if (past_limit(k)) return cut_too_long();
            if (kind == ByteKind::number_start) {
                if (!in_number) run_start = static_cast<std::ptrdiff_t>(k);
                in_number = true;
                continue;
            }
            in_number = false;
            if (kind == ByteKind::quote) {
                run_start = static_cast<std::ptrdiff_t>(k);
                in_string = true;
            } else if (kind == ByteKind::nul) {
                ending = Ending::nul_byte;
                return k + 1;
            }
        }
        if (past_limit(got)) return cut_too_long();
        run = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(got) - run_start);
        return got;
    }
};

// What nlohmann-json's iterator adapter needs: read, step, and compare with the end.
struct JsonIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    JsonSource* source = nullptr;  // none for the end

    reference operator*() const { return source->buffer[source->position]; }
    JsonIterator& operator++() {
        source->line = source->next_line;
        if (source->buffer[source->position++] == '\n') ++source->next_line;
        return *this;
    }
    bool operator==(const JsonIterator& other) const {
        const auto ended = [](JsonSource* s) { return s == nullptr || s->at_end(); };
        return ended(source) == ended(other.source);
    }
};

enum class Container { object, array };

// The SAX events of the file, turned into rows for check_row.
class RowEvents {
public:
    using number_integer_t = nlohmann::json::number_integer_t;
    using number_unsigned_t = nlohmann::json::number_unsigned_t;
    using number_float_t = nlohmann::json::number_float_t;
    using string_t = nlohmann::json::string_t;
    using binary_t = nlohmann::json::binary_t;

    RowEvents(ImportCheck& check, JsonSource& source) : check_(check), source_(source) {}

    bool null() { return value({ValueKind::json_other, "null"}); }
    bool boolean(bool flag) { return value({ValueKind::json_bool, flag ? "true" : "false", flag}); }
    bool number_integer(number_integer_t number) {
        return value({ValueKind::json_number, std::to_string(number)});
    }
    bool number_unsigned(number_unsigned_t number) {
        return value({ValueKind::json_number, std::to_string(number)});
    }
    // As written, so that "1.0" or "-1" is refused in the file's own words.
    bool number_float(number_float_t, const string_t& written) {
        return value({ValueKind::json_number, written});
    }
    bool string(string_t& text) { return value({ValueKind::json_string, text}); }
    bool binary(binary_t&) { return value({ValueKind::json_other, "binary"}); }
    bool start_object(std::size_t) { return open(Container::object); }
    bool start_array(std::size_t) { return open(Container::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(string_t& name) {
        if (depth_ != 2) return going();
        const std::optional<std::size_t> slot = slot_named(name);
        current_ = nullptr;
        if (!slot) {
            report_problem(check_, source_.line, name, unknown_column_message());
        } else if (row_.values[*slot].kind != ValueKind::absent) {
            report_problem(check_, source_.line, name, "is in this object twice");
        } else {
            current_ = &row_.values[*slot];
            current_->line = source_.line;
        }
        return going();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        if (source_.ended_by(JsonSource::Ending::too_long)) {
            if (current_ != nullptr) {
                report_last_problem(check_, source_.line, slot_name(slot_of(current_)),
                                    too_long_message());
            } else {
                report_last_problem(check_, source_.line, "file",
                                    "more than " + std::to_string(value_limit) +
                                        " bytes without a string or a number, which no export "
                                        "writes; the rest of the file was not read");
            }
            return false;
        }
        if (source_.ended_by(JsonSource::Ending::nul_byte)) {
            nul_byte();
            return false;
        }
        std::string message = error.what();
        // "[json.exception.parse_error.101] parse error at line 2, column 3: ..."
        if (const auto colon = message.find(": "); colon != std::string::npos)
            message.erase(0, colon + 2);
        report_problem(check_, source_.line, "file",
                       "not JSON as export writes it: " + with_token_shortened(message));
        return false;
    }

    bool began() const { return began_; }
    void nul_byte() {
        // The input ended after the NUL byte, so the line read last is its own.
        report_last_problem(check_, source_.line, "file",
                            "a NUL byte outside a string, which no JSON file holds");
    }

private:
    // A value at the depth of a row's fields; anything else is out of place.
    bool value(ImportValue given) {
        if (depth_ == 0) return not_an_array();
        if (depth_ == 1) {
            report_problem(check_, source_.line, "row",
                           visible_excerpt(given.text) + " is not an object of fields");
            return going();
        }
        if (depth_ == 2 && current_ != nullptr) {
            given.line = current_->line;
            *current_ = std::move(given);
        }
        current_ = nullptr;
        return going();
    }
    bool going() const { return !check_.stopped; }
    bool open(Container container) {
        const bool object = container == Container::object;
        // The library keeps a mark for every level open.
        if (depth_ == depth_limit) {
            report_last_problem(check_, source_.line, "file",
                                "nested more than " + std::to_string(depth_limit) +
                                    " deep; the rest of the file was not read");
            return false;
        }
        ++depth_;
        if (depth_ == 1) {
            began_ = true;
            return object ? not_an_array() : true;
        }
        if (depth_ == 2 && !object) {
            report_problem(check_, source_.line, "row", "an array is not an object of fields");
        } else if (depth_ == 2) {
            in_row_ = true;
            row_line_ = source_.line;
            for (ImportValue& value : row_.values) value.kind = ValueKind::absent;
        } else if (depth_ == 3 && current_ != nullptr) {
            report_problem(check_, source_.line, slot_name(slot_of(current_)),
                           std::string(object ? "an object" : "an array") +
                               " is nested here; fields take single values");
            current_->kind = ValueKind::json_other;
            current_ = nullptr;
            nested_ = true;
        }
        return going();
    }
    bool close() {
        if (depth_ == 2 && in_row_) {
            row_.line = row_line_;
            // A nested value was reported already; the row is not checked further.
            if (!nested_) check_row(check_, row_);
            nested_ = false;
            in_row_ = false;
        }
        --depth_;
        return going();
    }
    bool not_an_array() {
        report_problem(check_, source_.line, "file", "not an array of objects, as export writes");
        return false;
    }
    std::size_t slot_of(const ImportValue* value) const {
        return static_cast<std::size_t>(value - row_.values.data());
    }

    ImportCheck& check_;
    JsonSource& source_;
    ImportRow row_;
    ImportValue* current_ = nullptr;
    int depth_ = 0;
    std::uint64_t row_line_ = 0;
    bool in_row_ = false;  // the value at depth 2 is an object, a row
    bool nested_ = false;
    bool began_ = false;
};

}  // namespace

void read_json_rows(const std::filesystem::path& file, ImportCheck& check) {
    ImportFile input(file);
    JsonSource source{input};
    RowEvents events(check, source);
    try {
        nlohmann::json::sax_parse(JsonIterator{&source}, JsonIterator{}, &events);
    } catch (const nlohmann::json::exception& error) {
        // Parse errors come to the events; this is for anything else the library finds.
        report_problem(check, source.line, "file", visible_excerpt(error.what()));
    }
    // Whatever followed the NUL byte was never read.
    if (source.ended_by(JsonSource::Ending::nul_byte) && !check.stopped) events.nul_byte();
    if (!events.began() && check.problems == 0 && !check.stopped)
        report_problem(check, 1, "file", "the file is empty: it needs an array of objects");
}

}  // namespace lf
