// The rule base's policies, through a rule made for the test and its public operations: choices
// in combinations that no shipped rule has.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

#include "rule_test_support.h"
#include "support/camera_simulator.h"
#include "support/log_capture.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

using namespace rule_settings;

// Own camera keys of the test rule: the enable flag is stored in a RuleValues field, while draw
// and minLeftTime are held by name through ownFlag and ownNumber; they lead the set URL, giving
// enableFlag=1&draw=0&minLeftTime=30 in the first test.
const CameraKey kOwnKeys[] = {
    {kParamEnableFlag, flagValue(&RuleValues::enableFlag)},
    {kParamDraw, ownFlag(kParamDraw)},
    {kParamMinLeftTime, ownNumber(kParamMinLeftTime)},
};
// Placed last when the tables are composed, so alarmSnap follows every shared alarm key in the set
// URL.
const CameraKey kAfterAlarm[] = {{kParamAlarmSnap, flagValue(&RuleValues::alarmSnap)}};
// Host settings of the rule's own, named with the descriptor's prefix (e.g. "Test.minLeftTime");
// each shares its value accessor with the matching camera key, so a host value reaches the URL and
// reads back unchanged.
const HostSetting kOwnSettings[] = {
    {kSuffixEnable, SettingKind::flag, flagValue(&RuleValues::enableFlag),
        ModelGroup::config, "Enable"},
    {".minLeftTime", SettingKind::number, ownNumber(kParamMinLeftTime), ModelGroup::config,
        "Left Time", 5, 1, 60},
};
// Shares the alarmSnap field with kAfterAlarm, so "Test.snapshot"="true" becomes alarmSnap=1 in
// the URL and reads back as "true".
const HostSetting kSnapshot[] = {{".snapshot", SettingKind::flag,
    flagValue(&RuleValues::alarmSnap), ModelGroup::action, "Snapshot"}};
// Starting values of the by-name keys: a fresh rule reports minLeftTime 5 and draw 0, and "limit"
// stays 0 until an ability reply sets it.
const OwnValue kOwnValues[] = {{kParamDraw, 0}, {kParamMinLeftTime, 5}, {"limit", 0}};
// Ability key read into the by-name store: "limit=7" in an ability reply sets ownValue("limit") to
// 7.
const CameraKey kLimitKeys[] = {{"limit", ownNumber("limit")}};
// State item names the notification walk stops at or decides by; the DataWalks cases use both.
const char* const kStateItems[] = {"IsA", "IsB"};

// Every descriptor field except the walk is the same, so rules of different walks differ only in
// how they read notification data; append makes a failed set add its message after existing error
// text instead of replacing it.
RuleDescriptor makeDescriptor(DataWalk walk)
{
    RuleDescriptor d;
    d.logPrefix = "test_rule";
    d.className = "testRule";
    d.prefix = "Test";
    d.caption = "Test";
    d.reportSwitch = "event.test.enable";
    d.eventTypeId = "intelligent.test";
    d.sectionPrefix = "intelligent.";
    d.paramType = "testParam";
    d.abilityType = "testAbility";
    d.setType = "testParam";
    d.getLabel = "GetTestParam:";
    d.abilityLabel = "GetTestAbility:";
    d.setLabel = "SetTestParam:";
    d.figureColor = "#536dfe";
    d.topic = "tns1:RuleEngine/Test/Happened";
    d.stateItems = kStateItems;
    d.eventCaption = "Test";
    // Table order is URL key order: own keys, the shared alarm keys, then alarmSnap.
    d.cameraKeys = composeTables<CameraKey>({kOwnKeys, alarmCameraKeys(), kAfterAlarm});
    d.hostSettings = composeTables<HostSetting>({kOwnSettings, actionHostSettings(), kSnapshot});
    d.ownValues = kOwnValues;
    d.abilityKeys = kLimitKeys;
    d.setTransportFailure = ErrorUpdate::append;
    d.scheduleReply = ScheduleReply::firstEntryUncounted;
    d.dataWalk = walk;
    d.notificationLogs.keyObjectId = false;
    return finishDescriptor(d);
}

// Function-local statics build each descriptor once, on first use, and keep it for the program's
// life, so the reference handed to the builder's constructor stays valid for every rule.
const RuleDescriptor& descriptorFor(DataWalk walk)
{
    static const RuleDescriptor first = makeDescriptor(DataWalk::firstItemOnly);
    static const RuleDescriptor until = makeDescriptor(DataWalk::untilStateItem);
    static const RuleDescriptor all = makeDescriptor(DataWalk::allItems);
    return walk == DataWalk::firstItemOnly ? first : walk == DataWalk::untilStateItem ? until : all;
}

/** Polygons whose rule gets the whole week whether a figure is drawn or not. */
class WeekWithoutFigure: public PolygonFigures
{
public:
    // Returning false lets the set URL carry the whole week (weekDayCount=7) although all eight
    // polygon figures are null.
    bool weekNeedsFigure() const override { return false; }
};

