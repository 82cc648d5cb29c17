#pragma once
// Rosters of varied made-up boxers for the benchmarks, written a record at a time
// so that the writing adds nothing to a benchmark's peak memory.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "roster/boxer_spec.hpp"

namespace lf::bench {

// The same `seed` gives the same roster; another seed changes every boxer.
inline void write_made_up_roster(const std::filesystem::path& path, int records,
                                 std::uint32_t seed = 12345) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) std::exit(1);
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % range);
    };
    RecordBytes background{};
    for (int n = 0; n < records; ++n) {
        for (auto& byte : background) byte = static_cast<std::uint8_t>(next(256));
        BoxerSpec boxer;
        boxer.name = "Boxer " + std::to_string(n + 1);
        boxer.height = 60 + next(30);
        boxer.weight_cell = packed_weight(102 + next(100));
        boxer.rank = 1 + next(51);
        boxer.speed = next(256);
        boxer.power = next(256);
        boxer.stamina = next(256);
        boxer.overall = next(256);
        boxer.total_fights = next(256);
        boxer.wins = next(256);
        boxer.losses = next(256);
        boxer.kos = next(256);
        boxer.tkos = next(256);
        boxer.disqualified = next(16);
        boxer.money = static_cast<std::uint32_t>(next(1u << 24));
        const RecordBytes record = make_record(boxer, background);
        if (std::fwrite(record.data(), 1, record.size(), out) != record.size()) std::exit(1);
    }
    if (std::fclose(out) != 0) std::exit(1);
}

}  // namespace lf::bench
