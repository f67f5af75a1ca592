// The people-counting rule: statistics parameters with the counting line, the correction value
// that follows its active switch, the clear-interval choices and the counter events.

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include <nx/vms_server_plugins/analytics/intelligent_analysis/peopleCount_setting_builder.h>

#include "count_rules_test_support.h"
#include "support/log_capture.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

using nx::kit::Json;

const std::string kTopic = "tns1:RuleEngine/CountAggregation/Counter";
const std::string kSetHead = "/cgi-bin/param.cgi?action=set&type=setStatisticsCfg&cameraID=1";
const std::string kSet = "PeopleCount.setCorrectionValue";
const std::string kValue = "PeopleCount.countCorrectionValue";
const std::string kLine1 = "PeopleCount.line1.figure";
// The line1 value reported when the rule has no camera line. Tests also pass it into
// applyCurrentSetting, because without a line1 value the apply fails with a JSON error (see
// LineFigureFromTheHost).
const std::string kEmptyFigure = "{\"figure\": null, \"label\": \"\", \"showOnCamera\": false}";

using OpenPeopleCount = OpenRule<intelligent_analysis::peopleCountSettingsBuilder, 1>;

// A horizontal line across the middle of the frame, from (0.25, 0.5) to (0.75, 0.5), shown on the
// camera, with the given direction and colour.
std::string lineFigure(const std::string& direction, const std::string& color = "#536dfe")
{
    return "{\"figure\": {\"color\": \"" + color + "\", \"direction\": \"" + direction
        + "\", \"points\": [[0.25, 0.5], [0.75, 0.5]]}, \"label\": \"\", \"showOnCamera\": true}";
}

Json section(const intelligentEventSetting& rule)
{
    // Only the part before the last comma is parsed, and a parse error fails the calling test.
    std::string text = rule.getSettingSection();
    text.erase(text.rfind(','));
    std::string error;
    Json json = Json::parse(text, error);
    EXPECT_EQ(error, "");
    return json;
}

Json group(const Json& section, const std::string& caption)
{
    // Only the first item's groups are searched. The first one with a matching caption is
    // returned, else a null Json.
    for (const Json& item: section["items"][0]["items"].array_items())
    {
        if (item["caption"].string_value() == caption)
            return item;
    }
    return Json();
}

std::vector<std::string> captions(const Json& items)
{
    std::vector<std::string> result;
    for (const Json& item: items.array_items())
    {
        // A Banner item contributes its text and any other item its caption, so both kinds can be
        // compared in one list.
        result.push_back(item["type"].string_value() == "Banner"
            ? item["text"].string_value() : item["caption"].string_value());
    }
    return result;
}

// A fresh rule's request after kSetHead. Interval and region type are 1, AlarmThreshold is 1, and
// there is no CorrectionValue while CorrectionEnable=0. All four line coordinates are 0 and
// weekDayCount=0.
const std::string kFreshTail = "&enableFlag=0&OSDEnable=0&ClearStatisticsInterval=1&RegionType=1"
    "&CorrectionEnable=0&AlarmEnable=0&AlarmThreshold=1&alarmOut=0&alarmOut2=0&alarmRecord=0"
    "&alarmSMTP=0&alarmFTP=0&alarmSound=0&alarmLED=0&lineCrossStartX=0.000000"
    "&lineCrossStartY=0.000000&lineCrossEndX=0.000000&lineCrossEndY=0.000000&weekDayCount=0";

TEST(PeopleCount, FreshSetRequest)
{
    OpenPeopleCount rule;
    EXPECT_EQ(rule.buildSetReqUrl(), kSetHead + kFreshTail);
}

