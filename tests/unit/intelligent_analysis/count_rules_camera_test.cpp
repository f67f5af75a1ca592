// The retrograde, multi-loitering and people-counting rules against the camera simulator and
// through the built module: what one builder writes, a fresh one reads back; their events and
// active settings as the host drives them.

#include <algorithm>

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include <host/module_host.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/multi_loitering_setting_builder.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/peopleCount_setting_builder.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/retrograde_setting_builder.h>

#include "count_rules_test_support.h"
#include "support/test_host.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

// The value of every unused polygon slot: no figure, an empty label, not shown on camera. The
// retrograde and multi-loitering round trips fill slots 2 to 8 with it, so all eight slots are
// written and compared.
const std::string kEmptyFigure = "{\"figure\": null, \"label\": \"\", \"showOnCamera\": false}";

/** Writes values through one builder, reads them back through a fresh one from the camera. */
template<typename Rule>
void expectRoundTrip(SettingsMap values, const SettingsMap& reported)
{
    // Set requests are applied to the simulator's store, so the reader below, on the same camera,
    // gets back what the writer sent rather than the simulator's starting state.
    CameraOptions options;
    options.applySetsToStore = true;
    CameraSimulator camera(options);
    Rule writer;
    writer.setDeviceInfo(connectionTo(camera));
    std::string error;
    // A non-zero return fails with the builder's error text. Because this is an ASSERT in a void
    // function, it leaves only expectRoundTrip, and the calling test goes on.
    ASSERT_EQ(writer.applyCurrentSetting(values, error), 0) << error;
    // Writer and reader start from the same seed keys, so any difference after getCurrentSetting
    // comes from the builders' own state and not from the maps they were handed.
    SettingsMap written = reported;
    writer.getCurrentSetting(written);

    Rule reader;
    reader.setDeviceInfo(connectionTo(camera));
    // postGetReqCommand fills the fresh builder from the camera. It must return 0 and leave the
    // error text empty.
    ASSERT_EQ(reader.postGetReqCommand(error), 0) << error;
    EXPECT_EQ(error, "");
    SettingsMap read = reported;
    reader.getCurrentSetting(read);
    // First the whole reported maps must match. Then the loop checks that every value written
    // comes back unchanged, naming the key that differs.
    EXPECT_EQ(read, written);
    for (const auto& [name, value]: values)
    {
        EXPECT_EQ(read[name], value) << name;
    }
}

/** A polygon as a camera gives it back: its colour and display flag are the host's alone. */
std::string polygon(const std::string& prefix)
{
    // The colour and points are fixed; only the label varies. For example, polygon("Retrograde")
    // gives the label "Retrograde#1#", the same label the builder is expected to report for slot
    // 1.
    return "{\"figure\": {\"color\": \"#e040fb\", \"points\": [[0.25, 0.5], [0.75, 0.5], "
        "[0.5, 0.75]]}, \"label\": \"" + prefix + "#1#\", \"showOnCamera\": false}";
}

TEST(CountRulesCamera, RetrogradeRoundTrip)
{
    // Output channels travel as a JSON array of option names inside one string value.
    SettingsMap values{{"event.retrograde.enable", "true"}, {"Retrograde.enable", "true"},
        {"Retrograde.alarmInterval", "25"}, {"Retrograde.limitType", "Retrograde.limitType.car"},
        {"Retrograde.outputChannel", "[\"Retrograde.outputChannel2\"]"},
        {"Retrograde.audibleAlarm", "false"}, {"Retrograde.alarmRecord", "true"},
        {"Retrograde.SMTP", "true"}, {"Retrograde.FTPLoad", "false"},
        {"Retrograde.flashlightAlarm", "true"}, {"Retrograde.polygon1.figure", polygon("Retrograde")}};
    for (int n = 2; n <= 8; ++n)
        values["Retrograde.polygon" + std::to_string(n) + ".figure"] = kEmptyFigure;
    // No seed keys are needed here, because the values map alone is compared key by key.
    expectRoundTrip<intelligent_analysis::retrogradeSettingsBuilder>(values, {});
}

