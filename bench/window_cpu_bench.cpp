// The window's cost in CPU: the built editor runs with --window under a private Xvfb
// and gets its keys through XTest (xdotool), once per way SDL can draw the window.
// Prints the idle CPU at the menu and in the line input, the CPU per key, the time to
// the first frame on screen and the peak memory, each beside its goal.

#include <poll.h>
#include <sys/mman.h>

#include <map>

#include "bench_process.hpp"

namespace {

using namespace std::chrono_literals;
using lf::bench::Child;
using lf::bench::Clock;
using lf::bench::EnvSetting;
using lf::bench::Launch;

constexpr const char* window_title = "Leatherfist Character Editor";
// Over the default 5 s of waiting, 0.2 percent of a core is 10 ms of CPU. Only the line input is
// held to this; the menu's idle figure is printed without a goal.
constexpr double idle_goal_percent = 0.2;
constexpr double key_goal_ms = 1.0;

// With the defaults each renderer gets three short runs and one long one, and the long one sends 3
// x 40 = 120 browse keys, a single e and another 120 typing keys.
struct Options {
    int sessions = 1;  // long runs per renderer: idle and key figures
    int launches = 3;  // further short runs per renderer: first frame only
    double idle_seconds = 5;
    int keys_per_batch = 40;
    int batches = 3;
};

Options parse_options(int argc, char** argv) {
    Options options;
    // Arguments are taken as name and value pairs, hence the step of two. Counts are read as a
    // double and cut to an int, so 41.9 becomes 41; text that is no number reads as 0 and ends at
    // the option's lower bound.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const double value = std::strtod(argv[i + 1], nullptr);
        if (name == "--sessions") {
            // At least one session must run, because summarise() takes medians over the sessions
            // and copies the last one.
            options.sessions = std::max(1, static_cast<int>(value));
        } else if (name == "--launches") {
            // Zero is allowed here, since every long session adds a first frame time of its own.
            options.launches = std::max(0, static_cast<int>(value));
        } else if (name == "--idle-seconds") {
            options.idle_seconds = std::max(0.5, value);
        } else if (name == "--keys") {
            // Two is the least that works: run_session() builds keys / 2 pairs of digit and
            // BackSpace, and with one key the typing list would be empty and the CPU per key a
            // division by zero.
            options.keys_per_batch = std::max(2, static_cast<int>(value));
        } else if (name == "--batches") {
            options.batches = std::max(1, static_cast<int>(value));
        } else {
            lf::bench::fail("unknown option " + name);
        }
    }
    return options;
}