TEST(PeopleCount, CorrectionAndOutputsInTheSetRequest)
{
    struct Case { const char* ability; const char* reply; const char* expected; };
    // With correction off, the camera's 30 is not sent. With it on, 30 is sent. With it on but no
    // value in the reply, the value is 10. With alarmOutCount=1 the request drops alarmOut2 even
    // though the reply sets it to 1.
    const Case cases[] = {
        {"alarmOutCount=2\n", "CorrectionEnable=0\nCorrectionValue=30\n",
            "&CorrectionEnable=0&AlarmEnable=0&AlarmThreshold=1&alarmOut=0&alarmOut2=0&"},
        {"alarmOutCount=2\n", "CorrectionEnable=1\nCorrectionValue=30\n",
            "&CorrectionEnable=1&CorrectionValue=30&AlarmEnable=0&AlarmThreshold=1&alarmOut=0"
            "&alarmOut2=0&"},
        {"alarmOutCount=1\n", "CorrectionEnable=1\nalarmOut=1\nalarmOut2=1\n",
            "&CorrectionEnable=1&CorrectionValue=10&AlarmEnable=0&AlarmThreshold=1&alarmOut=1"
            "&alarmRecord=0&"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.reply);
        OpenPeopleCount rule;
        // The ability reply goes first, because it decides the number of outputs that the set
        // request carries.
        rule.parseGetAbilityReqCommand(c.ability);
        ASSERT_EQ(rule.parseGetReqCommand(c.reply), 0);
        EXPECT_NE(rule.buildSetReqUrl().find(c.expected), std::string::npos)
            << rule.buildSetReqUrl();
    }
}

TEST(PeopleCount, LineCoordinatesFromTheCamera)
{
    OpenPeopleCount rule;
    ASSERT_EQ(rule.parseGetReqCommand("lineCrossStartX=25.5\nlineCrossStartY=0\n"
        "lineCrossEndX=75\nlineCrossEndY=100\n"), 0);
    // The camera's coordinates are sent back with six decimals.
    EXPECT_NE(rule.buildSetReqUrl().find("&lineCrossStartX=25.500000&lineCrossStartY=0.000000"
        "&lineCrossEndX=75.000000&lineCrossEndY=100.000000&"), std::string::npos);
    SettingsMap values;
    rule.getCurrentSetting(values);
    // The reported points are the coordinates divided by 100. 25.5 shows as 0.25499999523162842,
    // which is 0.255 at single precision. The figure gets colour #536dfe, direction left, label
    // PeopleCount#1# and is not shown on the camera.
    EXPECT_EQ(values[kLine1], "{\"figure\": {\"color\": \"#536dfe\", \"direction\": \"left\", "
        "\"points\": [[0.25499999523162842, 0], [0.75, 1]]}, \"label\": \"PeopleCount#1#\", "
        "\"showOnCamera\": false}");

    // All zeros: the points are zero and the line keeps its point count.
    ASSERT_EQ(rule.parseGetReqCommand("lineCrossStartX=0\nlineCrossStartY=0\nlineCrossEndX=0\n"
        "lineCrossEndY=0\n"), 0);
    values.clear();
    rule.getCurrentSetting(values);
    // Four zero coordinates still give a two-point line rather than no line.
    EXPECT_EQ(values[kLine1], "{\"figure\": {\"color\": \"#536dfe\", \"direction\": \"left\", "
        "\"points\": [[0, 0], [0, 0]]}, \"label\": \"PeopleCount#1#\", "
        "\"showOnCamera\": false}");
    OpenPeopleCount fresh;
    // A fresh rule that got only two of the four coordinates reports no line.
    ASSERT_EQ(fresh.parseGetReqCommand("lineCrossStartX=0\nlineCrossEndY=0\n"), 0);
    values.clear();
    fresh.getCurrentSetting(values);
    EXPECT_EQ(values[kLine1], kEmptyFigure);
}

// The counting line is the camera's whenever it has its points: it takes the host's looks then.
TEST(PeopleCount, CountingLineTakesTheHostsLooks)
{
    const SettingsMap host{{kLine1, lineFigure("right", "#123456")}};
    OpenPeopleCount rule;
    // Before the camera has given a line, the host's looks create nothing.
    rule.takeHostOnlySettings(host);
    SettingsMap values;
    rule.getCurrentSetting(values);
    EXPECT_EQ(values[kLine1], kEmptyFigure) << "no line from the camera: nothing to colour";

    ASSERT_EQ(rule.parseGetReqCommand("lineCrossStartX=25\nlineCrossStartY=0\n"
        "lineCrossEndX=75\nlineCrossEndY=100\n"), 0);
    // Once the camera has a line, the host's colour #123456 and showOnCamera true are taken. The
    // points stay the camera's, and the direction stays "left" rather than the host's "right".
    rule.takeHostOnlySettings(host);
    rule.getCurrentSetting(values);
    EXPECT_EQ(values[kLine1], "{\"figure\": {\"color\": \"#123456\", \"direction\": \"left\", "
        "\"points\": [[0.25, 0], [0.75, 1]]}, \"label\": \"PeopleCount#1#\", "
        "\"showOnCamera\": true}");
}

