// The retrograde rule: limit type without sensitivity or snapshot, its set request, and the
// object id that decides its events.

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include <nx/vms_server_plugins/analytics/intelligent_analysis/retrograde_setting_builder.h>

#include "count_rules_test_support.h"
#include "support/log_capture.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

using nx::kit::Json;

const std::string kTopic = "tns1:RuleEngine/DeclarativeMotionDetector/MotionMatched";
// Every expected set request must begin with this prefix; the URL tests compare their full query
// strings or prefixes against it.
const std::string kSetHead = "/cgi-bin/param.cgi?action=set&type=converseParam&cameraID=1";

using OpenRetrograde = OpenRule<intelligent_analysis::retrogradeSettingsBuilder, 1>;

// Host-side values that turn the rule on with the person limit, both outputs and the audible
// alarm, and leave all eight polygons empty; tests overwrite single entries before applying.
SettingsMap hostValues()
{
    SettingsMap values{{"event.retrograde.enable", "true"}, {"Retrograde.enable", "true"},
        {"Retrograde.alarmInterval", "10"}, {"Retrograde.limitType", "Retrograde.limitType.person"},
        {"Retrograde.outputChannel", "[\"Retrograde.outputChannel1\",\"Retrograde.outputChannel2\"]"},
        {"Retrograde.audibleAlarm", "true"}};
    // Eight polygon entries, matching the polygon count of 8 that a fresh rule's section
    // advertises.
    for (int n = 1; n <= 8; ++n)
        values["Retrograde.polygon" + std::to_string(n) + ".figure"] = "{\"figure\": null}";
    return values;
}

// The section text has a trailing comma after the object; erasing from the last comma onward
// leaves text that parses as one JSON object. A parse error is recorded as a test failure, but the
// parsed value is still returned.
Json section(const intelligentEventSetting& rule)
{
    std::string text = rule.getSettingSection();
    text.erase(text.rfind(','));
    std::string error;
    Json json = Json::parse(text, error);
    EXPECT_EQ(error, "");
    return json;
}

// Looks for a group by caption among the children of the section's first item and returns that
// group's items.
const Json& groupItems(const Json& section, const std::string& caption)
{
    for (const Json& item: section["items"][0]["items"].array_items())
    {
        if (item["caption"].string_value() == caption)
            return item["items"];
    }
    // Static, so the reference returned for an unmatched caption stays valid after the call;
    // callers then see an empty value whose array has size 0.
    static const Json none;
    return none;
}

// A rule that has read nothing from the camera still reports 18 values, starts with the limit type
// "close", and has no sensitivity or snapshot key.
TEST(Retrograde, FreshRuleOffersCloseTwoOutputsAndEightPolygons)
{
    OpenRetrograde rule;
    SettingsMap values;
    ASSERT_EQ(rule.getCurrentSetting(values), 0);
    EXPECT_EQ(values.size(), 18u);
    EXPECT_EQ(values["Retrograde.limitType"], "Retrograde.limitType.close");
    for (const auto& [name, value]: values)
    {
        EXPECT_EQ(name.find(".sensitivity"), std::string::npos) << name;
        EXPECT_EQ(name.find(".snapshot"), std::string::npos) << name;
    }

    const Json json = section(rule);
    EXPECT_EQ(json["name"].string_value(), "intelligent.Retrograde");
    EXPECT_EQ(json["caption"].string_value(), "Retrograde");
    // The first child of the rules group carries the polygon count.
    EXPECT_EQ(json["items"][0]["items"][0]["count"].int_value(), 8);
    const Json& config = groupItems(json, "Config");
    // The Config group has three entries, and limitType is the last one, with four choices.
    ASSERT_EQ(config.array_items().size(), 3u);
    EXPECT_EQ(config[2]["name"].string_value(), "Retrograde.limitType");
    EXPECT_EQ(config[2]["range"].array_items().size(), 4u);
    EXPECT_EQ(config[2]["itemCaptions"]["Retrograde.limitType.personcar"].string_value(),
        "Person Or Car");
    const Json& action = groupItems(json, "Action");
    // With no ability reply, the output choice offers two channels, captioned "1" and "2". The
    // sixth Action entry is the FTP upload.
    ASSERT_EQ(action.array_items().size(), 6u);
    EXPECT_EQ(action[0]["range"].dump(),
        "[\"Retrograde.outputChannel1\", \"Retrograde.outputChannel2\"]");
    EXPECT_EQ(action[0]["itemCaptions"].dump(),
        "{\"Retrograde.outputChannel1\": \"1\", \"Retrograde.outputChannel2\": \"2\"}");
    EXPECT_EQ(action[5]["caption"].string_value(), "FTP Upload");

    // Both methods return text fragments, so they are checked by substring.
    EXPECT_EQ(rule.getEventTypeId().find("\"intelligent.retrograde\"") != std::string::npos, true);
    EXPECT_NE(rule.getReportEventTypeItem().find("\"event.retrograde.enable\""), std::string::npos);
}

