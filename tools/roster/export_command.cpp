// export: the rows of the list's csv or json, to standard output or to a file. A
// file is written under a temporary name beside it and renamed into place only
// when complete, so that an export cut short leaves the old file whole; the
// roster itself and its backup are never written over.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.hpp"
#include "tools/roster/list_command.hpp"
#include "tools/roster/roster_access.hpp"

namespace lf {
namespace {

struct FileIdentity {
    dev_t device;
    ino_t inode;
};

std::optional<FileIdentity> identity_of(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

bool same_file(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) {
    return a && b && a->device == b->device && a->inode == b->inode;
}

// The copy that import and set keep beside the roster: its name with .bak, and for
// a case variant of the roster's name also BCDATA1.DAT.bak, so that either is safe.
std::vector<std::filesystem::path> backups_of(const RosterFile& file) {
    const std::filesystem::path roster = roster_path(file);
    return {roster.string() + ".bak",
            roster.parent_path() / (std::string(roster_file_name) + ".bak")};
}

bool same_name(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    const std::filesystem::path first = std::filesystem::weakly_canonical(a, error);
    if (error) return false;
    const std::filesystem::path second = std::filesystem::weakly_canonical(b, error);
    return !error && first == second;
}

void refuse_roster_as_output(const RosterFile& file, const std::filesystem::path& output) {
    const std::optional<FileIdentity> target = identity_of(output);
    const FileIdentity roster{static_cast<dev_t>(file.device), static_cast<ino_t>(file.inode)};
    if (same_file(target, roster))
        throw Failure(FailureCode::access_denied,
                      "will not export onto the roster itself: " + output.string());
    for (const std::filesystem::path& backup : backups_of(file))
        if (same_file(target, identity_of(backup)) || same_name(output, backup))
            throw Failure(FailureCode::access_denied,
                          "will not export onto the roster's backup: " + output.string());
}

std::string cause(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// A file under a name of its own beside the output, removed unless renamed into place.
struct TemporaryFile {
    std::filesystem::path path;
    bool placed = false;

    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!placed && !path.empty()) ::unlink(path.c_str());
    }
};

void create_beside(TemporaryFile& temporary, const std::filesystem::path& output) {
    const std::filesystem::path folder = output.has_parent_path() ? output.parent_path() : ".";
    std::string pattern = (folder / ("." + output.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw Failure(FailureCode::file_access, cause("cannot create a file in", folder));
    temporary.path = pattern;
    // The mode any new file gets, not mkstemp's private one.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
}

// Flushed to disk before the rename, so that the name never means a torn export.
void sync_to_disk(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced) throw Failure(FailureCode::device_error, cause("cannot flush", path));
}

void export_to_file(RosterFile& file, Format format, const std::filesystem::path& output) {
    refuse_roster_as_output(file, output);
    TemporaryFile temporary;
    create_beside(temporary, output);
    {
        std::ofstream out(temporary.path, std::ios::binary | std::ios::trunc);
        if (!out) throw Failure(FailureCode::file_access, cause("cannot write", temporary.path));
        write_rows(file, format, out, output.string());
        out.close();
        if (!out) throw Failure(FailureCode::device_error, cause("cannot write", output));
    }
    sync_to_disk(temporary.path);
    if (::rename(temporary.path.c_str(), output.c_str()) != 0)
        throw Failure(FailureCode::file_access, cause("cannot rename the export to", output));
    temporary.placed = true;
}

}  // namespace

int run_export(const RosterChoice& roster, Format format, const std::filesystem::path& output,
               Streams streams) {
    RosterFile file;
    open_chosen_roster(file, roster, RosterAccess::read_only);
    if (output.empty())
        write_rows(file, format, streams.out, "standard output");
    else
        export_to_file(file, format, output);
    return 0;
}

}  // namespace lf
