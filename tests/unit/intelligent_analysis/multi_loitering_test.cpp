// The multi-loitering rule: number limits whose SpinBoxes follow an active switch and take their
// ranges from the camera, its set request, and its events.

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include <nx/vms_server_plugins/analytics/intelligent_analysis/multi_loitering_setting_builder.h>

#include "count_rules_test_support.h"
#include "support/log_capture.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

using nx::kit::Json;

const std::string kTopic = "tns1:RuleEngine/MultiLoiterDetector/ManyObjectIsLoitering";
const std::string kSetHead = "/cgi-bin/param.cgi?action=set&type=multiLoiterParam&cameraID=1";
// The three number settings that the limit switch kLimit shows in the section, fills in the values
// and reads from them; the tests below use them both as map keys and as SpinBox names.
const std::string kMin = "MultiLoitering.minlimitNumber";
const std::string kMax = "MultiLoitering.maxlimitNumber";
const std::string kTime = "MultiLoitering.shortestTime";
const std::string kLimit = "MultiLoitering.limitNumbers";

using OpenMultiLoitering = OpenRule<intelligent_analysis::multiLoiteringSettingsBuilder, 1>;

// A complete set of host values with the rule and the limit switched on: min 2, max 5, shortest
// time 20, both output channels and the audible alarm. All eight polygon figures are null, so a
// test that wants a region replaces one of them.
SettingsMap hostValues()
{
    SettingsMap values{{"event.multiLoitering.enable", "true"}, {"MultiLoitering.enable", "true"},
        {"MultiLoitering.alarmInterval", "10"}, {kLimit, "true"}, {kMin, "2"}, {kMax, "5"},
        {kTime, "20"},
        {"MultiLoitering.outputChannel",
            "[\"MultiLoitering.outputChannel1\",\"MultiLoitering.outputChannel2\"]"},
        {"MultiLoitering.audibleAlarm", "true"}};
    // In SetRequestCarriesTheFourNumbers only polygon1 gets a triangle and the request shows
    // regionCount=1, so a null figure adds no region.
    for (int n = 1; n <= 8; ++n)
        values["MultiLoitering.polygon" + std::to_string(n) + ".figure"] = "{\"figure\": null}";
    return values;
}

/** The "Config" items of the rule's Section. */
Json configItems(const intelligentEventSetting& rule)
{
    // The section text is parsed only up to its last comma, and the test expects no parse error
    // there, so the text must hold one comma after its JSON object.
    std::string text = rule.getSettingSection();
    text.erase(text.rfind(','));
    std::string error;
    const Json section = Json::parse(text, error);
    EXPECT_EQ(error, "");
    // Only the first item's groups are searched, and the first group captioned "Config" wins. With
    // no match a null Json comes back, and captions() then gives an empty list.
    for (const Json& group: section["items"][0]["items"].array_items())
    {
        if (group["caption"].string_value() == "Config")
            return group["items"];
    }
    return Json();
}

std::vector<std::string> captions(const Json& items)
{
    std::vector<std::string> result;
    for (const Json& item: items.array_items())
        result.push_back(item["caption"].string_value());
    return result;
}

// Config captions while the limit is off. kLimitConfig puts the three SpinBoxes right after "Limit
// Numbers", so the switch is item 2 and the boxes are items 3 to 5.
const std::vector<std::string> kPlainConfig{"Enable", "Alarm Interval(1-1800S)", "Limit Numbers"};
const std::vector<std::string> kLimitConfig{"Enable", "Alarm Interval(1-1800S)", "Limit Numbers",
    "Minimum Number", "Maximum Number", "The Shortest Time(5-60s)"};

