// The edit pass through whole replayed runs: the field prompts, their tests and
// reprints, and what reaches the roster file.

#include "test_support.hpp"

namespace lf {
namespace {

using test::cells_at;
using test::make_record;
using test::replay;
using test::ScratchFolder;

// Field order of the pass and the cell each one sets.
constexpr int pass_cells[] = {cell::rank,  cell::total_fights, cell::wins,         cell::losses,
                              cell::kos,   cell::tkos,         cell::disqualified, cell::speed,
                              cell::power, cell::stamina,      cell::overall};

// The counts here are typed again by pass_keys so that they stay as they are; change one here and
// its entry there must follow, or runs meant to keep every field will alter the record.
const BoxerSpec boxer{.name = "Editable",
                      .rank = 5,
                      .speed = 200,
                      .power = 128,
                      .stamina = 51,
                      .overall = 255,
                      .total_fights = 30,
                      .wins = 20,
                      .losses = 10,
                      .kos = 5,
                      .tkos = 3,
                      .disqualified = 1,
                      .money = 773};

// Keys that edit the second record, giving `entry` to field `target` and keep every other field as
// it is: Enter alone is refused by the ranges of rank and ratings, so those get a bad value.
std::string pass_keys(int target, const std::string& entry) {
    // In the order of pass_cells: 99 lies above the highest rank, 51, and 0 below the lowest
    // rating, 1, so both are refused. The six between are the boxer's own counts, since Enter
    // alone would store 0 in a count. A target of -1 matches no field and keeps all eleven.
    const char* keep[] = {"99", "30", "20", "10", "5", "3", "1", "0", "0", "0", "0"};
    std::string keys = "ne";  // the boxer is the second record
    for (int i = 0; i < 11; ++i) keys += (i == target ? entry : std::string(keep[i])) + "<CR>";
    return keys;
}

// The edited record stands between two others, so a write that misses its record shows up when the
// whole file is compared with `original`.
class EditPassTest : public ::testing::Test {
protected:
    EditPassTest() {
        original = test::join({make_record({.name = "Before"}, 7), make_record(boxer, 9),
                               make_record({.name = "After"}, 11)});
        test::write_bytes(folder.roster(), original);
    }
    ScratchFolder folder;
    std::vector<std::uint8_t> original;
};

TEST_F(EditPassTest, AcceptsWholeEntriesInRangeOnly) {
    struct Case {
        int field;
        const char* entry;
        int stored;  // -1: rejected, the old value stays
    };
    // Rank takes 1 to 51, the counts 0 to 255 and the ratings 1 to 255. An empty entry counts as
    // 0, so it passes for Total Fights and fails for Rank and Overall. The number's notation is
    // free (1E1 is 10, &HFF is 255), but 12.5 is refused.
    const Case cases[] = {
        {0, "1", 1},     {0, "51", 51},     {0, "0", -1},         {0, "52", -1},  {0, "", -1},
        {0, "12.5", -1}, {0, "12.0", 12},   {0, "51.000001", 51}, {0, "1E1", 10}, {1, "0", 0},
        {1, "255", 255}, {1, "256", -1},    {1, "-1", -1},        {1, "", 0},     {1, "1E2", 100},
        {6, "007", 7},   {7, "1", 1},       {7, "255", 255},      {7, "0", -1},   {7, "256", -1},
        {10, "", -1},    {10, "&HFF", 255}, {4, "  12  ", 12},
    };
    for (const Case& c : cases) {
        // Every case ends in a save, so the roster is put back first; otherwise a rejected entry
        // would be compared with what the case before it left.
        test::write_bytes(folder.roster(), original);
        // The closing keys answer the two questions after the fields: n leaves the money alone, y
        // saves.
        const auto out = replay(folder.path(), pass_keys(c.field, c.entry) + "ny");
        ASSERT_TRUE(out.ended) << c.entry;
        ASSERT_EQ(out.result.ending, Ending::saved) << c.entry;
        const auto after = test::read_bytes(folder.roster());
        // Records are 208 bytes long, so the second one starts at byte 208.
        const auto offset = static_cast<std::size_t>(208 + pass_cells[c.field]);
        const int expected = c.stored < 0 ? original[offset] : c.stored;
        EXPECT_EQ(after[offset], expected) << "field " << c.field << " entry '" << c.entry << "'";
    }
}

TEST_F(EditPassTest, ReprintsRejectedAndAcceptedValues) {
    // Rank rejected, Total Fights accepted, Speed rejected, Power accepted.
    const auto out =
        replay(folder.path(), "ne999<CR>7<CR>20<CR>10<CR>005<CR>3<CR>1<CR>0<CR>77<CR>0<CR>0<CR>");
    ASSERT_EQ(out.waiting_for, WaitingFor::money);
    const Screen& s = out.screen;
    // The entry 999 filled columns 17 to 19. The reprint of the old rank, blank, 5, blank, covers
    // columns 16 to 18, so the third 9 is still there, in the white of the echo rather than the
    // light cyan of the reprint.
    EXPECT_EQ(cells_at(s, 7, 16, 4), " 5 9");  // the echo beyond the reprint stays
    EXPECT_EQ(test::colour_at(s, 7, 17), colour::light_cyan);
    EXPECT_EQ(test::colour_at(s, 7, 18), colour::light_cyan);
    EXPECT_EQ(test::colour_at(s, 7, 19), colour::white);
    EXPECT_EQ(cells_at(s, 8, 16, 3), " 7 ");
    EXPECT_EQ(cells_at(s, 11, 16, 4),
              " 5 5");  // 005 reprinted as blank, 5, blank; the last 5 stays
    EXPECT_EQ(cells_at(s, 14, 16, 12), " 200  of 255");
    EXPECT_EQ(cells_at(s, 15, 16, 10), " 77 of 255");
    // 77 of 255 is 30.2 percent, shown as 30; the record's own 128 would be about 50.
    EXPECT_EQ(cells_at(s, 15, 36, 5), " 30 %");  // the Power bar was redrawn
    // The filled part of the bar is light blue and the rest blue, so the new fill must end between
    // these two points.
    EXPECT_EQ(s.pixel(360, 230), colour::light_blue);
    EXPECT_EQ(s.pixel(420, 230), colour::blue);
    EXPECT_EQ(cells_at(s, 17, 16, 12), " 255  of 255");
    EXPECT_EQ(s.pixel(600, 262), colour::light_blue);  // the rejected Overall bar stays full
    EXPECT_EQ(cells_at(s, 18, 17, 22), "(Max Money Out?) (y/N)");
}

// Unlike a number out of range, which brings the old value back and moves on to the next field,
// text keeps the pass at the same field: the new entry starts at the left edge, two rows below the
// message's field line plus one, and the 7 lands there.
TEST_F(EditPassTest, TextThatIsNotANumberIsRefusedBelowTheField) {
    const auto out = replay(folder.path(), "neabc<CR>7");
    ASSERT_EQ(out.waiting_for, WaitingFor::line);
    EXPECT_EQ(cells_at(out.screen, 9, 1, 15), "Redo from start");
    EXPECT_EQ(cells_at(out.screen, 10, 1, 1), "7");
    EXPECT_EQ(cells_at(out.screen, 7, 17, 3), "abc");
}

TEST_F(EditPassTest, HintsShowWhileTheirPauseRuns) {
    // Waiting in the line input of Total Fights: its hint was blanked by its blank run.
    const auto out = replay(folder.path(), "ne7<CR>");
    ASSERT_EQ(out.waiting_for, WaitingFor::line);
    EXPECT_EQ(cells_at(out.screen, 8, 17, 41), std::string(41, ' '));
    // Where the replay reports the editor waiting: the start of the entry.
    const auto report = replay_report(out);
    EXPECT_EQ(report["cursor"]["row"], 8);
    EXPECT_EQ(report["cursor"]["column"], 17);
}

// The fourteen cells are the eleven fields and the three bytes of the money.
TEST_F(EditPassTest, SaveWritesTheFourteenCellsAndNothingElse) {
    const auto out =
        replay(folder.path(), "ne7<CR>40<CR>30<CR>9<CR>8<CR>6<CR>4<CR>11<CR>22<CR>33<CR>44<CR>yy");
    ASSERT_EQ(out.result.ending, Ending::saved);
    EXPECT_EQ(exit_status_of(out.result), 0);
    auto expected = original;
    // In the order of pass_cells. 30 wins and 9 losses do not add up to 40 fights, and they are
    // stored all the same: the fields are not checked against each other.
    const int values[] = {7, 40, 30, 9, 8, 6, 4, 11, 22, 33, 44};
    for (int i = 0; i < 11; ++i)
        expected[static_cast<std::size_t>(208 + pass_cells[i])] =
            static_cast<std::uint8_t>(values[i]);
    // Maxed-out money is 255 in each of its three bytes, which makes 16777215.
    for (int money_cell : {cell::money_low, cell::money_middle, cell::money_high})
        expected[static_cast<std::size_t>(208 + money_cell)] = 255;
    EXPECT_EQ(test::read_bytes(folder.roster()), expected);
    EXPECT_EQ(test::trimmed_row(out.screen, 1),
              std::string(10, ' ') + "Changes Saved. Look for more editors from Brisko and P.L.V.");
}

TEST_F(EditPassTest, MoneyQuestionBothWays) {
    const std::string pass = pass_keys(-1, "");
    auto out = replay(folder.path(), pass + "Y");
    ASSERT_EQ(out.waiting_for, WaitingFor::save);
    // Nine characters of amount and 17 blanks make 26 cells, enough to wipe out the question that
    // stood in columns 17 to 38.
    EXPECT_EQ(cells_at(out.screen, 18, 16, 26), " 16777215" + std::string(17, ' '));
    EXPECT_EQ(test::colour_at(out.screen, 18, 17), colour::light_cyan);
    EXPECT_EQ(cells_at(out.screen, 24, 34, 11), "Save (Y/n):");
    EXPECT_EQ(test::colour_at(out.screen, 24, 34), colour::yellow);
    // The question defaults to no, so Enter, a blank, Esc and an arrow key each leave the 773 as n
    // does.
    for (const char* other : {"<CR>", " ", "n", "<Esc>", "<Left>"}) {
        out = replay(folder.path(), pass + other);
        ASSERT_EQ(out.waiting_for, WaitingFor::save) << other;
        EXPECT_EQ(cells_at(out.screen, 18, 16, 26), " 773" + std::string(22, ' ')) << other;
    }
}

// Total Fights and the money are both changed before the refusal, so a write would show. The file
// needs no reset between the answers because neither run may touch it.
TEST_F(EditPassTest, NAtTheSaveQuestionWritesNothing) {
    for (const char* answer : {"n", "N"}) {
        const auto out = replay(folder.path(), pass_keys(1, "200") + "y" + answer);
        EXPECT_EQ(out.result.ending, Ending::not_saved);
        EXPECT_EQ(test::read_bytes(folder.roster()), original);
    }
}

TEST_F(EditPassTest, AnyOtherAnswerSaves) {
    for (const char* answer : {"y", "<CR>", " ", "<Esc>", "<Down>"}) {
        // Without this reset the 200 saved by the answer before would still be in the file and
        // hide an answer that did not save.
        test::write_bytes(folder.roster(), original);
        const auto out = replay(folder.path(), pass_keys(1, "200") + "n" + answer);
        EXPECT_EQ(out.result.ending, Ending::saved) << answer;
        EXPECT_EQ(test::read_bytes(folder.roster())[208 + cell::total_fights], 200) << answer;
    }
}

TEST_F(EditPassTest, SavingAnUnchangedRecordLeavesTheFileAsItWas) {
    // Rank and ratings refused, counts typed as they were.
    const auto out = replay(folder.path(), pass_keys(-1, "") + "ny");
    EXPECT_EQ(out.result.ending, Ending::saved);
    // The money goes through the save as well: 773 is 3 * 256 + 5 and must come back as the same
    // three bytes.
    EXPECT_EQ(test::read_bytes(folder.roster()), original);
}

TEST_F(EditPassTest, SavingAnIncompleteLastRecordEndsTheFileBehindCell158) {
    auto bytes = make_record({.name = "Whole"});
    const auto partial = make_record(boxer);
    // Only 40 of the second record's 208 bytes are in the file, which makes it 248 bytes long.
    bytes.insert(bytes.end(), partial.begin(), partial.begin() + 40);
    test::write_bytes(folder.roster(), bytes);
    const auto out = replay(folder.path(), pass_keys(-1, "") + "yy");
    ASSERT_EQ(out.result.ending, Ending::saved);
    const auto after = test::read_bytes(folder.roster());
    // Cells 0 to 158 make 159 bytes, so the save lengthens the cut record from 40 bytes but does
    // not fill it up to 208.
    ASSERT_EQ(after.size(), 208u + 159u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 208 + 31, after.begin()));
    // This cell lay beyond the end of the short file; the y at the money question gave it its
    // value.
    EXPECT_EQ(after[208 + cell::money_high], 255);
    EXPECT_EQ(after[208 + cell::wins], 20);
}

TEST_F(EditPassTest, InterruptDuringAnEntryWritesNothing) {
    const auto out = replay(folder.path(), "ne12<C-c>");
    // 130 is 128 plus 2, the number of SIGINT.
    EXPECT_EQ(exit_status_of(out.result), 130);
    EXPECT_EQ(test::read_bytes(folder.roster()), original);
}

}  // namespace
}  // namespace lf
