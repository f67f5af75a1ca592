#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/common/numbers.h>

namespace nx::vms_server_plugins::analytics {
namespace {

TEST(CommonNumbers, parseIntReadsTheNumberPrefix)
{
    const struct { const char* text; std::optional<int> expected; } cases[] = {
        {"42", 42},
        {"  -7x", -7},
        {" \t\n+5", 5},
        {"12abc", 12},
        {"0x10", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {" ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c: cases)
        EXPECT_EQ(parseInt(c.text), c.expected) << '"' << c.text << '"';

    EXPECT_EQ(parseInt64("9223372036854775807"), LLONG_MAX);
    EXPECT_EQ(parseInt64("9223372036854775808"), std::nullopt);
    EXPECT_EQ(parseInt64(" -12 "), -12);
}

TEST(CommonNumbers, parseIntStaysWithinTheView)
{
    const std::string text = "12345";
    EXPECT_EQ(parseInt(std::string_view(text).substr(0, 2)), 12);
}

TEST(CommonNumbers, parseFloatReadsTheNumberPrefix)
{
    const struct { const char* text; std::optional<double> expected; } cases[] = {
        {" 12.5", 12.5},
        {"7.25abc", 7.25},
        {"+3", 3.0},
        {".5", 0.5},
        {"-.5", -0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"-2.5E-1x", -0.25},
        {"1e", 1.0},
        {"1,5", 1.0},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c: cases)
    {
        const auto asDouble = parseDouble(c.text);
        const auto asFloat = parseFloat(c.text);
        EXPECT_EQ(asDouble, c.expected) << '"' << c.text << '"';
        ASSERT_EQ(asFloat.has_value(), c.expected.has_value()) << '"' << c.text << '"';
        if (c.expected)
        {
            EXPECT_FLOAT_EQ(*asFloat, static_cast<float>(*c.expected)) << '"' << c.text << '"';
        }
    }
    // Fits a double but not a float.
    EXPECT_EQ(parseFloat("1e300"), std::nullopt);
    EXPECT_TRUE(parseDouble("1e300").has_value());
}

TEST(CommonNumbers, formatFixedWritesAsPrintfInTheCLocale)
{
    const double values[] = {0.0, 50.0, 12.5, -12.5, static_cast<double>(33.3f), 0.0000005,
        0.0000015, -0.0000001, 99.9999995, 1e20, -123456789.123456789, 2.5e-7};
    for (const double value: values)
    {
        char expected[512];
        std::snprintf(expected, sizeof(expected), "%f", value);
        EXPECT_EQ(formatFixed(value), expected) << expected;
    }
    EXPECT_EQ(formatFixed(50.0), "50.000000");
    EXPECT_EQ(formatFixed(static_cast<double>(33.3f)), "33.299999");
    EXPECT_EQ(formatFixed(2.5, 2), "2.50");
    EXPECT_EQ(formatFixed(2.5, 0), "2");
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::max()).size(), 309u + 7u);
}

TEST(CommonNumbers, toStringWritesDecimal)
{
    EXPECT_EQ(toString(0), "0");
    EXPECT_EQ(toString(-42), "-42");
    EXPECT_EQ(toString(LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(toString(LLONG_MAX), "9223372036854775807");
}

TEST(CommonNumbers, floatToIntCheckedRefusesWhatDoesNotFit)
{
    const struct { double value; std::optional<int> expected; } cases[] = {
        {1.9, 1},
        {-1.9, -1},
        {0.0, 0},
        {2147483647.0, INT_MAX},
        {2147483647.9, INT_MAX},
        {2147483648.0, std::nullopt},
        {-2147483648.0, INT_MIN},
        {-2147483648.9, INT_MIN},
        {-2147483649.0, std::nullopt},
        {1e300, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c: cases)
        EXPECT_EQ(floatToIntChecked(c.value), c.expected) << c.value;
}

} // namespace
} // namespace nx::vms_server_plugins::analytics
