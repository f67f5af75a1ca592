// The intelligent-analysis engine and device agent against a simulated camera.

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include <host/module_host.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/device_agent.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/engine.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/plugin.h>

#include "support/camera_simulator.h"
#include "support/log_capture.h"
#include "support/test_host.h"

namespace {

using namespace nx::sdk;
using namespace nx::sdk::analytics;
using namespace nx::vms_server_plugins::analytics;
using test::CameraSimulator;
using test::LogCapture;

// Tests one engine and its device agents against a simulated camera that answers HTTP parameter
// queries. The fixture fills the simulator's perimeterAbility and perimeterParam stores, builds
// the Plugin and then the Engine from it, and makeAgent obtains an agent whose handler is a
// PacketRecorder, so delivered event packets can be read back as JSON. Notifications are built as
// XML text and pushed as CustomMetadataPacket; settings go through setSettings and
// getPluginSideSettings, and probing through probeDevice. Tests that count requests clear the
// simulator's log just before the call they check. The last test drives the same path through the
// built module, as the host would.
constexpr char kAbility[] = "/cgi-bin/param.cgi?action=get&type=perimeterAbility&cameraID=1";
constexpr char kParam[] = "/cgi-bin/param.cgi?action=get&type=perimeterParam&cameraID=1";

// Builds one metadata stream holding one notification. The topic selects the rule and state fills
// IsInside. root and operation let tests vary the root element's name and the PropertyOperation,
// both of which the agent checks before it delivers anything.
std::string notification(const std::string& topic, const std::string& state,
    const std::string& root = "tt:MetadataStream", const std::string& operation = "Changed")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<" + root + " xmlns:tt=\"urn:kx:schema\" xmlns:wsnt=\"urn:kx:notify\" xmlns:tns1=\"urn:kx:topics\">"
        "<tt:Event><wsnt:NotificationMessage>"
        "<wsnt:Topic Dialect=\"urn:kx:dialect\">" + topic + "</wsnt:Topic>"
        "<wsnt:Message><tt:Message UtcTime=\"2026-12-13T10:00:00Z\" PropertyOperation=\"" + operation + "\">"
        "<tt:Source><tt:SimpleItem Name=\"VideoSourceConfigurationToken\" Value=\"videosource_config_cam1\"/></tt:Source>"
        "<tt:Data><tt:SimpleItem Name=\"ObjectId\" Value=\"7\"/>"
        "<tt:SimpleItem Name=\"IsInside\" Value=\"" + state + "\"/></tt:Data>"
        "</tt:Message></wsnt:Message></wsnt:NotificationMessage></tt:Event></" + root + ">";
}

// The topic the intrusion rule claims; its events carry the typeId intelligent.intrusion.
const std::string kIntrusionTopic = "tns1:RuleEngine/FieldDetector/ObjectsInside";

class IntelligentAgentTest: public ::testing::Test
{
protected:
    // Both stores are filled before any agent exists, because building an agent reads them;
    // sensitivity=3 is the camera value later tests expect to be shown back.
    IntelligentAgentTest()
    {
        camera.setParams("perimeterAbility", "alarmOutCount=1\nmaxRegionNum=4\n");
        camera.setParams("perimeterParam",
            "enableFlag=1\nalarmInterval=10\nsensitivity=3\ntargetTypeEnable=1\ntargetType=1\n");
    }

    // An empty url means the simulator's URL for camera 1; the credentials are the same for every
    // test.
    Ptr<DeviceInfo> deviceInfo(const std::string& url = {}) const
    {
        kx::host::CameraDescription description;
        description.url = url.empty() ? camera.deviceUrl(1) : url;
        description.login = "admin";
        description.password = "admin123";
        return kx::host::makeDeviceInfo(description);
    }

    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void. The handler is set before any packet is pushed, so every event reaches the
    // recorder.
    Ptr<ConsumingDeviceAgent> makeAgent()
    {
        auto result = engine->obtainDeviceAgent(deviceInfo().get());
        EXPECT_TRUE(result.isOk());
        auto agent = result.value();
        agent->setHandler(&recorder);
        return agent;
    }

