#pragma once
// One case's clean run, which says what its files hold before and after and where
// to inject; then one run with a call killed or failed, and what was wrong after it.

#include <filesystem>
#include <string>
#include <vector>

#include "tests/crash/crash_cases.hpp"
#include "tests/crash/folder_files.hpp"
#include "tests/crash/strace_runs.hpp"

namespace lf::crash {

struct WatchedFile {
    std::string name;
    Bytes before;
    Bytes after;
};

struct PreparedCase {
    const CrashCase* crash_case = nullptr;
    // The file the command writes first, then the roster when that is another.
    std::vector<WatchedFile> watched;
    TracedCalls calls;
};

struct Tools {
    Programs programs;
    std::filesystem::path strace;
};

// Runs the case cleanly under strace; throws when that run fails or changes nothing.
PreparedCase prepare_case(const CrashCase& c, const Tools& tools);

struct Verdict {
    std::vector<std::string> problems;  // none when the run passed
    std::string subject;                // what the written file held after it
    std::string message;                // the program's standard error, on one line
};

Verdict run_injected(const PreparedCase& prepared, const Tools& tools, const InjectionPoint& point,
                     Injection injection);

}  // namespace lf::crash
