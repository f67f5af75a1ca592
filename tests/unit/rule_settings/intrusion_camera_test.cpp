// The intrusion rule against the camera simulator: requests, error texts, unsupported life.

#include <gtest/gtest.h>

#include "rule_test_support.h"
#include "support/camera_connection.h"
#include "support/camera_simulator.h"
#include "support/log_capture.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

const std::string kGet = "/cgi-bin/param.cgi?action=get&type=perimeterParam&cameraID=1";
const std::string kAbility = "/cgi-bin/param.cgi?action=get&type=perimeterAbility&cameraID=1";

// An enabled intrusion rule with the "close" limit type and only the second alarm output; all
// eight polygon slots are emptied, and withFigure draws a triangle in the first. Coordinates are
// fractions, sent to the camera times 100, so 0.1 becomes 10.000000.
SettingsMap hostValues(bool withFigure)
{
    SettingsMap values{{"event.intrusion.enable", "true"}, {"Intrusion.enable", "true"},
        {"Intrusion.limitType", "Intrusion.limitType.close"},
        {"Intrusion.outputChannel", "[\"Intrusion.outputChannel2\"]"}};
    for (int n = 1; n <= 8; ++n)
        values["Intrusion.polygon" + std::to_string(n) + ".figure"] = "{\"figure\": null}";
    if (withFigure)
    {
        values["Intrusion.polygon1.figure"] = "{\"figure\": {\"color\": \"#e040fb\", \"points\": "
            "[[0.1, 0.1], [0.9, 0.1], [0.5, 0.8]]}, \"label\": \"\", \"showOnCamera\": false}";
    }
    return values;
}

// No schedule values are given, yet the set request carries a whole week.
TEST(IntrusionCamera, ExactSetRequestWithDefaultWeek)
{
    CameraSimulator camera;
    OpenIntrusion rule;
    rule.setDeviceInfo(connectionTo(camera));
    SettingsMap values = hostValues(/*withFigure*/ true);
    std::string error;
    ASSERT_EQ(rule.applyCurrentSetting(values, error), 0);
    EXPECT_EQ(error, "");

    // Days 0 to 6, each from 0 to 86400 seconds, linked by next_weekDayURL of day+2 (day 0 points
    // to 2); the last day ends with weekDayEnd=7 instead.
    std::string schedule = "&weekDayCount=7&weekDayBegin=1";
    for (int day = 0; day < 7; ++day)
    {
        schedule += "&weekDay=" + std::to_string(day) + "&startTime=0&endTime=86400"
            + (day < 6 ? "&next_weekDayURL=" + std::to_string(day + 2) : "&weekDayEnd=7");
    }
    const auto sets = camera.setRequests();
    ASSERT_EQ(sets.size(), 1u);
    // Only outputChannel2 is chosen, so alarmOut=0 and alarmOut2=1; the triangle's three points
    // are linked by next_pointURL and closed by pointEnd=3.
    EXPECT_EQ(sets[0].target,
        "/cgi-bin/param.cgi?action=set&type=perimeterParam&cameraID=1&enableFlag=1"
        "&alarmInterval=1&sensitivity=1&targetTypeEnable=0&targetType=0&alarmOut=0&alarmOut2=1"
        "&alarmRecord=0&alarmSMTP=0&alarmFTP=0&alarmSound=0&alarmLED=0"
        "&regionCount=1&regionBegin=1&pointCount=3&pointBegin=1&pointX=10.000000"
        "&pointY=10.000000&next_pointURL=2&pointX=90.000000&pointY=10.000000&next_pointURL=3"
        "&pointX=50.000000&pointY=80.000000&pointEnd=3&regionEnd=1" + schedule);
}