// A private X server on a display number it finds free itself; its screen is also a
// file (-fbdir), so the benchmark can see when the editor's first frame arrives.
class PrivateDisplay {
public:
    PrivateDisplay() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) lf::bench::fail("pipe");
        Launch launch{{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                       "-nolisten", "tcp", "-fbdir", fb_folder_.path().string(), "-wr"}};
        // The pipe is close-on-exec, so the write end has to be named for the server to inherit
        // it.
        launch.kept_fds = {fds[1]};
        // Once the server runs, the parent closes its own write end. If it stayed open, a server
        // that died early would not show as end of file, and the read below would sit out its full
        // deadline.
        server_.emplace(launch);
        ::close(fds[1]);
        // Appended, not concatenated: GCC 12 warns falsely about the latter at -O3.
        name_ = ":";
        name_ += std::to_string(read_display_number(fds[0]));
        ::close(fds[0]);
        map_screen();
    }
    // The destructor body ends the server before any member goes, so the scratch folder with the
    // screen file is still there while the server shuts down.
    ~PrivateDisplay() {
        if (screen_ != nullptr) ::munmap(screen_, screen_size_);
        if (server_) server_->stop(SIGTERM);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    const std::string& name() const { return name_; }

    // The root is white and the editor's text is coloured: any pixel that is not
    // grey means the editor has drawn its page.
    bool shows_colour() const {
        // The mapping is shared with the server, so each call sees the screen as it is now. It
        // stops at the first coloured pixel; a screen without colour costs a full scan of 1280 x
        // 1024 pixels.
        for (std::size_t y = 0; y < height_; ++y) {
            const auto* row =
                static_cast<const std::uint8_t*>(screen_) + pixels_at_ + y * bytes_per_line_;
            // A pixel is four bytes, of which the first three are compared and the fourth is
            // ignored: 255, 255, 255 is grey and passes, 200, 40, 40 returns true. Rows advance by
            // bytes_per_line_, which may be more than width_ * 4.
            for (std::size_t x = 0; x < width_; ++x) {
                const std::uint8_t* pixel = row + x * 4;
                if (pixel[0] != pixel[1] || pixel[1] != pixel[2]) return true;
            }
        }
        return false;
    }

private:
    int read_display_number(int fd) {
        std::string text;
        const auto deadline = Clock::now() + 15s;
        // The number may arrive in pieces, so text is gathered until the newline; "9" followed by
        // "9\n" gives 99, and stoi stops at the newline.
        while (text.find('\n') == std::string::npos) {
            if (Clock::now() >= deadline) lf::bench::fail("Xvfb did not start");
            pollfd ready{fd, POLLIN, 0};
            // The short timeout brings the loop back to its deadline check. An interrupted poll
            // returns -1 and is simply tried again.
            if (::poll(&ready, 1, 100) <= 0) continue;
            char buffer[32];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) lf::bench::fail("Xvfb ended before naming its display");
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return std::stoi(text);
    }

    // XWD headers are written most significant byte first, whatever the host's order: 00 00 05 00
    // gives 5 * 256 = 1280. The casts come before the shifts so that a high top byte does not run
    // into the sign bit of an int.
    static std::uint32_t big_endian_word(const std::uint8_t* at) {
        return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
               static_cast<std::uint32_t>(at[2]) << 8 | at[3];
    }

    // The file is an XWD image: a header, a colour table, then the pixels.
    void map_screen() {
        const auto path = fb_folder_.path() / "Xvfb_screen0";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) lf::bench::fail("no Xvfb screen file");
        // The size is kept for the bounds check below and for munmap in the destructor.
        screen_size_ = static_cast<std::size_t>(std::filesystem::file_size(path));
        // MAP_SHARED is what lets later drawing by the server show up here. The mapping stays
        // valid after the descriptor is closed.
        screen_ = ::mmap(nullptr, screen_size_, PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        if (screen_ == MAP_FAILED) lf::bench::fail("cannot map the Xvfb screen");
        const auto* header = static_cast<const std::uint8_t*>(screen_);
        const auto word = [&](int index) { return big_endian_word(header + 4 * index); };
        width_ = word(4);
        height_ = word(5);
        bytes_per_line_ = word(12);
        // Word 0 is the header's own length and word 19 the number of colour entries, 12 bytes
        // each. A header of 160 bytes with 256 colours would put the pixels at 160 + 3072 = 3232.
        pixels_at_ = word(0) + word(19) * 12;
        // shows_colour() steps four bytes per pixel and does no bounds checks of its own, so both
        // conditions must hold before it is called.
        if (word(11) != 32 || pixels_at_ + height_ * bytes_per_line_ > screen_size_)
            lf::bench::fail("unexpected Xvfb screen layout");
    }

    // Declared before server_ and so destroyed after it: the folder must outlast the process that
    // writes into it.
    lf::bench::ScratchFolder fb_folder_;
    std::optional<Child> server_;
    std::string name_;
    void* screen_ = nullptr;
    std::size_t screen_size_ = 0;
    std::size_t width_ = 0;
    std::size_t height_ = 0;
    std::size_t bytes_per_line_ = 0;
    std::size_t pixels_at_ = 0;
};

// Takes the arguments by value to put the program name in front, which makes arguments[1] the
// subcommand named in the message. A failed call ends the benchmark, because keys that were not
// sent would make the editor look cheap.
void xdotool(const PrivateDisplay& display, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    const auto run =
        lf::bench::run_and_capture(Launch{arguments, {}, {{"DISPLAY", display.name()}}});
    if (!run.exit.clean()) lf::bench::fail("xdotool " + arguments[1] + " failed");
}

