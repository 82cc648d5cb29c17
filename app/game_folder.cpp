/*
 * Settles which folder a name given by the user means, and whether a folder already has a roster.
 * Both questions go through roster_in, and a Failure it throws is caught here: folder_named turns
 * it into an error text, holds_roster into a yes.
 */
#include "app/game_folder.hpp"

#include <sys/stat.h>

#include "common/failure.hpp"
#include "roster/roster_file.hpp"
#include "roster/temporary_files.hpp"

namespace lf {
namespace {

const std::string names_opened = std::string("the editor opens ") + roster_file_name +
                                 ", or when that is missing its one variant in other letter "
                                 "case (bcdata1.dat)";

bool names_something(const std::filesystem::path& path) {
    // lstat does not follow links, so a symbolic link whose target is missing still counts as
    // something there.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

Result<std::filesystem::path> folder_named(const std::string& named) {
    std::error_code error;
    // With the error argument a failing lookup does not throw; the tests below work from the
    // status alone.
    const std::filesystem::file_status status = std::filesystem::status(named, error);
    if (std::filesystem::is_directory(status)) return std::filesystem::path(named);
    if (!std::filesystem::exists(status)) return Error{"no such folder or file '" + named + "'"};
    const std::filesystem::path file = named;
    if (!std::filesystem::is_regular_file(status) || !is_roster_name(file.filename().string()))
        return Error{"'" + named + "' is not a folder, nor a roster file: " + names_opened};
    const std::filesystem::path folder = folder_of(file);
    try {
        // Only the file names are compared, as the folder is the same on both sides.
        if (roster_in(folder).filename() == file.filename()) return folder;
        return Error{"'" + named + "' is not the roster of its folder, " +
                     roster_in(folder).string() + " is: " + names_opened};
    } catch (const Failure& failure) {
        return Error{"'" + named + "' is not the one roster of its folder: " + failure.what()};
    }
}

bool holds_roster(const std::filesystem::path& folder) {
    try {
        return names_something(roster_in(folder));
    } catch (const Failure&) {
        return true;
    }
}

}  // namespace lf
