// Each program's start-up against its floor, measured in the same run, and the
// replay's memory, which should not grow with its key script.
//
// Start-ups, each a fork, exec and wait:
//   leatherfist-editor --version, leatherfist-roster --version and a one-key replay,
//   against an empty C++ program linked as the programs are (bench/helpers): that is
//   all a program of ours must pay before its own work, which for these is a few
//   microseconds.
//   The editor's terminal run, on an 80 x 30 pty without a display, from the fork to
//   the end of its first frame; then ESC ends it, untimed: a terminal holds a lone ESC
//   back for 50 ms to tell it from a key's escape sequence, and the editor remembers
//   its folder at the end, neither of which is start-up. Against a floor
//   (bench/floors/startup_terminal_floor.cpp) that does what drawing on a terminal
//   needs: terminfo's library and its look-up, the locale's character set, raw mode, the very bytes
//   of the editor's first frame written, a key read and the terminal given back.
// Runs alternate between program and floor; a sample is the mean of many runs, and
// each figure is the median of the samples with their spread. The ratio of the
// processes' own processor time follows, which a busy machine blurs less (on the pty
// it counts the whole run, its end too), and their page faults. Beside each, the
// libraries the run loads (LD_DEBUG=files: those needed at start and those opened
// later).

#include <poll.h>
#include <pty.h>

#include <set>
#include <string_view>

#include "bench_process.hpp"

namespace {

using namespace std::chrono_literals;
using lf::bench::Clock;
using lf::bench::Launch;

constexpr double startup_ratio_goal = 1.3;
// Flat: the largest peak within 5 % of the smallest.
constexpr double memory_ratio_goal = 1.05;

struct Options {
    int samples = 9;
    int runs = 50;  // runs of each program per sample
    int memory_runs = 3;
};

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--samples") {
            options.samples = std::max(1, value);
        } else if (name == "--runs") {
            options.runs = std::max(1, value);
        } else if (name == "--memory-runs") {
            options.memory_runs = std::max(1, value);
        } else {
            lf::bench::fail("unknown option " + name);
        }
    }
    return options;
}

// The environment of a run without a display, whose remembered folder stays in the
// scratch folder.
std::vector<lf::bench::EnvSetting> no_display(const std::filesystem::path& config) {
    return {{"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"SDL_VIDEODRIVER", std::nullopt},
            {"XDG_CONFIG_HOME", config.string()},
            {"TERM", "xterm-256color"},
            {"LANG", "C.UTF-8"},
            {"LC_ALL", "C.UTF-8"},
            {"LINES", std::nullopt},
            {"COLUMNS", std::nullopt}};
}

// Starts the program on the slave side of an 80 x 30 pty; `master` is its terminal.
lf::bench::Child start_on_pty(const Launch& launch, int& master) {
    std::vector<std::string> arguments = launch.argv;
    std::vector<std::string> environment = lf::bench::child_environment(launch.env);
    std::vector<char*> argv = lf::bench::pointers_to(arguments);
    std::vector<char*> envp = lf::bench::pointers_to(environment);
    const std::string folder = launch.folder.string();
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 80;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) lf::bench::fail("forkpty: " + std::string(std::strerror(errno)));
    if (pid == 0) {
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return lf::bench::Child(pid);
}

// What one run cost: its wall time, and the processor time and page faults of the
// whole process.
struct Cost {
    Clock::duration wall{};
    double cpu_seconds = 0;
    long page_faults = 0;
};

// A program on the pty: it runs until its frame ends with `frame_end`, gets ESC, and
// is waited for. The wall time is from its start to its frame's end.
Cost run_on_pty(const Launch& launch, std::string_view frame_end, std::size_t least) {
    const auto start = Clock::now();
    int master = -1;
    lf::bench::Child child = start_on_pty(launch, master);
    std::string output;
    Clock::duration to_frame{};
    bool escaped = false;
    const auto deadline = Clock::now() + 10s;
    for (;;) {
        if (!escaped && output.size() >= least && output.ends_with(frame_end)) {
            to_frame = Clock::now() - start;
            const char escape = '\x1b';
            if (::write(master, &escape, 1) != 1) lf::bench::fail("writing to the pty failed");
            escaped = true;
        }
        pollfd ready{master, POLLIN, 0};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) lf::bench::fail(launch.argv[0] + " drew no frame on the pty");
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[8192];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;  // the program's end closed the pty
        }
    }
    ::close(master);
    const lf::bench::Exit exit = child.wait();
    if (!exit.clean()) lf::bench::fail(launch.argv[0] + " on the pty failed");
    if (!escaped) lf::bench::fail(launch.argv[0] + " ended before its first frame");
    return Cost{to_frame, exit.cpu_seconds(), exit.usage.ru_minflt + exit.usage.ru_majflt};
}

// The bytes of the editor's first frame on the pty, found by waiting until it is quiet.
std::string first_frame_of(const Launch& editor) {
    int master = -1;
    lf::bench::Child child = start_on_pty(editor, master);
    std::string frame;
    for (auto quiet = 3000ms;; quiet = 500ms) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(quiet.count())) <= 0) break;
        char buffer[8192];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        frame.append(buffer, static_cast<std::size_t>(n));
    }
    child.stop(SIGTERM);
    ::close(master);
    if (frame.size() < 64) lf::bench::fail("the editor drew no frame on the pty: " + frame);
    return frame;
}

