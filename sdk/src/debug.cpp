#include <nx/kit/debug.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace nx::kit::debug {

namespace {

/** A batch writes early once it holds this much, so it stays small. */
constexpr size_t kMaxBatchBytes = 64 * 1024;

struct State
{
    std::mutex mutex; //< Held only to reach the sink and write.
    LogSink sink;
    std::atomic<bool> enabled{true};
};

State& state()
{
    static State s;
    return s;
}

/** This thread's open batch: its lines, each ended by a line break (made on the first line). */
thread_local bool t_batchOpen = false;
thread_local std::string* t_batchLines = nullptr;

/** One write to standard error, or one sink call per line; lines are ended by line breaks. */
void writeLines(const std::string& lines)
{
    if (lines.empty())
        return;
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.sink)
    {
        std::fwrite(lines.data(), 1, lines.size(), stderr);
        std::fflush(stderr);
        return;
    }
    size_t begin = 0;
    while (begin < lines.size())
    {
        const size_t end = lines.find('\n', begin);
        s.sink(lines.substr(begin, end - begin));
        begin = end + 1;
    }
}

/** Takes one safe line (no control characters), without its line break. */
void emitLine(std::string&& line)
{
    if (t_batchOpen)
    {
        if (!t_batchLines)
            t_batchLines = new std::string();
        *t_batchLines += line;
        *t_batchLines += '\n';
        if (t_batchLines->size() >= kMaxBatchBytes)
        {
            writeLines(*t_batchLines);
            t_batchLines->clear();
        }
        return;
    }
    line += '\n'; //< Made outside the lock.
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.sink)
    {
        line.pop_back();
        s.sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void appendEscaped(std::string& out, char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    switch (byte)
    {
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
    }
    const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
    out.append(escaped, sizeof(escaped));
}

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

/**
 * Bytes of the UTF-8 line break (U+0085, U+2028, U+2029) at text[i], else 0: readers that split
 * on Unicode line breaks would start a line there.
 */
size_t unicodeLineBreakBytes(std::string_view text, size_t i)
{
    const auto at = [&text](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0; };
    if (at(i) == 0xC2 && at(i + 1) == 0x85)
        return 2;
    if (at(i) == 0xE2 && at(i + 1) == 0x80 && (at(i + 2) == 0xA8 || at(i + 2) == 0xA9))
        return 3;
    return 0;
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

void appendSafeText(std::string& out, std::string_view text, size_t maxBytes)
{
    const size_t wholeSize = text.size();
    if (text.size() > maxBytes)
    {
        size_t cut = maxBytes;
        // Back up to the start of a UTF-8 sequence (at most three continuation bytes).
        for (int i = 0; i < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++i)
            --cut;
        text = text.substr(0, cut);
    }
    size_t begin = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const size_t bytes = isControl(text[i]) ? 1 : unicodeLineBreakBytes(text, i);
        if (bytes == 0)
            continue;
        out.append(text.data() + begin, i - begin);
        for (size_t k = 0; k < bytes; ++k)
            appendEscaped(out, text[i + k]);
        i += bytes - 1;
        begin = i + 1;
    }
    out.append(text.data() + begin, text.size() - begin);
    if (text.size() < wholeSize)
    {
        char number[24];
        const auto result = std::to_chars(number, number + sizeof(number), wholeSize);
        out += "...(cut, ";
        out.append(number, result.ptr);
        out += " bytes)";
    }
}

void writeLine(const std::string& line)
{
    try
    {
        std::string safe;
        safe.reserve(line.size() + 1);
        appendSafeText(safe, line, line.size());
        emitLine(std::move(safe));
    }
    catch (...)
    {
        // Logging must never take the host down.
    }
}

LogLine::LogLine(std::string_view prefix): m_enabled(isOutputEnabled())
{
    if (!m_enabled)
        return;
    try
    {
        m_text.reserve(256);
        m_text += '[';
        appendSafeText(m_text, prefix);
        m_text += "] ";
    }
    catch (...)
    {
        m_enabled = false;
    }
}

LogLine::~LogLine()
{
    if (!m_enabled)
        return;
    try
    {
        emitLine(std::move(m_text));
    }
    catch (...)
    {
        // Logging must never take the host down.
    }
}

void LogLine::appendFloat(double value) noexcept
{
    // "%g" of the C locale, as a default stream writes it.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    appendRaw(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

void LogLine::appendText(std::string_view text) noexcept
{
    try
    {
        appendSafeText(m_text, text);
    }
    catch (...)
    {
        m_enabled = false; //< Out of memory: the line is dropped rather than the caller's work.
    }
}

void LogLine::appendRaw(std::string_view text) noexcept
{
    try
    {
        m_text.append(text);
    }
    catch (...)
    {
        m_enabled = false;
    }
}

LineBatch::LineBatch(): m_owner(!t_batchOpen)
{
    t_batchOpen = true;
}

LineBatch::~LineBatch()
{
    if (!m_owner)
        return;
    t_batchOpen = false;
    std::string* lines = t_batchLines;
    t_batchLines = nullptr;
    if (!lines)
        return;
    try
    {
        writeLines(*lines);
    }
    catch (...)
    {
        // Logging must never take the host down.
    }
    delete lines;
}

void reportAssertion(std::string_view prefix, const char* condition, const char* file, int line)
{
    NX_PRINT_PREFIX(prefix) << "ASSERTION FAILED: " << fileBaseName(file ? file : "") << ":" << line
        << " " << (condition ? condition : "");
}

} // namespace nx::kit::debug
