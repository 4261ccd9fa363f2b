#include "params/decimal_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>

namespace servoprog {
namespace {

double readBack(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    EXPECT_TRUE(in.eof() && !in.fail()) << text;
    return value;
}

TEST(ShortestText, FixedUnlessScientificIsShorter) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"},         {100, "100"},          {-3.25, "-3.25"},      {0.1, "0.1"},
        {25.5, "25.5"},       {0, "0"},              {-0.0, "-0"},          {1e-05, "1e-05"},
        {0.0001, "1e-04"}, {0.001, "0.001"},   {1e+20, "1e+20"},      {123456, "123456"},    {1.5e+300, "1.5e+300"},
        {0.3, "0.3"},         {2.0 / 3, "0.6666666666666666"},              {1e+16, "1e+16"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortestText(c.value), c.text) << c.text;
}

TEST(ShortestText, ReadsBackAsTheSameDoubleAndNoShorterTextWould) {
    std::mt19937_64 rng(19);
    std::uniform_real_distribution<double> exponent(-30, 30);
    for (int i = 0; i < 2000; ++i) {
        const double value = (i % 2 ? -1 : 1) * std::pow(10.0, exponent(rng));
        const std::string text = shortestText(value);
        EXPECT_EQ(readBack(text), value) << text;
#if defined(__cpp_lib_to_chars)
        // Where the standard library has it, the same text as std::to_chars.
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        EXPECT_EQ(text, std::string(buffer, result.ptr));
#endif
    }
}

TEST(FormatFixed, RoundsToTheGivenDecimalsWithAPoint) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {{39.2156, 1, "39.2"}, {-0.06, 1, "-0.1"}, {100, 1, "100.0"}, {-128, 0, "-128"}, {1.4280000001, 3, "1.428"}};
    for (const auto& c : cases) EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << c.value;
}

// A locale whose decimal point is a comma, as the window's user may have.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(DecimalText, PointWhateverTheProcessLocale) {
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    const std::string fixed = formatFixed(39.2156, 1);
    const std::string shortest = shortestText(0.5);
    std::locale::global(before);
    EXPECT_EQ(fixed, "39.2");
    EXPECT_EQ(shortest, "0.5");
}

}  // namespace
}  // namespace servoprog
