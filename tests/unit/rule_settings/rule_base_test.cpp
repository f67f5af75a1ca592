// The shared rule base through the intrusion rule: reply reader, figure values, settings
// model, host values round trip and the notification walk.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include <nx/vms_server_plugins/analytics/rule_settings/figure_codec.h>

#include "rule_test_support.h"
#include "support/camera_connection.h"
#include "support/camera_simulator.h"
#include "support/log_capture.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

using namespace rule_settings;
using nx::kit::Json;

const PolygonRegion& region(const OpenIntrusion& rule, int index)
{
    // The static_cast assumes the intrusion rule keeps its figures as PolygonFigures, and each
    // caller passes only the index of a region that the reply or the host values filled.
    return static_cast<const PolygonFigures&>(rule.figures()).regions()[static_cast<size_t>(index)];
}

// --- Reply reader ---------------------------------------------------------------------------

TEST(RuleReplyReader, ReadsRegionsPointsAndScheduleWithCrlf)
{
    // A default rule: sensitivity starts at 1 and the figures and schedule start empty, as the
    // table test below relies on.
    OpenIntrusion rule;
    // Lines end in CRLF, "30 " carries a trailing space and unknownKey is a key the rule does not
    // have. regionBegin, next_regionURL, pointBegin, next_pointURL, weekDayBegin and
    // next_weekDayURL set 1-based cursors that decide which region, point or schedule slot the
    // following values fill.
    const std::string reply =
        "enableFlag=1\r\nalarmInterval=30 \r\nsensitivity=3\r\ntargetTypeEnable=true\r\n"
        "targetType=1\r\nalarmOut=1\r\nalarmOut2=0\r\nalarmLED=1\r\nunknownKey=5\r\n"
        "regionCount=2\r\nregionBegin=1\r\npointCount=3\r\npointBegin=1\r\n"
        "pointX=10.5\r\npointY=20\r\nnext_pointURL=2\r\npointX=30\r\npointY=40\r\n"
        "next_pointURL=3\r\npointX=50\r\npointY=60\r\npointEnd=3\r\n"
        "next_regionURL=2\r\npointCount=1\r\npointBegin=1\r\npointX=1\r\npointY=2\r\n"
        "pointEnd=1\r\nregionEnd=2\r\n"
        "weekDayCount=2\r\nweekDayBegin=1\r\nweekDay=1\r\nstartTime=0\r\nendTime=3600\r\n"
        "next_weekDayURL=2\r\nweekDay=2\r\nstartTime=60\r\nendTime=86400\r\nweekDayEnd=2\r\n";
    // 0 means at least one key of the rule was read; -1 means none was.
    ASSERT_EQ(rule.parseGetReqCommand(reply), 0);

    const RuleValues& v = rule.values();
    EXPECT_TRUE(v.enableFlag);
    // The trailing space after 30 does not stop the number from being read.
    EXPECT_EQ(v.alarmInterval, 30);
    EXPECT_EQ(v.sensitivity, 3);
    EXPECT_TRUE(v.targetTypeEnable);
    EXPECT_EQ(v.targetType, 1);
    EXPECT_TRUE(v.alarmOut);
    EXPECT_FALSE(v.alarmOut2);
    EXPECT_TRUE(v.alarmLED);
    // regionCount=2 sets the figure count. The region bodies are filled through the cursors, not
    // counted.
    EXPECT_EQ(rule.figures().count(), 2);
    EXPECT_EQ(region(rule, 0).pointCount, 3);
    // Coordinates stay in the camera's percent units as floats, so 10.5 is kept exactly.
    EXPECT_FLOAT_EQ(region(rule, 0).points[0].x, 10.5F);
    EXPECT_FLOAT_EQ(region(rule, 0).points[2].y, 60.0F);
    // The second region declares pointCount=1. The reader stores that count as given and does not
    // require a polygon's three points here.
    EXPECT_EQ(region(rule, 1).pointCount, 1);
    EXPECT_FLOAT_EQ(region(rule, 1).points[0].y, 2.0F);
    ASSERT_EQ(v.weekDayCount, 2);
    // next_weekDayURL=2 moves the cursor to 0-based slot 1, so the second weekDay, startTime and
    // endTime land in schedule[1].
    EXPECT_EQ(v.schedule[1].weekDay, 2);
    EXPECT_EQ(v.schedule[1].startTime, 60);
    // 86400, the end of a whole day, is accepted as an end time.
    EXPECT_EQ(v.schedule[1].endTime, 86400);
}

// One row of the reply table: the reply text, the expected return value and log line, and the
// region and schedule counts left afterwards.
struct ReplyCase
{
    const char* name;
    std::string reply;
    // Expected return of parseGetReqCommand: 0 once any value of the rule was read, otherwise -1.
    int result;
    const char* logLine; //< Expected line (empty: none of the reader's failure lines).
    // Expected figures().count() after the read.
    int regionCount;
    // Expected values().weekDayCount after the read.
    int weekDayCount;
};

