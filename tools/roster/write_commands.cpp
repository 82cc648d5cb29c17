// Placeholder until the writing commands land.
#include "common/failure.hpp"
#include "tools/roster/commands.hpp"

namespace lf {
namespace {
// Being noreturn, it lets the int functions below end in a call to it with no return statement.
// main catches the Failure, prints its words and returns 1.
[[noreturn]] void not_yet() {
    throw Failure(FailureCode::illegal_request, "this command is not built yet");
}
}  // namespace

int run_import(const RosterChoice&, const ImportOptions&, Streams) {
    not_yet();
}
Result<Assignment> parse_assignment(std::string_view text) {
    return Error{"cannot read '" + std::string(text) + "' yet"};
}
int run_set(const RosterChoice&, const SetOptions&, Streams) {
    not_yet();
}

}  // namespace lf
