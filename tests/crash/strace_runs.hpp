#pragma once
// The command lines that run a program under strace, cleanly to count its system
// calls or with one call of one kind killed or failed, and the calls of a clean
// run's trace worth injecting at.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lf::crash {

enum class Injection { kill, eio, enospc };

// `refused`: every link a run tries fails with EXDEV, as on a file system without
// hard links, so that a backup has to be a copy.
enum class HardLinks { made, refused };

const char* injection_name(Injection injection);

// The Nth call (from 1) of one system call, counted per process as strace counts.
struct InjectionPoint {
    std::string syscall;
    int nth = 0;
};

// strace's full path from PATH; empty when it is not installed.
std::filesystem::path find_strace();

// `command` under strace, every call of every process written to `trace_file`.
std::vector<std::string> clean_trace_command(const std::filesystem::path& strace,
                                             const std::filesystem::path& trace_file,
                                             const std::vector<std::string>& command,
                                             HardLinks links);

// `command` under strace with `injection` at `point`; the trace file gets that
// system call only (and the links, when they are refused), so that it shows
// whether the injection happened.
std::vector<std::string> injected_command(const std::filesystem::path& strace,
                                          const std::filesystem::path& trace_file,
                                          const std::vector<std::string>& command,
                                          const InjectionPoint& point, Injection injection,
                                          HardLinks links);

// Whether a call of `syscall` in the trace was failed by an injection.
bool failure_injected(const std::string& trace, std::string_view syscall);

// The link calls, which a refusal fails at every call: no point to try another
// injection at.
bool is_link_call(std::string_view syscall);

// What a clean run's trace says of the calls that can change a file.
struct TracedCalls {
    std::vector<InjectionPoint> points;
    // Calls of those kinds made before the program first touched `folder`: the
    // dynamic loader's and the start-up's, which cannot change any file there.
    int skipped_before_folder = 0;
    // openat calls that create nothing, which cannot change a file either.
    int skipped_openat = 0;
    int processes = 0;
};

// Every call that can change a file in `folder` (given by its full path), from the
// first that touches it or that writes anything at all; for openat, those with O_CREAT.
TracedCalls writing_calls(const std::string& trace, const std::string& folder);

}  // namespace lf::crash
