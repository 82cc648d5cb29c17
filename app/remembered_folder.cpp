#include "app/remembered_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "common/failure.hpp"
#include "common/write_all.hpp"
#include "roster/temporary_files.hpp"

namespace lf {
namespace {

std::optional<std::filesystem::path> remembered_file(const StartEnvironment& environment) {
    const std::optional<std::filesystem::path> config = config_folder(environment);
    if (!config) return std::nullopt;
    return *config / "leatherfist-editor" / "last-folder";
}

// Makes the missing folders of `folder`, each private to the user as the XDG rules
// want of the configuration folder.
Result<> make_folders(const std::filesystem::path& folder) {
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) == 0 || errno == EEXIST) continue;
        return Error{"cannot make " + made.string() + ": " + std::strerror(errno)};
    }
    return {};
}

// An exclusive lock on the folder the file is kept in, for one remembering at a time:
// editors that start together must not take each other's temporary for a leftover
// in the moment between its creation and its own lock.
struct FolderTurn {
    int fd = -1;

    explicit FolderTurn(const std::filesystem::path& folder)
        : fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd >= 0) ::flock(fd, LOCK_EX);
    }
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;
    ~FolderTurn() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::optional<std::filesystem::path> remembered_folder(const StartEnvironment& environment) {
    const std::optional<std::filesystem::path> file = remembered_file(environment);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    // Only the last line end is the file's own: a folder's name may hold others.
    if (text.empty() || text.back() != '\n') return std::nullopt;
    text.pop_back();
    const std::filesystem::path folder = text;
    if (!folder.is_absolute()) return std::nullopt;
    return folder;
}

Result<> remember_folder(const StartEnvironment& environment, const std::filesystem::path& folder) {
    const std::optional<std::filesystem::path> file = remembered_file(environment);
    if (!file) return Error{"neither XDG_CONFIG_HOME nor HOME names a folder to keep it in"};
    // Most runs end in the folder remembered already: no write, and no flush to wait for.
    if (remembered_folder(environment) == folder) return {};
    if (Result<> made = make_folders(file->parent_path()); !made) return made;
    const FolderTurn turn(file->parent_path());
    try {
        // What a write that was killed left is of no use to anyone.
        remove_leftover_temporaries(*file);
        TemporaryFile temporary;
        create_temporary_beside(temporary, *file);
        const std::string text = folder.string() + "\n";
        if (!write_all(temporary.fd, text) || ::fsync(temporary.fd) != 0)
            return Error{"cannot write " + temporary.path.string() + ": " + std::strerror(errno)};
        if (!place_temporary(temporary, *file))
            return Error{"cannot rename it to " + file->string() + ": " + std::strerror(errno)};
    } catch (const Failure& failure) {
        return Error{failure.what()};
    }
    return {};
}

}  // namespace lf