// Types the keys through XTest into the focused window, 20 ms apart, so that each
// key is a frame of its own.
void type_keys(const PrivateDisplay& display, const std::vector<std::string>& keys) {
    // All keys go to one xdotool process, so a batch of 40 takes roughly 0.8 s and process starts
    // do not fall between keys.
    std::vector<std::string> arguments = {"key", "--clearmodifiers", "--delay", "20"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    xdotool(display, arguments);
}

// One way of drawing, given as settings laid over the common environment; an empty list leaves the
// choice to SDL.
struct Renderer {
    const char* label;
    std::vector<EnvSetting> env;
};

std::vector<EnvSetting> renderer_environment(const PrivateDisplay& display,
                                             const Renderer& renderer) {
    // The SDL and Wayland names are listed without a value so that settings in the caller's shell
    // do not decide which renderer is measured.
    std::vector<EnvSetting> env = {{"DISPLAY", display.name()},
                                   {"WAYLAND_DISPLAY", std::nullopt},
                                   {"SDL_VIDEODRIVER", std::nullopt},
                                   {"SDL_RENDER_DRIVER", std::nullopt},
                                   {"SDL_FRAMEBUFFER_ACCELERATION", std::nullopt}};
    for (const EnvSetting& setting : renderer.env) {
        // The earlier entry is removed first, so a name occurs once: SDL_RENDER_DRIVER=software
        // replaces the entry without a value instead of standing beside it.
        std::erase_if(env, [&](const EnvSetting& s) { return s.name == setting.name; });
        env.push_back(setting);
    }
    return env;
}

// Everything one long run yields. The two vectors hold one figure per batch, not per key, and the
// thread and driver fields are read at the end of the run.
struct SessionFigures {
    double first_frame_ms = 0;
    double menu_idle_percent = 0;
    double line_idle_percent = 0;
    std::vector<double> browse_ms_per_key;
    std::vector<double> typing_ms_per_key;
    long peak_rss_kib = 0;
    int threads = 0;
    int llvmpipe_threads = 0;
    bool gl_driver_mapped = false;
};

Launch editor_launch(const PrivateDisplay& display, const Renderer& renderer,
                     const std::filesystem::path& folder) {
    return Launch{{LF_EDITOR_BINARY, "--window"}, folder, renderer_environment(display, renderer)};
}

// Milliseconds from the start until the page is on the screen.
double wait_first_frame(const PrivateDisplay& display, Child& editor) {
    const auto deadline = editor.started() + 20s;
    while (!display.shows_colour()) {
        if (Clock::now() >= deadline) lf::bench::fail("the editor showed no page in 20 s");
        // A wait of zero only asks whether the process has ended, so a crash at startup is
        // reported at once instead of after 20 s.
        if (editor.wait_for(0ms)) lf::bench::fail("the editor ended before showing its page");
        std::this_thread::sleep_for(500us);
    }
    return 1000 * lf::bench::seconds_of(Clock::now() - editor.started());
}

// The editor's CPU over `length` of waiting, in percent of one core.
double idle_percent(const Child& editor, double length_seconds) {
    const auto cpu_before = editor.cpu_time();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(length_seconds));
    // The elapsed time is measured rather than assumed, because a sleep can overrun: 10 ms of CPU
    // in 5.0 s is 0.2 percent.
    const double wall = lf::bench::seconds_of(Clock::now() - start);
    return 100 * lf::bench::seconds_of(editor.cpu_time() - cpu_before) / wall;
}

// The editor's CPU per key, in milliseconds, for typing `keys` and drawing the result.
double cpu_per_key_ms(const PrivateDisplay& display, const Child& editor,
                      const std::vector<std::string>& keys) {
    // Only the editor's own CPU is counted, not that of xdotool or the X server. For 40 keys, 30
    // ms of CPU gives 0.75 ms per key; whatever the editor uses between keys and in the closing
    // pause is part of it.
    const auto cpu_before = editor.cpu_time();
    type_keys(display, keys);
    // The last frames may still be on their way.
    std::this_thread::sleep_for(250ms);
    return 1000 * lf::bench::seconds_of(editor.cpu_time() - cpu_before) /
           static_cast<double>(keys.size());
}

void stop_editor(Child& editor) {
    const auto& exit = editor.stop(SIGTERM);
    if (!WIFEXITED(exit.status))
        std::printf("  (the editor did not end on SIGTERM and was killed)\n");
}

