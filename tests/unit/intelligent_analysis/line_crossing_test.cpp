// The single and double line crossing rules: their figure values, line queries and reply
// reading, against the camera simulator and through the built module.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include <host/module_host.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/double_lineCrossing_setting_builder.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/lineCrossing_setting_builder.h>

#include "../rule_settings/rule_test_support.h"
#include "support/camera_connection.h"
#include "support/camera_simulator.h"
#include "support/log_capture.h"
#include "support/test_host.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

using intelligent_analysis::doubleLineCrossingSettingsBuilder;
using intelligent_analysis::lineCrossingSettingsBuilder;

using OpenLine = OpenRule<lineCrossingSettingsBuilder>;
using OpenPair = OpenRule<doubleLineCrossingSettingsBuilder>;

// Writes the host's figure JSON for a two-point line. Points are fractions of the frame, and
// direction is the word the rules map to the camera's direction numbers.
std::string lineFigure(double x1, double y1, double x2, double y2, const std::string& direction,
    bool showOnCamera = true)
{
    using nx::kit::Json;
    return Json(Json::object{
        {"figure", Json(Json::object{
            {"color", Json("#536dfe")},
            {"direction", Json(direction)},
            {"points", Json(Json::array{Json(Json::array{Json(x1), Json(y1)}),
                Json(Json::array{Json(x2), Json(y2)})})},
        })},
        {"label", Json("")},
        {"showOnCamera", Json(showOnCamera)},
    }).dump();
}

// The exact text a rule reports for an empty slot; tests compare against it byte for byte.
const std::string kNoFigure = R"({"figure": null, "label": "", "showOnCamera": false})";

/** Host values of a line rule: enabled, every figure empty unless given. */
SettingsMap hostValues(const std::string& prefix, int figureCount,
    const std::vector<std::pair<int, std::string>>& figures)
{
    // Any prefix other than "LineCrossing" gets the double-line report switch.
    const std::string reportSwitch = prefix == "LineCrossing"
        ? "event.lineCrossing.enable" : "event.doubleLineCrossing.enable";
    SettingsMap values{{reportSwitch, "true"},
        {prefix + ".enable", "true"},
        {prefix + ".limitType", prefix + ".limitType.close"},
        {prefix + ".outputChannel", "[]"}};
    // Every slot from 1 to figureCount starts empty; the given figures then overwrite theirs. For
    // example, {3, f} with 8 slots leaves slots 1, 2 and 4 to 8 empty.
    for (int n = 1; n <= figureCount; ++n)
        values[prefix + ".line" + std::to_string(n) + ".figure"] = kNoFigure;
    for (const auto& [n, figure]: figures)
        values[prefix + ".line" + std::to_string(n) + ".figure"] = figure;
    return values;
}

std::string wholeWeek()
{
    // The schedule expected for the whole week: seven days, each from 0 to 86400 s. Days 0 to 5
    // are followed by next_weekDayURL=day+2 (day 0 gives 2), and the last day by weekDayEnd=7.
    std::string schedule = "&weekDayCount=7&weekDayBegin=1";
    for (int day = 0; day < 7; ++day)
    {
        schedule += "&weekDay=" + std::to_string(day) + "&startTime=0&endTime=86400"
            + (day < 6 ? "&next_weekDayURL=" + std::to_string(day + 2) : "&weekDayEnd=7");
    }
    return schedule;
}

// The rule keys expected before the region part when hostValues' defaults are sent: limit type
// close and no output channel.
const std::string kRuleKeys = "&enableFlag=1&alarmInterval=1&targetTypeEnable=0&targetType=0"
    "&alarmOut=0&alarmOut2=0&alarmRecord=0&alarmSMTP=0&alarmFTP=0&alarmSound=0&alarmLED=0";

std::string figureOf(intelligentEventSetting& rule, const std::string& name)
{
    // A key the rule does not report reads as an empty string through the map's operator[].
    SettingsMap values;
    rule.getCurrentSetting(values);
    return values[name];
}

std::string directionOf(intelligentEventSetting& rule, const std::string& name)
{
    std::string error;
    // Parse errors are ignored; a figure with no direction gives an empty string, which the
    // "unknown number" case relies on.
    return nx::kit::Json::parse(figureOf(rule, name), error)["figure"]["direction"].string_value();
}

//-------------------------------------------------------------------------------------------------
// Single line crossing.

