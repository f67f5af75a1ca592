// Fall, fight, running and smart motion: each row of the table below is what sets a rule apart
// from the shared base.

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include <host/module_host.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/fall_setting_builder.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/fight_setting_builder.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/running_setting_builder.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/smart_motion_setting_builder.h>

#include "../rule_settings/rule_test_support.h"
#include "support/camera_connection.h"
#include "support/camera_simulator.h"
#include "support/log_capture.h"
#include "support/test_host.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

using namespace intelligent_analysis;
using rule_settings::RuleSettingsBuilder;
using nx::kit::Json;

// One row per behaviour rule: the strings and flags that tell rules apart, so each test below runs
// the same checks over every row of kRules.
struct BehaviourRule
{
    const char* name;
    // Called afresh for each sub-case, so every builder starts with no values read from a camera.
    std::function<std::unique_ptr<RuleSettingsBuilder>()> make;
    // Stem of the host setting names, as in "Fall.enable", and of event captions, as in
    // "Fall:STARTED".
    const char* prefix;
    // Name of the report check box from getReportEventTypeItem; hostValues also turns it on.
    const char* reportSwitch;
    const char* caption;
    // The type parameter of the param.cgi set request, and the simulator store key that reads of
    // the rule's values are answered from.
    const char* cameraType;
    // Store key read by postGetAbilityReqCommand; its alarmOutCount decides whether alarmOut2
    // appears in the set request.
    const char* abilityType;
    // Put in front of the camera's reply body in the error text when a set reply is not accepted.
    const char* setLabel;
    const char* eventTypeId;
    const char* topic;
    // Name of the notification item whose value decides whether the event is started or finished.
    const char* stateItem;
    // Colour put into figures read back when the host's colour has no '#'.
    const char* figureColor;
    bool limitType; //< Else a snapshot.
    // Whether a connection failure appends its message to the caller's error text or replaces that
    // text.
    bool setFailureAppends;
    // Whether applyCurrentSetting writes one "applyCurrentSetting Key: " log line per setting it
    // was given.
    bool logsAppliedValues;
    bool logsStateAndTopic; //< "parse state:" and "<class>::parseNotifyMessagePacket".
};

// Wraps default construction of Builder in a factory that returns the base type, so rows for
// different builder classes fit one field type.
template<typename Builder>
std::function<std::unique_ptr<RuleSettingsBuilder>()> maker()
{
    return [] { return std::make_unique<Builder>(); };
}

// Only smart motion sets limitType, uses "State" as its state item and has its own colour. The
// module test relies on this order, because it expects one packet per row in this order.
const BehaviourRule kRules[] = {
    {"fall", maker<fallSettingsBuilder>(), "Fall", "event.fall.enable", "Fall Detection",
        "fallDetectParam", "fallDetectParamAbility", "SetFallDetectParam:", "intelligent.fall",
        "tns1:RuleEngine/FallingDetector/Falling", "IsFalling", "#e040fb",
        false, false, true, false},
    {"fight", maker<fightSettingsBuilder>(), "Fight", "event.fight.enable", "Fight Detection",
        "fightDetectParam", "fightDetectParamAbility", "SetFightDetectParam:",
        "intelligent.fight", "tns1:RuleEngine/FightingDetector/Fighting", "IsFighting",
        "#e040fb", false, false, true, false},
    {"running", maker<runningSettingsBuilder>(), "Running", "event.running.enable",
        "Running Detection", "runningDetectParam", "runningDetectParamAbility",
        "SetRunningDetectParam:", "intelligent.running",
        "tns1:RuleEngine/RunningDetector/Running", "IsRunning", "#e040fb",
        false, false, true, false},
    {"smart motion", maker<smartMotionSettingsBuilder>(), "SmartMotion",
        "event.smartMotion.enable", "Smart Motion", "smartMotionParam", "smartMotionAbility",
        "SetSmartMotionParam:", "intelligent.smartMotion",
        "tns1:RuleEngine/SmartMotionDetector/Motion", "State", "#536dfe",
        true, true, false, true},
};

// Records a non-fatal failure carrying the offending text when parsing reports an error, and
// returns the parsed value either way.
Json parseText(const std::string& text)
{
    std::string error;
    const Json value = Json::parse(text, error);
    EXPECT_EQ(error, "") << text;
    return value;
}

