/*
 * Writes text to a file descriptor until all of it is taken, going on after a short or interrupted
 * write and giving up for good at the first failure.
 */
#include "tools/roster/text_sink.hpp"

#include <unistd.h>

#include <cerrno>

namespace lf {

void DescriptorSink::write(std::string_view text) {
    while (good_ && !text.empty()) {
        const ssize_t wrote = ::write(fd_, text.data(), text.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            good_ = false;
            break;
        }
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

}  // namespace lf