TEST(IntrusionCamera, SingleOutputNeverSendsTheSecond)
{
    CameraSimulator camera;
    camera.setParams("perimeterAbility", "alarmOutCount=1\nmaxRegionNum=4\n");
    OpenIntrusion rule;
    rule.setDeviceInfo(connectionTo(camera));
    std::string error;
    // The ability is read before the write, so the rule knows the camera has only one alarm
    // output.
    ASSERT_EQ(rule.postGetAbilityReqCommand(error), 0);
    SettingsMap values = hostValues(/*withFigure*/ false);
    ASSERT_EQ(rule.applyCurrentSetting(values, error), 0);
    const auto sets = camera.setRequests();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_NE(sets[0].target.find("&alarmOut=0&alarmRecord=0"), std::string::npos);
    EXPECT_EQ(sets[0].target.find("alarmOut2"), std::string::npos);
    // No figure: the camera removes its regions, and keeps no schedule.
    EXPECT_NE(sets[0].target.find("&areaParamAction=remove&regionCount=0&weekDayCount=0"),
        std::string::npos);
}

// One scripted failure: which call to make, whether the camera is reachable, the simulator's
// reply, the expected return, the expected error text, and whether the rule still counts as
// supported afterwards.
struct ErrorCase
{
    const char* name;
    std::string operation; //< "get", "ability", "set"
    bool reachable;
    Reply reply;
    int result;
    std::string error; //< After "pre;".
    bool supportedAfter;
};

