// The thermal engine: its probe against the camera simulator, its manifest, and the whole plug-in
// driven through the built module as the host drives it.

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/thermal/engine.h>

#include "support/camera_simulator.h"
#include "support/ini_folder.h"
#include "support/log_capture.h"
#include "support/process_runner.h"
#include "support/test_host.h"
#include "thermal_test_support.h"

using namespace nx::vms_server_plugins::analytics::test;
using nx::vms_server_plugins::analytics::thermal::Engine;

namespace {

// Tests the thermal engine from outside: each probe test starts a camera simulator scripted to
// answer the thermal ability query, builds device info pointing at it, asks the engine whether the
// device is compatible, then checks the simulator's recorded request targets and the captured log
// lines. Later tests read the manifest, switch a capability through an ini folder, drive a plugin,
// engine and device agent loaded from the built module into a packet recorder, and run the host
// command-line tool as a separate process and parse its output. Each probe request must hit this
// target with the channel appended, e.g. channel 3 gives "...cameraID=3".
constexpr char kAbilityTarget[] = "/cgi-bin/param.cgi?action=get&type=thermalAbility&cameraID=";

// Builds what the host would hand the engine for one channel of the simulator, carrying the
// simulator's digest login and password so the probe can authenticate; vendor and model stay as
// CameraDescription leaves them, which the probe accepts, while the refusal test shows other
// values make it refuse.
kx::host::CameraDescription describe(const CameraSimulator& camera, int channel = 1)
{
    kx::host::CameraDescription description;
    description.url = camera.deviceUrl(channel);
    description.login = camera.digest().login;
    description.password = camera.digest().password;
    return description;
}

} // namespace

TEST(ThermalEngine, Probe)
{
    // One probe scenario: the scripted reply, the expected verdict, the exact log line that must
    // appear once (null means no "[engine]" line at all), and the channel whose number every
    // request target must end with.
    struct Case
    {
        const char* name;
        Reply reply;
        bool accepted;
        const char* log;
        int channel = 1;
        /** Before every answer, the challenge's included. */
        std::chrono::milliseconds answerDelay{0};
    };
    // Only the exact line "IsThermal=true" is accepted, alone or among other lines; a lowercased
    // key, false, an empty body, a non-200 status or a reply held 1.5 s all refuse. The expected
    // log shows newlines in the body written as "\n", and a failed status written as
    // "Error,return=500".
    const Case cases[] = {
        {"thermal", {200, "IsThermal=true\n"}, true, nullptr},
        {"capability among other lines", {200, "Model=KX-T1\nIsThermal=true\nLens=1\n"}, true, nullptr, 3},
        {"not thermal", {200, "IsThermal=false\n"}, false,
            "[engine] Host:127.0.0.1Not Support Thermal, urlResponse:IsThermal=false\\n"},
        {"capability in another case", {200, "isthermal=TRUE\n"}, false,
            "[engine] Host:127.0.0.1Not Support Thermal, urlResponse:isthermal=TRUE\\n"},
        {"empty reply", {200, ""}, false, "[engine] Host:127.0.0.1Not Support Thermal, urlResponse:"},
        {"error status", {500, "IsThermal=true"}, false,
            "[engine] Host:127.0.0.1Not Support Thermal, urlResponse:Error,return=500"},
        {"slower than a second", {200, "IsThermal=true", std::chrono::milliseconds(1500)}, false,
            "[engine] Host:127.0.0.1Not Support Thermal, urlResponse:"},
        // Two requests of 0.6 s each: each within the second, together past it.
        {"behind a 0.3 s round trip", {200, "IsThermal=true\n"}, true, nullptr, 1,
            std::chrono::milliseconds(600)},
    };
    for (const auto& c: cases)
    {
        CameraOptions options;
        // answerDelay holds every answer, the digest challenge included, so the 600 ms case makes
        // two requests each under a second but 1.2 s together; its acceptance shows the limit is
        // per request, not on the whole probe.
        options.answerDelay = c.answerDelay;
        CameraSimulator camera(options);
        camera.script("/cgi-bin/param.cgi", "get", "thermalAbility", c.reply);
        auto engine = nx::sdk::makeRefCounted<Engine>();
        LogCapture log;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(engine->isCompatible(kx::host::makeDeviceInfo(describe(camera, c.channel)).get()).value(),
            c.accepted) << c.name;
        // Four seconds bounds the whole probe, so a stalled camera fails the case instead of
        // hanging the run; the 1.5 s case must give up well before this.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4)) << c.name;
        if (c.log)
        {
            EXPECT_EQ(log.count(c.log), 1u) << c.name;
        }
        else
        {
            EXPECT_TRUE(log.linesWith("[engine]").empty()) << c.name;
        }
        const auto targets = camera.targets();
        // Every case, refused ones included, must reach the camera at least once, and every
        // request, challenge rounds too, must be the ability query for that case's channel.
        ASSERT_FALSE(targets.empty()) << c.name;
        for (const auto& target: targets)
            EXPECT_EQ(target, kAbilityTarget + std::to_string(c.channel)) << c.name;
        // Whatever the verdict, no captured line may contain the camera password.
        for (const auto& line: log.lines())
            EXPECT_EQ(line.find(camera.digest().password), std::string::npos) << line;
    }
}

