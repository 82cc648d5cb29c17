#pragma once
// The replay's JSON report written straight to its bytes, as replay_report's value
// dumps them with two spaces a level: no value tree is built for it.

#include <string>

#include "tools/replay/replay.hpp"

namespace lf {

// The report, ending with a newline.
std::string replay_report_text(const ReplayOutcome& outcome);

}  // namespace lf
