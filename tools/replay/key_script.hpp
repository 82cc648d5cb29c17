#pragma once
// Key scripts: each character is its key (non-ASCII characters as their code page
// 437 byte), names in angle brackets stand for the others; line breaks only lay
// the script out.

#include <deque>
#include <string_view>

#include "common/result.hpp"
#include "input/key.hpp"

namespace lf {

Result<std::deque<Key>> parse_key_script(std::string_view script);

}  // namespace lf