// A triangle is drawn only in polygon1, so the query has regionCount=1 and the seven empty
// polygons add nothing. The person limit sends targetTypeEnable=1&targetType=1, and both outputs
// and the sound are on. The region is a chain of points: each next_pointURL gives the index of the
// next point, and pointEnd=3 gives the last one. The weekly schedule follows.
TEST(Retrograde, SetRequestOnTheCamera)
{
    CameraSimulator camera;
    OpenRetrograde rule;
    rule.setDeviceInfo(connectionTo(camera));
    SettingsMap values = hostValues();
    values["Retrograde.polygon1.figure"] = triangleFigure();
    std::string error;
    ASSERT_EQ(rule.applyCurrentSetting(values, error), 0);
    EXPECT_EQ(error, "");
    const auto sets = camera.setRequests();
    // Applying the values posts exactly one set request.
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].target, kSetHead
        + "&enableFlag=1&alarmInterval=10&targetTypeEnable=1&targetType=1&alarmOut=1&alarmOut2=1"
        "&alarmRecord=0&alarmSMTP=0&alarmFTP=0&alarmSound=1&alarmLED=0"
        "&regionCount=1&regionBegin=1&pointCount=3&pointBegin=1&pointX=10.000000"
        "&pointY=10.000000&next_pointURL=2&pointX=90.000000&pointY=10.000000&next_pointURL=3"
        "&pointX=50.000000&pointY=80.000000&pointEnd=3&regionEnd=1" + wholeWeekQuery());
}

// A reply with targetTypeEnable=0 reads as "close". An unknown targetType of 7 reads as "car" and
// is written back as 2. The expected fragments carry "&" on both sides, so a longer value such as
// targetType=20 cannot match.
TEST(Retrograde, LimitTypeFromTheCameraAndBack)
{
    struct Case { const char* reply; const char* limitType; const char* sent; };
    const Case cases[] = {
        {"targetTypeEnable=1\ntargetType=0\n", "Retrograde.limitType.personcar",
            "&targetTypeEnable=1&targetType=0&"},
        {"targetTypeEnable=0\ntargetType=2\n", "Retrograde.limitType.close",
            "&targetTypeEnable=0&targetType=2&"},
        {"targetTypeEnable=1\ntargetType=7\n", "Retrograde.limitType.car",
            "&targetTypeEnable=1&targetType=2&"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.reply);
        OpenRetrograde rule;
        ASSERT_EQ(rule.parseGetReqCommand(c.reply), 0);
        SettingsMap values;
        rule.getCurrentSetting(values);
        EXPECT_EQ(values["Retrograde.limitType"], c.limitType);
        std::string error;
        rule.applyCurrentSetting(values, error); //< No camera: only the state changes.
        EXPECT_NE(rule.buildSetReqUrl().find(c.sent), std::string::npos) << rule.buildSetReqUrl();
    }
}

