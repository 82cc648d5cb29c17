#pragma once
// Writes every byte to a file descriptor, going on after signals and, on a
// non-blocking descriptor, waiting until it takes more. Only write() and poll()
// are called, so a signal handler may use it too.

#include <cstddef>
#include <string_view>

namespace lf {

// False when the descriptor takes no more (it was closed, or the other end hung up).
bool write_all(int fd, const char* bytes, std::size_t length);

inline bool write_all(int fd, std::string_view bytes) {
    return write_all(fd, bytes.data(), bytes.size());
}

}  // namespace lf
