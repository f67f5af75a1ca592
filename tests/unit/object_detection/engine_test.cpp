// The object-detection engine: probe against the simulated camera, manifests, and the plug-in
// driven through the built module and the CLI as the host drives it.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <nx/sdk/analytics/data_packets.h>
#include <nx/vms_server_plugins/analytics/common/camera_transport.h>
#include <nx/vms_server_plugins/analytics/object_detection/engine.h>

#include "support/camera_simulator.h"
#include "support/log_capture.h"
#include "support/process_runner.h"
#include "support/test_host.h"

#include "object_detection_test_support.h"

namespace nx::vms_server_plugins::analytics::object_detection::test {
namespace {

using analytics::test::CameraOptions;
using analytics::test::CameraSimulator;
using analytics::test::LogCapture;
using analytics::test::Reply;
using nlohmann::json;

// The ability type the probe reads through param.cgi; each scripted or stored reply in these tests
// is filed under it, and the asserted request target carries it.
constexpr char kAbilityType[] = "AIMultiObjectDetectAbility";
// The Probe test checks that no captured log line ever contains this password.
constexpr char kPassword[] = "admin123";

// Builds a description that points at the simulator's device URL for the given channel. The Probe
// test passes channel 3 so that the request target it asserts must carry cameraID=3.
kx::host::CameraDescription cameraOf(const CameraSimulator& camera, int channel = 1)
{
    kx::host::CameraDescription description;
    description.url = camera.deviceUrl(channel);
    description.login = "admin";
    description.password = kPassword;
    return description;
}

/** Runs the host CLI; its exit status and standard output. */
std::pair<int, std::string> runCli(
    const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment = {})
{
    // The environment is handed to the child process only, so an ini directory set here never
    // reaches the test process.
    kx::test::ProcessOptions options;
    options.environment = environment;
    const auto result = kx::test::runProcess(KX_CLI_PATH, arguments, options);
    return {result.exitCode, result.out};
}

// Each case gets a fresh simulator and its own log capture, so request counts and log lines belong
// to that case alone.
TEST(ObjectDetectionEngine, Probe)
{
    // The status and reply are what the ability read answers. accepted is the expected
    // isCompatible result, and logged says whether the not-supported line appears exactly once.
    struct Case { const char* name; bool https; const char* reply; int status; bool accepted; bool logged; };
    const Case cases[] = {
        {"full body only", false, "faceEnable=0\nfullBodyEnable=1\nvehicleEnable=0\n", 200, true, false},
        {"face", false, "faceEnable=1\n", 200, true, false},
        {"vehicle over HTTPS", true, "vehicleEnable=1\n", 200, true, false},
        {"all off", false, "faceEnable=0\nfullBodyEnable=0\nvehicleEnable=0\n", 200, false, false},
        {"capital letters", false, "FaceEnable=1\n", 200, false, false},
        {"error reply", false, "", 500, false, true},
        {"error text in a good reply", false, "faceEnable=1\nError,return=-1\n", 200, false, true},
    };
    for (const auto& c: cases)
    {
        // The Digest state is reset before each case's simulator is made.
        resetDigestAuthState();
        CameraOptions options;
        options.https = c.https;
        CameraSimulator camera(options);
        camera.script("/cgi-bin/param.cgi", "get", kAbilityType, Reply{c.status, c.reply});
        Engine engine;
        LogCapture log;
        EXPECT_EQ(engine.isCompatible(kx::host::makeDeviceInfo(cameraOf(camera, 3)).get()).value(), c.accepted)
            << c.name;
        // The count is at least one, not exactly one, because a signed exchange may send the
        // target more than once.
        EXPECT_GE(camera.countRequests("/cgi-bin/param.cgi?action=get&type=AIMultiObjectDetectAbility&cameraID=3"),
            1u) << c.name;
        // All requests went to a single target: the count of the first target equals the number of
        // targets only when every entry is that target.
        EXPECT_EQ(camera.targets().size(), camera.countRequests(camera.targets().at(0))) << c.name;
        // The line appears for a 5xx reply and for error text in a 200 reply. It does not appear
        // for "all off" or for keys with capital letters, which are refused silently; for example,
        // FaceEnable=1 does not count as faceEnable.
        EXPECT_EQ(log.count("[engine] Host:127.0.0.1 Not Support AIMultiObjectDetect, urlResponse:"),
            c.logged ? 1u : 0u) << c.name;
        EXPECT_EQ(log.count(kPassword), 0u) << c.name;
    }

    // A vendor or model other than the default is refused before any request, so the camera sees
    // no target and nothing is logged.
    CameraSimulator camera;
    camera.setParams(kAbilityType, "faceEnable=1\n");
    Engine engine;
    auto other = cameraOf(camera);
    other.vendor = "Someone Else";
    LogCapture log;
    EXPECT_FALSE(engine.isCompatible(kx::host::makeDeviceInfo(other).get()).value());
    other = cameraOf(camera);
    other.model = "ZZ-1";
    EXPECT_FALSE(engine.isCompatible(kx::host::makeDeviceInfo(other).get()).value());
    EXPECT_TRUE(camera.targets().empty());
    EXPECT_TRUE(log.lines().empty());

    // A refused connection is treated as not supported and logs once. This log capture was empty
    // before this call, so the count of 1 belongs to this call.
    auto refused = cameraOf(camera);
    refused.url = "http://127.0.0.1:" + std::to_string(CameraSimulator::refusedPort()) + "/?channel=1";
    EXPECT_FALSE(engine.isCompatible(kx::host::makeDeviceInfo(refused).get()).value());
    EXPECT_EQ(log.count("Not Support AIMultiObjectDetect, urlResponse:"), 1u);
}

TEST(ObjectDetectionEngine, Manifests)
{
    Engine engine;
    LogCapture log;
    // The manifest text is fetched once and then checked both as parsed JSON and as raw text.
    const std::string manifest = engine.manifest().value();
    // The model has three check boxes, all on by default. The same object must appear under
    // deviceAgentSettingsModel in the manifest.
    const json model = json::parse(R"({"type": "Settings", "items": [{"type": "GroupBox", "items": [
        {"type": "CheckBox", "caption": "Person", "name": "ai.person.enable", "defaultValue": true},
        {"type": "CheckBox", "caption": "Face", "name": "ai.face.enable", "defaultValue": true},
        {"type": "CheckBox", "caption": "Vehicle", "name": "ai.vehicle.enable", "defaultValue": true}]}]})");
    EXPECT_EQ(json::parse(engine.buildDeviceAgentSettingsModel()), model);
    // capabilities is the empty string here, in contrast to "deviceDependent" when the ini file
    // sets it.
    EXPECT_EQ(json::parse(manifest), json({
        {"typeLibrary", {{"objectTypes", {
            {{"id", "AI.Person"}, {"name", "Person"}, {"icon", "nx.base.person"}},
            {{"id", "AI.Face"}, {"name", "Face"}, {"icon", "nx.base.face"}},
            {{"id", "AI.Vehicle"}, {"name", "Vehicle"}, {"icon", "nx.base.vehicle"}}}}}},
        {"capabilities", ""},
        {"streamTypeFilter", "compressedVideo | metadata"},
        {"deviceAgentSettingsModel", model}}));
    // Parsing into nlohmann::json sorts object keys, so the written order of the top-level keys
    // can only be checked in the raw text. Each key must be found after the previous one.
    size_t position = 0;
    for (const char* key: {"\"typeLibrary\"", "\"capabilities\"", "\"streamTypeFilter\"", "\"deviceAgentSettingsModel\""})
    {
        const size_t found = manifest.find(key);
        EXPECT_GT(found, position) << key;
        position = found;
    }
    // Offset 2 follows the opening "{\n", so the text is pretty-printed with a four-space indent.
    EXPECT_EQ(manifest.find("    \"typeLibrary\": {\n        \"objectTypes\": [\n"), 2u);
    // The last 8 characters are the inner object's close, the outer brace, and a trailing newline.
    EXPECT_EQ(manifest.substr(manifest.size() - 8), "    }\n}\n");
    // The manifest call logs exactly one line: the prefix followed by the manifest as loggedText
    // renders it.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[engine] =======>Engine::manifestString result :" + analytics::test::loggedText(manifest)});
}

