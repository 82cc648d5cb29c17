// A libFuzzer target: the editor's own code on a roster and keys taken from the
// input, checked in process. Whatever the bytes, the run must end, and the roster
// afterwards differs from before only in the 14 editable cells of one record, only
// when the run ended with the saved farewell, and grows only as far as just behind
// cell 158 of an incomplete last record.
//
// Input: two bytes (little-endian) give the roster's length, that many bytes are the
// roster, and every byte after them is a key: 0xE0 makes the next byte a scan code.

#include <unistd.h>

#include <algorithm>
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

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "editor_fuzz: %s\n", what);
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

std::filesystem::path make_folder() {
    // A memory file system keeps the saves' fsync cheap where there is one.
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? "/dev/shm"
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "lf-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) broken("cannot make a scratch folder");
    return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = make_folder();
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
