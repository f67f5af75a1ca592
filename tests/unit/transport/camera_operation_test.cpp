#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/common/camera_operation.h>
#include <nx/vms_server_plugins/analytics/common/camera_transport.h>

#include "support/hostile_camera.h"
#include "support/log_capture.h"

namespace nx::vms_server_plugins::analytics {
namespace {

using test::HostileAnswer;
using test::HostileCamera;
using test::HostileRequest;
using test::LogCapture;

constexpr char kPath[] = "/cgi-bin/param.cgi?action=get&type=perimeterParam&cameraID=1";

/** Answers request i as pattern[i] says ('o' a reply, 'x' a close without one), then never. */
HostileCamera::Script byPattern(std::string pattern)
{
    return [pattern](const HostileRequest&, size_t index)
        {
            return index < pattern.size() && pattern[index] == 'o'
                ? HostileCamera::reply(200, "a=1\n")
                : HostileAnswer{}; //< Closed without a byte: at once, and no answer.
        };
}

int call(const HostileCamera& camera)
{
    std::string reply;
    return http_post(camera.host(), camera.port(), "admin", "admin123", kPath, reply, 1);
}

std::string skippedLine(const char* operation, const HostileCamera& camera, int skipped)
{
    return std::string("[camera_operation] ") + operation + ": camera " + camera.host() + ":"
        + std::to_string(camera.port()) + " failed twice (no answer, no answer); calls skipped: "
        + std::to_string(skipped);
}

// Steps: '[' opens a CameraOperation (named "settings" when outermost, "probe" inside), ']'
// closes the latest, 'A' and 'B' call those cameras. B always answers; A as its pattern says.
// The budget is per camera, per outermost operation, and counts failed calls in a row or not.
TEST(TransportOperation, BudgetPerCameraAndOperation)
{
    struct Case
    {
        const char* steps;
        const char* patternA;
        size_t requestsA;
        size_t requestsB;
        std::vector<int> skippedA; //< One log line per operation that skipped calls to A.
    };
    const Case cases[] = {
        {"[AAAA]", "", 2, 0, {2}},
        {"AAAA", "", 4, 0, {}}, //< Outside any operation: no bound.
        {"[AAA][AAA]", "", 4, 0, {1, 1}}, //< A new operation starts afresh.
        {"[A[AA]A]", "", 2, 0, {2}}, //< An inner scope joins the outer one.
        {"[ABAA]", "", 2, 1, {1}}, //< Another camera's answer is no answer of A's.
        {"[AABB]", "", 2, 2, {}}, //< Another camera is still called.
        {"[AAAAA]", "xoxx", 3, 0, {2}}, //< An answer between failures does not wipe them.
        {"[AAAAAA]", "oxoxo", 4, 0, {2}},
        {"[AAAA]", "oooo", 4, 0, {}},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(std::string(c.steps) + " " + c.patternA);
        LogCapture log;
        HostileCamera cameraA(byPattern(c.patternA));
        HostileCamera cameraB(byPattern("oooo"));
        std::vector<std::unique_ptr<CameraOperation>> scopes;
        for (const char* step = c.steps; *step; ++step)
        {
            switch (*step)
            {
                case '[':
                    scopes.push_back(std::make_unique<CameraOperation>(scopes.empty() ? "settings" : "probe"));
                    break;
                case ']': scopes.pop_back(); break;
                case 'A': call(cameraA); break;
                case 'B': EXPECT_EQ(call(cameraB), 0); break;
            }
        }
        EXPECT_EQ(cameraA.requests().size(), c.requestsA);
        EXPECT_EQ(cameraB.requests().size(), c.requestsB);
        std::vector<std::string> expected;
        for (const int skipped: c.skippedA)
            expected.push_back(skippedLine("settings", cameraA, skipped));
        EXPECT_EQ(log.linesWith("calls skipped"), expected);
    }
}

// A server error is an answer, but the time it took counts: once the camera's server errors have
// kept the operation as long as a call that gets no answer (two time-outs of 1 s over plain
// HTTP), it is not called again. Quick ones cost nothing, nor do late answers of any other status.
TEST(TransportOperation, ServerErrorsCountTheTimeTheyTake)
{
    using namespace std::chrono_literals;
    struct Case
    {
        const char* name;
        HostileAnswer answer;
        std::size_t requests;
        int skipped;
    };
    const auto late = [](HostileAnswer answer)
    {
        answer.delay = 520ms;
        return answer;
    };
    const Case cases[] = {
        {"quick server errors", HostileCamera::reply(503, ""), 6, 0},
        // 1.56 s after three, 2.08 s after the fourth.
        {"late server errors", late(HostileCamera::reply(502, "")), 4, 2},
        {"late answers", late(HostileCamera::reply(200, "a=1\n")), 6, 0},
        {"late refusals", late(HostileCamera::reply(404, "")), 6, 0},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        HostileCamera camera([&c](const HostileRequest&, size_t) { return c.answer; });
        {
            CameraOperation operation("settings");
            for (int i = 0; i < 6; ++i)
                call(camera);
        }
        EXPECT_EQ(camera.requests().size(), c.requests);
        std::vector<std::string> expected;
        if (c.skipped > 0)
        {
            expected.push_back("[camera_operation] settings: camera " + camera.host() + ":"
                + std::to_string(camera.port()) + " kept it waiting as long as a call that gets no "
                "answer (server errors: 4); calls skipped: " + std::to_string(c.skipped));
        }
        EXPECT_EQ(log.linesWith("calls skipped"), expected);
    }
}

// An operation binds its own thread only: the host runs other operations on other threads.
TEST(TransportOperation, OtherThreadsAreNotBound)
{
    HostileCamera camera(byPattern(""));
    CameraOperation operation("settings");
    call(camera);
    call(camera);
    std::thread([&] { EXPECT_EQ(call(camera), -1); }).join();
    EXPECT_EQ(camera.requests().size(), 3u);
    EXPECT_EQ(call(camera), -1);
    EXPECT_EQ(camera.requests().size(), 3u);
}

} // namespace
} // namespace nx::vms_server_plugins::analytics
