// Writes the bundled sample roster: a dozen made-up boxers with varied sizes,
// records and money, and arbitrary bytes in the cells the editor does not read,
// so that a save can be seen to leave them alone.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "roster/boxer_record.hpp"

namespace {

struct SampleBoxer {
    const char* name;
    int height;  // inches
    int weight;  // pounds, 102..201
    int rank;
    int speed, power, stamina, overall;
    int total_fights, wins, losses, kos, tkos, disqualified;
    std::uint32_t money;
};

constexpr SampleBoxer boxers[] = {
    {"Rocco Thunderbelt", 72, 175, 3, 200, 180, 150, 190, 34, 30, 4, 18, 6, 0, 1250000},
    {"Iron Mike Malone", 70, 201, 1, 160, 250, 210, 230, 52, 49, 3, 40, 5, 1, 16777215},
    {"Sly Dexter Quill", 68, 147, 12, 255, 90, 170, 140, 20, 14, 6, 3, 2, 0, 773},
    {"Big Tuna Okafor", 78, 199, 7, 80, 240, 200, 170, 41, 33, 8, 25, 4, 2, 12345678},
    {"Kid Pepper", 64, 102, 51, 51, 51, 51, 51, 1, 0, 1, 0, 0, 0, 0},
    {"Marek The Wall", 75, 188, 20, 120, 200, 255, 180, 60, 35, 25, 10, 8, 3, 9999999},
    {"Lefty Lucano", 69, 160, 33, 190, 128, 128, 150, 15, 9, 6, 4, 1, 0, 10000000},
    {"Hammerhand Hollis", 73, 183, 5, 150, 230, 160, 200, 28, 26, 2, 21, 3, 0, 4200000},
    {"Dusty Ray Cobb", 71, 168, 44, 3, 254, 1, 102, 255, 128, 127, 60, 30, 12, 31337},
    {"Gentleman Joe Park", 67, 135, 18, 220, 110, 190, 165, 38, 30, 8, 9, 7, 1, 650000},
    {"Nico Brass", 76, 195, 9, 140, 220, 180, 185, 45, 40, 5, 30, 6, 0, 15000000},
    {"Slugger Vance", 66, 120, 27, 175, 150, 140, 150, 22, 15, 7, 8, 3, 1, 88000},
};

void put(lf::WorkingRecord& record, int index, int value) {
    record[index] = static_cast<std::uint8_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make-sample-roster FILE\n";
        return 2;
    }
    std::uint32_t noise = 0x2545F491u;
    std::vector<char> bytes;
    for (const SampleBoxer& b : boxers) {
        lf::WorkingRecord record;
        for (auto& c : record.cells) {
            noise = noise * 1664525u + 1013904223u;
            c = static_cast<std::uint8_t>(noise >> 24);
        }
        const std::string name = b.name;
        for (int i = 2; i <= 26; ++i) put(record, i, 0);
        for (std::size_t i = 0; i < name.size(); ++i) put(record, 2 + static_cast<int>(i), name[i]);
        const int pounds = b.weight - 102;
        put(record, lf::cell::height, b.height);
        put(record, lf::cell::weight, (pounds / 10) * 16 + pounds % 10);
        put(record, lf::cell::rank, b.rank);
        put(record, lf::cell::speed, b.speed);
        put(record, lf::cell::power, b.power);
        put(record, lf::cell::stamina, b.stamina);
        put(record, lf::cell::overall, b.overall);
        put(record, lf::cell::total_fights, b.total_fights);
        put(record, lf::cell::wins, b.wins);
        put(record, lf::cell::losses, b.losses);
        put(record, lf::cell::kos, b.kos);
        put(record, lf::cell::tkos, b.tkos);
        put(record, lf::cell::disqualified, b.disqualified);
        put(record, lf::cell::money_low, static_cast<int>(b.money & 0xFF));
        put(record, lf::cell::money_middle, static_cast<int>((b.money >> 8) & 0xFF));
        put(record, lf::cell::money_high, static_cast<int>((b.money >> 16) & 0xFF));
        bytes.insert(bytes.end(), record.cells.begin(), record.cells.end());
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        std::cerr << "make-sample-roster: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