// A parameter reply that carries sensitivity and alarmSnap is accepted, but neither key reaches
// the set URL. The fields the reply lacks take the values shown: alarmInterval=1, the other flags
// 0, areaParamAction=remove with no regions, and weekDayCount=0.
TEST(Retrograde, SensitivityAndSnapshotAreNotItsKeys)
{
    OpenRetrograde rule;
    ASSERT_EQ(rule.parseGetReqCommand("enableFlag=0\nsensitivity=3\nalarmSnap=1\n"), 0);
    const std::string url = rule.buildSetReqUrl();
    EXPECT_EQ(url.find("sensitivity"), std::string::npos) << url;
    EXPECT_EQ(url.find("alarmSnap"), std::string::npos) << url;
    // rfind starting at position 0 can only match at the start, so this is a prefix check.
    EXPECT_EQ(url.rfind(kSetHead + "&enableFlag=0&alarmInterval=1&targetTypeEnable=0&targetType=0"
        "&alarmOut=0&alarmOut2=0&alarmRecord=0&alarmSMTP=0&alarmFTP=0&alarmSound=0&alarmLED=0"
        "&areaParamAction=remove&regionCount=0&weekDayCount=0", 0), 0u) << url;
}

// An ability reply with alarmOutCount of 1, 0 or a negative number shrinks the output choice to
// channel 1 and drops alarmOut2 from the set URL.
TEST(Retrograde, SingleOutputCamera)
{
    for (const char* count: {"1", "0", "-3"})
    {
        SCOPED_TRACE(count);
        OpenRetrograde rule;
        rule.parseGetAbilityReqCommand(std::string("alarmOutCount=") + count + "\n");
        const Json json = section(rule);
        const Json& action = groupItems(json, "Action");
        EXPECT_EQ(action[0]["range"].dump(), "[\"Retrograde.outputChannel1\"]");
        EXPECT_EQ(action[0]["itemCaptions"].dump(), "{\"Retrograde.outputChannel1\": \"1\"}");
        EXPECT_EQ(rule.buildSetReqUrl().find("alarmOut2"), std::string::npos);
    }
}

// When the connection is refused, the rule returns -1 and appends its message to the error text
// already there rather than replacing it.
TEST(Retrograde, FailedSetTransportAppends)
{
    OpenRetrograde rule;
    rule.setDeviceInfo(refusedConnection());
    SettingsMap values = hostValues();
    std::string error = "earlier;";
    EXPECT_EQ(rule.applyCurrentSetting(values, error), -1);
    EXPECT_EQ(error, "earlier;Post Set Request Fail");
}

// Each failed request labels the error with the request it came from. An HTTP failure status is
// reported as "Error,return=<status>". A 200 reply whose body is an error is passed through as it
// stands and logged once.
TEST(Retrograde, ErrorLabels)
{
    CameraSimulator camera;
    camera.script("/cgi-bin/param.cgi", "get", "converseAbility", {500, ""});
    camera.script("/cgi-bin/param.cgi", "set", "converseParam", {200, "Error,return=3"});
    OpenRetrograde rule;
    rule.setDeviceInfo(connectionTo(camera));
    std::string error;
    EXPECT_EQ(rule.postGetAbilityReqCommand(error), -1);
    EXPECT_EQ(error, "GetConverseAbility:Error,return=500");
    error.clear();
    SettingsMap values = hostValues();
    LogCapture log;
    EXPECT_EQ(rule.applyCurrentSetting(values, error), -1);
    EXPECT_EQ(error, "SetConverseParam:Error,return=3");
    EXPECT_EQ(log.count("retrogradeSettingsBuilder::parseSetReqCommand urlResponse fail, "
        "urlResponse:Error,return=3"), 1u);

    camera.script("/cgi-bin/param.cgi", "get", "converseParam", {404, ""});
    error.clear();
    EXPECT_EQ(rule.postGetReqCommand(error), -1);
    EXPECT_EQ(error, "GetConverseParam:Error,return=404");
    // A failed parameter read leaves the rule reporting itself as unsupported.
    EXPECT_FALSE(rule.isRuleSupported());
}

