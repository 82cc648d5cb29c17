// leatherfist-roster asked for a record the roster does not hold: every command
// that takes a record number says so in the same words, and the roster stays.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/process_support.hpp"
#include "testing/roster_files.hpp"

namespace lf {
namespace {

TEST(RosterMissingRecord, ShowAndSetRefuseInTheSameWords) {
    const test::ScratchFolder folder;
    const std::vector<std::uint8_t> roster =
        test::join({test::make_record({.name = "Alpha Ace"}), test::make_record({.name = "Bo"}),
                    test::make_record({.name = "Cy"})});
    test::write_bytes(folder.roster(), roster);
    const std::vector<std::vector<std::string>> commands = {
        {"show", "4"}, {"show", "9", "--format", "json"}, {"set", "4", "rank=4"}};
    for (const std::vector<std::string>& command : commands) {
        std::vector<std::string> arguments{LF_ROSTER_BINARY, "-C", folder.path().string()};
        arguments.insert(arguments.end(), command.begin(), command.end());
        const test::ProgramRun run = test::run_program(arguments);
        EXPECT_EQ(run.exit_status, 1) << command[0];
        EXPECT_EQ(run.err, "leatherfist-roster: there is no record " + command[1] + " in " +
                               folder.roster().string() +
                               ", which holds 3 records; nothing was written\n")
            << command[0];
        EXPECT_EQ(run.out, "") << command[0];
        EXPECT_EQ(test::read_bytes(folder.roster()), roster) << command[0];
    }
}

}  // namespace
}  // namespace lf