// How one start-up is made: a fork, exec and wait, or a run on the pty.
struct StartUp {
    Launch launch;
    std::string frame_end;  // on the pty only
    std::size_t frame_size = 0;

    // The wall time is to the end on its own, to the frame's end on the pty.
    Cost run() const {
        if (!frame_end.empty()) return run_on_pty(launch, frame_end, frame_size);
        const auto start = Clock::now();
        lf::bench::Child child(launch);
        const lf::bench::Exit exit = child.wait();
        if (!exit.clean()) lf::bench::fail(launch.argv[0] + " failed");
        return Cost{Clock::now() - start, exit.cpu_seconds(),
                    exit.usage.ru_minflt + exit.usage.ru_majflt};
    }
};

StartUp plain_start(Launch launch) {
    return StartUp{std::move(launch), {}, 0};
}

StartUp pty_start(Launch launch, const std::string& frame) {
    const std::size_t tail = std::min<std::size_t>(32, frame.size());
    return StartUp{std::move(launch), frame.substr(frame.size() - tail), frame.size()};
}

struct Figure {
    std::string name;
    StartUp program;
    std::string floor_name;
    StartUp floor;
};

// The libraries a run loads, by their names as the dynamic loader reports them.
std::set<std::string> libraries_loaded(const StartUp& start, const std::filesystem::path& scratch) {
    const std::filesystem::path log = scratch / "ld-debug";
    StartUp traced = start;
    traced.launch.env.push_back({"LD_DEBUG", "files"});
    traced.launch.env.push_back({"LD_DEBUG_OUTPUT", log.string()});
    traced.run();
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch)) {
        if (entry.path().filename().string().rfind("ld-debug.", 0) != 0) continue;
        std::istringstream lines(lf::bench::read_file(entry.path()));
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find("file=");
            if (at == std::string::npos) continue;
            if (line.find("needed by") == std::string::npos &&
                line.find("dynamically loaded by") == std::string::npos)
                continue;
            const auto end = line.find_first_of(" [;", at + 5);
            names.insert(line.substr(at + 5, end - at - 5));
        }
        std::filesystem::remove(entry.path());
    }
    return names;
}

struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};

Spread spread_of(const std::vector<double>& values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return Spread{lf::bench::median(values), *low, *high};
}

// Means over a sample's runs, in ms.
struct Sample {
    double program_wall = 0;
    double floor_wall = 0;
    double program_cpu = 0;
    double floor_cpu = 0;
    double program_faults = 0;
    double floor_faults = 0;
};

// One sample: `runs` of the program and of its floor in turns.
Sample sample(const Figure& figure, int runs) {
    Sample mean;
    for (int i = 0; i < runs; ++i) {
        const Cost program = figure.program.run();
        const Cost floor = figure.floor.run();
        mean.program_wall += 1000 * lf::bench::seconds_of(program.wall) / runs;
        mean.floor_wall += 1000 * lf::bench::seconds_of(floor.wall) / runs;
        mean.program_cpu += 1000 * program.cpu_seconds / runs;
        mean.floor_cpu += 1000 * floor.cpu_seconds / runs;
        mean.program_faults += static_cast<double>(program.page_faults) / runs;
        mean.floor_faults += static_cast<double>(floor.page_faults) / runs;
    }
    return mean;
}

void print_libraries(const char* what, const std::set<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : " ") + name;
    std::printf("    %-8s %2zu libraries: %s\n", what, names.size(), list.c_str());
}

