// The thermal device agent driven as the host drives it: settings calls and metadata packets in,
// event packets out.

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include "support/log_capture.h"
#include "thermal_test_support.h"

using nx::vms_server_plugins::analytics::test::LogCapture;
using namespace thermal_test;

namespace {

// Track id of the area in a default message's key; area 2 gives
// 32000000-0000-4000-8000-000000000000 and a key without an AreaId first gives all zeros.
constexpr char kFirstTrackId[] = "31000000-0000-4000-8000-000000000000";

} // namespace

TEST(ThermalDeviceAgent, ThresholdExampleBecomesOneStartedEvent)
{
    AgentUnderTest camera;
    // The push timestamp comes back as timestampUs, with durationUs 0.
    const auto packets = camera.push(
        notification(kThreadAlarm, item("State", "true") + item("MaxTemperature", "56.3")), 1234567);
    EXPECT_TRUE(camera.lastPushOk());
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0]["packet"], "event");
    EXPECT_EQ(packets[0]["timestampUs"], 1234567);
    EXPECT_EQ(packets[0]["durationUs"], 0);
    ASSERT_EQ(packets[0]["events"].size(), 1u);
    const auto& event = packets[0]["events"][0];
    EXPECT_EQ(event["typeId"], "thermal.temperature_diff");
    EXPECT_EQ(event["caption"], "Temperature Diff Alarm:STARTED");
    EXPECT_EQ(event["description"], "");
    EXPECT_EQ(event["isActive"], true);
    EXPECT_EQ(event["confidence"], 1.0);
    // "1" and fifteen zero bytes, with the version 4 and variant 1 marks.
    EXPECT_EQ(event["trackId"], kFirstTrackId);
    // State chooses the row and is not an attribute; only MaxTemperature is reported.
    EXPECT_EQ(event["attributes"],
        nlohmann::json::parse(R"([{"name": "MaxTemperature", "value": "56.3", "confidence": 1.0}])"));

    // The same area id always gives the same track; another area another one.
    EXPECT_EQ(camera.event(notification(kThreadAlarm, item("State", "false")))["trackId"], kFirstTrackId);
    // A message whose key holds AreaId 2 instead of the default area.
    Message area2;
    area2.key = item("AreaId", "2");
    EXPECT_EQ(camera.event(notification(kThreadAlarm, {area2}))["trackId"],
        "32000000-0000-4000-8000-000000000000");
}

TEST(ThermalDeviceAgent, StateValueChoosesTheRow)
{
    struct Case { const char* state; const char* caption; bool active; };
    // Only "true" in any case makes the event active; "1" and an empty value both give FINISHED,
    // unlike the settings switches, where "1" turns a switch on.
    const Case cases[] = {
        {"true", "Temperature Diff Alarm:STARTED", true},
        {"TRUE", "Temperature Diff Alarm:STARTED", true},
        {"false", "Temperature Diff Alarm:FINISHED", false},
        {"1", "Temperature Diff Alarm:FINISHED", false},
        {"", "Temperature Diff Alarm:FINISHED", false},
    };
    AgentUnderTest camera;
    for (const auto& c: cases)
    {
        const auto event = camera.event(notification(kThreadAlarm, item("State", c.state)));
        ASSERT_TRUE(event.is_object()) << c.state;
        EXPECT_EQ(event["typeId"], "thermal.temperature_diff") << c.state;
        EXPECT_EQ(event["caption"], c.caption) << c.state;
        EXPECT_EQ(event["isActive"], c.active) << c.state;
    }
}