    // Copies the text without a terminating zero under the codec name "xml"; the default timestamp
    // is 1000 µs.
    static Ptr<CustomMetadataPacket> packet(const std::string& text, int64_t timestampUs = 1000)
    {
        return makeRefCounted<CustomMetadataPacket>("xml", std::vector<char>(text.begin(), text.end()), timestampUs);
    }

    CameraSimulator camera;
    Ptr<intelligent_analysis::Plugin> plugin = makeRefCounted<intelligent_analysis::Plugin>();
    // Members initialize in declaration order, so plugin exists before engine takes plugin.get().
    Ptr<intelligent_analysis::Engine> engine = makeRefCounted<intelligent_analysis::Engine>(plugin.get());
    kx::host::PacketRecorder recorder;
};

} // namespace

TEST_F(IntelligentAgentTest, ConstructionReadsLimitsThenParameters)
{
    camera.clearLog();
    auto agent = makeAgent();
    const auto targets = camera.targets();
    // Each read is one exchange for the challenge and one authenticated request at most.
    std::vector<std::string> distinct;
    // Collapses runs of the same target, so a challenge plus its authenticated retry counts as one
    // read; for example [A, A, P, P] becomes [A, P].
    for (const auto& target: targets)
    {
        if (distinct.empty() || distinct.back() != target)
            distinct.push_back(target);
    }
    ASSERT_GE(distinct.size(), 2U);
    EXPECT_EQ(distinct.front(), kAbility);
    // Only requires that parameters were read at least once, whatever the order of the later
    // reads.
    EXPECT_EQ(camera.countRequests(kParam) >= 1, true);
    // The intrusion rule answered: it is supported and appears in the manifest.
    EXPECT_NE(agent->manifest().value().find("intelligent.intrusion"), std::string::npos);
}

TEST_F(IntelligentAgentTest, RefusedRuleIsAbsentFromManifestModelAndRequests)
{
    // A 404 on perimeterParam makes the intrusion rule unsupported.
    camera.script("/cgi-bin/param.cgi", "get", "perimeterParam", {404, ""});
    auto agent = makeAgent();
    const std::string manifest = agent->manifest().value();
    EXPECT_EQ(manifest.find("intelligent.intrusion"), std::string::npos) << manifest;
    std::string err;
    // The manifest must still parse as JSON once the rule's entry is left out.
    nx::kit::Json::parse(manifest, err);
    EXPECT_TRUE(err.empty()) << manifest;

    // Clears the log after construction, so the loop below sees only what the two settings calls
    // sent.
    camera.clearLog();
    const auto first = agent->setSettings(makeRefCounted<StringMap>().get());
    const auto second = agent->setSettings(makeRefCounted<StringMap>().get());
    ASSERT_TRUE(second.isOk() && second.value());
    EXPECT_EQ(second.value()->model().find("Intrusion"), std::string::npos);
    for (const auto& target: camera.targets())
        EXPECT_EQ(target.find("perimeter"), std::string::npos) << target;
}

