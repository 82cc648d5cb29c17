// Line input benchmark: keys typed into the numeric line input on the graphics page,
// where the edit pass reads an entry (row 7, column 17), and the CPU time of one key:
// the median over batches of a short editing cycle that leaves the line as it began.

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "cpu_clock.hpp"
#include "input/line_editing.hpp"
#include "screen/page.hpp"

namespace {

constexpr int cycles_per_batch = 200;
constexpr int batches = 300;
constexpr double goal_microseconds = 5.0;

struct Cycle {
    const char* name;
    std::vector<lf::Key> keys;
};

std::vector<Cycle> cycles() {
    using lf::character_key;
    using lf::extended_key;
    const lf::Key backspace = character_key(lf::key_backspace);
    return {
        {"digits and Backspace",
         {character_key('2'), character_key('5'), character_key('5'), backspace, backspace,
          backspace}},
        {"overwrite, insert, moves",
         {character_key('1'), character_key('9'), extended_key(lf::scan::left), character_key('0'),
          extended_key(lf::scan::home), extended_key(lf::scan::insert), character_key('7'),
          extended_key(lf::scan::end), extended_key(lf::scan::insert), extended_key(lf::scan::left),
          extended_key(lf::scan::right), backspace, backspace, backspace}},
    };
}

// Median CPU time of one key of `cycle`, in microseconds.
double median_per_key(const Cycle& cycle) {
    lf::Screen screen;
    lf::show_graphics_page(screen);
    lf::move_cursor(screen, 7, 17);
    lf::InputLine input = lf::start_line(screen);
    std::vector<double> per_key;
    per_key.reserve(batches);
    for (int b = 0; b < batches; ++b) {
        const double start = lf::bench::cpu_seconds();
        for (int c = 0; c < cycles_per_batch; ++c)
            for (const lf::Key key : cycle.keys) lf::feed_key(input, screen, key);
        const double elapsed = lf::bench::cpu_seconds() - start;
        per_key.push_back(
            elapsed / static_cast<double>(cycles_per_batch * static_cast<int>(cycle.keys.size())));
    }
    if (!input.text.empty()) std::printf("the cycle \"%s\" left text behind\n", cycle.name);
    std::nth_element(per_key.begin(), per_key.begin() + batches / 2, per_key.end());
    return per_key[batches / 2] * 1e6;
}

}  // namespace

int main() {
    std::printf(
        "Line input: CPU time per typed key at row 7, column 17 of the graphics page,\n"
        "median of %d batches of %d cycles\n",
        batches, cycles_per_batch);
    std::printf("goal: <= %.0f us per key\n\n", goal_microseconds);
    bool met = true;
    for (const Cycle& cycle : cycles()) {
        const double us = median_per_key(cycle);
        std::printf("  %-28s %2zu keys a cycle  %8.3f us per key\n", cycle.name, cycle.keys.size(),
                    us);
        met = met && us <= goal_microseconds;
    }
    std::printf("\nkey goal %s\n", met ? "met" : "NOT met");
    return 0;
}