TEST(RuleReplyReader, StopsAtCursorsAndNeverLeavesTheArrays)
{
    // Worked traces. "region beyond count": regionCount=1, then next_regionURL=2 points at index
    // 1, which is not below 1, so the reader logs regionId:1 count:1 and stops before
    // sensitivity=4. "huge counts": regionCount=1000 is held to 8 and weekDayCount=99 to 7. "point
    // cursor past the array": pointCount=99 is held to 8, and pointBegin=2147483647 gives pointId
    // 2147483646. "all end times 0": every schedule entry ends at 0, so weekDayCount ends up 0.
    const ReplyCase cases[] = {
        // No line names a key of the rule: nothing is read.
        {"empty", "", -1, "parseGetReqCommand no value of the rule, urlResponse:\"\"", 0, 0},
        {"a page", "<html>\r\n<body>regionCount=3</body>\r\n</html>\r\n", -1,
            "urlResponse:\"<html>  <body>regionCount=3</body>  </html>  \"", 0, 0},
        {"error reply", "Error,return=404", -1,
            "[instrusion_setting_builder] InstrusionSettingsBuilder::parseGetReqCommand "
            "urlResponse fail, urlResponse:Error,return=404", 0, 0},
        {"region beyond count", "regionCount=1\nregionBegin=1\npointCount=0\n"
            "next_regionURL=2\nsensitivity=4\n", 0,
            "InstrusionSettingsBuilder::parseGetReqCommand fail regionId:1 count:1", 1, 0},
        {"point beyond count", "regionCount=1\nregionBegin=1\npointCount=1\npointBegin=1\n"
            "pointX=1\nnext_pointURL=2\npointX=5\n", 0,
            "InstrusionSettingsBuilder::parseGetReqCommand fail regionId:0 pointId:1 count:1", 1, 0},
        {"schedule beyond count", "weekDayCount=1\nweekDayBegin=1\nendTime=5\n"
            "next_weekDayURL=2\nweekDay=3\n", 0,
            "InstrusionSettingsBuilder::parseGetReqCommand fail scheduleId:1 count:1", 0, 1},
        {"all end times 0", "weekDayCount=2\nweekDayBegin=1\nweekDay=1\nendTime=0\n"
            "next_weekDayURL=2\nweekDay=2\nendTime=0\n", 0, "", 0, 0},
        {"region cursor past the array", "regionCount=8\nregionBegin=99\npointCount=2\n", 0,
            "fail regionId:98 count:8", 8, 0},
        {"region cursor below 1", "regionCount=2\nregionBegin=0\n", 0,
            "fail regionId:-1 count:2", 2, 0},
        {"huge counts are clamped", "regionCount=1000\nweekDayCount=99\nweekDayBegin=1\n"
            "endTime=5\n", 0, "", 8, 7},
        {"negative counts", "regionCount=-4\nweekDayCount=-1\n", 0, "", 0, 0},
        {"point cursor past the array", "regionCount=1\nregionBegin=1\npointCount=99\n"
            "pointBegin=2147483647\npointX=1\n", 0, "pointId:2147483646 count:8", 1, 0},
        {"schedule cursor past the array", "weekDayCount=7\nweekDayBegin=8\nendTime=5\n", 0,
            "fail scheduleId:7 count:7", 0, 0},
        {"unreadable numbers are skipped", "regionCount=abc\nsensitivity=\nweekDayCount=x\n"
            "alarmInterval=5\n", 0, "", 0, 0},
        // A key with nothing after its "=", or a word its reader takes no number from, has no
        // value: one value among them makes it a read.
        {"keys without values", "enableFlag=\nregionCount= \r\nregionBegin=\npointX=\nweekDayCount\n",
            -1, "urlResponse:\"enableFlag= regionCount=   regionBegin= pointX= weekDayCount \"", 0, 0},
        {"keys with one value", "enableFlag=\nregionCount=2\nregionBegin=\nweekDayCount=\n", 0, "", 2, 0},
        {"placeholder words", "enableFlag=(null)\nregionCount=null\nregionBegin=-\npointX=N/A\n"
            "weekDayCount=undefined\nweekDayBegin=abc\nsensitivity=x1\n", -1,
            "urlResponse:\"enableFlag=(null) regionCount=null regionBegin=- pointX=N/A week...\"", 0, 0},
        {"true and false are a flag's words only", "regionCount=true\nweekDayCount=false\n", -1,
            "urlResponse:\"regionCount=true weekDayCount=false \"", 0, 0},
        {"false is a flag's value", "enableFlag=false\nregionCount=(null)\n", 0, "", 0, 0},
        {"placeholders with one value", "enableFlag=(null)\nregionCount=2\nregionBegin=(null)\n"
            "weekDayCount=(null)\n", 0, "", 2, 0},
    };
    for (const auto& c: cases)
    {
        // SCOPED_TRACE tags every failed expectation in this iteration with the case name.
        SCOPED_TRACE(c.name);
        OpenIntrusion rule;
        // LogCapture collects the log lines written while it is in scope, so each case sees only
        // its own lines.
        LogCapture log;
        EXPECT_EQ(rule.parseGetReqCommand(c.reply), c.result);
        // An empty logLine means no line containing "fail" may appear at all. A non-empty one must
        // appear exactly once.
        if (*c.logLine)
        {
            EXPECT_EQ(log.count(c.logLine), 1u);
        }
        else
        {
            EXPECT_EQ(log.count("fail"), 0u);
        }
        // The counts come from the clamped regionCount and weekDayCount, even when a cursor
        // stopped the read early.
        EXPECT_EQ(rule.figures().count(), c.regionCount);
        EXPECT_EQ(rule.values().weekDayCount, c.weekDayCount);
        EXPECT_EQ(rule.values().sensitivity, 1); //< Never reached past a stop.
        // Whatever was read, the set request stays within the arrays.
        EXPECT_FALSE(rule.buildSetReqUrl().empty());
    }
}

// A camera whose application is not up yet answers with nothing or with its web server's page:
// that says nothing of the rule. The rule keeps every value it read (figures and schedule
// included) and its place, and one that holds none reads again at the next settings call.
TEST(RuleReplyReader, AReplyWithNoneOfItsKeysIsAFailedRead)
{
    // A complete reply: one triangle in percent coordinates and one schedule day from 28800 to
    // 64800 seconds. It is served between the failing replies to show that the values read are
    // kept.
    const std::string held = "enableFlag=1\nsensitivity=3\nregionCount=1\nregionBegin=1\n"
        "pointCount=3\npointBegin=1\npointX=10\npointY=10\nnext_pointURL=2\npointX=90\npointY=10\n"
        "next_pointURL=3\npointX=50\npointY=90\npointEnd=3\nregionEnd=1\nweekDayCount=1\n"
        "weekDayBegin=1\nweekDay=2\nstartTime=28800\nendTime=64800\nweekDayEnd=1\n";
    // quoted is the reply as the error text shows it. Each CR or LF becomes a space, and past 64
    // characters the text is cut and ends with "...". For example, "\r\n\r\n" becomes four spaces.
    struct Case { const char* name; std::string reply; std::string quoted; };
    const Case cases[] = {
        {"empty body", "", "\"\""},
        {"starting page", "<!DOCTYPE html>\n<html><head><title>Camera</title></head>\n"
            "<body>System is starting, please wait</body></html>\n",
            "\"<!DOCTYPE html> <html><head><title>Camera</title></head> <body>S...\""},
        {"blank lines", "\r\n\r\n", "\"    \""},
        // Its keys as the camera prints them before its configuration is loaded.
        {"keys without values", "enableFlag=\nalarmInterval= \nsensitivity=\nregionCount=\n"
            "regionBegin=\nweekDayCount=\nweekDayBegin=\nweekDay=\n",
            "\"enableFlag= alarmInterval=  sensitivity= regionCount= regionBegi...\""},
        {"keys with placeholders", "enableFlag=(null)\nalarmInterval=(null)\nsensitivity=(null)\n"
            "regionCount=(null)\nregionBegin=(null)\nweekDayCount=(null)\nweekDayBegin=(null)\n"
            "weekDay=(null)\n",
            "\"enableFlag=(null) alarmInterval=(null) sensitivity=(null) region...\""},
    };
    // The error string starts with the caller's "x;": postGetReqCommand appends its message after
    // whatever the string already holds.
    const std::string failure = "x;GetPerimeterParam:the camera's reply holds none of Intrusion's values: ";
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.name);
        CameraSimulator camera;
        // The read request the rule sends for this rule's parameters. Counting it shows whether a
        // later call goes back to the camera.
        const std::string read = "/cgi-bin/param.cgi?action=get&type=perimeterParam&cameraID=1";
        // The simulator answers that read with the given body.
        camera.setParams("perimeterParam", c.reply);
        OpenIntrusion rule;
        rule.setDeviceInfo(connectionTo(camera));
        // The set URL is taken before the read, so a failed read can be shown to change nothing
        // that a write would send.
        const std::string starting = rule.buildSetReqUrl();
        std::string error = "x;";
        EXPECT_EQ(rule.postGetReqCommand(error), -1);
        EXPECT_EQ(error, failure + c.quoted);
        EXPECT_EQ(rule.buildSetReqUrl(), starting);
        // Reads sent so far. The next call must add at least one.
        const std::size_t reads = camera.countRequests(read);
        error.clear();
        // While the rule holds no values from the camera, readCameraValuesIfMissing reads again,
        // and it fails again on the same reply.
        EXPECT_EQ(rule.readCameraValuesIfMissing(error), -1);
        EXPECT_GT(camera.countRequests(read), reads) << "it reads again";

        camera.setParams("perimeterParam", held);
        // The complete reply gives the rule the camera's values, so the call now returns 0.
        ASSERT_EQ(rule.readCameraValuesIfMissing(error), 0);
        const std::string written = rule.buildSetReqUrl();
        // The schedule read from the camera is written back in the set request.
        EXPECT_NE(written.find("&weekDayCount=1&weekDayBegin=1&weekDay=2&startTime=28800&endTime=64800"),
            std::string::npos) << written;

        // The failing reply comes back after a good read: the rule must keep what it already
        // holds.
        camera.setParams("perimeterParam", c.reply);
        error = "x;";
        EXPECT_EQ(rule.postGetReqCommand(error), -1);
        EXPECT_EQ(error, failure + c.quoted);
        // A reply without the rule's keys does not mark the rule unsupported. Only a refused
        // request does that, as the host-only test shows with a 404.
        EXPECT_TRUE(rule.isRuleSupported());
        // The set request still carries the values from the good read.
        EXPECT_EQ(rule.buildSetReqUrl(), written);
        error.clear();
        // Now that values are held, the call returns 0 even though the camera would again send the
        // failing reply.
        EXPECT_EQ(rule.readCameraValuesIfMissing(error), 0) << "it holds the camera's values";
    }
}