TEST(PeopleCount, ScheduleReply)
{
    // Each case gives a reply and the expected tail of the request from "&weekDayCount=" on. It
    // also gives an optional log line that must appear exactly once, and the parse's expected
    // return value.
    struct Case
    {
        const char* name;
        std::string reply;
        std::string schedule;
        const char* log;
        int result = 0;
    };
    // One entry: day 3, from 60 to 120, numbered 1.
    const std::string entry0 = "&weekDayCount=1&weekDayBegin=1&weekDay=3&startTime=60&endTime=120"
        "&weekDayEnd=1";
    // The results are: a reply whose only entry ends at 0 sends weekDayCount=0; keys that are
    // empty or placeholders fail with -1; one real value among placeholders succeeds; fields
    // before any weekDayBegin fill entry 1; cursor 0 skips fields until next_weekDayURL=1; cursor
    // 9 stops and logs 8, one below the cursor; a count of 9 is cut to 7, with entries 2 to 7
    // zero-filled.
    const Case cases[] = {
        {"no end time", "weekDayCount=7\nweekDayBegin=1\nweekDay=1\nstartTime=0\nendTime=0\n",
            "&weekDayCount=0", nullptr},
        // No key of the rule: a failed read that takes nothing.
        {"empty reply", "", "&weekDayCount=0", nullptr, -1},
        {"its keys without values", "enableFlag=\nlineCrossStartX=\nweekDayCount=\nweekDay=\n"
            "startTime=\nendTime=\n", "&weekDayCount=0", nullptr, -1},
        {"its keys with placeholders", "enableFlag=(null)\nlineCrossStartX=N/A\nweekDayCount=null\n"
            "weekDay=-\nstartTime=undefined\nendTime=(null)\n", "&weekDayCount=0", nullptr, -1},
        {"its line among placeholders", "enableFlag=(null)\nlineCrossStartX=25\nweekDayCount=(null)\n",
            "&weekDayCount=0", nullptr},
        {"fields before any cursor fill the first entry",
            "weekDayCount=1\nweekDay=3\nstartTime=60\nendTime=120\n", entry0, nullptr},
        {"cursor 0 skips fields",
            "weekDayCount=1\nweekDayBegin=0\nweekDay=5\nstartTime=1\nendTime=2\n"
            "next_weekDayURL=1\nweekDay=3\nstartTime=60\nendTime=120\n", entry0, nullptr},
        {"cursor above seven stops the reading",
            "weekDayCount=1\nweekDayBegin=1\nweekDay=3\nstartTime=60\nendTime=120\n"
            "next_weekDayURL=9\nweekDay=6\nstartTime=0\nendTime=86400\n", entry0,
            "peopleCountSettingsBuilder::parseGetReqCommand fail scheduleId:8"},
        {"count above seven is clamped",
            "weekDayCount=9\nweekDayBegin=1\nweekDay=3\nstartTime=60\nendTime=120\n",
            "&weekDayCount=7&weekDayBegin=1&weekDay=3&startTime=60&endTime=120&next_weekDayURL=2"
            "&weekDay=0&startTime=0&endTime=0&next_weekDayURL=3&weekDay=0&startTime=0&endTime=0"
            "&next_weekDayURL=4&weekDay=0&startTime=0&endTime=0&next_weekDayURL=5&weekDay=0"
            "&startTime=0&endTime=0&next_weekDayURL=6&weekDay=0&startTime=0&endTime=0"
            "&next_weekDayURL=7&weekDay=0&startTime=0&endTime=0&weekDayEnd=7",
            "peopleCountSettingsBuilder::parseGetReqCommand weekDayCount:9"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        OpenPeopleCount rule;
        LogCapture log;
        ASSERT_EQ(rule.parseGetReqCommand(c.reply), c.result);
        const std::string url = rule.buildSetReqUrl();
        EXPECT_EQ(url.substr(url.find("&weekDayCount=")), c.schedule);
        if (c.log)
        {
            // On failure the first captured log line is printed to help diagnosis.
            EXPECT_EQ(log.count(c.log), 1u) << (log.lines().empty() ? "" : log.lines()[0]);
        }
    }
}

TEST(PeopleCount, ErrorRepliesAndLabels)
{
    OpenPeopleCount rule;
    LogCapture log;
    // An Error line anywhere fails the whole reply, and the enableFlag=1 before it is not taken
    // either. The request stays fresh.
    EXPECT_EQ(rule.parseGetReqCommand("enableFlag=1\nError,return=500\n"), -1);
    EXPECT_EQ(rule.buildSetReqUrl(), kSetHead + kFreshTail);
    EXPECT_EQ(log.count("peopleCountSettingsBuilder::parseGetReqCommand urlResponse fail, "
        "urlResponse:enableFlag=1"), 1u);
    // Set replies: "OK" succeeds and an Error reply fails.
    EXPECT_EQ(rule.parseSetReqCommand("OK"), 0);
    EXPECT_EQ(rule.parseSetReqCommand("Error,return=400"), -1);

    CameraSimulator camera;
    camera.script("/cgi-bin/param.cgi", "get", "statisticAbility", {500, ""});
    camera.script("/cgi-bin/param.cgi", "get", "getStatisticsCfg", {404, ""});
    OpenPeopleCount reached;
    reached.setDeviceInfo(connectionTo(camera));
    std::string error;
    EXPECT_EQ(reached.postGetAbilityReqCommand(error), -1);
    EXPECT_EQ(error, "GetStatisticAbility:Error,return=500");
    // The ability failure leaves the rule supported. The get failure below, a 404, marks it
    // unsupported. Each error text is labelled with its request's name.
    EXPECT_TRUE(reached.isRuleSupported());
    error.clear();
    EXPECT_EQ(reached.postGetReqCommand(error), -1);
    EXPECT_EQ(error, "GetStatisticsCfg:Error,return=404");
    EXPECT_FALSE(reached.isRuleSupported());

    OpenPeopleCount unreachable;
    unreachable.setDeviceInfo(refusedConnection());
    SettingsMap values{{kLine1, kEmptyFigure}};
    error = "earlier;";
    // The refused connection's label is appended to the earlier error text.
    EXPECT_EQ(unreachable.applyCurrentSetting(values, error), -1);
    EXPECT_EQ(error, "earlier;Post Set Request Fail");
}

TEST(PeopleCount, ClearIntervalAndAreaTypeTables)
{
    struct Case { const char* value; int code; };
    // The five interval names map to codes 1 to 5. A name in other case, such as HalfHour, or an
    // empty name falls back to 1. Any area type sends RegionType=1 and is reported back as the
    // line type.
    const Case cases[] = {
        {"PeopleCount.interval.tenmin", 1}, {"PeopleCount.interval.halfhour", 2},
        {"PeopleCount.interval.onehour", 3}, {"PeopleCount.interval.twehour", 4},
        {"PeopleCount.interval.oneday", 5}, {"PeopleCount.interval.HalfHour", 1}, {"", 1},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.value);
        OpenPeopleCount rule;
        SettingsMap values{{"PeopleCount.countclear.interval", c.value},
            {"PeopleCount.areaType", "anything"}, {kLine1, kEmptyFigure}};
        std::string error;
        rule.applyCurrentSetting(values, error);
        const std::string url = rule.buildSetReqUrl();
        EXPECT_NE(url.find("&ClearStatisticsInterval=" + std::to_string(c.code) + "&RegionType=1&"),
            std::string::npos) << url;
        SettingsMap back;
        rule.getCurrentSetting(back);
        EXPECT_EQ(back["PeopleCount.areaType"], "PeopleCount.areaType.line");
    }

    // Reverse table indexed by code. Codes 1 to 5 report their names. Codes 0 and 6 report "", and
    // RegionType=2 reports an empty area type.
    const char* back[] = {"", "PeopleCount.interval.tenmin", "PeopleCount.interval.halfhour",
        "PeopleCount.interval.onehour", "PeopleCount.interval.twehour",
        "PeopleCount.interval.oneday", ""};
    for (int code = 0; code <= 6; ++code)
    {
        OpenPeopleCount rule;
        rule.parseGetReqCommand("ClearStatisticsInterval=" + std::to_string(code)
            + "\nRegionType=2\n");
        SettingsMap values;
        rule.getCurrentSetting(values);
        EXPECT_EQ(values["PeopleCount.countclear.interval"], back[code]) << code;
        EXPECT_EQ(values["PeopleCount.areaType"], "");
    }
}

