/*
 * Keeps the numbers given as runs that neither overlap nor touch, each stored as its first number
 * and one past its last. add looks only at the two runs around a number, then widens, merges or
 * inserts.
 */
#include "tools/roster/record_runs.hpp"

#include <iterator>

namespace lf {

bool RecordRuns::add(std::uint64_t number) {
    // The run starting after `number`, and the one before it, if any.
    auto after = runs_.upper_bound(number);
    auto before = after == runs_.begin() ? runs_.end() : std::prev(after);
    if (before != runs_.end() && number < before->second) return false;
    const bool joins_before = before != runs_.end() && before->second == number;
    const bool joins_after = after != runs_.end() && after->first == number + 1;
    // With runs 1 to 3 and 5 to 5, adding 4 leaves one run, 1 to 5.
    if (joins_before && joins_after) {
        before->second = after->second;
        runs_.erase(after);
    } else if (joins_before) {
        before->second = number + 1;
    } else if (joins_after) {
        // Saved before the erase, as a map key cannot be changed in place.
        const std::uint64_t end = after->second;
        runs_.emplace_hint(runs_.erase(after), number, end);
    } else {
        runs_.emplace_hint(after, number, number + 1);
    }
    return true;
}

}  // namespace lf