TEST(RuleReplyReader, ClampsCoordinatesToPercentAndSkipsNonNumbers)
{
    OpenIntrusion rule;
    // Traced: inf and nan leave points[0] at 0. 1e40 cannot be held in a float and is skipped, and
    // -3 is clamped to 0. 100 and 0.5 are kept. 100.5 is clamped to 100 and -0.01 to 0.
    ASSERT_EQ(rule.parseGetReqCommand("regionCount=1\nregionBegin=1\npointCount=4\n"
        "pointBegin=1\npointX=inf\npointY=nan\nnext_pointURL=2\npointX=1e40\npointY=-3\n"
        "next_pointURL=3\npointX=100\npointY=0.5\nnext_pointURL=4\npointX=100.5\n"
        "pointY=-0.01\n"), 0);
    // Points the reply skips keep the region's initial 0.
    const auto& r = region(rule, 0);
    EXPECT_EQ(r.points[0].x, 0.0F);
    EXPECT_EQ(r.points[0].y, 0.0F);
    EXPECT_EQ(r.points[1].x, 0.0F); //< Not a float at all: skipped.
    EXPECT_EQ(r.points[1].y, 0.0F);
    EXPECT_EQ(r.points[2].x, 100.0F);
    EXPECT_EQ(r.points[2].y, 0.5F);
    // A little outside the picture: at the edge, never a stale value for the next write.
    EXPECT_EQ(r.points[3].x, 100.0F);
    EXPECT_EQ(r.points[3].y, 0.0F);
}

TEST(RuleReplyReader, AbilityReplySetsLimits)
{
    OpenIntrusion rule;
    // alarmOutCount sets the number of output channels and maxRegionNum the number of figures the
    // settings model offers.
    EXPECT_EQ(rule.parseGetAbilityReqCommand("alarmOutCount=1\r\nmaxRegionNum=4\r\n"), 0);
    EXPECT_EQ(rule.values().alarmOutCount, 1);
    EXPECT_EQ(rule.values().maxRegionNum, 4);

    // What the arrays hold, whatever the camera says (the model's Repeater count included).
    struct Case { const char* reply; int outputs; int regions; };
    // The rule is shared by every row, so a key missing from a reply keeps the last clamped value.
    // In the third row, outputs stay 0 from the second row while 12 regions are held to 8. In the
    // first row, 3 outputs become 2 and 2147483647 regions become 8.
    for (const Case c: {Case{"alarmOutCount=3\nmaxRegionNum=2147483647\n", 2, 8},
        Case{"alarmOutCount=-1\nmaxRegionNum=-5\n", 0, 0}, Case{"maxRegionNum=12\n", 0, 8}})
    {
        SCOPED_TRACE(c.reply);
        LogCapture log;
        EXPECT_EQ(rule.parseGetAbilityReqCommand(c.reply), 0);
        EXPECT_EQ(rule.values().alarmOutCount, c.outputs);
        EXPECT_EQ(rule.values().maxRegionNum, c.regions);
        // Each ability reply that is read logs at least one line of its own.
        EXPECT_GE(log.count("InstrusionSettingsBuilder::parseGetAbilityReqCommand"), 1u);
        // The Repeater count in the settings section follows the clamped maxRegionNum, and is 0
        // when the camera sends a negative number.
        EXPECT_NE(rule.getSettingSection().find("\"count\": " + std::to_string(c.regions)),
            std::string::npos);
    }
    LogCapture log;
    // An "Error," reply is refused with -1 and logged once with the reply text.
    EXPECT_EQ(rule.parseGetAbilityReqCommand("Error,return=500"), -1);
    EXPECT_EQ(log.count("InstrusionSettingsBuilder::parseGetAbilityReqCommand urlResponse fail, "
        "urlResponse:Error,return=500"), 1u);
}

// --- Figure values --------------------------------------------------------------------------

TEST(RuleFigureValue, WritesFloatPointsWidened)
{
    // The region's points are in percent. The host gets them as fractions from 0 to 1.
    PolygonRegion r;
    r.pointCount = 3;
    r.points[0] = {10.0F, 25.0F};
    r.points[1] = {75.0F, 10.0F};
    r.points[2] = {50.0F, 80.0F};
    r.showOnCamera = true;
    std::string out;
    // Figure index 2 gives the label "Intrusion#2#". Each percent value is divided in float and
    // then widened to double, so 10 becomes 0.10000000149011612, while 25 gives exactly 0.25. With
    // no colour of its own the region takes the rule's colour "#e040fb".
    EXPECT_EQ(buildFigureSetting(2, out, r, "Intrusion", "#e040fb"), 0);
    EXPECT_EQ(out,
        "{\"figure\": {\"color\": \"#e040fb\", \"points\": [[0.10000000149011612, 0.25], "
        "[0.75, 0.10000000149011612], [0.5, 0.80000001192092896]]}, \"label\": \"Intrusion#2#\", "
        "\"showOnCamera\": true}");

    // A colour that starts with '#' is the region's own and replaces the rule's colour.
    r.color = "#00ff00";
    buildFigureSetting(1, out, r, "Intrusion", "#e040fb");
    EXPECT_NE(out.find("\"color\": \"#00ff00\""), std::string::npos);
    r.color = "red"; //< No '#': the rule's colour.
    buildFigureSetting(1, out, r, "Intrusion", "#e040fb");
    EXPECT_NE(out.find("\"color\": \"#e040fb\""), std::string::npos);

    // The text the host gets for a slot with no figure.
    const std::string empty = "{\"figure\": null, \"label\": \"\", \"showOnCamera\": false}";
    // A negative index gives the empty figure whatever the region holds.
    buildFigureSetting(-1, out, r, "Intrusion", "#e040fb");
    EXPECT_EQ(out, empty);
    // A region with no points is also written as the empty figure.
    r.pointCount = 0;
    buildFigureSetting(1, out, r, "Intrusion", "#e040fb");
    EXPECT_EQ(out, empty);
    r.pointCount = 1;
    r.points[0].x = 1e30F; //< Never reaches the host.
    buildFigureSetting(1, out, r, "Intrusion", "#e040fb");
    EXPECT_EQ(out, empty);
}

// One row of the figure-reading table. Every row starts from the same region, described in the
// comment on pointCount.
struct FigureCase
{
    const char* name;
    std::string text;
    // Expected return of parseFigureSetting: the point count taken, 0 when the figure is null,
    // refused or not an object, and -1 for text that is not JSON.
    int result;
    int pointCount; //< After the call (region starts with 2 points, shown, colour "#111111").
    bool showOnCamera;
    const char* color;
    // When true, error must equal the message nx::kit::Json gives for the same text. Otherwise
    // error must be left as it was.
    bool errorSet;
};