TEST(PeopleCount, LineFigureFromTheHost)
{
    CameraSimulator camera;
    OpenPeopleCount rule;
    rule.setDeviceInfo(connectionTo(camera));
    // The host's red, right-pointing line is taken. Its points arrive as 25/50/75/50 percent, but
    // the report shows the rule's own colour and direction, not the host's.
    SettingsMap values{{"PeopleCount.enable", "true"}, {kLine1, lineFigure("right", "red")}};
    std::string error;
    ASSERT_EQ(rule.applyCurrentSetting(values, error), 0);
    SettingsMap back;
    rule.getCurrentSetting(back);
    EXPECT_EQ(back[kLine1], "{\"figure\": {\"color\": \"#536dfe\", \"direction\": \"left\", "
        "\"points\": [[0.25, 0.5], [0.75, 0.5]]}, \"label\": \"PeopleCount#1#\", "
        "\"showOnCamera\": true}");

    // Three points, or no figure: the line stays, and the request is still sent.
    for (const std::string& figure: {std::string("{\"figure\": {\"points\": [[0.1, 0.1], [0.2, 0.2], "
        "[0.3, 0.3]]}}"), std::string("{\"figure\": null}")})
    {
        // A three-point figure and a null figure are both accepted with 0. The request is still
        // sent with the previous line's coordinates, and the reported line does not change.
        SettingsMap next{{"PeopleCount.enable", "true"}, {kLine1, figure}};
        ASSERT_EQ(rule.applyCurrentSetting(next, error), 0);
        SettingsMap again;
        rule.getCurrentSetting(again);
        EXPECT_EQ(again[kLine1], back[kLine1]);
    }
    const auto sets = camera.setRequests();
    // One set request for the first apply and one for each of the two figures.
    ASSERT_EQ(sets.size(), 3u);
    for (const auto& set: sets)
    {
        EXPECT_NE(set.target.find("&lineCrossStartX=25.000000&lineCrossStartY=50.000000"
            "&lineCrossEndX=75.000000&lineCrossEndY=50.000000" + wholeWeekQuery()),
            std::string::npos) << set.target;
    }

    // Not JSON: no request, the reader's message as the error text.
    SettingsMap broken{{"PeopleCount.enable", "true"}};
    error = "earlier";
    // Without a line1 value the JSON reader's message replaces the error text rather than being
    // appended to it, and no request goes out: the count stays 3.
    EXPECT_EQ(rule.applyCurrentSetting(broken, error), -1);
    EXPECT_EQ(error, "unexpected end of input");
    EXPECT_EQ(camera.setRequests().size(), 3u);
}

