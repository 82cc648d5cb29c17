#include "screen/number_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace lf {
namespace {

template <typename Number>
struct TextCase {
    Number value;
    std::string text;
};

TEST(NumberText, SinglePrecisionKeepsSevenDigits) {
    const std::vector<TextCase<float>> cases = {
        {0.0f, " 0"},
        {-0.0f, " 0"},
        {7.0f, " 7"},
        {255.0f, " 255"},
        {-3.0f, "-3"},
        {773.0f, " 773"},
        {1000000.0f, " 1000000"},
        {9999999.0f, " 9999999"},
        {10000000.0f, " 1E+07"},
        {16777215.0f, " 1.677722E+07"},
        {12345678.0f, " 1.234568E+07"},
        {-12345678.0f, "-1.234568E+07"},
        {0.5f, " .5"},
        {-0.25f, "-.25"},
        {0.05f, " .05"},
        {1.5f, " 1.5"},
        {123.456f, " 123.456"},
        // The expansion 0.100000001490116... is cut before its tail.
        {0.1f, " .1"},
        {0.0000001f, " .0000001"},
        {0.00000012f, " 1.2E-07"},
        {1e-5f, " .00001"},
        // 9999999998976: the eighth digit 9 carries into the seventh.
        {9999999000.0f, " 9.999999E+09"},
        // 99999997952: the carry runs through all seven nines.
        {1e11f, " 1E+11"},
        {99999996.0f, " 1E+08"},
        // 1e-40 is a denormal whose expansion is 9.99994610...E-41.
        {1e-40f, " 9.999946E-41"},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        {std::numeric_limits<float>::max(), " 3.402823E+38"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

TEST(NumberChars, HoldTheTextOfNumberText) {
    for (const float value :
         {0.0f, -0.0f, 255.0f, -3.0f, 9999999.0f, 16777215.0f, -12345678.0f, 0.5f, -0.25f, 0.1f,
          123.456f, 0.00000012f, -std::numeric_limits<float>::denorm_min(),
          -std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(number_chars(value).view(), number_text(value)) << value;
}

TEST(NumberText, ExactTieOnTheNextDigitRoundsUp) {
    // These values are exact, so the cut digit is a 5 followed by nothing: a
    // round-half-even formatter would keep the 6 and the 4.
    EXPECT_EQ(number_text(12345665.0f), " 1.234567E+07");
    EXPECT_EQ(number_text(12345645.0f), " 1.234565E+07");
    EXPECT_EQ(number_text(1234567890123456.5), " 1234567890123457");
}

TEST(NumberText, DoublePrecisionKeepsSixteenDigits) {
    const std::vector<TextCase<double>> cases = {
        {102.0, " 102"},
        {201.0, " 201"},
        {0.0, " 0"},
        {-0.0, " 0"},
        {-1.5, "-1.5"},
        {0.1, " .1"},
        {0.1 + 0.2, " .3"},
        {1.0 / 3.0, " .3333333333333333"},
        {2.0 / 3.0, " .6666666666666666"},
        {9999999999999998.0, " 9999999999999998"},
        {1e16, " 1D+16"},
        {123456789012345678.0, " 1.234567890123457D+17"},
        {16777215.0, " 16777215"},
        {1e-16, " .0000000000000001"},
        {1.5e-17, " 1.5D-17"},
        {1e300, " 1D+300"},
        {-1e-300, "-1D-300"},
        {std::numeric_limits<double>::denorm_min(), " 4.940656458412465D-324"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

TEST(NumberText, SixteenBitIntegers) {
    const std::vector<TextCase<std::int16_t>> cases = {
        {0, " 0"}, {70, " 70"}, {255, " 255"}, {32767, " 32767"}, {-32768, "-32768"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

// Whole numbers take a shorter way than the exact expansion; both must give the same
// text for every kind of whole number the editor prints, and around every cut.
TEST(NumberText, WholeNumbersMatchTheExactExpansion) {
    std::vector<double> singles;
    // Ratings, counts, percentages and small money.
    for (int n = 0; n <= 100000; ++n) singles.push_back(n);
    // Money up to 2^24 - 1: a stride that meets every last digit, and the values
    // around each cut where the eighth digit carries.
    for (int n = 100000; n < (1 << 24); n += 997) singles.push_back(n);
    for (int step = 100000; step < (1 << 24); step += 100000)
        for (int n = step - 60; n <= step + 60; ++n) singles.push_back(n);
    for (int n = (1 << 24) - 200; n <= (1 << 24); ++n) singles.push_back(n);
    // Larger whole singles, up to and past the limit of the shorter way.
    for (double big = 1 << 24; big < 1e17; big *= 1.37)
        singles.push_back(static_cast<double>(static_cast<float>(std::floor(big))));
    for (int power = 7; power <= 17; ++power) {
        const float tens = static_cast<float>(std::pow(10.0, power));
        for (float v : {std::nextafter(tens, 0.0f), tens, std::nextafter(tens, 1e30f)})
            singles.push_back(static_cast<double>(v));
    }
    singles.push_back(9007199254740992.0);
    singles.push_back(0x1p60);
    for (const double v : singles) {
        for (const double signed_v : {v, -v}) {
            const auto single = static_cast<float>(signed_v);
            ASSERT_EQ(number_text(single),
                      number_text_from_expansion(static_cast<double>(single), 7, 'E'))
                << signed_v;
        }
    }
    for (int n = std::numeric_limits<std::int16_t>::min();
         n <= std::numeric_limits<std::int16_t>::max(); ++n) {
        const auto value = static_cast<std::int16_t>(n);
        ASSERT_EQ(number_text(value), number_text_from_expansion(value, 7, 'E')) << n;
    }
    std::vector<double> doubles;
    // Weights, and whole doubles of every length up to and past 2^53.
    for (int n = -1000; n <= 1000; ++n) doubles.push_back(n);
    for (double big = 1000; big < 1e19; big *= 1.29) doubles.push_back(std::floor(big));
    for (double v : {9999999999999999.0, 1e16, 9007199254740991.0, 9007199254740992.0,
                     9007199254740994.0, -9007199254740991.0, -0.0})
        doubles.push_back(v);
    for (const double v : doubles)
        ASSERT_EQ(number_text(v), number_text_from_expansion(v, 16, 'D')) << v;
}

TEST(HexText, DigitsWithoutLeadingZeros) {
    const std::vector<TextCase<std::int32_t>> cases = {
        {0, "0"},         {10, "A"},
        {0x1E, "1E"},     {0x45, "45"},
        {255, "FF"},      {16777215, "FFFFFF"},
        {-1, "FFFFFFFF"}, {std::numeric_limits<std::int32_t>::min(), "80000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex_text(c.value), c.text) << c.value;
}

struct ParseCase {
    std::string_view text;
    double value;
};

TEST(ParseNumber, ReadsTheLeadingNumber) {
    const std::vector<ParseCase> cases = {
        {"99", 99},
        {"", 0},
        {" \t\n12", 12},
        {"1 2", 12},
        {"- 3", -3},
        {"+7", 7},
        {"007", 7},
        {"-1.5", -1.5},
        {".5", 0.5},
        {"12 .5", 12.5},
        {"1e2", 100},
        {"1D-2", 0.01},
        {"2.5e 1", 25},
        {"1 E2", 100},
        // Stops at the first character that cannot continue the number.
        {"4A", 4},
        {"1E", 1},
        {"2D", 2},
        {"1E+", 1},
        {"1.2.3", 1.2},
        {"1,5", 1},
        {"12!", 12},
        // No digits at all.
        {"A5", 0},
        {".", 0},
        {"-", 0},
        {"E5", 0},
        {"-&HFF", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_number(c.text), c.value) << c.text;
}

TEST(ParseNumber, HexadecimalAndOctal) {
    const std::vector<ParseCase> cases = {
        {"&HFF", 255},
        {"&hff", 255},
        {"  &H1e", 30},
        {"&O17", 15},
        {"&o17", 15},
        {"&17", 15},
        {"&18", 1},
        {"&H", 0},
        {"&", 0},
        {"&X1", 0},
        {"&HFFFFFFFF", 4294967295.0},
        // Only the low 32 bits are kept.
        {"&H100000001", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_number(c.text), c.value) << c.text;
}

TEST(ParseNumber, KeepsEighteenSignificantDigits) {
    // 10^18 + 65 would round to the double above 10^18; cut to 18 digits it is
    // 10^18 + 60, which rounds down.
    EXPECT_EQ(parse_number("1000000000000000065"), 1e18);
    // Digits beyond the 18th after the point are dropped: the cut value is the
    // tie 10^16 + 1, which rounds to 10^16, while the full value rounds up.
    EXPECT_EQ(parse_number("10000000000000001.09"), 1e16);
    // Leading zeros are not significant.
    EXPECT_EQ(parse_number("0.0000000000000000000012345678901234567899"),
              parse_number("1.23456789012345678E-21"));
    EXPECT_EQ(parse_number("123456789012345678901234"), 123456789012345678e6);
}

TEST(ParseNumber, ValuesBeyondTheDoubleRange) {
    EXPECT_EQ(parse_number("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parse_number("-1e99999999999999999999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(parse_number("1e-400"), 0.0);
    EXPECT_EQ(parse_number("1e-99999999999999999999"), 0.0);
}

TEST(ParseNumber, ReadsTheHexTextOfAWeightCellAsDecimal) {
    // The sheet decodes a weight cell this way: a packed-decimal byte reads as its
    // two digits, a letter ends the number (D and E included) and a leading letter
    // reads as 0.
    for (int cell = 0; cell < 256; ++cell) {
        const int high = cell / 16;
        const int low = cell % 16;
        const int expected = high > 9 ? 0 : low > 9 ? high : 10 * high + low;
        EXPECT_EQ(parse_number(hex_text(cell)), expected) << hex_text(cell);
    }
}

struct LineCase {
    std::string_view line;
    LineReading reading;
    float value;
};

TEST(ReadLineNumber, TakesOnlyANumberFollowedByBlanks) {
    constexpr float largest = std::numeric_limits<float>::max();
    const std::vector<LineCase> cases = {
        {"", LineReading::taken, 0},
        {"   ", LineReading::taken, 0},
        {"  12  ", LineReading::taken, 12},
        {"12\t\n", LineReading::taken, 12},
        {"1 2", LineReading::taken, 12},
        {"&HFF", LineReading::taken, 255},
        {"1e2", LineReading::taken, 100},
        {"1E", LineReading::taken, 1},
        {".", LineReading::taken, 0},
        {"-", LineReading::taken, 0},
        {"E", LineReading::taken, 0},
        {"d5", LineReading::taken, 0},
        {"0.1", LineReading::taken, 0.1f},
        {"16777217", LineReading::taken, 16777216.0f},
        {"1e-50", LineReading::taken, 0},
        {"abc", LineReading::refused, 0},
        {"4A", LineReading::refused, 0},
        {"1,5", LineReading::refused, 0},
        {"1.2.3", LineReading::refused, 0},
        {"12!", LineReading::refused, 0},
        {"12%", LineReading::refused, 0},
        {"&H1G", LineReading::refused, 0},
        {"1E39", LineReading::overflow, 0},
        {"-1E39", LineReading::overflow, 0},
        {"1e400", LineReading::overflow, 0},
        // Around the point where rounding to single precision gives infinity.
        {"3.4028235E38", LineReading::taken, largest},
        {"-3.40282356E38", LineReading::taken, -largest},
        {"3.40282357E38", LineReading::overflow, 0},
    };
    for (const auto& c : cases) {
        const LineNumber number = read_line_number(c.line);
        EXPECT_EQ(number.reading, c.reading) << '"' << c.line << '"';
        if (c.reading == LineReading::taken) {
            EXPECT_EQ(number.value, c.value) << c.line;
        }
    }
}

TEST(RoundToInteger, HalvesGoToTheEvenNeighbour) {
    const std::vector<std::pair<double, std::int16_t>> cases = {
        {2.5, 2},
        {3.5, 4},
        {0.5, 0},
        {1.5, 2},
        {-2.5, -2},
        {-3.5, -4},
        {2.4, 2},
        {2.6, 3},
        {-0.4, 0},
        {255, 255},
        {0.49999999999999994, 0},
        {40000, 32767},
        {-40000, -32768},
    };
    for (const auto& [value, rounded] : cases) EXPECT_EQ(round_to_integer(value), rounded) << value;
}

TEST(IntegerPart, IsTheFloor) {
    const std::vector<std::pair<double, double>> cases = {
        {254.5, 254}, {-0.5, -1}, {-2.5, -3}, {3, 3}, {-3, -3}, {0.99, 0},
    };
    for (const auto& [value, floor] : cases) EXPECT_EQ(integer_part(value), floor) << value;
}

}  // namespace
}  // namespace lf