// Builds the map a host would send: rule on, interval 10, sensitivity 3, person targets, both
// outputs, audible alarm and snapshot on. Both limitType and snapshot are always included; the
// tests check that each builder reports back only the one its flag selects.
SettingsMap hostValues(const BehaviourRule& r)
{
    const std::string p = r.prefix;
    SettingsMap values{{r.reportSwitch, "true"}, {p + ".enable", "true"},
        {p + ".alarmInterval", "10"}, {p + ".sensitivity", "3"},
        {p + ".limitType", p + ".limitType.person"},
        {p + ".outputChannel", "[\"" + p + ".outputChannel1\",\"" + p + ".outputChannel2\"]"},
        {p + ".audibleAlarm", "true"}, {p + ".snapshot", "true"}};
    // All eight figure slots must be present; slots without a figure hold a null figure.
    for (int n = 1; n <= 8; ++n)
        values[p + ".polygon" + std::to_string(n) + ".figure"] = "{\"figure\": null}";
    // Only polygon 2 gets a triangle, in fractions of the frame, with a colour lacking '#'. The
    // set request sends the points as percentages, e.g. 0.5 becomes pointX=50.000000.
    values[p + ".polygon2.figure"] = "{\"figure\": {\"color\": \"red\", \"points\": "
        "[[0.5, 0.25], [0.75, 0.25], [0.75, 0.5]]}, \"label\": \"\", \"showOnCamera\": true}";
    return values;
}

// Checks the exact set URL, first from a builder that has read nothing, then after an ability read
// with one and with two alarm outputs.
TEST(BehaviourRules, FreshAndWrittenSetRequests)
{
    for (const BehaviourRule& r: kRules)
    {
        SCOPED_TRACE(r.name);
        // Every set request from these builders starts with this prefix, for camera 1, with the
        // enable flag's value appended right after it.
        const std::string head = "/cgi-bin/param.cgi?action=set&type=" + std::string(r.cameraType)
            + "&cameraID=1&enableFlag=";
        {
            // A builder that has read nothing sends its start values.
            CameraSimulator camera;
            const auto builder = r.make();
            builder->setDeviceInfo(connectionTo(camera));
            SettingsMap values;
            std::string error;
            // Empty "{}" figures give no region, so the request carries areaParamAction=remove and
            // regionCount=0.
            for (int n = 1; n <= 8; ++n)
                values[std::string(r.prefix) + ".polygon" + std::to_string(n) + ".figure"] = "{}";
            ASSERT_EQ(builder->applyCurrentSetting(values, error), 0) << error;
            ASSERT_EQ(camera.setRequests().size(), 1u);
            // With nothing read, the enable flag is 0, interval and sensitivity are 1, every alarm
            // action is 0 and no weekdays are sent.
            EXPECT_EQ(camera.setRequests()[0].target, head + "0&alarmInterval=1&sensitivity=1"
                + (r.limitType ? "&targetTypeEnable=1&targetType=0" : "")
                + "&alarmOut=0&alarmOut2=0&alarmRecord=0&alarmSMTP=0&alarmFTP=0&alarmSound=0"
                  "&alarmLED=0" + (r.limitType ? "" : "&alarmSnap=0")
                + "&areaParamAction=remove&regionCount=0&weekDayCount=0");
        }
        // With alarmOutCount=1, alarmOut2 is left out of the URL even though the host chose the
        // second output as well.
        for (const bool dual: {true, false})
        {
            SCOPED_TRACE(dual ? "two outputs" : "one output");
            CameraSimulator camera;
            camera.setParams(r.abilityType, dual ? "alarmOutCount=2\n" : "alarmOutCount=1\n");
            const auto builder = r.make();
            builder->setDeviceInfo(connectionTo(camera));
            std::string error;
            // The ability read must come before applying, since it supplies the output count.
            ASSERT_EQ(builder->postGetAbilityReqCommand(error), 0);
            SettingsMap values = hostValues(r);
            ASSERT_EQ(builder->applyCurrentSetting(values, error), 0) << error;
            ASSERT_EQ(camera.setRequests().size(), 1u);
            // Expected schedule: seven full days of 0 to 86400 seconds. Each day links to the next
            // by its 1-based number (day 0 gives next_weekDayURL=2), and the last closes with
            // weekDayEnd=7.
            std::string week = "&weekDayCount=7&weekDayBegin=1";
            for (int day = 0; day < 7; ++day)
            {
                week += "&weekDay=" + std::to_string(day) + "&startTime=0&endTime=86400"
                    + (day < 6 ? "&next_weekDayURL=" + std::to_string(day + 2) : "&weekDayEnd=7");
            }
            // Host values give interval 10, sensitivity 3 and alarmSound=1; for limit-type rules
            // the person choice gives targetType=1. The triangle is one region with points
            // numbered 1 to 3.
            EXPECT_EQ(camera.setRequests()[0].target, head + "1&alarmInterval=10&sensitivity=3"
                + (r.limitType ? "&targetTypeEnable=1&targetType=1" : "") + "&alarmOut=1"
                + (dual ? "&alarmOut2=1" : "")
                + "&alarmRecord=0&alarmSMTP=0&alarmFTP=0&alarmSound=1&alarmLED=0"
                + (r.limitType ? "" : "&alarmSnap=1")
                + "&regionCount=1&regionBegin=1&pointCount=3&pointBegin=1&pointX=50.000000"
                  "&pointY=25.000000&next_pointURL=2&pointX=75.000000&pointY=25.000000"
                  "&next_pointURL=3&pointX=75.000000&pointY=50.000000&pointEnd=3&regionEnd=1"
                + week);

            // The figure taken from polygon 2 comes back packed as polygon 1, in the rule's
            // colour since the host's had no '#'.
            SettingsMap current;
            // After a successful apply, the reported settings are the values that were written.
            builder->getCurrentSetting(current);
            const std::string p = r.prefix;
            EXPECT_EQ(current[p + ".polygon1.figure"], "{\"figure\": {\"color\": \""
                + std::string(r.figureColor) + "\", \"points\": [[0.5, 0.25], [0.75, 0.25], "
                "[0.75, 0.5]]}, \"label\": \"" + p + "#1#\", \"showOnCamera\": true}");
            // Exactly one of snapshot and limitType is reported, chosen by the rule's flag.
            EXPECT_EQ(current.count(p + ".snapshot"), r.limitType ? 0u : 1u);
            EXPECT_EQ(current.count(p + ".limitType"), r.limitType ? 1u : 0u);
            // Nineteen names: the switch, ten settings and eight figures.
            EXPECT_EQ(current.size(), 19u);
        }
    }
}