// Only an ObjectId of exactly "1" or "true" starts the event. Any other value, including "True",
// "0", "17" or empty, finishes it. No ObjectId means no event. Reading Data stops at the first
// ObjectId, so items after it are neither logged nor used. An ObjectId in Key is logged, but the
// Data value decides. A Key item other than ObjectId is not logged.
TEST(Retrograde, ObjectIdDecidesTheEvent)
{
    struct Case
    {
        const char* name;
        std::string key;
        std::string data;
        int event; //< -1 none, 0 finished, 1 started.
        std::vector<std::string> lines; //< Logged lines after the channel line, in order.
    };
    const Case cases[] = {
        {"TimeStamp then ObjectId", "",
            item("TimeStamp", "2026-12-13T10:00:00Z") + item("ObjectId", "1"), 1,
            {"parse timestamp:2026-12-13T10:00:00Z", "parse objectId:1"}},
        {"17", "", item("ObjectId", "17"), 0, {"parse objectId:17"}},
        {"0", "", item("ObjectId", "0"), 0, {"parse objectId:0"}},
        {"True", "", item("ObjectId", "True"), 0, {"parse objectId:True"}},
        {"empty", "", item("ObjectId", ""), 0, {"parse objectId:"}},
        {"true", "", item("ObjectId", "true"), 1, {"parse objectId:true"}},
        {"reading ends at ObjectId", "", item("ObjectId", "1") + item("ClassTypes", "Human"), 1,
            {"parse objectId:1"}},
        {"ObjectId 0 then 1", "", item("ObjectId", "0") + item("ObjectId", "1"), 0,
            {"parse objectId:0"}},
        {"no ObjectId", "", item("TimeStamp", "t1") + item("ClassTypes", "Human"), -1,
            {"parse timestamp:t1", "parse ClassType:Human"}},
        {"Key then Data", item("ObjectId", "9"), item("ObjectId", "1"), 1,
            {"parse objectId:9", "parse objectId:1"}},
        {"another Key item", item("Rule", "9"), item("ObjectId", "1"), 1, {"parse objectId:1"}},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        OpenRetrograde rule;
        DeviceConnectionInfo info;
        info.channel = 1;
        rule.setDeviceInfo(info);
        Notification notification(notificationWithKey(kTopic, c.key, c.data));
        MetadataPacketList packets;
        LogCapture log;
        const auto event = rule.parseNotifyMessagePacket(notification.element(), packets);
        // An event must exist exactly when the case expects started or finished.
        ASSERT_EQ(static_cast<bool>(event), c.event >= 0);
        if (event)
        {
            EXPECT_EQ(event->typeId(), "intelligent.retrograde");
            EXPECT_EQ(event->caption(), c.event ? "Retrograde:STARTED" : "Retrograde:FINISHED");
            EXPECT_EQ(event->isActive(), c.event == 1);
            // No attributes are attached, even when ClassTypes was present.
            EXPECT_EQ(event->attributeCount(), 0);
        }
        std::vector<std::string> lines = log.lines();
        ASSERT_FALSE(lines.empty());
        lines.erase(lines.begin()); //< The video-source line.
        std::vector<std::string> expected;
        for (const auto& line: c.lines)
            expected.push_back("[retrograde_setting_builder] " + line);
        EXPECT_EQ(lines, expected);
    }

    // A notification on another topic, parsed without any device info set, yields no event and
    // logs the topic failure exactly once.
    OpenRetrograde rule;
    Notification fall(notificationWithKey("tns1:RuleEngine/FallingDetector/Falling", "",
        item("ObjectId", "1")));
    MetadataPacketList packets;
    LogCapture log;
    EXPECT_FALSE(rule.parseNotifyMessagePacket(fall.element(), packets));
    EXPECT_EQ(log.count("parse Topic fail"), 1u);
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
