/*
 * Checks the two decimal writers: shortestText, held to the shortest text that reads back as the
 * same double, fixed unless scientific is shorter, and formatFixed, held to printf's "%.*f"
 * rounding with a point. Tables pin known cases. Seeded random draws feed expectShortest, which
 * checks the read-back and, where available, compares with std::to_chars, or compare formatFixed
 * with snprintf. A last test puts a comma-point locale in place for the whole process and expects
 * a point from both writers.
 */
#include "params/decimal_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>

namespace servoprog {
namespace {

// Parses under the classic locale, so the process locale cannot change what is read.
double readBack(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // The read must use the whole text: "0.5x" stops before the x, leaves eof false and fails
    // here, so stray characters count as a mismatch.
    EXPECT_TRUE(in.eof() && !in.fail()) << text;
    return value;
}

// The text reads back as the value and, where the standard library has
// std::to_chars, is the text that writes.
void expectShortest(double value) {
    const std::string text = shortestText(value);
    EXPECT_EQ(readBack(text), value) << text;
#if defined(__cpp_lib_to_chars)
    // 64 chars is ample, since a shortest double such as "-2.2250738585072014e-308" is 24.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars with no format writes the shortest round-trip text and picks fixed or scientific by
    // length, ties going to fixed, which is the rule shortestText is held to.
    EXPECT_EQ(text, std::string(buffer, result.ptr));
#endif
}

// The table marks where the rule tips: "1e-04" (5 chars) beats "0.0001" (6), "0.001" ties "1e-03"
// and stays fixed, "1200000" ties "1.2e+06" and stays fixed, while "-1e+06" beats "-1000000".
TEST(ShortestText, FixedUnlessScientificIsShorter) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"},         {100, "100"},          {-3.25, "-3.25"},      {0.1, "0.1"},
        {25.5, "25.5"},       {0, "0"},              {-0.0, "-0"},          {1e-05, "1e-05"},
        {0.0001, "1e-04"}, {0.001, "0.001"},   {1e+20, "1e+20"},      {123456, "123456"},    {1.5e+300, "1.5e+300"},
        {0.3, "0.3"},         {2.0 / 3, "0.6666666666666666"},              {1e+16, "1e+16"},
        {-128, "-128"},       {1200000, "1200000"},  {-1000000, "-1e+06"},  {1e+15, "1e+15"},
        {120000000000, "1.2e+11"}, {9007199254740991, "9007199254740991"},  {9007199254740992, "9007199254740992"},
        {10.5, "10.5"},       {0.2, "0.2"},          {-1.15, "-1.15"},      {39.215686, "39.215686"},
        {0.1234567, "0.1234567"}, {0.09, "0.09"},  {2147483647.5, "2147483647.5"}, {2147483648.5, "2147483648.5"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortestText(c.value), c.text) << c.text;
}

TEST(ShortestText, ReadsBackAsTheSameDoubleAndNoShorterTextWould) {
    std::mt19937_64 rng(19);
    std::uniform_real_distribution<double> exponent(-30, 30);
    // Exponents drawn from -30 to 30 give mostly inexact powers of ten needing 16 or 17 digits;
    // the sign alternates with i, and the fixed seed repeats each run.
    for (int i = 0; i < 2000; ++i) expectShortest((i % 2 ? -1 : 1) * std::pow(10.0, exponent(rng)));
}

TEST(ShortestText, IntegersOfEveryLengthReadBackAsTheGeneralCaseWritesThem) {
    std::mt19937_64 rng(53);
    std::int64_t power = 1;  // 10^(length - 1)
    for (int length = 1; length <= 16; ++length, power *= 10) {
        // The top is capped at 2^53 so every drawn integer is exact as a double; at length 16 the
        // cap 9007199254740992 is below 10^16 - 1.
        std::uniform_int_distribution<std::int64_t> draw(power, std::min(power * 10 - 1, std::int64_t{1} << 53));
        for (int i = 0; i < 100; ++i) {
            // Trailing zeros are where the scientific form may be shorter.
            std::int64_t zeros = 1;
            for (int k = i % length; k > 0; --k) zeros *= 10;
            // Truncates to i % length trailing zeros: length 5, i = 3 gives zeros = 1000, so 45678
            // becomes 45000.
            const std::int64_t integer = draw(rng) / zeros * zeros;
            expectShortest(static_cast<double>(i % 2 ? -integer : integer));
        }
    }
}

TEST(ShortestText, FewDecimalsReadBackAsTheGeneralCaseWritesThem) {
    std::mt19937_64 rng(6);
    double scale = 1;
    for (int decimals = 1; decimals <= 7; ++decimals) {
        scale *= 10;
        // k from 1 to scale * 100000, then k / scale: with 2 decimals, k up to 10^7 gives values
        // up to 100000.00 with at most two decimals.
        std::uniform_int_distribution<std::int64_t> draw(1, static_cast<std::int64_t>(scale) * 100'000);
        for (int i = 0; i < 300; ++i) expectShortest((i % 2 ? -1 : 1) * static_cast<double>(draw(rng)) / scale);
    }
}

// Exact ties go to the even digit, as the texts show: 0.125 gives "0.12", 0.375 "0.38", 2.5 "2". A
// rounded zero keeps its sign: -0.04 gives "-0.0".
TEST(FormatFixed, RoundsToTheGivenDecimalsWithAPoint) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {{39.2156, 1, "39.2"}, {-0.06, 1, "-0.1"}, {100, 1, "100.0"}, {-128, 0, "-128"}, {1.4280000001, 3, "1.428"},
                 {-0.04, 1, "-0.0"}, {0.125, 2, "0.12"}, {0.375, 2, "0.38"}, {2.5, 0, "2"}, {0.05, 3, "0.050"},
                 {1e+15, 1, "1000000000000000.0"}, {0.0000004, 6, "0.000000"}, {0.1234567, 7, "0.1234567"}};
    for (const auto& c : cases) EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << c.value;
}

TEST(FormatFixed, AsPrintfRoundsTheDoubleItself) {
    std::mt19937_64 rng(40);
    std::uniform_real_distribution<double> exponent(-3, 12);
    for (int i = 0; i < 3000; ++i) {
        // Halves of the last place shown are where rounding is closest.
        const int decimals = i % 7;
        // When i % 3 is 0 the value is an odd count of half last-places, e.g. i = 3: decimals 3, 7
        // / 2000 = 0.0035; such halves are mostly inexact in binary, so rounding depends on the
        // double's true value.
        const double value = (i % 2 ? -1 : 1) * (i % 3 ? std::pow(10.0, exponent(rng)) : (2 * (i % 1000) + 1) / (2 * std::pow(10.0, decimals)));
        char printedText[400];
        std::snprintf(printedText, sizeof printedText, "%.*f", decimals, value);
        EXPECT_EQ(formatFixed(value, decimals), printedText) << value;
    }
}

// A locale whose decimal point is a comma, as the window's user may have.
struct CommaPoint : std::numpunct<char> {
    // The only facet change is ',' as the decimal point; everything else stays classic.
    char do_decimal_point() const override { return ','; }
};

TEST(DecimalText, PointWhateverTheProcessLocale) {
    // locale::global returns the old global locale for restoring; the new locale takes the facet
    // created with new.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    const std::string fixed = formatFixed(39.2156, 1);
    const std::string shortest = shortestText(0.5);
    // The old locale is restored before the checks, so no later test runs under the comma point.
    std::locale::global(before);
    EXPECT_EQ(fixed, "39.2");
    EXPECT_EQ(shortest, "0.5");
}

}  // namespace
}  // namespace servoprog