// The section text is a JSON object followed by ",\n"; the test checks that suffix and strips it
// before parsing.
TEST(BehaviourRules, Section)
{
    for (const BehaviourRule& r: kRules)
    {
        SCOPED_TRACE(r.name);
        const auto builder = r.make();
        const std::string section = builder->getSettingSection();
        ASSERT_GE(section.size(), 2u);
        EXPECT_EQ(section.substr(section.size() - 2), ",\n");
        const Json json = parseText(section.substr(0, section.size() - 2));
        const std::string p = r.prefix;
        EXPECT_EQ(json["name"], Json("intelligent." + p));
        EXPECT_EQ(json["caption"], Json(r.caption));
        // Group 0 repeats the polygon template eight times with '#' in its name; group 1 is Config
        // and group 2 is Action.
        const Json& groups = json["items"][0]["items"];
        EXPECT_EQ(json["items"][0]["caption"], Json(r.caption));
        EXPECT_EQ(groups[0]["count"], Json(8));
        EXPECT_EQ(groups[0]["template"]["items"][0],
            Json(Json::object{{"type", "PolygonFigure"}, {"name", p + ".polygon#.figure"},
                {"minPoints", 3}, {"maxPoints", 8}}));

        // Collects item names in order, so the comparisons below check order as well as
        // membership.
        auto names = [](const Json& group)
        {
            std::vector<std::string> result;
            for (const Json& element: group["items"].array_items())
                result.push_back(element["name"].string_value());
            return result;
        };
        std::vector<std::string> config{p + ".enable", p + ".alarmInterval", p + ".sensitivity"};
        std::vector<std::string> action{p + ".outputChannel", p + ".audibleAlarm",
            p + ".flashlightAlarm", p + ".alarmRecord", p + ".SMTP", p + ".FTPLoad"};
        // limitType goes last in Config and snapshot goes last in Action, which puts snapshot at
        // index 6.
        if (r.limitType)
            config.push_back(p + ".limitType");
        else
            action.push_back(p + ".snapshot");
        EXPECT_EQ(groups[1]["caption"], Json("Config"));
        EXPECT_EQ(names(groups[1]), config);
        EXPECT_EQ(groups[2]["caption"], Json("Action"));
        EXPECT_EQ(names(groups[2]), action);
        if (!r.limitType)
        {
            EXPECT_EQ(groups[2]["items"][6], Json(Json::object{{"type", "CheckBox"},
                {"caption", "Snapshot"}, {"name", p + ".snapshot"}, {"defaultValue", false}}));
        }

        // The report item and the event type entry are also fragments ending in a comma; only the
        // text before the last comma is parsed.
        const std::string report = builder->getReportEventTypeItem();
        EXPECT_EQ(parseText(report.substr(0, report.rfind(','))),
            Json(Json::object{{"type", "CheckBox"}, {"caption", r.caption},
                {"name", r.reportSwitch}, {"defaultValue", true}}));
        const std::string entry = builder->getEventTypeId();
        EXPECT_EQ(parseText(entry.substr(0, entry.rfind(','))),
            Json(Json::object{{"eventTypeId", r.eventTypeId}}));
    }
}