// Traces hostValues() plus one triangle into the single set request. Enable gives enableFlag=1,
// time 20 gives minLoiterTime=20, the limit gives forbiddenTypeEnable=1 with minNum=2 and
// maxNum=5, and both channels give alarmOut=1&alarmOut2=1. Each triangle point is sent as a
// pointX/pointY pair with six decimals, and the schedule ends with wholeWeekQuery().
TEST(MultiLoitering, SetRequestCarriesTheFourNumbers)
{
    CameraSimulator camera;
    OpenMultiLoitering rule;
    rule.setDeviceInfo(connectionTo(camera));
    SettingsMap values = hostValues();
    values["MultiLoitering.polygon1.figure"] = triangleFigure();
    std::string error;
    ASSERT_EQ(rule.applyCurrentSetting(values, error), 0);
    EXPECT_EQ(error, "");
    const auto sets = camera.setRequests();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].target, kSetHead
        + "&enableFlag=1&alarmInterval=10&minLoiterTime=20&forbiddenTypeEnable=1&minNum=2"
        "&maxNum=5&alarmOut=1&alarmOut2=1&alarmRecord=0&alarmSMTP=0&alarmFTP=0&alarmSound=1"
        "&alarmLED=0&regionCount=1&regionBegin=1&pointCount=3&pointBegin=1&pointX=10.000000"
        "&pointY=10.000000&next_pointURL=2&pointX=90.000000&pointY=10.000000&next_pointURL=3"
        "&pointX=50.000000&pointY=80.000000&pointEnd=3&regionEnd=1" + wholeWeekQuery());
}

TEST(MultiLoitering, FreshRuleHasDefinedNumbers)
{
    OpenMultiLoitering rule;
    // rfind with start 0 checks that the URL begins with this text. A fresh rule sends
    // alarmInterval=1, minLoiterTime=5 and minNum=maxNum=1, and with no region it sends
    // areaParamAction=remove.
    EXPECT_EQ(rule.buildSetReqUrl().rfind(kSetHead + "&enableFlag=0&alarmInterval=1"
        "&minLoiterTime=5&forbiddenTypeEnable=0&minNum=1&maxNum=1&alarmOut=0&alarmOut2=0"
        "&alarmRecord=0&alarmSMTP=0&alarmFTP=0&alarmSound=0&alarmLED=0&areaParamAction=remove", 0),
        0u) << rule.buildSetReqUrl();
    EXPECT_EQ(captions(configItems(rule)), kPlainConfig);

    // Single output: no second output in the request.
    rule.parseGetAbilityReqCommand("alarmOutCount=1\n");
    // After an ability reply of alarmOutCount=1 the request has no second output field at all, not
    // even alarmOut2=0.
    EXPECT_EQ(rule.buildSetReqUrl().find("alarmOut2"), std::string::npos);
}

TEST(MultiLoitering, LimitsReplyDrivesTheSpinBoxRanges)
{
    // Each case pairs an ability reply with the expected [min, max] for the minimum number, the
    // maximum number and the shortest time. The SpinBox default must equal that minimum.
    struct Case { const char* reply; int ranges[3][2]; };
    // An empty reply gives 1..99999 for both numbers and 5..60 for the time. The keys change only
    // their own bound. An unreadable or empty value, such as minimumMin=x, keeps the default.
    const Case cases[] = {
        {"", {{1, 99999}, {1, 99999}, {5, 60}}},
        {"minTimeMin=10\nminTimeMax=30\n", {{1, 99999}, {1, 99999}, {10, 30}}},
        {"minimumMin=2\nminimumMax=50\nmaximumMin=3\nmaximumMax=80\nminTimeMin=6\nminTimeMax=9\n",
            {{2, 50}, {3, 80}, {6, 9}}},
        {"minimumMin=x\nmaximumMax=\n", {{1, 99999}, {1, 99999}, {5, 60}}},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.reply);
        OpenMultiLoitering rule;
        // The parse returns 0 even for the empty reply and for the unreadable values.
        ASSERT_EQ(rule.parseGetAbilityReqCommand(c.reply), 0);
        SettingsMap values{{kLimit, "true"}};
        // The section is read between the switch change and the restore, because the restore
        // brings the switch back to its earlier state.
        rule.onActiveSettingChanged(values, kLimit);
        const Json config = configItems(rule);
        rule.restoreActiveSettingState();
        ASSERT_EQ(captions(config), kLimitConfig);
        EXPECT_TRUE(config[2]["isActive"].bool_value());
        const char* names[] = {"MultiLoitering.minlimitNumber", "MultiLoitering.maxlimitNumber",
            "MultiLoitering.shortestTime"};
        for (int i = 0; i < 3; ++i)
        {
            // The SpinBoxes sit at indexes 3, 4 and 5, right after the switch.
            const Json& box = config[static_cast<size_t>(3 + i)];
            EXPECT_EQ(box["type"].string_value(), "SpinBox");
            EXPECT_EQ(box["name"].string_value(), names[i]);
            EXPECT_EQ(box["defaultValue"].int_value(), c.ranges[i][0]);
            EXPECT_EQ(box["minValue"].int_value(), c.ranges[i][0]);
            EXPECT_EQ(box["maxValue"].int_value(), c.ranges[i][1]);
        }
    }

    OpenMultiLoitering rule;
    LogCapture log;
    // A reply holding "Error,return=" fails with -1 and writes exactly one log line. That line is
    // tagged with the builder's name and quotes the whole reply.
    EXPECT_EQ(rule.parseGetAbilityReqCommand("Error,return=500"), -1);
    EXPECT_EQ(log.count("[multi_loitering_setting_builder] multiLoiteringSettingsBuilder::"
        "parseGetAbilityReqCommand urlResponse fail, urlResponse:Error,return=500"), 1u);
}

