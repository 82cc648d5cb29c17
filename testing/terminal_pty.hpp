#pragma once
// The built editor run on a pseudo-terminal, as a user's terminal would run it:
// what it sends is read from the pty's master side, keys are written there as the
// bytes a terminal sends, and the terminal can be resized or the editor signalled.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/process_support.hpp"

namespace lf::test {

struct PtySize {
    int rows = 30;
    int columns = 80;
};

// Who the editor runs as: root ignores file modes, so a read-only roster needs nobody.
enum class PtyUser { me, nobody };

struct PtyRun {
    std::filesystem::path folder;  // the editor's working directory
    std::vector<std::string> arguments = {"--terminal"};
    PtySize size;
    std::string term = "xterm-256color";
    std::string locale = "C.UTF-8";
    PtyUser user = PtyUser::me;
    // As nobody, the path of a ProgramForNobody of the editor.
    std::filesystem::path program = LF_EDITOR_BINARY;
};

class EditorOnPty {
public:
    explicit EditorOnPty(const PtyRun& run)
        : err_path_(
              std::filesystem::temp_directory_path() /
              ("lf-pty-" + std::to_string(::getpid()) + "-" + std::to_string(next_id()) + ".err")) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(run.size.rows);
        size.ws_col = static_cast<unsigned short>(run.size.columns);
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) start_child(run);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~EditorOnPty() {
        if (!exit_status_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
        std::error_code ignored;
        std::filesystem::remove(err_path_, ignored);
    }
    EditorOnPty(const EditorOnPty&) = delete;
    EditorOnPty& operator=(const EditorOnPty&) = delete;

    pid_t pid() const { return pid_; }

    // Every byte read from the editor goes to the sink as well (an emulator, a counter).
    void set_sink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }

    void type(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(master_, bytes.data(), bytes.size());
            if (n > 0)
                bytes.remove_prefix(static_cast<std::size_t>(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return;
        }
    }

    // Reads for up to `length`; returns the bytes read. Ends early when the editor
    // has closed the terminal.
    std::string read_for(std::chrono::milliseconds length) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + length;
        while (!closed_) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            got += read_some(static_cast<int>(left.count()));
        }
        return got;
    }

    // Reads until `done` holds (checked after every read) or `limit` passes.
    bool read_until(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (closed_) return done();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            read_some(static_cast<int>(std::min<long>(left.count(), 50)));
        }
        return true;
    }

    // Reads until nothing came for `quiet`; returns the bytes read.
    std::string read_until_quiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(300),
                                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!closed_ && std::chrono::steady_clock::now() < deadline) {
            const std::string some = read_some(static_cast<int>(quiet.count()));
            if (some.empty()) break;
            got += some;
        }
        return got;
    }

    void resize(PtySize size) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(size.rows);
        ws.ws_col = static_cast<unsigned short>(size.columns);
        ::ioctl(master_, TIOCSWINSZ, &ws);
    }

    void send_signal(int signal_number) { ::kill(pid_, signal_number); }

    // Whether the editor is stopped (as by Ctrl+Z or SIGTSTP), from the kernel's view.
    bool stopped() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The state follows the command's name, which is in parentheses.
        const std::size_t end = stat.rfind(')');
        return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T';
    }

    // Waits for the editor to end, reading what it still sends; its exit status, or
    // 128 and the signal's number when a signal ended it.
    std::optional<int> wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!exit_status_) {
            read_some(20);
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        }
        // What was sent just before the end is still in the pty.
        while (!read_some(20).empty()) {
        }
        return exit_status_;
    }

    // Standard error of the editor, kept apart from the terminal.
    std::string error_output() const {
        std::ifstream in(err_path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // CPU time the editor has used, from the scheduler's own count.
    std::chrono::nanoseconds cpu_time() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
        long long on_cpu = 0;
        in >> on_cpu;
        return std::chrono::nanoseconds(on_cpu);
    }

private:
    static int next_id() {
        static int id = 0;
        return ++id;
    }

    [[noreturn]] void start_child(const PtyRun& run) {
        // Tests end the editor with fatal signals; no core files for those.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        const int err = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, STDERR_FILENO);
        if (run.user == PtyUser::nobody && ::geteuid() == 0 && !become_nobody()) ::_exit(126);
        if (::chdir(run.folder.c_str()) != 0) ::_exit(126);
        ::setenv("TERM", run.term.c_str(), 1);
        ::setenv("LANG", run.locale.c_str(), 1);
        ::setenv("LC_ALL", run.locale.c_str(), 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("LINES");
        ::unsetenv("COLUMNS");
        std::vector<std::string> argv{run.program.string()};
        argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }

    std::string read_some(int timeout_ms) {
        pollfd fd{master_, POLLIN, 0};
        if (::poll(&fd, 1, timeout_ms) <= 0) return {};
        char bytes[8192];
        const ssize_t n = ::read(master_, bytes, sizeof bytes);
        if (n <= 0) {
            // EIO: the editor has closed its side of the terminal.
            if (n == 0 || errno == EIO) closed_ = true;
            return {};
        }
        const std::string_view got(bytes, static_cast<std::size_t>(n));
        if (sink_) sink_(got);
        return std::string(got);
    }

    std::filesystem::path err_path_;
    int master_ = -1;
    pid_t pid_ = -1;
    bool closed_ = false;
    std::optional<int> exit_status_;
    std::function<void(std::string_view)> sink_;
};

struct FolderRun {
    int exit_status = -1;
    std::string out;
    std::string err;
};

// Runs the editor in `folder` with no terminal and no display: standard input is
// empty, standard output and error are files.
inline FolderRun run_without_terminal(const std::filesystem::path& folder,
                                      const std::vector<std::string>& arguments) {
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() /
        ("lf-plain-" + std::to_string(::getpid()) + "-" + folder.filename().string());
    const std::string out_path = base.string() + ".out";
    const std::string err_path = base.string() + ".err";
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        std::vector<std::string> argv{LF_EDITOR_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    FolderRun run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), slurp(out_path),
                  slurp(err_path)};
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return run;
}

}  // namespace lf::test