TEST(BehaviourRules, Notifications)
{
    for (const BehaviourRule& r: kRules)
    {
        SCOPED_TRACE(r.name);
        const auto builder = r.make();
        // Channel 1 makes sources "videosource_cam1" match and "videosource_cam2" not.
        DeviceConnectionInfo info;
        info.channel = 1;
        builder->setDeviceInfo(info);
        const std::string className = builder->descriptor().className;

        // The last state item decides; the Key's object id is not read, Data's is.
        Notification notification(notificationXml(r.topic, "Changed", "videosource_cam1",
            item("ObjectId", "5") + item(r.stateItem, "1") + item("ClassTypes", "Human")
                + item(std::string("tt:") + r.stateItem, "true")));
        MetadataPacketList packets;
        LogCapture log;
        // The data holds "1" and then "true" for the state, so the event is active; ClassTypes is
        // only logged, giving no attributes and no metadata packets.
        auto event = builder->parseNotifyMessagePacket(notification.element(), packets);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->typeId(), r.eventTypeId);
        EXPECT_EQ(event->caption(), std::string(r.prefix) + ":STARTED");
        EXPECT_TRUE(event->isActive());
        EXPECT_EQ(event->attributeCount(), 0);
        EXPECT_TRUE(packets.empty());
        EXPECT_EQ(log.count("parse objectId:5"), 1u);
        EXPECT_EQ(log.count("parse objectId:77"), 0u);
        EXPECT_EQ(log.count("parse ClassType:Human"), 1u);
        EXPECT_EQ(log.count("parse state:1"), r.logsStateAndTopic ? 1u : 0u);
        EXPECT_EQ(log.count(className + "::parseNotifyMessagePacket"),
            r.logsStateAndTopic ? 1u : 0u);
        // Every line logged while parsing must begin with the builder's bracketed log prefix.
        const std::string logPrefix = std::string("[") + builder->descriptor().logPrefix + "] ";
        for (const auto& line: log.lines())
            EXPECT_EQ(line.rfind(logPrefix, 0), 0u) << line;

        // The last state item is "True", so the event is FINISHED: the capitalised spelling does
        // not count as active even after "1". The empty source argument does not stop parsing.
        Notification finished(notificationXml(r.topic, "Changed", "",
            item(r.stateItem, "1") + item(r.stateItem, "True")));
        event = builder->parseNotifyMessagePacket(finished.element(), packets);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->caption(), std::string(r.prefix) + ":FINISHED");
        EXPECT_FALSE(event->isActive());

        // No event without the state item, on another channel, or for another operation.
        for (const auto& xml: {notificationXml(r.topic, "Changed", "", item("ObjectId", "5")),
                 notificationXml(r.topic, "Changed", "videosource_cam2", item(r.stateItem, "1")),
                 notificationXml(r.topic, "Initialized", "", item(r.stateItem, "1")),
                 notificationXml("tns1:RuleEngine/FieldDetector/ObjectsInside", "Changed", "",
                     item(r.stateItem, "1"))})
        {
            // Each of the four notifications must yield no event.
            Notification other(xml);
            EXPECT_FALSE(builder->parseNotifyMessagePacket(other.element(), packets)) << xml;
        }
    }
}

