// An import's save checks each changed record against its digest as read, whole
// records two at a time: a change to either of a pair, or to the odd one after them,
// refuses the save, and nothing short of that does.

#include <string>
#include <vector>

#include "common/failure.hpp"
#include "roster/roster_changes.hpp"
#include "test_support.hpp"

namespace lf {
namespace {

using test::ScratchFolder;

RecordChange wins_change(RosterFile& roster, std::uint64_t number) {
    WorkingRecord record;
    seek_record(roster, number);
    read_next_record(roster, record);
    record[cell::wins] = static_cast<std::uint8_t>(record[cell::wins] + 1);
    auto change = change_between(number, roster.shown, roster.shown_length, record);
    EXPECT_TRUE(change.has_value());
    return change.value_or(RecordChange{});
}

TEST(ImportSaveCheck, AChangeToAnyRecordOfARunRefusesTheSave) {
    std::vector<std::uint8_t> original;
    for (int i = 0; i < 5; ++i) {
        const std::vector<std::uint8_t> record = test::make_record(
            {.name = "Boxer " + std::to_string(i + 1)}, static_cast<std::uint8_t>(i));
        original.insert(original.end(), record.begin(), record.end());
    }
    // The last record is cut short, so that its digest is taken alone.
    original.resize(original.size() - 20);
    // 0: nothing changed since the read.
    for (std::uint64_t disturbed = 0; disturbed <= 5; ++disturbed) {
        SCOPED_TRACE(disturbed);
        ScratchFolder folder;
        test::write_bytes(folder.roster(), original);
        RosterFile roster;
        roster.folder = folder.path();
        open_existing_roster(roster, RosterAccess::read_write);
        std::vector<RecordChange> changes;
        for (std::uint64_t number = 1; number <= 5; ++number)
            changes.push_back(wins_change(roster, number));
        std::vector<std::uint8_t> bytes = original;
        if (disturbed > 0) {
            const auto at =
                static_cast<std::size_t>(disturbed - 1) * static_cast<std::size_t>(record_size) +
                static_cast<std::size_t>(cell::name_start + 1);
            bytes[at] ^= 1;
            test::write_bytes(folder.roster(), bytes);
        }
        try {
            save_roster_changes(roster, changes, BackupPolicy{});
            EXPECT_EQ(disturbed, 0u) << "the save went ahead";
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()),
                      folder.roster().string() + " was changed by another program since record " +
                          std::to_string(disturbed) + " was read; nothing was written");
            EXPECT_EQ(test::read_bytes(folder.roster()), bytes);
        }
    }
}

}  // namespace
}  // namespace lf
