// The advanced engine and device agent against a simulated camera, and through the built module.

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include <host/module_host.h>
#include <nx/vms_server_plugins/analytics/advanced_intelligent_analysis/advanced_intelligent_setting_collection.h>
#include <nx/vms_server_plugins/analytics/advanced_intelligent_analysis/device_agent.h>
#include <nx/vms_server_plugins/analytics/advanced_intelligent_analysis/engine.h>
#include <nx/vms_server_plugins/analytics/advanced_intelligent_analysis/ini.h>

#include "advanced_test_support.h"
#include "support/log_capture.h"
#include "support/test_host.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

using namespace nx::sdk;
using namespace nx::sdk::analytics;
using advanced_intelligent_analysis::AdvancedIntelligentSettingCollection;

// The probe's target prefix, with the camera ID after it; the table checks each target with
// rfind(..., 0) as a starts-with test.
const char kProbePath[] = "/cgi-bin/param.cgi?action=get&type=getSupportIntelligences&cameraID=";

// The engine manifest up to the capabilities string. The golden test appends deviceDependent or
// nothing depending on the ini, then kManifestMiddle, the settings model and the closing brace.
const char kManifestHead[] =
    "{\n"
    "    \"typeLibrary\":\n"
    "    {\n"
    "        \"eventTypes\":\n"
    "        [\n"
    "            {\n"
    "                \"id\": \"advancedIntelligent.smoker\",\n"
    "                \"name\": \"Smoker Detection\",\n"
    "                \"flags\": \"stateDependent|regionDependent\"\n"
    "            },\n"
    "            {\n"
    "                \"id\": \"advancedIntelligent.flameSmoke\",\n"
    "                \"name\": \"Smoke and Flame Detection\",\n"
    "                \"flags\": \"stateDependent|regionDependent\"\n"
    "            },\n"
    "            {\n"
    "                \"id\": \"advancedIntelligent.fireSpot\",\n"
    "                \"name\": \"Fire Spot Detection\",\n"
    "                \"flags\": \"stateDependent|regionDependent\"\n"
    "            }\n"
    "        ]\n"
    "    },\n"
    "    \"capabilities\": \"";

const char kManifestMiddle[] =
    "\",\n"
    "    \"streamTypeFilter\": \"metadata\",\n"
    "    \"deviceAgentSettingsModel\": ";

// Wraps text as an xml metadata packet whose bytes carry no terminating zero; the timestamp
// defaults to 1000 us.
Ptr<CustomMetadataPacket> packet(const std::string& text, int64_t timestampUs = 1000)
{
    return makeRefCounted<CustomMetadataPacket>("xml", std::vector<char>(text.begin(), text.end()), timestampUs);
}

class AdvancedAgentTest: public ::testing::Test
{
protected:
    // answerAdvancedReads runs in the constructor, so its answers are in place before any test
    // body adds its own scripts.
    AdvancedAgentTest() { answerAdvancedReads(camera); }

    Ptr<DeviceInfo> device(const std::string& url = {}) const
    {
        // An empty url means channel 1 of the simulator; the password is kPassword, which the log
        // checks search for.
        return kx::host::makeDeviceInfo({url.empty() ? camera.deviceUrl(1) : url, "Kalmero Inc", "KX-1000",
            "admin", kPassword});
    }

    // The agent reads from the camera while it is obtained, which the construction test counts on;
    // the handler is set at once so that later packets reach recorder.
    Ptr<ConsumingDeviceAgent> makeAgent(const std::string& url = {})
    {
        auto result = engine->obtainDeviceAgent(device(url).get());
        EXPECT_TRUE(result.isOk());
        auto agent = result.value();
        agent->setHandler(&recorder);
        return agent;
    }

    CameraSimulator camera{advancedCameraOptions()};
    Ptr<advanced_intelligent_analysis::Engine> engine = makeRefCounted<advanced_intelligent_analysis::Engine>();
    kx::host::PacketRecorder recorder;
};

