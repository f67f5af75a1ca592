// The intelligent-analysis plug-in with every rule: the model's Sections in collection order,
// the requests an agent sends at the least, each rule's notification as its event, and rules
// that the camera refuses dropping out of everything.

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include <host/module_host.h>
#include <nx/sdk/analytics/data_packets.h>

#include "../rule_settings/rule_test_support.h"
#include "support/camera_simulator.h"
#include "support/test_host.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

// One row per intelligent rule. It holds every name the tests look for: Section and report-switch
// names, event type, parameter and limits request types, notification topic, and a state item with
// a value that makes the notification an event.
struct Rule
{
    const char* section; //< "intelligent." + the rule's prefix.
    const char* caption;
    const char* reportSwitch;
    const char* eventTypeId;
    const char* paramType;
    const char* abilityType;
    const char* topic;
    const char* stateItem;
    const char* stateValue;
    // Set only for people counting, which reads with getStatisticsCfg and writes with
    // setStatisticsCfg.
    const char* setType = nullptr; //< When the write has a type of its own.
};

// Gives the request type a write uses: setType when the row has one, otherwise paramType.
std::string setTypeOf(const Rule& rule)
{
    return rule.setType ? rule.setType : rule.paramType;
}

// Collection order: the order of the model, the manifest and the notification offers.
const Rule kRules[] = {
    {"intelligent.Intrusion", "Instrusion", "event.intrusion.enable", "intelligent.intrusion",
        "perimeterParam", "perimeterAbility", "tns1:RuleEngine/FieldDetector/ObjectsInside",
        "IsInside", "true"},
    {"intelligent.LineCrossing", "Single Line Crossing", "event.lineCrossing.enable",
        "intelligent.lineCrossing", "tripWireParam", "tripWireAbility",
        "tns1:RuleEngine/LineDetector/Crossed", "ObjectId", "1"},
    {"intelligent.DoubleLineCrossing", "Double Line Crossing",
        "event.doubleLineCrossing.enable", "intelligent.doubleLineCrossing",
        "multiTripWireParam", "multiTripWireAbility",
        "tns1:RuleEngine/DoubleLineDetector/Crossed", "ObjectId", "1"},
    {"intelligent.MultiLoitering", "Multi-Loitering", "event.multiLoitering.enable",
        "intelligent.multiLoitering", "multiLoiterParam", "multiLoiterAbility",
        "tns1:RuleEngine/MultiLoiterDetector/ManyObjectIsLoitering", "ObjectId", "1"},
    {"intelligent.Retrograde", "Retrograde", "event.retrograde.enable", "intelligent.retrograde",
        "converseParam", "converseAbility",
        "tns1:RuleEngine/DeclarativeMotionDetector/MotionMatched", "ObjectId", "1"},
    {"intelligent.PeopleCount", "People Counting", "event.peopleCount.enable",
        "intelligent.peopleCount", "getStatisticsCfg", "statisticAbility",
        "tns1:RuleEngine/CountAggregation/Counter", "Count", "3", "setStatisticsCfg"},
    {"intelligent.EnterArea", "Enter Area", "event.enterArea.enable", "intelligent.enterArea",
        "enterAreaParam", "enterAreaAbility", "tns1:RuleEngine/EnterArea/ObjectsInside",
        "IsInside", "true"},
    {"intelligent.LeaveArea", "Leave Area", "event.leaveArea.enable", "intelligent.leaveArea",
        "leaveAreaParam", "leaveAreaAbility", "tns1:RuleEngine/LeaveArea/ObjectsOutside",
        "IsOutSide", "true"},
    {"intelligent.SmartMotion", "Smart Motion", "event.smartMotion.enable",
        "intelligent.smartMotion", "smartMotionParam", "smartMotionAbility",
        "tns1:RuleEngine/SmartMotionDetector/Motion", "State", "true"},
    {"intelligent.NoParking", "Illegal Parking", "event.noParking.enable",
        "intelligent.noParking", "noParkingParam", "noParkingAbility",
        "tns1:RuleEngine/NoParkingDetector/Illegimate", "ObjectId", "1"},
    {"intelligent.Fall", "Fall Detection", "event.fall.enable", "intelligent.fall",
        "fallDetectParam", "fallDetectParamAbility", "tns1:RuleEngine/FallingDetector/Falling",
        "IsFalling", "true"},
    {"intelligent.Fight", "Fight Detection", "event.fight.enable", "intelligent.fight",
        "fightDetectParam", "fightDetectParamAbility",
        "tns1:RuleEngine/FightingDetector/Fighting", "IsFighting", "true"},
    {"intelligent.Running", "Running Detection", "event.running.enable", "intelligent.running",
        "runningDetectParam", "runningDetectParamAbility",
        "tns1:RuleEngine/RunningDetector/Running", "IsRunning", "true"},
    {"intelligent.QueLen", "Area People Limit", "event.queLen.enable", "intelligent.quelen",
        "queLenDetectParam", "queLenDetectParamAbility",
        "tns1:RuleEngine/CountOverLimit/OverLimit", "IsOverLimit", "true"},
    {"intelligent.Perimeter", "Perimeter Detect", "event.perimeter.enable",
        "intelligent.perimeter", "periIntrusDetectParam", "periIntrusDetectParamAbility",
        "tns1:RuleEngine/PeriFieldDetector/ObjectsAccess", "IsObjectsAccess", "true"},
};

