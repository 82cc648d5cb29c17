// Runs every command that writes a user's files under strace with one writing
// system call killed (SIGKILL on entry, so the call never happens) or failed
// (EIO, ENOSPC), at each such call of a clean run in turn, and checks the folder
// afterwards: each file old or new byte for byte, the newest backup holding the old
// roster whenever the roster is new, the failure told truthfully, and nothing left
// over once one more write has run.
//
// crash_injection [--jobs N]: N runs at a time, by default one a processor.
// Exits 77 (skipped) when strace is not installed.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "tests/crash/crash_cases.hpp"
#include "tests/crash/injected_run.hpp"
#include "tests/crash/spawned_run.hpp"

namespace {

using lf::crash::Injection;

struct Options {
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
};

Options options_from(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--jobs" && i + 1 < argc) {
            options.jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else {
            std::fprintf(stderr, "usage: crash_injection [--jobs N]\n");
            std::exit(2);
        }
    }
    return options;
}

struct Job {
    std::size_t prepared = 0;
    lf::crash::InjectionPoint point;
    Injection injection = Injection::kill;
    lf::crash::Verdict verdict;
};

// Every job once, `workers` at a time; each job starts processes of its own.
template <typename Work>
void run_all(std::vector<Job>& jobs, unsigned workers, const Work& work) {
    std::atomic<std::size_t> next{0};
    std::vector<std::jthread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < jobs.size(); i = next++) work(jobs[i]);
        });
}

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

void print_calls(const lf::crash::PreparedCase& p) {
    std::string counts;
    std::string last;
    int n = 0;
    const auto flush = [&] {
        if (n > 0) counts += (counts.empty() ? "" : ", ") + last + " " + std::to_string(n);
    };
    for (const auto& point : p.calls.points) {
        if (point.syscall != last) {
            flush();
            last = point.syscall;
            n = 0;
        }
        ++n;
    }
    flush();
    // strace counts each process's calls apart: N then means the Nth of each.
    const std::string processes =
        p.calls.processes > 1 ? "; " + std::to_string(p.calls.processes) + " processes" : "";
    std::printf("%-12s calls: %s; not tried: %d before the folder, %d openat without O_CREAT%s\n",
                p.crash_case->name.c_str(), counts.c_str(), p.calls.skipped_before_folder,
                p.calls.skipped_openat, processes.c_str());
}

}  // namespace

int main(int argc, char** argv) try {
    const Options options = options_from(argc, argv);
    lf::crash::Tools tools{{LF_REPLAY_BINARY, LF_ROSTER_BINARY, LF_SAMPLE_BINARY},
                           lf::crash::find_strace()};
    if (tools.strace.empty()) {
        std::printf("crash injection: skipped, strace is not installed\n");
        return 77;
    }
    const auto start = std::chrono::steady_clock::now();
    std::printf(
        "%s; %s\n",
        first_line(lf::crash::run_spawned({tools.programs.roster, "--version"}).out).c_str(),
        first_line(lf::crash::run_spawned({tools.strace.string(), "-V"}).out).c_str());

    std::vector<std::string> notes;
    const std::vector<lf::crash::CrashCase> cases = lf::crash::make_cases(tools.programs, notes);
    for (const std::string& note : notes) std::printf("%s\n", note.c_str());
    std::vector<lf::crash::PreparedCase> prepared;
    for (const auto& c : cases) prepared.push_back(lf::crash::prepare_case(c, tools));

    const std::vector<Injection> injections = {Injection::kill, Injection::eio, Injection::enospc};
    std::vector<Job> jobs;
    for (std::size_t p = 0; p < prepared.size(); ++p) {
        print_calls(prepared[p]);
        for (const Injection injection : injections)
            for (const auto& point : prepared[p].calls.points)
                jobs.push_back({p, point, injection, {}});
    }
    run_all(jobs, options.jobs, [&](Job& job) {
        // A folder that cannot be made or copied fails the run, not the whole program.
        try {
            job.verdict =
                lf::crash::run_injected(prepared[job.prepared], tools, job.point, job.injection);
        } catch (const std::exception& e) {
            job.verdict.problems.push_back(e.what());
        }
    });

    int passed = 0;
    int failed = 0;
    for (std::size_t p = 0; p < prepared.size(); ++p)
        for (const Injection injection : injections) {
            int tried = 0;
            int bad = 0;
            for (const Job& job : jobs)
                if (job.prepared == p && job.injection == injection) {
                    ++tried;
                    bad += job.verdict.problems.empty() ? 0 : 1;
                }
            std::printf("%-12s %-7s %4d points tried, %d failed\n",
                        prepared[p].crash_case->name.c_str(), lf::crash::injection_name(injection),
                        tried, bad);
            passed += tried - bad;
            failed += bad;
        }
    for (const Job& job : jobs) {
        if (job.verdict.problems.empty()) continue;
        std::string problems;
        for (const std::string& problem : job.verdict.problems)
            problems += (problems.empty() ? "" : "; ") + problem;
        std::printf("FAILED %s, %s at %s call %d: %s holds %s; %s; message: %s\n",
                    prepared[job.prepared].crash_case->name.c_str(),
                    lf::crash::injection_name(job.injection), job.point.syscall.c_str(),
                    job.point.nth, prepared[job.prepared].crash_case->subject.c_str(),
                    job.verdict.subject.c_str(), problems.c_str(),
                    job.verdict.message.empty() ? "(none)" : job.verdict.message.c_str());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("took %.1f s, %u runs at a time\n", seconds, options.jobs);
    std::printf("crash injection: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
} catch (const std::exception& e) {
    std::fprintf(stderr, "crash_injection: %s\n", e.what());
    std::printf("crash injection: 0 passed, 1 failed\n");
    return 1;
}
