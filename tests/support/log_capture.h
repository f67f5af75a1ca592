#pragma once

// Captures the library's debug lines for assertions while it lives:
//
//     LogCapture log;
//     http_post(...);
//     EXPECT_EQ(log.count("http_post fail, error:"), 2u);
//
// The previous sink is restored when the capture ends. Lines are stored as written
// ("[utils] 374status :401"), without the line break; loggedText(reply) gives a camera text as
// a line shows it (control characters escaped, cut past the length limit).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nx/kit/debug.h>

namespace nx::vms_server_plugins::analytics::test {

/** The text as a log line holds it. */
std::string loggedText(std::string_view text);

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    /** Lines that contain text. */
    std::vector<std::string> linesWith(std::string_view text) const;
    /** Number of lines that contain text. */
    size_t count(std::string_view text) const;
    bool contains(std::string_view text) const { return count(text) > 0; }
    void clear();

private:
    struct Store;
    std::shared_ptr<Store> m_store;
    nx::kit::debug::LogSink m_previous;
};

} // namespace nx::vms_server_plugins::analytics::test