TEST(ObjectDetectionEngine, DeviceDependentCapabilityFromTheIniFile)
{
    // A CLI process of its own reads the ini file afresh.
    const auto dir = std::filesystem::temp_directory_path() / ("kx_objdet_ini_" + std::to_string(kx::test::currentProcessId()));
    std::filesystem::create_directories(dir);
    // The ini file name and the key deviceDependent=true are what the CLI process reads through
    // NX_INI_DIR.
    std::ofstream(dir / "stub_analytics_plugin_object_detection.ini") << "deviceDependent=true\n";
    const auto [status, out] = runCli({"engine-manifest", "1"}, {{"NX_INI_DIR", dir.string()}});
    // The directory is removed before the assertions, so a failed ASSERT that returns early does
    // not leave it behind.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(json::parse(out)["capabilities"], "deviceDependent");
}

// The built module, as the host loads it: probe, agent, video and metadata, packets.
TEST(ObjectDetectionModule, ObjectsAndBestShotsThroughTheBuiltModule)
{
    // The error text is printed only when the module failed to load.
    ASSERT_TRUE(kx::test::builtModule().isLoaded()) << kx::test::builtModule().errorText();
    CameraSimulator camera;
    camera.setParams(kAbilityType, "faceEnable=1\nfullBodyEnable=1\nvehicleEnable=1\n");
    auto plugin = kx::test::builtModule().createPlugin(1);
    ASSERT_TRUE(plugin);
    auto engine = plugin->createEngine().value();
    ASSERT_TRUE(engine);
    const auto device = kx::host::makeDeviceInfo(cameraOf(camera));
    ASSERT_TRUE(engine->isCompatible(device.get()).value());
    auto agent = engine->obtainDeviceAgent(device.get()).value();
    ASSERT_TRUE(agent);
    kx::host::PacketRecorder recorder;
    agent->setHandler(&recorder);
    // All three classes are switched on, so Human and Truck both come through.
    agent->setSettings(kx::host::makeStringMap(
        {{"ai.person.enable", "true"}, {"ai.face.enable", "true"}, {"ai.vehicle.enable", "true"}}).get());

    // The video packet is stamped 5000000 µs; the metadata packet is stamped only 1.
    const auto video = nx::sdk::makeRefCounted<nx::sdk::analytics::CompressedVideoPacket>(5000000);
    const std::string text = xmlFrame(xmlObject("11", "Human") + xmlObject("12", "Truck"));
    const auto metadata = nx::sdk::makeRefCounted<nx::sdk::analytics::CustomMetadataPacket>(
        "xml", std::vector<char>(text.begin(), text.end()), 1);
    // Video is pushed first, then the same metadata twice.
    EXPECT_TRUE(agent->pushDataPacket(video.get()).isOk());
    EXPECT_TRUE(agent->pushDataPacket(metadata.get()).isOk());
    EXPECT_TRUE(agent->pushDataPacket(metadata.get()).isOk());
    // The handler is cleared before the recorder is read, so no packet arrives while it is being
    // read.
    agent->setHandler(nullptr);

    const auto packets = recorder.packets();
    // Six packets come back, three per metadata push. Index 3 repeats index 0's objects, track ids
    // included, so the second sighting of ids 11 and 12 keeps their tracks. Index 1 carries the
    // person's track id.
    ASSERT_EQ(packets.size(), 6u);
    EXPECT_EQ(packets[0]["objects"][0]["typeId"], "AI.Person");
    EXPECT_EQ(packets[0]["objects"][1]["typeId"], "AI.Truck");
    EXPECT_EQ(packets[3]["objects"], packets[0]["objects"]);
    EXPECT_EQ(packets[1]["trackId"], packets[0]["objects"][0]["trackId"]);
    // The last packet carries the video's 5000000, not the metadata's timestamp of 1.
    EXPECT_EQ(packets[5]["timestampUs"], 5000000);
}

