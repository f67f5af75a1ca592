/*
 * A fixed 16-byte identifier with value comparison, a null test and a text form, plus a declared
 * generator of random ids.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace nx::sdk {

/** 16 bytes; all zero is the null id. */
class Uuid
{
public:
    static constexpr int kSize = 16;

    constexpr Uuid() = default;
    explicit constexpr Uuid(const std::array<uint8_t, kSize>& bytes): m_bytes(bytes) {}

    const std::array<uint8_t, kSize>& bytes() const { return m_bytes; }
    std::array<uint8_t, kSize>& bytes() { return m_bytes; }
    uint8_t operator[](int index) const { return m_bytes[static_cast<size_t>(index)]; }

    bool isNull() const
    {
        for (const auto b: m_bytes)
        {
            if (b != 0)
                return false;
        }
        return true;
    }

    /** Lower-case 8-4-4-4-12 form without braces. */
    std::string toString() const
    {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string text;
        text.reserve(36);
        for (int i = 0; i < kSize; ++i)
        {
            // Dashes go before bytes 4, 6, 8 and 10, so the 32 hex digits split 8-4-4-4-12 and the
            // text is 36 characters long, matching the reserve above.
            if (i == 4 || i == 6 || i == 8 || i == 10)
                text += '-';
            // The high nibble is written first, so a byte 0x3C becomes '3' and then 'c'.
            text += kHex[m_bytes[static_cast<size_t>(i)] >> 4];
            text += kHex[m_bytes[static_cast<size_t>(i)] & 0x0F];
        }
        return text;
    }

    bool operator==(const Uuid& other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const Uuid& other) const { return m_bytes != other.m_bytes; }
    // Compares bytes lexicographically starting at byte 0, which gives a strict order usable as a
    // std::map key.
    bool operator<(const Uuid& other) const { return m_bytes < other.m_bytes; }

private:
    std::array<uint8_t, kSize> m_bytes{};
};

/** A random version-4 id; safe to call from any thread. */
Uuid makeRandomUuid();

} // namespace nx::sdk