TEST(ThermalDeviceAgent, TopicTable)
{
    struct Case { const char* topic; int alarmIndex; const char* startedCaption; };
    // Index 4 belongs to no topic, and the last path segment must match whole: "RangeWarning" and
    // "RiseAlarm2" give -1 and produce no event.
    const Case cases[] = {
        {"tns1:RuleEngine/TemperatureAlarm/ThreadWarning", 0, "Temperature Diff Warning:STARTED"},
        {"tns1:RuleEngine/TemperatureAlarm/ThreadAlarm", 1, "Temperature Diff Alarm:STARTED"},
        {"tns1:RuleEngine/TemperatureAlarm/SholdWarning", 2, "Threshould Warning:STARTED"},
        {"tns1:RuleEngine/TemperatureAlarm/SholdAlarm", 3, "Threshould Alarm:STARTED"},
        {"tns1:RuleEngine/TemperatureAlarm/RangeAlarm", 5, "Section Alarm:STARTED"},
        {"tns1:RuleEngine/TemperatureAlarm/RiseWarning", 6, "Temperature Rise Warning:STARTED"},
        {"tns1:RuleEngine/TemperatureAlarm/RiseAlarm", 7, "Temperature Rise Alarm:STARTED"},
        // Prefix and case are not the camera's promise; the alarm is.
        {"tt:RuleEngine/TemperatureAlarm/RangeAlarm", 5, "Section Alarm:STARTED"},
        {"tns1:ruleengine/temperaturealarm/rangealarm", 5, "Section Alarm:STARTED"},
        {"RuleEngine/TemperatureAlarm/RangeAlarm", 5, "Section Alarm:STARTED"},
        // No topic leads to the section warning.
        {"tns1:RuleEngine/TemperatureAlarm/RangeWarning", -1, nullptr},
        {"tns1:RuleEngine/FieldDetector/ObjectsInside", -1, nullptr},
        {"tns1:RuleEngine/TemperatureAlarm/RiseAlarm2", -1, nullptr},
    };
    AgentUnderTest camera;
    for (const auto& c: cases)
    {
        EXPECT_EQ(camera.agent().thermalAlarmIndexFromTopic(c.topic), c.alarmIndex) << c.topic;
        const auto event = camera.event(notification(c.topic, item("State", "true")));
        if (c.startedCaption)
        {
            EXPECT_EQ(event["caption"], c.startedCaption) << c.topic;
        }
        else
        {
            EXPECT_TRUE(event.is_null()) << c.topic;
        }
    }
    // A null topic gives -1 rather than failing.
    EXPECT_EQ(camera.agent().thermalAlarmIndexFromTopic(nullptr), -1);
}

TEST(ThermalDeviceAgent, SwitchTable)
{
    // Position in this list is the position of each character in the reported string.
    const char* topics[] = {"ThreadWarning", "ThreadAlarm", "SholdWarning", "SholdAlarm", "RangeAlarm",
        "RiseWarning", "RiseAlarm"};
    struct Case { const char* settings; const char* reported; };
    // temperatueDiff switches the first two topics, thresholdAlarm the next two, sectionAlarm
    // RangeAlarm, and temperatueRise the last two; "1" turns a switch on but "True" does not, as
    // the 1111000 row shows.
    const Case cases[] = {
        {R"({"thermal.temperatueDiff": "true", "thermal.thresholdAlarm": "true",
            "thermal.sectionAlarm": "true", "thermal.temperatueRise": "true"})", "1111111"},
        {R"({"thermal.temperatueDiff": "true", "thermal.thresholdAlarm": "false",
            "thermal.sectionAlarm": "true", "thermal.temperatueRise": "true"})", "1100111"},
        {R"({"thermal.temperatueDiff": "1", "thermal.thresholdAlarm": "1",
            "thermal.sectionAlarm": "0", "thermal.temperatueRise": "True"})", "1111000"},
        // A switch the host does not send turns off.
        {R"({"thermal.temperatueDiff": "true", "thermal.thresholdAlarm": "true",
            "thermal.sectionAlarm": "true"})", "1111100"},
        {R"({})", "0000000"},
    };
    AgentUnderTest camera;
    // All on before the first settings call.
    for (const char* topic: topics)
        EXPECT_TRUE(camera.event(notification(std::string("tns1:RuleEngine/TemperatureAlarm/") + topic,
            item("State", "true"))).is_object()) << topic;
    for (const auto& c: cases)
    {
        ASSERT_TRUE(camera.settings(nlohmann::json::parse(c.settings))) << c.settings;
        std::string reported;
        for (const char* topic: topics)
        {
            // State false still produces a FINISHED event when the switch is on, so the result
            // shows only whether the switch lets the topic through.
            reported += camera.event(notification(std::string("tns1:RuleEngine/TemperatureAlarm/") + topic,
                item("State", "false"))).is_object() ? '1' : '0';
        }
        EXPECT_EQ(reported, c.reported) << c.settings;
    }
}

