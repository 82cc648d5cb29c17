/*
 * Runs one program to its end and returns its exit status with all it wrote on standard output and
 * standard error. Each stream goes to an unlinked temporary file instead of a pipe, so the child
 * never blocks on a full pipe while the parent only waits. The files are read once the child has
 * ended.
 */
#include "tests/crash/spawned_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace lf::crash {
namespace {

// An unlinked file to catch one stream in; read back from its start.
int caught_stream() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lf-crash-XXXXXX").string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot make a file in the temporary folder");
    ::unlink(pattern.c_str());
    return fd;
}

std::string read_back(int fd) {
    std::string text;
    char buffer[4096];
    // The child writes through a duplicate of this descriptor and so moves the offset both share;
    // pread takes its own offset and starts at 0 regardless.
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    ::close(fd);
    return text;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> all;
    for (std::string& s : strings) all.push_back(s.data());
    all.push_back(nullptr);
    return all;
}

}  // namespace

lf::test::ProgramRun run_spawned(const std::vector<std::string>& argv) {
    const int out = caught_stream();
    const int err = caught_stream();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicates at 1 and 2 lose close-on-exec and stay open in the program, while the
    // originals close there.
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    std::vector<std::string> arguments(argv);
    std::vector<char*> argument_pointers = pointers(arguments);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argument_pointers[0], &actions, nullptr,
                                      argument_pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    lf::test::ProgramRun run;
    // posix_spawn returns the error number itself, so errno is not read.
    if (spawned != 0) {
        ::close(out);
        ::close(err);
        run.exit_status = 127;
        run.err = "cannot run " + argv[0] + ": " + std::strerror(spawned);
        return run;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by SIGKILL, signal 9, gives 137, as a shell would report.
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_back(out);
    run.err = read_back(err);
    return run;
}

}  // namespace lf::crash
