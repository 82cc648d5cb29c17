// export: the rows of the list's csv or json, to standard output or to a file.
// A regular file is written under a temporary name beside it and renamed into place
// only when complete, so that an export cut short leaves the old file whole; it
// keeps the old file's mode (and owner, for root). A link of the user's is
// followed, so that the link stays and its file is replaced. A device or a pipe is
// written straight, as a shell's redirection would. The roster itself and its
// backups are never written over.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/failure.hpp"
#include "roster/temporary_files.hpp"
#include "tools/roster/list_command.hpp"
#include "tools/roster/roster_access.hpp"

namespace lf {
namespace {

// Links followed by hand before giving up, as the kernel's own limit.
constexpr int most_links = 40;
constexpr long proc_file_system = 0x9fa0;

std::string cause(const std::string& what, const std::filesystem::path& path, int error = errno) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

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

// NAME.bak, which older versions kept, or NAME.~N~ of the numbered backups.
bool is_backup_name(std::string_view name, std::string_view roster_name) {
    if (name.size() <= roster_name.size() || name.substr(0, roster_name.size()) != roster_name)
        return false;
    const std::string_view rest = name.substr(roster_name.size());
    if (rest == ".bak") return true;
    if (rest.size() < 4 || rest.substr(0, 2) != ".~" || rest.back() != '~') return false;
    const std::string_view number = rest.substr(2, rest.size() - 3);
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A case variant of the roster's name may have backups by either name.
bool names_a_backup(const RosterFile& file, const std::string& name) {
    return is_backup_name(name, roster_path(file).filename().string()) ||
           is_backup_name(name, roster_file_name);
}

bool in_folder(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path first = std::filesystem::weakly_canonical(folder_of(path), error);
    if (error) return false;
    const std::filesystem::path second = std::filesystem::weakly_canonical(folder, error);
    return !error && first == second;
}

[[noreturn]] void refuse_backup(const std::filesystem::path& output) {
    throw Failure(FailureCode::other,
                  "will not export onto the roster's backup: " + output.string());
}

// `output` is what was asked for, `target` the file it comes to past its links.
void refuse_roster_as_output(const RosterFile& file, const std::filesystem::path& output,
                             const std::filesystem::path& target) {
    const std::optional<FileIdentity> written = identity_of(output);
    const FileIdentity roster{static_cast<dev_t>(file.device), static_cast<ino_t>(file.inode)};
    if (same_file(written, roster))
        throw Failure(FailureCode::other,
                      "will not export onto the roster itself: " + output.string());
    const std::filesystem::path roster_folder = folder_of(roster_path(file));
    for (const std::filesystem::path& path : {output, target}) {
        std::error_code error;
        const std::filesystem::path named = std::filesystem::weakly_canonical(path, error);
        if (!error && names_a_backup(file, named.filename().string()) &&
            in_folder(named, roster_folder))
            refuse_backup(output);
    }
    if (!written) return;
    std::error_code error;
    for (std::filesystem::directory_iterator it(roster_folder, error), end; !error && it != end;
         it.increment(error))
        if (names_a_backup(file, it->path().filename().string()) &&
            same_file(written, identity_of(it->path())))
            refuse_backup(output);
}

enum class TargetKind { new_file, regular_file, stream };

struct Target {
    std::filesystem::path path;
    TargetKind kind = TargetKind::new_file;
    struct stat info {};
};

bool on_proc(const std::filesystem::path& folder) {
    struct statfs info {};
    return ::statfs(folder.c_str(), &info) == 0 && info.f_type == proc_file_system;
}

// A link that neither this user nor the folder's owner made, in a folder others may
// write, may have been planted to point anywhere: the kernel refuses to follow such
// links in sticky folders, and so does an export in any folder others can write.
void refuse_planted_link(const std::filesystem::path& link, const struct stat& info) {
    struct stat holder {};
    if (::stat(folder_of(link).c_str(), &holder) != 0) return;
    const bool others_write = (holder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (others_write && info.st_uid != ::geteuid() && info.st_uid != holder.st_uid)
        throw Failure(FailureCode::other,
                      "will not export through " + link.string() +
                          ": it is a link made by another user in a folder others can write");
}

// Follows the links of `output` to the file they name, which may not exist yet. A
// link of /proc (/dev/stdout's) names an open file rather than a path, so the
// kernel follows it, and what it opens is written straight.
Target resolve(const std::filesystem::path& output) {
    Target target{output};
    for (int links = 0; links <= most_links; ++links) {
        if (::lstat(target.path.c_str(), &target.info) != 0) {
            if (errno != ENOENT)
                throw Failure(FailureCode::other, cause("cannot examine", target.path));
            target.kind = TargetKind::new_file;
            return target;
        }
        if (S_ISREG(target.info.st_mode)) {
            target.kind = TargetKind::regular_file;
            return target;
        }
        if (S_ISDIR(target.info.st_mode))
            throw Failure(FailureCode::other, cause("cannot export to", output, EISDIR));
        if (!S_ISLNK(target.info.st_mode) || on_proc(folder_of(target.path))) {
            target.kind = TargetKind::stream;
            return target;
        }
        refuse_planted_link(target.path, target.info);
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(target.path, error);
        if (error)
            throw Failure(FailureCode::other,
                          "cannot read the link " + target.path.string() + ": " + error.message());
        target.path = next.is_absolute() ? next : folder_of(target.path) / next;
    }
    throw Failure(FailureCode::other, cause("cannot export to", output, ELOOP));
}

void write_rows_to(int fd, RosterFile& file, Format format, const std::filesystem::path& output) {
    DescriptorSink out(fd);
    write_rows(file, format, out, output.string());
}

// Closed at the end of the scope unless closed before, to tell its error.
struct OpenFile {
    int fd = -1;

    explicit OpenFile(int opened) : fd(opened) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

// A device, a pipe or the file behind /dev/stdout: opened as it is, never created
// or emptied; a regular file reached through /proc is added to, as >> would.
void export_to_stream(RosterFile& file, Format format, const std::filesystem::path& output) {
    OpenFile opened{::open(output.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)};
    if (opened.fd < 0) throw Failure(FailureCode::other, cause("cannot open", output));
    struct stat info {};
    if (::fstat(opened.fd, &info) == 0 && S_ISREG(info.st_mode)) ::lseek(opened.fd, 0, SEEK_END);
    write_rows_to(opened.fd, file, format, output);
    const int fd = opened.fd;
    opened.fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        throw Failure(FailureCode::other, cause("cannot write", output));
}

// The mode a new file gets, or the old file's mode and, where it may be given, owner.
void take_mode(const TemporaryFile& temporary, const Target& target) {
    if (target.kind == TargetKind::new_file) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(temporary.fd, 0666 & ~mask);
        return;
    }
    // Owner first: a change of owner clears the set-id bits.
    if (::geteuid() == 0 && ::fchown(temporary.fd, target.info.st_uid, target.info.st_gid) != 0)
        throw Failure(FailureCode::other, cause("cannot give the owner of", target.path));
    ::fchmod(temporary.fd, target.info.st_mode & 07777);
}

void export_to_file(RosterFile& file, Format format, const Target& target) {
    remove_leftover_temporaries(target.path);
    TemporaryFile temporary;
    create_temporary_beside(temporary, target.path);
    take_mode(temporary, target);
    write_rows_to(temporary.fd, file, format, target.path);
    // On disk before the rename, so that the name never means a torn export.
    if (::fsync(temporary.fd) != 0)
        throw Failure(FailureCode::other, cause("cannot flush", target.path));
    if (!place_temporary(temporary, target.path))
        throw Failure(FailureCode::other, cause("cannot rename the export to", target.path));
    sync_folder(folder_of(target.path));
}

}  // namespace

int run_export(const RosterChoice& roster, Format format, const std::filesystem::path& output,
               Streams streams) {
    RosterFile file;
    open_chosen_roster(file, roster, RosterAccess::read_only);
    if (output.empty() || output == "-") {
        write_rows(file, format, streams.out, "standard output");
        return 0;
    }
    const Target target = resolve(output);
    refuse_roster_as_output(file, output, target.path);
    // Past a file size limit a write then fails with its reason, where the signal
    // would end the export and leave its temporary file behind.
    ::signal(SIGXFSZ, SIG_IGN);
    if (target.kind == TargetKind::stream)
        export_to_stream(file, format, target.path);
    else
        export_to_file(file, format, target);
    return 0;
}

}  // namespace lf