// Builds a JSON array of count pairs, each holding value twice. The default 0.5 keeps every point
// inside 0..1.
std::string points(int count, double value = 0.5)
{
    std::string result;
    for (int i = 0; i < count; ++i)
    {
        Json pair(Json::array{Json(value), Json(value)});
        // A separator goes before every pair but the first.
        result += (i ? ", " : "") + pair.dump();
    }
    return "[" + result + "]";
}

TEST(RuleFigureValue, ReadsFigureValues)
{
    // "null figure" clears the points but leaves showOnCamera and the colour untouched. "nine
    // points" exceeds the eight-point limit, so the region is left as it was. A figure that is
    // taken and has no colour or showOnCamera key leaves colour "" and showOnCamera false. "not an
    // object" clears the points and showOnCamera but keeps the colour. 1e999 written in a string
    // does not count as a number.
    const FigureCase cases[] = {
        {"three points", "{\"figure\": {\"color\": \"#abcdef\", \"points\": " + points(3)
            + "}, \"showOnCamera\": false}", 3, 3, false, "#abcdef", false},
        {"null figure keeps points", "{\"figure\": null, \"label\": \"\", \"showOnCamera\": true}",
            0, 0, true, "#111111", false},
        {"nine points refused", "{\"figure\": {\"points\": " + points(9)
            + "}, \"showOnCamera\": false}", 0, 2, true, "#111111", false},
        // A finite coordinate outside 0..1 is taken at the edge, not refused with its figure.
        {"out of range clamped", "{\"figure\": {\"points\": " + points(3, 1.5) + "}}",
            3, 3, false, "", false},
        {"negative clamped", "{\"figure\": {\"points\": " + points(3, -0.1) + "}}",
            3, 3, false, "", false},
        {"huge clamped", "{\"figure\": {\"points\": [[1e300, 0], [0, 0], [0, 0]]}}",
            3, 3, false, "", false},
        {"colour name kept", "{\"figure\": {\"color\": \"red\", \"points\": " + points(4) + "}}",
            4, 4, false, "red", false},
        // JSON but for numbers too large for a double: the figure is refused. Digits and escapes
        // in strings are not numbers.
        {"too large refused", R"({"label": "9\\", "figure": {"color": "#1e999\"", "points": )"
            R"([[1e999, 0], [0.5, -1e400], [1E+999, 0.5]]}, "showOnCamera": false})",
            0, 2, true, "#111111", false},
        {"too large in broken text", R"({"figure": {"points": [[1e999, 0]]})", -1, 2, true,
            "#111111", true},
        {"not an object", "[1, 2]", 0, 0, false, "#111111", false},
        {"empty text", "", -1, 2, true, "#111111", true},
        {"broken text", "{", -1, 2, true, "#111111", true},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        PolygonRegion r;
        r.pointCount = 2;
        r.points[0] = {7.0F, 8.0F};
        r.showOnCamera = true;
        r.color = "#111111";
        // "previous" shows whether the call wrote an error or left the string alone.
        std::string error = "previous";
        EXPECT_EQ(parseFigureSetting(c.text, r, error), c.result);
        EXPECT_EQ(r.pointCount, c.pointCount);
        EXPECT_EQ(r.showOnCamera, c.showOnCamera);
        EXPECT_EQ(r.color, c.color);
        if (c.errorSet)
        {
            std::string readerError;
            // The reader's own message for the same text is what parseFigureSetting must pass on.
            Json::parse(c.text, readerError);
            EXPECT_EQ(error, readerError);
        }
        else
        {
            EXPECT_EQ(error, "previous");
        }
    }
    PolygonRegion r;
    std::string error;
    // A single point is taken here: the three-point minimum belongs to the host's editor, not to
    // this reader.
    ASSERT_EQ(parseFigureSetting("{\"figure\": {\"points\": [[0.1, 0.25]]}}", r, error), 1);
    // The fraction is narrowed to float before it is scaled, so the expected value is computed the
    // same way, 0.1F * 100.0F, and not written as 10.
    EXPECT_EQ(r.points[0].x, 0.1F * 100.0F);
    EXPECT_EQ(r.points[0].y, 25.0F);

    // The host editor's rounding: kept at the edge.
    ASSERT_EQ(parseFigureSetting("{\"figure\": {\"points\": [[1.0000001, -0.0000001], "
        "[1e300, 0.5], [0.5, -1e300]]}}", r, error), 3);
    EXPECT_EQ(r.points[0].x, 100.0F);
    EXPECT_EQ(r.points[0].y, 0.0F);
    EXPECT_EQ(r.points[1].x, 100.0F);
    EXPECT_EQ(r.points[2].y, 0.0F);

    // Only a coordinate that is not finite refuses its figure.
    float percent = 7.0F;
    bool clamped = false;
    // Infinity and NaN return false, write nothing and do not set clamped.
    EXPECT_FALSE(fractionToPercent(Json(std::numeric_limits<double>::infinity()), percent, clamped));
    EXPECT_FALSE(fractionToPercent(Json(std::nan("")), percent, clamped));
    EXPECT_EQ(percent, 7.0F);
    EXPECT_FALSE(clamped);
    // 0.5 becomes 50 percent and clamped stays false.
    EXPECT_TRUE(fractionToPercent(Json(0.5), percent, clamped));
    EXPECT_EQ(percent, 50.0F);
    EXPECT_FALSE(clamped);
    // Just above 1: taken as 100 with clamped set, which is what lets the caller log the clamp.
    EXPECT_TRUE(fractionToPercent(Json(1.0000001), percent, clamped));
    EXPECT_EQ(percent, 100.0F);
    EXPECT_TRUE(clamped);
}

TEST(RuleFigureValue, ClampedHostFigureIsTakenAndLogged)
{
    OpenIntrusion rule;
    // Only polygon1 holds a figure. Its second point's x is 1.0000001, just outside 0..1.
    SettingsMap values{{"Intrusion.polygon1.figure", "{\"figure\": {\"points\": "
        "[[0.1, 0.1], [1.0000001, 0.1], [0.5, 0.8]]}}"}};
    // Slots 2 to 8 are given explicitly, because a missing slot stops applyCurrentSetting, as
    // MissingFigureStopsBeforeAnyRequest shows.
    for (int n = 2; n <= 8; ++n)
        values["Intrusion.polygon" + std::to_string(n) + ".figure"] = "{\"figure\": null}";
    LogCapture log;
    std::string error;
    rule.applyCurrentSetting(values, error); //< No camera: the write fails, the figure stays.
    EXPECT_EQ(rule.figures().count(), 1);
    // The clamped coordinate is stored as 100 percent.
    EXPECT_EQ(region(rule, 0).points[1].x, 100.0F);
    // A single log line for the figure, even though only one coordinate was out of range.
    EXPECT_EQ(log.count("[instrusion_setting_builder] InstrusionSettingsBuilder::parseFigureSetting "
        "coordinate outside 0..1 taken as the nearest edge"), 1u);
}

// --- Settings model -------------------------------------------------------------------------

