/*
 * Checks that the roster reader hands out a file's bytes as records of 208 cells, in order and
 * unaltered. The reading tests write bytes to a scratch folder, set the RosterFile's folder, call
 * open_roster and then read_next_record, with roster_at_end telling when to stop. A short last
 * record still counts as one, its absent cells reading as 0. Opening must create an absent file
 * but throw Failure for an absent folder, a directory or a FIFO. The three money cells are tested
 * on a WorkingRecord alone, without a file.
 */
#include "roster/roster_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/failure.hpp"
#include "test_support.hpp"

namespace lf {
namespace {

using test::make_record;
using test::read_bytes;
using test::ScratchFolder;
using test::write_bytes;

class RosterFileTest : public ::testing::Test {
protected:
    // The bytes must be on disk and the folder set before open_roster, which would otherwise
    // create an empty file and leave nothing to read.
    void open_with(const std::vector<std::uint8_t>& bytes) {
        write_bytes(folder.roster(), bytes);
        roster.folder = folder.path();
        open_roster(roster);
    }
    ScratchFolder folder;
    RosterFile roster;
    WorkingRecord record;
};

TEST_F(RosterFileTest, MissingFileIsCreatedEmptyAndEndsAtOnce) {
    roster.folder = folder.path();
    open_roster(roster);
    EXPECT_TRUE(std::filesystem::exists(folder.roster()));
    EXPECT_EQ(std::filesystem::file_size(folder.roster()), 0u);
    EXPECT_TRUE(roster_at_end(roster));
}

TEST_F(RosterFileTest, ReadsWholeAndIncompleteRecordsInOrder) {
    for (int tail : {0, 1, 100, 207}) {
        auto bytes = test::join({make_record({.name = "One"}, 1), make_record({.name = "Two"}, 2)});
        const auto third = make_record({.name = "Three"}, 3);
        bytes.insert(bytes.end(), third.begin(), third.begin() + tail);
        // A new RosterFile starts each length afresh, while record is reused: cells left over from
        // "Two" would show if a short read did not clear the rest.
        RosterFile r;
        write_bytes(folder.roster(), bytes);
        r.folder = folder.path();
        open_roster(r);
        int count = 0;
        while (!roster_at_end(r)) {
            read_next_record(r, record);
            ++count;
            if (count == 3) {
                for (int j = 0; j < record_size; ++j)
                    ASSERT_EQ(record[j], j < tail ? third[static_cast<std::size_t>(j)] : 0)
                        << tail << " " << j;
            } else {
                EXPECT_EQ(record[3], count == 1 ? 'n' : 'w');
            }
        }
        // With a tail of 100 the file has 2 * 208 + 100 = 516 bytes, so three records are read and
        // read_position ends at 516, not 624: cells filled with 0 do not count as read.
        EXPECT_EQ(count, tail ? 3 : 2) << tail;
        EXPECT_EQ(r.read_position, bytes.size());
    }
}

TEST_F(RosterFileTest, RecordsAcrossTheReadBufferComeWhole) {
    // Enough records that several of them straddle the end of the read buffer.
    const std::size_t records = 3 * sizeof(RosterFile::buffer) / record_size + 2;
    std::vector<std::uint8_t> bytes;
    for (std::size_t n = 0; n < records; ++n) {
        auto one =
            make_record({.name = "Boxer " + std::to_string(n)}, static_cast<std::uint8_t>(n * 37));
        // The cast above wraps at 256, so n = 7 passes 259 - 256 = 3.
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    // The last record keeps 158 of its 208 bytes, so its cells 158 to 207 lie past the end of
    // bytes and must read as 0.
    bytes.resize(bytes.size() - 50);
    open_with(bytes);
    std::size_t n = 0;
    for (; !roster_at_end(roster); ++n) {
        read_next_record(roster, record);
        for (std::size_t j = 0; j < record_size; ++j) {
            const std::size_t at = n * record_size + j;
            ASSERT_EQ(record.cells[j], at < bytes.size() ? bytes[at] : 0) << n << " " << j;
        }
        const std::string name = "Boxer " + std::to_string(n);
        // "Boxer 0" has 7 characters, so its last cell is name_start + 6.
        ASSERT_EQ(record.last_name_cell, cell::name_start + static_cast<int>(name.size()) - 1) << n;
    }
    EXPECT_EQ(n, records);
}

TEST_F(RosterFileTest, LastNameCellIsBeforeTheFirstZeroAboveCellTwo) {
    struct Case {
        int first_zero;  // -1: no zero in 3..207
        int last_name_cell;
    };
    for (const Case c : {Case{3, 2}, Case{4, 3}, Case{40, 39}, Case{207, 206}, Case{-1, 0}}) {
        // Filled with 'x' so that the only zeros are the ones set below. With none above cell 2
        // the expected last_name_cell is 0.
        std::vector<std::uint8_t> bytes(record_size, 'x');
        bytes[2] = 0;  // cell 2 belongs to the name even when it is 0
        if (c.first_zero > 0) bytes[static_cast<std::size_t>(c.first_zero)] = 0;
        RosterFile r;
        write_bytes(folder.roster(), bytes);
        r.folder = folder.path();
        open_roster(r);
        read_next_record(r, record);
        EXPECT_EQ(record.last_name_cell, c.last_name_cell) << c.first_zero;
    }
}

TEST_F(RosterFileTest, KeepsTheRecordLastReadAsTheFileHeldIt) {
    const auto whole = make_record({}, 1);
    auto bytes = test::join({whole});
    bytes.insert(bytes.end(), whole.begin(), whole.begin() + 100);
    open_with(bytes);
    read_next_record(roster, record);
    EXPECT_EQ(roster.shown_length, 208u);
    EXPECT_TRUE(std::equal(roster.shown.begin(), roster.shown.end(), whole.begin()));
    read_next_record(roster, record);
    EXPECT_EQ(roster.shown_length, 100u);
    // The second read replaces what the first left in shown: 100 bytes from the file, then 0 from
    // index 100 on.
    EXPECT_EQ(roster.shown[99], whole[99]);
    EXPECT_EQ(roster.shown[100], 0);
}

TEST_F(RosterFileTest, OpenFailsForAFolderThatIsNotThere) {
    roster.folder = folder.path() / "missing";
    EXPECT_THROW(open_roster(roster), Failure);
}

TEST_F(RosterFileTest, OpenRefusesSomethingThatIsNotAFile) {
    // A folder fails to read; a FIFO would hang the first read for ever.
    std::filesystem::create_directory(folder.roster());
    roster.folder = folder.path();
    EXPECT_THROW(open_roster(roster), Failure);
    // The directory has to go first, because mkfifo fails on a path that already exists.
    std::filesystem::remove(folder.roster());
    ASSERT_EQ(::mkfifo(folder.roster().c_str(), 0600), 0);
    EXPECT_THROW(open_roster(roster), Failure);
}

TEST(MoneyCells, AreLittleEndian) {
    WorkingRecord r;
    // 64 + 66 * 256 + 15 * 65536 = 1000000.
    r[cell::money_low] = 64;
    r[cell::money_middle] = 66;
    r[cell::money_high] = 15;
    EXPECT_EQ(money_of(r), 1000000u);
    // The largest sum three cells can hold, 2^24 - 1.
    r[cell::money_low] = r[cell::money_middle] = r[cell::money_high] = 255;
    EXPECT_EQ(money_of(r), 16777215u);
}

}  // namespace
}  // namespace lf