TEST(ThermalEngine, ProbeRefusesWithoutAskingOrWithoutAnswer)
{
    CameraSimulator camera;
    camera.script("/cgi-bin/param.cgi", "get", "thermalAbility", {200, "IsThermal=true"});
    auto engine = nx::sdk::makeRefCounted<Engine>();

    // Another vendor or model: no request, no log line.
    for (const auto& [vendor, model]: {std::pair{"Other Inc", "KX-1000"}, std::pair{"Kalmero Inc", "ZZ-1"}})
    {
        LogCapture log;
        auto description = describe(camera);
        description.vendor = vendor;
        description.model = model;
        EXPECT_FALSE(engine->isCompatible(kx::host::makeDeviceInfo(description).get()).value());
        EXPECT_TRUE(log.lines().empty());
    }
    // Vendor and model are checked before any network traffic, so the simulator has recorded
    // nothing.
    EXPECT_TRUE(camera.targets().empty());

    // A refused port is refused with the log line; a URL that cannot be read names no camera
    // to ask, so nothing is sent and nothing logged.
    for (const auto& [url, logged]: {
        std::pair{"http://127.0.0.1:" + std::to_string(CameraSimulator::refusedPort()) + "/?channel=1", true},
        std::pair{std::string("not a url"), false}})
    {
        LogCapture log;
        auto description = describe(camera);
        description.url = url;
        EXPECT_FALSE(engine->isCompatible(kx::host::makeDeviceInfo(description).get()).value()) << url;
        EXPECT_EQ(log.count("Not Support Thermal, urlResponse:"), logged ? 1u : 0u) << url;
    }
    // Neither URL names the simulator's port, so it still has no recorded requests.
    EXPECT_TRUE(camera.targets().empty());
}

TEST(ThermalEngine, ProbeOverHttps)
{
    CameraOptions options;
    options.https = true;
    CameraSimulator camera(options);
    camera.script("/cgi-bin/param.cgi", "get", "thermalAbility", {200, "IsThermal=true"});
    auto engine = nx::sdk::makeRefCounted<Engine>();
    EXPECT_TRUE(engine->isCompatible(kx::host::makeDeviceInfo(describe(camera, 2)).get()).value());
    // The count of channel-2 ability requests must equal all requests, so HTTPS changes neither
    // the path nor the query.
    EXPECT_EQ(camera.countRequests(kAbilityTarget + std::string("2")), camera.targets().size());
}

