// Writes the bundled sample roster: a dozen made-up boxers with varied sizes,
// records and money, and arbitrary bytes in the cells the editor does not read,
// so that a save can be seen to leave them alone.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "roster/boxer_spec.hpp"

namespace {

constexpr const char* program = "make-sample-roster";

// Returns the status and does not exit, so main passes it on as its own result.
int usage_error(const std::string& message) {
    std::cerr << program << ": " << message << " (see --help)\n";
    return 2;
}

// Joins the records end to end, with nothing before or between them. The noise starts from a fixed
// value, so every run gives the same bytes.
std::vector<char> sample_roster() {
    // name, height, weight, rank, speed, power, stamina, overall, total fights, wins,
    // losses, KO's, TKO's, disqualified, money
    using lf::packed_weight;
    // In each entry wins and losses add up to total fights, so keep that when changing one. Some
    // values sit at limits: 255 fills a byte, and 16777215 is the largest number three bytes can
    // hold.
    const lf::BoxerSpec boxers[] = {
        {"Rocco Thunderbelt", 72, packed_weight(175), 3, 200, 180, 150, 190, 34, 30, 4, 18, 6, 0,
         1250000},
        {"Iron Mike Malone", 70, packed_weight(201), 1, 160, 250, 210, 230, 52, 49, 3, 40, 5, 1,
         16777215},
        {"Sly Dexter Quill", 68, packed_weight(147), 12, 255, 90, 170, 140, 20, 14, 6, 3, 2, 0,
         773},
        {"Big Tuna Okafor", 78, packed_weight(199), 7, 80, 240, 200, 170, 41, 33, 8, 25, 4, 2,
         12345678},
        {"Kid Pepper", 64, packed_weight(102), 51, 51, 51, 51, 51, 1, 0, 1, 0, 0, 0, 0},
        {"Marek The Wall", 75, packed_weight(188), 20, 120, 200, 255, 180, 60, 35, 25, 10, 8, 3,
         9999999},
        {"Lefty Lucano", 69, packed_weight(160), 33, 190, 128, 128, 150, 15, 9, 6, 4, 1, 0,
         10000000},
        {"Hammerhand Hollis", 73, packed_weight(183), 5, 150, 230, 160, 200, 28, 26, 2, 21, 3, 0,
         4200000},
        {"Dusty Ray Cobb", 71, packed_weight(168), 44, 3, 254, 1, 102, 255, 128, 127, 60, 30, 12,
         31337},
        {"Gentleman Joe Park", 67, packed_weight(135), 18, 220, 110, 190, 165, 38, 30, 8, 9, 7, 1,
         650000},
        {"Nico Brass", 76, packed_weight(195), 9, 140, 220, 180, 185, 45, 40, 5, 30, 6, 0,
         15000000},
        {"Slugger Vance", 66, packed_weight(120), 27, 175, 150, 140, 150, 22, 15, 7, 8, 3, 1,
         88000},
    };
    // Carried on from one boxer to the next, so adding or moving an entry changes the background
    // of those after it.
    std::uint32_t noise = 0x2545F491u;
    std::vector<char> bytes;
    for (const lf::BoxerSpec& boxer : boxers) {
        lf::RecordBytes background{};
        for (auto& c : background) {
            // Relies on unsigned 32-bit arithmetic wrapping round, which is well defined.
            noise = noise * 1664525u + 1013904223u;
            // Takes the top byte because the low bits of such a generator repeat after short
            // cycles; the lowest byte comes round after 256 steps.
            c = static_cast<std::uint8_t>(noise >> 24);
        }
        const lf::RecordBytes record = lf::make_record(boxer, background);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Writes the made-up sample roster, a dozen boxers, to FILE: the bundled "
        "sample/BCDATA1.DAT is its output.",
        program};
    app.set_help_flag("-h,--help", "print this help and end");
    app.set_version_flag("--version", std::string(program) + " " + LF_VERSION,
                         "print the version and end");
    std::string file;
    app.add_option("FILE", file, "the roster file to write; one already there is replaced")
        ->required();
    app.footer(
        "Exit status:\n"
        "  0  written\n"
        "  1  the file could not be written\n"
        "  2  a bad argument (nothing was written)");
    // Help and version requests arrive as exceptions derived from ParseError, so their handlers
    // must come first or they would be reported as bad arguments.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion&) {
        std::cout << program << " " << LF_VERSION << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        // Gives status 2 for each bad argument, as the footer promises, where app.exit would
        // return CLI11's own codes.
        return usage_error(e.what());
    }

    const std::vector<char> bytes = sample_roster();
    // The file is opened only after parsing has succeeded, so a bad argument leaves an existing
    // one untouched. Binary mode keeps bytes that look like line ends from being translated.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one check covers both as
    // well as the flush itself.
    if (!out.flush()) {
        std::cerr << program << ": cannot write " << file << "\n";
        return 1;
    }
    return 0;
}