TEST(PeopleCount, DefaultWeekWithoutALine)
{
    OpenPeopleCount rule;
    SettingsMap values{{"PeopleCount.enable", "true"}, {kLine1, kEmptyFigure}};
    std::string error;
    rule.applyCurrentSetting(values, error);
    const std::string url = rule.buildSetReqUrl();
    // With no line the rule still sends the whole-week schedule instead of weekDayCount=0.
    EXPECT_EQ(url.substr(url.find("&weekDayCount=")), wholeWeekQuery());
}

TEST(PeopleCount, HostValuesAndTheCorrection)
{
    OpenPeopleCount rule;
    // The traced values are: the report switch false gives isReportEnabled false; osdEnable gives
    // OSDEnable=1; correction with 25 gives CorrectionValue=25; alarm 1 with 1500 gives
    // AlarmEnable=1&AlarmThreshold=1500; only channel 2 gives alarmOut=0&alarmOut2=1; FTPLoad
    // gives alarmFTP=1; audible gives alarmSound=1.
    SettingsMap values{{"event.peopleCount.enable", "false"}, {"PeopleCount.enable", "true"},
        {"PeopleCount.osdEnable", "true"}, {kSet, "true"}, {kValue, "25"},
        {"PeopleCount.overpeoplealarm", "1"}, {"PeopleCount.alarmshould", "1500"},
        {"PeopleCount.outputChannel", "[\"PeopleCount.outputChannel2\"]"},
        {"PeopleCount.audibleAlarm", "true"}, {"PeopleCount.FTPLoad", "true"},
        {kLine1, kEmptyFigure}};
    std::string error;
    rule.applyCurrentSetting(values, error);
    EXPECT_FALSE(rule.isReportEnabled());
    EXPECT_NE(rule.buildSetReqUrl().find("&enableFlag=1&OSDEnable=1&ClearStatisticsInterval=1"
        "&RegionType=1&CorrectionEnable=1&CorrectionValue=25&AlarmEnable=1&AlarmThreshold=1500"
        "&alarmOut=0&alarmOut2=1&alarmRecord=0&alarmSMTP=0&alarmFTP=1&alarmSound=1&alarmLED=0&"),
        std::string::npos) << rule.buildSetReqUrl();

    SettingsMap back;
    rule.getCurrentSetting(back);
    EXPECT_EQ(back.count(kValue), 0u); //< Never added by the report.
    EXPECT_EQ(back[kSet], "true");
    EXPECT_EQ(back["PeopleCount.alarmshould"], "1500");
    EXPECT_EQ(back["PeopleCount.outputChannel"], "[\"PeopleCount.outputChannel2\"]");
    SettingsMap present{{kValue, ""}};
    rule.getCurrentSetting(present);
    EXPECT_EQ(present[kValue], "25");
    // The report fills 15 keys of its own, and the correction value only where the key is already
    // present, which makes 16.
    EXPECT_EQ(present.size(), 16u);

    // Correction off: the value is neither read nor written.
    SettingsMap off{{kSet, "false"}, {kValue, "77"}, {kLine1, kEmptyFigure}};
    // With correction off, the 77 is not read, the URL has no CorrectionValue, and the report
    // leaves the map's "x" as it is.
    rule.applyCurrentSetting(off, error);
    EXPECT_EQ(rule.buildSetReqUrl().find("CorrectionValue"), std::string::npos);
    SettingsMap offBack{{kValue, "x"}};
    rule.getCurrentSetting(offBack);
    EXPECT_EQ(offBack[kValue], "x");
    SettingsMap on{{kSet, "true"}, {kLine1, kEmptyFigure}};
    // Turning correction back on without a value sends the stored 25, not the 77 that was ignored.
    rule.applyCurrentSetting(on, error);
    EXPECT_NE(rule.buildSetReqUrl().find("&CorrectionValue=25&"), std::string::npos);
}

