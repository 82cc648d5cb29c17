// Whole runs of the editor through the replay's off-screen presenter.

#include "test_support.hpp"

namespace lf {
namespace {

using test::cells_at;
using test::make_record;
using test::replay;
using test::ScratchFolder;
using test::trimmed_row;

// Each test prepares the folder, replays a key script and looks at the screen that comes back.
// When the keys run out before the program ends, `ended` is false and `waiting_for` tells what the
// program wanted next.
class ProgramFlowTest : public ::testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(ProgramFlowTest, FrameAndFirstBoxerAtStartUp) {
    test::write_bytes(folder.roster(), make_record({.name = "Rocco", .speed = 200}));
    const auto out = replay(folder.path(), "");
    EXPECT_FALSE(out.ended);
    ASSERT_EQ(out.waiting_for, WaitingFor::menu);
    const Screen& s = out.screen;
    // Rows and columns count from 1, and trimmed_row keeps the leading blanks: 21 of them put the
    // title at column 22, the cell whose colour is checked below.
    EXPECT_EQ(trimmed_row(s, 1), std::string(21, ' ') + "Character Editor -- Leatherfist");
    EXPECT_EQ(trimmed_row(s, 2), std::string(34, ' ') + "by Brisko");
    EXPECT_EQ(trimmed_row(s, 3), std::string(33, ' ') + "Version 3.0");
    EXPECT_EQ(test::colour_at(s, 1, 22), colour::light_blue);
    EXPECT_EQ(test::colour_at(s, 2, 35), colour::light_green);
    EXPECT_EQ(test::colour_at(s, 3, 34), colour::red);
    EXPECT_EQ(cells_at(s, 8, 1, 15), "Total Fights  :");
    EXPECT_EQ(test::colour_at(s, 8, 1), colour::cyan);
    EXPECT_EQ(cells_at(s, 4, 17, 5), "Rocco");
    EXPECT_EQ(cells_at(s, 14, 16, 12), " 200 of 255 ");
    EXPECT_EQ(trimmed_row(s, 20), std::string(33, ' ') + "N>ext Boxer");
    // Checks the blank behind the text as well, which the trimmed row cannot show.
    EXPECT_EQ(cells_at(s, 20, 34, 12), "N>ext Boxer ");
    EXPECT_EQ(trimmed_row(s, 21), std::string(33, ' ') + "E>dit Boxer");
    EXPECT_EQ(trimmed_row(s, 22), std::string(32, ' ') + "ESC>ape - Quit");
    EXPECT_EQ(test::colour_at(s, 22, 33), colour::light_grey);
    EXPECT_EQ(s.page().row(), 23);
    EXPECT_EQ(s.page().column(), 1);
    EXPECT_EQ(s.colour(), colour::light_grey);
}

TEST_F(ProgramFlowTest, MissingRosterIsCreatedAndEndsAtOnce) {
    const auto out = replay(folder.path(), "");
    // The new file has no bytes, so the first read already meets the end: the end message appears
    // without a key, and the 22 cells of the name stay blank.
    EXPECT_TRUE(std::filesystem::exists(folder.roster()));
    EXPECT_EQ(std::filesystem::file_size(folder.roster()), 0u);
    EXPECT_EQ(trimmed_row(out.screen, 24), std::string(30, ' ') + "Last Boxer On File");
    EXPECT_EQ(test::colour_at(out.screen, 24, 31), colour::yellow);
    EXPECT_EQ(cells_at(out.screen, 4, 17, 22), std::string(22, ' '));
}

TEST_F(ProgramFlowTest, NStepsThroughTheRosterAndPastItsEnd) {
    test::write_bytes(folder.roster(), test::join({make_record({.name = "First"}),
                                                   make_record({.name = "Second"})}));
    auto out = replay(folder.path(), "n");
    EXPECT_EQ(cells_at(out.screen, 4, 17, 6), "Second");
    EXPECT_EQ(trimmed_row(out.screen, 24), "");
    // The first n shows the second record and the next one passes the end. Further presses, in
    // either case, must stay there, with the labels drawn but no values beside them.
    for (const char* keys : {"nN", "nNn", "nNnn"}) {
        out = replay(folder.path(), keys);
        EXPECT_EQ(cells_at(out.screen, 4, 17, 22), std::string(22, ' ')) << keys;
        EXPECT_EQ(trimmed_row(out.screen, 24), std::string(30, ' ') + "Last Boxer On File") << keys;
        EXPECT_EQ(trimmed_row(out.screen, 14), "Speed         :") << keys;
    }
}

TEST_F(ProgramFlowTest, IncompleteLastRecordIsShownWithZeros) {
    auto bytes = make_record({.name = "Whole"});
    const auto partial = make_record({.name = "Part", .rank = 9});
    // The second record has 100 of its 208 bytes. The rank lies among them and shows 9, while
    // fields beyond the cut show 0. The partial record counts as one step, so a second n reaches
    // the end.
    bytes.insert(bytes.end(), partial.begin(), partial.begin() + 100);
    test::write_bytes(folder.roster(), bytes);
    const auto out = replay(folder.path(), "n");
    EXPECT_EQ(cells_at(out.screen, 4, 17, 4), "Part");
    EXPECT_EQ(cells_at(out.screen, 7, 16, 3), " 9 ");
    EXPECT_EQ(cells_at(out.screen, 8, 16, 3), " 0 ");  // cell 138 lies past the end
    EXPECT_EQ(cells_at(out.screen, 18, 16, 2), " 0");
    EXPECT_EQ(trimmed_row(replay(folder.path(), "nn").screen, 24),
              std::string(30, ' ') + "Last Boxer On File");
}

TEST_F(ProgramFlowTest, UnknownKeysOnlyRedrawTheMenu) {
    test::write_bytes(folder.roster(), make_record({.name = "Stay"}));
    const auto before = replay(folder.path(), "");
    const auto after = replay(folder.path(), "x<Left><F1><Tab>7");
    EXPECT_FALSE(after.ended);
    // The run without keys serves as the reference. Comparing pixels as well as cells catches a
    // stray mark that leaves the text alike.
    EXPECT_EQ(after.screen.page().cells(), before.screen.page().cells());
    EXPECT_EQ(after.screen.pixels(), before.screen.pixels());
}

TEST_F(ProgramFlowTest, EscapeSaysTheNotSavedFarewellAndWritesNothing) {
    const auto bytes = make_record({.name = "Quit"});
    test::write_bytes(folder.roster(), bytes);
    const auto out = replay(folder.path(), "<Esc>");
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(exit_status_of(out.result), 0);
    EXPECT_EQ(out.screen.mode(), DisplayMode::text);
    EXPECT_EQ(
        trimmed_row(out.screen, 1),
        std::string(9, ' ') + "No Changes Saved. Look for more editors from Brisko and P.L.V.");
    EXPECT_EQ(test::colour_at(out.screen, 1, 10), colour::light_grey);
    EXPECT_EQ(out.screen.text_screen().row(), 2);
    EXPECT_EQ(test::read_bytes(folder.roster()), bytes);
}

TEST_F(ProgramFlowTest, EWithNoRecordOnScreenIsAnUnknownKey) {
    // An empty roster, and a roster whose end was reached.
    test::write_bytes(folder.roster(), {});
    auto out = replay(folder.path(), "e");
    EXPECT_EQ(out.waiting_for, WaitingFor::menu);
    test::write_bytes(folder.roster(), make_record({}));
    // The n passes the only record, so the e finds nothing to edit and Esc ends the program from
    // the menu. The file must still be one whole record of 208 bytes.
    out = replay(folder.path(), "ne<Esc>");
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(test::read_bytes(folder.roster()).size(), 208u);
}

TEST_F(ProgramFlowTest, ErrorTrapShowsItsMessageAndEndsWithStatusOne) {
    std::filesystem::create_directory(folder.roster());  // cannot be opened as the roster
    const auto out = replay(folder.path(), "");
    // Joined with line breaks so that the first 24 characters are the 23 of the first message and
    // its line end. This proves that the message stands alone on its line.
    std::string errors;
    for (const std::string& line : out.result.error_lines) errors += line + "\n";
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(out.result.ending, Ending::error_trap);
    EXPECT_EQ(exit_status_of(out.result), 1);
    // The end of the program returns to the cleared text screen, so the message
    // that stood on the page lives on in the error lines alone.
    EXPECT_EQ(out.screen.mode(), DisplayMode::text);
    EXPECT_EQ(out.screen.grid().rows(), 25);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(trimmed_row(out.screen, row), "") << row;
    EXPECT_EQ(out.screen.grid().row(), 1);
    EXPECT_EQ(out.screen.grid().column(), 1);
    EXPECT_EQ(errors.substr(0, 24), "Unknown Error. Oh Well.\n");
    EXPECT_NE(errors.find("BCDATA1.DAT"), std::string::npos);
}

TEST_F(ProgramFlowTest, RostersOfAnyLengthAndBytesAreBrowsedAndEdited) {
    // A fixed seed makes a failing round repeat with the same bytes. The shift takes the upper
    // half of the state, because the low bits of such a generator repeat after short periods. The
    // unsigned arithmetic may wrap.
    std::uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 40; ++round) {
        // Lengths run from 0 to 1499, which is at most 7 whole records (1456 bytes) and a partial
        // eighth.
        std::vector<std::uint8_t> bytes(next() % 1500);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(next());
        // Often no zero at all, so that names run over the whole record.
        if (round % 2 == 0)
            std::replace(bytes.begin(), bytes.end(), std::uint8_t{0}, std::uint8_t{'z'});
        test::write_bytes(folder.roster(), bytes);
        // From 0 to 8 steps, so a run may start its edit on the first record, on a later one or
        // past the end. Even 8 records are passed by the eighth n.
        const std::string browse(static_cast<std::size_t>(round % 9), 'n');
        const auto out = replay(
            folder.path(), browse + "e1<CR>2<CR>3<CR>4<CR>5<CR>6<CR>7<CR>8<CR>9<CR>10<CR>11<CR>yn");
        // Where a run stops depends on its random bytes and steps, so both outcomes count. What
        // must hold in each round is that it does not get stuck inside an edit and that the file
        // keeps its bytes.
        EXPECT_TRUE(out.ended || out.waiting_for == WaitingFor::menu) << round;
        EXPECT_EQ(test::read_bytes(folder.roster()), bytes) << round;
    }
}

TEST_F(ProgramFlowTest, CtrlCEndsAtOnceWithStatus130) {
    test::write_bytes(folder.roster(), make_record({}));
    // 130 is the shell's convention for a program ended by Ctrl+C: 128 plus 2, the number of
    // SIGINT.
    const auto out = replay(folder.path(), "<C-c>");
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(exit_status_of(out.result), 130);
}

}  // namespace
}  // namespace lf