TEST(LineCrossing, OneLeftLineGoesOutAsItsExactQuery)
{
    // Coordinates go out as percent with six decimals: 0.105 becomes 10.500000 and 0.2025 becomes
    // 20.250000. "left" is sent as isBidirection=0 with triggerDirection=1.
    CameraSimulator camera;
    OpenLine rule;
    rule.setDeviceInfo(connectionTo(camera));
    SettingsMap values =
        hostValues("LineCrossing", 8, {{1, lineFigure(0.105, 0.2, 0.8, 0.2025, "left")}});
    std::string error;
    ASSERT_EQ(rule.applyCurrentSetting(values, error), 0);
    EXPECT_EQ(error, "");

    // Eight slots are offered but only the one drawn line is sent, so regionCount=1 and
    // regionEnd=1.
    const auto sets = camera.setRequests();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].target, "/cgi-bin/param.cgi?action=set&type=tripWireParam&cameraID=1"
        + kRuleKeys
        + "&regionCount=1&regionBegin=1&isBidirection=0&triggerDirection=1"
          "&lineCrossStartX=10.500000&lineCrossStartY=20.000000&lineCrossEndX=80.000000"
          "&lineCrossEndY=20.250000&regionEnd=1"
        + wholeWeek());
}

TEST(LineCrossing, TwoLinesAreChainedAndEmptyFiguresLeaveNoGap)
{
    // The word "absent" goes out as isBidirection=1 with triggerDirection=0, and "right" as
    // triggerDirection=2. The line in slot 3 becomes region 2, reached through next_regionURL=2.
    OpenLine rule;
    SettingsMap values = hostValues("LineCrossing", 8,
        {{1, lineFigure(0.25, 0.5, 0.75, 0.5, "absent")}, {3, lineFigure(0, 0, 1, 1, "right")}});
    std::string error;
    rule.applyCurrentSetting(values, error); //< No camera: the request fails, the values stay.
    const std::string url = rule.buildSetReqUrl();
    EXPECT_NE(url.find("&regionCount=2&regionBegin=1&isBidirection=1&triggerDirection=0"
        "&lineCrossStartX=25.000000&lineCrossStartY=50.000000&lineCrossEndX=75.000000"
        "&lineCrossEndY=50.000000&next_regionURL=2&isBidirection=0&triggerDirection=2"
        "&lineCrossStartX=0.000000&lineCrossStartY=0.000000&lineCrossEndX=100.000000"
        "&lineCrossEndY=100.000000&regionEnd=2&weekDayCount=7"), std::string::npos) << url;
    // Drawn lines are packed to the front: the line from slot 3 now sits in slot 2 with the label
    // LineCrossing#2#, and slot 3 is empty.
    EXPECT_NE(figureOf(rule, "LineCrossing.line2.figure").find("\"LineCrossing#2#\""),
        std::string::npos);
    EXPECT_EQ(figureOf(rule, "LineCrossing.line3.figure"), kNoFigure);
}