TEST(PeopleCount, SectionFollowsTheCorrectionSwitch)
{
    OpenPeopleCount rule;
    // One output gives an output-channel range of only channel 1, and maxRegionNum 3 gives a line
    // repeater count of 3.
    rule.parseGetAbilityReqCommand("alarmOutCount=1\nmaxRegionNum=3\n");
    const std::vector<std::string> plain{"Enable", "OSD Enable", "Counting Clear Interval",
        "Area Type", "A->B     Out", "B->A     In", "Set Correction Value",
        "Over People Number Alarm", "Alarm Threshould"};
    Json json = section(rule);
    EXPECT_EQ(json["name"].string_value(), "intelligent.PeopleCount");
    EXPECT_EQ(json["caption"].string_value(), "People Counting");
    const Json repeater = json["items"][0]["items"][0];
    EXPECT_EQ(repeater["type"].string_value(), "Repeater");
    EXPECT_EQ(repeater["count"].int_value(), 3);
    EXPECT_EQ(repeater["template"]["caption"].string_value(), "Line #");
    // A line counts as filled only when its figure is set. The "#" in the names stands for the
    // line's index.
    EXPECT_EQ(repeater["template"]["filledCheckItems"].dump(), "[\"PeopleCount.line#.figure\"]");
    const Json figure = repeater["template"]["items"][0];
    EXPECT_EQ(figure["type"].string_value(), "LineFigure");
    EXPECT_EQ(figure["name"].string_value(), "PeopleCount.line#.figure");
    EXPECT_EQ(figure["minPoints"].int_value(), 2);
    EXPECT_EQ(figure["maxPoints"].int_value(), 2);
    EXPECT_EQ(figure["allowedDirections"].string_value(), "left");

    const Json config = group(json, "Config")["items"];
    EXPECT_EQ(captions(config), plain);
    EXPECT_EQ(config[2]["defaultValue"].string_value(), "PeopleCount.interval.tenmin");
    EXPECT_EQ(config[2]["range"].dump(), "[\"PeopleCount.interval.tenmin\", "
        "\"PeopleCount.interval.halfhour\", \"PeopleCount.interval.onehour\", "
        "\"PeopleCount.interval.twehour\", \"PeopleCount.interval.oneday\"]");
    EXPECT_EQ(config[2]["itemCaptions"]["PeopleCount.interval.twehour"].string_value(), "12Hours");
    EXPECT_EQ(config[2]["itemCaptions"]["PeopleCount.interval.oneday"].string_value(), "1Day");
    EXPECT_EQ(config[3]["itemCaptions"].dump(), "{\"PeopleCount.areaType.line\": \"Line\"}");
    EXPECT_EQ(config[4]["icon"].string_value(), "info");
    // The correction switch is item 6 and the alarm threshold item 8, with a default of 1000 and a
    // maximum of 999999.
    EXPECT_TRUE(config[6]["isActive"].bool_value());
    EXPECT_EQ(config[8]["defaultValue"].int_value(), 1000);
    EXPECT_EQ(config[8]["maxValue"].int_value(), 999999);
    const Json action = group(json, "Action")["items"];
    EXPECT_EQ(captions(action), (std::vector<std::string>{"Output Channel", "Audible Alarm",
        "Flashlight Alarm", "Alarm Record", "SMTP", "FTP Upload"}));
    EXPECT_EQ(action[0]["range"].dump(), "[\"PeopleCount.outputChannel1\"]");

    // The user ticks the switch: the SpinBox appears with the stored value in the values.
    SettingsMap values{{kSet, "1"}};
    EXPECT_EQ(rule.onActiveSettingChanged(values, kSet), 0);
    // "1" counts as on. The values receive the stored correction value, 10, which is the same
    // default the set request used.
    EXPECT_EQ(values[kValue], "10");
    std::vector<std::string> withValue = plain;
    // The SpinBox appears right after the switch, at index 7.
    withValue.insert(withValue.begin() + 7, "Count Correction Value");
    const Json shown = group(section(rule), "Config")["items"];
    EXPECT_EQ(captions(shown), withValue);
    // The SpinBox's own default is 0, while the values hold 10.
    EXPECT_EQ(shown[7]["defaultValue"].int_value(), 0);
    EXPECT_EQ(shown[7]["minValue"].int_value(), 0);
    EXPECT_EQ(shown[7]["maxValue"].int_value(), 999999);
    rule.restoreActiveSettingState();
    EXPECT_EQ(captions(group(section(rule), "Config")["items"]), plain);

    SettingsMap kept{{kSet, "true"}, {kValue, "44"}};
    rule.onActiveSettingChanged(kept, kSet);
    // A value the dialog already holds (44) is kept. Switching off then removes the value key.
    EXPECT_EQ(kept[kValue], "44");
    rule.restoreActiveSettingState();
    SettingsMap off{{kSet, "false"}, {kValue, "44"}};
    rule.onActiveSettingChanged(off, kSet);
    EXPECT_EQ(off.count(kValue), 0u);
    rule.restoreActiveSettingState();
}

