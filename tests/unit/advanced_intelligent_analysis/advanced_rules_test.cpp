// The smoke and flame and smoker rules and the advanced collection.

#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/advanced_intelligent_analysis/advanced_intelligent_setting_collection.h>

#include "advanced_test_support.h"
#include "support/log_capture.h"
#include "unit/rule_settings/rule_test_support.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

using advanced_intelligent_analysis::AdvancedIntelligentSettingCollection;

// A triangle in normalised coordinates. Its query scales each coordinate by 100 with six decimals:
// 0.1 becomes 10.000000, 0.9 becomes 90.000000 and 0.8 becomes 80.000000. Points are chained by
// next_pointURL 2 and 3 between pointBegin=1 and pointEnd=3.
const char kPolygon[] = "[[0.1, 0.1], [0.9, 0.1], [0.5, 0.8]]";
const char kPolygonQuery[] =
    "&regionCount=1&regionBegin=1&pointCount=3&pointBegin=1&pointX=10.000000&pointY=10.000000"
    "&next_pointURL=2&pointX=90.000000&pointY=10.000000&next_pointURL=3&pointX=50.000000"
    "&pointY=80.000000&pointEnd=3&regionEnd=1";

TEST(SmokeFlameRule, ExactSetRequests)
{
    CameraSimulator camera;
    answerAdvancedReads(camera);
    OpenSmokeFlame rule;
    rule.setDeviceInfo(connectionTo(camera));
    std::string error;
    // The ability read runs first. The log is then cleared so that only the two set requests from
    // applyCurrentSetting are counted.
    ASSERT_EQ(rule.postGetAbilityReqCommand(error), 0);
    camera.clearLog();

    // Switched off, interval and sensitivity 1, no output, no action, eight empty figures.
    SettingsMap off = emptyFigures("SmokeFlame", ".polygon");
    off["SmokeFlame.alarmInterval"] = "1";
    off["SmokeFlame.sensitivity"] = "1";
    // With every figure empty, the request ends in areaParamAction=remove, regionCount=0 and
    // weekDayCount=0 instead of regions and a schedule.
    ASSERT_EQ(rule.applyCurrentSetting(off, error), 0) << error;

    SettingsMap on = emptyFigures("SmokeFlame", ".polygon");
    on["SmokeFlame.enable"] = "true";
    on["SmokeFlame.sensitivity"] = "5";
    on["SmokeFlame.polygon1.figure"] = figureValue(kPolygon, "#b2ff59");
    // `on` omits alarmInterval, yet its request below still carries alarmInterval=1.
    ASSERT_EQ(rule.applyCurrentSetting(on, error), 0) << error;

    const auto sets = camera.setRequests();
    ASSERT_EQ(sets.size(), 2U);
    EXPECT_EQ(sets[0].target, "/cgi-bin/param.cgi?action=set&type=fireSmokeParam&cameraID=1&enableFlag=0"
        "&alarmInterval=1&sensitivity=1&alarmOut=0&alarmOut2=0&alarmRecord=0&alarmSMTP=0&alarmFTP=0"
        "&alarmSound=0&alarmLED=0&areaParamAction=remove&regionCount=0&weekDayCount=0");
    // With one figure set, the region block from kPolygonQuery is written followed by a whole-week
    // schedule, and no areaParamAction appears.
    EXPECT_EQ(sets[1].target, "/cgi-bin/param.cgi?action=set&type=fireSmokeParam&cameraID=1&enableFlag=1"
        "&alarmInterval=1&sensitivity=5&alarmOut=0&alarmOut2=0&alarmRecord=0&alarmSMTP=0&alarmFTP=0"
        "&alarmSound=0&alarmLED=0" + std::string(kPolygonQuery) + wholeWeek());
}

