#pragma once
// CPU time for the benchmarks that time work inside their own process.

#include <time.h>

namespace lf::bench {

// Seconds of CPU time on `clock` (the process's, or the calling thread's).
inline double cpu_seconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace lf::bench
