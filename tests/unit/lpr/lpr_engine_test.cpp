// The licence-plate engine: its probe against a simulated camera, its manifest, and the plug-in
// driven through the built module and the host CLI.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <nx/vms_server_plugins/analytics/lpr/engine.h>
#include <nx/vms_server_plugins/analytics/lpr/ini.h>

#include "support/camera_simulator.h"
#include "support/ini_folder.h"
#include "support/log_capture.h"
#include "support/process_runner.h"
#include "support/test_host.h"

#include "lpr_test_support.h"

namespace nx::vms_server_plugins::analytics::lpr::test {
namespace {

using nx::vms_server_plugins::analytics::test::CameraOptions;
using nx::vms_server_plugins::analytics::test::CameraSimulator;
using nx::vms_server_plugins::analytics::test::LogCapture;
using nx::vms_server_plugins::analytics::test::Reply;
namespace fs = std::filesystem;

// The only request target the simulator should record. Every recorded target is compared with it,
// so the probe path carries no channel even though the rows point the device URL at channel 2.
constexpr char kProbePath[] = "/cgi-bin/param.cgi?action=get&type=LprLinkParam";
// The password most rows give the camera. After each row the test scans every captured log line
// and fails if this password, or a row's wrong one, appears in it.
constexpr char kPassword[] = "admin123";

// Compared with buildDeviceAgentSettingsModel() by plain string equality, so every space and key
// order counts. It is also spliced verbatim into the expected engine manifest.
const std::string kExpectedSettingsModel =
    R"({"type": "Settings", "items": [{"type": "GroupBox", "items": [{"type": "CheckBox", )"
    R"("caption": "Send object attributes", "name": "lpr.attributes.enable", "defaultValue": true}]}]})";

// Builds the exact manifest text the engine must produce. The capabilities value goes between
// quotes, so "" gives "capabilities": "" and "deviceDependent" gives "capabilities":
// "deviceDependent".
std::string expectedEngineManifest(const std::string& capabilities)
{
    return R"({"typeLibrary": {"objectTypes": [{"id": "Brisal.LicensePlate", "name": "LicensePlate", )"
        R"("icon": "nx.base.LicensePlate"}]}, "capabilities": ")" + capabilities
        + R"(", "streamTypeFilter": "compressedVideo | metadata", "deviceAgentSettingsModel": )"
        + kExpectedSettingsModel + "}";
}

