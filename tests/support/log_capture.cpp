/*
 * Collects every debug line the library writes while a LogCapture lives. It installs a sink that
 * appends to a mutex-guarded store it shares with the capture, and on destruction it puts the
 * previous sink back. Readers copy or filter the store under the same mutex, so a test can query
 * the lines while other threads still log.
 */
#include "support/log_capture.h"

#include <mutex>

namespace nx::vms_server_plugins::analytics::test {

struct LogCapture::Store
{
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

// Runs text through the library's own escaping and cutting, so a test can build an expected line
// from a raw camera reply.
std::string loggedText(std::string_view text)
{
    std::string result;
    nx::kit::debug::appendSafeText(result, text);
    return result;
}

LogCapture::LogCapture(): m_store(std::make_shared<Store>())
{
    // The sink shares the store, so a line written while the capture ends cannot dangle.
    std::shared_ptr<Store> store = m_store;
    m_previous = nx::kit::debug::setLogSink(
        [store](const std::string& line)
        {
            std::lock_guard<std::mutex> lock(store->mutex);
            store->lines.push_back(line);
        });
}

LogCapture::~LogCapture()
{
    nx::kit::debug::setLogSink(std::move(m_previous));
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(m_store->mutex);
    return m_store->lines;
}

std::vector<std::string> LogCapture::linesWith(std::string_view text) const
{
    std::lock_guard<std::mutex> lock(m_store->mutex);
    std::vector<std::string> result;
    for (const auto& line: m_store->lines)
    {
        if (line.find(text) != std::string::npos)
            result.push_back(line);
    }
    return result;
}

size_t LogCapture::count(std::string_view text) const
{
    return linesWith(text).size();
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(m_store->mutex);
    m_store->lines.clear();
}

} // namespace nx::vms_server_plugins::analytics::test