class TestRule: public RuleSettingsBuilder
{
public:
    // Defaults to allItems; DataWalks passes each walk to compare them.
    explicit TestRule(DataWalk walk = DataWalk::allItems):
        RuleSettingsBuilder(descriptorFor(walk), std::make_unique<WeekWithoutFigure>())
    {
    }

    using RuleSettingsBuilder::buildSetReqUrl;
    using RuleSettingsBuilder::parseGetAbilityReqCommand;
    using RuleSettingsBuilder::parseGetReqCommand;

protected:
    // With the rule's log prefix this becomes "[test_rule] postGetReqCommand Fail nRet:-1", the
    // exact line the read-failure test counts.
    void onParamReadFailed(int result) const override
    {
        log() << "postGetReqCommand Fail nRet:" << result;
    }
};

TEST(RulePolicy, OwnValuesFragmentsAndDefaultScheduleWithoutFigure)
{
    TestRule rule;
    EXPECT_EQ(rule.values().ownValue(kParamMinLeftTime), 5);
    EXPECT_EQ(rule.values().ownValue(kParamDraw), 0);

    SettingsMap values{{"Test.enable", "true"}, {"Test.minLeftTime", "30"},
        {"Test.snapshot", "true"}, {"Test.outputChannel", "[\"Test.outputChannel1\"]"}};
    // All eight polygons get a null figure, so nothing is drawn and only the week policy decides
    // the schedule.
    for (int n = 1; n <= 8; ++n)
        values["Test.polygon" + std::to_string(n) + ".figure"] = "{\"figure\": null}";
    // Seeded text shows whether the failure message is appended or replaces what was there.
    std::string error = "before;";
    EXPECT_EQ(rule.applyCurrentSetting(values, error), -1); //< No camera.
    EXPECT_EQ(error, "before;Post Set Request Fail"); //< Appended, as this rule asks.
    EXPECT_EQ(rule.values().ownValue(kParamMinLeftTime), 30);

    // Own keys, the shared alarm keys, then the rule's key after them; the whole week although
    // nothing is drawn.
    const std::string url = rule.buildSetReqUrl();
    // Compares only the text before "&areaParamAction", i.e. the composed key tables in their
    // order.
    EXPECT_EQ(url.substr(0, url.find("&areaParamAction")),
        "/cgi-bin/param.cgi?action=set&type=testParam&cameraID=0&enableFlag=1&draw=0"
        "&minLeftTime=30&alarmOut=1&alarmOut2=0&alarmRecord=0&alarmSMTP=0&alarmFTP=0"
        "&alarmSound=0&alarmLED=0&alarmSnap=1");
    EXPECT_NE(url.find("&weekDayCount=7&weekDayBegin=1"), std::string::npos);

    SettingsMap back;
    rule.getCurrentSetting(back);
    EXPECT_EQ(back["Test.minLeftTime"], "30");
    EXPECT_EQ(back["Test.snapshot"], "true");

    // A camera value of any own key is kept by name, never dropped.
    ASSERT_EQ(rule.parseGetReqCommand("draw=1\nminLeftTime=9\n"), 0);
    EXPECT_EQ(rule.values().ownValue(kParamDraw), 1);
    EXPECT_EQ(rule.values().ownValue(kParamMinLeftTime), 9);
    // A fresh RuleValues: twenty alternating sets leave one value per name, the last written, i=19
    // for "a" and i=18 for "b", so repeated sets overwrite rather than add.
    RuleValues values2;
    for (int i = 0; i < 20; ++i)
        ownNumber(i % 2 ? "a" : "b").set(values2, i);
    EXPECT_EQ(values2.ownValue("a"), 19);
    EXPECT_EQ(values2.ownValue("b"), 18);
}

TEST(RulePolicy, ScheduleFromTheFirstEntryWithoutCountCheck)
{
    struct Case { const char* name; const char* reply; int count; int weekDay; const char* log; };
    // "no count check": a second entry follows next_weekDayURL=2 although the count says one, yet
    // schedule[0] still holds weekDay 3; "bound kept": next_weekDayURL=50 is refused and logged as
    // scheduleId:49, while the first entry, read without any cursor, is kept.
    const Case cases[] = {
        {"first entry without a cursor", "weekDayCount=1\nweekDay=3\nstartTime=1\nendTime=9\n", 1,
            3, ""},
        {"no count check", "weekDayCount=1\nweekDay=3\nendTime=9\nnext_weekDayURL=2\nweekDay=4\n"
            "endTime=9\n", 1, 3, ""},
        {"bound kept", "weekDay=2\nendTime=9\nnext_weekDayURL=50\nweekDay=5\n", 0, 2,
            "testRule::parseGetReqCommand fail scheduleId:49 count:0"},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.name);
        TestRule rule;
        LogCapture log;
        ASSERT_EQ(rule.parseGetReqCommand(c.reply), 0);
        EXPECT_EQ(rule.values().weekDayCount, c.count);
        EXPECT_EQ(rule.values().schedule[0].weekDay, c.weekDay);
        // An empty expected line means no line containing "fail" may appear.
        if (*c.log)
            EXPECT_EQ(log.count(c.log), 1u);
        else
            EXPECT_EQ(log.count("fail"), 0u);
    }
    // A fresh rule's second schedule entry starts at weekDay 0.
    EXPECT_EQ(TestRule().values().schedule[1].weekDay, 0);
}