TEST(ThermalDeviceAgent, NotificationStructure)
{
    const std::string state = item("State", "true");
    Message noKey;
    noKey.hasKey = false;
    Message noData;
    noData.hasData = false;
    Message initialized;
    initialized.operation = "Initialized";
    Message noState;
    noState.data = item("MaxTemperature", "80.1") + item("MinTemperature", "20.0");
    Message noAreaId;
    noAreaId.key = item("RuleName", "1");
    // With RuleName first, AreaId is not read and the track id falls back to all zeros.
    Message areaIdSecond; //< Only the first item of Key is looked at.
    areaIdSecond.key = item("RuleName", "1") + item("AreaId", "1");

    struct Case
    {
        const char* name;
        std::vector<Message> messages;
        /** Null: no event. */
        const char* attributes;
        const char* log = nullptr;
        const char* trackId = kFirstTrackId;
    };
    // A message that differs from the default only in its Data items.
    const auto data = [](const std::string& items) { Message m; m.data = items; return m; };
    // A failing Key in any message drops the whole packet even after a good one; an earlier
    // Initialized message does not stop a later Changed one; an item without Value is skipped;
    // attributes follow the manifest order, not the document order, leaving out AreaId and State;
    // a later Changed message neither adds nor overwrites an attribute already taken.
    const Case cases[] = {
        {"not Changed", {initialized}, nullptr},
        {"no State", {noState}, nullptr},
        {"no Key", {noKey}, nullptr, "[device_agent] parse key fail"},
        {"no Data", {noData}, nullptr, "[device_agent] parse data fail"},
        {"Key fails after a good message", {Message(), noKey}, nullptr, "[device_agent] parse key fail"},
        {"no inner message", {}, nullptr},
        {"Initialized then Changed", {initialized, Message()}, "[]"},
        {"Key without AreaId", {noAreaId}, "[]", nullptr, "00000000-0000-0000-0000-000000000000"},
        {"AreaId not first in Key", {areaIdSecond}, "[]", nullptr, "00000000-0000-0000-0000-000000000000"},
        {"item without Value", {data("<tt:SimpleItem Name=\"MaxTemperature\"/>" + state
            + item("MinTemperature", "21.5"))},
            R"([{"name": "MinTemperature", "value": "21.5", "confidence": 1.0}])"},
        {"repeated item, first wins", {data(state + item("MaxTemperature", "60") + item("MaxTemperature", "99"))},
            R"([{"name": "MaxTemperature", "value": "60", "confidence": 1.0}])"},
        {"attribute order", {data(item("WarningValue", "5") + item("TemperatureThreshold", "50")
            + item("MinTemperature", "20") + item("MaxTemperatureCoordinateY", "120") + item("AreaId", "1")
            + item("MaxTemperatureCoordinateX", "300") + item("MaxTemperature", "70") + state)},
            R"([{"name": "MaxTemperature", "value": "70", "confidence": 1.0},
                {"name": "MaxTemperatureCoordinateX", "value": "300", "confidence": 1.0},
                {"name": "MaxTemperatureCoordinateY", "value": "120", "confidence": 1.0},
                {"name": "MinTemperature", "value": "20", "confidence": 1.0},
                {"name": "TemperatureThreshold", "value": "50", "confidence": 1.0},
                {"name": "WarningValue", "value": "5", "confidence": 1.0}])"},
        {"second Changed message adds no duplicate",
            {data(state + item("MaxTemperature", "70")), data(item("MaxTemperature", "71") + state)},
            R"([{"name": "MaxTemperature", "value": "70", "confidence": 1.0}])"},
    };
    AgentUnderTest camera;
    for (const auto& c: cases)
    {
        LogCapture log;
        const auto packets = camera.push(notification(kThreadAlarm, c.messages));
        EXPECT_TRUE(camera.lastPushOk()) << c.name;
        if (!c.attributes)
        {
            EXPECT_TRUE(packets.empty()) << c.name;
        }
        else
        {
            ASSERT_EQ(packets.size(), 1u) << c.name;
            // A case with attributes always yields exactly one event in one packet.
            EXPECT_EQ(packets[0]["events"][0]["attributes"], nlohmann::json::parse(c.attributes)) << c.name;
            EXPECT_EQ(packets[0]["events"][0]["trackId"], c.trackId) << c.name;
        }
        if (c.log)
        {
            EXPECT_EQ(log.count(c.log), 1u) << c.name;
        }
    }
}