TEST(MultiLoitering, ActiveSwitchShowsAndHidesTheNumbers)
{
    OpenMultiLoitering rule;
    // The camera's numbers: min 4, max 9 and time 12. Later steps take them when the dialog lacks
    // a value.
    ASSERT_EQ(rule.parseGetReqCommand("minNum=4\nmaxNum=9\nminLoiterTime=12\n"), 0);

    // On, with one number already in the dialog.
    SettingsMap values{{kLimit, "true"}, {kMin, "7"}};
    // A number the dialog already holds (min 7) stays. The missing ones come from the camera's
    // values: max 9 and time 12.
    EXPECT_EQ(rule.onActiveSettingChanged(values, kLimit), 0);
    EXPECT_EQ(values[kMin], "7");
    EXPECT_EQ(values[kMax], "9");
    EXPECT_EQ(values[kTime], "12");
    EXPECT_EQ(captions(configItems(rule)), kLimitConfig);
    rule.restoreActiveSettingState();
    // Restoring returns the section to its plain form, since the switch was off before this
    // change.
    EXPECT_EQ(captions(configItems(rule)), kPlainConfig);

    // Off: the three names leave the values.
    SettingsMap off{{kLimit, "false"}, {kMin, "7"}, {kTime, "3"}, {"other", "x"}};
    // A name that only contains the switch name, with a prefix and a suffix, is still taken as the
    // switch.
    rule.onActiveSettingChanged(off, "prefix." + kLimit + ".suffix");
    // Switching off removes every number setting from the map and leaves unrelated keys alone.
    EXPECT_EQ(off, (SettingsMap{{kLimit, "false"}, {"other", "x"}}));
    EXPECT_EQ(captions(configItems(rule)), kPlainConfig);
    rule.restoreActiveSettingState();

    // Another setting's name changes nothing.
    SettingsMap other{{kLimit, "true"}};
    rule.onActiveSettingChanged(other, "Fall.enable");
    EXPECT_EQ(other, (SettingsMap{{kLimit, "true"}}));
}

TEST(MultiLoitering, RestoreOnlyWithinItsOwnCycle)
{
    OpenMultiLoitering rule;
    // A restore before any change of its own leaves the switch as it is.
    rule.restoreActiveSettingState();
    EXPECT_EQ(captions(configItems(rule)), kPlainConfig);

    // Its own cycle: on during the answer, back to off afterwards.
    SettingsMap values{{kLimit, "true"}};
    rule.onActiveSettingChanged(values, kLimit);
    rule.restoreActiveSettingState();

    // The host applies the limit: the camera state is on.
    SettingsMap applied{{kLimit, "true"}};
    std::string error;
    // The return value is not checked. With no device info the request cannot go out, yet the
    // stored switch turns on, as the section below shows.
    rule.applyCurrentSetting(applied, error); //< No camera: only the state changes.
    EXPECT_EQ(captions(configItems(rule)), kLimitConfig);

    // Another rule's change in between must not put back the value saved in the old cycle.
    SettingsMap unrelated{{"Fall.enable", "true"}};
    // A change of another rule's setting must not reopen the earlier cycle. The restore then keeps
    // the applied "on" state rather than the "off" saved before.
    rule.onActiveSettingChanged(unrelated, "Fall.enable");
    EXPECT_EQ(captions(configItems(rule)), kLimitConfig);
    rule.restoreActiveSettingState();
    EXPECT_EQ(captions(configItems(rule)), kLimitConfig);
    EXPECT_NE(rule.buildSetReqUrl().find("&forbiddenTypeEnable=1&"), std::string::npos);
}