// Runs the same probe against a fresh simulated camera for each row. Each row checks the verdict
// of isCompatible, whether the camera was asked at all, what the "[engine] " log holds, and that
// no log line leaks the password.
TEST(LprEngine, ProbeTable)
{
    // Rows are filled in order of the fields. A row that stops after logged therefore keeps asked
    // true and answerDelay zero.
    struct Row
    {
        const char* name;
        Reply reply;
        bool https = false;
        std::string vendor = "Kalmero Inc";
        std::string model = "KX-2240-LPR";
        std::string url; //< empty: the simulator's URL
        std::string password = kPassword;
        // compatible is the expected verdict, logged whether any "[engine] " line appears, and
        // asked whether the simulator saw any request.
        bool compatible = false;
        bool logged = false;
        bool asked = true;
        /** Before every answer, the challenge's included. */
        std::chrono::milliseconds answerDelay{0};
    };
    // Rows with another vendor, another model or a non-HTTP URL expect neither a request nor a log
    // line, so these are rejected before the network is touched. The 0.6 s row still expects true:
    // with two requests at 0.6 s each, about 1.2 s in total, the one-second limit must apply to
    // each request and not to the whole probe. In the slower row the Reply carries 1600 ms, past
    // that limit, and is expected to give false with one log line.
    const Row rows[] = {
        {"open white list", {200, "LprEnable=1\nWhiteListOpen=1\n"}, false, "Kalmero Inc", "KX-2240-LPR", "", kPassword,
            true, false},
        {"open white list over HTTPS", {200, "WhiteListOpen=1\n"}, true, "Kalmero Inc", "KY-10", "", kPassword, true,
            false},
        {"closed white list", {200, "LprEnable=1\nWhiteListOpen=0\n"}, false, "Kalmero Inc", "KX-2240-LPR", "",
            kPassword, false, false},
        {"no LPR parameters", {200, "Error,return=-2\n"}, false, "Kalmero Inc", "KX-2240-LPR", "", kPassword, false,
            true},
        {"error reply beside an open list", {200, "WhiteListOpen=1\nError,return=-1\n"}, false, "Kalmero Inc",
            "KX-2240-LPR", "", kPassword, false, true},
        {"status 500", {500, "busy"}, false, "Kalmero Inc", "KX-2240-LPR", "", kPassword, false, true},
        {"camera slower than the 1 s time-out", {200, "WhiteListOpen=1\n", std::chrono::milliseconds(1600)}, false,
            "Kalmero Inc", "KX-2240-LPR", "", kPassword, false, true},
        // Two requests of 0.6 s each: each within the second, together past it.
        {"behind a 0.3 s round trip", {200, "WhiteListOpen=1\n"}, false, "Kalmero Inc", "KX-2240-LPR", "",
            kPassword, true, false, true, std::chrono::milliseconds(600)},
        {"wrong password", {200, "WhiteListOpen=1\n"}, false, "Kalmero Inc", "KX-2240-LPR", "", "not-the-s3cret",
            false, true},
        {"other vendor", {200, "WhiteListOpen=1\n"}, false, "Other Cameras Ltd", "KX-2240-LPR", "", kPassword, false,
            false, false},
        {"other model", {200, "WhiteListOpen=1\n"}, false, "Kalmero Inc", "AB-100", "", kPassword, false, false, false},
        {"unreadable device URL", {200, "WhiteListOpen=1\n"}, false, "Kalmero Inc", "KX-2240-LPR",
            "rtsp://127.0.0.1/stream", kPassword, false, false, false},
    };
    // SCOPED_TRACE puts the row's name on every failure inside this iteration.
    for (const auto& row: rows)
    {
        SCOPED_TRACE(row.name);
        CameraOptions options;
        options.https = row.https;
        options.answerDelay = row.answerDelay;
        CameraSimulator camera(options);
        // Only a get of type LprLinkParam on param.cgi is scripted. The reply under test comes
        // only from that request.
        camera.script("/cgi-bin/param.cgi", "get", "LprLinkParam", row.reply);

        kx::host::CameraDescription description;
        // An empty row URL means the simulator's own address on channel 2.
        description.url = row.url.empty() ? camera.deviceUrl(2) : row.url;
        description.vendor = row.vendor;
        description.model = row.model;
        description.login = "admin";
        description.password = row.password;
        // A new engine for each row, so no state from one probe can leak into the next.
        auto engine = nx::sdk::makeRefCounted<Engine>();
        LogCapture log;
        const auto result = engine->isCompatible(kx::host::makeDeviceInfo(description).get());
        // An incompatible camera is still a successful call. The verdict lives in value(), not in
        // an error.
        ASSERT_TRUE(result.isOk());
        EXPECT_EQ(result.value(), row.compatible);

        const auto targets = camera.targets();
        EXPECT_EQ(!targets.empty(), row.asked);
        for (const auto& target: targets)
            EXPECT_EQ(target, kProbePath) << "the probe names no channel";

        const auto lines = log.linesWith("[engine] ");
        EXPECT_EQ(!lines.empty(), row.logged) << testing::PrintToString(lines);
        // When the camera was asked and something was logged, there must be exactly one "Not
        // Support Object" line. A probe that takes two requests still reports its failure once.
        if (row.logged && row.asked)
        {
            EXPECT_EQ(log.count("[engine] Host:127.0.0.1 Not Support Object, urlResponse:"), 1u)
                << testing::PrintToString(lines);
        }
        for (const auto& line: log.lines())
            EXPECT_EQ(line.find(row.password), std::string::npos) << line;
    }
}

