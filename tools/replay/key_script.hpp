#pragma once
// Key scripts: each character is its key (non-ASCII characters as their code page
// 437 byte), names in angle brackets stand for the others; line breaks only lay
// the script out.

#include <deque>
#include <string>
#include <string_view>
#include <variant>

namespace lf {

struct KeyScriptError {
    std::string message;
};

std::variant<std::deque<std::string>, KeyScriptError> parse_key_script(std::string_view script);

}  // namespace lf