TEST(ThermalEngine, Manifest)
{
    auto engine = nx::sdk::makeRefCounted<Engine>();
    const std::string text = engine->manifest().value();
    const auto manifest = nlohmann::json::parse(text);

    // Keys in the order the host's readers expect.
    const char* keys[] = {"\"typeLibrary\"", "\"capabilities\"", "\"streamTypeFilter\"", "\"deviceAgentSettingsModel\""};
    // The parsed object keeps no key order, so the offsets of neighbouring keys are compared in
    // the raw text.
    for (std::size_t i = 1; i < std::size(keys); ++i)
        EXPECT_LT(text.find(keys[i - 1]), text.find(keys[i])) << keys[i];

    // Every event type is flagged stateDependent; the library lists seven types in this order,
    // without the section warning type that the event table holds.
    const auto type = [](const char* id, const char* name) {
        return nlohmann::json({{"id", id}, {"name", name}, {"flags", "stateDependent"}});
    };
    EXPECT_EQ(manifest["typeLibrary"], nlohmann::json({{"eventTypes", {
        type("thermal.temperature_diff_warn", "Temperature Diff Warning"),
        type("thermal.temperature_diff", "Temperature Diff Alarm"),
        type("thermal.threshold_warn", "Threshold Warning"),
        type("thermal.threshold", "Threshold Alarm"),
        type("thermal.section", "Section Alarm"),
        type("thermal.temperature_rise_warn", "Temperature Rise Warning"),
        type("thermal.temperature_rise", "Temperature Rise Alarm")}}}));
    // Empty by default; DeviceDependentCapability shows the ini file switching it.
    EXPECT_EQ(manifest["capabilities"], "");
    EXPECT_EQ(manifest["streamTypeFilter"], "metadata");

    // Every alarm check box defaults to true, and the names are used exactly as the device agent's
    // settings keys.
    const auto checkBox = [](const char* caption, const char* name) {
        return nlohmann::json({{"type", "CheckBox"}, {"caption", caption}, {"name", name}, {"defaultValue", true}});
    };
    const auto model = nlohmann::json({{"type", "Settings"}, {"items", {{{"type", "GroupBox"}, {"items", {
        checkBox("Temperature Difference Alarm", "thermal.temperatueDiff"),
        checkBox("Threshould Alarm", "thermal.thresholdAlarm"),
        checkBox("Section Alarm", "thermal.sectionAlarm"),
        checkBox("Temperatue Rise Alarm", "thermal.temperatueRise")}}}}}});
    EXPECT_EQ(manifest["deviceAgentSettingsModel"], model);
    // The settings model built on its own must equal the one embedded in the manifest.
    EXPECT_EQ(nlohmann::json::parse(engine->buildDeviceAgentSettingsModel()), model);
    // In the raw text the Settings type comes before its items, another order the parsed JSON
    // cannot show.
    EXPECT_LT(text.find("\"type\": \"Settings\""), text.find("\"items\""));
    // Exactly four top-level keys, so nothing beyond the checked ones is emitted.
    EXPECT_EQ(manifest.size(), 4u);
}

