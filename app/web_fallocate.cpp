// Emscripten's libc declares fallocate but has none. Its in-memory file system has
// no blocks to reserve, so the call says it is not supported, and a save goes
// straight to its write, as on any file system without it.

#include <fcntl.h>

#include <cerrno>

extern "C" int fallocate(int, int, off_t, off_t) {
    errno = EOPNOTSUPP;
    return -1;
}