TEST(PeopleCount, RestoreOnlyWithinItsOwnCycle)
{
    OpenPeopleCount rule;
    // With nothing saved yet, the correction stays off, so the URL has no CorrectionValue.
    rule.restoreActiveSettingState(); //< Nothing saved yet: nothing changes.
    EXPECT_EQ(rule.buildSetReqUrl().find("CorrectionValue"), std::string::npos);

    SettingsMap values{{kSet, "true"}};
    rule.onActiveSettingChanged(values, kSet);
    rule.restoreActiveSettingState();
    SettingsMap applied{{kSet, "true"}, {kLine1, kEmptyFigure}};
    std::string error;
    rule.applyCurrentSetting(applied, error);

    SettingsMap unrelated{{"MultiLoitering.limitNumbers", "true"}};
    // Another rule's switch change and restore must not bring back the "off" saved in the earlier
    // cycle. The applied "on" stays, with the default value 10.
    rule.onActiveSettingChanged(unrelated, "MultiLoitering.limitNumbers");
    rule.restoreActiveSettingState();
    EXPECT_NE(rule.buildSetReqUrl().find("&CorrectionEnable=1&CorrectionValue=10&"),
        std::string::npos);
}

TEST(PeopleCount, UnsupportedRuleIgnoresItsSwitch)
{
    CameraSimulator camera;
    camera.script("/cgi-bin/param.cgi", "get", "getStatisticsCfg", {404, ""});
    OpenPeopleCount rule;
    rule.setDeviceInfo(connectionTo(camera));
    std::string error;
    ASSERT_EQ(rule.postGetReqCommand(error), -1);
    SettingsMap values{{kSet, "true"}};
    EXPECT_EQ(rule.onActiveSettingChanged(values, kSet), 0);
    // An unsupported rule returns 0 for its switch but leaves the values untouched and gives an
    // empty section.
    EXPECT_EQ(values, (SettingsMap{{kSet, "true"}}));
    rule.restoreActiveSettingState();
    EXPECT_EQ(rule.getSettingSection(), "");
}