Json parseJoined(const std::string& texts)
{
    // The rule's texts end in a trailing comma so they can be joined into a host list. The last
    // comma is removed and the rest is wrapped in brackets. The text must contain at least one
    // comma.
    std::string text = texts;
    text.erase(text.rfind(','), 1);
    std::string error;
    const Json value = Json::parse("[" + text + "]", error);
    // Any parse error fails the test and prints the joined text.
    EXPECT_EQ(error, "") << text;
    return value;
}

// A depth-first search for an element with the given "name". It walks arrays, an element's "items"
// and a Repeater's "template". The pointer it returns points into node and is valid only while
// node lives.
const Json* findByName(const Json& node, const std::string& name)
{
    // A missing key reads as an empty string, so elements without a name never match a non-empty
    // name.
    if (node["name"].string_value() == name)
        return &node;
    for (const auto& child: node.is_array() ? node.array_items() : node["items"].array_items())
    {
        if (const Json* found = findByName(child, name))
            return found;
    }
    // The Repeater's figure element sits under "template", not "items".
    if (const Json& t = node["template"]; t.is_object())
        return findByName(t, name);
    return nullptr;
}

TEST(RuleSettingsModel, TextsParseAsJson)
{
    struct Case { const char* ability; int channels; int count; };
    // With no ability reply there are 2 output channels and 8 figures. alarmOutCount=1 leaves one
    // channel, and maxRegionNum=4 gives four figures.
    for (const Case c: {Case{"", 2, 8}, Case{"alarmOutCount=1\nmaxRegionNum=4\n", 1, 4},
        Case{"alarmOutCount=2\nmaxRegionNum=4\n", 2, 4}})
    {
        SCOPED_TRACE(c.ability);
        OpenIntrusion rule;
        rule.parseGetAbilityReqCommand(c.ability);

        // The report checkbox that controls whether this rule's events reach the host.
        const Json report = parseJoined(rule.getReportEventTypeItem());
        EXPECT_EQ(report[0], Json(Json::object{{"type", "CheckBox"}, {"caption", "Instrusion"},
            {"name", "event.intrusion.enable"}, {"defaultValue", true}}));

        const std::string entry = rule.getEventTypeId();
        // The entry comes with its own indentation and a trailing ",\n" so it can be pasted into a
        // list.
        EXPECT_EQ(entry, "                { \"eventTypeId\": \"intelligent.intrusion\" },\n");

        const std::string sectionText = rule.getSettingSection();
        // Like the other texts, the section ends in ",\n" so sections can be joined.
        EXPECT_EQ(sectionText.substr(sectionText.size() - 2), ",\n");
        const Json section = parseJoined(sectionText)[0];
        EXPECT_EQ(section["type"].string_value(), "Section");
        EXPECT_EQ(section["name"].string_value(), "intelligent.Intrusion");
        const Json& group = section["items"][0];
        EXPECT_EQ(group["caption"].string_value(), "Instrusion");
        const Json& repeater = group["items"][0];
        EXPECT_EQ(repeater["count"], Json(c.count));
        // filledCheckItems names the template's own figure with the "#" placeholder, which the
        // Repeater replaces with each slot number.
        EXPECT_EQ(repeater["template"]["filledCheckItems"][0].string_value(),
            "Intrusion.polygon#.figure");
        EXPECT_EQ(group["items"][1]["caption"].string_value(), "Config");
        EXPECT_EQ(group["items"][2]["caption"].string_value(), "Action");
        const Json* outputs = findByName(section, "Intrusion.outputChannel");
        ASSERT_TRUE(outputs);
        // The number of channels offered equals the clamped alarmOutCount.
        EXPECT_EQ((*outputs)["range"].array_items().size(), static_cast<size_t>(c.channels));
        EXPECT_EQ((*outputs)["itemCaptions"]["Intrusion.outputChannel1"].string_value(), "1");
        const Json* limit = findByName(section, "Intrusion.limitType");
        ASSERT_TRUE(limit);
        EXPECT_EQ((*limit)["defaultValue"].string_value(), "Intrusion.limitType.close");
        EXPECT_EQ((*limit)["itemCaptions"]["Intrusion.limitType.personcar"].string_value(),
            "Person Or Car");
        const Json* sensitivity = findByName(section, "Intrusion.sensitivity");
        ASSERT_TRUE(sensitivity);
        EXPECT_EQ((*sensitivity)["maxValue"], Json(5));
        for (const char* name: {"Intrusion.enable", "Intrusion.alarmInterval",
            "Intrusion.audibleAlarm", "Intrusion.flashlightAlarm", "Intrusion.alarmRecord",
            "Intrusion.SMTP", "Intrusion.FTPLoad", "Intrusion.polygon#.figure"})
        {
            EXPECT_TRUE(findByName(section, name)) << name;
        }
    }
}

// The whole Section of the intrusion rule, element by element, as the host reads it.
std::string expectedIntrusionSection(int count, bool dual)
{
    // Two output channels when dual is true, otherwise one.
    const std::string outputs = dual
        ? R"json("range": ["Intrusion.outputChannel1", "Intrusion.outputChannel2"],
           "itemCaptions": {"Intrusion.outputChannel1": "1", "Intrusion.outputChannel2": "2"})json"
        : R"json("range": ["Intrusion.outputChannel1"],
           "itemCaptions": {"Intrusion.outputChannel1": "1"})json";
    // The complete expected tree. It is compared as parsed JSON, so spacing and line breaks in
    // this literal do not matter.
    return R"json({"type": "Section", "name": "intelligent.Intrusion", "caption": "Instrusion",
        "items": [{"type": "GroupBox", "caption": "Instrusion", "items": [
            {"type": "Repeater", "count": )json" + std::to_string(count) + R"json(, "template": {
                "type": "GroupBox", "caption": "Polygon #",
                "filledCheckItems": ["Intrusion.polygon#.figure"],
                "items": [{"type": "PolygonFigure", "name": "Intrusion.polygon#.figure",
                    "minPoints": 3, "maxPoints": 8}]}},
            {"type": "GroupBox", "caption": "Config", "items": [
                {"type": "CheckBox", "caption": "Enable", "name": "Intrusion.enable",
                    "defaultValue": false},
                {"type": "SpinBox", "caption": "Alarm Interval(1-1800S)",
                    "name": "Intrusion.alarmInterval", "defaultValue": 1, "minValue": 1,
                    "maxValue": 1800},
                {"type": "SpinBox", "caption": "Sensitivity", "name": "Intrusion.sensitivity",
                    "defaultValue": 1, "minValue": 1, "maxValue": 5},
                {"type": "ComboBox", "caption": "LimitType", "name": "Intrusion.limitType",
                    "defaultValue": "Intrusion.limitType.close",
                    "range": ["Intrusion.limitType.close", "Intrusion.limitType.personcar",
                        "Intrusion.limitType.person", "Intrusion.limitType.car"],
                    "itemCaptions": {"Intrusion.limitType.close": "Close",
                        "Intrusion.limitType.personcar": "Person Or Car",
                        "Intrusion.limitType.person": "Person", "Intrusion.limitType.car": "Car"}}
            ]},
            {"type": "GroupBox", "caption": "Action", "items": [
                {"type": "CheckBoxGroup", "caption": "Output Channel",
                    "name": "Intrusion.outputChannel", "defaultValue": [], )json" + outputs + R"json(},
                {"type": "CheckBox", "caption": "Audible Alarm", "name": "Intrusion.audibleAlarm",
                    "defaultValue": false},
                {"type": "CheckBox", "caption": "Flashlight Alarm",
                    "name": "Intrusion.flashlightAlarm", "defaultValue": false},
                {"type": "CheckBox", "caption": "Alarm Record", "name": "Intrusion.alarmRecord",
                    "defaultValue": false},
                {"type": "CheckBox", "caption": "SMTP", "name": "Intrusion.SMTP",
                    "defaultValue": false},
                {"type": "CheckBox", "caption": "FTP Upload", "name": "Intrusion.FTPLoad",
                    "defaultValue": false}
            ]}
        ]}]})json";
}