// The order matters: idling and browsing are measured at the menu, then e opens the line input for
// the other two figures, and process details are read last, while the editor is still alive.
SessionFigures run_session(const Options& options, const PrivateDisplay& display,
                           const Renderer& renderer, const std::filesystem::path& folder) {
    SessionFigures figures;
    Child editor(editor_launch(display, renderer, folder));
    figures.first_frame_ms = wait_first_frame(display, editor);

    // --sync makes xdotool wait until the window exists, and the anchors demand the whole title,
    // not a part of it.
    const auto found = lf::bench::run_and_capture(
        Launch{{"xdotool", "search", "--sync", "--name", std::string("^") + window_title + "$"},
               {},
               {{"DISPLAY", display.name()}}});
    // Only the first match is used. Without a newline, find gives npos and substr keeps the whole
    // output, so an empty result still reaches the check below.
    const std::string window = found.output.substr(0, found.output.find('\n'));
    if (window.empty()) lf::bench::fail("no window named " + std::string(window_title));
    // Without a window manager XTest's keys go to the focus, so it is set explicitly.
    xdotool(display, {"windowfocus", window});
    std::this_thread::sleep_for(300ms);

    figures.menu_idle_percent = idle_percent(editor, options.idle_seconds);
    const std::vector<std::string> browse(static_cast<std::size_t>(options.keys_per_batch), "n");
    for (int b = 0; b < options.batches; ++b)
        figures.browse_ms_per_key.push_back(cpu_per_key_ms(display, editor, browse));

    // The first field's hint stays about a second before the line input waits.
    type_keys(display, {"e"});
    std::this_thread::sleep_for(1500ms);
    figures.line_idle_percent = idle_percent(editor, options.idle_seconds);
    std::vector<std::string> typing;
    // Each digit is taken back at once, so the line does not grow however many batches run. The
    // digits cycle 1 to 9: k = 8 gives 9 and k = 9 gives 1 again; 40 keys make 20 pairs.
    for (int k = 0; k < options.keys_per_batch / 2; ++k) {
        typing.push_back(std::to_string(1 + k % 9));
        typing.push_back("BackSpace");
    }
    for (int b = 0; b < options.batches; ++b)
        figures.typing_ms_per_key.push_back(cpu_per_key_ms(display, editor, typing));

    if (editor.wait_for(0ms)) lf::bench::fail("the editor ended during the session");
    // Read after all the batches, so the peak covers the menu as well as the line input.
    figures.peak_rss_kib = editor.peak_rss_kib();
    for (const std::string& name : editor.thread_names()) {
        ++figures.threads;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (name.rfind("llvmpipe", 0) == 0) ++figures.llvmpipe_threads;
    }
    // Looks for Mesa's driver libraries in the process, which shows whether GL was loaded even
    // where SDL was told to draw in software.
    figures.gl_driver_mapped = editor.maps("_dri.so") || editor.maps("libgallium");
    stop_editor(editor);
    return figures;
}

double first_frame_of_short_run(const PrivateDisplay& display, const Renderer& renderer,
                                const std::filesystem::path& folder) {
    Child editor(editor_launch(display, renderer, folder));
    const double ms = wait_first_frame(display, editor);
    stop_editor(editor);
    // The screen must be white again before the next run looks at it.
    const auto deadline = Clock::now() + 5s;
    while (display.shows_colour() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
    return ms;
}

// What SDL itself reports for a window drawn this way, from a small SDL program.
void probe(const PrivateDisplay& display, const char* label, const Renderer& renderer) {
    const auto run = lf::bench::run_and_capture(
        Launch{{LF_RENDERER_PROBE_BINARY}, {}, renderer_environment(display, renderer)});
    std::map<std::string, std::string> fields;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        // The split is at the first space only, so a value may contain spaces itself: "gl_renderer
        // a b" is stored as "a b".
        const auto space = line.find(' ');
        if (space != std::string::npos) fields[line.substr(0, space)] = line.substr(space + 1);
    }
    std::printf("  %-52s SDL renderer \"%s\"", label, fields["sdl_renderer"].c_str());
    // Asked with count, because operator[] would add an empty entry and a missing context would
    // look like one without a name.
    if (fields.count("gl_renderer") != 0) {
        std::printf(", GL \"%s\", accelerated %s", fields["gl_renderer"].c_str(),
                    fields["glx_accelerated"].c_str());
    } else {
        std::printf(", no GL context");
    }
    std::printf("\n");
}

struct Spread {
    double median;
    double low;
    double high;
};

// The values must not be empty, as both iterators are dereferenced; the lower bounds on sessions
// and batches see to that. 0.7, 0.9 and 0.8 give a median of 0.8 between 0.7 and 0.9.
Spread spread_of(const std::vector<double>& values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return Spread{lf::bench::median(values), *low, *high};
}

struct Summary {
    double first_frame_ms;
    double menu_idle_percent;
    double line_idle_percent;
    Spread browse_ms_per_key;
    Spread typing_ms_per_key;
    double peak_rss_kib;
    // Thread counts and the driver flag are printed from this last session, not as medians.
    SessionFigures last;
};

// first_frames is a copy that already holds the short runs' times; three of those and one session
// make four values. Batches of all sessions are pooled, so two sessions of three batches give a
// spread over six.
Summary summarise(const std::vector<SessionFigures>& sessions, std::vector<double> first_frames) {
    std::vector<double> menu, line, browse, typing, rss;
    for (const SessionFigures& s : sessions) {
        first_frames.push_back(s.first_frame_ms);
        menu.push_back(s.menu_idle_percent);
        line.push_back(s.line_idle_percent);
        browse.insert(browse.end(), s.browse_ms_per_key.begin(), s.browse_ms_per_key.end());
        typing.insert(typing.end(), s.typing_ms_per_key.begin(), s.typing_ms_per_key.end());
        rss.push_back(static_cast<double>(s.peak_rss_kib));
    }
    using lf::bench::median;
    return Summary{median(first_frames), median(menu), median(line),   spread_of(browse),
                   spread_of(typing),    median(rss),  sessions.back()};
}

