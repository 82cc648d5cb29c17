// The replay tool's start-up cost and its memory: wall time of a run on an empty key
// script against a static program that only returns, and the peak memory for key
// scripts of a thousand to a million keys, which should not grow with the script.

#include "bench_process.hpp"

namespace {

using lf::bench::Clock;
using lf::bench::Exit;
using lf::bench::Launch;

constexpr double startup_goal_ms = 2.0;
// Flat: the largest peak within 5 % of the smallest.
constexpr double memory_ratio_goal = 1.05;

struct Options {
    int runs = 200;
    int memory_runs = 3;
};

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--runs") {
            options.runs = std::max(1, value);
        } else if (name == "--memory-runs") {
            options.memory_runs = std::max(1, value);
        } else {
            lf::bench::fail("unknown option " + name);
        }
    }
    return options;
}

struct Run {
    double wall_ms;
    Exit exit;
};

Run run_once(const Launch& launch) {
    const auto start = Clock::now();
    lf::bench::Child child(launch);
    const Exit exit = child.wait();
    const double wall_ms = 1000 * lf::bench::seconds_of(Clock::now() - start);
    if (!exit.clean()) lf::bench::fail(launch.argv[0] + " failed");
    return Run{wall_ms, exit};
}

struct StartUp {
    double wall_ms;
    double cpu_ms;
    long peak_rss_kib;
};

StartUp summarise(const std::vector<Run>& runs) {
    std::vector<double> wall, cpu, rss;
    for (const Run& run : runs) {
        wall.push_back(run.wall_ms);
        cpu.push_back(1000 * run.exit.cpu_seconds());
        rss.push_back(static_cast<double>(run.exit.peak_rss_kib()));
    }
    return StartUp{lf::bench::median(wall), lf::bench::median(cpu),
                   static_cast<long>(lf::bench::median(rss))};
}

void print_start_up(const char* what, const StartUp& s) {
    std::printf("  %-44s wall %7.3f ms   CPU %7.3f ms   peak RSS %6ld KiB\n", what, s.wall_ms,
                s.cpu_ms, s.peak_rss_kib);
}

void run(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    lf::bench::ScratchFolder folder;
    lf::bench::write_sample_roster(LF_SAMPLE_BINARY, folder.roster());

    // The report goes to /dev/null, but it is still made and written.
    const Launch replay({LF_REPLAY_BINARY, "-C", folder.path().string()});
    const Launch empty({LF_EMPTY_PROCESS_BINARY});
    const Launch empty_cxx({LF_EMPTY_CXX_PROCESS_BINARY});
    const Launch bin_true({"/bin/true"});
    run_once(replay);  // fails the benchmark when the replay does not end cleanly

    // Taken in turns, so that a slower moment of the machine costs each the same.
    std::vector<Run> replay_runs, empty_runs, empty_cxx_runs, true_runs;
    for (int i = 0; i < options.runs; ++i) {
        replay_runs.push_back(run_once(replay));
        empty_runs.push_back(run_once(empty));
        empty_cxx_runs.push_back(run_once(empty_cxx));
        true_runs.push_back(run_once(bin_true));
    }
    const StartUp replay_start = summarise(replay_runs);
    const StartUp empty_start = summarise(empty_runs);
    const StartUp empty_cxx_start = summarise(empty_cxx_runs);
    const StartUp true_start = summarise(true_runs);
    std::printf("Start-up, medians of %d runs each (fork, exec, wait):\n", options.runs);
    print_start_up("leatherfist-replay, empty key script", replay_start);
    print_start_up("empty process (static, returns at once)", empty_start);
    print_start_up("empty C++ process (linked as the replay is)", empty_cxx_start);
    print_start_up("/bin/true (for reference)", true_start);
    for (const auto& [baseline, name] : {std::pair{empty_start, "the static empty process"},
                                         std::pair{empty_cxx_start, "the empty C++ process"}}) {
        const double over = replay_start.wall_ms - baseline.wall_ms;
        std::printf("  replay over %-26s %.3f ms   (goal <= %.1f ms: %s, ratio to goal %.2f)\n",
                    std::string(name).append(":").c_str(), over, startup_goal_ms,
                    over <= startup_goal_ms ? "within goal" : "OVER GOAL", over / startup_goal_ms);
    }

    // Keys the menu ignores, so that the whole script is read and typed.
    std::printf(
        "Peak memory of the replay by key script length (x repeated, --keys-file), "
        "medians of %d runs:\n",
        options.memory_runs);
    std::vector<long> peaks;
    for (const std::size_t keys : {std::size_t{1000}, std::size_t{100000}, std::size_t{1000000}}) {
        std::string name = "keys-";
        name += std::to_string(keys);
        const auto script = folder.path() / name;
        lf::bench::write_file(script, std::string(keys, 'x'));
        const Launch run(
            {LF_REPLAY_BINARY, "-C", folder.path().string(), "--keys-file", script.string()});
        std::vector<Run> runs;
        for (int i = 0; i < options.memory_runs; ++i) runs.push_back(run_once(run));
        const StartUp s = summarise(runs);
        peaks.push_back(s.peak_rss_kib);
        std::printf(
            "  %9zu keys: peak RSS %7ld KiB   wall %9.1f ms   CPU %9.1f ms (%.3f us per "
            "key)\n",
            keys, s.peak_rss_kib, s.wall_ms, s.cpu_ms, 1000 * s.cpu_ms / static_cast<double>(keys));
    }
    const auto [smallest, largest] = std::minmax_element(peaks.begin(), peaks.end());
    const double ratio = static_cast<double>(*largest) / static_cast<double>(*smallest);
    std::printf("  peak memory ratio largest / smallest: %.2f   (goal: flat, <= %.2f: %s)\n", ratio,
                memory_ratio_goal, ratio <= memory_ratio_goal ? "within goal" : "OVER GOAL");
}

}  // namespace

int main(int argc, char** argv) {
    return lf::bench::run_main([&] { run(argc, argv); });
}