TEST(RuleSettingsModel, IntrusionSectionElementByElement)
{
    struct Case { const char* ability; int count; bool dual; };
    // alarmOutCount=0 still lists one channel, and only a count of 2 or more lists two.
    // maxRegionNum=1 gives one figure slot, and no maxRegionNum keeps 8.
    for (const Case c: {Case{"", 8, true}, Case{"alarmOutCount=1\nmaxRegionNum=4\n", 4, false},
        Case{"alarmOutCount=0\n", 8, false}, Case{"alarmOutCount=3\nmaxRegionNum=1\n", 1, true}})
    {
        SCOPED_TRACE(c.ability);
        OpenIntrusion rule;
        rule.parseGetAbilityReqCommand(c.ability);
        std::string error;
        const Json expected = Json::parse(expectedIntrusionSection(c.count, c.dual), error);
        ASSERT_EQ(error, "");
        const Json section = parseJoined(rule.getSettingSection())[0];
        // The whole tree is compared at once. Both dumps are printed so a difference can be found.
        EXPECT_EQ(section, expected) << section.dump() << "\n" << expected.dump();
    }
}

// --- Host values ----------------------------------------------------------------------------

TEST(RuleHostValues, ReportsWhatTheCameraSaid)
{
    OpenIntrusion rule;
    // targetTypeEnable=1 with targetType=1 and only alarmOut2 set.
    rule.parseGetReqCommand("enableFlag=1\nsensitivity=3\ntargetTypeEnable=1\ntargetType=1\n"
        "alarmOut2=1\n");
    SettingsMap values;
    // The answer is built from what was read, with no camera connected.
    EXPECT_EQ(rule.getCurrentSetting(values), 0);
    EXPECT_EQ(values["Intrusion.enable"], "true");
    EXPECT_EQ(values["Intrusion.sensitivity"], "3");
    // targetType 1 with the limit enabled is reported as person.
    EXPECT_EQ(values["Intrusion.limitType"], "Intrusion.limitType.person");
    // Only the second output is set, so the list holds only outputChannel2.
    EXPECT_EQ(values["Intrusion.outputChannel"], "[\"Intrusion.outputChannel2\"]");
    // The report switch is on by default.
    EXPECT_EQ(values["event.intrusion.enable"], "true");
    // Slot 8 has no region from the reply, so it gets the empty figure text.
    EXPECT_EQ(values["Intrusion.polygon8.figure"],
        "{\"figure\": null, \"label\": \"\", \"showOnCamera\": false}");
}

TEST(RuleHostValues, LimitTypeAndOutputChannelTables)
{
    struct Case { const char* limit; bool enable; int type; const char* back; };
    // close clears targetTypeEnable but leaves targetType at the 2 from the reply. personcar,
    // person and car set 0, 1 and 2. An unknown value changes neither field, so it reads back as
    // car.
    const Case cases[] = {
        {"Intrusion.limitType.close", false, 2, "Intrusion.limitType.close"},
        {"Intrusion.limitType.personcar", true, 0, "Intrusion.limitType.personcar"},
        {"Intrusion.limitType.person", true, 1, "Intrusion.limitType.person"},
        {"Intrusion.limitType.car", true, 2, "Intrusion.limitType.car"},
        {"bogus", true, 2, "Intrusion.limitType.car"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.limit);
        OpenIntrusion rule;
        rule.parseGetReqCommand("targetTypeEnable=1\ntargetType=2\n");
        SettingsMap values{{"Intrusion.limitType", c.limit},
            {"Intrusion.outputChannel", "[\"Intrusion.outputChannel2\"]"}};
        std::string error;
        // The values are changed in memory before the write, so they can be checked even though
        // the write fails.
        rule.applyCurrentSetting(values, error); //< No camera: the write fails.
        EXPECT_EQ(rule.values().targetTypeEnable, c.enable);
        EXPECT_EQ(rule.values().targetType, c.type);
        EXPECT_EQ(rule.getLimitTypeSetting(), c.back);
        // The output value is applied with the limit type: only channel 2 ends up set.
        EXPECT_FALSE(rule.values().alarmOut);
        EXPECT_TRUE(rule.values().alarmOut2);
    }

    struct OutputCase { const char* value; bool out1; bool out2; const char* back; };
    // An empty string counts as no channels. Names in any order are reported in the fixed order 1,
    // 2 with no space after the comma. Names belonging to another rule are ignored.
    const OutputCase outputs[] = {
        {"[]", false, false, "[]"},
        {"", false, false, "[]"},
        {"[\"Intrusion.outputChannel1\"]", true, false, "[\"Intrusion.outputChannel1\"]"},
        {"[\"Intrusion.outputChannel2\", \"Intrusion.outputChannel1\"]", true, true,
            "[\"Intrusion.outputChannel1\",\"Intrusion.outputChannel2\"]"},
        {"[\"Other.outputChannel1\"]", false, false, "[]"},
    };
    for (const auto& c: outputs)
    {
        SCOPED_TRACE(c.value);
        OpenIntrusion rule;
        rule.parseGetReqCommand("alarmOut=1\nalarmOut2=1\n"); //< The host's value clears both first.
        SettingsMap values{{"Intrusion.outputChannel", c.value}};
        std::string error;
        rule.applyCurrentSetting(values, error);
        EXPECT_EQ(rule.values().alarmOut, c.out1);
        EXPECT_EQ(rule.values().alarmOut2, c.out2);
        // The value read back comes from the two flags, not from the text the host sent.
        EXPECT_EQ(rule.getOutputChannelSetting(), c.back);
    }
}