// A 404 with an empty body must still be named in the log. The expected text carries
// "Error,return=404", built from the status because the body holds nothing.
TEST(LprEngine, ProbeLogNamesTheErrorReply)
{
    CameraSimulator camera;
    camera.script("/cgi-bin/param.cgi", "get", "LprLinkParam", {404, ""});
    kx::host::CameraDescription description;
    description.url = camera.deviceUrl();
    description.login = "admin";
    description.password = kPassword;
    LogCapture log;
    auto engine = nx::sdk::makeRefCounted<Engine>();
    EXPECT_FALSE(engine->isCompatible(kx::host::makeDeviceInfo(description).get()).value());
    EXPECT_TRUE(log.contains("[engine] Host:127.0.0.1 Not Support Object, urlResponse:Error,return=404"))
        << testing::PrintToString(log.lines());
}

// Checks the engine manifest character for character, and checks that the manifest is written to
// the log. It then parses it as JSON to confirm that there are no event types and that the
// settings model uses items rather than sections.
TEST(LprEngine, ManifestIsExactAndParses)
{
    auto engine = nx::sdk::makeRefCounted<Engine>();
    LogCapture log;
    const auto manifest = engine->manifest();
    ASSERT_TRUE(manifest.isOk());
    // The expected capability follows whatever the current ini says, so this test holds with the
    // flag either on or off.
    const std::string capabilities = ini().deviceDependent ? "deviceDependent" : "";
    EXPECT_EQ(manifest.value(), expectedEngineManifest(capabilities));
    EXPECT_EQ(engine->buildDeviceAgentSettingsModel(), kExpectedSettingsModel);
    EXPECT_TRUE(log.contains("[engine] =======>Engine::manifestString result :" + manifest.value()));

    const auto json = nlohmann::json::parse(manifest.value());
    EXPECT_FALSE(json.contains("eventTypes"));
    EXPECT_FALSE(json["deviceAgentSettingsModel"].contains("sections"));
    EXPECT_EQ(json["deviceAgentSettingsModel"]["items"][0]["items"][0]["name"], "lpr.attributes.enable");
}

TEST(LprEngine, DeviceDependentIniGivesTheCapability)
{
    // A directory unique to this process, so test processes run in parallel don't share the ini
    // file.
    const fs::path dir = fs::temp_directory_path() / ("kx_lpr_ini_" + std::to_string(kx::test::currentProcessId()));
    fs::create_directories(dir);
    std::ofstream(dir / "stub_analytics_plugin_lpr.ini") << "deviceDependent=true\n";
    std::string manifest;
    {
        const kx::test::IniFolder iniFolder(dir.string());
        // Guards against comparing a manifest that was built before the new ini took effect.
        ASSERT_TRUE(ini().deviceDependent);
        auto engine = nx::sdk::makeRefCounted<Engine>();
        manifest = engine->manifest().value();
    }
    fs::remove_all(dir);
    EXPECT_EQ(manifest, expectedEngineManifest("deviceDependent"));
}

