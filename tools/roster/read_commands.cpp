// Placeholder until the reading commands land.
#include "common/failure.hpp"
#include "tools/roster/commands.hpp"

namespace lf {
namespace {
// Ends each command below by throwing; being noreturn, it lets those int functions finish without
// a return statement.
[[noreturn]] void not_yet() {
    throw Failure(FailureCode::illegal_request, "this command is not built yet");
}
}  // namespace

// The parameters stay unnamed because nothing is read from them: the failure comes before any
// roster is opened.
int run_list(const RosterChoice&, Format, Streams) {
    not_yet();
}
int run_show(const RosterChoice&, std::uint64_t, Format, Streams) {
    not_yet();
}
int run_export(const RosterChoice&, Format, const std::filesystem::path&, Streams) {
    not_yet();
}
int run_diff(const RosterChoice&, const std::filesystem::path&, Format, Streams) {
    not_yet();
}
int run_check(const RosterChoice&, Streams) {
    not_yet();
}

}  // namespace lf
