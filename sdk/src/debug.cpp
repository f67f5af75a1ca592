#include <nx/kit/debug.h>

#include <atomic>
#include <cstdio>
#include <locale>
#include <mutex>

namespace nx::kit::debug {

namespace {

struct State
{
    std::mutex mutex;
    LogSink sink;
    std::atomic<bool> enabled{true};
};

State& state()
{
    static State s;
    return s;
}

} // namespace

LogSink setLogSink(LogSink sink)
{
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    LogSink previous = std::move(s.sink);
    s.sink = std::move(sink);
    s.enabled = true;
    return previous;
}

void disableOutput()
{
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sink = [](const std::string&) {};
    s.enabled = false;
}

bool isOutputEnabled()
{
    return state().enabled.load(std::memory_order_relaxed);
}

void writeLine(const std::string& line)
{
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.sink)
    {
        s.sink(line);
        return;
    }
    std::string whole = line;
    whole += '\n';
    std::fwrite(whole.data(), 1, whole.size(), stderr);
    std::fflush(stderr);
}

LogLine::LogLine(std::string_view prefix): m_enabled(isOutputEnabled())
{
    if (!m_enabled)
        return;
    // Numbers in log lines must not follow the host process's locale.
    m_stream.imbue(std::locale::classic());
    m_stream << '[' << prefix << "] ";
}

LogLine::~LogLine()
{
    if (!m_enabled)
        return;
    try
    {
        writeLine(m_stream.str());
    }
    catch (...)
    {
        // Logging must never take the host down.
    }
}

void reportAssertion(std::string_view prefix, const char* condition, const char* file, int line)
{
    LogLine(prefix) << "ASSERTION FAILED: " << fileBaseName(file ? file : "") << ":" << line
        << " " << (condition ? condition : "");
}

} // namespace nx::kit::debug
