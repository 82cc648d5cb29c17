// The line a CSV import names for a problem is the line its row starts on, however
// the rows end (CR LF, LF or CR) and whatever line breaks quoted values hold.

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

using test::run_program;
using test::ScratchFolder;

struct LineCase {
    const char* what;
    std::string text;
    std::string problem;  // the first line on standard error
};

TEST(CsvImportLines, AProblemNamesTheLineItsRowStartsOn) {
    const std::string out_of_range = "rank: 99 is outside the range from 1 to 51";
    const LineCase cases[] = {
        {"CR LF", "record,rank\r\n1,12\r\n2,99\r\n", "leatherfist-roster: line 3: " + out_of_range},
        {"LF and an empty line", "record,rank\n1,12\n\n2,99\n",
         "leatherfist-roster: line 4: " + out_of_range},
        {"no line end at the end", "record,rank\r\n1,99",
         "leatherfist-roster: line 2: " + out_of_range},
        {"a line break in a quoted value of the row",
         "record,name,rank\r\n1,\"Dora\r\nQuill\",99\r\n",
         "leatherfist-roster: line 2: " + out_of_range},
        {"a row after a line break in a quoted value",
         "record,name,rank\n1,\"Dora\nQuill\",12\n2,Egon,99\n",
         "leatherfist-roster: line 4: " + out_of_range},
        {"a row ended by CR on the line a quoted value's line break began",
         "record,name,rank\n1,\"Dora\nQuill\",12\r2,Egon,99\n",
         "leatherfist-roster: line 3: " + out_of_range},
        {"rows ended by CR after a line break in a quoted value",
         "record,name,rank\n1,\"Dora\nQuill\",12\r2,Egon,99\r",
         "leatherfist-roster: line 3: " + out_of_range},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        // Records 1 and 2 both exist and 12 is a rank in range, so 99 is the one value to refuse.
        const std::vector<std::uint8_t> roster =
            test::join({test::make_record({.name = "Dora Quill", .rank = 12}),
                        test::make_record({.name = "Egon Brass", .rank = 3})});
        test::write_bytes(folder.roster(), roster);
        const std::filesystem::path file = folder.path() / "rows.csv";
        test::write_bytes(file, {c.text.begin(), c.text.end()});
        // A name with a line break in it differs from the roster's "Dora Quill", so names are left
        // out of the check.
        const test::ProgramRun run = run_program({LF_ROSTER_BINARY, "-C", folder.path().string(),
                                                  "import", "--ignore-names", file.string()});
        EXPECT_EQ(run.exit_status, 1);
        // Only the first line is compared; the whole output is shown when it differs.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.problem) << run.err;
        // A refused import must leave the roster's bytes as they were.
        EXPECT_EQ(test::read_bytes(folder.roster()), roster);
    }
}

}  // namespace
}  // namespace lf
