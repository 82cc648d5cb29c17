// A libFuzzer target: the editor's own code on a roster and keys taken from the
// input, checked in process. Whatever the bytes, the run must end, and the roster
// afterwards differs from before only in the 14 editable cells of one record, only
// when the run ended with the saved farewell, and grows only as far as just behind
// cell 158 of an incomplete last record.
//
// Input: two bytes (little-endian) give the roster's length, that many bytes are the
// roster, and every byte after them is a key: 0xE0 makes the next byte a scan code.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "interaction/program_flow.hpp"
#include "presenters/offscreen/offscreen_presenter.hpp"
#include "roster/boxer_record.hpp"

namespace {

constexpr std::size_t longest_roster = 40 * lf::record_size;
constexpr std::size_t most_keys = 4096;
constexpr std::uint8_t extended_prefix = 0xE0;

using Bytes = std::vector<std::uint8_t>;

struct Input {
    Bytes roster;
    std::deque<lf::Key> keys;
};

Input split(const std::uint8_t* data, std::size_t size) {
    Input input;
    if (size < 2) return input;
    const std::size_t length = std::min<std::size_t>(data[0] | std::size_t{data[1]} << 8,
                                                     std::min(size - 2, longest_roster));
    input.roster.assign(data + 2, data + 2 + length);
    for (std::size_t at = 2 + length; at < size && input.keys.size() < most_keys; ++at) {
        if (data[at] == extended_prefix && at + 1 < size) {
            input.keys.push_back(lf::extended_key(data[++at]));
        } else {
            input.keys.push_back(lf::character_key(data[at]));
        }
    }
    return input;
}

Bytes read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

constexpr const char* folder_prefix = "lf-fuzz-";
// An unlocked folder untouched this long was left by a run that was killed.
constexpr auto abandoned_age = std::chrono::minutes(1);

std::filesystem::path base_folder() {
    // A memory file system keeps the saves' fsync cheap where there is one.
    return std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                     : std::filesystem::temp_directory_path();
}

// True when no run holds the folder's lock and it has not changed for a while.
bool is_abandoned(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const bool abandoned = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
                           now - std::chrono::seconds(info.st_mtime) > abandoned_age &&
                           ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return abandoned;
}

// The run's one folder, locked while it lives and removed at its end. A crash ends
// the run without destructors: the next run removes what such a run left.
class ScratchFolder {
public:
    ScratchFolder() {
        const std::filesystem::path base = base_folder();
        std::error_code error;
        for (std::filesystem::directory_iterator it(base, error), end; !error && it != end;
             it.increment(error)) {
            if (it->path().filename().string().rfind(folder_prefix, 0) == 0 &&
                is_abandoned(it->path())) {
                std::error_code ignored;
                std::filesystem::remove_all(it->path(), ignored);
            }
        }
        std::string pattern = (base / (std::string(folder_prefix) + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a scratch folder");
        path_ = pattern;
        lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) fail("cannot lock the scratch folder");
    }
    ~ScratchFolder() { remove(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void remove() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
        path_.clear();
        if (lock_ >= 0) ::close(lock_);
        lock_ = -1;
    }

private:
    [[noreturn]] static void fail(const char* what) {
        std::fprintf(stderr, "editor_fuzz: %s\n", what);
        std::abort();
    }

    std::filesystem::path path_;
    int lock_ = -1;
};

ScratchFolder& scratch_folder() {
    static ScratchFolder folder;
    return folder;
}

// A failed check: the abort skips the folder's destructor, so it goes first.
[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "editor_fuzz: %s\n", what);
    scratch_folder().remove();
    std::abort();
}

bool is_editable(std::size_t cell_index) {
    return std::find(lf::editable_cells.begin(), lf::editable_cells.end(),
                     static_cast<int>(cell_index)) != lf::editable_cells.end();
}

// The roster after a run against the roster before it.
void check(const Bytes& before, const Bytes& after, lf::Ending ending) {
    if (ending != lf::Ending::saved) {
        if (after != before) broken("the roster changed without a save");
        return;
    }
    // One record may differ, in its editable cells alone.
    std::size_t record = 0;
    bool found = false;
    const std::size_t common = std::min(before.size(), after.size());
    for (std::size_t at = 0; at < common; ++at) {
        if (before[at] == after[at]) continue;
        if (!is_editable(at % lf::record_size)) broken("a cell that is not editable changed");
        if (found && at / lf::record_size != record) broken("two records changed");
        record = at / lf::record_size;
        found = true;
    }
    if (after.size() < before.size()) broken("the roster got shorter");
    if (after.size() == before.size()) return;
    // Growth: only an incomplete last record, up to just behind its cell 158.
    const std::size_t last = before.size() / lf::record_size;
    if (before.size() % lf::record_size == 0) broken("a whole roster grew");
    if (after.size() != last * lf::record_size + lf::cell::disqualified + 1)
        broken("the roster grew to the wrong length");
    for (std::size_t at = before.size(); at < after.size(); ++at) {
        if (after[at] != 0 && !is_editable(at % lf::record_size))
            broken("a grown cell that is not editable is not 0");
    }
    if (found && record != last) broken("the grown record is not the one changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& folder = scratch_folder().path();
    const std::filesystem::path roster = folder / "BCDATA1.DAT";
    Input input = split(data, size);
    std::error_code ignored;
    std::filesystem::remove(roster, ignored);
    // An empty roster is left missing: the editor creates it.
    if (!input.roster.empty()) write_all(roster, input.roster);

    lf::OffscreenPresenter presenter(std::move(input.keys), lf::FinalScreen::drop);
    const lf::RunResult result = lf::run_editor(presenter, folder);
    if (result.ending == lf::Ending::error_trap) broken("the run ended in the error trap");
    check(input.roster, read_all(roster), result.ending);
    return 0;
}
