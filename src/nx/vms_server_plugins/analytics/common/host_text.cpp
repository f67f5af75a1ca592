/*
 * Checks and repairs camera text as UTF-8 by walking it one sequence at a time with
 * sequenceLength, which knows the well-formed byte ranges. isValidUtf8 only tests the text.
 * hostText copies it while replacing bad bytes and stopping at the byte limit. cutAtCharacter only
 * shortens the text and never looks at validity.
 */
#include "host_text.h"

#include <cstdint>

namespace nx::vms_server_plugins::analytics {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

/** Length of the well-formed sequence that starts text[at], or 0 when none does. */
std::size_t sequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80; //< The second byte's range narrows after some leads.
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        // E0 and F0 leads take a narrower second byte to rule out overlong forms, ED to rule out
        // surrogates, and F4 to stop at U+10FFFF. Leads 80 to C1 and F5 to FF keep length 0.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    // Checked before any byte past the lead is read, so a sequence cut short by the end of the
    // text counts as invalid instead of being read beyond.
    if (length == 0 || text.size() - at < length)
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
    {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

bool isValidUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();)
    {
        const std::size_t length = sequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string hostText(std::string_view text, std::size_t maxBytes)
{
    std::string result;
    result.reserve(text.size() < maxBytes ? text.size() : maxBytes);
    for (std::size_t at = 0; at < text.size();)
    {
        const std::size_t length = sequenceLength(text, at);
        // Each bad byte costs one byte of input and three bytes of output.
        const std::string_view piece = length ? text.substr(at, length) : kReplacement;
        // Stops before any piece that would overflow, so the output never ends inside a sequence.
        // With maxBytes 4, "ab" followed by one bad byte gives "ab", because 2 + 3 exceeds 4.
        if (result.size() + piece.size() > maxBytes)
            break;
        result += piece;
        at += length ? length : 1;
    }
    return result;
}

std::string_view cutAtCharacter(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // text[end] is in range because the text is longer than maxBytes. Example with maxBytes 3 and
    // "a" followed by a four-byte sequence: text[3] and text[2] are continuation bytes and text[1]
    // is the lead, so the result is "a".
    std::size_t end = maxBytes;
    // A sequence is at most four bytes: back off over at most three continuation bytes.
    for (int i = 0; i < 3 && end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80; ++i)
        --end;
    return text.substr(0, end);
}

} // namespace nx::vms_server_plugins::analytics
