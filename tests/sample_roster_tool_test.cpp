// make-sample-roster as the build and the benchmarks call it: a roster file named
// on the command line, and nothing written for help, the version or a bad argument.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

using test::run_program;
using test::ScratchFolder;

// The generator run in `folder`, so that a file it writes by mistake lands there.
test::ProgramRun sample_roster_tool(const ScratchFolder& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", folder.path().string(),
                               LF_SAMPLE_BINARY});
    return run_program(args);
}

std::set<std::string> files_in(const ScratchFolder& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.insert(entry.path().filename().string());
    return names;
}

struct ToolCase {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string out_start;  // what standard output starts with
    std::string err;
    std::set<std::string> written;  // the files in the folder afterwards
};

TEST(SampleRosterTool, WritesOnlyTheFileItIsGiven) {
    const std::string version = std::string("make-sample-roster ") + LF_VERSION + "\n";
    const ToolCase cases[] = {
        {"help", {"--help"}, 0, "Writes the made-up sample roster", "", {}},
        {"short help", {"-h", "BCDATA1.DAT"}, 0, "Writes the made-up sample roster", "", {}},
        {"version", {"--version"}, 0, version, "", {}},
        {"no file", {}, 2, "", "make-sample-roster: FILE is required (see --help)\n", {}},
        {"two files",
         {"one.dat", "two.dat"},
         2,
         "",
         "make-sample-roster: The following argument was not expected: two.dat (see --help)\n",
         {}},
        {"an unknown option",
         {"--bogus", "BCDATA1.DAT"},
         2,
         "",
         "make-sample-roster: The following argument was not expected: --bogus (see --help)\n",
         {}},
        {"a file", {"BCDATA1.DAT"}, 0, "", "", {"BCDATA1.DAT"}},
        {"a file named like an option", {"--", "--help"}, 0, "", "", {"--help"}},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const test::ProgramRun run = sample_roster_tool(folder, c.args);
        EXPECT_EQ(run.exit_status, c.status);
        if (c.out_start.empty()) {
            EXPECT_EQ(run.out, "");
        } else {
            EXPECT_EQ(run.out.substr(0, c.out_start.size()), c.out_start);
        }
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(files_in(folder), c.written);
    }
}

// Over a longer file that was there, so that the old bytes are seen to go.
TEST(SampleRosterTool, WritesTheBundledSample) {
    ScratchFolder folder;
    const auto written = folder.path() / "sample.dat";
    test::write_bytes(written, std::vector<std::uint8_t>(10000, 0x55));
    const test::ProgramRun run = sample_roster_tool(folder, {written.string()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(test::read_bytes(written),
              test::read_bytes(std::filesystem::path(LF_SOURCE_DIR) / "sample" / "BCDATA1.DAT"));
}

TEST(SampleRosterTool, AFileItCannotWriteIsAFailure) {
    ScratchFolder folder;
    const auto nowhere = folder.path() / "missing" / "BCDATA1.DAT";
    const test::ProgramRun run = sample_roster_tool(folder, {nowhere.string()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "make-sample-roster: cannot write " + nowhere.string() + "\n");
}

}  // namespace
}  // namespace lf
