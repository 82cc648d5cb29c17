/*
 * Writes pictures with write_png, reads them back through libpng and compares size, depth, palette
 * and pixel indices with what went in. read_png owns the open file and the libpng structures,
 * while read_palette_rows makes the calls that may jump out on an error and fills the PngFile its
 * caller holds. The fixture gives each of its tests an empty folder and removes it afterwards. The
 * text grid test needs no file, since it checks render_text_grid's pixels against the font's glyph
 * bits.
 */
#include "presenters/png_export.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <filesystem>

#include "presenters/shown_image.hpp"
#include "screen/font.hpp"
#include "test_support.hpp"

namespace lf {
namespace {

// `indices` holds width * height bytes, row after row from the top. It stays empty when the file
// is not an 8-bit palette picture, so check the type and depth before the pixels.
struct PngFile {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> indices;
};

// Only trivially destructible locals here: libpng leaves by longjmp on a bad file.
bool read_palette_rows(png_structp png, png_infop info, std::FILE* file, PngFile& out) {
    // libpng's default error handler jumps back to this point with a nonzero value, so an error in
    // a later libpng call ends as false. `out` lives in the caller, so its vectors are still
    // destroyed normally after such a jump.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    out.colour_type = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0) {
        for (int i = 0; i < entries; ++i)
            out.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    }
    // The buffer below counts one byte per pixel, which other depths and colour types need not
    // fit. Returning true keeps the header fields, so a test can report the wrong type or depth
    // itself.
    if (out.bit_depth != 8 || out.colour_type != PNG_COLOR_TYPE_PALETTE) return true;
    // Widened before multiplying: the product of two png_uint_32 values could wrap at 32 bits and
    // give too small a buffer.
    out.indices.resize(std::size_t{out.width} * out.height);
    for (png_uint_32 y = 0; y < out.height; ++y) {
        png_read_row(png, out.indices.data() + std::size_t{y} * out.width, nullptr);
    }
    png_read_end(png, nullptr);
    return true;
}

// Gives nullopt both when the file cannot be opened and when libpng rejects it. The structures and
// the file are released before the result is looked at, so the error path frees them too.
std::optional<PngFile> read_png(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngFile image;
    const bool read = read_palette_rows(png, info, file, image);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (!read) return std::nullopt;
    return image;
}

class PngExport : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name in the path keeps tests of this fixture apart when they run side by
        // side. Removing the folder first clears what an aborted run left behind.
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("png_export_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
};

TEST_F(PngExport, WritesEachIndexWithTheVgaPaletteAt8Bits) {
    // Not square, and every colour present, so a swapped axis or colour shows.
    const int width = 5;
    const int height = 7;
    // Row 0 is 0 3 6 9 12 and row 1 is 1 4 7 10 13, so neighbours differ in both directions.
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            indices.push_back(static_cast<std::uint8_t>((x * 3 + y) % 16));
    }
    const auto path = dir_ / "small.png";
    ASSERT_TRUE(write_png(path, width, height, indices).ok());

    const auto image = read_png(path);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, png_uint_32{width});
    EXPECT_EQ(image->height, png_uint_32{height});
    EXPECT_EQ(image->bit_depth, 8);
    ASSERT_EQ(image->colour_type, PNG_COLOR_TYPE_PALETTE);
    const auto same = [](const Rgb& a, const Rgb& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b;
    };
    // std::equal with both end iterators also compares the lengths, so a palette with missing or
    // extra entries fails.
    EXPECT_TRUE(std::equal(image->palette.begin(), image->palette.end(), vga_palette.begin(),
                           vga_palette.end(), same));
    EXPECT_EQ(image->indices, indices);
}

TEST_F(PngExport, ReportsFailureAndLeavesNoFile) {
    // Each case breaks one condition: 3 pixels for a 2 by 2 picture, or index 16 where the palette
    // ends at 15. The widest one has all its pixels, but 2,000,000 is over libpng's default limit
    // of 1,000,000 columns.
    const struct {
        const char* what;
        std::filesystem::path file;
        int width;
        int height;
        std::vector<std::uint8_t> indices;
    } cases[] = {
        {"missing directory", "missing/out.png", 2, 1, {0, 1}},
        {"too few pixels", "out.png", 2, 2, {0, 1, 2}},
        {"no pixels", "out.png", 0, 0, {}},
        {"not a VGA colour", "out.png", 2, 1, {0, 16}},
        {"wider than libpng allows", "out.png", 2'000'000, 1, std::vector<std::uint8_t>(2'000'000)},
    };
    for (const auto& c : cases) {
        const auto written = write_png(dir_ / c.file, c.width, c.height, c.indices);
        ASSERT_FALSE(written.ok()) << c.what;
        EXPECT_NE(written.error().find((dir_ / c.file).string()), std::string::npos)
            << written.error();
        EXPECT_FALSE(std::filesystem::exists(dir_ / c.file)) << c.what;
    }
}

TEST(RenderTextGrid, PaintsGlyphPixelsInTheCellColourAndTheRestBlack) {
    Screen screen;
    screen.set_mode(DisplayMode::text);
    for (int row = 1; row <= 2; ++row)
        test::write_cells(screen, row, 1, std::string(text_columns, ' '), colour::light_grey);
    screen.put_cell(1, 1, {0xDB, colour::red});     // full block
    screen.put_cell(2, 80, {'A', colour::yellow});  // last cell
    auto pixels = render_text_grid(screen.text_screen());
    pixels.resize(640 * 32);  // the first two rows
    ASSERT_EQ(pixels.size(), std::size_t{640 * 32});

    const auto pixel = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 640 + x)]; };
    const Glyph& a = glyph_of('A');
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 640; ++x) {
            // A cell is 8 by 16 pixels, so column 80 starts at x = 79 * 8 = 632 and row 2 at y =
            // 16. A glyph row is one byte with its leftmost pixel in the top bit: x = 632 tests
            // 0x80 and x = 639 tests 0x01.
            std::uint8_t expected = colour::black;
            if (x < 8 && y < 16) expected = colour::red;
            if (x >= 632 && y >= 16 &&
                (a[static_cast<std::size_t>(y - 16)] & (0x80u >> (x - 632))) != 0) {
                expected = colour::yellow;
            }
            ASSERT_EQ(pixel(x, y), expected) << "pixel " << x << ", " << y;
        }
    }
}

TEST_F(PngExport, TextScreenBecomesA640By400Picture) {
    Screen screen;
    screen.set_mode(DisplayMode::text);
    // The last cell covers the bottom right corner, so its full block must colour the very last
    // index of the picture.
    screen.put_cell(25, 80, {0xDB, colour::white});
    const auto path = dir_ / "text_screen.png";
    ASSERT_TRUE(write_png(path, 640, 400, render_text_grid(screen.text_screen())).ok());

    const auto image = read_png(path);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 640u);
    EXPECT_EQ(image->height, 400u);
    EXPECT_EQ(image->indices.back(), colour::white);
    EXPECT_EQ(image->indices.front(), colour::black);
}

}  // namespace
}  // namespace lf
