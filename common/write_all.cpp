/*
 * Pushes a whole buffer through a descriptor, resuming after short writes and interrupts and
 * waiting in poll while a non-blocking one is full; on false, part of the data may already be
 * written.
 */
#include "common/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace lf {

bool write_all(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n > 0) {
            bytes += n;
            length -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd out{fd, POLLOUT, 0};
            ::poll(&out, 1, -1);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace lf