TEST(LprModule, PlatesReachTheHostThroughTheBuiltModule)
{
    // Goes through the built module rather than linking Engine directly. The load error text is
    // printed if loading failed.
    ASSERT_TRUE(kx::test::builtModule().isLoaded()) << kx::test::builtModule().errorText();
    CameraSimulator camera;
    // Both parameters set to 1, so the probe below is expected to report the camera as compatible.
    camera.setParams("LprLinkParam", "LprEnable=1\nWhiteListOpen=1\n");

    auto plugin = kx::test::builtModule().createPlugin(4);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->pluginId(), "Kalmero Inc.lpr");
    auto engineResult = plugin->createEngine();
    ASSERT_TRUE(engineResult.isOk() && engineResult.value());
    auto engine = engineResult.value();
    EXPECT_TRUE(nlohmann::json::accept(engine->manifest().value()));

    kx::host::CameraDescription description;
    description.url = camera.deviceUrl(1);
    description.login = "admin";
    description.password = kPassword;
    const auto deviceInfo = kx::host::makeDeviceInfo(description);
    ASSERT_TRUE(engine->isCompatible(deviceInfo.get()).value());

    // The agent lives in the inner block, and its handler is cleared before the block ends. The
    // recorder's packets are read only after the agent is released.
    kx::host::PacketRecorder recorder;
    {
        auto agentResult = engine->obtainDeviceAgent(deviceInfo.get());
        ASSERT_TRUE(agentResult.isOk() && agentResult.value());
        auto agent = agentResult.value();
        agent->setHandler(&recorder);
        EXPECT_TRUE(nlohmann::json::accept(agent->manifest().value()));
        EXPECT_TRUE(agent->setSettings(kx::host::makeStringMap({{"lpr.attributes.enable", "true"}}).get()).isOk());
        // The frame at 123456 µs comes before the metadata stamped 99. The object packet is
        // expected at 123456, so packets take the time of the latest frame.
        auto frame = nx::sdk::makeRefCounted<nx::sdk::analytics::CompressedVideoPacket>(123456);
        EXPECT_TRUE(agent->pushDataPacket(frame.get()).isOk());
        const std::string text = plateDocument(fullPlateItems());
        auto metadata = nx::sdk::makeRefCounted<nx::sdk::analytics::CustomMetadataPacket>(
            "application/xml", std::vector<char>(text.begin(), text.end()), 99);
        EXPECT_TRUE(agent->pushDataPacket(metadata.get()).isOk());
        agent->setHandler(nullptr);
    }

    const auto packets = recorder.packets();
    // One plate gives exactly two packets: an object with six attributes while attributes are
    // enabled, then a best shot. The best shot shares the object's trackId and carries a JPEG of
    // exactly jpegBytes().size() bytes, decoded from the Image item.
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0]["packet"], "object");
    EXPECT_EQ(packets[0]["timestampUs"], 123456);
    EXPECT_EQ(packets[0]["objects"][0]["typeId"], "Brisal.LicensePlate");
    EXPECT_EQ(packets[0]["objects"][0]["attributes"].size(), 6u);
    EXPECT_EQ(packets[1]["packet"], "bestShot");
    EXPECT_EQ(packets[1]["trackId"], packets[0]["objects"][0]["trackId"]);
    EXPECT_EQ(packets[1]["imageFormat"], "image/jpeg");
    EXPECT_EQ(packets[1]["imageSize"], jpegBytes().size());
}

TEST(LprModule, PlatesReachTheHostThroughTheCli)
{
    // The plate document goes into a temporary file named by process id, because the CLI reads
    // metadata from a path.
    const fs::path file = fs::temp_directory_path() / ("kx_lpr_plate_" + std::to_string(kx::test::currentProcessId()) + ".xml");
    std::ofstream(file) << plateDocument(fullPlateItems());
    // Drives the CLI through manifest, settings with attributes off, a video frame at 777 and the
    // metadata file at timestamp 5. The file is removed before the exit status is checked.
    const auto [status, out, error] = kx::test::runProcess(KX_CLI_PATH, {"run", "4",
        "--url", "http://127.0.0.1:9/onvif/device_service?channel=1", "--login", "admin", "--password", "x",
        "manifest", "settings", R"({"lpr.attributes.enable": "false"})", "video", "777", "metadata",
        file.string(), "5"});
    fs::remove(file);
    EXPECT_EQ(status, 0) << out << error;

    std::vector<nlohmann::json> lines;
    std::istringstream stream(out);
    // Each stdout line must be one JSON document. A line that isn't makes parse throw and fails
    // the test.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 7u) << out;
    EXPECT_EQ(lines[1]["manifest"]["supportedTypes"][0]["objectTypeId"], "Brisal.LicensePlate");
    EXPECT_EQ(lines[2]["ok"], true);
    EXPECT_EQ(lines[4]["packet"], "object");
    EXPECT_EQ(lines[4]["timestampUs"], 777);
    // The object still appears with its track, but with no attributes, because the settings step
    // turned them off.
    EXPECT_EQ(lines[4]["objects"][0]["attributes"].size(), 0u) << "attributes switched off";
    EXPECT_EQ(lines[5]["packet"], "bestShot");
    EXPECT_EQ(lines[5]["imageSize"], jpegBytes().size());
    EXPECT_EQ(lines[6]["step"], "metadata");
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::lpr::test
