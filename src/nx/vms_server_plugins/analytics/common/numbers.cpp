/*
 * Locale-free parsing and formatting built on std::from_chars and std::to_chars. numberStart gives
 * the integral and floating parsers a common start by dropping blanks and a '+'. Each parser then
 * takes the longest number prefix and ignores the rest. Formatting writes into a fixed stack
 * buffer and copies the used part into a string.
 */
#include "numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace nx::vms_server_plugins::analytics {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

/** Drops leading blanks and a '+' (std::from_chars takes a '-' itself, but no '+'). */
std::string_view numberStart(std::string_view text)
{
    // Example: "  +12" becomes "12", while "-5" keeps its sign for from_chars.
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    text.remove_prefix(i);
    if (!text.empty() && text.front() == '+')
    {
        text.remove_prefix(1);
        // "+-5" is no number.
        if (!text.empty() && text.front() == '-')
            return {};
    }
    return text;
}

template<typename Int>
std::optional<Int> parseIntegral(std::string_view text)
{
    text = numberStart(text);
    Int value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value that does not fit the type, such as "99999999999" for an int, is result_out_of_range
    // and gives nullopt; "12abc" gives 12.
    if (error != std::errc())
        return std::nullopt;
    (void) end;
    return value;
}

template<typename Float>
std::optional<Float> parseFloating(std::string_view text)
{
    text = numberStart(text);
    // Only a digit or a '.' followed by a digit starts a number: keeps "inf" and "nan" out.
    std::size_t i = (!text.empty() && text.front() == '-') ? 1 : 0;
    // Example: "-.5" passes this check, but "." and "-x" do not.
    if (i < text.size() && text[i] == '.')
        ++i;
    if (i >= text.size() || !isDigit(text[i]))
        return std::nullopt;

    Float value{};
    // general accepts fixed and scientific forms but not hex. A value past the type's range fails
    // with result_out_of_range, and isfinite is a second guard.
    const auto [end, error] = std::from_chars(
        text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || !std::isfinite(value))
        return std::nullopt;
    (void) end;
    return value;
}

} // namespace

std::optional<int> parseInt(std::string_view text)
{
    return parseIntegral<int>(text);
}

std::optional<long long> parseInt64(std::string_view text)
{
    return parseIntegral<long long>(text);
}

std::optional<float> parseFloat(std::string_view text)
{
    return parseFloating<float>(text);
}

std::optional<double> parseDouble(std::string_view text)
{
    return parseFloating<double>(text);
}

std::string formatFixed(double value, int decimals)
{
    // Clamped to 0..40 so the buffer below is always long enough: a sign, 309 integral digits, a
    // point and 40 decimals make 351 of its 400 characters.
    if (decimals < 0)
        decimals = 0;
    if (decimals > 40)
        decimals = 40;
    // The largest double has 309 integral digits.
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(
        buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    // Example: formatFixed(12.5, 6) writes "12.500000". An error gives an empty string.
    if (error != std::errc())
        return std::string();
    return std::string(buffer.data(), end);
}

std::string toString(long long value)
{
    // A long long has at most 19 digits plus a sign.
    std::array<char, 24> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void) error; // 24 characters always hold a long long.
    return std::string(buffer.data(), end);
}

std::optional<int> floatToIntChecked(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Conversion truncates toward zero: every value strictly between these bounds fits.
    constexpr double kBelowMin = static_cast<double>(std::numeric_limits<int>::min()) - 1.0;
    constexpr double kAboveMax = static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
    // With a 32-bit int the bounds are -2147483649 and 2147483648, both exact in a double.
    // -2147483648.9 passes and truncates to the minimum, while 2147483648.0 fails.
    if (!(value > kBelowMin && value < kAboveMax))
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace nx::vms_server_plugins::analytics