TEST_F(IntelligentAgentTest, FirstSettingsCallShowsCameraValuesAndSecondWrites)
{
    // The first call returns the camera's values (3, not the host's 5) without sending any
    // request; the second call writes.
    auto agent = makeAgent();
    camera.clearLog();
    auto hostValues = makeRefCounted<StringMap>();
    hostValues->addItem("Intrusion.sensitivity", "5");
    const auto first = agent->setSettings(hostValues.get());
    ASSERT_TRUE(first.isOk() && first.value());
    EXPECT_TRUE(camera.targets().empty()) << "the first settings call must not reach the camera";
    EXPECT_STREQ(first.value()->values()->value("Intrusion.sensitivity"), "3");
    EXPECT_STREQ(first.value()->values()->value("Intrusion.enable"), "true");
    std::string err;
    const auto model = nx::kit::Json::parse(first.value()->model(), err);
    EXPECT_TRUE(err.empty());
    EXPECT_EQ(model["type"].string_value(), "Settings");
    EXPECT_EQ(model.dump(), first.value()->model()) << "the model is the JSON writer's text";

    // The host sends back what it was shown, with the user's changes: a polygon and a sensitivity.
    auto edited = makeRefCounted<StringMap>();
    // Copies everything that was shown, so the request differs from the camera's state only by the
    // two edits below.
    const IStringMap* shown = first.value()->values();
    for (int i = 0; i < shown->count(); ++i)
        edited->addItem(shown->key(i), shown->value(i));
    edited->setItem("Intrusion.sensitivity", "5");
    edited->setItem("Intrusion.polygon1.figure", "{\"figure\": {\"color\": \"#e040fb\", \"points\": "
        "[[0.1, 0.1], [0.9, 0.1], [0.5, 0.8]]}, \"label\": \"\", \"showOnCamera\": false}");
    const auto second = agent->setSettings(edited.get());
    ASSERT_TRUE(second.isOk());
    const auto sets = camera.setRequests();
    ASSERT_EQ(sets.size(), 1U);
    // rfind with position 0 is a prefix check: the set must start with the perimeterParam set
    // query.
    EXPECT_EQ(sets[0].target.rfind("/cgi-bin/param.cgi?action=set&type=perimeterParam&cameraID=1&", 0), 0U)
        << sets[0].target;
    EXPECT_NE(sets[0].target.find("&sensitivity=5"), std::string::npos) << sets[0].target;
    // The one triangle becomes regionCount=1, with pointCount=3 from its three points.
    EXPECT_NE(sets[0].target.find("&regionCount=1&regionBegin=1&pointCount=3"), std::string::npos) << sets[0].target;
}

TEST_F(IntelligentAgentTest, CurrentSettingsGiveNoAnswerWhenARereadFails)
{
    auto agent = makeAgent();
    // The sentinel error shows whether getPluginSideSettings wrote to the result at all.
    SettingsResult answered = error(ErrorCode::otherError, "untouched");
    agent->getPluginSideSettings(&answered);
    ASSERT_TRUE(answered.isOk() && answered.value());
    EXPECT_STREQ(answered.value()->values()->value("Intrusion.sensitivity"), "3");

    // A 500 on the reread leaves the result untouched: the sentinel message survives.
    camera.script("/cgi-bin/param.cgi", "get", "perimeterParam", {500, ""});
    SettingsResult unanswered = error(ErrorCode::otherError, "untouched");
    agent->getPluginSideSettings(&unanswered);
    EXPECT_FALSE(unanswered.isOk());
    EXPECT_EQ(unanswered.error().errorMessage, "untouched");
}