TEST(PeopleCount, CounterEvents)
{
    struct Case { const char* name; std::string data; int event; const char* count; };
    // The Count item must come first in the data. A prefixed lowercase name still matches. A
    // positive count starts the event and zero or a negative count finishes it. The text "05" is
    // kept as it is. A missing, empty or unreadable count gives no event.
    const Case cases[] = {
        {"3", item("Count", "3"), 1, "3"},
        {"0", item("Count", "0"), 0, "0"},
        {"-2", item("Count", "-2"), 0, "-2"},
        {"05", item("Count", "05"), 1, "05"},
        {"prefixed name", item("tt:count", "4"), 1, "4"},
        {"Count not first", item("ObjectId", "1") + item("Count", "3"), -1, nullptr},
        {"unreadable", item("Count", "many"), -1, nullptr},
        {"empty", item("Count", ""), -1, nullptr},
        {"no items", "", -1, nullptr},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        OpenPeopleCount rule;
        DeviceConnectionInfo info;
        info.channel = 1;
        rule.setDeviceInfo(info);
        // The key carries an ObjectId of 9, which this rule neither parses nor logs.
        Notification notification(notificationWithKey(kTopic, item("ObjectId", "9"), c.data));
        MetadataPacketList packets;
        LogCapture log;
        const auto event = rule.parseNotifyMessagePacket(notification.element(), packets);
        ASSERT_EQ(static_cast<bool>(event), c.event >= 0);
        EXPECT_EQ(log.count("parse objectId:"), 0u);
        if (!event)
            continue;
        EXPECT_EQ(event->typeId(), "intelligent.peopleCount");
        EXPECT_EQ(event->caption(), c.event ? "PeopleCount:STARTED" : "PeopleCount:FINISHED");
        EXPECT_EQ(event->isActive(), c.event == 1);
        // The single attribute carries the count's original text, not a reformatted number.
        ASSERT_EQ(event->attributeCount(), 1);
        EXPECT_EQ(event->attribute(0)->name(), std::string("Count"));
        EXPECT_EQ(event->attribute(0)->value(), std::string(c.count));
    }
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