TEST(LineCrossing, OneLineFromTheCameraReadsBackAsRight)
{
    OpenLine rule;
    // Camera percent becomes fractions: 10 reads back as 0.10000000149011612, which is 0.1 after
    // passing through single precision. Direction 2 without both ways reads as "right", the label
    // is LineCrossing#1#, and showOnCamera is false.
    ASSERT_EQ(rule.parseGetReqCommand("regionCount=1\nregionBegin=1\nisBidirection=0\n"
        "triggerDirection=2\nlineCrossStartX=10\nlineCrossStartY=50\nlineCrossEndX=90\n"
        "lineCrossEndY=50\nregionEnd=1\n"), 0);
    EXPECT_EQ(figureOf(rule, "LineCrossing.line1.figure"),
        R"({"figure": {"color": "#536dfe", "direction": "right", "points": )"
        R"([[0.10000000149011612, 0.5], [0.89999997615814209, 0.5]]}, )"
        R"("label": "LineCrossing#1#", "showOnCamera": false})");
    // Slots the reply does not fill stay empty.
    for (int n = 2; n <= 8; ++n)
        EXPECT_EQ(figureOf(rule, "LineCrossing.line" + std::to_string(n) + ".figure"), kNoFigure);
}

TEST(LineCrossing, DirectionsFromTheCamera)
{
    struct Case
    {
        const char* name;
        std::string lines; //< After the region cursor of the first line.
        std::string line1;
        std::string line2;
    };
    const std::string points = "lineCrossStartX=10\nlineCrossEndX=20\n";
    // Each case starts after "regionCount=2\nregionBegin=1\n", so a second region is allowed.
    const Case cases[] = {
        {"both ways wins over a later direction",
            "isBidirection=1\ntriggerDirection=2\n" + points, "absent", ""},
        {"one way takes the direction", "isBidirection=0\ntriggerDirection=1\n" + points,
            "left", ""},
        {"an unknown number has no word", "isBidirection=0\ntriggerDirection=7\n" + points,
            "", ""},
        {"the both-ways flag carries over to the next line",
            "isBidirection=1\n" + points + "next_regionURL=2\ntriggerDirection=2\n" + points,
            "absent", "absent"},
        {"each line's own flag counts",
            "isBidirection=1\n" + points + "next_regionURL=2\nisBidirection=0\n"
            "triggerDirection=2\n" + points, "absent", "right"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        OpenLine rule;
        ASSERT_EQ(rule.parseGetReqCommand("regionCount=2\nregionBegin=1\n" + c.lines), 0);
        EXPECT_EQ(directionOf(rule, "LineCrossing.line1.figure"), c.line1);
        // An empty line2 means that case does not check slot 2.
        if (!c.line2.empty())
        {
            EXPECT_EQ(directionOf(rule, "LineCrossing.line2.figure"), c.line2);
        }
    }
}

TEST(LineCrossing, UnknownHostDirectionIsSentBothWaysAndComesBackAbsent)
{
    CameraSimulator camera;
    OpenLine rule;
    rule.setDeviceInfo(connectionTo(camera));
    // "up" is no direction word: it is sent as both ways and reads back as "absent".
    SettingsMap values =
        hostValues("LineCrossing", 8, {{1, lineFigure(0.1, 0.1, 0.9, 0.9, "up")}});
    std::string error;
    ASSERT_EQ(rule.applyCurrentSetting(values, error), 0);
    ASSERT_EQ(camera.setRequests().size(), 1u);
    EXPECT_NE(camera.setRequests()[0].target.find(
        "&regionBegin=1&isBidirection=1&triggerDirection=0&lineCrossStartX="), std::string::npos);
    EXPECT_EQ(directionOf(rule, "LineCrossing.line1.figure"), "absent");
}

TEST(LineCrossing, FiguresThatAreNoLineLeaveTheSlot)
{
    OpenLine rule;
    // Three points or one point is no line. Such figures leave their slots, so the valid line from
    // slot 3 moves up to slot 1.
    const std::string three =
        R"({"figure": {"points": [[0.1, 0.1], [0.2, 0.2], [0.3, 0.3]]}, "showOnCamera": true})";
    const std::string one = R"({"figure": {"points": [[0.1, 0.1]]}})";
    SettingsMap values = hostValues("LineCrossing", 8,
        {{1, three}, {2, one}, {3, lineFigure(0.5, 0.5, 0.6, 0.6, "left")}});
    std::string error;
    rule.applyCurrentSetting(values, error);
    EXPECT_EQ(directionOf(rule, "LineCrossing.line1.figure"), "left");
    EXPECT_EQ(figureOf(rule, "LineCrossing.line2.figure"), kNoFigure);

    // Not JSON: nothing is sent and the lines stay.
    values["LineCrossing.line5.figure"] = "";
    error = "before";
    EXPECT_EQ(rule.applyCurrentSetting(values, error), -1);
    EXPECT_NE(error, "before");
    EXPECT_EQ(directionOf(rule, "LineCrossing.line1.figure"), "left");
}

//-------------------------------------------------------------------------------------------------
// Double line crossing.

TEST(DoubleLineCrossing, PairFromTheCameraGoesBackAsOneRegion)
{
    // In the pair rule both lines form one region. The rebuilt URL carries regionEnd=2 and
    // weekDayCount=0, because the reply had no schedule.
    OpenPair rule;
    ASSERT_EQ(rule.parseGetReqCommand("regionCount=1\nregionBegin=1\ntriggerDirection=1\n"
        "triggerDirection2=2\nlineCrossStartX=10\nlineCrossStartY=20\nlineCrossEndX=30\n"
        "lineCrossEndY=40\nlineCrossStartX2=50\nlineCrossStartY2=60\nlineCrossEndX2=70\n"
        "lineCrossEndY2=80\nregionEnd=1\n"), 0);
    const std::string url = rule.buildSetReqUrl();
    EXPECT_NE(url.find("&alarmLED=0&regionCount=1&regionBegin=1&triggerDirection=1"
        "&triggerDirection2=2&lineCrossStartX=10.000000&lineCrossStartY=20.000000"
        "&lineCrossEndX=30.000000&lineCrossEndY=40.000000&lineCrossStartX2=50.000000"
        "&lineCrossStartY2=60.000000&lineCrossEndX2=70.000000&lineCrossEndY2=80.000000"
        "&regionEnd=2&weekDayCount=0"), std::string::npos) << url;
    EXPECT_EQ(directionOf(rule, "DoubleLineCrossing.line1.figure"), "left");
    EXPECT_EQ(directionOf(rule, "DoubleLineCrossing.line2.figure"), "right");
    // The second line's label carries its own slot number.
    EXPECT_NE(figureOf(rule, "DoubleLineCrossing.line2.figure").find("\"DoubleLineCrossing#2#\""),
        std::string::npos);
}

// Each line of the camera's pair takes the looks of the host's line it would be written from.
TEST(DoubleLineCrossing, EachLineOfThePairTakesTheHostsLooks)
{
    OpenPair rule;
    ASSERT_EQ(rule.parseGetReqCommand("regionCount=1\nregionBegin=1\ntriggerDirection=1\n"
        "triggerDirection2=2\nlineCrossStartX=10\nlineCrossStartY=20\nlineCrossEndX=30\n"
        "lineCrossEndY=40\nlineCrossStartX2=50\nlineCrossStartY2=60\nlineCrossEndX2=70\n"
        "lineCrossEndY2=80\nregionEnd=1\n"), 0);
    const std::string line1 = figureOf(rule, "DoubleLineCrossing.line1.figure");
    const std::string line2 = figureOf(rule, "DoubleLineCrossing.line2.figure");
    const SettingsMap host = hostValues("DoubleLineCrossing", 2, {
        {1, withLooks(lineFigure(0.5, 0, 0.5, 1, "right"), "#00ff00", false)},
        {2, withLooks(lineFigure(0, 0, 1, 1, "left"), "#123456", true)}});
    // Only the host's looks, color and showOnCamera, are taken onto each slot; the points and
    // directions read from the camera stay.
    rule.takeHostOnlySettings(host);
    EXPECT_EQ(figureOf(rule, "DoubleLineCrossing.line1.figure"),
        withLooks(line1, "#00ff00", false));
    EXPECT_EQ(figureOf(rule, "DoubleLineCrossing.line2.figure"),
        withLooks(line2, "#123456", true));
}

TEST(DoubleLineCrossing, DirectionsAreLeftUnlessRight)
{
    OpenPair rule;
    // Any camera number other than 2 reads as "left", yet the raw 0 and 5 go back unchanged in the
    // set URL.
    ASSERT_EQ(rule.parseGetReqCommand("regionCount=1\nregionBegin=1\ntriggerDirection=0\n"
        "triggerDirection2=5\nlineCrossStartX=10\nlineCrossStartX2=10\n"), 0);
    EXPECT_EQ(directionOf(rule, "DoubleLineCrossing.line1.figure"), "left");
    EXPECT_EQ(directionOf(rule, "DoubleLineCrossing.line2.figure"), "left");
    EXPECT_NE(rule.buildSetReqUrl().find("&triggerDirection=0&triggerDirection2=5&"),
        std::string::npos);

    // From the host: "absent" and unknown words are "left" (1), "right" is 2.
    SettingsMap values = hostValues("DoubleLineCrossing", 2,
        {{1, lineFigure(0.1, 0.1, 0.2, 0.2, "absent")}, {2, lineFigure(0.3, 0.3, 0.4, 0.4, "right")}});
    std::string error;
    // From the host, "absent" becomes 1 and "right" becomes 2.
    rule.applyCurrentSetting(values, error);
    EXPECT_NE(rule.buildSetReqUrl().find("&regionCount=1&regionBegin=1&triggerDirection=1"
        "&triggerDirection2=2&"), std::string::npos);
}

TEST(DoubleLineCrossing, OneDrawnLineTakesTheFirstSlot)
{
    OpenPair rule;
    // A pair with only slot 2 drawn sends that line as the first one; the second line's keys are
    // all zero, with triggerDirection2=0.
    SettingsMap values =
        hostValues("DoubleLineCrossing", 2, {{2, lineFigure(0.5, 0.25, 0.75, 0.25, "right")}});
    std::string error;
    rule.applyCurrentSetting(values, error);
    const std::string url = rule.buildSetReqUrl();
    EXPECT_NE(url.find("&regionCount=1&regionBegin=1&triggerDirection=2&triggerDirection2=0"
        "&lineCrossStartX=50.000000&lineCrossStartY=25.000000&lineCrossEndX=75.000000"
        "&lineCrossEndY=25.000000&lineCrossStartX2=0.000000"), std::string::npos) << url;
    // The single drawn line sends regionEnd=1, where a full pair read from the camera sends
    // regionEnd=2.
    EXPECT_NE(url.find("&regionEnd=1&weekDayCount=7"), std::string::npos) << url;
    EXPECT_NE(figureOf(rule, "DoubleLineCrossing.line1.figure").find("\"DoubleLineCrossing#1#\""),
        std::string::npos);
    EXPECT_EQ(figureOf(rule, "DoubleLineCrossing.line2.figure"), kNoFigure);

    // No line: only the count goes out.
    values = hostValues("DoubleLineCrossing", 2, {});
    rule.applyCurrentSetting(values, error);
    EXPECT_NE(rule.buildSetReqUrl().find("&alarmLED=0&regionCount=0&weekDayCount=7"),
        std::string::npos);
}

TEST(DoubleLineCrossing, SectionOffersAFixedPairOfOneWayLines)
{
    CameraSimulator camera;
    camera.setParams("multiTripWireAbility", "alarmOutCount=1\nmaxRegionNum=6\n");
    doubleLineCrossingSettingsBuilder rule;
    rule.setDeviceInfo(connectionTo(camera));
    std::string error;
    // The ability query must succeed before the section is built, since the output range comes
    // from alarmOutCount.
    ASSERT_EQ(rule.postGetAbilityReqCommand(error), 0);
    std::string section = rule.getSettingSection();
    // The section is a fragment that ends with ",\n" to be joined into a larger model; that tail
    // is cut off before parsing.
    ASSERT_EQ(section.substr(section.size() - 2), ",\n");
    section.resize(section.size() - 2);
    const auto model = nx::kit::Json::parse(section, error);
    ASSERT_EQ(error, "");
    const auto& group = model["items"][0];
    const auto& repeater = group["items"][0];
    EXPECT_EQ(repeater["type"].string_value(), "Repeater");
    // The repeater always holds two lines, even though the camera allows maxRegionNum=6.
    EXPECT_EQ(repeater["count"].number_value(), 2);
    EXPECT_EQ(repeater["template"]["description"].string_value(),
        "You need to set up two zones at the same time!");
    EXPECT_EQ(repeater["template"]["filledCheckItems"][0].string_value(),
        "DoubleLineCrossing.line#.figure");
    const auto& figure = repeater["template"]["items"][0];
    EXPECT_EQ(figure.dump(), R"({"allowedDirections": "one", "maxPoints": 2, "minPoints": 2, )"
        R"("name": "DoubleLineCrossing.line#.figure", "type": "LineFigure"})");
    const auto& outputs = group["items"][2]["items"][0];
    // alarmOutCount=1 yields exactly one output channel.
    EXPECT_EQ(outputs["range"].dump(), R"(["DoubleLineCrossing.outputChannel1"])");
}

//-------------------------------------------------------------------------------------------------
// What both rules share, with their differences.

TEST(LineRules, FailedSetRequestAddsToOrReplacesTheErrorText)
{
    struct Case
    {
        bool pair;
        bool reachable;
        std::string error;
    };
    // The single-line rule appends to the error text already there ("pre;" is kept), while the
    // pair rule replaces it. An unreachable camera gives "Post Set Request Fail"; a reply of 500
    // gives the rule's set name with the return code.
    const Case cases[] = {
        {false, false, "pre;Post Set Request Fail"},
        {false, true, "pre;SetTripWireParam:Error,return=500"},
        {true, false, "Post Set Request Fail"},
        {true, true, "SetMultiTripWireParam:Error,return=500"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.error);
        CameraSimulator camera;
        // An empty type scripts a 500 for every set, so only the reachability flag separates the
        // cases.
        camera.script("/cgi-bin/param.cgi", "set", "", {500, ""});
        DeviceConnectionInfo info = connectionTo(camera);
        if (!c.reachable)
            info.port = CameraSimulator::refusedPort();
        OpenLine line;
        OpenPair pair;
        // Both rules are used through the base class, so the case picks one at run time.
        intelligentEventSetting& rule = c.pair ? static_cast<intelligentEventSetting&>(pair) : line;
        rule.setDeviceInfo(info);
        SettingsMap values = c.pair ? hostValues("DoubleLineCrossing", 2, {})
            : hostValues("LineCrossing", 8, {});
        std::string error = "pre;";
        EXPECT_EQ(rule.applyCurrentSetting(values, error), -1);
        EXPECT_EQ(error, c.error);
    }
}

TEST(LineRules, ScheduleReplyStartsAtTheFirstEntryWithoutCountCheck)
{
    OpenLine line;
    OpenPair pair;
    // Without weekDayBegin the first entry lands at index 0; next_weekDayURL=3 then writes index
    // 2. weekDayCount=1 is not checked against the number of entries.
    const std::string reply = "weekDayCount=1\nweekDay=2\nstartTime=60\nendTime=120\n"
        "next_weekDayURL=3\nweekDay=4\nstartTime=0\nendTime=86400\n";
    ASSERT_EQ(line.parseGetReqCommand(reply), 0);
    EXPECT_EQ(line.values().weekDayCount, 1);
    EXPECT_EQ(line.values().schedule[0].weekDay, 2);
    EXPECT_EQ(line.values().schedule[0].endTime, 120);
    EXPECT_EQ(line.values().schedule[2].weekDay, 4);
    ASSERT_EQ(pair.parseGetReqCommand(reply), 0);
    EXPECT_EQ(pair.values().schedule[2].endTime, 86400);
    // The URL is built from the count, 1, so only the first entry goes out, followed by
    // weekDayEnd=1.
    EXPECT_NE(pair.buildSetReqUrl().find("&weekDayCount=1&weekDayBegin=1&weekDay=2&startTime=60"
        "&endTime=120&weekDayEnd=1"), std::string::npos);
}

TEST(LineRules, CameraCoordinatesStayInTheFrame)
{
    OpenLine rule;
    // Camera values are clamped to the 0 to 100 frame: 1e9 becomes 100, -7 becomes 0 and nan
    // becomes 0.
    ASSERT_EQ(rule.parseGetReqCommand("regionCount=1\nregionBegin=1\nisBidirection=1\n"
        "lineCrossStartX=1e9\nlineCrossStartY=-7\nlineCrossEndX=nan\nlineCrossEndY=50\n"), 0);
    const std::string url = rule.buildSetReqUrl();
    EXPECT_NE(url.find("&lineCrossStartX=100.000000&lineCrossStartY=0.000000"
        "&lineCrossEndX=0.000000&lineCrossEndY=50.000000&regionEnd=1"), std::string::npos) << url;
}

//-------------------------------------------------------------------------------------------------
// Camera replies that name slots the rules do not hold.

TEST(LineRules, HostileCursorsNeverLeaveTheArrays)
{
    struct Case
    {
        const char* name;
        bool pair;
        std::string reply;
        std::string log; //< A line that must be logged.
    };
    // Each reply points a region or schedule cursor outside the rule's arrays. The logged line
    // shows the index that was refused, or the count that was cut down, while parsing still
    // returns 0.
    const Case cases[] = {
        {"line cursor past the eight lines", false,
            "regionCount=8\nregionBegin=9\nlineCrossStartX=5\n",
            "lineCrossingSettingsBuilder::parseGetReqCommand fail regionId:8 count:8"},
        {"line cursor below the first line", false,
            "regionCount=1\nregionBegin=0\nlineCrossStartX=5\n",
            "lineCrossingSettingsBuilder::parseGetReqCommand fail regionId:-1 count:1"},
        {"line count past eight", false, "regionCount=50\nregionBegin=8\nlineCrossStartX=5\n",
            "lineCrossingSettingsBuilder::parseGetReqCommand regionCount:50 kept as:8"},
        {"line cursor past its own count", false,
            "regionCount=1\nregionBegin=2\nlineCrossStartX=5\n",
            "lineCrossingSettingsBuilder::parseGetReqCommand fail regionId:1 count:1"},
        {"pair cursor on the second region", true,
            "regionCount=1\nregionBegin=2\nlineCrossStartX2=5\n",
            "doubleLineCrossingSettingsBuilder::parseGetReqCommand fail regionId:1 count:2"},
        {"pair region count of five", true, "regionCount=5\nregionBegin=1\nlineCrossStartX2=5\n",
            "doubleLineCrossingSettingsBuilder::parseGetReqCommand regionCount:6 kept as:2"},
        {"pair cursor without a count", true, "regionBegin=1\nlineCrossStartX=5\n",
            "doubleLineCrossingSettingsBuilder::parseGetReqCommand fail regionId:0 count:0"},
        {"schedule cursor past seven", false,
            "weekDayCount=7\nnext_weekDayURL=50\nweekDay=3\nendTime=100\n",
            "lineCrossingSettingsBuilder::parseGetReqCommand fail scheduleId:49"},
        {"pair schedule cursor past seven", true,
            "weekDayCount=7\nweekDayBegin=8\nweekDay=3\nendTime=100\n",
            "doubleLineCrossingSettingsBuilder::parseGetReqCommand fail scheduleId:7"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        OpenLine line;
        OpenPair pair;
        const int result = c.pair ? pair.parseGetReqCommand(c.reply) : line.parseGetReqCommand(c.reply);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(log.contains(c.log)) << ::testing::PrintToString(log.lines());
        // What was built from the reply stays within the arrays.
        const std::string url = c.pair ? pair.buildSetReqUrl() : line.buildSetReqUrl();
        // weekDay=3 appears only in entries written through a bad cursor, so its absence shows
        // that no such write reached the built URL.
        EXPECT_EQ(url.find("weekDay=3"), std::string::npos) << url;
    }
}

//-------------------------------------------------------------------------------------------------
// Through the simulator's parameter store and back.

// showOnCamera stays with the host: the camera never hears of it, so the figures here have it off.
template<typename Rule>
void expectRoundTrip(const std::string& prefix, int figureCount, const char* paramType,
    const std::vector<std::pair<int, std::string>>& figures)
{
    CameraOptions options;
    // The simulator keeps what each set writes, so a second rule can read it back.
    options.applySetsToStore = true;
    CameraSimulator camera(options);
    camera.setParams(paramType, "");
    Rule writer;
    writer.setDeviceInfo(connectionTo(camera));
    SettingsMap values = hostValues(prefix, figureCount, figures);
    // Values other than hostValues' defaults, so the round trip proves they pass through the
    // camera.
    values[prefix + ".limitType"] = prefix + ".limitType.person";
    values[prefix + ".outputChannel"] = "[\"" + prefix + ".outputChannel2\"]";
    values[prefix + ".alarmInterval"] = "30";
    std::string error;
    ASSERT_EQ(writer.applyCurrentSetting(values, error), 0) << error;

    Rule reader;
    reader.setDeviceInfo(connectionTo(camera));
    ASSERT_EQ(reader.postGetReqCommand(error), 0) << error;
    SettingsMap written;
    SettingsMap read;
    writer.getCurrentSetting(written);
    reader.getCurrentSetting(read);
    // The whole reported map must match, looks included, which is why the figures here have
    // showOnCamera off.
    EXPECT_EQ(read, written);
    EXPECT_EQ(read[prefix + ".limitType"], prefix + ".limitType.person");
    EXPECT_EQ(reader.values().weekDayCount, 7);
    // The writer sent the whole-week schedule, so the reader finds seven days ending at 86400.
    EXPECT_EQ(reader.values().schedule[6].endTime, 86400);
}

TEST(LineRules, SingleLinesRoundTripThroughTheCamera)
{
    expectRoundTrip<lineCrossingSettingsBuilder>("LineCrossing", 8, "tripWireParam",
        {{1, lineFigure(0.25, 0.5, 0.75, 0.5, "left", false)},
            {2, lineFigure(0.5, 0.125, 0.5, 0.875, "right", false)},
            {4, lineFigure(0.125, 0.25, 0.375, 0.625, "absent", false)}});
}

TEST(LineRules, RemovedLinesStayRemovedInTheCamera)
{
    CameraOptions options;
    options.applySetsToStore = true;
    CameraSimulator camera(options);
    camera.setParams("tripWireParam", "");
    lineCrossingSettingsBuilder writer;
    writer.setDeviceInfo(connectionTo(camera));
    SettingsMap values = hostValues("LineCrossing", 8,
        {{1, lineFigure(0.25, 0.5, 0.75, 0.5, "left")}, {2, lineFigure(0.5, 0.1, 0.5, 0.9, "right")}});
    std::string error;
    ASSERT_EQ(writer.applyCurrentSetting(values, error), 0);
    // A second apply with no lines must clear the stored region keys, not leave the first apply's
    // keys in place.
    values = hostValues("LineCrossing", 8, {});
    ASSERT_EQ(writer.applyCurrentSetting(values, error), 0);

    const std::string stored = camera.params("tripWireParam");
    EXPECT_EQ(stored.find("lineCross"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("triggerDirection"), std::string::npos) << stored;
    lineCrossingSettingsBuilder reader;
    reader.setDeviceInfo(connectionTo(camera));
    ASSERT_EQ(reader.postGetReqCommand(error), 0);
    EXPECT_EQ(figureOf(reader, "LineCrossing.line1.figure"), kNoFigure);
}

TEST(LineRules, LinePairRoundTripsThroughTheCamera)
{
    expectRoundTrip<doubleLineCrossingSettingsBuilder>("DoubleLineCrossing", 2,
        "multiTripWireParam",
        {{1, lineFigure(0.25, 0.5, 0.75, 0.5, "right", false)},
            {2, lineFigure(0.5, 0.125, 0.5, 0.875, "left", false)}});
}

//-------------------------------------------------------------------------------------------------
// Notifications through the built module.

std::string crossing(const std::string& topic, const std::string& objectId)
{
    // A line notification carrying a class type and an object id but no IsInside item.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<tt:MetadataStream xmlns:tt=\"urn:kx:schema\" xmlns:wsnt=\"urn:kx:notify\" "
        "xmlns:tns1=\"urn:kx:topics\"><tt:Event><wsnt:NotificationMessage>"
        "<wsnt:Topic Dialect=\"urn:kx:dialect\">" + topic + "</wsnt:Topic>"
        "<wsnt:Message><tt:Message UtcTime=\"2026-12-13T10:00:00Z\" PropertyOperation=\"Changed\">"
        "<tt:Source><tt:SimpleItem Name=\"VideoSourceConfigurationToken\" "
        "Value=\"videosource_config_cam1\"/></tt:Source>"
        "<tt:Data><tt:SimpleItem Name=\"ClassTypes\" Value=\"Human\"/>"
        "<tt:SimpleItem Name=\"ObjectId\" Value=\"" + objectId + "\"/></tt:Data>"
        "</tt:Message></wsnt:Message></wsnt:NotificationMessage></tt:Event></tt:MetadataStream>";
}

TEST(LineRules, CrossingsBecomeEventsThroughTheBuiltModule)
{
    const auto& module = kx::test::builtModule();
    ASSERT_TRUE(module.isLoaded()) << module.errorText();
    CameraSimulator camera;
    // Both parameter stores answer, so both line rules count as supported and appear in the
    // manifest.
    for (const char* type: {"tripWireParam", "multiTripWireParam"})
        camera.setParams(type, "enableFlag=1\n");

    auto engine = module.createPlugin(0)->createEngine().value();
    ASSERT_TRUE(engine);
    const auto info = kx::host::makeDeviceInfo(
        {camera.deviceUrl(1), "Kalmero Inc", "KX-1", "admin", "admin123"});
    auto agent = engine->obtainDeviceAgent(info.get()).value();
    ASSERT_TRUE(agent);
    const std::string manifest = agent->manifest().value();
    EXPECT_NE(manifest.find("\"intelligent.lineCrossing\""), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("\"intelligent.doubleLineCrossing\""), std::string::npos) << manifest;

    const auto settings = agent->setSettings(nx::sdk::makeRefCounted<nx::sdk::StringMap>().get());
    ASSERT_TRUE(settings.isOk() && settings.value());
    const std::string model = settings.value()->model();
    EXPECT_NE(model.find("\"intelligent.LineCrossing\""), std::string::npos);
    EXPECT_NE(model.find("\"intelligent.DoubleLineCrossing\""), std::string::npos);
    // With the camera reporting no lines, the first slot shows the empty-figure text.
    EXPECT_STREQ(settings.value()->values()->value("LineCrossing.line1.figure"), kNoFigure.c_str());

    kx::host::PacketRecorder recorder;
    agent->setHandler(&recorder);
    struct Case
    {
        std::string topic;
        std::string objectId;
        std::string typeId;
        std::string caption;
        bool active;
    };
    // For the same line topic, object id "1" gives STARTED and "17" gives FINISHED; the
    // double-line topic with "true" gives STARTED.
    const Case cases[] = {
        {"tns1:RuleEngine/LineDetector/Crossed", "1", "intelligent.lineCrossing",
            "LineCrossing:STARTED", true},
        {"tns1:RuleEngine/LineDetector/Crossed", "17", "intelligent.lineCrossing",
            "LineCrossing:FINISHED", false},
        {"tns1:RuleEngine/DoubleLineDetector/Crossed", "true", "intelligent.doubleLineCrossing",
            "DoubleLineCrossing:STARTED", true},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.caption);
        // Cleared for each case, so exactly one packet is expected per notification.
        recorder.clear();
        const std::string text = crossing(c.topic, c.objectId);
        agent->pushDataPacket(nx::sdk::makeRefCounted<nx::sdk::analytics::CustomMetadataPacket>(
            "xml", std::vector<char>(text.begin(), text.end()), 42).get());
        const auto packets = recorder.packets();
        ASSERT_EQ(packets.size(), 1u);
        const std::string dump = packets[0].dump();
        EXPECT_NE(dump.find("\"" + c.typeId + "\""), std::string::npos) << dump;
        EXPECT_NE(dump.find("\"" + c.caption + "\""), std::string::npos) << dump;
        // A loose check: it only requires the word to appear somewhere in the dumped packet.
        EXPECT_NE(dump.find(c.active ? "true" : "false"), std::string::npos) << dump;
    }
    agent->setHandler(nullptr);
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
