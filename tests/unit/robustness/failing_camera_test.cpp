// A camera that fails its calls (no answer, answers just inside the time-out, refuses the login)
// costs one host operation about two call time-outs and two failed logins at most, however many
// rules the operation reads or writes: through the built module, as the host calls it.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <nx/sdk/analytics/consuming_device_agent.h>
#include <nx/sdk/analytics/engine.h>

#include "support/camera_simulator.h"
#include "support/hostile_camera.h"
#include "support/test_host.h"

namespace nx::vms_server_plugins::analytics {
namespace {

using namespace std::chrono_literals;
using nx::sdk::Ptr;
using nx::sdk::analytics::ConsumingDeviceAgent;
using Seconds = std::chrono::duration<double>;

enum class Operation { agentCreation, settings, currentSettings };

enum class Camera
{
    /** Accepts connections and never answers. */
    silent,
    /** Answers every request just inside the call's time-out. */
    late,
    /** Silence and a quick 404 by turns. */
    silenceAnd404,
    /** A well-behaved camera that the agent's password does not open. */
    wrongPassword,
};

struct Row
{
    const char* name;
    bool https;
    int pluginIndex;
    Operation operation;
    Camera camera;
    /** Requests the camera reads in the operation, over plain HTTP. */
    std::size_t maxRequests = 2;
};

std::ostream& operator<<(std::ostream& stream, const Row& row) { return stream << row.name; }

Seconds timed(const std::function<void()>& operation)
{
    const auto start = std::chrono::steady_clock::now();
    operation();
    return std::chrono::steady_clock::now() - start;
}

/** The row's camera, as the test counts its requests and the failed logins among them. */
class RowCamera
{
public:
    RowCamera(Camera kind, bool https)
    {
        // A builder's call uses the default time-out: 2 s over HTTP, 10 s over HTTPS.
        const auto justInside = https ? 9500ms : 1900ms;
        switch (kind)
        {
            case Camera::silent:
                m_hostile = std::make_unique<test::HostileCamera>(
                    [](const test::HostileRequest&, std::size_t) { return test::HostileCamera::silence(); });
                break;
            case Camera::silenceAnd404:
                m_hostile = std::make_unique<test::HostileCamera>([](const test::HostileRequest&, std::size_t index)
                    {
                        return index % 2 == 0 ? test::HostileCamera::silence() : test::HostileCamera::reply(404, "");
                    });
                break;
            case Camera::late:
            case Camera::wrongPassword:
            {
                test::CameraOptions options;
                options.https = https;
                options.answerDelay = kind == Camera::late ? justInside : 0ms;
                m_simulator = std::make_unique<test::CameraSimulator>(options);
                break;
            }
        }
    }