TEST_F(AdvancedAgentTest, ProbeTable)
{
    // compatible is probeDevice's answer, asked says whether any request reached the camera, and
    // logged says whether exactly one [engine] line is expected.
    struct Case
    {
        std::string url;
        std::string vendor;
        Reply reply;
        bool compatible;
        bool asked;
        bool logged;
    };
    // A port with nothing listening: the probe is attempted but refused, so no request reaches the
    // camera and the failure is logged with an empty reply.
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(CameraSimulator::refusedPort()) + "/?channel=1";
    // Values 28, 29 and 30 are compatible and 5 is not; an empty body, a 404 or an Error line is
    // incompatible, and only the last two are logged. Channel 0, an unparsable URL and another
    // vendor are turned away before any request.
    const Case cases[] = {
        {camera.deviceUrl(1), "Kalmero Inc", {200, "deviceType=3\nintelligenceAnalyse=29\nother=1\n"}, true, true, false},
        {camera.deviceUrl(2), "Kalmero Inc", {200, "intelligenceAnalyse=28\n"}, true, true, false},
        {camera.deviceUrl(1), "Kalmero Inc", {200, "intelligenceAnalyse=30\r\n"}, true, true, false},
        {camera.deviceUrl(1), "Kalmero Inc", {200, "intelligenceAnalyse=5\n"}, false, true, false},
        {camera.deviceUrl(1), "Kalmero Inc", {200, ""}, false, true, false},
        {camera.deviceUrl(1), "Kalmero Inc", {404, ""}, false, true, true},
        {camera.deviceUrl(1), "Kalmero Inc", {200, "Error,return=5\nintelligenceAnalyse=29\n"}, false, true, true},
        {camera.deviceUrl(0), "Kalmero Inc", {200, "intelligenceAnalyse=29\n"}, false, false, false},
        {"http://[broken", "Kalmero Inc", {200, "intelligenceAnalyse=29\n"}, false, false, false},
        {camera.deviceUrl(1), "Other", {200, "intelligenceAnalyse=29\n"}, false, false, false},
        {refused, "Kalmero Inc", {200, ""}, false, false, true},
    };
    for (const auto& c: cases)
    {
        // Rules and the request log are reset per case so that one row's script and requests
        // cannot leak into the next.
        camera.clearRules();
        camera.clearLog();
        camera.script("/cgi-bin/param.cgi", "get", "getSupportIntelligences", c.reply);
        LogCapture log;
        const auto info = kx::host::makeDeviceInfo({c.url, c.vendor, "KX-1000", "admin", kPassword});
        EXPECT_EQ(engine->probeDevice(info.get()), c.compatible) << c.url << " " << c.reply.body;
        const auto targets = camera.targets();
        EXPECT_EQ(!targets.empty(), c.asked) << c.url;
        for (const auto& target: targets)
            EXPECT_EQ(target.rfind(kProbePath, 0), 0U) << target;
        if (c.logged)
        {
            // The reply as the log shows it: a 404 appears as Error,return=404, a request that
            // reached the camera as its body, and a refused one as empty. loggedText then escapes
            // it, for example the Error row's newlines.
            const std::string reply = c.reply.status == 404 ? "Error,return=404" : c.asked ? c.reply.body : "";
            EXPECT_EQ(log.linesWith("[engine]"), std::vector<std::string>{
                "[engine] Host:127.0.0.1 Not Support Advanced Intelligent, urlResponse:" + loggedText(reply)}) << c.url;
        }
        else
        {
            EXPECT_TRUE(log.linesWith("[engine]").empty()) << log.linesWith("[engine]").front();
        }
        // No row may log the password, whatever the URL or the reply.
        EXPECT_EQ(log.count(kPassword), 0U);
    }
    // Each row cleared the log and the last row never reached the camera, so the earlier channel 2
    // probe must no longer be listed.
    EXPECT_EQ(camera.countRequests(std::string(kProbePath) + "2"), 0U) << "log cleared per case";
}

