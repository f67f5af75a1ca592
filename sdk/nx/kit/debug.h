#pragma once

// Debug output of the SDK stand-in: one line per statement on standard error,
// opened by "[" + the source file's base name without extension + "] ".
// Each line is written whole; tests may capture lines through a sink.
//
// Every text piece of a line may come from a camera or the host, so each is made safe as it is
// added: control characters and the Unicode line breaks are escaped, so no text can start a line
// of its own, and a piece longer than kMaxTextPieceBytes is cut with a marker.

#include <charconv>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace nx::kit::debug {

using LogSink = std::function<void(const std::string& line)>;

/** Longest text piece a log line takes whole; well above our own longest texts (manifests). */
inline constexpr size_t kMaxTextPieceBytes = 16 * 1024;

/** Replaces where lines go (null restores standard error). Returns the previous sink. */
LogSink setLogSink(LogSink sink);

/** Writes one whole line (its control characters escaped, a line break added) to the current sink. */
void writeLine(const std::string& line);

/**
 * Appends text to out with "\n", "\r", "\t" and "\xHH" for the other control characters and each
 * byte of the line breaks U+0085, U+2028, U+2029; a text longer than maxBytes is cut there (never
 * inside a UTF-8 sequence) and marked "...(cut, N bytes)" with its whole length.
 */
void appendSafeText(std::string& out, std::string_view text, size_t maxBytes = kMaxTextPieceBytes);

/** "path/to/device_agent.cpp" -> "device_agent". */
constexpr std::string_view fileBaseName(std::string_view path)
{
    const auto slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    const auto dot = path.find('.');
    if (dot != std::string_view::npos)
        path = path.substr(0, dot);
    return path;
}

/** False while a null sink ("send nowhere") is set: lets hot paths skip formatting. */
bool isOutputEnabled();

/** Sends output nowhere (benchmarks); setLogSink restores it. */
void disableOutput();

/**
 * Collects one log statement and writes it as one line when destroyed. Numbers are written as
 * a default std::ostream would in the C locale (integers in decimal, floating point as "%g"),
 * bool as 1 or 0.
 */
class LogLine
{
public:
    explicit LogLine(std::string_view prefix);
    ~LogLine();
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    LogLine& operator<<(std::string_view text)
    {
        if (m_enabled)
            appendText(text);
        return *this;
    }

    LogLine& operator<<(const std::string& text) { return *this << std::string_view(text); }

    LogLine& operator<<(const char* text)
    {
        // A null text writes nothing (a stream would stop writing altogether).
        return text ? *this << std::string_view(text) : *this;
    }

    LogLine& operator<<(char c) { return *this << std::string_view(&c, 1); }
    LogLine& operator<<(signed char c) { return *this << static_cast<char>(c); }
    LogLine& operator<<(unsigned char c) { return *this << static_cast<char>(c); }
    LogLine& operator<<(bool value) { return *this << (value ? '1' : '0'); }

    template<typename T>
    std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, LogLine&> operator<<(T value)
    {
        if (m_enabled)
        {
            if constexpr (std::is_enum_v<T>)
                appendInteger(static_cast<std::underlying_type_t<T>>(value));
            else
                appendInteger(value);
        }
        return *this;
    }

    LogLine& operator<<(double value)
    {
        if (m_enabled)
            appendFloat(value);
        return *this;
    }

    LogLine& operator<<(float value) { return *this << static_cast<double>(value); }
    LogLine& operator<<(long double value) { return *this << static_cast<double>(value); }

private:
    template<typename T>
    void appendInteger(T value) noexcept
    {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
        appendRaw(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
    }

    void appendFloat(double value) noexcept;
    void appendText(std::string_view text) noexcept;
    void appendRaw(std::string_view text) noexcept;

private:
    bool m_enabled;
    std::string m_text;
};

/**
 * While one lives on a thread, that thread's log lines are kept and written together when it
 * ends (or when they grow large): a packet's lines reach the output at once, for one lock.
 * Nested batches join the outer one.
 */
class LineBatch
{
public:
    LineBatch();
    ~LineBatch();
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;

private:
    bool m_owner;
};

/** Writes a non-fatal assertion report as a log line of the given prefix. */
void reportAssertion(std::string_view prefix, const char* condition, const char* file, int line);

/** Lets a whole log statement be one expression whose value is dropped. */
struct Discard
{
    void operator&(const LogLine&) const {}
};

} // namespace nx::kit::debug

// While output goes nowhere, a statement evaluates none of its operands.

/** One log line opened by this source file's base name. */
#define NX_PRINT NX_PRINT_PREFIX(::nx::kit::debug::fileBaseName(__FILE__))

/** One log line with an explicit prefix (shared code logging for a caller's file). */
#define NX_PRINT_PREFIX(prefix) \
    !::nx::kit::debug::isOutputEnabled() \
        ? static_cast<void>(0) \
        : ::nx::kit::debug::Discard() & ::nx::kit::debug::LogLine(prefix)

/** Non-fatal assertion: on failure writes a log line and evaluates to false. */
#define NX_KIT_ASSERT(condition) \
    ((condition) ? true : (::nx::kit::debug::reportAssertion( \
        ::nx::kit::debug::fileBaseName(__FILE__), #condition, __FILE__, __LINE__), false))
