// The save of many records: refused whole when a changed record is no longer as it
// was read, in the file opened or in one put in its place, and otherwise exact over
// many runs.

#include "roster/roster_changes.hpp"

#include <cstdio>
#include <functional>
#include <optional>

#include "common/failure.hpp"
#include "roster/numbered_backups.hpp"
#include "test_support.hpp"

namespace lf {
namespace {

using test::ScratchFolder;

// The change of record `number` to `rank`, read from the open roster.
RecordChange rank_change(RosterFile& roster, std::uint64_t number, int rank) {
    // The record must be read before the change is made: change_between compares the new cells
    // with roster.shown, the bytes this read leaves behind, and the save later checks the file
    // against them.
    WorkingRecord record;
    seek_record(roster, number);
    read_next_record(roster, record);
    record[cell::rank] = static_cast<std::uint8_t>(rank);
    auto change = change_between(number, roster.shown, roster.shown_length, record);
    EXPECT_TRUE(change.has_value());
    // A function that returns a value cannot use ASSERT, so a missing change is reported above and
    // an empty one returned, which avoids reading an empty optional.
    return change.value_or(RecordChange{});
}

// The offset of cell c of a record in the file's bytes. Records count from 1, so record 1 starts
// at 0 and record 3 at 2 * record_size.
std::size_t at(std::uint64_t record, int c) {
    return static_cast<std::size_t>((record - 1) * record_size + static_cast<std::uint64_t>(c));
}

// One thing another program does between the reading of the records and the save. disturb gets the
// roster's path and a copy of its bytes; it must leave that copy equal to what the file then
// holds, as the test compares the two afterwards.
struct DisturbedCase {
    const char* what;
    std::function<void(const std::filesystem::path&, std::vector<std::uint8_t>&)> disturb;
    const char* refusal;  // the end of the failure's line; empty when the save goes ahead
};

TEST(RosterChangesTest, ARecordChangedSinceItWasReadRefusesTheWholeSave) {
    ScratchFolder folder;
    const std::vector<std::uint8_t> original = test::join(
        {test::make_record({.name = "One"}), test::make_record({.name = "Two"}, 0x11),
         test::make_record({.name = "Three"}, 0x22), test::make_record({.name = "Four"}, 0x33)});
    const auto rewrite = [](const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
        test::write_bytes(path, bytes);
    };
    // Declared outside the cases so that the lock taken in disturb is still held when the save
    // runs.
    std::optional<test::HeldLock> held_lock;
    // The save changes records 1, 3 and 4. Record 2 is not among them, so a change to it must not
    // stop the save. Some cases write to the roster's own path, others rename a new file over it,
    // which leaves the open roster on the old file.
    const DisturbedCase cases[] = {
        {"a name cell of a changed record",
         [&](auto& path, auto& bytes) {
             bytes[at(3, cell::name_start)] = 'X';
             rewrite(path, bytes);
         },
         "was changed by another program since record 3 was read; nothing was written"},
        {"an editable cell of a changed record",
         [&](auto& path, auto& bytes) {
             bytes[at(1, cell::wins)] = 77;
             rewrite(path, bytes);
         },
         "was changed by another program since record 1 was read; nothing was written"},
        {"the last changed record cut short",
         [&](auto& path, auto& bytes) {
             bytes.resize(bytes.size() - 10);
             rewrite(path, bytes);
         },
         "was changed by another program since record 4 was read; nothing was written"},
        // Another program's whole-roster write: the save goes on in the new file.
        {"the file replaced, its changed records as they were",
         [&](auto& path, auto& bytes) {
             bytes[at(2, cell::wins)] = 99;
             const auto other = path.string() + ".new";
             test::write_bytes(other, bytes);
             std::rename(other.c_str(), path.c_str());
         },
         ""},
        {"the file replaced by one with a changed record",
         [&](auto& path, auto& bytes) {
             bytes[at(3, cell::wins)] = 99;
             const auto other = path.string() + ".new";
             test::write_bytes(other, bytes);
             std::rename(other.c_str(), path.c_str());
         },
         "was changed by another program since record 3 was read; nothing was written"},
        {"a lock held by another program's save",
         [&](auto& path, auto&) { held_lock.emplace(path); },
         "is being saved by another program; nothing was written"},
        {"a record that does not change",
         [&](auto& path, auto& bytes) {
             bytes[at(2, cell::name_start)] = 'Y';
             rewrite(path, bytes);
         },
         ""},
    };
    const auto backup = numbered_backup_path(folder.roster(), 1);
    for (const DisturbedCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_bytes(folder.roster(), original);
        RosterFile roster;
        roster.folder = folder.path();
        open_existing_roster(roster, RosterAccess::read_write);
        // Given out of order on purpose: the save has to accept changes in any order of records.
        std::vector<RecordChange> changes{rank_change(roster, 4, 40), rank_change(roster, 1, 10),
                                          rank_change(roster, 3, 30)};
        std::vector<std::uint8_t> disturbed = original;
        c.disturb(folder.roster(), disturbed);
        if (*c.refusal == '\0') {
            EXPECT_EQ(save_roster_changes(roster, changes, BackupPolicy{}), backup);
            // The backup holds the roster as the save found it, with the other program's change,
            // not as it was when the records were read.
            EXPECT_EQ(test::read_bytes(backup), disturbed);
            // The expected file is the disturbed one with just these three rank cells changed, so
            // what the other program wrote elsewhere must survive.
            for (auto [record, rank] : {std::pair{1, 10}, {3, 30}, {4, 40}})
                disturbed[at(static_cast<std::uint64_t>(record), cell::rank)] =
                    static_cast<std::uint8_t>(rank);
        } else {
            try {
                save_roster_changes(roster, changes, BackupPolicy{});
                ADD_FAILURE() << "the save went ahead";
            } catch (const Failure& failure) {
                EXPECT_EQ(std::string(failure.what()), folder.roster().string() + " " + c.refusal);
            }
            // A refused save must not leave a backup behind either.
            EXPECT_FALSE(std::filesystem::exists(backup));
        }
        // For both outcomes: after a refusal disturbed still holds what the other program left,
        // after a save it also has the new ranks.
        EXPECT_EQ(test::read_bytes(folder.roster()), disturbed);
        // Each case expects its backup to be number 1, so this one must go before the next case.
        // Removing a file that is not there is no error.
        std::filesystem::remove(backup);
        // Lets the lock go before the next case writes and saves the roster.
        held_lock.reset();
    }
}

// Runs longer than one write, gaps between them, and an incomplete last record.
TEST(RosterChangesTest, ManyRunsChangeExactlyTheirCells) {
    ScratchFolder folder;
    constexpr std::uint64_t records = 10000;
    std::vector<std::uint8_t> original;
    for (std::uint64_t i = 0; i < records; ++i) {
        // The cast wraps after 255, so record index 256 gets the same second argument as index 0.
        const auto record =
            test::make_record({.name = "Boxer " + std::to_string(i)}, static_cast<std::uint8_t>(i));
        original.insert(original.end(), record.begin(), record.end());
    }
    // Leaves the last record 100 bytes short.
    original.resize(original.size() - 100);
    test::write_bytes(folder.roster(), original);
    RosterFile roster;
    roster.folder = folder.path();
    open_existing_roster(roster, RosterAccess::read_write);
    std::vector<RecordChange> changes;
    std::vector<std::uint8_t> expected = original;
    // A change to the incomplete last record is expected to leave the file ending with that
    // record's disqualified cell, with zeros in the cells it adds.
    expected.resize(at(records, cell::disqualified) + 1, 0);
    // Counts down, so the changes reach the save in the reverse of file order. The loop stops at
    // 1, before the unsigned number could wrap.
    for (std::uint64_t number = records; number >= 1; --number) {
        // Below 5000 each seventh record is left out, which keeps the runs to six records at most.
        // From 5000 on just the next skip makes gaps.
        if (number % 7 == 0 && number < 5000) continue;
        const int rank = 1 + static_cast<int>(number % 50);
        // Rank 5 comes up when number % 50 is 4, as for 5004 and 5054, which leaves runs of 49
        // records between them. Such a record would give no change, and rank_change would fail on
        // it.
        if (rank == 5) continue;  // the rank the boxers have already
        changes.push_back(rank_change(roster, number, rank));
        expected[at(number, cell::rank)] = static_cast<std::uint8_t>(rank);
    }
    // A policy of 0 keeps no backup, so the path returned is empty and no numbered file appears
    // beside the roster.
    EXPECT_EQ(save_roster_changes(roster, changes, BackupPolicy{0}), std::filesystem::path());
    EXPECT_EQ(test::read_bytes(folder.roster()), expected);
    EXPECT_TRUE(numbered_backups_of(folder.roster()).empty());
}

}  // namespace
}  // namespace lf
