#pragma once
// Text from a file made safe to print: whatever the bytes, what reaches a terminal
// is printable UTF-8 that no terminal reads as a command.

#include <cstddef>
#include <string>
#include <string_view>

namespace lf {

// The longest part of a value one message quotes.
inline constexpr std::size_t excerpt_characters = 80;

// UTF-8 text as it may be shown. Printable characters stay as they are. Bytes 0 to 31
// (line breaks too, so that a message stays one line) and 127 become the pictures
// names are shown with (0 as U+2400, the others as code page 437 draws them). Every byte of a C1
// control character (U+0080 to U+009F) and every byte that is not part of valid UTF-8
// becomes \xHH, its value in hexadecimal: the file's own bytes, seen.
std::string visible_text(std::string_view text);

// The visible form of the first excerpt_characters characters of `text` (a byte of
// invalid UTF-8 counts as one), followed by "..." when there were more.
std::string visible_excerpt(std::string_view text);

}  // namespace lf