// Builds one Changed notification on the rule's topic, carrying the rule's state item, and wraps
// it in the metadata stream the agent reads from packets.
std::string metadata(const Rule& rule)
{
    return metadataStream(notificationXml(rule.topic, "Changed", "videosource_cam1",
            item(rule.stateItem, rule.stateValue)));
}

/** A camera that answers every rule's limits and parameters. */
void answerEveryRule(CameraSimulator& camera)
{
    // deviceInfo answers the model read. Each rule then gets limits with two outputs and four
    // regions, plus parameters with the rule enabled, so no rule is refused.
    camera.setParams("deviceInfo", "model=KX-100\n");
    for (const Rule& rule: kRules)
    {
        camera.setParams(rule.abilityType, "alarmOutCount=2\nmaxRegionNum=4\n");
        camera.setParams(rule.paramType, "enableFlag=1\n");
    }
}

nlohmann::json parseJson(const std::string& text)
{
    // Never throws. Bad text gives a discarded value, which callers check with is_discarded.
    return nlohmann::json::parse(text, nullptr, /*allow_exceptions*/ false);
}

/** The model's Sections and report switches, each as "name|caption". */
void readModel(const nlohmann::json& model, std::vector<std::string>& sections,
    std::vector<std::string>& switches)
{
    // Sections come from the top-level sections array. Switches come only from the group captioned
    // "Report Event Type", and every other group is skipped.
    for (const auto& element: model["sections"])
        sections.push_back(element["name"].get<std::string>() + "|" + element["caption"].get<std::string>());
    for (const auto& group: model["items"])
    {
        if (group.value("caption", "") != "Report Event Type")
            continue;
        for (const auto& item: group["items"])
            switches.push_back(item["name"].get<std::string>() + "|" + item["caption"].get<std::string>());
    }
}

// Holds one engine from plug-in index 0 and the device agent it gives for the camera's channel 1.
// The recorder collects what the agent sends to its handler.
struct Agent
{
    explicit Agent(const CameraSimulator& camera):
        engine(kx::test::builtModule().createPlugin(0)->createEngine().value())
    {
        const auto info = kx::host::makeDeviceInfo(
            {camera.deviceUrl(1), "Kalmero Inc", "KX-100", "admin", "admin123"});
        // value() is empty when the engine refuses the device, so the handler is only set on a
        // real agent, and tests check agent first.
        agent = engine->obtainDeviceAgent(info.get()).value();
        if (agent)
            agent->setHandler(&recorder);
    }
    ~Agent()
    {
        // Unhooks the recorder in the destructor body. Members are destroyed in reverse order, so
        // recorder goes before agent.
        if (agent)
            agent->setHandler(nullptr);
    }

    nx::sdk::Ptr<nx::sdk::analytics::Engine> engine;
    nx::sdk::Ptr<nx::sdk::analytics::ConsumingDeviceAgent> agent;
    kx::host::PacketRecorder recorder;
};