TEST(MultiLoitering, NumbersOnlyWhileTheLimitIsOnAndPresent)
{
    OpenMultiLoitering rule;
    ASSERT_EQ(rule.parseGetReqCommand("minNum=4\nmaxNum=9\nminLoiterTime=12\n"), 0);
    std::string error;

    SettingsMap off{{kLimit, "false"}, {kMin, "3"}};
    // With the limit off, the min of 3 in the values is ignored, and the request keeps the
    // camera's 4, 9 and 12 with forbiddenTypeEnable=0.
    rule.applyCurrentSetting(off, error);
    EXPECT_NE(rule.buildSetReqUrl().find("&minLoiterTime=12&forbiddenTypeEnable=0&minNum=4&maxNum=9&"),
        std::string::npos) << rule.buildSetReqUrl();

    SettingsMap onlyMax{{kLimit, "true"}, {kMax, "33"}};
    // Only the max is given (33). Min and time keep the camera's 4 and 12, and applyCurrentSetting
    // adds no missing keys to the host map.
    rule.applyCurrentSetting(onlyMax, error);
    EXPECT_NE(rule.buildSetReqUrl().find("&minLoiterTime=12&forbiddenTypeEnable=1&minNum=4&maxNum=33&"),
        std::string::npos) << rule.buildSetReqUrl();
    EXPECT_EQ(onlyMax.count(kMin), 0u);
    EXPECT_EQ(onlyMax.count(kTime), 0u);

    SettingsMap unreadable{{kLimit, "true"}, {kMin, "many"}, {kTime, "15"}};
    // "many" cannot be read, so min stays 4, while the readable time of 15 is taken.
    rule.applyCurrentSetting(unreadable, error);
    EXPECT_NE(rule.buildSetReqUrl().find("&minLoiterTime=15&forbiddenTypeEnable=1&minNum=4&"),
        std::string::npos) << rule.buildSetReqUrl();

    // Reported only while on, and only where the map holds the name.
    SettingsMap current;
    // An empty map receives the switch but none of the numbers, because the numbers are reported
    // only into keys that are already present.
    rule.getCurrentSetting(current);
    EXPECT_EQ(current[kLimit], "true");
    EXPECT_EQ(current.count(kMin), 0u);
    SettingsMap present{{kMin, ""}, {kTime, ""}};
    rule.getCurrentSetting(present);
    EXPECT_EQ(present[kMin], "4");
    EXPECT_EQ(present[kTime], "15");
    EXPECT_EQ(present.count(kMax), 0u);
}

TEST(MultiLoitering, ActiveSwitchAnswersWhileTheCameraRefusesTheRule)
{
    CameraSimulator camera;
    // The rule's get request is answered with 404, which makes the rule unsupported.
    camera.script("/cgi-bin/param.cgi", "get", "multiLoiterParam", {404, ""});
    OpenMultiLoitering rule;
    rule.setDeviceInfo(connectionTo(camera));
    std::string error;
    ASSERT_EQ(rule.postGetReqCommand(error), -1);
    ASSERT_FALSE(rule.isRuleSupported());
    SettingsMap on{{kLimit, "true"}};
    rule.onActiveSettingChanged(on, kLimit);
    // Even for an unsupported rule the switch is answered. The numbers come from the fresh values:
    // min and max 1, time 5.
    EXPECT_EQ(on, (SettingsMap{{kLimit, "true"}, {kMax, "1"}, {kMin, "1"}, {kTime, "5"}}));
    rule.restoreActiveSettingState();
    SettingsMap off{{kLimit, "false"}, {kMin, "3"}};
    rule.onActiveSettingChanged(off, kLimit);
    EXPECT_EQ(off, (SettingsMap{{kLimit, "false"}}));
    rule.restoreActiveSettingState();
}