TEST(SmokeFlameRule, SingleOutputCameraAndCameraValues)
{
    OpenSmokeFlame rule;
    // The camera answer is newline-separated key=value pairs. alarmOut2=1 maps to the second
    // output choice, written as a JSON array of choice names.
    ASSERT_EQ(rule.parseGetReqCommand("enableFlag=1\nsensitivity=3\nalarmOut2=1\n"), 0);
    SettingsMap values;
    rule.getCurrentSetting(values);
    EXPECT_EQ(values["SmokeFlame.enable"], "true");
    EXPECT_EQ(values["SmokeFlame.sensitivity"], "3");
    EXPECT_EQ(values["SmokeFlame.outputChannel"], "[\"SmokeFlame.outputChannel2\"]");
    // The report switch comes out true even though no host setting supplied it.
    EXPECT_EQ(values["event.smokeFlame.enable"], "true") << "reports until the host says otherwise";

    // One alarm output: never "alarmOut2", and only the first choice in the Section.
    std::string error;
    CameraSimulator camera;
    answerAdvancedReads(camera);
    // The ability answer alarmOutCount=1 drives both the set URL and the offered section.
    camera.setParams("fireSmokeParamAbility", "alarmOutCount=1\n");
    rule.setDeviceInfo(connectionTo(camera));
    ASSERT_EQ(rule.postGetAbilityReqCommand(error), 0);
    EXPECT_EQ(rule.buildSetReqUrl().find("alarmOut2"), std::string::npos);
    EXPECT_NE(rule.buildSetReqUrl().find("&alarmOut=0&"), std::string::npos);
    const std::string section = rule.getSettingSection();
    EXPECT_NE(section.find("SmokeFlame.outputChannel1"), std::string::npos);
    EXPECT_EQ(section.find("SmokeFlame.outputChannel2"), std::string::npos);
}

/** A camera with one alarm output: no "alarmOut2" written, only the first choice offered. */
template<typename Rule>
void expectSingleOutput(const std::string& type, const std::string& prefix)
{
    CameraSimulator camera;
    answerAdvancedReads(camera);
    camera.setParams(type + "Ability", "alarmOutCount=1\n");
    Rule rule;
    rule.setDeviceInfo(connectionTo(camera));
    std::string error;
    ASSERT_EQ(rule.postGetAbilityReqCommand(error), 0) << type;
    const std::string url = rule.buildSetReqUrl();
    EXPECT_EQ(url.find("alarmOut2"), std::string::npos) << url;
    // "&alarmOut=0&alarmRecord=0&" shows alarmRecord directly after alarmOut, so nothing is
    // written between them.
    EXPECT_NE(url.find("&alarmOut=0&alarmRecord=0&"), std::string::npos) << url;
    const std::string section = rule.getSettingSection();
    EXPECT_NE(section.find(prefix + ".outputChannel1"), std::string::npos) << type;
    EXPECT_EQ(section.find(prefix + ".outputChannel2"), std::string::npos) << type;
}

// Each rule is checked with its own camera parameter type and settings key prefix.
TEST(AdvancedRules, SingleOutputCamera)
{
    expectSingleOutput<OpenSmoker>("smokeParam", "Smoker");
    expectSingleOutput<OpenSmokeFlame>("fireSmokeParam", "SmokeFlame");
    expectSingleOutput<OpenFireSpot>("smallFireParam", "FireSpot");
}