TEST(CountRulesCamera, MultiLoiteringRoundTrip)
{
    // The limit is on, with minimum 3, maximum 12 and shortest time 30. These must survive the
    // write and the read from the camera.
    SettingsMap values{{"event.multiLoitering.enable", "true"}, {"MultiLoitering.enable", "true"},
        {"MultiLoitering.alarmInterval", "40"}, {"MultiLoitering.limitNumbers", "true"},
        {"MultiLoitering.minlimitNumber", "3"}, {"MultiLoitering.maxlimitNumber", "12"},
        {"MultiLoitering.shortestTime", "30"},
        {"MultiLoitering.outputChannel",
            "[\"MultiLoitering.outputChannel1\",\"MultiLoitering.outputChannel2\"]"},
        {"MultiLoitering.audibleAlarm", "true"}, {"MultiLoitering.alarmRecord", "false"},
        {"MultiLoitering.SMTP", "false"}, {"MultiLoitering.FTPLoad", "true"},
        {"MultiLoitering.flashlightAlarm", "false"},
        {"MultiLoitering.polygon1.figure", polygon("MultiLoitering")}};
    for (int n = 2; n <= 8; ++n)
        values["MultiLoitering.polygon" + std::to_string(n) + ".figure"] = kEmptyFigure;
    // The numbers are reported where the dialog shows them.
    expectRoundTrip<intelligent_analysis::multiLoiteringSettingsBuilder>(values,
        {{"MultiLoitering.minlimitNumber", ""}, {"MultiLoitering.maxlimitNumber", ""},
            {"MultiLoitering.shortestTime", ""}});
}

TEST(CountRulesCamera, PeopleCountRoundTrip)
{
    // People counting uses a two-point line with a direction instead of a three-point polygon, and
    // it has a single line slot.
    const std::string line = "{\"figure\": {\"color\": \"#536dfe\", \"direction\": \"left\", "
        "\"points\": [[0.25, 0.5], [0.75, 0.5]]}, \"label\": \"PeopleCount#1#\", "
        "\"showOnCamera\": false}";
    SettingsMap values{{"event.peopleCount.enable", "true"}, {"PeopleCount.enable", "true"},
        {"PeopleCount.osdEnable", "true"},
        {"PeopleCount.countclear.interval", "PeopleCount.interval.twehour"},
        {"PeopleCount.areaType", "PeopleCount.areaType.line"},
        {"PeopleCount.setCorrectionValue", "true"}, {"PeopleCount.countCorrectionValue", "7"},
        {"PeopleCount.overpeoplealarm", "true"}, {"PeopleCount.alarmshould", "250"},
        {"PeopleCount.outputChannel", "[\"PeopleCount.outputChannel1\"]"},
        {"PeopleCount.audibleAlarm", "false"}, {"PeopleCount.alarmRecord", "true"},
        {"PeopleCount.SMTP", "false"}, {"PeopleCount.FTPLoad", "true"},
        {"PeopleCount.flashlightAlarm", "true"}, {"PeopleCount.line1.figure", line}};
    // Seeding countCorrectionValue lets the correction value 7 be compared in both reported maps
    // as well as in the per-key loop.
    expectRoundTrip<intelligent_analysis::peopleCountSettingsBuilder>(
        values, {{"PeopleCount.countCorrectionValue", ""}});
}

//-------------------------------------------------------------------------------------------------
// Through the built module.

std::string metadata(const std::string& topic, const std::string& dataItems)
{
    // Only the topic and the Data items vary between calls. The rest of the stream envelope,
    // including the single video source, is fixed.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<tt:MetadataStream xmlns:tt=\"urn:kx:schema\" xmlns:wsnt=\"urn:kx:notify\" "
        "xmlns:tns1=\"urn:kx:topics\"><tt:Event><wsnt:NotificationMessage>"
        "<wsnt:Topic Dialect=\"urn:kx:dialect\">" + topic + "</wsnt:Topic>"
        "<wsnt:Message><tt:Message UtcTime=\"2026-12-13T10:00:00Z\" PropertyOperation=\"Changed\">"
        "<tt:Source><tt:SimpleItem Name=\"VideoSource\" Value=\"videosource_cam1\"/></tt:Source>"
        "<tt:Data>" + dataItems + "</tt:Data></tt:Message></wsnt:Message>"
        "</wsnt:NotificationMessage></tt:Event></tt:MetadataStream>";
}