TEST(ObjectDetectionModule, ThroughTheCli)
{
    CameraSimulator camera;
    camera.setParams(kAbilityType, "fullBodyEnable=1\n");
    const std::string frame = xmlFrame(xmlObject("7", "Person"));
    // The arguments send a frame, then video at 2000000 µs, then the same frame again; each
    // metadata-text is followed by the value 100.
    const auto [status, out] = runCli({"run", "1", "--url", camera.deviceUrl(), "--login", "admin",
        "--password", "admin123", "metadata-text", frame, "100", "video", "2000000", "metadata-text", frame, "100"});
    EXPECT_EQ(status, 0) << out;

    std::vector<json> packets;
    size_t start = 0;
    while (start < out.size())
    {
        const size_t end = out.find('\n', start);
        // With allow_exceptions false, a line that is not JSON parses to a discarded value whose
        // contains() is false, so only packet lines are kept.
        const json line = json::parse(out.substr(start, end - start), nullptr, false);
        if (line.contains("packet"))
            packets.push_back(line);
        // When the last line has no newline, end is npos, substr takes the rest of the output, and
        // start jumps to the end.
        start = end == std::string::npos ? out.size() : end + 1;
    }
    // Only two packets are expected and the first is stamped 2000000, so the frame sent before any
    // video packet yields none.
    ASSERT_EQ(packets.size(), 2u) << out;
    EXPECT_EQ(packets[0]["packet"], "object");
    EXPECT_EQ(packets[0]["timestampUs"], 2000000);
    EXPECT_EQ(packets[0]["objects"][0]["typeId"], "AI.Person");
    EXPECT_EQ(packets[1]["packet"], "bestShot");
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::object_detection::test
