/*
 * Opens the roster a command names and reads its records by number. Record numbers start at 1 and
 * their count comes from the file's length, so check_record_exists belongs before a read_record
 * whose number came from the user.
 */
#include "tools/roster/roster_access.hpp"

#include <string>

#include "common/failure.hpp"

namespace lf {

void open_chosen_roster(RosterFile& file, const RosterChoice& choice, RosterAccess access) {
    file.folder = choice.folder;
    file.path = choice.file;
    open_existing_roster(file, access);
}

std::uint64_t record_count_of(std::uint64_t file_length) {
    // Rounds up: with records of 208 bytes, a length of 208 gives 1, 209 gives 2 and 0 gives 0.
    return (file_length + record_size - 1) / record_size;
}

void check_record_exists(const RosterFile& file, const RecordNumber& number) {
    const std::uint64_t records = record_count_of(roster_length(file));
    if (number.value == 0 || number.value > records)
        throw Failure(FailureCode::other, "there is no record " + number.digits + " in " +
                                              roster_path(file).string() + ", which holds " +
                                              std::to_string(records) +
                                              " records; nothing was written");
}

// The length is taken after the read, since it describes the record just read.
std::size_t read_record(RosterFile& file, std::uint64_t number, WorkingRecord& record) {
    seek_record(file, number);
    read_next_record(file, record);
    return file.shown_length;
}

}  // namespace lf
