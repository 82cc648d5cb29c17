#include "tools/roster/roster_access.hpp"

namespace lf {

void open_chosen_roster(RosterFile& file, const RosterChoice& choice, RosterAccess access) {
    file.folder = choice.folder;
    file.path = choice.file;
    open_existing_roster(file, access);
}

std::uint64_t record_count_of(std::uint64_t file_length) {
    return (file_length + record_size - 1) / record_size;
}

std::size_t read_record(RosterFile& file, std::uint64_t number, WorkingRecord& record) {
    seek_record(file, number);
    read_next_record(file, record);
    return file.shown_length;
}

}  // namespace lf
