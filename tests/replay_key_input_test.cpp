// Key scripts the replay tool refuses before the editor runs: one line on standard
// error, status 2, no report and the roster untouched.

#include <string>
#include <vector>

#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

using test::run_program;
using test::ScratchFolder;

// `args` follow the roster folder on the command line, `env` holds NAME=value settings, and
// `input` becomes standard input. `error` leaves out the program name, which the test puts in
// front.
struct RefusedScript {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string input;
    std::string error;  // the line on standard error
};

TEST(ReplayKeyInput, ABadScriptIsRefusedInOneLine) {
    // UTF-8 allows just the shortest form of a character. C1 81 carries the bits 00001 and 000001,
    // which make 0x41, the letter A, and that fits in one byte; the longer forms of Ctrl+C and Esc
    // fail likewise.
    const RefusedScript cases[] = {
        {"A in two bytes", {"\xC1\x81"}, {}, {}, "the key script is not valid UTF-8"},
        {"Ctrl+C in two bytes", {"n\xC0\x83"}, {}, {}, "the key script is not valid UTF-8"},
        {"Esc in three bytes from standard input",
         {"--keys-file", "-"},
         {},
         "e\xE0\x80\x9B",
         "the key script is not valid UTF-8"},
        {"standard input with no temporary folder",
         {"--keys-file", "-"},
         {"TMPDIR=/nonexistent"},
         "<esc>",
         "no temporary folder for a copy of standard input: No such file or directory (see "
         "TMPDIR)"},
    };
    for (const RefusedScript& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const std::vector<std::uint8_t> roster = test::make_record({.name = "Replayed"});
        test::write_bytes(folder.roster(), roster);
        std::vector<std::string> args{LF_REPLAY_BINARY, "-C", folder.path().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::ProgramRun run = run_program(args, c.env, test::RunAs::me, c.input);
        EXPECT_EQ(run.exit_status, 2);
        // Comparing the whole stream, line end included, proves that nothing else was printed.
        EXPECT_EQ(run.err, "leatherfist-replay: " + c.error + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(test::read_bytes(folder.roster()), roster);
    }
}

}  // namespace
}  // namespace lf