TEST(IntrusionCamera, ErrorTexts)
{
    // A transport failure on set replaces the error text instead of appending to it; a 404 on get
    // marks the rule unsupported while a 503 does not; a 200 whose body says "Error,return=3" is a
    // refusal, and "OK" anywhere in the body is success.
    const ErrorCase cases[] = {
        {"get transport", "get", false, {}, -1, "pre;Post Get Request Fail", true},
        {"ability transport", "ability", false, {}, -1, "pre;Post Get Ability Request Fail", true},
        {"set transport replaces", "set", false, {}, -1, "Post Set Request Fail", true},
        {"get error reply", "get", true, {404, ""}, -1, "pre;GetPerimeterParam:Error,return=404",
            false},
        {"get server error reply", "get", true, {503, ""}, -1,
            "pre;GetPerimeterParam:Error,return=503", true},
        {"ability error reply", "ability", true, {500, ""}, -1,
            "pre;GetPerimeterAbility:Error,return=500", true},
        {"set refused", "set", true, {200, "Error,return=3"}, -1,
            "pre;SetPerimeterParam:Error,return=3", true},
        {"set OK anywhere", "set", true, {200, "result: OK\r\n"}, 0, "pre;", true},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        CameraSimulator camera;
        OpenIntrusion rule;
        // The refused connection carries a known password, so the loop below can check that no log
        // line contains it.
        rule.setDeviceInfo(c.reachable ? connectionTo(camera) : refusedConnection("secret-pass"));
        const std::string type = c.operation == "ability" ? "perimeterAbility" : "perimeterParam";
        camera.script("/cgi-bin/param.cgi", c.operation == "set" ? "set" : "get", type, c.reply);
        std::string error = "pre;";
        LogCapture log;
        int result = 0;
        if (c.operation == "get")
            result = rule.postGetReqCommand(error);
        else if (c.operation == "ability")
            result = rule.postGetAbilityReqCommand(error);
        else
        {
            SettingsMap values = hostValues(false);
            result = rule.applyCurrentSetting(values, error);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(rule.isRuleSupported(), c.supportedAfter);
        for (const auto& line: log.lines())
            EXPECT_EQ(line.find("secret-pass"), std::string::npos) << line;
    }
}

// After a 403 on get the rule is unsupported: it offers no texts, its calls return 0 without
// sending requests or changing the values, and it gives no event.
TEST(IntrusionCamera, UnsupportedRuleTakesNoPart)
{
    CameraSimulator camera;
    camera.script("/cgi-bin/param.cgi", "get", "perimeterParam", {403, ""});
    OpenIntrusion rule;
    rule.setDeviceInfo(connectionTo(camera));
    std::string error;
    ASSERT_EQ(rule.postGetReqCommand(error), -1);
    ASSERT_FALSE(rule.isRuleSupported());
    // Clearing the log here leaves only requests made after the rule became unsupported.
    camera.clearLog();

    EXPECT_EQ(rule.getReportEventTypeItem(), "");
    EXPECT_EQ(rule.getSettingSection(), "");
    EXPECT_EQ(rule.getEventTypeId(), "");
    error.clear();
    EXPECT_EQ(rule.postGetReqCommand(error), 0);
    EXPECT_EQ(rule.postGetAbilityReqCommand(error), 0);
    SettingsMap values{{"Intrusion.enable", "true"}};
    const SettingsMap before = values;
    EXPECT_EQ(rule.applyCurrentSetting(values, error), 0);
    EXPECT_EQ(rule.getCurrentSetting(values), 0);
    EXPECT_EQ(values, before);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(camera.requests().empty());

    Notification notification(notificationXml("tns1:RuleEngine/FieldDetector/ObjectsInside",
        "Changed", "", item("IsInside", "1")));
    MetadataPacketList packets;
    EXPECT_FALSE(rule.parseNotifyMessagePacket(notification.element(), packets));
}

// Both reads must reach their exact targets, and the reply's enableFlag=1 must be parsed into the
// rule's values.
TEST(IntrusionCamera, RequestPaths)
{
    CameraSimulator camera;
    camera.setParams("perimeterParam", "enableFlag=1\n");
    camera.setParams("perimeterAbility", "alarmOutCount=2\n");
    OpenIntrusion rule;
    rule.setDeviceInfo(connectionTo(camera));
    std::string error;
    EXPECT_EQ(rule.postGetAbilityReqCommand(error), 0);
    EXPECT_EQ(rule.postGetReqCommand(error), 0);
    EXPECT_GE(camera.countRequests(kAbility), 1u);
    EXPECT_GE(camera.countRequests(kGet), 1u);
    EXPECT_TRUE(rule.values().enableFlag);
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test

namespace nx::vms_server_plugins::analytics::test {
namespace {

// A writer rule sets two polygons and a week on a simulator that stores what is set; a fresh
// reader rule must then read back exactly what the writer reports.
TEST(IntrusionCamera, TwoFiguresAndScheduleRoundTripThroughTheCamera)
{
    CameraOptions options;
    options.applySetsToStore = true;
    CameraSimulator camera(options);
    camera.setParams("perimeterParam", "enableFlag=0\nalarmInterval=5\nsensitivity=2\n");

    OpenIntrusion writer;
    writer.setDeviceInfo(connectionTo(camera));
    SettingsMap values = hostValues(/*withFigure*/ true);
    // The camera keeps points, not colours or the on-screen flag.
    values["Intrusion.polygon2.figure"] = "{\"figure\": {\"color\": \"#e040fb\", \"points\": "
        "[[0.1, 0.1], [0.9, 0.1], [0.9, 0.8], [0.1, 0.8]]}, \"label\": \"\", \"showOnCamera\": false}";
    std::string error;
    ASSERT_EQ(writer.applyCurrentSetting(values, error), 0) << error;
    SettingsMap written;
    writer.getCurrentSetting(written);

    OpenIntrusion reader;
    reader.setDeviceInfo(connectionTo(camera));
    ASSERT_EQ(reader.postGetReqCommand(error), 0) << error;
    SettingsMap readBack;
    reader.getCurrentSetting(readBack);

    EXPECT_EQ(readBack, written);
    // polygon3 stays empty, so a polygon2 that differs from it shows the second figure came back.
    EXPECT_NE(readBack["Intrusion.polygon2.figure"], values["Intrusion.polygon3.figure"]);
    ASSERT_EQ(reader.values().weekDayCount, 7);
    for (size_t day = 0; day < 7; ++day)
    {
        EXPECT_EQ(reader.values().schedule[day].weekDay, writer.values().schedule[day].weekDay);
        EXPECT_EQ(reader.values().schedule[day].startTime, 0);
        EXPECT_EQ(reader.values().schedule[day].endTime, 86400);
    }
    // The stored polygon keeps its vertices in order.
    EXPECT_NE(camera.params("perimeterParam").find("pointX=10.000000\npointY=10.000000\n"
        "next_pointURL=2\npointX=90.000000\npointY=10.000000\nnext_pointURL=3\n"
        "pointX=90.000000\npointY=80.000000\n"), std::string::npos);
    // The stored sensitivity set up by setParams has been replaced by the written one.
    EXPECT_EQ(camera.params("perimeterParam").find("sensitivity=2"), std::string::npos);
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
