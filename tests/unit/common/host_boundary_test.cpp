// The boundary's failure line: the entry named as "<owner>::<name>" or "<name>", the exception's
// text when it has one, and the entry's fallback as the answer.

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/common/host_boundary.h>

#include "support/log_capture.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

TEST(HostBoundary, FailureLineNamesTheEntry)
{
    struct Case
    {
        const char* owner;
        bool knownType; //< A std::exception with a text, else an int.
        const char* line;
    };
    const Case cases[] = {
        {"Rule", true, "[entry] Rule::operation failed: broken"},
        {"Rule", false, "[entry] Rule::operation failed"},
        {nullptr, true, "[entry] operation failed: broken"},
        {nullptr, false, "[entry] operation failed"},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.line);
        LogCapture log;
        const int answer = hostBoundary({"entry", "operation", nullptr, c.owner},
            [&]() -> int
            {
                if (c.knownType)
                    throw std::runtime_error("broken");
                throw 7;
            },
            -1);
        EXPECT_EQ(answer, -1);
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
    }
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