TEST(RuleHostValues, ApplyThenReportRoundTrip)
{
    OpenIntrusion rule;
    // A connection to a port that refuses, so the write fails without a reply and the applied
    // values stay in memory.
    DeviceConnectionInfo nowhere;
    nowhere.host = "127.0.0.1";
    nowhere.port = CameraSimulator::refusedPort();
    rule.setDeviceInfo(nowhere);
    const std::string figure1 = "{\"figure\": {\"color\": \"#00ff00\", \"points\": "
        "[[0.25, 0.5], [0.75, 0.5], [0.5, 0.75]]}, \"label\": \"Intrusion#1#\", "
        "\"showOnCamera\": true}";
    // The booleans "true" and "1" read as set and "True" as cleared. polygon1 has nine points and
    // is skipped, so polygon2's figure becomes the first region.
    SettingsMap values{
        {"event.intrusion.enable", "false"},
        {"Intrusion.enable", "true"},
        {"Intrusion.alarmInterval", "30"},
        {"Intrusion.sensitivity", "4"},
        {"Intrusion.limitType", "Intrusion.limitType.person"},
        {"Intrusion.outputChannel", "[\"Intrusion.outputChannel1\",\"Intrusion.outputChannel2\"]"},
        {"Intrusion.audibleAlarm", "true"},
        {"Intrusion.flashlightAlarm", "1"},
        {"Intrusion.alarmRecord", "True"},
        {"Intrusion.SMTP", "false"},
        {"Intrusion.FTPLoad", "true"},
        {"Intrusion.polygon1.figure", "{\"figure\": {\"points\": " + points(9) + "}}"},
        {"Intrusion.polygon2.figure", figure1},
    };
    // Slots 3 to 8 are given, so the walk over figure slots does not stop at a missing value.
    for (int n = 3; n <= 8; ++n)
        values["Intrusion.polygon" + std::to_string(n) + ".figure"] = "{\"figure\": null}";
    std::string error;
    LogCapture log;
    rule.applyCurrentSetting(values, error);
    // One log line per key: the 13 listed values plus slots 3 to 8, 19 in all.
    EXPECT_EQ(log.count("[instrusion_setting_builder] applyCurrentSetting Key: "), values.size());
    EXPECT_EQ(log.count("applyCurrentSetting Key: Intrusion.sensitivity, Value: 4"), 1u);
    // event.intrusion.enable=false turns the report off.
    EXPECT_FALSE(rule.isReportEnabled());
    // Only figure1 is taken. The nine-point figure and the null ones add no region.
    EXPECT_EQ(rule.figures().count(), 1);
    EXPECT_EQ(rule.values().weekDayCount, 7); //< Enabled with a figure: the whole week.

    SettingsMap back;
    rule.getCurrentSetting(back);
    EXPECT_EQ(back["event.intrusion.enable"], "false");
    EXPECT_EQ(back["Intrusion.enable"], "true");
    EXPECT_EQ(back["Intrusion.alarmInterval"], "30");
    EXPECT_EQ(back["Intrusion.sensitivity"], "4");
    EXPECT_EQ(back["Intrusion.limitType"], "Intrusion.limitType.person");
    EXPECT_EQ(back["Intrusion.outputChannel"],
        "[\"Intrusion.outputChannel1\",\"Intrusion.outputChannel2\"]");
    // "1" and "true" come back as "true", while "True" came back as "false".
    EXPECT_EQ(back["Intrusion.audibleAlarm"], "true");
    EXPECT_EQ(back["Intrusion.flashlightAlarm"], "true");
    EXPECT_EQ(back["Intrusion.alarmRecord"], "false");
    EXPECT_EQ(back["Intrusion.FTPLoad"], "true");
    EXPECT_EQ(back["Intrusion.polygon1.figure"], figure1); //< The nine-point one was skipped.
    // With the figures moved up, slot 2 has nothing left and gets the empty figure.
    EXPECT_EQ(back["Intrusion.polygon2.figure"],
        "{\"figure\": null, \"label\": \"\", \"showOnCamera\": false}");
}

TEST(RuleHostValues, MissingFigureStopsBeforeAnyRequest)
{
    // The default model has 8 figure slots but only 1 to 4 are given.
    OpenIntrusion rule;
    SettingsMap values;
    for (int n = 1; n <= 4; ++n)
        values["Intrusion.polygon" + std::to_string(n) + ".figure"] = "{\"figure\": null}";
    std::string error = "before";
    // Looking up slot 5 adds an empty value, which is not JSON, so the call returns -1 with the
    // reader's message.
    EXPECT_EQ(rule.applyCurrentSetting(values, error), -1);
    std::string readerError;
    Json::parse("", readerError);
    EXPECT_EQ(error, readerError);
    EXPECT_EQ(values.count("Intrusion.polygon5.figure"), 1u);
    EXPECT_EQ(values["Intrusion.polygon5.figure"], "");
    // Slot 6 is never looked up: the walk stops at the first figure it cannot read.
    EXPECT_EQ(values.count("Intrusion.polygon6.figure"), 0u);
    EXPECT_EQ(values["Intrusion.enable"], ""); //< Looked up, so added.
}

// A new agent's first answer: the camera's values, but for what it neither receives nor supplies.
TEST(RuleHostValues, TakesOnlyWhatTheHostAloneHolds)
{
    // The camera holds two triangles and no colours of its own, so its figures show the rule's
    // default colour.
    const std::string cameraReply = "enableFlag=1\nsensitivity=3\nregionCount=2\n"
        "regionBegin=1\npointCount=3\npointBegin=1\npointX=10\npointY=10\nnext_pointURL=2\n"
        "pointX=90\npointY=10\nnext_pointURL=3\npointX=50\npointY=90\npointEnd=3\n"
        "next_regionURL=2\npointCount=3\npointBegin=1\npointX=20\npointY=20\nnext_pointURL=2\n"
        "pointX=80\npointY=20\nnext_pointURL=3\npointX=50\npointY=80\npointEnd=3\nregionEnd=2\n";
    // Builds a host figure text: a colour, a first point at (x, x), two fixed points and
    // showOnCamera.
    const auto figure = [](const std::string& color, double x, bool shown)
    {
        const std::string at = Json(x).dump();
        return "{\"figure\": {\"color\": \"" + color + "\", \"points\": [[" + at + ", " + at
            + "], [0.5, 0.5], [0.25, 0.75]]}, \"label\": \"\", \"showOnCamera\": "
            + (shown ? "true" : "false") + "}";
    };
    // A separate rule reads the same reply, and its answer is the baseline every case is compared
    // against.
    OpenIntrusion camera;
    ASSERT_EQ(camera.parseGetReqCommand(cameraReply), 0);
    SettingsMap cameraValues;
    camera.getCurrentSetting(cameraValues);
    // The host's figures pair with the camera's in the order a write takes them: the empty
    // first value and the nine-point third take no figure.
    const std::string polygon1 = cameraValues["Intrusion.polygon1.figure"];
    const std::string polygon2 = cameraValues["Intrusion.polygon2.figure"];
    // The camera's figure has no colour, so the answer shows the rule's default colour.
    ASSERT_NE(polygon1.find("\"color\": \"#e040fb\""), std::string::npos) << polygon1;

    struct Case
    {
        const char* name;
        SettingsMap host;
        bool supported;
        SettingsMap expected; //< Changed from the camera's answer.
    };
    // First row: slot 1 is null and slot 3 has nine points, so neither takes a figure. Slot 2's
    // looks (#123456, shown) go to camera figure 1 and slot 4's (#00ff00, hidden) to figure 2, and
    // slot 5 finds no figure left. sensitivity=5 and enable=false are not taken: the camera's
    // values stay. The "not JSON" row stops at slot 1, and its event value "1" leaves the report
    // on.
    const Case cases[] = {
        {"switch, looks of each figure, camera values kept",
            {{"event.intrusion.enable", "false"}, {"Intrusion.enable", "false"},
                {"Intrusion.sensitivity", "5"}, {"Intrusion.polygon1.figure", R"({"figure": null})"},
                {"Intrusion.polygon2.figure", figure("#123456", 0.125, true)},
                {"Intrusion.polygon3.figure", R"({"figure": {"points": )" + points(9) + "}}"},
                {"Intrusion.polygon4.figure", figure("#00ff00", 0.25, false)},
                {"Intrusion.polygon5.figure", figure("#abcdef", 0.25, true)}},
            true,
            {{"event.intrusion.enable", "false"},
                {"Intrusion.polygon1.figure", withLooks(polygon1, "#123456", true)},
                {"Intrusion.polygon2.figure", withLooks(polygon2, "#00ff00", false)}}},
        {"a value the host lacks leaves the rule's own", {{"Intrusion.enable", "false"}}, true, {}},
        {"a figure value that is not JSON ends the pairing",
            {{"event.intrusion.enable", "1"}, {"Intrusion.polygon1.figure", "{"},
                {"Intrusion.polygon2.figure", figure("#123456", 0.125, true)}},
            true, {}},
        {"a rule the camera lacks takes nothing",
            {{"event.intrusion.enable", "false"},
                {"Intrusion.polygon1.figure", figure("#123456", 0.125, true)}},
            false, {}},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.name);
        OpenIntrusion rule;
        ASSERT_EQ(rule.parseGetReqCommand(cameraReply), 0);
        if (!c.supported)
        {
            // A 404 on the read marks the rule unsupported. Such a rule takes nothing from the
            // host, not even the report switch.
            CameraSimulator refusing;
            refusing.script("/cgi-bin/param.cgi", "get", "perimeterParam", {404, ""});
            rule.setDeviceInfo(connectionTo(refusing));
            std::string error;
            rule.postGetReqCommand(error);
            ASSERT_FALSE(rule.isRuleSupported());
        }
        SettingsMap host = c.host;
        rule.takeHostOnlySettings(host);
        // takeHostOnlySettings does not add keys it looks up, unlike applyCurrentSetting in the
        // previous test.
        EXPECT_EQ(host, c.host) << "the host's values are only read";
        // The report is off only in the rows that expect a changed event.intrusion.enable.
        EXPECT_EQ(rule.isReportEnabled(), c.expected.count("event.intrusion.enable") == 0);
        if (!c.supported)
            continue;
        SettingsMap answer;
        rule.getCurrentSetting(answer);
        // The expected answer is the camera's answer with only the row's changed keys replaced.
        SettingsMap expected = cameraValues;
        for (const auto& [name, value]: c.expected)
            expected[name] = value;
        EXPECT_EQ(answer, expected);
    }
}