TEST_F(AdvancedAgentTest, ManifestGolden)
{
    // The capture starts before manifest(), so any line that call writes would be caught.
    LogCapture log;
    const std::string manifest = engine->manifest().value();
    const AdvancedIntelligentSettingCollection collection;
    // The expected text is assembled from a fresh collection, so this checks the framing around
    // the items and whether deviceDependent appears.
    const std::string model = engine->buildDeviceAgentSettingsModel(collection);
    EXPECT_EQ(manifest, kManifestHead
        + std::string(advanced_intelligent_analysis::ini().deviceDependent ? "deviceDependent" : "")
        + kManifestMiddle + model + "\n}\n");
    EXPECT_TRUE(log.lines().empty()) << "the manifest is not logged";

    // The model's fixed pieces around the switches and the sections.
    const std::string pieceA =
        "{\n"
        "    \"type\": \"Settings\",\n"
        "    \"items\": \n"
        "    [\n"
        "        {\n"
        "            \"type\": \"GroupBox\",\n"
        "            \"caption\": \"Notify Event Type\",\n"
        "            \"items\":\n"
        "            [ ";
    const std::string pieceB = "]\n        }  \n    ],\n    \"sections\": \n    [";
    const std::string pieceC = " \n    ]\n}\n";
    // The model is exactly pieceA, the switches, pieceB, the sections and pieceC, with every space
    // and line break included.
    EXPECT_EQ(model, pieceA + collection.getReportEventTypeItem() + pieceB + collection.getSettingSection() + pieceC);

    std::string error;
    // Parsing proves the concatenation is valid JSON and lets single items be compared below.
    const auto json = nx::kit::Json::parse(manifest, error);
    ASSERT_TRUE(error.empty()) << error;
    const auto& settings = json["deviceAgentSettingsModel"];
    EXPECT_EQ(settings["items"][0]["caption"].string_value(), "Notify Event Type");
    const auto& switches = settings["items"][0]["items"].array_items();
    ASSERT_EQ(switches.size(), 3U);
    // The dump lists keys in alphabetical order, so the expected text does too.
    EXPECT_EQ(switches[1].dump(), "{\"caption\": \"Smoke And Flame Detection\", \"defaultValue\": false, "
        "\"name\": \"event.smokeFlame.enable\", \"type\": \"CheckBox\"}");
    const auto& sections = settings["sections"].array_items();
    ASSERT_EQ(sections.size(), 3U);
    // Section names differ from the event type ids: Smoker, SmokeFlame and FireSpot, in that
    // order.
    EXPECT_EQ(sections[0]["name"].string_value(), "advancedIntelligent.Smoker");
    EXPECT_EQ(sections[1]["name"].string_value(), "advancedIntelligent.SmokeFlame");
    EXPECT_EQ(sections[2]["name"].string_value(), "advancedIntelligent.FireSpot");

    // The fire spot Section: boxes, a sensitivity up to 100, no limit type, no snapshot.
    const auto& fireSpot = sections[2]["items"][0];
    EXPECT_EQ(fireSpot["caption"].string_value(), "Fire Spot Detection");
    // A Repeater of 8 box groups, where # stands for the box number, as in the
    // FireSpot.box1.figure key used later.
    EXPECT_EQ(fireSpot["items"][0].dump(), "{\"count\": 8, \"template\": {\"caption\": \"Box #\", "
        "\"filledCheckItems\": [\"FireSpot.box#.figure\"], \"items\": [{\"name\": \"FireSpot.box#.figure\", "
        "\"type\": \"BoxFigure\"}], \"type\": \"GroupBox\"}, \"type\": \"Repeater\"}");
    const auto& config = fireSpot["items"][1]["items"].array_items();
    ASSERT_EQ(config.size(), 3U);
    EXPECT_EQ(config[2].dump(), "{\"caption\": \"Sensitivity\", \"defaultValue\": 1, \"maxValue\": 100, "
        "\"minValue\": 1, \"name\": \"FireSpot.sensitivity\", \"type\": \"SpinBox\"}");
    EXPECT_EQ(fireSpot["items"][2]["items"].array_items().size(), 6U);
    // The smoker's third config item tops out at 5, against 100 for the fire spot sensitivity.
    EXPECT_EQ(sections[0]["items"][0]["items"][1]["items"][2]["maxValue"].int_value(), 5);
    EXPECT_EQ(manifest.find("LimitType"), std::string::npos);
    // napshot matches both Snapshot and snapshot.
    EXPECT_EQ(manifest.find("napshot"), std::string::npos);
}

