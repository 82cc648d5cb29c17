#include "tests/crash/strace_runs.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

namespace lf::crash {
namespace {

// The calls that can change a file or a folder's entries. Beyond the usual ones:
// the links and copies a backup may be made with, and the vector writes that
// iostreams use for large blocks.
constexpr std::array<std::string_view, 21> writing_syscalls = {
    "openat",    "write",     "pwrite64",  "writev",   "pwritev",         "pwritev2", "fsync",
    "fdatasync", "fallocate", "ftruncate", "truncate", "rename",          "renameat", "renameat2",
    "link",      "linkat",    "unlink",    "unlinkat", "copy_file_range", "sendfile", "close"};

bool is_writing(std::string_view name) {
    return std::find(writing_syscalls.begin(), writing_syscalls.end(), name) !=
           writing_syscalls.end();
}

struct TraceLine {
    int pid = 0;
    std::string_view name;
    std::string_view text;
};

// "PID  NAME(ARGS) = RESULT"; false for the lines strace adds about signals,
// exits and calls resumed, which start no call.
bool parse_line(std::string_view line, TraceLine& parsed) {
    std::size_t at = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    if (at == 0) return false;
    parsed.pid = std::atoi(std::string(line.substr(0, at)).c_str());
    while (at < line.size() && line[at] == ' ') ++at;
    const std::size_t name_start = at;
    while (at < line.size() && ((line[at] >= 'a' && line[at] <= 'z') ||
                                (line[at] >= '0' && line[at] <= '9') || line[at] == '_'))
        ++at;
    if (at == name_start || at >= line.size() || line[at] != '(') return false;
    parsed.name = line.substr(name_start, at - name_start);
    parsed.text = line;
    return true;
}

// Opening without O_CREAT and closing change nothing by themselves; any other
// writing call might (even a write to standard output could be to a file there).
bool may_write_before_folder(const TraceLine& call) {
    if (!is_writing(call.name) || call.name == "close") return false;
    return call.name != "openat" || call.text.find("O_CREAT") != std::string_view::npos;
}

std::string when_part(int nth) {
    return ":when=" + std::to_string(nth);
}

constexpr const char* refused_links = "inject=link,linkat:error=EXDEV";

}  // namespace

const char* injection_name(Injection injection) {
    switch (injection) {
        case Injection::kill:
            return "KILL";
        case Injection::eio:
            return "EIO";
        case Injection::enospc:
            return "ENOSPC";
    }
    return "?";
}

std::filesystem::path find_strace() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / "strace";
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::vector<std::string> clean_trace_command(const std::filesystem::path& strace,
                                             const std::filesystem::path& trace_file,
                                             const std::vector<std::string>& command,
                                             HardLinks links) {
    // Long strings, so that the folder's name shows in every path however deep.
    std::vector<std::string> argv = {strace.string(),    "-f", "-q", "-s", "4096", "-o",
                                     trace_file.string()};
    if (links == HardLinks::refused) argv.insert(argv.end(), {"-e", refused_links});
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

std::vector<std::string> injected_command(const std::filesystem::path& strace,
                                          const std::filesystem::path& trace_file,
                                          const std::vector<std::string>& command,
                                          const InjectionPoint& point, Injection injection,
                                          HardLinks links) {
    std::string action;
    // seccomp-bpf makes the program stop only at the call traced, but strace 6.1
    // then never sends the signal of an injection, so kills go without it.
    const bool filtered = injection != Injection::kill;
    switch (injection) {
        case Injection::kill:
            action = ":signal=KILL";
            break;
        case Injection::eio:
            action = ":error=EIO";
            break;
        case Injection::enospc:
            action = ":error=ENOSPC";
            break;
    }
    std::vector<std::string> argv = {strace.string(), "-f", "-q"};
    if (filtered) argv.push_back("--seccomp-bpf");
    // Under seccomp-bpf only the calls traced stop, so the refused links are traced too.
    const std::string traced = point.syscall + (links == HardLinks::refused ? ",link,linkat" : "");
    for (const std::string& a :
         {std::string("-o"), trace_file.string(), std::string("-e"), "trace=" + traced,
          std::string("-e"), "inject=" + point.syscall + action + when_part(point.nth)})
        argv.push_back(a);
    if (links == HardLinks::refused) argv.insert(argv.end(), {"-e", refused_links});
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

bool failure_injected(const std::string& trace, std::string_view syscall) {
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        TraceLine parsed;
        if (parse_line(line, parsed) && parsed.name == syscall &&
            line.find("(INJECTED)") != std::string::npos)
            return true;
    }
    return false;
}

bool is_link_call(std::string_view syscall) {
    return syscall == "link" || syscall == "linkat";
}

TracedCalls writing_calls(const std::string& trace, const std::string& folder) {
    std::vector<TraceLine> calls;
    std::istringstream lines(trace);
    std::vector<std::string> kept;
    for (std::string line; std::getline(lines, line);) kept.push_back(std::move(line));
    for (const std::string& line : kept) {
        TraceLine parsed;
        if (parse_line(line, parsed)) calls.push_back(parsed);
    }

    // The command line names the folder too; it is no access to it.
    std::size_t first_touch = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const TraceLine& call = calls[i];
        const bool touches_folder =
            call.name != "execve" && call.text.find(folder) != std::string_view::npos;
        if (touches_folder || may_write_before_folder(call)) {
            first_touch = i;
            break;
        }
    }

    TracedCalls found;
    std::map<std::pair<int, std::string_view>, int> counts;
    std::set<std::pair<std::string, int>> seen;
    std::set<int> processes;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const TraceLine& call = calls[i];
        processes.insert(call.pid);
        if (!is_writing(call.name)) continue;
        const int nth = ++counts[{call.pid, call.name}];
        if (i < first_touch) {
            ++found.skipped_before_folder;
        } else if (call.name == "openat" && call.text.find("O_CREAT") == std::string_view::npos) {
            ++found.skipped_openat;
        } else if (seen.insert({std::string(call.name), nth}).second) {
            found.points.push_back({std::string(call.name), nth});
        }
    }
    found.processes = static_cast<int>(processes.size());
    // Grouped by call, in the order of the list above, then by N.
    const auto rank = [](const InjectionPoint& p) {
        return std::find(writing_syscalls.begin(), writing_syscalls.end(), p.syscall) -
               writing_syscalls.begin();
    };
    std::stable_sort(found.points.begin(), found.points.end(),
                     [&](const InjectionPoint& a, const InjectionPoint& b) {
                         return rank(a) != rank(b) ? rank(a) < rank(b) : a.nth < b.nth;
                     });
    return found;
}

}  // namespace lf::crash