TEST(RuleHostValues, UnreadableNumbersLeaveTheField)
{
    OpenIntrusion rule;
    // The first number is too large for an int, and "high" is not a number.
    SettingsMap values{{"Intrusion.alarmInterval", "99999999999999"},
        {"Intrusion.sensitivity", "high"}};
    std::string error;
    rule.applyCurrentSetting(values, error);
    // Both fields keep their default of 1 instead of taking a partial or wrapped value.
    EXPECT_EQ(rule.values().alarmInterval, 1);
    EXPECT_EQ(rule.values().sensitivity, 1);
}

// --- Notifications --------------------------------------------------------------------------

TEST(RuleNotification, Table)
{
    const std::string topic = "tns1:RuleEngine/FieldDetector/ObjectsInside";
    // Each item builds one data entry. The '%' marks where each case puts its IsInside value.
    const std::string data = item("ObjectId", "5") + item("IsInside", "%") + item("ClassTypes", "Human");
    auto withState = [&](const std::string& state)
    {
        std::string d = data;
        // Replaces the single '%' with the state under test.
        d.replace(d.find('%'), 1, state);
        return d;
    };
    struct Case
    {
        const char* name;
        std::string xml;
        bool event;
        bool active;
        const char* logLine;
    };
    // Only "true" and "1" are active. "True" and "0" still give an event, but a finished one. The
    // topic is matched without its prefix and regardless of case, and only a "Changed" operation
    // gives an event. With no source token there is no channel check. "videosource_cam2" gives
    // channel 2 and an unmatched token gives 0, so neither matches channel 1. When several
    // IsInside items are present, the last one decides.
    const Case cases[] = {
        {"started", notificationXml(topic, "Changed", "videosource_cam1", withState("true")),
            true, true, "parse ClassType:Human"},
        {"one is true", notificationXml(topic, "Changed", "", withState("1")), true, true,
            "parse objectId:5"},
        {"True is false", notificationXml(topic, "Changed", "", withState("True")), true, false,
            ""},
        {"zero", notificationXml(topic, "Changed", "", withState("0")), true, false, ""},
        {"prefix and case of topic", notificationXml("tt:ruleengine/fielddetector/objectsinside",
            "changed", "", withState("1")), true, true, ""},
        {"another topic", notificationXml("tns1:RuleEngine/LineDetector/Crossed", "Changed", "",
            withState("1")), false, false, "parse Topic fail"},
        {"initialized", notificationXml(topic, "Initialized", "", withState("1")), false, false,
            ""},
        {"no property operation", notificationXml(topic, "", "", withState("1")), false, false,
            ""},
        {"another channel", notificationXml(topic, "Changed", "videosource_cam2",
            withState("1")), false, false,
            "parseNotifyMessagePacket nChannelId:2 module.channelID:1"},
        {"unmatched source token", notificationXml(topic, "Changed", "camera-one",
            withState("1")), false, false, "nChannelId:0 module.channelID:1"},
        {"config token", notificationXml(topic, "Changed", "videosource_config_cam1",
            withState("1")), true, true,
            "parseNotifyMessagePacket p_value:videosource_config_cam1 nChannelId:1 "
            "module.channelID:1"},
        {"no state item", notificationXml(topic, "Changed", "",
            item("ObjectId", "5") + item("ClassTypes", "Human")), false, false, ""},
        {"last state decides", notificationXml(topic, "Changed", "",
            item("IsInside", "1") + "<tt:ElementItem Name=\"x\"/>" + item("tt:ISINSIDE", "0")),
            true, false, ""},
        {"no topic", "<tt:NotificationMessage/>", false, false, "parseNotifyMessagePacket fail:Topic"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        OpenIntrusion rule;
        DeviceConnectionInfo info;
        // The rule is set to channel 1, so source tokens naming another channel are dropped.
        info.channel = 1;
        rule.setDeviceInfo(info);
        Notification notification(c.xml);
        MetadataPacketList packets;
        LogCapture log;
        const auto event = rule.parseNotifyMessagePacket(notification.element(), packets);
        // Whether an event is produced at all. Its fields are checked only when it is.
        ASSERT_EQ(static_cast<bool>(event), c.event);
        if (event)
        {
            EXPECT_EQ(event->typeId(), "intelligent.intrusion");
            EXPECT_EQ(event->caption(), c.active ? "Intrusion:STARTED" : "Intrusion:FINISHED");
            EXPECT_EQ(event->isActive(), c.active);
            // The event carries no attributes. ObjectId and ClassTypes are only logged.
            EXPECT_EQ(event->attributeCount(), 0);
        }
        if (*c.logLine)
        {
            EXPECT_EQ(log.count(c.logLine), 1u);
        }
        for (const auto& line: log.lines())
            EXPECT_EQ(line.rfind("[instrusion_setting_builder] ", 0), 0u) << line;
        // This rule produces events only and never adds metadata packets.
        EXPECT_TRUE(packets.empty());
    }

    // A null element, and the gates.
    OpenIntrusion rule;
    MetadataPacketList packets;
    {
        LogCapture log;
        // A null element gives no event and is logged as a missing topic.
        EXPECT_FALSE(rule.parseNotifyMessagePacket(nullptr, packets));
        EXPECT_EQ(log.count("parseNotifyMessagePacket fail:Topic"), 1u);
    }
    SettingsMap off{{"event.intrusion.enable", "false"}};
    std::string error;
    // Turning the report off here has no camera to write to, but the switch is still changed in
    // memory.
    rule.applyCurrentSetting(off, error);
    Notification notification(notificationXml(topic, "Changed", "", withState("1")));
    LogCapture log;
    // With the report off, a notification that would otherwise start an event gives none.
    EXPECT_FALSE(rule.parseNotifyMessagePacket(notification.element(), packets));
    // The switch is checked before any parsing, so nothing at all is logged.
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