// Uses the engine manifest alone, with no camera. Sections, report switches and declared event
// types must each follow kRules order exactly, since the vectors are compared whole.
TEST(AllIntelligentRules, EngineModelHoldsEverySectionInCollectionOrder)
{
    ASSERT_TRUE(kx::test::builtModule().isLoaded()) << kx::test::builtModule().errorText();
    const auto engine = kx::test::builtModule().createPlugin(0)->createEngine().value();
    const auto manifest = parseJson(engine->manifest().value());
    ASSERT_FALSE(manifest.is_discarded());

    std::vector<std::string> sections;
    std::vector<std::string> switches;
    readModel(manifest["deviceAgentSettingsModel"], sections, switches);
    std::vector<std::string> expectedSections;
    std::vector<std::string> expectedSwitches;
    std::vector<std::string> eventTypes;
    for (const Rule& rule: kRules)
    {
        expectedSections.push_back(std::string(rule.section) + "|" + rule.caption);
        expectedSwitches.push_back(std::string(rule.reportSwitch) + "|" + rule.caption);
        eventTypes.push_back(rule.eventTypeId);
    }
    EXPECT_EQ(sections, expectedSections);
    EXPECT_EQ(switches, expectedSwitches);

    std::vector<std::string> declared;
    for (const auto& type: manifest["typeLibrary"]["eventTypes"])
        declared.push_back(type["id"].get<std::string>());
    EXPECT_EQ(declared, eventTypes);
}

TEST(AllIntelligentRules, RequestsAtTheLeastAndOneNotificationPerRule)
{
    CameraSimulator camera;
    answerEveryRule(camera);
    {
        // The first agent primes the Digest record. After clearLog, every request from the second
        // agent is expected to be signed on its first try.
        Agent warmUp(camera); //< Leaves the Digest record warm.
        ASSERT_TRUE(warmUp.agent);
    }
    camera.clearLog();

    Agent agent(camera);
    ASSERT_TRUE(agent.agent);
    // Every rule's limits, then every rule's parameters; each signed at once.
    std::vector<std::string> expected;
    // All limits reads come first, then all parameter reads, each in kRules order; 15 rules give
    // 30 targets.
    for (const Rule& rule: kRules)
        expected.push_back("/cgi-bin/param.cgi?action=get&type=" + std::string(rule.abilityType) + "&cameraID=1");
    for (const Rule& rule: kRules)
        expected.push_back("/cgi-bin/param.cgi?action=get&type=" + std::string(rule.paramType) + "&cameraID=1");
    EXPECT_EQ(camera.targets(), expected);
    for (const auto& request: camera.requests())
        EXPECT_TRUE(request.authenticated) << request.target;

    // The manifest reaches no camera; the first settings call neither; the second writes each
    // rule once.
    const auto manifest = parseJson(agent.agent->manifest().value());
    EXPECT_EQ(manifest["supportedTypes"].size(), std::size(kRules));
    camera.clearLog();
    const auto empty = nx::sdk::makeRefCounted<nx::sdk::StringMap>();
    // An empty map only returns current values and writes nothing. Passing those values back
    // writes each rule exactly once.
    const auto first = agent.agent->setSettings(empty.get());
    ASSERT_TRUE(first.isOk() && first.value());
    EXPECT_TRUE(camera.targets().empty());
    ASSERT_TRUE(agent.agent->setSettings(first.value()->values()).isOk());
    std::vector<std::string> written;
    for (const auto& set: camera.setRequests())
        written.push_back(set.type);
    std::vector<std::string> everyRule;
    for (const Rule& rule: kRules)
        everyRule.push_back(setTypeOf(rule));
    EXPECT_EQ(written, everyRule);
    // The request count equals the rule count, so the writes needed no extra reads or retries.
    EXPECT_EQ(camera.requests().size(), std::size(kRules));

    // Timestamps start at 100 and rise by one per packet. Each packet must yield one recorded
    // packet whose first event has the rule's type, in the same order.
    int64_t timestamp = 100;
    for (const Rule& rule: kRules)
    {
        const std::string text = metadata(rule);
        auto packet = nx::sdk::makeRefCounted<nx::sdk::analytics::CustomMetadataPacket>(
            "xml", std::vector<char>(text.begin(), text.end()), timestamp++);
        EXPECT_TRUE(agent.agent->pushDataPacket(packet.get()).isOk());
    }
    const auto packets = agent.recorder.packets();
    ASSERT_EQ(packets.size(), std::size(kRules));
    for (size_t i = 0; i < std::size(kRules); ++i)
        EXPECT_EQ(packets[i]["events"][0]["typeId"], kRules[i].eventTypeId) << kRules[i].topic;
}

