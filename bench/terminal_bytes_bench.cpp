// What the terminal presenter sends: the bytes of a full frame, of one browse step,
// of one accepted field and of a refresh that changes nothing, and the CPU the
// editor uses while it waits. Runs the built editor on a pseudo-terminal as
// xterm-256color in a UTF-8 locale and prints the figures beside their targets.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/roster_files.hpp"
#include "testing/terminal_pty.hpp"

namespace {

using namespace std::chrono_literals;
using lf::test::EditorOnPty;

void report(const char* what, std::size_t bytes, const char* target) {
    std::printf("  %-44s %6zu bytes   (target: %s)\n", what, bytes, target);
}

// The share of one core the editor used over `length` of waiting, in percent.
double idle_cpu_percent(EditorOnPty& editor, std::chrono::milliseconds length, std::size_t& bytes) {
    const auto before = editor.cpu_time();
    const auto start = std::chrono::steady_clock::now();
    bytes = editor.read_for(length).size();
    const auto wall = std::chrono::steady_clock::now() - start;
    const auto used = editor.cpu_time() - before;
    return 100.0 * static_cast<double>(used.count()) /
           static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count());
}

std::vector<std::uint8_t> sample_roster() {
    lf::BoxerSpec first;
    first.name = "Ada Quickfist";
    lf::BoxerSpec second;
    second.name = "Bo Ironjaw";
    second.rank = 12;
    second.speed = 97;
    second.power = 233;
    second.stamina = 140;
    second.overall = 61;
    second.money = 52340;
    return lf::test::join({lf::test::make_record(first), lf::test::make_record(second, 0x3C),
                           lf::test::make_record(first, 0x5A)});
}

}  // namespace

int main() {
    lf::test::ScratchFolder folder;
    lf::test::write_bytes(folder.roster(), sample_roster());
    lf::test::PtyRun run;
    run.folder = folder.path();
    EditorOnPty editor(run);

    std::printf("Bytes sent to an 80 x 30 xterm-256color terminal:\n");
    const std::size_t start_up = editor.read_until_quiet(500ms).size();
    report("start-up and the first frame", start_up, "full redraw <= 6656");

    // The scheduler's count is live: start-up has used some of it already.
    const auto start_up_cpu =
        std::chrono::duration_cast<std::chrono::microseconds>(editor.cpu_time());
    std::size_t idle_bytes = 0;
    const double menu_cpu = idle_cpu_percent(editor, 3s, idle_bytes);
    report("3 s waiting at the menu", idle_bytes, "0");

    editor.type("x");  // a key the menu does not know: the menu is drawn again, unchanged
    report("a refresh with no change (menu drawn again)", editor.read_until_quiet().size(), "0");

    editor.type("n");
    report("one browse step (next boxer)", editor.read_until_quiet().size(), "<= 1024");

    editor.resize({24, 80});
    editor.read_until_quiet();
    editor.resize({30, 80});
    report("a full redraw (after a resize)", editor.read_until_quiet().size(), "<= 6656");

    // The edit pass: Rank, then Total Fights, then Wins, whose whole round is counted:
    // its typed digits, the reprint, the next hint and, after the pause, its blanking.
    editor.type("e");
    editor.read_for(1500ms);
    editor.type("7\r");
    editor.read_for(1800ms);
    editor.type("40\r");
    editor.read_for(1500ms);
    std::size_t line_idle_bytes = 0;
    const double line_cpu = idle_cpu_percent(editor, 3s, line_idle_bytes);
    editor.type("2");
    const std::size_t echo = editor.read_until_quiet(200ms).size();
    editor.type("5\r");
    const std::size_t field = echo + editor.read_for(1500ms).size();
    report("one accepted field (Wins: 25, Enter, next hint)", field, "<= 100");
    report("  of which the echo of one digit", echo, "-");

    editor.type("\x03");
    const auto status = editor.wait_exit();

    std::printf("Idle CPU (target: 0.2 %% of a core or less; start-up used %lld us):\n",
                static_cast<long long>(start_up_cpu.count()));
    std::printf("  waiting at the menu        %.3f %%\n", menu_cpu);
    std::printf("  waiting in the line input  %.3f %% (%zu bytes sent meanwhile)\n", line_cpu,
                line_idle_bytes);
    std::printf("Editor ended with status %d after Ctrl+C.\n", status.value_or(-1));
    return 0;
}
