#pragma once
// Helpers for benchmarks that run the built programs as separate processes: starting
// them, reading their CPU time and peak memory from the kernel, and medians.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/scratch_folder.hpp"

namespace lf::bench {

using Clock = std::chrono::steady_clock;

// Thrown rather than exiting, so that the servers and editors a benchmark started are
// stopped on the way out.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string& why) {
    throw Failure(why);
}

// Runs a benchmark's body and turns a failure into a message and exit status 1.
template <typename Body>
int run_main(Body body) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        body();
        return 0;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
}

// A variable to set in the child, or to remove when it has no value.
struct EnvSetting {
    std::string name;
    std::optional<std::string> value;
};

struct Launch {
    explicit Launch(std::vector<std::string> arguments, std::filesystem::path in_folder = {},
                    std::vector<EnvSetting> changes = {})
        : argv(std::move(arguments)), folder(std::move(in_folder)), env(std::move(changes)) {}

    std::vector<std::string> argv;
    std::filesystem::path folder;  // empty: the benchmark's own
    std::vector<EnvSetting> env;
    // Descriptors for the child's standard streams; -1 is /dev/null.
    int stdin_fd = -1;
    int stdout_fd = -1;
    int stderr_fd = -1;
    // Further descriptors the child inherits under their own numbers.
    std::vector<int> kept_fds;
};

struct Exit {
    int status = -1;  // waitpid's status word
    rusage usage{};

    double cpu_seconds() const {
        const auto seconds = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    long peak_rss_kib() const { return usage.ru_maxrss; }
    bool clean() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// The environment block for execve, built before fork so the child needs no allocation.
inline std::vector<std::string> child_environment(const std::vector<EnvSetting>& changes) {
    std::vector<std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        const bool changed = std::any_of(changes.begin(), changes.end(),
                                         [&](const EnvSetting& s) { return s.name == name; });
        if (!changed) out.push_back(text);
    }
    for (const EnvSetting& s : changes)
        if (s.value) out.push_back(s.name + "=" + *s.value);
    return out;
}

inline std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// The program's path: as given when it names a folder, else looked up on PATH.
inline std::string resolve_program(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    fail("no program " + name + " on PATH");
}

// A started process; it is killed and reaped when dropped before it ended.
class Child {
public:
    explicit Child(const Launch& launch) {
        std::vector<std::string> arguments = launch.argv;
        arguments[0] = resolve_program(arguments[0]);
        std::vector<std::string> environment = child_environment(launch.env);
        std::vector<char*> argv = pointers_to(arguments);
        std::vector<char*> envp = pointers_to(environment);
        const std::string folder = launch.folder.string();
        const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        started_ = Clock::now();
        pid_ = ::fork();
        if (pid_ < 0) fail("fork: " + std::string(std::strerror(errno)));
        if (pid_ == 0) {
            const int streams[3] = {launch.stdin_fd, launch.stdout_fd, launch.stderr_fd};
            for (int i = 0; i < 3; ++i) ::dup2(streams[i] >= 0 ? streams[i] : null_fd, i);
            for (const int fd : launch.kept_fds) ::fcntl(fd, F_SETFD, 0);
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(null_fd);
    }
    // A process started by other means, such as forkpty.
    explicit Child(pid_t pid) : pid_(pid), started_(Clock::now()) {}
    ~Child() {
        if (!exit_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    Clock::time_point started() const { return started_; }

    // All threads' CPU time so far, the ones already ended included, in nanoseconds.
    std::chrono::nanoseconds cpu_time() const {
        clockid_t clock{};
        timespec now{};
        if (::clock_getcpuclockid(pid_, &clock) == 0 && ::clock_gettime(clock, &now) == 0)
            return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
        return ticks_from_stat();
    }

    // The peak resident set so far (VmHWM), in KiB.
    long peak_rss_kib() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
        return -1;
    }

    // The names of its threads, as the kernel lists them.
    std::vector<std::string> thread_names() const {
        std::vector<std::string> names;
        std::error_code error;
        const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            std::ifstream in(task.path() / "comm");
            std::string name;
            std::getline(in, name);
            names.push_back(name);
        }
        return names;
    }

    // Whether a file whose path contains `part` is mapped into it.
    bool maps(const std::string& part) const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/maps");
        for (std::string line; std::getline(in, line);)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    void signal(int number) const {
        if (!exit_) ::kill(pid_, number);
    }

    const Exit& wait() {
        if (!exit_) {
            Exit e;
            while (::wait4(pid_, &e.status, 0, &e.usage) < 0 && errno == EINTR) {
            }
            exit_ = e;
        }
        return *exit_;
    }

    // Waits at most `limit`; nothing when the process is still running.
    std::optional<Exit> wait_for(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (!exit_) {
            Exit e;
            const pid_t got = ::wait4(pid_, &e.status, WNOHANG, &e.usage);
            if (got == pid_) {
                exit_ = e;
                break;
            }
            if (got < 0 && errno != EINTR) fail("wait4: " + std::string(std::strerror(errno)));
            if (Clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return exit_;
    }

    // Asks it to end with `number`, and kills it when it does not within a few seconds.
    const Exit& stop(int number) {
        signal(number);
        if (!wait_for(std::chrono::seconds(3))) signal(SIGKILL);
        return wait();
    }

private:
    // The coarse figure for kernels without per-process CPU clocks.
    std::chrono::nanoseconds ticks_from_stat() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto after_name = text.rfind(')');
        if (after_name == std::string::npos) return {};
        std::istringstream fields(text.substr(after_name + 2));
        std::vector<std::string> values(std::istream_iterator<std::string>{fields},
                                        std::istream_iterator<std::string>{});
        // utime and stime are fields 14 and 15; the list starts at field 3.
        if (values.size() < 13) return {};
        const long long ticks = std::stoll(values[11]) + std::stoll(values[12]);
        const long per_second = ::sysconf(_SC_CLK_TCK);
        return std::chrono::nanoseconds(ticks * 1000000000LL / per_second);
    }

    pid_t pid_ = -1;
    Clock::time_point started_;
    std::optional<Exit> exit_;
};

struct Captured {
    std::string output;
    Exit exit;
};

// Runs a program to its end and keeps what it wrote on standard output.
inline Captured run_and_capture(Launch launch) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe: " + std::string(std::strerror(errno)));
    launch.stdout_fd = fds[1];
    Child child(launch);
    ::close(fds[1]);
    Captured result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    result.exit = child.wait();
    return result;
}

using test::ScratchFolder;

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write " + path.string());
}

// The sample roster the project's generator writes, at `path`.
inline void write_sample_roster(const std::string& generator, const std::filesystem::path& path) {
    const Captured run = run_and_capture(Launch{{generator, path.string()}});
    if (!run.exit.clean()) fail(generator + " failed");
}

constexpr std::size_t record_size = 208;

// A roster of at least `records` boxers: the sample's boxers over and over, so that
// every step to the next boxer shows another one.
inline void write_long_roster(const std::string& generator, const std::filesystem::path& path,
                              std::size_t records) {
    write_sample_roster(generator, path);
    const std::string sample = read_file(path);
    if (sample.empty() || sample.size() % record_size != 0) fail("unexpected sample roster");
    std::string roster;
    while (roster.size() < records * record_size) roster += sample;
    write_file(path, roster);
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double seconds_of(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace lf::bench