TEST_F(AdvancedAgentTest, ConstructionLogsTheConnectionWithoutCredentials)
{
    {
        // A URL that carries credentials is logged without them.
        LogCapture log;
        // The password sits in the URL's user part, and the construction line must still not show
        // it.
        makeAgent("http://admin:" + std::string(kPassword) + "@127.0.0.1:"
            + std::to_string(camera.port()) + "/onvif/device_service?channel=1");
        EXPECT_EQ(log.count("====>Engine::doObtainDeviceAgent:"), 1U);
        EXPECT_EQ(log.count(kPassword), 0U);
    }
    // The request log is cleared so the request list below holds only the second agent's reads.
    camera.clearLog();
    LogCapture log;
    auto agent = makeAgent();
    const auto lines = log.linesWith("[device_agent]");
    ASSERT_EQ(lines.size(), 2U);
    // Only the line's start and its ending are compared; the host part between them is left
    // unchecked.
    EXPECT_EQ(lines[0].rfind("[device_agent] ====>Engine::doObtainDeviceAgent:http://", 0), 0U) << lines[0];
    const std::string ending = ":" + std::to_string(camera.port())
        + "/onvif/device_service?channel=1 Vendor:Kalmero Inc login:admin";
    ASSERT_GT(lines[0].size(), ending.size());
    // The ending holds the port, the path with its channel query, the vendor and the login, and no
    // password.
    EXPECT_EQ(lines[0].substr(lines[0].size() - ending.size()), ending) << lines[0];
    EXPECT_EQ(lines[1], "[device_agent] Host:127.0.0.1 Port:" + std::to_string(camera.port())
        + " isHttps:0 ChannelID:1");

    // Every rule was read: limits first, then parameters, in collection order.
    std::vector<std::string> types;
    for (const auto& request: camera.requests())
    {
        // Only authenticated requests count, and consecutive repeats of one query collapse into
        // one entry.
        if (request.authenticated && (types.empty() || types.back() != request.query))
            types.push_back(request.query);
    }
    EXPECT_EQ(types, (std::vector<std::string>{
        "action=get&type=smokeParamAbility&cameraID=1", "action=get&type=fireSmokeParamAbility&cameraID=1",
        "action=get&type=smallFireParamAbility&cameraID=1", "action=get&type=smokeParam&cameraID=1",
        "action=get&type=fireSmokeParam&cameraID=1", "action=get&type=smallFireParam&cameraID=1"}));

    // Settings, current settings and events: no line ever holds the password.
    agent->setSettings(makeRefCounted<StringMap>().get());
    // The second call is the one that writes, since the settings test shows the first call never
    // reaches the camera.
    agent->setSettings(makeRefCounted<StringMap>().get());
    SettingsResult current;
    agent->getPluginSideSettings(&current);
    // One fire spot event, so that the event path's logging is checked for the password as well.
    agent->pushDataPacket(packet(metadataXml(kFireSpotTopic, "<tt:SimpleItem Name=\"State\" Value=\"1\"/>")).get());
    EXPECT_EQ(log.count(kPassword), 0U);
    EXPECT_EQ(agent->manifest().value().find(kPassword), std::string::npos);
    EXPECT_EQ(log.count("DeviceAgent::manifestString"), 0U) << "the manifest is not logged";
}

