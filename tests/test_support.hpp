#pragma once
// Shared helpers for the tests: scratch folders, made-up boxer records, replays.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "roster/boxer_record.hpp"
#include "screen/screen.hpp"
#include "tools/replay/key_script.hpp"
#include "tools/replay/replay.hpp"

namespace lf::test {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lf-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path roster() const { return path_ / "BCDATA1.DAT"; }

private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A plausible boxer; the cells nobody reads hold a pattern so that changes show.
struct BoxerSpec {
    std::string name = "Test Boxer";
    int height = 70, weight_cell = 0x45, rank = 5;
    int speed = 200, power = 128, stamina = 51, overall = 255;
    int total_fights = 30, wins = 20, losses = 10, kos = 5, tkos = 3, disqualified = 1;
    std::uint32_t money = 1000000;
};

inline std::vector<std::uint8_t> make_record(const BoxerSpec& b, std::uint8_t pattern = 0xA5) {
    std::vector<std::uint8_t> r(record_size);
    for (int i = 0; i < record_size; ++i)
        r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(pattern ^ i);
    for (int i = 2; i <= 26; ++i) r[static_cast<std::size_t>(i)] = 0;
    for (std::size_t i = 0; i < b.name.size(); ++i) r[2 + i] = static_cast<std::uint8_t>(b.name[i]);
    auto put = [&](int cell, int value) {
        r[static_cast<std::size_t>(cell)] = static_cast<std::uint8_t>(value);
    };
    put(cell::height, b.height);
    put(cell::weight, b.weight_cell);
    put(cell::rank, b.rank);
    put(cell::speed, b.speed);
    put(cell::power, b.power);
    put(cell::stamina, b.stamina);
    put(cell::overall, b.overall);
    put(cell::total_fights, b.total_fights);
    put(cell::wins, b.wins);
    put(cell::losses, b.losses);
    put(cell::kos, b.kos);
    put(cell::tkos, b.tkos);
    put(cell::disqualified, b.disqualified);
    put(cell::money_low, static_cast<int>(b.money & 0xFF));
    put(cell::money_middle, static_cast<int>((b.money >> 8) & 0xFF));
    put(cell::money_high, static_cast<int>((b.money >> 16) & 0xFF));
    return r;
}

inline std::vector<std::uint8_t> join(std::initializer_list<std::vector<std::uint8_t>> records) {
    std::vector<std::uint8_t> all;
    for (const auto& r : records) all.insert(all.end(), r.begin(), r.end());
    return all;
}

inline ReplayOutcome replay(const std::filesystem::path& folder, const std::string& script) {
    auto keys = parse_key_script(script);
    EXPECT_TRUE(std::holds_alternative<std::deque<std::string>>(keys)) << script;
    return run_replay(folder, std::get<std::deque<std::string>>(keys));
}

// The bytes of `length` cells from (row, column) of the grid shown.
inline std::string cells_at(const Screen& screen, int row, int column, int length) {
    std::string text;
    for (int c = column; c < column + length; ++c)
        text += static_cast<char>(screen.grid().at(row, c).byte);
    return text;
}

inline std::string row_text(const Screen& screen, int row) {
    return cells_at(screen, row, 1, text_columns);
}

// The row with trailing blanks removed.
inline std::string trimmed_row(const Screen& screen, int row) {
    std::string text = row_text(screen, row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

inline int colour_at(const Screen& screen, int row, int column) {
    return screen.grid().at(row, column).colour;
}

}  // namespace lf::test