TEST(RulePolicy, OwnAbilityKeyAndReadFailureLine)
{
    TestRule rule;
    // "limit" goes to the by-name store through kLimitKeys, maxRegionNum to its shared field, from
    // one reply.
    EXPECT_EQ(rule.parseGetAbilityReqCommand("limit=7\nmaxRegionNum=3\n"), 0);
    EXPECT_EQ(rule.values().ownValue("limit"), 7);
    EXPECT_EQ(rule.values().maxRegionNum, 3);

    DeviceConnectionInfo info;
    info.host = "127.0.0.1";
    // A refused port makes the get request fail with -1, which reaches onParamReadFailed as nRet.
    info.port = CameraSimulator::refusedPort();
    rule.setDeviceInfo(info);
    LogCapture log;
    std::string error;
    EXPECT_EQ(rule.postGetReqCommand(error), -1);
    EXPECT_EQ(error, "Post Get Request Fail");
    EXPECT_EQ(log.count("[test_rule] postGetReqCommand Fail nRet:-1"), 1u);
    // A failed read leaves the rule reported as supported.
    EXPECT_TRUE(rule.isRuleSupported());
}

/** A rule whose notification walk fails at its state item. */
class FailingRule: public TestRule
{
protected:
    // Throwing for every item makes the walk fail at its first state item, so the test can see
    // parseNotifyMessagePacket catch the exception, return no event and log it with the class
    // name.
    std::optional<bool> readState(
        const std::string& /*name*/, const std::string& /*value*/) const override
    {
        throw std::runtime_error("broken");
    }
};

TEST(RulePolicy, FailedOperationIsLoggedWithTheClassName)
{
    FailingRule rule;
    LogCapture log;
    // The topic matches the descriptor's, so the walk reaches IsA and calls readState.
    Notification notification(
        notificationXml("tns1:RuleEngine/Test/Happened", "Changed", "", item("IsA", "1")));
    MetadataPacketList packets;
    EXPECT_FALSE(rule.parseNotifyMessagePacket(notification.element(), packets));
    EXPECT_EQ(log.linesWith("failed"),
        std::vector<std::string>{"[test_rule] testRule::parseNotifyMessagePacket failed: broken"});
}

TEST(RulePolicy, DataWalks)
{
    const std::string topic = "tns1:RuleEngine/Test/Happened";
    struct Case
    {
        const char* name;
        DataWalk walk;
        std::string items;
        bool event;
        bool active;
        const char* logged; //< A line that the walk writes ("" for none).
        const char* notLogged; //< A line of an item past the walk's end.
    };
    // firstItemOnly looks at one item: IsA decides and the later ObjectId is never parsed, while a
    // non-state first item means no event; untilStateItem parses ObjectId 1, stops at IsB and
    // skips ObjectId 2; allItems reads everything, so the last state item IsB=0 makes the event
    // inactive.
    const Case cases[] = {
        {"first item only: a state", DataWalk::firstItemOnly,
            item("IsA", "1") + item("IsB", "0") + item("ObjectId", "1"), true, true, "",
            "parse objectId:1"},
        {"first item only: not a state", DataWalk::firstItemOnly,
            item("Other", "x") + item("IsA", "1"), false, false, "", ""},
        {"until the state item", DataWalk::untilStateItem,
            item("ObjectId", "1") + item("IsB", "true") + item("IsA", "0") + item("ObjectId", "2"),
            true, true, "parse objectId:1", "parse objectId:2"},
        {"all items, the last decides", DataWalk::allItems,
            item("IsA", "1") + item("ClassTypes", "Human") + item("IsB", "0")
                + item("ObjectId", "3"),
            true, false, "parse ClassType:Human", ""},
        {"no state item: no event", DataWalk::allItems, item("Only", "x"), false, false, "", ""},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.name);
        TestRule rule(c.walk);
        LogCapture log;
        Notification notification(notificationXml(topic, "Changed", "", c.items));
        MetadataPacketList packets;
        const auto event = rule.parseNotifyMessagePacket(notification.element(), packets);
        ASSERT_EQ(static_cast<bool>(event), c.event);
        // The event is only returned; no metadata packet is added in any case.
        EXPECT_TRUE(packets.empty());
        if (*c.logged)
        {
            EXPECT_EQ(log.count(std::string("[test_rule] ") + c.logged), 1u);
        }
        if (*c.notLogged)
        {
            EXPECT_EQ(log.count(c.notLogged), 0u);
        }
        if (!event)
            continue;
        EXPECT_EQ(event->isActive(), c.active);
        // The caption is the descriptor's eventCaption followed by STARTED or FINISHED.
        EXPECT_EQ(event->caption(), c.active ? "Test:STARTED" : "Test:FINISHED");
        EXPECT_EQ(event->attributeCount(), 0);
    }
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
