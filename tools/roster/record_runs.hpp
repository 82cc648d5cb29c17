#pragma once
// The record numbers an import has given so far, as runs of consecutive numbers:
// an export lists its records in order, so a whole roster of any size takes one run,
// and memory grows with the rows given, never with the roster.

#include <cstdint>
#include <map>

namespace lf {

class RecordRuns {
public:
    // Adds `number`; false when it was given before.
    bool add(std::uint64_t number);

private:
    std::map<std::uint64_t, std::uint64_t> runs_;  // first number -> one past the last
};

}  // namespace lf
