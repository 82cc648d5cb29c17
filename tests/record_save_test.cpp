// The save of one record, in process: exactly the editable cells, all or nothing,
// and nothing at all when the file is not the one, or not as it was, when read.

#include "roster/record_save.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "common/failure.hpp"
#include "test_support.hpp"

namespace lf {
namespace {

using test::make_record;
using test::read_bytes;
using test::write_bytes;

// open_at leaves the roster open and `record` filled, so whatever a test does to the file before
// calling save_failure falls between the read and the save.
class RecordSaveTest : public ::testing::Test {
protected:
    // Opens the roster and reads records until record number `record_number` is shown.
    void open_at(const std::vector<std::uint8_t>& bytes, int record_number) {
        write_bytes(folder.roster(), bytes);
        roster.folder = folder.path();
        open_roster(roster);
        // Record numbers count from 1: for 2 the loop reads twice, and `record` ends up holding
        // the bytes from offset 208.
        for (int n = 0; n < record_number; ++n) read_next_record(roster, record);
    }
    // The three cells are spread on purpose for the short file test: the rank lies within its
    // first 100 bytes, money_high in the missing part, and disqualified is cell 158, the last one
    // written.
    void edit() {
        record[cell::rank] = 42;
        record[cell::money_high] = 255;
        record[cell::disqualified] = 7;
    }
    // The cause line of the failure a save ends in; empty when it saved.
    std::string save_failure(int record_number) {
        // Catches Failure alone, so an exception of another type still fails the test instead of
        // passing for a refusal.
        try {
            save_record(roster, record, record_number);
        } catch (const Failure& failure) {
            return failure.what();
        }
        return {};
    }
    test::ScratchFolder folder;
    RosterFile roster;
    WorkingRecord record;
};

TEST_F(RecordSaveTest, WritesTheEditableCellsOfItsRecordAndNothingElse) {
    const auto bytes = test::join({make_record({}, 1), make_record({}, 2), make_record({}, 3)});
    open_at(bytes, 2);
    edit();
    record[cell::name_start] = 'X';  // not an editable cell: never written
    EXPECT_EQ(save_failure(2), "");
    auto expected = bytes;
    // Record 2 starts at (2 - 1) * 208 = 208. All other bytes, those of both neighbours included,
    // must stay as they were.
    expected[208 + cell::rank] = 42;
    expected[208 + cell::money_high] = 255;
    expected[208 + cell::disqualified] = 7;
    EXPECT_EQ(read_bytes(folder.roster()), expected);
    // A save that succeeds also closes the roster.
    EXPECT_EQ(roster.fd, -1);
}

TEST_F(RecordSaveTest, AnIncompleteLastRecordGrowsToJustBehindCell158) {
    const auto whole = make_record({}, 1);
    std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + 100);
    open_at(bytes, 1);
    edit();
    EXPECT_EQ(save_failure(1), "");
    const auto after = read_bytes(folder.roster());
    // Cell 158 is the last one written, so the file ends at 159 bytes and is not filled up to 208.
    ASSERT_EQ(after.size(), 159u);
    auto kept = bytes;
    kept[cell::rank] = 42;  // the edited cell among the bytes that were there
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), after.begin()));
    EXPECT_EQ(after[cell::disqualified], 7);
    EXPECT_EQ(after[cell::money_high], 255);
    // The gap between the old end and cell 158 must read as zeros, apart from the edited
    // money_high.
    for (std::size_t i = 100; i < 158; ++i)
        EXPECT_EQ(after[i], i == cell::money_high ? 255 : 0) << i;
}

// `meddle` is a plain function pointer, so its lambdas cannot capture and get the roster's path as
// an argument. `cause` is a part of the expected message, not the whole of it.
struct RefusalCase {
    const char* what;
    void (*meddle)(const std::filesystem::path& roster);
    const char* cause;
};

TEST_F(RecordSaveTest, AFileThatIsNoLongerAsReadIsLeftAlone) {
    const RefusalCase cases[] = {
        {"a byte of the record changed by another writer",
         [](const std::filesystem::path& path) {
             auto bytes = read_bytes(path);
             // Flipping a bit changes the byte whatever its value was; storing a fixed value might
             // leave it the same.
             bytes[208 + 100] ^= 1;  // not even an editable cell
             write_bytes(path, bytes);
         },
         "was changed by another program since this boxer was read; nothing was written"},
        {"the file truncated",
         [](const std::filesystem::path& path) { std::filesystem::resize_file(path, 0); },
         "was changed by another program since this boxer was read; nothing was written"},
        {"a new file renamed over it",
         [](const std::filesystem::path& path) {
             // The new file has the same bytes under the same name, so comparing contents alone
             // would not notice the swap.
             const auto other = path.parent_path() / "new.dat";
             write_bytes(other, read_bytes(path));
             std::filesystem::rename(other, path);
         },
         "was replaced by another program since it was opened; nothing was written"},
        {"the file removed",
         [](const std::filesystem::path& path) { std::filesystem::remove(path); },
         "was removed or renamed by another program since it was opened; nothing was written"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one roster object, so it is closed before open_at opens it for the next
        // file.
        close_roster(roster);
        open_at(test::join({make_record({}, 1), make_record({}, 2)}), 2);
        c.meddle(folder.roster());
        // Taken after the meddling, because that is the state a refused save must leave. For the
        // removed file it is empty, so a save that brought the file back with contents would fail
        // the comparison.
        const auto meddled = std::filesystem::exists(folder.roster()) ? read_bytes(folder.roster())
                                                                      : std::vector<std::uint8_t>{};
        edit();
        const std::string cause = save_failure(2);
        EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
        if (std::filesystem::exists(folder.roster())) {
            EXPECT_EQ(read_bytes(folder.roster()), meddled);
        }
    }
}

TEST_F(RecordSaveTest, ALockHeldElsewhereWaitsBrieflyThenWritesNothing) {
    const auto bytes = test::join({make_record({}, 1)});
    open_at(bytes, 1);
    test::HeldLock other(folder.roster());
    // Without the lock the save would go through and the checks below would mean nothing, so the
    // test stops here.
    ASSERT_TRUE(other.held());
    edit();
    const auto start = std::chrono::steady_clock::now();
    const std::string cause = save_failure(1);
    // The lower bound shows that the save keeps waiting for the lock and does not give up at the
    // first try. The steady clock is unaffected by changes to the system time.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_NE(cause.find("is being saved by another program; nothing was written"),
              std::string::npos)
        << cause;
    EXPECT_EQ(read_bytes(folder.roster()), bytes);
}

TEST_F(RecordSaveTest, AReadOnlyRosterIsRefusedBeforeAnythingElse) {
    const auto bytes = make_record({});
    open_at(bytes, 1);
    // Set by hand while the file's own mode stays as it was, so the refusal has to come from this
    // field. That holds for root too, whom file modes would not stop.
    roster.access = RosterAccess::read_only;
    edit();
    try {
        save_record(roster, record, 1);
        FAIL() << "the save should fail";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code(), FailureCode::other);
        EXPECT_EQ(std::string(failure.what()),
                  "cannot write " + (folder.path() / "BCDATA1.DAT").string() +
                      ": the file may only be read; nothing was written");
    }
    EXPECT_EQ(read_bytes(folder.roster()), bytes);
}

}  // namespace
}  // namespace lf