class CountRulesThroughModule: public ::testing::Test
{
protected:
    // The simulator's answers are set before the plugin, engine and agent exist, so whatever the
    // agent reads from the camera already sees them.
    void SetUp() override
    {
        const auto& module = kx::test::builtModule();
        ASSERT_TRUE(module.isLoaded()) << module.errorText();
        camera.setParams("deviceInfo", "model=KX-100\n");
        // The later active-setting test relies on these values: the maximum range 20 and the
        // minimum 4 must show in the answer, and the limit starts off (forbiddenTypeEnable=0), so
        // plain captions show.
        camera.setParams("multiLoiterAbility", "minimumMin=2\nminimumMax=20\n");
        camera.setParams("multiLoiterParam", "enableFlag=1\nforbiddenTypeEnable=0\nminNum=4\n");
        camera.setParams("converseParam", "enableFlag=1\n");
        // The correction value 12 is the value the people-counting answer must report once its
        // correction switch is ticked; the switch itself starts off.
        camera.setParams("getStatisticsCfg", "enableFlag=1\nCorrectionEnable=0\nCorrectionValue=12\n");
        plugin = module.createPlugin(0);
        ASSERT_TRUE(plugin);
        engine = plugin->createEngine().value();
        ASSERT_TRUE(engine);
        const auto info = kx::host::makeDeviceInfo(
            {camera.deviceUrl(1), "Kalmero Inc", "KX-100", "admin", "admin123"});
        agent = engine->obtainDeviceAgent(info.get()).value();
        ASSERT_TRUE(agent);
        // The recorder collects each packet the agent emits. TearDown detaches it so the agent
        // keeps no pointer to this fixture's recorder.
        agent->setHandler(&recorder);
    }

    void TearDown() override
    {
        if (agent)
            agent->setHandler(nullptr);
    }

    void push(const std::string& text, int64_t timestampUs)
    {
        // The text's bytes go into an "xml" custom metadata packet with the caller's timestamp,
        // and the push must succeed.
        auto packet = makeRefCounted<CustomMetadataPacket>(
            "xml", std::vector<char>(text.begin(), text.end()), timestampUs);
        EXPECT_TRUE(agent->pushDataPacket(packet.get()).isOk());
    }

    /** The captions of the Config group of one rule's Section in an answer's model. */
    static std::vector<std::string> configCaptions(const std::string& model, const std::string& section)
    {
        // Parse errors are not checked. A bad model yields no captions, so the test's comparison
        // fails instead.
        std::string error;
        const nx::kit::Json json = nx::kit::Json::parse(model, error);
        std::vector<std::string> captions;
        for (const auto& item: json["sections"].array_items())
        {
            if (item["name"].string_value() != section)
                continue;
            // Only the first item of the matching section is searched for groups, and only groups
            // captioned Config contribute captions, in model order.
            for (const auto& group: item["items"][0]["items"].array_items())
            {
                if (group["caption"].string_value() != "Config")
                    continue;
                for (const auto& element: group["items"].array_items())
                    captions.push_back(element["caption"].string_value());
            }
        }
        return captions;
    }

    ActiveSettingResult changeActive(const std::string& name, const std::string& value)
    {
        // The action names the changed setting and carries only that one value. The agent's answer
        // then holds the full model and values.
        auto action = makeRefCounted<ActiveSettingChangedAction>();
        action->setActiveSettingName(name);
        auto values = makeRefCounted<StringMap>();
        values->addItem(name, value);
        action->setSettingsValues(values);
        return agent->setActiveSetting(action.get());
    }

    CameraSimulator camera;
    Ptr<Plugin> plugin;
    Ptr<Engine> engine;
    Ptr<ConsumingDeviceAgent> agent;
    kx::host::PacketRecorder recorder;
};

TEST_F(CountRulesThroughModule, NotificationsBecomeEvents)
{
    // Since=3 with ObjectId=1 must arrive as a started multi-loitering event stamped 10.
    push(metadata("tns1:RuleEngine/MultiLoiterDetector/ManyObjectIsLoitering",
        item("Since", "3") + item("ObjectId", "1")), 10);
    // The declarative-motion topic is expected as a finished retrograde event.
    push(metadata("tns1:RuleEngine/DeclarativeMotionDetector/MotionMatched",
        item("TimeStamp", "t") + item("ObjectId", "0")), 20);
    // The count is passed through as the text "05", leading zero kept, as the single attribute
    // with confidence 1.0.
    push(metadata("tns1:RuleEngine/CountAggregation/Counter", item("Count", "05")), 30);
    const auto packets = recorder.packets();
    // One packet per notification, in push order, each keeping the timestamp it was pushed with.
    ASSERT_EQ(packets.size(), 3U);
    EXPECT_EQ(packets[0]["events"][0]["typeId"], "intelligent.multiLoitering");
    EXPECT_EQ(packets[0]["events"][0]["caption"], "MultiLoitering:STARTED");
    EXPECT_EQ(packets[0]["timestampUs"], 10);
    EXPECT_EQ(packets[1]["events"][0]["typeId"], "intelligent.retrograde");
    EXPECT_EQ(packets[1]["events"][0]["caption"], "Retrograde:FINISHED");
    EXPECT_EQ(packets[2]["events"][0]["typeId"], "intelligent.peopleCount");
    EXPECT_EQ(packets[2]["events"][0]["caption"], "PeopleCount:STARTED");
    const auto& attributes = packets[2]["events"][0]["attributes"];
    ASSERT_EQ(attributes.size(), 1U);
    EXPECT_EQ(attributes[0]["name"], "Count");
    EXPECT_EQ(attributes[0]["value"], "05");
    EXPECT_EQ(attributes[0]["confidence"], 1.0);
}

