// The libc calls that Emscripten's in-memory file system lacks or makes wait.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// Emscripten's libc declares fallocate but has none. Its in-memory file system has
// no blocks to reserve, so the call says it is not supported, and a save goes
// straight to its write, as on any file system without it.
extern "C" int fallocate(int, int, off_t, off_t) {
    errno = EOPNOTSUPP;
    return -1;
}

// Emscripten's fsync may wait for a file system that syncs elsewhere, so Asyncify
// counts every function that reaches it as one that waits. The in-memory file
// system has nothing to flush: an open descriptor is flushed at once.
extern "C" int fsync(int fd) {
    return ::fcntl(fd, F_GETFD) < 0 ? -1 : 0;
}
