#pragma once

// Camera text on its way into a host record (an attribute value, a caption, an error message):
// the host takes UTF-8 and keeps what it is given, so each piece is made valid and bounded where
// it becomes part of such a record.

#include <cstddef>
#include <string>
#include <string_view>

namespace nx::vms_server_plugins::analytics {

/** Most bytes of one piece of camera text in a host record. */
inline constexpr std::size_t kMaxHostTextBytes = 4096;

/** True when text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF). */
bool isValidUtf8(std::string_view text);

/**
 * The text as valid UTF-8, each byte that starts no well-formed sequence replaced by U+FFFD,
 * cut at a character boundary so that it holds at most maxBytes bytes. Valid text within the
 * limit comes back unchanged.
 */
std::string hostText(std::string_view text, std::size_t maxBytes = kMaxHostTextBytes);

/**
 * The text's first maxBytes bytes at most, never ending inside a UTF-8 sequence; for text that
 * is escaped byte by byte on its way to the host anyway, so only its length is at stake.
 */
std::string_view cutAtCharacter(std::string_view text, std::size_t maxBytes = kMaxHostTextBytes);

} // namespace nx::vms_server_plugins::analytics