TEST(ThermalDeviceAgent, PacketFilterAndDocumentFaults)
{
    struct Case { const char* name; std::string text; const char* log; };
    // A missing NotificationMessage, a missing Event or an empty text drop the packet without a
    // log line; the 28-byte case is "<Other/>", a zero and the 19-byte marker, so the marker is
    // seen within the size but the parsed document ends at the zero with root Other.
    const Case cases[] = {
        {"no NotificationMessage", "<tt:MetadataStream><tt:VideoAnalytics/></tt:MetadataStream>", nullptr},
        {"not XML", "NotificationMessage <<<", "[device_agent] 223zq parse xml doc error!"},
        {"no MetadataStream root", "<Other><NotificationMessage/></Other>",
            "[device_agent] 230parse xml, no find Parameters!"},
        // The root is found by its exact local name: case counts here, unlike the lookups below it.
        {"root name in lower case", "<tt:metadatastream><tt:Event><NotificationMessage/></tt:Event>"
            "</tt:metadatastream>", "[device_agent] 230parse xml, no find Parameters!"},
        {"no Event", "<tt:MetadataStream><NotificationMessage/></tt:MetadataStream>", nullptr},
        {"no Topic", "<tt:MetadataStream><tt:Event><wsnt:NotificationMessage/></tt:Event></tt:MetadataStream>",
            "[device_agent] parseNotifyMessagePacket fail:Topic"},
        {"empty Topic", "<tt:MetadataStream><tt:Event><wsnt:NotificationMessage><wsnt:Topic/>"
            "</wsnt:NotificationMessage></tt:Event></tt:MetadataStream>", "[device_agent] parse Topic fail"},
        // Bytes after a zero are still within the packet's size; the document ends at the zero.
        {"marker after a zero", std::string("<Other/>\0NotificationMessage", 28),
            "[device_agent] 230parse xml, no find Parameters!"},
        {"empty", "", nullptr},
    };
    AgentUnderTest camera;
    for (const auto& c: cases)
    {
        LogCapture log;
        EXPECT_TRUE(camera.push(c.text).empty()) << c.name;
        EXPECT_TRUE(camera.lastPushOk()) << c.name;
        if (c.log)
        {
            // Each faulty document writes exactly one line and no more.
            EXPECT_EQ(log.lines(), std::vector<std::string>{c.log}) << c.name;
        }
        else
        {
            EXPECT_TRUE(log.lines().empty()) << c.name;
        }
    }

    // A null packet is the one failure reported to the host.
    LogCapture log;
    // Every other fault above still returns success to the host.
    EXPECT_FALSE(camera.agent().pushDataPacket(nullptr).isOk());
    EXPECT_TRUE(log.contains(
        "[device_agent] ERROR: Instrusion Received Metadata packet, contrary to streamTypeFilter in Manifest."));

    // Direct calls: null text, negative length, and a text cut short within its length.
    const std::string text = notification(kThreadAlarm, item("State", "true"));
    // A null text or a negative length fails at once; a text cut 20 bytes short fails to parse,
    // while the full text yields an event.
    EXPECT_FALSE(camera.agent().parseMetadataPacket(nullptr, 10, 0));
    EXPECT_FALSE(camera.agent().parseMetadataPacket(text.c_str(), -1, 0));
    EXPECT_FALSE(camera.agent().parseMetadataPacket(text.c_str(), static_cast<int>(text.size()) - 20, 0));
    EXPECT_TRUE(camera.agent().parseMetadataPacket(text.c_str(), static_cast<int>(text.size()), 0));
    EXPECT_FALSE(camera.agent().parseNotifyMessagePacket(nullptr));
}