TEST(SmokeFlameRule, NotificationsLogStateAndClassTypes)
{
    struct Case
    {
        std::string operation;
        std::string items;
        // A null caption means no event is expected.
        const char* caption; //< Null: no event.
    };
    // State "1" and "true" give STARTED, while "TRUE" and "yes" give FINISHED, so only those two
    // exact spellings count as active. With two State items the last, "0", wins, and with no State
    // at all there is no event.
    const Case cases[] = {
        {"Initialized", item("ObjectId", "3") + item("ClassTypes", "smoke") + item("State", "1"),
            "SmokeFlame:STARTED"},
        {"Changed", item("State", "true"), "SmokeFlame:STARTED"},
        {"Changed", item("State", "TRUE"), "SmokeFlame:FINISHED"},
        {"Changed", item("State", "yes"), "SmokeFlame:FINISHED"},
        {"Changed", item("State", "1") + item("State", "0"), "SmokeFlame:FINISHED"}, //< The last decides.
        {"Changed", item("ObjectId", "3"), nullptr},
    };
    // One rule serves every case, and each case captures its own log.
    OpenSmokeFlame rule;
    for (const auto& c: cases)
    {
        LogCapture log;
        const Notification notification(notificationXml(kSmokeFlameTopic, c.operation, "", c.items));
        MetadataPacketList bestShots;
        const auto event = rule.parseNotifyMessagePacket(notification.element(), bestShots);
        ASSERT_EQ(event != nullptr, c.caption != nullptr) << c.items;
        if (event)
        {
            EXPECT_EQ(event->typeId(), "advancedIntelligent.flameSmoke");
            EXPECT_EQ(event->caption(), c.caption);
            EXPECT_EQ(event->isActive(), std::string(c.caption) == "SmokeFlame:STARTED");
            EXPECT_EQ(event->attributeCount(), 0);
        }
        // ObjectId is never logged, even when the notification carries one.
        EXPECT_EQ(log.count("parse objectId:"), 0U);
    }
    LogCapture log;
    const Notification first(notificationXml(kSmokeFlameTopic, "Initialized", "",
        item("ObjectId", "3") + item("ClassTypes", "smoke") + item("State", "1")));
    MetadataPacketList bestShots;
    rule.parseNotifyMessagePacket(first.element(), bestShots);
    // The Initialized notification logs its class type, then its state. ObjectId is skipped.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
        "[smoke_flame_setting_builder] parse ClassType:smoke",
        "[smoke_flame_setting_builder] parse state:1"}));

    // Another rule's topic, or no inner Message: nothing.
    log.clear();
    // A smoker topic is rejected with a single "parse Topic fail" line and no event. A
    // notification without an inner Message also yields null.
    const Notification other(notificationXml(kSmokerTopic, "Changed", "", item("State", "1")));
    EXPECT_EQ(rule.parseNotifyMessagePacket(other.element(), bestShots), nullptr);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[smoke_flame_setting_builder] parse Topic fail"});
    const Notification noMessage("<NotificationMessage><Topic>" + kSmokeFlameTopic + "</Topic></NotificationMessage>");
    EXPECT_EQ(rule.parseNotifyMessagePacket(noMessage.element(), bestShots), nullptr);
}

