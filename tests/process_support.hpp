/*
 * Runs a program in a child process and returns its exit status with what it wrote to standard
 * output and standard error. Input and output pass through files in the temporary folder instead
 * of pipes, so a long output cannot block the child while the parent waits for it. The input must
 * be on disk before the fork, and the outputs are read after the child has ended.
 */
#pragma once
// Running the built programs from the tests, with their output caught.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lf::test {

// `exit_status` is 127 when the program could not be started, 126 when root could not be dropped,
// and 128 plus the signal number after a kill: signal 9 gives 137.
struct ProgramRun {
    int exit_status = -1;
    std::string out;
    std::string err;
};

enum class RunAs { me, nobody };

// Runs `argv` with extra environment settings; RunAs::nobody drops root first, so
// that file modes count.
inline ProgramRun run_program(const std::vector<std::string>& argv,
                              const std::vector<std::string>& env = {}, RunAs who = RunAs::me,
                              const std::string& input = {}) {
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                          ("lf-run-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(reinterpret_cast<std::uintptr_t>(&argv)));
    const std::string out_path = scratch.string() + ".out";
    const std::string err_path = scratch.string() + ".err";
    const std::string in_path = scratch.string() + ".in";
    {
        // The inner scope closes the stream, so the input is flushed before the child opens the
        // file.
        std::ofstream in(in_path, std::ios::binary);
        in << input;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open(in_path.c_str(), O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (const std::string& setting : env) ::putenv(const_cast<char*>(setting.c_str()));
        // The group goes first, because a process that has given up root may no longer change it.
        if (who == RunAs::nobody && ::geteuid() == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    ProgramRun run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                   slurp(out_path), slurp(err_path)};
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    std::filesystem::remove(in_path);
    return run;
}

}  // namespace lf::test