TEST_F(IntelligentAgentTest, RawTextFiltersDeliverNothing)
{
    // Topics no rule claims, a stream without a notification, empty text and a packet with no data
    // are each accepted as Ok. None delivers a packet or logs a line.
    auto agent = makeAgent();
    LogCapture log;
    const std::string objectTopic = notification("tns1:RuleEngine/ObjectDetection/Object", "true");
    const std::string plateTopic = notification("tns1:RuleEngine/Recognition/LicensePlate", "true");
    const std::string noNotification = "<tt:MetadataStream><tt:VideoAnalytics/></tt:MetadataStream>";
    for (const auto& text: {objectTopic, plateTopic, noNotification, std::string()})
    {
        EXPECT_TRUE(agent->pushDataPacket(packet(text).get()).isOk());
    }
    auto nullData = makeRefCounted<CustomMetadataPacket>();
    EXPECT_TRUE(agent->pushDataPacket(nullData.get()).isOk());
    EXPECT_TRUE(recorder.packets().empty());
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(IntelligentAgentTest, NotificationBecomesOneEventPacket)
{
    auto agent = makeAgent();
    // A packet without a terminating zero: the text is read within its size.
    std::string text = notification(kIntrusionTopic, "true");
    std::vector<char> bytes(text.begin(), text.end());
    // The packet's timestamp, 123456789, becomes the event packet's timestampUs.
    auto unterminated = makeRefCounted<CustomMetadataPacket>("xml", bytes, 123456789);
    ASSERT_TRUE(agent->pushDataPacket(unterminated.get()).isOk());
    // IsInside "false" gives the FINISHED caption with isActive false.
    ASSERT_TRUE(agent->pushDataPacket(packet(notification(kIntrusionTopic, "false"), 5).get()).isOk());

    const auto packets = recorder.packets();
    ASSERT_EQ(packets.size(), 2U);
    EXPECT_EQ(packets[0]["packet"], "event");
    EXPECT_EQ(packets[0]["timestampUs"], 123456789);
    EXPECT_EQ(packets[0]["durationUs"], 0);
    ASSERT_EQ(packets[0]["events"].size(), 1U);
    EXPECT_EQ(packets[0]["events"][0]["typeId"], "intelligent.intrusion");
    EXPECT_EQ(packets[0]["events"][0]["caption"], "Intrusion:STARTED");
    EXPECT_EQ(packets[0]["events"][0]["isActive"], true);
    EXPECT_EQ(packets[1]["events"][0]["caption"], "Intrusion:FINISHED");
    EXPECT_EQ(packets[1]["events"][0]["isActive"], false);
}

TEST_F(IntelligentAgentTest, MetadataStreamIsFoundByExactLocalName)
{
    auto agent = makeAgent();
    LogCapture log;
    // A root without a prefix still matches, because only the local name is compared.
    agent->pushDataPacket(packet(notification(kIntrusionTopic, "1", "MetadataStream")).get());
    EXPECT_EQ(recorder.packets().size(), 1U);
    // Case counts: "metadatastream" is not found, nothing is delivered and the missing-root line
    // is logged once.
    agent->pushDataPacket(packet(notification(kIntrusionTopic, "1", "tt:metadatastream")).get());
    EXPECT_EQ(recorder.packets().size(), 1U);
    EXPECT_EQ(log.count("[device_agent] 50parse xml, no find Parameters!"), 1U);
    // Unclosed XML fails to parse and logs its own line.
    agent->pushDataPacket(packet("<NotificationMessage><unclosed>").get());
    EXPECT_EQ(log.count("[device_agent] 43zq parse xml doc error!"), 1U);
    // Not "Changed": no rule claims it, and nothing is delivered.
    agent->pushDataPacket(packet(notification(kIntrusionTopic, "1", "tt:MetadataStream", "Initialized")).get());
    EXPECT_EQ(recorder.packets().size(), 1U);
    // A null packet is the one case that returns an error; it is logged as contrary to the
    // manifest's stream filter.
    EXPECT_FALSE(agent->pushDataPacket(nullptr).isOk());
    EXPECT_EQ(log.count("ERROR: Intelligent Received Metadata packet, contrary to streamTypeFilter in Manifest."), 1U);
}

TEST_F(IntelligentAgentTest, ProbeTable)
{
    // vendor, model and url scheme decide whether deviceInfo is queried at all; status scripts the
    // camera's reply to that query.
    struct Case { std::string vendor; std::string model; std::string url; int status; bool compatible; };
    const Case cases[] = {
        {"Kalmero Inc", "KX-100", camera.deviceUrl(1), 200, true},
        {"Kalmero Inc", "KY-7", camera.deviceUrl(2), 200, true},
        {"Other", "KX-100", camera.deviceUrl(1), 200, false},
        {"Kalmero Inc", "ZX-1", camera.deviceUrl(1), 200, false},
        {"Kalmero Inc", "KX-100", "rtsp://127.0.0.1/x", 200, false},
        {"Kalmero Inc", "KX-100", camera.deviceUrl(1), 404, false},
    };
    camera.setParams("deviceInfo", "model=KX-100\n");
    for (const auto& c: cases)
    {
        // Log and scripted replies are reset for each case, so a 404 scripted for one case cannot
        // answer a later one.
        camera.clearLog();
        camera.clearRules();
        if (c.status != 200)
            camera.script("/cgi-bin/param.cgi", "get", "deviceInfo", {c.status, ""});
        kx::host::CameraDescription description{c.url, c.vendor, c.model, "admin", "admin123"};
        LogCapture log;
        EXPECT_EQ(engine->probeDevice(kx::host::makeDeviceInfo(description).get()), c.compatible) << c.model << c.url;
        // The request is expected only for the vendor "Kalmero Inc", a model other than ZX-1, and
        // an http URL. For example, the rtsp case is never asked and is refused.
        const bool asked = c.vendor == "Kalmero Inc" && c.model != "ZX-1" && c.url.rfind("http", 0) == 0;
        EXPECT_EQ(camera.countRequests("/cgi-bin/param.cgi?action=get&type=deviceInfo") > 0, asked);
        // The failure line appears only when the camera answered 404.
        EXPECT_EQ(log.count(" Not Support Intell, urlResponse:Error,return=404"), c.status == 404 ? 1U : 0U);
    }
    // An unreachable camera is refused; the line ends with the empty reply.
    LogCapture log;
    // refusedPort gives a port where connecting fails, so the reply is empty and the logged line
    // ends right after "urlResponse:".
    kx::host::CameraDescription unreachable{
        "http://127.0.0.1:" + std::to_string(CameraSimulator::refusedPort()) + "/", "Kalmero Inc", "KX-1", "a", "b"};
    EXPECT_FALSE(engine->probeDevice(kx::host::makeDeviceInfo(unreachable).get()));
    EXPECT_EQ(log.count("[engine] Host:127.0.0.1 Not Support Intell, urlResponse:"), 1U);
}

TEST_F(IntelligentAgentTest, NothingReachesTheHostFromABrokenUrl)
{
    // A malformed URL still yields an agent, but no request reaches the simulator; an empty
    // settings map succeeds, while a null one fails.
    kx::host::CameraDescription description{"http://[broken", "Kalmero Inc", "KX-1", "a", "b"};
    auto result = engine->obtainDeviceAgent(kx::host::makeDeviceInfo(description).get());
    ASSERT_TRUE(result.isOk() && result.value());
    EXPECT_TRUE(camera.targets().empty());
    EXPECT_TRUE(result.value()->setSettings(makeRefCounted<StringMap>().get()).isOk());
    EXPECT_FALSE(result.value()->setSettings(nullptr).isOk());
}

TEST(IntelligentThroughModule, ProbeAgentSettingsAndEventAsTheHostDrivesThem)
{
    const auto& module = kx::test::builtModule();
    ASSERT_TRUE(module.isLoaded()) << module.errorText();
    CameraSimulator camera;
    camera.setParams("deviceInfo", "model=KX-100\n");
    camera.setParams("perimeterAbility", "alarmOutCount=1\nmaxRegionNum=4\n");
    // sensitivity=2 differs from the fixture's 3, so the value shown proves the module read this
    // camera.
    camera.setParams("perimeterParam", "enableFlag=1\nsensitivity=2\n");

    auto plugin = module.createPlugin(0);
    ASSERT_TRUE(plugin);
    auto engine = plugin->createEngine().value();
    ASSERT_TRUE(engine);
    const auto info = kx::host::makeDeviceInfo({camera.deviceUrl(1), "Kalmero Inc", "KX-100", "admin", "admin123"});
    EXPECT_TRUE(engine->isCompatible(info.get()).value());

    kx::host::PacketRecorder recorder;
    {
        auto agent = engine->obtainDeviceAgent(info.get()).value();
        ASSERT_TRUE(agent);
        agent->setHandler(&recorder);
        const auto settings = agent->setSettings(makeRefCounted<StringMap>().get());
        ASSERT_TRUE(settings.isOk() && settings.value());
        EXPECT_STREQ(settings.value()->values()->value("Intrusion.sensitivity"), "2");
        const std::string text = notification(kIntrusionTopic, "true");
        auto packet = makeRefCounted<CustomMetadataPacket>("xml", std::vector<char>(text.begin(), text.end()), 77);
        EXPECT_TRUE(agent->pushDataPacket(packet.get()).isOk());
        agent->setHandler(nullptr);
    }
    const auto packets = recorder.packets();
    ASSERT_EQ(packets.size(), 1U);
    EXPECT_EQ(packets[0]["events"][0]["caption"], "Intrusion:STARTED");
    EXPECT_EQ(packets[0]["timestampUs"], 77);
}