TEST_F(CountRulesThroughModule, ActiveSettingCyclesWithAnotherRuleBetween)
{
    const std::string section = "intelligent.MultiLoitering";
    // The plain captions show while the limit is off. The limited list adds the three number
    // fields after them.
    const std::vector<std::string> plain{"Enable", "Alarm Interval(1-1800S)", "Limit Numbers"};
    std::vector<std::string> limited = plain;
    limited.insert(limited.end(), {"Minimum Number", "Maximum Number", "The Shortest Time(5-60s)"});

    // The user ticks "Limit Numbers": the answer shows the numbers, ranged by the camera.
    auto result = changeActive("MultiLoitering.limitNumbers", "true");
    ASSERT_TRUE(result.isOk() && result.value() && result.value()->settingsResponse());
    const auto* answer = result.value()->settingsResponse();
    EXPECT_EQ(configCaptions(answer->model(), section), limited);
    // The minimum shown is the camera's minNum 4, and the range top is the ability's minimumMax
    // 20.
    EXPECT_STREQ(answer->values()->value("MultiLoitering.minlimitNumber"), "4");
    EXPECT_NE(answer->model().find("\"maxValue\": 20"), std::string::npos);

    // Another rule's change: the camera's state (off) shows again.
    result = changeActive("Retrograde.enable", "true");
    ASSERT_TRUE(result.isOk() && result.value());
    EXPECT_EQ(configCaptions(result.value()->settingsResponse()->model(), section), plain);

    // The host applies the limit; a later change of another rule keeps it on.
    auto first = agent->setSettings(makeRefCounted<StringMap>().get());
    ASSERT_TRUE(first.isOk() && first.value());
    auto edited = makeRefCounted<StringMap>();
    const IStringMap* shown = first.value()->values();
    for (int i = 0; i < shown->count(); ++i)
        edited->addItem(shown->key(i), shown->value(i));
    edited->setItem("MultiLoitering.limitNumbers", "true");
    ASSERT_TRUE(agent->setSettings(edited.get()).isOk());
    // Exactly one multiLoiterParam set must carry forbiddenTypeEnable=1 between ampersands, which
    // shows the applied limit reached the camera once.
    size_t limitOn = 0;
    for (const auto& set: camera.setRequests())
    {
        if (set.type == "multiLoiterParam" && set.target.find("&forbiddenTypeEnable=1&") != std::string::npos)
            ++limitOn;
    }
    EXPECT_EQ(limitOn, 1U);

    // Now the camera holds the limit on, so changes of other rules, retrograde or fall, keep the
    // limited captions.
    result = changeActive("Retrograde.enable", "false");
    ASSERT_TRUE(result.isOk() && result.value());
    EXPECT_EQ(configCaptions(result.value()->settingsResponse()->model(), section), limited);
    result = changeActive("Fall.enable", "true");
    ASSERT_TRUE(result.isOk() && result.value());
    EXPECT_EQ(configCaptions(result.value()->settingsResponse()->model(), section), limited);

    // People counting's correction switch between the two: each rule shows its own change only.
    result = changeActive("PeopleCount.setCorrectionValue", "true");
    ASSERT_TRUE(result.isOk() && result.value());
    answer = result.value()->settingsResponse();
    // 12 is the camera's CorrectionValue, and ticking the switch brings the correction field into
    // people counting's Config group.
    EXPECT_STREQ(answer->values()->value("PeopleCount.countCorrectionValue"), "12");
    const auto counting = configCaptions(answer->model(), "intelligent.PeopleCount");
    EXPECT_NE(std::find(counting.begin(), counting.end(), "Count Correction Value"), counting.end());
    EXPECT_EQ(configCaptions(answer->model(), section), limited);
    // Unticking the limit hides the numbers. People counting's correction field disappears again
    // too, because its tick was never applied and the camera still has correction off.
    result = changeActive("MultiLoitering.limitNumbers", "false");
    ASSERT_TRUE(result.isOk() && result.value());
    answer = result.value()->settingsResponse();
    EXPECT_EQ(configCaptions(answer->model(), section), plain);
    const auto after = configCaptions(answer->model(), "intelligent.PeopleCount");
    EXPECT_EQ(std::find(after.begin(), after.end(), "Count Correction Value"), after.end());
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