TEST(BehaviourRules, ErrorTextsAndAppliedValueLog)
{
    for (const BehaviourRule& r: kRules)
    {
        SCOPED_TRACE(r.name);
        {
            DeviceConnectionInfo info;
            info.channel = 1;
            info.host = "127.0.0.1";
            // The connection is refused, so the set request cannot be posted at all.
            info.port = CameraSimulator::refusedPort();
            const auto builder = r.make();
            builder->setDeviceInfo(info);
            SettingsMap values = hostValues(r);
            // Taken before applying, because the log must hold one key line per entry given.
            const size_t entries = values.size();
            // Stands for text left by earlier calls, to tell appending from replacing.
            std::string error = "earlier;";
            LogCapture log;
            EXPECT_EQ(builder->applyCurrentSetting(values, error), -1);
            EXPECT_EQ(error, r.setFailureAppends ? "earlier;Post Set Request Fail"
                : "Post Set Request Fail");
            EXPECT_EQ(log.count("applyCurrentSetting Key: "), r.logsAppliedValues ? entries : 0u);
        }
        {
            CameraOptions options;
            // The request reaches the camera, but the reply body "Error" is not accepted. Every
            // rule then appends its set label and the body to the error text and logs the body.
            options.setReply = {200, "Error"};
            CameraSimulator camera(options);
            const auto builder = r.make();
            builder->setDeviceInfo(connectionTo(camera));
            SettingsMap values = hostValues(r);
            std::string error = "earlier;";
            LogCapture log;
            EXPECT_EQ(builder->applyCurrentSetting(values, error), -1);
            EXPECT_EQ(error, std::string("earlier;") + r.setLabel + "Error");
            EXPECT_EQ(log.count(builder->descriptor().className
                + std::string("::parseSetReqCommand urlResponse fail, urlResponse:Error")), 1u);
        }
    }
}

// Traces how smart motion maps its target reply to the host choice and back to the set request.
TEST(BehaviourRules, LimitTypeOfSmartMotion)
{
    // reply is the camera's stored text, shown is the reported limitType, and sent is the target
    // part of the next set request.
    struct Case { const char* reply; const char* shown; const char* sent; };
    // Worked mapping: targetType 0 is personcar, 1 person, 2 car, and 7 is shown as car and sent
    // as 2. Only "1" and "true" enable the filter: "0", "yes" or a missing flag read as close, but
    // close keeps the camera's type, e.g. 2 stays 2.
    const Case cases[] = {
        {"enableFlag=0\n", "SmartMotion.limitType.close", "&targetTypeEnable=0&targetType=0"},
        {"targetTypeEnable=0\ntargetType=2\n", "SmartMotion.limitType.close",
            "&targetTypeEnable=0&targetType=2"},
        {"targetTypeEnable=1\ntargetType=7\n", "SmartMotion.limitType.car",
            "&targetTypeEnable=1&targetType=2"},
        {"targetTypeEnable=true\ntargetType=0\n", "SmartMotion.limitType.personcar",
            "&targetTypeEnable=1&targetType=0"},
        {"targetTypeEnable=yes\ntargetType=1\n", "SmartMotion.limitType.close",
            "&targetTypeEnable=0&targetType=1"},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.reply);
        CameraSimulator camera;
        camera.setParams("smartMotionParam", c.reply);
        smartMotionSettingsBuilder builder;
        builder.setDeviceInfo(connectionTo(camera));
        std::string error;
        // Reads the stored values, reports them and applies that report unchanged, so the request
        // reflects only what was read.
        ASSERT_EQ(builder.postGetReqCommand(error), 0);
        SettingsMap values;
        builder.getCurrentSetting(values);
        EXPECT_EQ(values["SmartMotion.limitType"], c.shown);
        ASSERT_EQ(builder.applyCurrentSetting(values, error), 0) << error;
        ASSERT_EQ(camera.setRequests().size(), 1u);
        // The replies carry no sensitivity, so 1 stays. The search pins the target fields between
        // sensitivity and alarmOut.
        EXPECT_NE(camera.setRequests()[0].target.find(std::string("&sensitivity=1") + c.sent
            + "&alarmOut="), std::string::npos) << camera.setRequests()[0].target;
    }
}

