#pragma once

// The one set of number helpers of the library. Parsing reads like atoi/atof (leading blanks,
// an optional sign, the longest number prefix, trailing text ignored) but never throws and never
// follows the process locale: the host may have set a locale with a decimal comma.

#include <optional>
#include <string>
#include <string_view>

namespace nx::vms_server_plugins::analytics {

/** Decimal integer prefix of the text; nullopt when there is none or it does not fit. */
std::optional<int> parseInt(std::string_view text);
std::optional<long long> parseInt64(std::string_view text);

/**
 * Decimal floating-point prefix (digits, an optional '.' part, an optional exponent); nullopt
 * when there is none or it does not fit. "inf" and "nan" are not numbers here.
 */
std::optional<float> parseFloat(std::string_view text);
std::optional<double> parseDouble(std::string_view text);

/** Fixed notation with the given number of decimals and a '.', as "%f" writes in the C locale. */
std::string formatFixed(double value, int decimals = 6);

std::string toString(long long value);

/** The value truncated toward zero when it is finite and fits an int; nullopt otherwise. */
std::optional<int> floatToIntChecked(double value);

} // namespace nx::vms_server_plugins::analytics
