#include "roster/roster_backup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "roster/save_steps.hpp"

namespace lf {
namespace {

// The new copy until it has its name: removed should anything fail on the way.
struct TemporaryCopy {
    std::string path;
    int fd = -1;
    bool renamed = false;

    explicit TemporaryCopy(std::string name) : path(std::move(name)) {}
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;
    ~TemporaryCopy() {
        if (fd >= 0) ::close(fd);
        if (!renamed && !path.empty()) ::unlink(path.c_str());
    }
};

// The errno that stopped the copy, 0 when it is whole.
int copy_whole(const RosterFile& roster, int to) {
    std::vector<std::uint8_t> buffer(1 << 20);
    std::uint64_t offset = 0;
    for (;;) {
        const std::size_t got = read_at(roster, buffer.data(), buffer.size(), offset);
        if (got == 0) return 0;
        const Written written = write_at(to, buffer.data(), got, static_cast<off_t>(offset));
        if (written.error != 0) return written.error;
        offset += got;
    }
}

void sync_folder(const std::filesystem::path& folder) {
    const std::string name = folder.empty() ? "." : folder.string();
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems cannot sync a folder; the copy itself is already durable.
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::filesystem::path backup_path(const RosterFile& roster) {
    std::filesystem::path path = roster_path(roster);
    path += ".bak";
    return path;
}

void back_up_roster(const RosterFile& roster) {
    const std::filesystem::path target = backup_path(roster);
    const auto refuse = [&](const char* what, int error) {
        throw Failure(FailureCode::device_error, std::string(what) + " " + target.string() + ": " +
                                                     std::strerror(error) + "; " + nothing_written);
    };
    TemporaryCopy copy{target.string() + ".XXXXXX"};
    // mkostemp creates the file with O_EXCL, so nothing planted at a name is reused.
    copy.fd = ::mkostemp(copy.path.data(), O_CLOEXEC);
    if (copy.fd < 0) {
        copy.path.clear();
        refuse("cannot make the copy", errno);
    }
    struct stat info {};
    if (::fstat(roster.fd, &info) == 0) ::fchmod(copy.fd, info.st_mode & 0666);
    if (const int error = copy_whole(roster, copy.fd); error != 0) refuse("cannot write", error);
    if (::fsync(copy.fd) != 0) refuse("cannot flush", errno);
    const int fd = copy.fd;
    copy.fd = -1;
    if (::close(fd) != 0) refuse("cannot close", errno);
    // rename replaces whatever has the name, a link too, without following it.
    if (::rename(copy.path.c_str(), target.c_str()) != 0) refuse("cannot make the copy", errno);
    copy.renamed = true;
    sync_folder(target.parent_path());
}

}  // namespace lf