    int port() const { return m_hostile ? m_hostile->port() : m_simulator->port(); }
    std::size_t requests() const
    {
        return m_hostile ? m_hostile->requests().size() : m_simulator->requests().size();
    }
    /** Signed requests that the camera refused. */
    std::size_t failedLogins() const { return m_simulator ? m_simulator->rejectedAuthorizations() : 0; }

private:
    std::unique_ptr<test::HostileCamera> m_hostile;
    std::unique_ptr<test::CameraSimulator> m_simulator;
};

class FailingCamera: public ::testing::TestWithParam<Row>
{
};

TEST_P(FailingCamera, OneOperationCostsAtMostTwoFailedCalls)
{
    const Row& row = GetParam();
    const Seconds bound = 2 * (row.https ? 10s : 2s) + 1.5s;
    const RowCamera camera(row.camera, row.https);

    const auto plugin = kx::test::builtModule().createPlugin(row.pluginIndex);
    ASSERT_TRUE(plugin);
    auto engine = plugin->createEngine();
    ASSERT_TRUE(engine.isOk());
    const auto device = kx::host::makeDeviceInfo({std::string(row.https ? "https" : "http")
        + "://127.0.0.1:" + std::to_string(camera.port()) + "/?channel=1", "Kalmero Inc", "KX-1000",
        "admin", row.camera == Camera::wrongPassword ? "wrong" : "admin123"});

    Ptr<ConsumingDeviceAgent> agent;
    const Seconds creation = timed([&] { agent = engine.value()->obtainDeviceAgent(device.get()).value(); });
    ASSERT_TRUE(agent);
    const std::size_t loginsAtCreation = camera.failedLogins();
    EXPECT_LE(loginsAtCreation, 2u);
    // The first settings call shows the camera's values and writes nothing; the host sends them
    // back, and every rule writes them.
    const auto first = agent->setSettings(kx::host::makeStringMap(nlohmann::json::object()).get());
    ASSERT_TRUE(first.isOk() && first.value());
    const auto values = kx::host::makeStringMap(kx::host::toJson(first.value()->values()));
    const std::size_t requestsBefore = camera.requests();

    Seconds spent = creation;
    if (row.operation == Operation::settings)
        spent = timed([&] { agent->setSettings(values.get()); });
    else if (row.operation == Operation::currentSettings)
        spent = timed([&] { nx::sdk::analytics::SettingsResult result; agent->getPluginSideSettings(&result); });
    EXPECT_LE(spent.count(), bound.count());
    EXPECT_LE(camera.failedLogins() - loginsAtCreation, 2u);

    // Over plain HTTP the camera reads every request it is sent.
    if (!row.https)
    {
        const std::size_t requests = row.operation == Operation::agentCreation
            ? requestsBefore : camera.requests() - requestsBefore;
        EXPECT_LE(requests, row.maxRequests);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, FailingCamera, ::testing::Values(
    Row{"IntelligentAgentCreationOverHttp", false, 0, Operation::agentCreation, Camera::silent},
    Row{"IntelligentSettingsOverHttp", false, 0, Operation::settings, Camera::silent},
    Row{"IntelligentCurrentSettingsOverHttp", false, 0, Operation::currentSettings, Camera::silent},
    Row{"AdvancedAgentCreationOverHttp", false, 3, Operation::agentCreation, Camera::silent},
    Row{"IntelligentAgentCreationOverHttps", true, 0, Operation::agentCreation, Camera::silent},
    Row{"IntelligentSettingsOverHttps", true, 0, Operation::settings, Camera::silent},
    // A late answer to the challenge leaves no time for the signed request: two requests a call.
    Row{"LateCameraAgentCreationOverHttp", false, 0, Operation::agentCreation, Camera::late, 4},
    Row{"LateCameraAgentCreationOverHttps", true, 0, Operation::agentCreation, Camera::late},
    Row{"SilenceAnd404AgentCreationOverHttp", false, 0, Operation::agentCreation, Camera::silenceAnd404, 3},
    // Each refused call is a challenge and a refused answer.
    Row{"WrongPasswordCurrentSettingsOverHttp", false, 0, Operation::currentSettings,
        Camera::wrongPassword, 4},
    Row{"WrongPasswordSettingsOverHttps", true, 0, Operation::settings, Camera::wrongPassword}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// Another login's refused credentials on the same camera cost a working agent nothing: its calls
// stay signed at once, one request each.
TEST(FailingLogin, LeavesAnotherLoginsAgentSigningAtOnce)
{
    test::CameraSimulator camera;
    camera.setParams("perimeterAbility", "alarmOutCount=2\nmaxRegionNum=4\n");
    camera.setParams("perimeterParam", "enableFlag=1\n");
    const auto engine = kx::test::builtModule().createPlugin(0)->createEngine().value();
    const auto agentOf = [&](const char* login, const char* password)
        {
            const auto device = kx::host::makeDeviceInfo(
                {camera.deviceUrl(1), "Kalmero Inc", "KX-1000", login, password});
            return engine->obtainDeviceAgent(device.get()).value();
        };
    const auto working = agentOf("admin", "admin123");
    ASSERT_TRUE(working);
    ASSERT_TRUE(agentOf("operator", "guess"));
    ASSERT_GT(camera.rejectedAuthorizations(), 0u);

    camera.clearLog();
    nx::sdk::analytics::SettingsResult result;
    working->getPluginSideSettings(&result);
    const auto requests = camera.requests();
    ASSERT_FALSE(requests.empty());
    for (const auto& request: requests)
        EXPECT_TRUE(request.authenticated) << request.target;
}

} // namespace
} // namespace nx::vms_server_plugins::analytics