TEST_F(AdvancedAgentTest, SettingsRoadAndUnsupportedRule)
{
    // The smoke and flame parameter read answers with an error line, so that rule is treated as
    // unsupported and its event type disappears from the agent manifest.
    camera.script("/cgi-bin/param.cgi", "get", "fireSmokeParam", {200, "Error,return=-1\n"});
    auto agent = makeAgent();
    const std::string manifest = agent->manifest().value();
    EXPECT_EQ(manifest.find("advancedIntelligent.flameSmoke"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("advancedIntelligent.smoker"), std::string::npos);
    EXPECT_NE(manifest.find("advancedIntelligent.fireSpot"), std::string::npos);

    camera.clearLog();
    const auto first = agent->setSettings(makeRefCounted<StringMap>().get());
    ASSERT_TRUE(first.isOk() && first.value());
    // After clearLog, targets() holds only this call's requests.
    EXPECT_TRUE(camera.targets().empty()) << "the first settings call must not reach the camera";
    const IStringMap* shown = first.value()->values();
    // These values are the rule settings read back; no SmokeFlame key exists because that rule is
    // unsupported.
    EXPECT_STREQ(shown->value("event.fireSpot.enable"), "true");
    EXPECT_STREQ(shown->value("FireSpot.alarmInterval"), "5");
    EXPECT_STREQ(shown->value("Smoker.sensitivity"), "1");
    EXPECT_EQ(shown->value("SmokeFlame.enable"), nullptr);
    std::string error;
    const auto model = nx::kit::Json::parse(first.value()->model(), error);
    EXPECT_EQ(model["items"][0]["caption"].string_value(), "Notify Event Type");
    // 2 sections, against 3 in the engine manifest: the unsupported smoke and flame section is
    // dropped.
    EXPECT_EQ(model["sections"].array_items().size(), 2U);

    // The host draws a fire spot box: it goes to the camera in the grid.
    auto edited = makeRefCounted<StringMap>();
    // The shown values are copied so that the edit changes only the box figure.
    for (int i = 0; i < shown->count(); ++i)
        edited->addItem(shown->key(i), shown->value(i));
    // Worked numbers: corners 0.25,0.5 and 0.75,1.0 give topX 96 and topY 120, and the 0.5 by 0.5
    // size gives width 192 and height 120, which fits a 384 by 240 grid.
    edited->setItem("FireSpot.box1.figure", figureValue("[[0.25, 0.5], [0.75, 1.0]]"));
    ASSERT_TRUE(agent->setSettings(edited.get()).isOk());
    const auto sets = camera.setRequests();
    ASSERT_EQ(sets.size(), 2U) << "smoker and fire spot; smoke and flame is unsupported";
    EXPECT_EQ(sets[0].type, "smokeParam");
    // The second write is the fire spot rule's, and it carries the box.
    EXPECT_NE(sets[1].target.find("&topX=96&topY=120&width=192&height=120&"), std::string::npos) << sets[1].target;
}

TEST_F(AdvancedAgentTest, MetadataRoad)
{
    auto agent = makeAgent();
    // The capture starts after makeAgent, so construction lines are left out.
    LogCapture log;
    const std::string plate = metadataXml("tns1:RuleEngine/Recognition/LicensePlate",
        "<tt:SimpleItem Name=\"State\" Value=\"1\"/>");
    // The licence plate topic matches no rule here: the packet is accepted but yields no event.
    EXPECT_TRUE(agent->pushDataPacket(packet(plate).get()).isOk());
    EXPECT_TRUE(recorder.packets().empty());
    EXPECT_EQ(log.count("[device_agent] <?xml"), 1U) << "logged and parsed";
    // Each setting builder logs its failed topic match once.
    EXPECT_EQ(log.count("[smoke_flame_setting_builder] parse Topic fail"), 1U);
    EXPECT_EQ(log.count("[fire_spot_setting_builder] parse Topic fail"), 1U);

    const std::string smoke = metadataXml(kSmokeFlameTopic,
        "<tt:SimpleItem Name=\"ObjectId\" Value=\"3\"/><tt:SimpleItem Name=\"State\" Value=\"1\"/>", "Initialized");
    std::vector<char> bytes(smoke.begin(), smoke.end()); //< No terminating zero.
    // The timestamp 777 must reach the emitted packet unchanged.
    EXPECT_TRUE(agent->pushDataPacket(makeRefCounted<CustomMetadataPacket>("xml", bytes, 777).get()).isOk());
    const auto packets = recorder.packets();
    ASSERT_EQ(packets.size(), 1U);
    EXPECT_EQ(packets[0]["timestampUs"], 777);
    EXPECT_EQ(packets[0]["durationUs"], 0);
    EXPECT_EQ(packets[0]["events"][0]["typeId"], "advancedIntelligent.flameSmoke");
    EXPECT_EQ(packets[0]["events"][0]["caption"], "SmokeFlame:STARTED");

    log.clear();
    // Broken XML and a document without parameters are each logged once and emit nothing.
    agent->pushDataPacket(packet("<NotificationMessage><unclosed>").get());
    agent->pushDataPacket(packet("<tt:metadatastream><NotificationMessage/></tt:metadatastream>").get());
    EXPECT_EQ(log.count("[device_agent] 42zq parse xml doc error!"), 1U);
    EXPECT_EQ(log.count("[device_agent] 49parse xml, no find Parameters!"), 1U);
    // A null packet fails and logs the streamTypeFilter error.
    EXPECT_FALSE(agent->pushDataPacket(nullptr).isOk());
    EXPECT_EQ(log.count("[device_agent] ERROR: Intelligent Received Metadata packet, contrary to streamTypeFilter in Manifest."), 1U);
    // Still only the one smoke and flame packet from before.
    EXPECT_EQ(recorder.packets().size(), 1U);
}

// The built module, as the host loads it: index 3 is the advanced plug-in.
TEST(AdvancedModule, FireSpotThroughTheBuiltModule)
{
    // The module is loaded once per process; its error text explains a failed load.
    ASSERT_TRUE(kx::test::builtModule().isLoaded()) << kx::test::builtModule().errorText();
    CameraSimulator camera(advancedCameraOptions());
    answerAdvancedReads(camera);
    auto plugin = kx::test::builtModule().createPlugin(3);
    ASSERT_TRUE(plugin);
    auto engine = plugin->createEngine().value();
    ASSERT_TRUE(engine);
    // A different model name from the fixture's, and it is still compatible.
    const auto device = kx::host::makeDeviceInfo({camera.deviceUrl(1), "Kalmero Inc", "KY-20", "admin", kPassword});
    ASSERT_TRUE(engine->isCompatible(device.get()).value());
    auto agent = engine->obtainDeviceAgent(device.get()).value();
    ASSERT_TRUE(agent);
    kx::host::PacketRecorder recorder;
    agent->setHandler(&recorder);
    // An empty first settings call comes before the real values, since the first call never
    // reaches the camera.
    agent->setSettings(kx::host::makeStringMap({}).get());
    auto values = emptyFigures("FireSpot", ".box");
    values["event.fireSpot.enable"] = "true";
    values["FireSpot.enable"] = "true";
    values["FireSpot.box1.figure"] = figureValue("[[0.25, 0.5], [0.75, 1.0]]");
    // The values become a JSON object, which makeStringMap takes.
    nlohmann::json host = nlohmann::json::object();
    for (const auto& [key, value]: values)
        host[key] = value;
    ASSERT_TRUE(agent->setSettings(kx::host::makeStringMap(host).get()).isOk());
    const auto text = metadataXml(kFireSpotTopic, "<tt:SimpleItem Name=\"State\" Value=\"true\"/>");
    EXPECT_TRUE(agent->pushDataPacket(packet(text, 42).get()).isOk());
    // The handler is cleared so that no later packet reaches the recorder while its packets are
    // read.
    agent->setHandler(nullptr);

    const auto packets = recorder.packets();
    ASSERT_EQ(packets.size(), 1U);
    EXPECT_EQ(packets[0]["events"][0]["typeId"], "advancedIntelligent.fireSpot");
    EXPECT_EQ(packets[0]["events"][0]["caption"], "FireSpot:STARTED");
    bool boxWritten = false;
    for (const auto& set: camera.setRequests())
        boxWritten |= set.type == "smallFireParam" && set.target.find("&topX=96&topY=120&width=192&height=120") != std::string::npos;
    EXPECT_TRUE(boxWritten);
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