TEST(SmokerRule, SensitivityStaysOnTheHostSide)
{
    CameraSimulator camera;
    answerAdvancedReads(camera);
    // The camera answer includes sensitivity=2.
    camera.setParams("smokeParam", "enableFlag=1\nsensitivity=2\n");
    OpenSmoker rule;
    rule.setDeviceInfo(connectionTo(camera));
    std::string error;
    ASSERT_EQ(rule.postGetReqCommand(error), 0);

    SettingsMap before;
    rule.getCurrentSetting(before);
    // The rule ignores the camera's 2 and reports 1.
    EXPECT_EQ(before["Smoker.sensitivity"], "1") << "the camera does not supply it";
    // A new agent's first answer takes it from the host, and only it: the camera's enable stands.
    rule.takeHostOnlySettings({{"Smoker.sensitivity", "4"}, {"Smoker.enable", "false"}});
    rule.getCurrentSetting(before);
    EXPECT_EQ(before["Smoker.sensitivity"], "4");
    EXPECT_EQ(before["Smoker.enable"], "true");

    SettingsMap values = emptyFigures("Smoker", ".polygon");
    values["Smoker.sensitivity"] = "4";
    values["Smoker.outputChannel"] = "[\"Smoker.outputChannel1\"]";
    LogCapture log;
    // Apply logs the sensitivity key exactly once. The smokeParam URL then has no sensitivity
    // parameter, enableFlag=0 because `values` has no Smoker.enable, and alarmOut=1 from the
    // chosen outputChannel1.
    ASSERT_EQ(rule.applyCurrentSetting(values, error), 0) << error;
    EXPECT_EQ(log.count("[smoker_setting_builder] applyCurrentSetting Key: Smoker.sensitivity, Value: 4"), 1U);
    const auto sets = camera.setRequests();
    ASSERT_EQ(sets.size(), 1U);
    EXPECT_EQ(sets[0].target, "/cgi-bin/param.cgi?action=set&type=smokeParam&cameraID=1&enableFlag=0"
        "&alarmInterval=1&alarmOut=1&alarmOut2=0&alarmRecord=0&alarmSMTP=0&alarmFTP=0&alarmSound=0"
        "&alarmLED=0&areaParamAction=remove&regionCount=0&weekDayCount=0");

    // A fresh read from the camera leaves the host-side 4 in place.
    ASSERT_EQ(rule.postGetReqCommand(error), 0);
    SettingsMap after;
    rule.getCurrentSetting(after);
    EXPECT_EQ(after["Smoker.sensitivity"], "4") << "whatever the camera holds";

    // Without the setting, the name is added empty and the value stays.
    SettingsMap without = emptyFigures("Smoker", ".polygon");
    // applyCurrentSetting writes into the map it is given: the missing key is inserted with an
    // empty value while the rule keeps 4.
    ASSERT_EQ(rule.applyCurrentSetting(without, error), 0);
    EXPECT_EQ(without.count("Smoker.sensitivity"), 1U);
    EXPECT_EQ(without["Smoker.sensitivity"], "");
    rule.getCurrentSetting(after);
    EXPECT_EQ(after["Smoker.sensitivity"], "4");
}

TEST(SmokerRule, Notifications)
{
    // Each case gives the video source name, which may be empty, and the exact log lines expected.
    struct Case
    {
        std::string operation;
        std::string source;
        std::string items;
        const char* caption;
        std::vector<std::string> logLines;
    };
    const std::string prefix = "[smoker_setting_builder] ";
    // Initialized with State 1 gives STARTED. ObjectId plus State "true" gives no event. Source
    // videosource_cam2 against the rule's channel 1 gives no event and logs the mismatch.
    // videosource_cam1 with State 0 gives FINISHED.
    const Case cases[] = {
        {"Initialized", "", item("State", "1"), "Smoker:STARTED", {prefix + "Smoking parseNotifyMessagePacket"}},
        {"Changed", "", item("ObjectId", "1") + item("State", "true"), nullptr,
            {prefix + "Smoking parseNotifyMessagePacket"}},
        {"Changed", "videosource_cam2", item("State", "1"), nullptr,
            {prefix + "Smoking parseNotifyMessagePacket",
                prefix + "parseNotifyMessagePacket nChannelId:2 module.channelID:1"}},
        {"Changed", "videosource_cam1", item("State", "0"), "Smoker:FINISHED",
            {prefix + "Smoking parseNotifyMessagePacket",
                prefix + "parseNotifyMessagePacket p_value:videosource_cam1 nChannelId:1 module.channelID:1"}},
    };
    CameraSimulator camera;
    OpenSmoker rule;
    // The logged module.channelID:1 comes from this connection; no camera reads are answered here.
    rule.setDeviceInfo(connectionTo(camera));
    for (const auto& c: cases)
    {
        LogCapture log;
        const Notification notification(notificationXml(kSmokerTopic, c.operation, c.source, c.items));
        MetadataPacketList bestShots;
        const auto event = rule.parseNotifyMessagePacket(notification.element(), bestShots);
        ASSERT_EQ(event != nullptr, c.caption != nullptr) << c.items;
        if (event)
        {
            EXPECT_EQ(event->typeId(), "advancedIntelligent.smoker");
            EXPECT_EQ(event->caption(), c.caption);
        }
        EXPECT_EQ(log.lines(), c.logLines) << c.items;
    }

    // Report switch off: nothing, not even the line.
    SettingsMap values = emptyFigures("Smoker", ".polygon");
    values["event.smoker.enable"] = "false";
    std::string error;
    // Only the report switch matters here, so the apply result is not checked.
    rule.applyCurrentSetting(values, error);
    LogCapture log;
    const Notification notification(notificationXml(kSmokerTopic, "Changed", "", item("State", "1")));
    MetadataPacketList bestShots;
    EXPECT_EQ(rule.parseNotifyMessagePacket(notification.element(), bestShots), nullptr);
    // With the switch off, even the entry line "Smoking parseNotifyMessagePacket" is skipped.
    EXPECT_EQ(log.count("Smoking parseNotifyMessagePacket"), 0U);
}

