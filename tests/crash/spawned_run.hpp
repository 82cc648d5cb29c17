#pragma once
// Runs a program with its output caught, from any of many threads at once: through
// posix_spawn, since a child forked from a threaded program must not allocate, and
// a sanitizer's allocator can hang there.

#include <string>
#include <vector>

#include "testing/process_support.hpp"

namespace lf::crash {

// `argv[0]` is a full path; standard input is /dev/null.
lf::test::ProgramRun run_spawned(const std::vector<std::string>& argv);

}  // namespace lf::crash
