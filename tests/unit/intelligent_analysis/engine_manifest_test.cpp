// The engine manifest, with and without the deviceDependent switch (each test in its own process).

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include <host/module_host.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/engine.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/intelligent_setting_collection.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/plugin.h>

#include "support/log_capture.h"
#include "support/ini_folder.h"

namespace {

using namespace nx::sdk;
using namespace nx::vms_server_plugins::analytics;

// The manifest must start with exactly this text, up to the third event type's id.
const char kHead[] =
    "{\n"
    "    \"typeLibrary\":\n"
    "    {\n"
    "        \"eventTypes\":\n"
    "        [\n"
    "            {\n"
    "                \"id\": \"intelligent.intrusion\",\n"
    "                \"name\": \"Instrusion\",\n"
    "                \"flags\": \"stateDependent|regionDependent\"\n"
    "            },\n"
    "            {\n"
    "                \"id\": \"intelligent.lineCrossing\",\n"
    "                \"name\": \"Single Line Crossing\",\n"
    "                \"flags\": \"stateDependent|regionDependent\"\n"
    "            },{\n"
    "                \"id\": \"intelligent.doubleLineCrossing\",\n";

// checkManifest swaps CAPS for the expected capabilities text, empty or deviceDependent, before
// searching for this text directly followed by the settings model.
const char kTail[] =
    "            },{\n"
    "                \"id\": \"intelligent.perimeter\",\n"
    "                \"name\": \"Perimeter Detect\",\n"
    "                \"flags\": \"stateDependent|regionDependent\"\n"
    "            }\n"
    "        ]\n"
    "    },\n"
    "    \"capabilities\": \"CAPS\",\n"
    "    \"streamTypeFilter\": \"metadata\",\n"
    "    \"deviceAgentSettingsModel\": ";

// The ini file is read from this folder while the result lives.
kx::test::IniFolder useIniDir(bool deviceDependent)
{
    // One folder per switch value. The bool streams as 0 or 1 into the ini file.
    const auto dir = std::filesystem::temp_directory_path()
        / ("kx_intelligent_ini_" + std::to_string(deviceDependent));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "analytics_plugin_intelligent.ini") << "deviceDependent=" << deviceDependent << "\n";
    // The returned IniFolder must be kept alive for the ini to be read from this folder.
    return kx::test::IniFolder(dir.string());
}

void checkManifest(const std::string& capabilities)
{
    auto plugin = makeRefCounted<intelligent_analysis::Plugin>();
    auto engine = makeRefCounted<intelligent_analysis::Engine>(plugin.get());
    test::LogCapture log;
    const std::string manifest = engine->manifest().value();

    // rfind at position 0 is a prefix test.
    ASSERT_EQ(manifest.rfind(kHead, 0), 0U) << manifest;
    std::string tail = kTail;
    tail.replace(tail.find("CAPS"), 4, capabilities);
    const intelligent_analysis::IntelligentSettingCollection collection;
    // A default collection's model must appear verbatim after the tail, followed by the manifest's
    // closing brace.
    const std::string model = engine->buildDeviceAgentSettingsModel(collection);
    EXPECT_NE(manifest.find(tail + model + "\n}\n"), std::string::npos);
    // An empty line between the model's closing brace and the manifest's.
    EXPECT_EQ(manifest.substr(manifest.size() - 5), "}\n\n}\n");

    std::string err;
    const auto json = nx::kit::Json::parse(manifest, err);
    ASSERT_TRUE(err.empty()) << err;
    // The parsed manifest must hold 15 event types, its model must start with the event type
    // selector, and the result must be logged exactly once.
    EXPECT_EQ(json["typeLibrary"]["eventTypes"].array_items().size(), 15U);
    EXPECT_EQ(json["deviceAgentSettingsModel"]["items"][0]["caption"].string_value(), "Report Event Type");
    EXPECT_EQ(log.count("[engine] =======>Engine::manifestString result :{"), 1U);
}

} // namespace

TEST(IntelligentEngineManifest, WithoutDeviceDependent)
{
    const auto iniFolder = useIniDir(false);
    checkManifest("");
}

TEST(IntelligentEngineManifest, WithDeviceDependent)
{
    const auto iniFolder = useIniDir(true);
    checkManifest("deviceDependent");
}

TEST(IntelligentEngineManifest, ConstructorLogsTheUtilityProvider)
{
    struct Provider: nx::sdk::IUtilityProvider
    {
        // The escaped quotes in the version check how the log quotes it, and the empty home dir
        // how an absent one is logged.
        std::string serverSdkVersion() const override { return "5.1 \"x\""; }
        std::string homeDir() const override { return ""; }
    };
    auto plugin = makeRefCounted<intelligent_analysis::Plugin>();
    {
        test::LogCapture log;
        makeRefCounted<intelligent_analysis::Engine>(plugin.get());
        // Without a utility provider, the constructor logs two assertion failures.
        EXPECT_EQ(log.count("[engine] ASSERTION FAILED"), 2U);
    }
    plugin->setUtilityProvider(makeRefCounted<Provider>());
    test::LogCapture log;
    makeRefCounted<intelligent_analysis::Engine>(plugin.get());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
        "[engine] SDK version built into the Server: \"5.1 \\\"x\\\"\"",
        "[engine] Plugin home dir: absent"}));
}
