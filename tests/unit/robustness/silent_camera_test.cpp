// A camera that accepts connections and never answers costs one host operation at most two call
// time-outs, however many rules the operation reads or writes: through the built module, as the
// host calls it.

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <nx/sdk/analytics/consuming_device_agent.h>
#include <nx/sdk/analytics/engine.h>

#include "support/hostile_camera.h"
#include "support/test_host.h"

namespace nx::vms_server_plugins::analytics {
namespace {

using namespace std::chrono_literals;
using nx::sdk::Ptr;
using nx::sdk::analytics::ConsumingDeviceAgent;
using Seconds = std::chrono::duration<double>;

enum class Operation { agentCreation, settings, currentSettings };

struct Row
{
    const char* name;
    bool https;
    int pluginIndex;
    Operation operation;
};

std::ostream& operator<<(std::ostream& stream, const Row& row) { return stream << row.name; }

Seconds timed(const std::function<void()>& operation)
{
    const auto start = std::chrono::steady_clock::now();
    operation();
    return std::chrono::steady_clock::now() - start;
}

class SilentCamera: public ::testing::TestWithParam<Row>
{
protected:
    test::HostileCamera camera{[](const test::HostileRequest&, std::size_t)
        {
            test::HostileAnswer silence;
            silence.holdOpen = true;
            return silence;
        }};
};

TEST_P(SilentCamera, OneOperationCostsAtMostTwoTimeOuts)
{
    const Row& row = GetParam();
    // A builder's call uses the default time-out: 2 s over HTTP, 10 s over HTTPS.
    const Seconds bound = 2 * (row.https ? 10s : 2s) + 1.5s;

    const auto plugin = kx::test::builtModule().createPlugin(row.pluginIndex);
    ASSERT_TRUE(plugin);
    auto engine = plugin->createEngine();
    ASSERT_TRUE(engine.isOk());
    const auto device = kx::host::makeDeviceInfo({std::string(row.https ? "https" : "http")
        + "://127.0.0.1:" + std::to_string(camera.port()) + "/?channel=1", "Kalmero Inc", "KX-1000",
        "admin", "admin123"});

    Ptr<ConsumingDeviceAgent> agent;
    const Seconds creation = timed([&] { agent = engine.value()->obtainDeviceAgent(device.get()).value(); });
    ASSERT_TRUE(agent);
    // The first settings call shows the camera's values and writes nothing; the host sends them
    // back, and every rule writes them.
    const auto first = agent->setSettings(kx::host::makeStringMap(nlohmann::json::object()).get());
    ASSERT_TRUE(first.isOk() && first.value());
    const auto values = kx::host::makeStringMap(kx::host::toJson(first.value()->values()));
    const std::size_t requestsBefore = camera.requests().size();

    Seconds spent = creation;
    if (row.operation == Operation::settings)
        spent = timed([&] { agent->setSettings(values.get()); });
    else if (row.operation == Operation::currentSettings)
        spent = timed([&] { nx::sdk::analytics::SettingsResult result; agent->getPluginSideSettings(&result); });
    EXPECT_LE(spent.count(), bound.count());

    // Over plain HTTP the camera reads every request it is sent: two per operation at most.
    if (!row.https)
    {
        const std::size_t requests = row.operation == Operation::agentCreation
            ? requestsBefore : camera.requests().size() - requestsBefore;
        EXPECT_LE(requests, 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, SilentCamera, ::testing::Values(
    Row{"IntelligentAgentCreationOverHttp", false, 0, Operation::agentCreation},
    Row{"IntelligentSettingsOverHttp", false, 0, Operation::settings},
    Row{"IntelligentCurrentSettingsOverHttp", false, 0, Operation::currentSettings},
    Row{"AdvancedAgentCreationOverHttp", false, 3, Operation::agentCreation},
    Row{"IntelligentAgentCreationOverHttps", true, 0, Operation::agentCreation},
    Row{"IntelligentSettingsOverHttps", true, 0, Operation::settings}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

} // namespace
} // namespace nx::vms_server_plugins::analytics
