/*
 * Points descriptor 2 at /dev/null and later puts the saved one back; this holds for the whole
 * process, other threads included.
 */
#include "presenters/window/private/quiet_standard_error.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace lf {

QuietStandardError::QuietStandardError() {
    // Flushed first, so that earlier output still reaches the old target.
    std::fflush(stderr);
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
}

QuietStandardError::~QuietStandardError() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

}  // namespace lf
