// The end of a run in a window on a real X server: the key that closes the lingering
// text screen must leave the farewell on standard output and status 0, however the
// window's teardown and the server's replies interleave. One core makes the races
// of a busy machine the rule.

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

bool have_program(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The first core this process may run on; the editor, the server and xdotool share it.
int one_core() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
    for (std::size_t core = 0; core < CPU_SETSIZE; ++core)
        if (CPU_ISSET(core, &allowed)) return static_cast<int>(core);
    return 0;
}

// Runs the editor `runs` times under a private Xvfb, each time Esc at the menu and
// then a key on the farewell; prints one line per run: its status, the size of its
// output and how many X errors it reported.
//
// A busy machine may take seconds for what takes milliseconds alone, so nothing here
// waits a fixed time for the editor. Keys go only to a window that is mapped and
// focused, and they are sent again until the editor ends: keys typed before the
// farewell shows are the menu's (x means nothing there, Esc leads to the farewell),
// and a key that comes with the Esc in one batch is never read, so the next one is.
// clang-format off
const char* const closing_runs = R"sh(
set -u
folder=$1 runs=$2 core=$3
title='Leatherfist Character Editor'
taskset -c "$core" Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    >"$folder/display" 2>"$folder/server-err" &
server=$!
trap 'kill $server 2>/dev/null' EXIT
for i in $(seq 600); do [ -s "$folder/display" ] && break; sleep 0.05; done
if [ ! -s "$folder/display" ]; then
    echo "Xvfb gave no display within 30 s: $(cat "$folder/server-err")" >&2
    exit 2
fi
export DISPLAY=":$(cat "$folder/display")"
for run in $(seq "$runs"); do
    home="$folder/run$run"
    mkdir -p "$home"
    taskset -c "$core" "$EDITOR" --window "$home" >"$home/out" 2>"$home/err" &
    editor=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "$title" 2>/dev/null | head -n 1)
    [ -n "$window" ] && timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null
    # Half a minute of tries, each a key and up to half a second for the editor to end.
    for try in $(seq 30); do
        for key in Escape x; do
            kill -0 $editor 2>/dev/null || break 2
            taskset -c "$core" xdotool key "$key"
            for wait in $(seq 10); do
                kill -0 $editor 2>/dev/null || break 3
                sleep 0.05
            done
        done
    done
    kill $editor 2>/dev/null
    wait $editor
    status=$?
    note=""
    [ -n "$window" ] || note="no mapped window within 30 s"
    echo "$status $(wc -c <"$home/out") $(grep -c 'X Error' "$home/err") $note"
done
)sh";
// clang-format on

TEST(WindowOnX, ClosingTheFarewellScreenLeavesTheFarewellAndStatusZero) {
    if (!have_program("Xvfb") || !have_program("xdotool") || !have_program("taskset"))
        GTEST_SKIP() << "needs Xvfb, xdotool and taskset (packages xvfb, xdotool, util-linux)";
    test::ScratchFolder folder;
    constexpr int runs = 16;
    const auto run = test::run_program(
        {"/bin/sh", "-c", closing_runs, "sh", folder.path().string(), std::to_string(runs),
         std::to_string(one_core())},
        {"EDITOR=" LF_EDITOR_BINARY, "SDL_AUDIODRIVER=dummy", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
         "HOME=" + folder.path().string(), "XDG_RUNTIME_DIR=" + folder.path().string(),
         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder.path() / "no-bus").string()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    int lines = 0;
    std::size_t at = 0;
    while (at < run.out.size()) {
        const std::size_t end = run.out.find('\n', at);
        const std::string line = run.out.substr(at, end - at);
        at = end == std::string::npos ? run.out.size() : end + 1;
        ++lines;
        int status = -1;
        long bytes = -1;
        int x_errors = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %ld %d", &status, &bytes, &x_errors), 3) << line;
        EXPECT_EQ(status, 0) << "run " << lines << ": " << line;
        EXPECT_GT(bytes, 0) << "run " << lines << ": " << line;
        EXPECT_EQ(x_errors, 0) << "run " << lines << ": " << line;
    }
    EXPECT_EQ(lines, runs) << run.out;
}

}  // namespace
}  // namespace lf