void run_start_ups(const Options& options, const std::filesystem::path& scratch) {
    const std::filesystem::path game = scratch / "game";
    std::filesystem::create_directories(game);
    lf::bench::write_sample_roster(LF_SAMPLE_BINARY, game / "BCDATA1.DAT");
    const auto env = no_display(scratch / "config");
    const Launch empty_cxx({LF_EMPTY_CXX_PROCESS_BINARY}, {}, env);

    const Launch terminal_editor({LF_EDITOR_BINARY}, game, env);
    const std::string frame = first_frame_of(terminal_editor);
    const std::filesystem::path frame_file = scratch / "first-frame";
    lf::bench::write_file(frame_file, frame);
    const Launch terminal_floor({LF_TERMINAL_FLOOR_BINARY, frame_file.string()}, game, env);

    const std::string empty_name = "empty C++ program";
    const std::vector<Figure> figures{
        {"leatherfist-editor --version",
         plain_start(Launch({LF_EDITOR_BINARY, "--version"}, {}, env)), empty_name,
         plain_start(empty_cxx)},
        {"editor on a pty, to its first frame", pty_start(terminal_editor, frame), "terminal floor",
         pty_start(terminal_floor, frame)},
        {"leatherfist-replay n (one key)",
         plain_start(Launch({LF_REPLAY_BINARY, "-C", game.string(), "n"}, {}, env)), empty_name,
         plain_start(empty_cxx)},
        {"leatherfist-roster --version",
         plain_start(Launch({LF_ROSTER_BINARY, "--version"}, {}, env)), empty_name,
         plain_start(empty_cxx)},
    };
    for (const Figure& figure : figures) {  // each must end cleanly before it is timed
        figure.program.run();
        figure.floor.run();
    }

    // Samples taken figure after figure in turns, so that a busier moment of the
    // machine falls on all of them alike.
    std::vector<std::vector<double>> programs(figures.size()), floors(figures.size()),
        ratios(figures.size()), cpu_ratios(figures.size()), program_faults(figures.size()),
        floor_faults(figures.size());
    for (int s = 0; s < options.samples; ++s) {
        for (std::size_t f = 0; f < figures.size(); ++f) {
            const Sample taken = sample(figures[f], options.runs);
            programs[f].push_back(taken.program_wall);
            floors[f].push_back(taken.floor_wall);
            ratios[f].push_back(taken.program_wall / taken.floor_wall);
            cpu_ratios[f].push_back(taken.program_cpu / taken.floor_cpu);
            program_faults[f].push_back(taken.program_faults);
            floor_faults[f].push_back(taken.floor_faults);
        }
    }
    std::printf(
        "Start-up against its floor: median of %d samples (lowest .. highest), each the mean "
        "of %d runs, program and floor in turns\n",
        options.samples, options.runs);
    for (std::size_t f = 0; f < figures.size(); ++f) {
        const Spread program = spread_of(programs[f]);
        const Spread floor = spread_of(floors[f]);
        const Spread ratio = spread_of(ratios[f]);
        const Spread cpu_ratio = spread_of(cpu_ratios[f]);
        std::printf("  %s\n", figures[f].name.c_str());
        std::printf("    program  %7.3f ms (%.3f .. %.3f)\n", program.median, program.low,
                    program.high);
        std::printf("    floor    %7.3f ms (%.3f .. %.3f)  %s\n", floor.median, floor.low,
                    floor.high, figures[f].floor_name.c_str());
        std::printf("    ratio    %7.2f    (%.2f .. %.2f)   goal <= %.1f: %s\n", ratio.median,
                    ratio.low, ratio.high, startup_ratio_goal,
                    ratio.median <= startup_ratio_goal ? "within goal" : "OVER GOAL");
        std::printf("    CPU      %7.2f    (%.2f .. %.2f)   the processes' own time, ratio\n",
                    cpu_ratio.median, cpu_ratio.low, cpu_ratio.high);
        // Each a few microseconds on a virtual machine, and counted alike in every run.
        std::printf("    faults   %7.0f    (floor %.0f)     page faults a run\n",
                    lf::bench::median(program_faults[f]), lf::bench::median(floor_faults[f]));
        print_libraries("program", libraries_loaded(figures[f].program, scratch));
        print_libraries("floor", libraries_loaded(figures[f].floor, scratch));
    }
}

long peak_rss_kib(const Launch& launch) {
    lf::bench::Child child(launch);
    const lf::bench::Exit exit = child.wait();
    if (!exit.clean()) lf::bench::fail(launch.argv[0] + " failed");
    return exit.peak_rss_kib();
}

void run_memory(const Options& options, const std::filesystem::path& scratch) {
    const std::filesystem::path game = scratch / "game";
    // Keys the menu ignores, so that the whole script is read and typed.
    std::printf(
        "Peak memory of the replay by key script length (x repeated, --keys-file), "
        "medians of %d runs:\n",
        options.memory_runs);
    std::vector<double> peaks;
    for (const std::size_t keys : {std::size_t{1000}, std::size_t{100000}, std::size_t{1000000}}) {
        const auto script = scratch / ("keys-" + std::to_string(keys));
        lf::bench::write_file(script, std::string(keys, 'x'));
        const Launch run({LF_REPLAY_BINARY, "-C", game.string(), "--keys-file", script.string()});
        std::vector<double> runs;
        const auto start = Clock::now();
        for (int i = 0; i < options.memory_runs; ++i)
            runs.push_back(static_cast<double>(peak_rss_kib(run)));
        const double wall_ms =
            1000 * lf::bench::seconds_of(Clock::now() - start) / options.memory_runs;
        peaks.push_back(lf::bench::median(runs));
        std::printf("  %9zu keys: peak RSS %7.0f KiB   wall %9.1f ms\n", keys, peaks.back(),
                    wall_ms);
    }
    const auto [smallest, largest] = std::minmax_element(peaks.begin(), peaks.end());
    const double ratio = *largest / *smallest;
    std::printf("  peak memory ratio largest / smallest: %.2f   (goal: flat, <= %.2f: %s)\n", ratio,
                memory_ratio_goal, ratio <= memory_ratio_goal ? "within goal" : "OVER GOAL");
}

void run(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    lf::bench::ScratchFolder folder;
    run_start_ups(options, folder.path());
    run_memory(options, folder.path());
}

}  // namespace

int main(int argc, char** argv) {
    return lf::bench::run_main([&] { run(argc, argv); });
}
