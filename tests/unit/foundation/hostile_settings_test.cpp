// Hostile setting values through the built module as the host loads it: a figure value nested
// far past what the JSON reader accepts must neither crash the host nor stop later calls.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <host/module_host.h>

#include "support/camera_simulator.h"
#include "support/test_host.h"
#include "small_stack_thread.h"

namespace {

using namespace nx::sdk;
using namespace nx::sdk::analytics;
using nx::vms_server_plugins::analytics::test::CameraSimulator;

std::string closedBrackets(size_t bytes)
{
    return std::string(bytes / 2, '[') + std::string(bytes / 2, ']');
}

} // namespace

TEST(HostileSettings, DeepFigureValuesDoNotCrashTheRuleAgents)
{
    const auto& module = kx::test::builtModule();
    ASSERT_TRUE(module.isLoaded()) << module.errorText();

    CameraSimulator camera;
    for (const char* type: {"perimeterParam", "smokeParam", "fireSmokeParam", "smallFireParam"})
    {
        camera.setParams(type, "enableFlag=1\n");
        camera.setParams(std::string(type) + "Ability", "alarmOutCount=2\nmaxRegionNum=8\n");
    }
    const std::string deepValues[] = {
        closedBrackets(35 * 1024),
        std::string(1024 * 1024, '['),
        "{\"figure\": {\"color\": \"#ff4081\", \"points\": " + closedBrackets(1024 * 1024)
            + "}, \"label\": \"\", \"showOnCamera\": true}",
    };

    for (const int index: {0, 3}) //< Intelligent and advanced intelligent analysis.
    {
        SCOPED_TRACE(index);
        auto plugin = module.createPlugin(index);
        ASSERT_TRUE(plugin);
        auto engine = plugin->createEngine().value();
        ASSERT_TRUE(engine);
        const auto info = kx::host::makeDeviceInfo({camera.deviceUrl(1), "Kalmero Inc", "KX-1", "admin", "admin123"});
        auto agent = engine->obtainDeviceAgent(info.get()).value();
        ASSERT_TRUE(agent);

        // A host worker thread with a 1 MiB stack.
        const bool ran = kx::test::runOnThreadWithStack(1024 * 1024,
            [&]
            {
                // The first call shows the camera's values; the later ones write what the host sends.
                const auto first = agent->setSettings(kx::host::makeStringMap(nlohmann::json::object()).get());
                ASSERT_TRUE(first.isOk() && first.value());
                const IStringMap* shown = first.value()->values();
                for (const auto& deep: deepValues)
                {
                    auto values = makeRefCounted<StringMap>();
                    for (int i = 0; i < shown->count(); ++i)
                    {
                        const std::string key = shown->key(i);
                        const bool figure = key.size() > 7 && key.compare(key.size() - 7, 7, ".figure") == 0;
                        values->addItem(key, figure ? deep : shown->value(i));
                    }
                    agent->setSettings(values.get());
                }
                // The agent still answers as before.
                const auto after = agent->setSettings(kx::host::makeStringMap(nlohmann::json::object()).get());
                EXPECT_TRUE(after.isOk());
            });
        EXPECT_TRUE(ran);
    }
}
