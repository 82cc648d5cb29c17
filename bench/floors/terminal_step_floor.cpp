// The floor of the terminal's CPU per key: a full-screen program on the same
// pseudo-terminal that does only what a key's frame needs. It reads the frames'
// changed cells from a file once (terminal_cpu_bench writes it from the editor's
// own steps), then for every key read prints the next frame's cells with their
// cursor moves and colours, and the cursor where the frame has one. Ctrl+C ends it.

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "common/write_all.hpp"
#include "terminal_floor_writing.hpp"

namespace {

struct Frame {
    std::vector<lf::bench::ChangedCell> cells;
    int cursor_row = 0;  // 0: no cursor
    int cursor_column = 0;
};

// "cells cursor_row cursor_column" and then a line "row column character fg bg" a cell.
std::vector<Frame> read_frames(const char* path) {
    std::vector<Frame> frames;
    std::FILE* in = std::fopen(path, "r");
    if (in == nullptr) return frames;
    int count = 0;
    Frame frame;
    while (std::fscanf(in, "%d %d %d", &count, &frame.cursor_row, &frame.cursor_column) == 3) {
        frame.cells.resize(static_cast<std::size_t>(count));
        for (lf::bench::ChangedCell& cell : frame.cells) {
            unsigned character = 0, foreground = 0, background = 0;
            if (std::fscanf(in, "%d %d %u %u %u", &cell.row, &cell.column, &character, &foreground,
                            &background) != 5)
                return frames;
            cell.character = character;
            cell.foreground = static_cast<std::uint8_t>(foreground);
            cell.background = static_cast<std::uint8_t>(background);
        }
        frames.push_back(frame);
    }
    std::fclose(in);
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::vector<Frame> frames = read_frames(argv[1]);
    if (frames.empty()) return 1;
    termios modes{};
    ::tcgetattr(STDIN_FILENO, &modes);
    ::cfmakeraw(&modes);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    std::vector<char> out(1 << 20);
    lf::bench::FloorTerminal terminal;
    const char clear[] = "\x1b[0m\x1b[40m\x1b[H\x1b[2J";
    if (!lf::write_all(STDOUT_FILENO, clear, sizeof clear - 1)) return 1;
    std::size_t next = 0;
    for (char key = 0; ::read(STDIN_FILENO, &key, 1) == 1 && key != '\x03';) {
        const Frame& frame = frames[next];
        next = (next + 1) % frames.size();
        char* end = lf::bench::write_changed_cells(out.data(), frame.cells, terminal);
        if (frame.cursor_row > 0)
            end = lf::bench::write_cursor(end, frame.cursor_row, frame.cursor_column, terminal);
        if (!lf::write_all(STDOUT_FILENO, out.data(), static_cast<std::size_t>(end - out.data())))
            return 1;
    }
    return 0;
}