// Writes with one builder and reads with a fresh one through a simulator that stores what it is
// sent.
TEST(BehaviourRules, SettingsRoundTripThroughTheCamera)
{
    for (const BehaviourRule& r: kRules)
    {
        SCOPED_TRACE(r.name);
        CameraOptions options;
        // Set requests update the simulator's store, so a later read returns what was written.
        options.applySetsToStore = true;
        CameraSimulator camera(options);
        // Seeds the rule's store key so it exists before the first write.
        camera.setParams(r.cameraType, "enableFlag=0\n");
        const auto writer = r.make();
        writer->setDeviceInfo(connectionTo(camera));
        std::string error;
        SettingsMap values = hostValues(r);
        ASSERT_EQ(writer->applyCurrentSetting(values, error), 0) << error;
        SettingsMap written;
        writer->getCurrentSetting(written);

        const auto reader = r.make();
        reader->setDeviceInfo(connectionTo(camera));
        ASSERT_EQ(reader->postGetReqCommand(error), 0) << error;
        SettingsMap readBack;
        reader->getCurrentSetting(readBack);
        // The camera keeps the points, not the colour or the on-screen flag.
        const std::string figure = std::string(r.prefix) + ".polygon1.figure";
        // Points survive the round trip and are compared as parsed JSON; the figure is then
        // removed so the rest can be compared whole.
        EXPECT_EQ(parseText(readBack[figure])["figure"]["points"],
            parseText(written[figure])["figure"]["points"]);
        readBack.erase(figure);
        written.erase(figure);
        EXPECT_EQ(readBack, written);
        // The written schedule reads back as seven weekdays.
        EXPECT_EQ(reader->values().weekDayCount, 7);
    }
}

// An active notification for camera 1, wrapped as the metadata stream text that the module is
// pushed.
std::string metadata(const BehaviourRule& r)
{
    return metadataStream(
        notificationXml(r.topic, "Changed", "videosource_cam1", item(r.stateItem, "true")));
}

// Runs the built module end to end: each rule must be listed in the manifest, and its notification
// must come out as a started event.
TEST(BehaviourRulesThroughModule, EachNotificationBecomesItsEvent)
{
    const auto& module = kx::test::builtModule();
    ASSERT_TRUE(module.isLoaded()) << module.errorText();
    CameraSimulator camera;
    camera.setParams("deviceInfo", "model=KX-100\n");
    camera.setParams("perimeterParam", "");
    for (const BehaviourRule& r: kRules)
        camera.setParams(r.cameraType, "enableFlag=1\n");

    auto engine = module.createPlugin(0)->createEngine().value();
    ASSERT_TRUE(engine);
    const auto info = kx::host::makeDeviceInfo(
        {camera.deviceUrl(1), "Kalmero Inc", "KX-100", "admin", "admin123"});
    kx::host::PacketRecorder recorder;
    {
        auto agent = engine->obtainDeviceAgent(info.get()).value();
        ASSERT_TRUE(agent);
        agent->setHandler(&recorder);
        const std::string manifest = agent->manifest().value();
        // Timestamps rise by one per packet, and packets are pushed in table order.
        int64_t timestamp = 100;
        for (const BehaviourRule& r: kRules)
        {
            EXPECT_NE(manifest.find(r.eventTypeId), std::string::npos) << r.eventTypeId;
            const std::string text = metadata(r);
            auto packet = nx::sdk::makeRefCounted<nx::sdk::analytics::CustomMetadataPacket>(
                "xml", std::vector<char>(text.begin(), text.end()), timestamp++);
            EXPECT_TRUE(agent->pushDataPacket(packet.get()).isOk());
        }
        // The handler is cleared before the agent leaves this scope, so the recorder gets no
        // further calls after the block ends.
        agent->setHandler(nullptr);
    }
    const auto packets = recorder.packets();
    // One recorded packet per rule, in push order, each holding that rule's active STARTED event.
    ASSERT_EQ(packets.size(), std::size(kRules));
    for (size_t i = 0; i < std::size(kRules); ++i)
    {
        SCOPED_TRACE(kRules[i].name);
        EXPECT_EQ(packets[i]["events"][0]["typeId"], kRules[i].eventTypeId);
        EXPECT_EQ(packets[i]["events"][0]["caption"], std::string(kRules[i].prefix) + ":STARTED");
        EXPECT_EQ(packets[i]["events"][0]["isActive"], true);
    }
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