TEST(AdvancedCollection, FreshCollectionOffersThreeRulesInOrder)
{
    const AdvancedIntelligentSettingCollection collection;
    // The fragment lists smoker, smokeFlame and fireSpot in that order. Each entry is indented 16
    // spaces, entries are joined by commas, and the last ends with a bare newline.
    EXPECT_EQ(collection.getEventTypeId(),
        "                { \"eventTypeId\": \"advancedIntelligent.smoker\" },\n"
        "                { \"eventTypeId\": \"advancedIntelligent.flameSmoke\" },\n"
        "                { \"eventTypeId\": \"advancedIntelligent.fireSpot\" }\n");
    const std::string switches = collection.getReportEventTypeItem();
    const auto smoker = switches.find("event.smoker.enable");
    const auto smokeFlame = switches.find("event.smokeFlame.enable");
    const auto fireSpot = switches.find("event.fireSpot.enable");
    EXPECT_LT(smoker, smokeFlame);
    EXPECT_LT(smokeFlame, fireSpot);
    // A missing fireSpot would give npos and still pass the less-than check above, so presence is
    // checked separately.
    EXPECT_NE(fireSpot, std::string::npos);
}

TEST(AdvancedCollection, FireSpotNotificationPassesTheOthersFirst)
{
    AdvancedIntelligentSettingCollection collection;
    LogCapture log;
    const Notification notification(notificationXml(kFireSpotTopic, "Changed", "", item("State", "1")));
    MetadataPacketList bestShots;
    // The collection tries smoker, then smokeFlame, then fireSpot. The log shows the smoker rule
    // writes its entry line before rejecting the topic, and the fire spot rule logs nothing when
    // it matches.
    const auto event = collection.parseNotifyMessagePacket(notification.element(), bestShots);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->typeId(), "advancedIntelligent.fireSpot");
    EXPECT_EQ(event->caption(), "FireSpot:STARTED");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
        "[smoker_setting_builder] Smoking parseNotifyMessagePacket",
        "[smoker_setting_builder] parse Topic fail",
        "[smoke_flame_setting_builder] parse Topic fail"}));
}

TEST(AdvancedCollection, LastResultIsTheFireSpotRules)
{
    CameraSimulator camera;
    answerAdvancedReads(camera);
    // Reading smallFireParam answers 404 with an empty body.
    camera.script("/cgi-bin/param.cgi", "get", "smallFireParam", {404, ""});
    AdvancedIntelligentSettingCollection collection;
    collection.setDeviceInfo(connectionTo(camera));
    std::string error;
    // The failure gives -1 and an error naming the read and the status. Fire spot then disappears
    // from the event types.
    EXPECT_EQ(collection.postGetReqCommand(error), -1);
    EXPECT_EQ(error, "GetSmallFireParam:Error,return=404");
    EXPECT_EQ(collection.getEventTypeId().find("fireSpot"), std::string::npos);

    // The fire spot rule is now unsupported: its 0 is the result, whatever the others gave.
    camera.script("/cgi-bin/param.cgi", "get", "smokeParam", {500, ""});
    error.clear();
    EXPECT_EQ(collection.postGetReqCommand(error), 0);
    EXPECT_EQ(error, "GetSmokeParam:Error,return=500");
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