TEST(ThermalEngine, DeviceDependentCapability)
{
    // The directory name carries the run's random seed, so concurrent runs do not share the ini
    // file.
    const auto dir = std::filesystem::temp_directory_path()
        / ("kx_thermal_ini_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    // deviceDependent=true in this file must turn the manifest's capabilities from an empty string
    // into "deviceDependent"; the engine is created inside the block while the IniFolder is alive,
    // and the directory is removed after the block.
    std::ofstream(dir / "analytics_plugin_instrusion.ini") << "deviceDependent=true\n";
    {
        const kx::test::IniFolder iniFolder(dir.string());
        auto engine = nx::sdk::makeRefCounted<Engine>();
        EXPECT_EQ(nlohmann::json::parse(engine->manifest().value())["capabilities"], "deviceDependent");
    }
    std::filesystem::remove_all(dir);
}

TEST(ThermalEngine, ThroughTheBuiltModule)
{
    // errorText says why loading failed, so a broken build reports that instead of a crash.
    ASSERT_TRUE(kx::test::builtModule().isLoaded()) << kx::test::builtModule().errorText();
    CameraSimulator camera;
    camera.script("/cgi-bin/param.cgi", "get", "thermalAbility", {200, "IsThermal=true"});

    auto plugin = kx::test::builtModule().createPlugin(2);
    ASSERT_TRUE(plugin);
    auto engine = plugin->createEngine().value();
    ASSERT_TRUE(engine);
    const auto deviceInfo = kx::host::makeDeviceInfo(describe(camera));
    // The agent is obtained only after the engine has accepted the device, as the host does.
    ASSERT_TRUE(engine->isCompatible(deviceInfo.get()).value());
    auto agentResult = engine->obtainDeviceAgent(deviceInfo.get());
    ASSERT_TRUE(agentResult.isOk());
    auto agent = agentResult.value();
    kx::host::PacketRecorder recorder;
    agent->setHandler(&recorder);
    // Counts the probe's requests so the end can show the agent added none.
    const size_t probeRequests = camera.targets().size();

    // Section alarms are off; the other three alarm kinds are on.
    ASSERT_TRUE(agent->setSettings(kx::host::makeStringMap({{"thermal.temperatueDiff", "true"},
        {"thermal.thresholdAlarm", "true"}, {"thermal.sectionAlarm", "false"}, {"thermal.temperatueRise", "true"}})
        .get()).isOk());
    const auto push = [&](const std::string& text, int64_t timestampUs) {
        auto packet = nx::sdk::makeRefCounted<nx::sdk::analytics::CustomMetadataPacket>(
            "application/xml", std::vector<char>(text.begin(), text.end()), timestampUs);
        return agent->pushDataPacket(packet.get()).isOk();
    };
    using thermal_test::item;
    using thermal_test::notification;
    // Threshold start at 100 and finish at 200 each give one packet; the RangeAlarm pushed at 150
    // while section alarms are off gives none, so exactly two packets are recorded.
    EXPECT_TRUE(push(notification("tns1:RuleEngine/TemperatureAlarm/SholdAlarm",
        item("State", "true") + item("MaxTemperature", "81.2") + item("TemperatureThreshold", "80")), 100));
    EXPECT_TRUE(push(notification("tns1:RuleEngine/TemperatureAlarm/RangeAlarm", item("State", "true")), 150));
    EXPECT_TRUE(push(notification("tns1:RuleEngine/TemperatureAlarm/SholdAlarm",
        item("State", "false") + item("MaxTemperature", "79.0")), 200));

    const auto packets = recorder.packets();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0]["timestampUs"], 100);
    EXPECT_EQ(packets[0]["events"][0]["caption"], "Threshould Alarm:STARTED");
    // Three items were sent with the start, yet two attributes are expected.
    EXPECT_EQ(packets[0]["events"][0]["attributes"].size(), 2u);
    EXPECT_EQ(packets[1]["timestampUs"], 200);
    EXPECT_EQ(packets[1]["events"][0]["caption"], "Threshould Alarm:FINISHED");
    EXPECT_EQ(packets[1]["events"][0]["isActive"], false);
    // The device agent never talks to the camera.
    EXPECT_EQ(camera.targets().size(), probeRequests);
    // Detaches the recorder before it leaves the stack, so the agent keeps no pointer to it.
    agent->setHandler(nullptr);
}

TEST(ThermalEngine, AlarmThroughTheHostCli)
{
    const auto dir = std::filesystem::temp_directory_path()
        / ("kx_thermal_cli_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "alarm.xml";
    std::ofstream(file) << thermal_test::notification("tns1:RuleEngine/TemperatureAlarm/RiseWarning",
        thermal_test::item("State", "true") + thermal_test::item("WarningValue", "3"));

    // Port 1 has no camera, which is enough because the agent only parses the file; the last
    // argument, 77, becomes the packet's timestampUs.
    const auto [status, out, error] = kx::test::runProcess(KX_CLI_PATH, {"run", "2",
        "--url", "http://127.0.0.1:1/?channel=1", "--login", "admin", "--password", "secret",
        "metadata", file.string(), "77"});
    EXPECT_EQ(status, 0) << error;
    std::filesystem::remove_all(dir);

    const auto eventLine = out.find(R"("packet":"event")");
    ASSERT_NE(eventLine, std::string::npos) << out;
    // Cuts out the whole line holding the marker: from just past the previous newline (when there
    // is none, rfind gives npos and npos + 1 wraps to 0) up to the next newline.
    const auto packet = nlohmann::json::parse(out.substr(out.rfind('\n', eventLine) + 1,
        out.find('\n', eventLine) - out.rfind('\n', eventLine) - 1));
    EXPECT_EQ(packet["timestampUs"], 77);
    EXPECT_EQ(packet["events"][0]["typeId"], "thermal.temperature_rise_warn");
    EXPECT_EQ(packet["events"][0]["caption"], "Temperature Rise Warning:STARTED");
    // WarningValue from the notification comes through as the first attribute.
    EXPECT_EQ(packet["events"][0]["attributes"][0]["name"], "WarningValue");
}
