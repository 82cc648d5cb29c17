// How the window is drawn: the choice between the window surface and SDL's renderer,
// the debug line that names it, and frames that stay exact when only rows or the
// cursor mark change, whichever way they are drawn.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "presenters/shown_image.hpp"
#include "presenters/window/private/renderer_choice.hpp"
#include "presenters/window/private/window.hpp"
#include "window_test_support.hpp"

namespace lf {
namespace {

using namespace std::chrono_literals;
using test::patterned_page;
using test::rgb_of;
using test::WindowFixture;

// The last string names llvmpipe only deep inside it, after the name of the layer on top, so
// comparing the start of the string would not be enough.
TEST(RendererChoice, KnowsMesasSoftwareRasterisersByTheirGlRendererString) {
    for (const char* software :
         {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer",
          "zink (Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE)))"})
        EXPECT_TRUE(is_software_rasteriser(software)) << software;
    // One of these strings mentions LLVM although it names a card, so that word alone must not
    // count as a sign of software drawing.
    for (const char* card : {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)",
                             "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)",
                             "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", "V3D 4.2"})
        EXPECT_FALSE(is_software_rasteriser(card)) << card;
}

// Both of SDL's GL renderers lead to the same decision, and the reason must quote the GL string so
// that a reader can see what was recognised.
TEST(RendererChoice, ASoftwareRasteriserBehindSdlsGlRendererMeansTheWindowSurface) {
    const std::string llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
    for (const char* gl_renderer : {"opengl", "opengles2"}) {
        const RendererChoice choice = choose_for_renderer(gl_renderer, llvmpipe);
        EXPECT_EQ(choice.drawing, Drawing::window_surface) << gl_renderer;
        EXPECT_NE(choice.reason.find(llvmpipe), std::string::npos) << choice.reason;
    }
}

TEST(RendererChoice, AGraphicsCardKeepsSdlsGlRenderer) {
    const RendererChoice choice =
        choose_for_renderer("opengl", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
    EXPECT_EQ(choice.drawing, Drawing::sdl_renderer);
    EXPECT_NE(choice.reason.find("Mesa Intel(R) UHD Graphics 620"), std::string::npos);
    // GL that would not name itself is no reason to leave SDL's choice.
    EXPECT_EQ(choose_for_renderer("opengl", std::nullopt).drawing, Drawing::sdl_renderer);
}

// No GL string exists here, so the renderer's name alone decides.
TEST(RendererChoice, WhereSdlHasOnlyItsSoftwareRendererTheWindowSurfaceDoesItsWork) {
    EXPECT_EQ(choose_for_renderer("software", std::nullopt).drawing, Drawing::window_surface);
}

// Even "software" keeps SDL's renderer when the user asked for it, unlike the test above, where
// SDL itself came to that name. The reason repeats the setting word for word.
TEST(RendererChoice, TheUsersSdlRenderDriverWinsWithOrWithoutAGraphicsDevice) {
    for (const bool device : {false, true}) {
        for (const char* requested : {"opengl", "software"}) {
            const auto choice = choose_without_renderer(requested, device);
            ASSERT_TRUE(choice) << requested;
            EXPECT_EQ(choice->drawing, Drawing::sdl_renderer) << requested;
            EXPECT_EQ(choice->reason, std::string("SDL_RENDER_DRIVER=") + requested);
        }
    }
}

// A value from choose_without_renderer means the matter is settled before a renderer has to be
// made; none, as in the next test, leaves it open.
TEST(RendererChoice, WithoutAGraphicsDeviceGlIsNeverAsked) {
    const auto choice = choose_without_renderer(std::nullopt, false);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->drawing, Drawing::window_surface);
}

TEST(RendererChoice, WithAGraphicsDeviceSdlsOwnRendererIsAsked) {
    EXPECT_FALSE(choose_without_renderer(std::nullopt, true));
    // An empty setting is no setting.
    EXPECT_FALSE(choose_without_renderer("", true));
}

// What a read end of a pipe holds now, without waiting for more.
std::string drain(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string out;
    char buffer[256];
    // The read gives -1 once the pipe is empty, which ends the loop. Both tests still hold the
    // write end open when they call this, so a blocking read would never see the end of the data
    // and would hang.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

// One setting of SDL_RENDER_DRIVER and the start of the debug line it must lead to.
struct DebugCase {
    const char* name;
    const char* render_driver;  // SDL_RENDER_DRIVER, or none
    // Compared as a prefix: the default case stops at the opening bracket and leaves the reason
    // free, while the other gives its line down to the newline.
    const char* line;
};

class WindowDebugLine : public ::testing::TestWithParam<DebugCase> {
protected:
    // A member outlives the presenter, which is local to the test body, so the test environment is
    // still there while the presenter closes.
    WindowFixture fixture;
};

TEST_P(WindowDebugLine, NamesTheRendererAndWhyWhenAskedFor) {
    // The settings are made before the presenter exists, so they are in place whether it reads
    // them when built or when opened.
    if (GetParam().render_driver != nullptr)
        fixture.env.set("SDL_RENDER_DRIVER", GetParam().render_driver);
    fixture.env.set("LEATHERFIST_DEBUG", "1");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    WindowOptions options = WindowFixture::test_options();
    options.debug_fd = ends[1];
    WindowPresenter presenter(options);
    ASSERT_TRUE(presenter.open_graphics().ok());
    // The drain does not wait, so the line must have been written by the time open_graphics
    // returns.
    const std::string written = drain(ends[0]);
    ::close(ends[0]);
    ::close(ends[1]);
    // rfind from position 0 can match only at the very start, which makes this a test for a
    // prefix. The comparison after it is exact, so a second line or stray bytes fail too.
    EXPECT_EQ(written.rfind(GetParam().line, 0), 0u) << written;
    EXPECT_EQ(written,
              "leatherfist-editor: window renderer: " + probe(presenter).renderer_report() + "\n");
}

// SDL's dummy driver has no GL: SDL would pick its software renderer.
INSTANTIATE_TEST_SUITE_P(
    Window, WindowDebugLine,
    ::testing::Values(DebugCase{"ByDefault", nullptr,
                                "leatherfist-editor: window renderer: software onto the window "
                                "surface ("},
                      DebugCase{"AsTheUserAsked", "software",
                                "leatherfist-editor: window renderer: software "
                                "(SDL_RENDER_DRIVER=software)\n"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// An empty LEATHERFIST_DEBUG counts as not asked for. The report itself must still exist, since
// only the writing depends on the setting.
TEST(WindowDebugLineUnasked, IsNotWritten) {
    WindowFixture fixture;
    fixture.env.set("LEATHERFIST_DEBUG", "");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    WindowOptions options = WindowFixture::test_options();
    options.debug_fd = ends[1];
    WindowPresenter presenter(options);
    ASSERT_TRUE(presenter.open_graphics().ok());
    EXPECT_EQ(drain(ends[0]), "");
    EXPECT_FALSE(probe(presenter).renderer_report().empty());
    ::close(ends[0]);
    ::close(ends[1]);
}

// The frame `indices` (640 x height) must give, enlarged by the largest whole factor,
// centred on black, with the mark over it when there is one.
CapturedFrame expected_frame(WindowSize window, const std::vector<std::uint8_t>& indices,
                             int height, std::optional<Mark> mark = std::nullopt) {
    // For a window of 1310 by 1010 and a height of 480 both quotients are 2, so the page becomes
    // 1280 by 960, with left (1310 - 1280) / 2 = 15 and top (1010 - 960) / 2 = 25.
    const int scale = std::max(1, std::min(window.width / page_width, window.height / height));
    const int left = (window.width - page_width * scale) / 2;
    const int top = (window.height - height * scale) / 2;
    // The frame starts out as zeros, which stay as the black border wherever the loops below do
    // not write.
    CapturedFrame frame{
        window.width, window.height,
        std::vector<std::uint32_t>(static_cast<std::size_t>(window.width * window.height), 0)};
    for (int y = 0; y < height * scale; ++y) {
        for (int x = 0; x < page_width * scale; ++x) {
            // Whole-number division gives every page pixel a square block: at scale 2 the columns
            // 14 and 15 both read page pixel 7.
            const int px = x / scale;
            const int py = y / scale;
            // The mark is tested in page pixels, so it is enlarged together with the page. Its
            // right and bottom limits are exclusive.
            const bool marked = mark && px >= mark->x && px < mark->x + mark->width &&
                                py >= mark->y && py < mark->y + mark->height;
            frame.pixels[static_cast<std::size_t>((top + y) * window.width + left + x)] = rgb_of(
                marked ? mark->colour : indices[static_cast<std::size_t>(py * page_width + px)]);
        }
    }
    return frame;
}

// Compares whole frames, borders included. A failed assertion here leaves only this helper, and
// the calling test goes on.
void expect_frame(const WindowPresenter& presenter, const CapturedFrame& expected) {
    ASSERT_TRUE(probe(presenter).last_frame());
    const CapturedFrame& frame = *probe(presenter).last_frame();
    ASSERT_EQ(frame.width, expected.width);
    ASSERT_EQ(frame.height, expected.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (frame.at(x, y) != expected.at(x, y)) {
                // Stops at the first difference, since one misplaced row would otherwise bury the
                // log under hundreds of messages.
                ADD_FAILURE() << "first wrong pixel at (" << x << ", " << y << "): " << std::hex
                              << frame.at(x, y) << " instead of " << expected.at(x, y);
                return;
            }
}

// One way of drawing at one window size; each test of the suite runs once for each of these.
struct DrawingCase {
    const char* name;
    const char* render_driver;  // SDL_RENDER_DRIVER, or none for the editor's own choice
    // Checked in SetUp, so a case cannot pass by quietly drawing the other way.
    const char* report_start;
    WindowSize window;
};

// googletest finds this through the namespace of DrawingCase, so it has to stay beside the type;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const DrawingCase& drawing, std::ostream* out) {
    *out << drawing.name;
}

// Drives a presenter on a clock that moves only when told to.
class WindowDrawing : public ::testing::TestWithParam<DrawingCase> {
protected:
    // The presenter is made here and not in its declaration because the environment has to be set
    // first.
    void SetUp() override {
        if (GetParam().render_driver != nullptr)
            fixture.env.set("SDL_RENDER_DRIVER", GetParam().render_driver);
        WindowOptions options = WindowFixture::test_options(GetParam().window);
        // The lambda reads the member at each call, so a test moves the presenter's time by adding
        // to now.
        options.clock = [this] { return now; };
        presenter.emplace(options);
        ASSERT_TRUE(presenter->open_graphics().ok());
        ASSERT_EQ(probe(*presenter).renderer_report().rfind(GetParam().report_start, 0), 0u)
            << probe(*presenter).renderer_report();
    }

    // Shows the screen as it stands: a pause that is over at once.
    void present(const Screen& screen) {
        // A new, empty queue each time, so no key is carried over from one frame to the next.
        KeyQueue keys;
        presenter->pause(screen, keys, 0ms);
    }

    // Built from the screen alone, never from an earlier frame, so anything left over from one
    // shows as a difference. The mark is not worked out here: the test must say where it belongs.
    CapturedFrame expected(const Screen& screen, std::optional<Mark> mark = std::nullopt) const {
        return expected_frame(GetParam().window, shown_image(screen).pixels, shown_height(screen),
                              mark);
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // presenter goes while the clock's now and the environment still exist.
    WindowFixture fixture;
    // Starts an hour past the clock's epoch, so a time point that was never set lies well in the
    // past.
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + 1h;
    std::optional<WindowPresenter> presenter;
};

// The overwrite mark: the two bottom pixel rows of the cell.
Mark underline(int row, int column, std::uint8_t colour) {
    // Rows and columns count from 1. For row 5, column 10, with cells of 8 by 16 pixels, the mark
    // starts at x = 72, y = 5 * 16 - 2 = 78 and covers pixel rows 78 and 79.
    return Mark{(column - 1) * glyph_width, row * glyph_height - 2, glyph_width, 2, colour};
}

// The first frame shows the full page; the later ones differ from it in a few places far apart.
// The red area ends in the bottom right corner of the page, so a limit that is one short would
// show.
TEST_P(WindowDrawing, AfterAChangeToSomeRowsTheFrameIsExact) {
    Screen screen = patterned_page();
    present(screen);
    test::write_cells(screen, 7, 20, "Rocky Ramirez", colour::light_cyan);
    screen.fill_pixels(600, 470, 639, 479, colour::red);
    present(screen);
    expect_frame(*presenter, expected(screen));
    // A row written with what it already shows changes nothing.
    test::write_cells(screen, 7, 20, "Rocky", colour::light_cyan);
    // The limits are inclusive: this fills exactly the first cell, 8 by 16 pixels. It gives the
    // frame one real change beside the row that was rewritten with the same text.
    screen.fill_pixels(0, 0, 7, 15, colour::yellow);
    present(screen);
    expect_frame(*presenter, expected(screen));
}

// The screen stays the same throughout and only the clock moves. One step of 530 ms must hide the
// mark and bring back the pixels beneath it, and a second step must show it again.
TEST_P(WindowDrawing, WhenTheMarkBlinksTheFrameIsExact) {
    Screen screen = patterned_page();
    screen.set_colour(colour::yellow);
    screen.set_input_cursor(InputCursor{5, 10, InputMode::overwrite});
    present(screen);
    expect_frame(*presenter, expected(screen, underline(5, 10, colour::yellow)));
    now += 530ms;
    present(screen);
    expect_frame(*presenter, expected(screen));
    now += 530ms;
    present(screen);
    expect_frame(*presenter, expected(screen, underline(5, 10, colour::yellow)));
}

// The clock stands still here, so the mark is never in its hidden half and each difference comes
// from the screen or the cursor.
TEST_P(WindowDrawing, TheMarkFollowsTypingAndLeavesThePageAsItWas) {
    Screen screen = patterned_page();
    screen.set_colour(colour::white);
    screen.set_input_cursor(InputCursor{12, 30, InputMode::overwrite});
    present(screen);
    // A digit typed: its cell changes and the mark moves on.
    test::write_cells(screen, 12, 30, "7", colour::white);
    // Column 30 must now show the 7 with no trace of the old underline, while the mark appears one
    // cell further on in the same row.
    screen.set_input_cursor(InputCursor{12, 31, InputMode::overwrite});
    present(screen);
    expect_frame(*presenter, expected(screen, underline(12, 31, colour::white)));
    // The next field: only the mark moves, now as a block in another colour.
    screen.set_colour(colour::light_green);
    screen.set_input_cursor(InputCursor{14, 3, InputMode::insert});
    present(screen);
    // In insert mode the mark is the lower half of the cell: for row 14, column 3 it starts at x =
    // 16, y = 14 * 16 - 8 = 216 and is 8 pixels high.
    expect_frame(*presenter, expected(screen, Mark{2 * glyph_width, 14 * glyph_height - 8,
                                                   glyph_width, 8, colour::light_green}));
    // Without a cursor no mark may remain, and the rows it passed over must look like the page
    // again.
    screen.set_input_cursor(std::nullopt);
    present(screen);
    expect_frame(*presenter, expected(screen));
}

// The cursor does not change between the first two frames, so a redraw that looked only at cursor
// moves would paint the new cell over the mark.
TEST_P(WindowDrawing, TheMarkStaysOverItsCellWhenTheCellChangesBeneathIt) {
    Screen screen = patterned_page();
    screen.set_colour(colour::light_red);
    screen.set_input_cursor(InputCursor{20, 40, InputMode::overwrite});
    present(screen);
    // A delete: the cell under the mark changes, the mark stays.
    screen.put_cell(20, 40, TextCell{0xDB, colour::blue});
    present(screen);
    expect_frame(*presenter, expected(screen, underline(20, 40, colour::light_red)));
    // Another cell of the row changes as the mark leaves the row.
    screen.put_cell(20, 2, TextCell{0xDB, colour::green});
    // Row 20 has two things to put right in one frame, the new cell in column 2 and the vanished
    // mark in column 40, while row 22 gains the mark.
    screen.set_input_cursor(InputCursor{22, 40, InputMode::overwrite});
    present(screen);
    expect_frame(*presenter, expected(screen, underline(22, 40, colour::light_red)));
}

// The expected height is taken from the screen after the change of mode, so the text image is
// centred by its own height and a page pixel left outside it fails the comparison.
TEST_P(WindowDrawing, TheTextScreenAfterThePageIsExactToTheLastBlackPixel) {
    Screen screen = patterned_page();
    present(screen);
    screen.set_mode(DisplayMode::text);
    test::write_cells(screen, 25, 1, "Saved.", colour::light_grey);
    present(screen);
    expect_frame(*presenter, expected(screen));
}

TEST_P(WindowDrawing, AnExposedWindowIsDrawnExactlyAgain) {
    Screen screen = patterned_page();
    screen.set_input_cursor(InputCursor{30, 80, InputMode::insert});
    present(screen);
    // Cleared first, so the fields not set below are zero. The event carries the presenter's own
    // window ID, as a real one would.
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(probe(*presenter).window());
    // SDL_PushEvent gives 1 only when the event was queued; 0 means a filter dropped it, and then
    // the test would prove nothing.
    ASSERT_EQ(SDL_PushEvent(&exposed), 1);
    present(screen);
    // The cursor is in the last cell of the page, so the block lies in the bottom right corner, at
    // x = 632, y = 472. No colour was set in this test, so the mark is expected in the one the
    // screen already has.
    expect_frame(*presenter, expected(screen, Mark{79 * glyph_width, page_height - 8, glyph_width,
                                                   8, screen.colour()}));
}

// The sizes give scale 1 with no border, scale 2 with borders of 15 and 25 pixels, and scale 3
// with borders of 1 and 3. The names become part of the test names, where googletest allows only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Window, WindowDrawing,
    ::testing::Values(
        DrawingCase{"WindowSurface", nullptr, "software onto the window surface", {640, 480}},
        DrawingCase{"WindowSurfaceEnlarged",
                    nullptr,
                    "software onto the window surface",
                    {1280 + 30, 960 + 50}},
        DrawingCase{"WindowSurfaceEnlargedThrice",
                    nullptr,
                    "software onto the window surface",
                    {1920 + 2, 1440 + 6}},
        DrawingCase{"SdlRenderer", "software", "software (SDL_RENDER_DRIVER", {640, 480}},
        DrawingCase{"SdlRendererEnlarged",
                    "software",
                    "software (SDL_RENDER_DRIVER",
                    {1280 + 30, 960 + 50}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace lf