const char* verdict(double value, double goal) {
    return value <= goal ? "within goal" : "OVER GOAL";
}

void print_key_figure(const char* what, const Spread& s) {
    std::printf(
        "  %-34s %8.3f ms            (goal <= %.0f ms: %s, ratio to goal %.1f; batches "
        "%.3f .. %.3f)\n",
        what, s.median, key_goal_ms, verdict(s.median, key_goal_ms), s.median / key_goal_ms, s.low,
        s.high);
}

void run(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    lf::bench::ScratchFolder folder;
    // Browsing must not reach the end of the roster, where N and E change nothing.
    const auto browse_keys = static_cast<std::size_t>(options.batches * options.keys_per_batch);
    // The defaults ask for 120 + 12 = 132 boxers. One session's keys are enough to count, since
    // every session starts a new editor.
    lf::bench::write_long_roster(LF_SAMPLE_BINARY, folder.roster(), browse_keys + 12);
    const PrivateDisplay display;

    const std::vector<Renderer> renderers = {
        {"default (SDL picks opengl)", {}},
        {"SDL_RENDER_DRIVER=software", {{"SDL_RENDER_DRIVER", "software"}}},
        {"software, SDL_FRAMEBUFFER_ACCELERATION=0",
         {{"SDL_RENDER_DRIVER", "software"}, {"SDL_FRAMEBUFFER_ACCELERATION", "0"}}},
    };

    std::printf(
        "Window editor under a private Xvfb %s (1280x1024x24), sample boxers repeated, keys "
        "through XTest (xdotool)\n",
        display.name().c_str());
    std::printf("What SDL reports for each way of drawing (a probe program, same environment):\n");
    for (const Renderer& renderer : renderers) probe(display, renderer.label, renderer);
    probe(display, "SDL_RENDERER_DRIVER=software (not an SDL hint)",
          {"", {{"SDL_RENDERER_DRIVER", "software"}}});

    std::vector<Summary> summaries;
    for (const Renderer& renderer : renderers) {
        std::printf("Measuring: %s ...\n", renderer.label);
        // The short runs come first, and their times join those of the long sessions in one
        // median.
        std::vector<double> first_frames;
        for (int l = 0; l < options.launches; ++l)
            first_frames.push_back(first_frame_of_short_run(display, renderer, folder.path()));
        std::vector<SessionFigures> sessions;
        for (int s = 0; s < options.sessions; ++s)
            sessions.push_back(run_session(options, display, renderer, folder.path()));
        summaries.push_back(summarise(sessions, first_frames));
    }

    std::printf(
        "\nMedians (%d session(s) of %.1f s idle each, %d batches of %d keys per session, "
        "first frame over %d runs):\n",
        options.sessions, options.idle_seconds, options.batches, options.keys_per_batch,
        options.sessions + options.launches);
    for (std::size_t r = 0; r < renderers.size(); ++r) {
        // Summaries were added in the order of renderers, so one index serves both.
        const Summary& s = summaries[r];
        std::printf("%s\n", renderers[r].label);
        std::printf("  idle CPU at the menu               %8.3f %% of a core   (goal: none)\n",
                    s.menu_idle_percent);
        std::printf(
            "  idle CPU in the line input         %8.3f %% of a core   (goal <= %.1f %%: "
            "%s)\n",
            s.line_idle_percent, idle_goal_percent,
            verdict(s.line_idle_percent, idle_goal_percent));
        print_key_figure("CPU per browse key (n)", s.browse_ms_per_key);
        print_key_figure("CPU per typed key (digit, BS)", s.typing_ms_per_key);
        std::printf("  time to the first frame on screen  %8.1f ms            (goal: none)\n",
                    s.first_frame_ms);
        std::printf("  peak RSS (VmHWM)                   %8.0f KiB           (goal: none)\n",
                    s.peak_rss_kib);
        std::printf("  threads %d, of which llvmpipe workers %d; a GL driver %s mapped\n",
                    s.last.threads, s.last.llvmpipe_threads,
                    s.last.gl_driver_mapped ? "is" : "is not");
    }
}

}  // namespace

int main(int argc, char** argv) {
    return lf::bench::run_main([&] { run(argc, argv); });
}
