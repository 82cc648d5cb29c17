#pragma once
// Output built up in a string and handed to the stream in large pieces, so that a
// roster of any length costs a fixed amount of memory and few writes.

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/roster/columns.hpp"
#include "tools/roster/text_sink.hpp"

namespace lf {

struct OutputBuffer {
    TextSink& out;
    std::string name;  // for the message when it cannot be written
    std::string text;
};

// Hands the text over once it is large; a stream that fails ends the command.
void flush_when_full(OutputBuffer& buffer);
void flush_output(OutputBuffer& buffer);

void append_number(std::string& out, std::uint64_t value);
// Writes the digits at `at`, which has room for 20, and returns the end; up to 3
// bytes past the end may be written too, as most values take one copy from a table.
char* put_number(char* at, std::uint64_t value);
// A column's value as text: the name as it is, complete as true or false.
void append_value(std::string& out, const BoxerRow& row, Column column);
std::string value_text(const BoxerRow& row, Column column);

// The characters a terminal shows for UTF-8 text; every character of a name takes
// one place.
std::size_t display_width(std::string_view utf8);

enum class Align { left, right };
// The text with blanks before or after it up to `width` places.
void append_padded(std::string& out, std::string_view text, std::size_t width, Align align);

}  // namespace lf
