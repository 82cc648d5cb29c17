/*
 * Gives out the keys of a script one at a time while holding only one piece of the file.
 * KeyFile::open runs the whole script through a parser of its own, copying standard input to a
 * scratch file on the way, then rewinds the descriptor for next(). next() reads and decodes the
 * file again with the object's parser, refilling its buffer when that is used up. The object owns
 * the descriptor: a move takes it from the other object, and the end of the script closes it
 * early.
 */
#include "tools/replay/key_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/write_all.hpp"

namespace lf {
namespace {

// Small, so that the buffers of a long script weigh no more than those of a short one.
constexpr std::size_t piece_size = 4096;

// The bytes read, none at the end, or -1 after a read error.
ssize_t read_piece(int fd, std::array<char, piece_size>& piece) {
    for (;;) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n >= 0 || errno != EINTR) return n;
    }
}

// A file that is gone once closed, for a copy of standard input.
Result<int> scratch_file() {
    std::error_code no_folder;
    const std::string folder = std::filesystem::temp_directory_path(no_folder).string();
    if (no_folder)
        return Error{"no temporary folder for a copy of standard input: " + no_folder.message() +
                     " (see TMPDIR)"};
    // O_TMPFILE makes a file that never has a name; where the folder's file system does not offer
    // it, a named file is made and unlinked at once.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string pattern = folder + "/leatherfist-keys-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        // Kept before the message is built, since making strings may change errno.
        const int why = errno;
        return Error{"cannot make a scratch file in " + folder +
                     " for a copy of standard input: " + std::generic_category().message(why)};
    }
    ::unlink(pattern.c_str());
    return fd;
}

}  // namespace

Result<KeyFile> KeyFile::open(const std::string& path) {
    const Error unreadable{"cannot read the key file " + path};
    const bool standard_input = path == "-";
    const int source = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return unreadable;
    Result<int> scratch = standard_input ? scratch_file() : Result<int>(source);
    if (!scratch) return Error{scratch.error()};
    KeyFile file(*scratch);

    KeyScriptParser checker;
    std::vector<Key> keys;
    std::array<char, piece_size> piece{};
    for (;;) {
        const ssize_t n = read_piece(source, piece);
        if (n < 0) return unreadable;
        if (n == 0) break;
        const std::string_view bytes(piece.data(), static_cast<std::size_t>(n));
        keys.clear();
        if (Result<> fed = checker.feed(bytes, keys); !fed) return Error{fed.error()};
        if (standard_input && !write_all(file.fd_, bytes)) return unreadable;
    }
    if (Result<> finished = checker.finish(); !finished) return Error{finished.error()};
    // The check leaves the offset at the end and next() needs it back at 0; a path that cannot
    // seek, such as a named pipe, is refused here.
    if (::lseek(file.fd_, 0, SEEK_SET) != 0) return unreadable;
    return file;
}

KeyFile::KeyFile(KeyFile&& other) noexcept
    : fd_(other.fd_), parser_(other.parser_), keys_(std::move(other.keys_)), taken_(other.taken_) {
    other.fd_ = -1;
}

KeyFile::~KeyFile() {
    // A moved-from or finished object holds -1; descriptors 0 to 2 are left open.
    if (fd_ > STDERR_FILENO) ::close(fd_);
}

std::optional<Key> KeyFile::next() {
    std::array<char, piece_size> piece{};
    // A loop, as a piece may complete no key: only line breaks, or `<Es` with `c>` in the next
    // piece.
    while (taken_ == keys_.size()) {
        if (fd_ < 0) return std::nullopt;
        const ssize_t n = read_piece(fd_, piece);
        // The whole file was read once already; a failure now ends the script.
        if (n <= 0) {
            ::close(fd_);
            fd_ = -1;
            return std::nullopt;
        }
        keys_.clear();
        taken_ = 0;
        if (!parser_.feed(std::string_view(piece.data(), static_cast<std::size_t>(n)), keys_))
            keys_.clear();
    }
    return keys_[taken_++];
}

}  // namespace lf