TEST(MultiLoitering, Events)
{
    struct Case
    {
        const char* name;
        std::string key;
        std::string data;
        int event; //< -1 none, 0 finished, 1 started.
        std::vector<std::string> lines;
    };
    // "1" and "true" start the event, and any other ObjectId value finishes it. With two ObjectId
    // items the last one decides. Without an ObjectId no event is made, though Since and
    // ClassTypes are still logged. Key items are parsed before Data items.
    const Case cases[] = {
        {"1", "", item("ObjectId", "1"), 1, {"parse objectId:1"}},
        {"true", "", item("ObjectId", "true"), 1, {"parse objectId:true"}},
        {"17", "", item("ObjectId", "17"), 0, {"parse objectId:17"}},
        {"0", "", item("ObjectId", "0"), 0, {"parse objectId:0"}},
        {"last decides", "", item("ObjectId", "0") + item("ObjectId", "1"), 1,
            {"parse objectId:0", "parse objectId:1"}},
        {"Since and ClassTypes only", "", item("Since", "5") + item("ClassTypes", "Human"), -1,
            {"parse Since:5", "parse ClassType:Human"}},
        {"Key then Data", item("ObjectId", "4"), item("ObjectId", "1"), 1,
            {"parse objectId:4", "parse objectId:1"}},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        OpenMultiLoitering rule;
        DeviceConnectionInfo info;
        info.channel = 1;
        // Channel 1 with no address. The event parse needs no camera connection.
        rule.setDeviceInfo(info);
        Notification notification(notificationWithKey(kTopic, c.key, c.data));
        MetadataPacketList packets;
        LogCapture log;
        const auto event = rule.parseNotifyMessagePacket(notification.element(), packets);
        // An event exists exactly when the case's event is 0 or 1.
        ASSERT_EQ(static_cast<bool>(event), c.event >= 0);
        if (event)
        {
            EXPECT_EQ(event->typeId(), "intelligent.multiLoitering");
            EXPECT_EQ(event->caption(),
                c.event ? "MultiLoitering:STARTED" : "MultiLoitering:FINISHED");
            EXPECT_EQ(event->isActive(), c.event == 1);
        }
        std::vector<std::string> lines = log.lines();
        ASSERT_FALSE(lines.empty());
        // The remaining lines must equal the case's lines, each with the builder's tag, in order.
        lines.erase(lines.begin()); //< The video-source line.
        std::vector<std::string> expected;
        for (const auto& line: c.lines)
            expected.push_back("[multi_loitering_setting_builder] " + line);
        EXPECT_EQ(lines, expected);
    }
}

TEST(MultiLoitering, FailedSetTransportAppendsAndLabels)
{
    OpenMultiLoitering rule;
    rule.setDeviceInfo(refusedConnection());
    SettingsMap values = hostValues();
    std::string error = "earlier;";
    // A transport failure appends its label to the error text already there; it does not replace
    // it.
    EXPECT_EQ(rule.applyCurrentSetting(values, error), -1);
    EXPECT_EQ(error, "earlier;Post Set Request Fail");

    CameraSimulator camera;
    camera.script("/cgi-bin/param.cgi", "get", "multiLoiterAbility", {500, ""});
    OpenMultiLoitering reached;
    reached.setDeviceInfo(connectionTo(camera));
    error.clear();
    EXPECT_EQ(reached.postGetAbilityReqCommand(error), -1);
    // A failed ability request is labelled with the request name and the reply. Unlike the 404 on
    // the get request, it leaves the rule supported.
    EXPECT_EQ(error, "GetMultiLoiterAbility:Error,return=500");
    EXPECT_TRUE(reached.isRuleSupported());
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
