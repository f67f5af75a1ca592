/*
 * Turns a byte string into a double-quoted C-style literal. Backslash, quote, tab, newline,
 * carriage return and NUL get named escapes, printable ASCII passes through, and every other byte
 * becomes a two-digit uppercase hex escape.
 */
#include <nx/kit/utils.h>

namespace nx::kit::utils {

std::string toString(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    // Room is reserved for the two quotes only; each escape makes the string grow past this.
    result.reserve(text.size() + 2);
    result += '"';
    for (const char c: text)
    {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte)
        {
            case '\\': result += "\\\\"; continue;
            case '"': result += "\\\""; continue;
            case '\t': result += "\\t"; continue;
            case '\n': result += "\\n"; continue;
            case '\r': result += "\\r"; continue;
            case 0: result += "\\000"; continue;
            default: break;
        }
        if (byte >= 32 && byte <= 126)
        {
            result += c;
        }
        else
        {
            // The closing quotes keep a following hex digit from joining the escape.
            result += "\\x";
            // Example: the bytes a, 0x01, b give "a\x01""b", since kHex[0x01 >> 4] is '0' and
            // kHex[0x01 & 0x0F] is '1'.
            result += kHex[byte >> 4];
            result += kHex[byte & 0x0F];
            result += "\"\"";
        }
    }
    result += '"';
    return result;
}

} // namespace nx::kit::utils
