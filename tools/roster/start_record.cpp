/*
 * Turns either start option into a record number, handing failures back as an Error whose words
 * are ready to print. A number is judged by its text alone, with no roster opened; a name needs
 * the roster opened and searched.
 */
#include "tools/roster/start_record.hpp"

#include <optional>
#include <string>

#include "common/failure.hpp"
#include "tools/roster/argument_checks.hpp"
#include "tools/roster/name_search.hpp"
#include "tools/roster/visible_text.hpp"

namespace lf {

Result<std::uint64_t> start_record_number(std::string_view digits) {
    const Result<RecordNumber> number = record_number_of(digits);
    if (!number) return Error{"--record: " + number.error()};
    return number->value;
}

Result<std::uint64_t> start_record_named(const std::filesystem::path& folder,
                                         std::string_view part) {
    if (part.empty()) return Error{"--find needs part of a boxer's name"};
    RosterFile file;
    file.folder = folder;
    try {
        open_existing_roster(file, RosterAccess::read_only);
        const std::optional<std::uint64_t> found = first_record_named(file, part);
        if (!found)
            return Error{"no boxer's name contains '" + visible_text(part) + "' in " +
                         visible_text(roster_path(file).string())};
        return *found;
    } catch (const Failure& failure) {
        // A Failure thrown while the roster is opened or searched ends here, so the caller has
        // only the Result to check.
        return Error{failure.what()};
    }
}

}  // namespace lf
