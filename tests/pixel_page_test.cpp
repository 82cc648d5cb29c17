// The page's pixels: zero from the start, copied whole, and moved without a copy.

#include "screen/pixel_page.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace lf {
namespace {

TEST(PixelPage, StartsZeroCopiesWholeAndLeavesNothingBehindAMove) {
    PixelPage page(1000);
    EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](std::uint8_t p) { return p == 0; }));
    page.data()[999] = 7;
    const PixelPage copy = page;
    EXPECT_EQ(copy, page);
    EXPECT_EQ(copy[999], 7);
    const std::vector<std::uint8_t> plain = copy;
    EXPECT_EQ(copy, plain);
    const std::uint8_t* bytes = page.data();
    const PixelPage moved = std::move(page);
    EXPECT_EQ(moved.data(), bytes);
    EXPECT_EQ(page.size(), 0u);  // NOLINT(bugprone-use-after-move): a move leaves it empty
    EXPECT_EQ(moved, copy);
}

}  // namespace
}  // namespace lf
