// Opening the window: its least size under any scaling, its icon from the page's own
// font, and what standard error says (and does not say) when no display opens.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "presenters/window/private/scaling.hpp"
#include "presenters/window/private/window.hpp"
#include "presenters/window/private/window_icon.hpp"
#include "screen/font.hpp"
#include "window_test_support.hpp"

namespace lf {
namespace {

using test::WindowFixture;

// One window given twice, in window units and in pixels, with the least size it should get. Only
// the ratio between the two sizes matters: 900 units over 600 pixels means one and a half units
// for each pixel.
struct LeastSizeCase {
    const char* name;
    WindowSize points;
    WindowSize pixels;
    WindowSize least;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// its messages, not the raw bytes of the struct.
void PrintTo(const LeastSizeCase& c, std::ostream* out) {
    *out << c.name;
}

// The least size must hold the page in pixels and in units alike. At two pixels a unit, 320x240
// would do for the pixels, but the units keep it at 640x480. At half a pixel a unit, 640 pixels
// need 1280 units. In the uneven case 640 * 1000 / 999 is 640.64, and rounding down would lose
// part of a pixel, so 641 is expected. A pixel size of zero gives the plain page size.
const std::vector<LeastSizeCase> least_size_cases{
    {"OnePixelAUnit", {800, 600}, {800, 600}, {640, 480}},
    {"TwoPixelsAUnit", {800, 600}, {1600, 1200}, {640, 480}},
    {"HalfAPixelAUnit", {800, 600}, {400, 300}, {1280, 960}},
    {"TwoThirdsOfAPixelAUnit", {900, 600}, {600, 400}, {960, 720}},
    {"UnevenSoRoundedUp", {1000, 750}, {999, 749}, {641, 481}},
    {"PixelsNotYetKnown", {800, 600}, {0, 0}, {640, 480}},
};

class WindowLeastSize : public ::testing::TestWithParam<LeastSizeCase> {};

TEST_P(WindowLeastSize, HoldsThePageInPixelsAndInWindowUnits) {
    const LeastSizeCase& c = GetParam();
    const WindowSize least = minimum_window_size(c.points, c.pixels, {page_width, page_height});
    EXPECT_EQ(least.width, c.least.width);
    EXPECT_EQ(least.height, c.least.height);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowLeastSize, ::testing::ValuesIn(least_size_cases),
                         [](const auto& c) { return std::string(c.param.name); });

// Checks both measures, since on a scaled display a window can be large enough in one and too
// small in the other.
void expect_holds_the_page(SDL_Window* window) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_GE(width, page_width);
    EXPECT_GE(height, page_height);
    SDL_GetWindowSizeInPixels(window, &width, &height);
    EXPECT_GE(width, page_width);
    EXPECT_GE(height, page_height);
}

class WindowTooSmall : public ::testing::TestWithParam<WindowSize> {
protected:
    // As a member it sets the environment before the test body runs and restores it after the
    // presenter, a local of that body, is gone.
    WindowFixture fixture;
};

TEST_P(WindowTooSmall, NeverCutsOffThePage) {
    WindowPresenter presenter(WindowFixture::test_options(GetParam()));
    ASSERT_TRUE(presenter.open_graphics().ok());
    int least_width = 0;
    int least_height = 0;
    SDL_GetWindowMinimumSize(probe(presenter).window(), &least_width, &least_height);
    EXPECT_EQ(least_width, page_width);
    EXPECT_EQ(least_height, page_height);
    expect_holds_the_page(probe(presenter).window());

    // Shrunk later, by the user or a program, it still holds the whole page.
    SDL_SetWindowSize(probe(presenter).window(), GetParam().width, GetParam().height);
    // What the screen holds does not matter here. The pause of zero milliseconds gives the
    // presenter a turn after the resize, before the size is read again.
    const Screen screen;
    KeyQueue keys;
    presenter.pause(screen, keys, std::chrono::milliseconds(0));
    expect_holds_the_page(probe(presenter).window());
}

// Both sides far too small, both one short of the page, only the height too small, and only the
// width too small.
INSTANTIATE_TEST_SUITE_P(Window, WindowTooSmall,
                         ::testing::Values(WindowSize{320, 200}, WindowSize{639, 479},
                                           WindowSize{1200, 100}, WindowSize{100, 900}),
                         [](const auto& c) {
                             return std::to_string(c.param.width) + "x" +
                                    std::to_string(c.param.height);
                         });

TEST(WindowIcon, IsTheGlyphsOfTheBuiltInFontInVgaColours) {
    // Stays empty while the pixels match. Both loop conditions test it, so the first mismatch ends
    // the scan and is the one reported.
    std::string first_wrong;
    for (int y = 0; y < icon_height && first_wrong.empty(); ++y) {
        for (int x = 0; x < icon_width && first_wrong.empty(); ++x) {
            // Each glyph pixel covers icon_scale icon pixels both ways. With a scale of 2 and
            // glyphs 8 wide, x = 21 would fall in letter 21 / 16 = 1, column (21 / 2) % 8 = 2.
            const auto letter = static_cast<std::size_t>(x / (glyph_width * icon_scale));
            const int column = (x / icon_scale) % glyph_width;
            const std::uint8_t row =
                glyph_of(icon_glyphs[letter])[static_cast<std::size_t>(y / icon_scale)];
            // The top bit of a row byte is its leftmost pixel, so column 2 tests 0x20. A set bit
            // takes the letter's colour, a clear one the background.
            const Rgb& c =
                vga_palette[(row & (0x80 >> column)) != 0 ? icon_colours[letter] : icon_background];
            // Pixels are packed as alpha, red, green, blue from the top byte down, with alpha
            // full: red 0xAA alone gives 0xFFAA0000.
            const std::uint32_t expected =
                0xFF000000u | static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
            if (window_icon_pixels[static_cast<std::size_t>(y * icon_width + x)] != expected)
                first_wrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    EXPECT_EQ(first_wrong, "") << "first wrong icon pixel";
}

// A DISPLAY or WAYLAND_DISPLAY that names no reachable display is named on standard
// error as such, and nothing the libraries say meanwhile reaches it.
struct StaleDisplayCase {
    const char* name;
    // In these three fields an empty optional means the variable is removed, not set to an empty
    // string.
    std::optional<std::string> video_driver;
    std::optional<std::string> x11;
    std::optional<std::string> wayland;
    // When true, the scratch folder the fixture put in XDG_RUNTIME_DIR stays; when false the
    // variable is removed.
    bool runtime_dir;
    std::string reason;
};

void PrintTo(const StaleDisplayCase& c, std::ostream* out) {
    *out << c.name;
}

// With both displays named and no driver chosen, the reason names both. Once the x11 driver is
// asked for, the Wayland name is left out though it is still set.
const std::vector<StaleDisplayCase> stale_display_cases{
    {"X11", std::nullopt, ":64999", std::nullopt, true, "cannot open display :64999"},
    {"X11WithoutRuntimeDir", std::nullopt, ":64999", std::nullopt, false,
     "cannot open display :64999"},
    {"Wayland", std::nullopt, std::nullopt, "leatherfist-no-such-wayland", true,
     "cannot open Wayland display leatherfist-no-such-wayland"},
    {"Both", std::nullopt, ":64999", "leatherfist-no-such-wayland", false,
     "cannot open display :64999 nor Wayland display leatherfist-no-such-wayland"},
    {"X11DriverAskedFor", "x11", ":64999", "leatherfist-no-such-wayland", true,
     "cannot open display :64999"},
};

class WindowStaleDisplay : public ::testing::TestWithParam<StaleDisplayCase> {
protected:
    WindowFixture fixture;
};

TEST_P(WindowStaleDisplay, IsNamedAsSuchAndTheLibrariesStayQuiet) {
    const StaleDisplayCase& c = GetParam();
    // Removing matters as much as setting: the fixture has already chosen the dummy driver, and
    // DISPLAY may come from the user's session. Going through fixture.env gets the old values put
    // back afterwards.
    const auto set_or_unset = [this](const char* name, const std::optional<std::string>& value) {
        if (value) {
            fixture.env.set(name, *value);
        } else {
            fixture.env.unset(name);
        }
    };
    set_or_unset("SDL_VIDEODRIVER", c.video_driver);
    set_or_unset("DISPLAY", c.x11);
    set_or_unset("WAYLAND_DISPLAY", c.wayland);
    if (!c.runtime_dir) fixture.env.unset("XDG_RUNTIME_DIR");
    WindowPresenter presenter;
    test::CapturedStandardError captured(fixture.home.path() / "stderr");
    const auto opened = presenter.open_graphics();
    // Reading the text also puts standard error back, so the checks below run with the real one.
    const std::string said = captured.text();
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), "no display could be opened: " + c.reason);
    EXPECT_EQ(said, "");
    // A failed opening must leave nothing behind, neither a window nor a running video subsystem.
    EXPECT_EQ(probe(presenter).window(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowStaleDisplay, ::testing::ValuesIn(stale_display_cases),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace lf
