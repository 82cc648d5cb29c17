#pragma once
// A key script file read in pieces, twice: once whole, to refuse a bad script
// before the editor runs, and then a piece at a time as the editor asks for keys.
// Memory stays the same however long the file is; standard input, which cannot be
// read twice, is kept in an unnamed scratch file on the way.

#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "input/key.hpp"
#include "tools/replay/key_script.hpp"

namespace lf {

class KeyFile {
public:
    // `path` "-" is standard input.
    static Result<KeyFile> open(const std::string& path);

    KeyFile(KeyFile&& other) noexcept;
    KeyFile& operator=(KeyFile&&) = delete;
    KeyFile(const KeyFile&) = delete;
    KeyFile& operator=(const KeyFile&) = delete;
    ~KeyFile();

    // The next key of the script, or none at its end.
    std::optional<Key> next();

private:
    explicit KeyFile(int fd) : fd_(fd) {}

    int fd_ = -1;
    KeyScriptParser parser_;
    std::vector<Key> keys_;  // decoded from the last piece read
    std::size_t taken_ = 0;
};

}  // namespace lf
