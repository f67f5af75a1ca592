#pragma once

#include <string>
#include <string_view>

namespace nx::kit::utils {

/**
 * The text as a quoted literal: printable bytes as they are (backslash and quote escaped),
 * \t \n \r, \000 for a zero byte, and \xHH"" for every other byte.
 */
std::string toString(std::string_view text);

} // namespace nx::kit::utils