// A refusal, plain HTTP's 404 or HTTPS's alike, or the camera's own error text: the camera lacks
// the rule. What it has is shown, written and reported, and current settings are answered.
TEST(AllIntelligentRules, RulesTheCameraRefusesDropOutOfEverything)
{
    // kRules[1] is line crossing and kRules[10] is fall detection. The first gets a 200 reply
    // carrying error text, the second a 404.
    const Rule& lines = kRules[1];
    const Rule& fall = kRules[10];
    for (const bool https: {false, true})
    {
        SCOPED_TRACE(https ? "HTTPS" : "HTTP");
        CameraOptions options;
        options.https = https;
        CameraSimulator camera(options);
        answerEveryRule(camera);
        camera.script("/cgi-bin/param.cgi", "get", lines.paramType, {200, "Error,return=-1"});
        camera.script("/cgi-bin/param.cgi", "get", fall.paramType, {404, ""});

        Agent agent(camera);
        ASSERT_TRUE(agent.agent);
        const std::string manifest = agent.agent->manifest().value();
        // The closing quote makes the search match the id only as a complete JSON string.
        EXPECT_EQ(manifest.find(lines.eventTypeId + std::string("\"")), std::string::npos);
        EXPECT_EQ(manifest.find(fall.eventTypeId), std::string::npos);
        EXPECT_EQ(parseJson(manifest)["supportedTypes"].size(), std::size(kRules) - 2);

        camera.clearLog();
        const auto empty = nx::sdk::makeRefCounted<nx::sdk::StringMap>();
        const auto first = agent.agent->setSettings(empty.get());
        ASSERT_TRUE(first.isOk() && first.value());
        // Refused rules give no errors; they are simply missing, leaving 13 of 15 Sections and
        // switches.
        EXPECT_EQ(kx::host::toJson(first.value()->errors()), nlohmann::json::object());
        std::vector<std::string> sections;
        std::vector<std::string> switches;
        readModel(parseJson(first.value()->model()), sections, switches);
        EXPECT_EQ(sections.size(), std::size(kRules) - 2);
        EXPECT_EQ(switches.size(), std::size(kRules) - 2);
        for (const auto& section: sections)
        {
            // rfind at position 0 is a starts-with test, so no Section may begin with a refused
            // rule's name.
            EXPECT_NE(section.rfind(lines.section + std::string("|"), 0), 0u);
            EXPECT_NE(section.rfind(fall.section + std::string("|"), 0), 0u);
        }
        ASSERT_TRUE(agent.agent->setSettings(first.value()->values()).isOk());
        // Writes go only to the 13 remaining rules, never with a refused rule's parameter type.
        EXPECT_EQ(camera.setRequests().size(), std::size(kRules) - 2);
        for (const auto& set: camera.setRequests())
        {
            EXPECT_NE(set.type, lines.paramType);
            EXPECT_NE(set.type, fall.paramType);
        }
        nx::sdk::analytics::SettingsResult current;
        // The current-settings answer must also build its model without the refused rules.
        agent.agent->getPluginSideSettings(&current);
        ASSERT_TRUE(current.isOk() && current.value());
        sections.clear();
        readModel(parseJson(current.value()->model()), sections, switches);
        EXPECT_EQ(sections.size(), std::size(kRules) - 2);

        // Notifications for refused rules must give no packet at all, so the recorder stays empty.
        for (const Rule* rule: {&lines, &fall})
        {
            const std::string text = metadata(*rule);
            auto packet = nx::sdk::makeRefCounted<nx::sdk::analytics::CustomMetadataPacket>(
                "xml", std::vector<char>(text.begin(), text.end()), 1);
            agent.agent->pushDataPacket(packet.get());
        }
        EXPECT_TRUE(agent.recorder.packets().empty());
    }
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
