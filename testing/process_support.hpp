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
#include <system_error>
#include <vector>

namespace lf::test {

struct ProgramRun {
    int exit_status = -1;
    std::string out;
    std::string err;
};

enum class RunAs { me, nobody };

inline constexpr uid_t nobody_id = 65534;

// Drops root for nobody; false when that fails.
inline bool become_nobody() {
    return ::setgid(nobody_id) == 0 && ::setuid(nobody_id) == 0;
}

// A built program as nobody can run it. Root runs programs as nobody so that file
// modes count, but the build folder may lie where nobody cannot enter (a clone
// under /root, mode 700), so root gets a copy in a fresh folder of the temp folder
// that every user may enter. Anyone else runs as themselves and needs no copy.
class ProgramForNobody {
public:
    explicit ProgramForNobody(const std::filesystem::path& program) : path_(program) {
        if (::geteuid() != 0) return;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lf-nobody-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            why_not_ = "cannot make a folder in " +
                       std::filesystem::temp_directory_path().string() + " for nobody's copy";
            return;
        }
        folder_ = pattern;
        path_ = folder_ / program.filename();
        std::error_code error;
        std::filesystem::copy_file(program, path_, error);
        using std::filesystem::perms;
        const perms readable = perms::owner_all | perms::group_read | perms::group_exec |
                               perms::others_read | perms::others_exec;
        if (!error) std::filesystem::permissions(folder_, readable, error);
        if (!error) std::filesystem::permissions(path_, readable, error);
        if (error) {
            why_not_ = "cannot copy " + program.string() + " to " + path_.string() + ": " +
                       error.message();
        } else if (!nobody_can_run()) {
            why_not_ = "nobody cannot run " + path_.string() +
                       ": a folder above it is closed to other users";
        }
    }
    ~ProgramForNobody() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    ProgramForNobody(const ProgramForNobody&) = delete;
    ProgramForNobody& operator=(const ProgramForNobody&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Why nobody cannot run the program (a test skips, saying so); empty when it can.
    const std::string& why_not() const { return why_not_; }

private:
    bool nobody_can_run() const {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(become_nobody() && ::access(path_.c_str(), X_OK) == 0 ? 0 : 1);
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

    std::filesystem::path folder_;
    std::filesystem::path path_;
    std::string why_not_;
};

// Runs `argv` with extra environment settings; RunAs::nobody drops root first, so
// that file modes count (argv[0] then comes from a ProgramForNobody).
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
        if (who == RunAs::nobody && ::geteuid() == 0 && !become_nobody()) ::_exit(126);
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