TEST(ThermalDeviceAgent, ManifestAndSettingsAnswer)
{
    AgentUnderTest camera;
    const std::string text = camera.agent().manifest().value();
    const auto manifest = nlohmann::json::parse(text);
    // nlohmann::json compares objects without regard to key order, so the raw text is searched to
    // check that capabilities is written before supportedTypes.
    EXPECT_LT(text.find("\"capabilities\""), text.find("\"supportedTypes\""));
    // Only thermal.threshold lists a sixth attribute, WarningValue.
    const auto fiveAttributes = nlohmann::json::array({"MaxTemperatureCoordinateX", "MaxTemperatureCoordinateY",
        "MaxTemperature", "MinTemperature", "TemperatureThreshold"});
    auto sixAttributes = fiveAttributes;
    sixAttributes.push_back("WarningValue");
    EXPECT_EQ(manifest, nlohmann::json({
        {"capabilities", "disableStreamSelection"},
        {"supportedTypes", {
            {{"eventTypeId", "thermal.temperature_diff"}, {"attributes", fiveAttributes}},
            {{"eventTypeId", "thermal.threshold"}, {"attributes", sixAttributes}},
            {{"eventTypeId", "thermal.section"}, {"attributes", fiveAttributes}},
            {{"eventTypeId", "thermal.temperature_rise"}, {"attributes", fiveAttributes}}}}}));
    // The same whatever the switches.
    ASSERT_TRUE(camera.settings(nlohmann::json::object()));
    EXPECT_EQ(camera.agent().manifest().value(), text);

    // No error and no settings response; the current-settings request gets no answer.
    const auto result = camera.agent().setSettings(kx::host::makeStringMap({{"thermal.sectionAlarm", "true"}}).get());
    EXPECT_TRUE(result.isOk());
    EXPECT_FALSE(result.value());
    // Seeded with an error so the test can see that getPluginSideSettings leaves it unwritten.
    nx::sdk::analytics::SettingsResult current = nx::sdk::error(nx::sdk::ErrorCode::otherError, "untouched");
    camera.agent().getPluginSideSettings(&current);
    EXPECT_EQ(current.error().errorMessage, "untouched");
}

// Settings calls and metadata from two host threads at once: the switches are the only shared
// state and must be race-free (run under ThreadSanitizer).
TEST(ThermalDeviceAgentConcurrency, SettingsWhileParsing)
{
    LogCapture log;
    AgentUnderTest camera;
    const std::string text = notification(kThreadAlarm, item("State", "true"));
    // Set after the 200 settings calls, it ends the parsing loop on this thread.
    std::atomic<bool> done{false};
    std::thread settings([&] {
        for (int i = 0; i < 200; ++i)
        {
            // Odd i turns the switch on and even i off, so parsing sees it flip while it reads.
            camera.settings({{"thermal.temperatueDiff", i % 2 ? "true" : "false"}});
        }
        done = true;
    });
    int events = 0;
    while (!done)
    {
        // How many events appear depends on thread timing, so the count is only recorded, never
        // asserted.
        auto packet = camera.agent().parseMetadataPacket(text.c_str(), static_cast<int>(text.size()), 0);
        events += packet ? 1 : 0;
    }
    settings.join();
    // With the other thread joined and the switch on again, one more parse must give an event.
    ASSERT_TRUE(camera.settings({{"thermal.temperatueDiff", "true"}}));
    EXPECT_TRUE(camera.agent().parseMetadataPacket(text.c_str(), static_cast<int>(text.size()), 0));
    RecordProperty("eventsWhileSwitching", events);
}
