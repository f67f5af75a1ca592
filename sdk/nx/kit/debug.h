#pragma once

// Debug output of the SDK stand-in: one line per statement on standard error,
// opened by "[" + the source file's base name without extension + "] ".
// Each line is written whole under a lock; tests may capture lines through a sink.

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace nx::kit::debug {

using LogSink = std::function<void(const std::string& line)>;

/** Replaces where lines go (null restores standard error). Returns the previous sink. */
LogSink setLogSink(LogSink sink);

/** Writes one whole line (a line break is added) to the current sink. */
void writeLine(const std::string& line);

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

/** Collects one log statement and writes it as one line when destroyed. */
class LogLine
{
public:
    explicit LogLine(std::string_view prefix);
    ~LogLine();
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    template<typename T>
    LogLine& operator<<(const T& value)
    {
        if (m_enabled)
            m_stream << value;
        return *this;
    }

private:
    bool m_enabled;
    std::ostringstream m_stream;
};

/** False while a null sink ("send nowhere") is set: lets hot paths skip formatting. */
bool isOutputEnabled();

/** Sends output nowhere (benchmarks); setLogSink restores it. */
void disableOutput();

/** Writes a non-fatal assertion report as a log line of the given prefix. */
void reportAssertion(std::string_view prefix, const char* condition, const char* file, int line);

} // namespace nx::kit::debug

/** One log line opened by this source file's base name. */
#define NX_PRINT ::nx::kit::debug::LogLine(::nx::kit::debug::fileBaseName(__FILE__))

/** One log line with an explicit prefix (shared code logging for a caller's file). */
#define NX_PRINT_PREFIX(prefix) ::nx::kit::debug::LogLine(prefix)

/** Non-fatal assertion: on failure writes a log line and evaluates to false. */
#define NX_KIT_ASSERT(condition) \
    ((condition) ? true : (::nx::kit::debug::reportAssertion( \
        ::nx::kit::debug::fileBaseName(__FILE__), #condition, __FILE__, __LINE__), false))
