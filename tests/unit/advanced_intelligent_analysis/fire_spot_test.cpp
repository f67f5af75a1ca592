// The fire spot rule: boxes in the camera's grid, the box list both ways, requests and events.

#include <limits>

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include <nx/vms_server_plugins/analytics/rule_settings/box_codec.h>
#include <nx/vms_server_plugins/analytics/rule_settings/box_figures.h>

#include "advanced_test_support.h"
#include "support/log_capture.h"
#include "unit/rule_settings/rule_test_support.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

using namespace rule_settings;
using nx::kit::Json;

// Fixed start of every set request in these tests: parameter type and camera, the rule enabled,
// interval and sensitivity of 1, and every alarm action off. Each test appends the box list and
// the schedule.
const char kSetHead[] =
    "/cgi-bin/param.cgi?action=set&type=smallFireParam&cameraID=1&enableFlag=1&alarmInterval=1"
    "&sensitivity=1&alarmOut=0&alarmOut2=0&alarmRecord=0&alarmSMTP=0&alarmFTP=0&alarmSound=0"
    "&alarmLED=0";

// Two-point region in the form the box codec stores: the first point is one corner, the second the
// opposite corner.
PolygonRegion box(float x0, float y0, float x1, float y1)
{
    PolygonRegion region;
    region.pointCount = 2;
    region.points[0] = {x0, y0};
    region.points[1] = {x1, y1};
    return region;
}

const PolygonRegion& boxAt(const OpenFireSpot& rule, int index)
{
    // A reference dynamic_cast throws std::bad_cast if the rule's figures are not BoxFigures, and
    // at() throws past the end, so a wrong assumption fails the test instead of reading stray
    // memory.
    return dynamic_cast<const BoxFigures&>(rule.figures()).boxes().at(static_cast<size_t>(index));
}

Json hostValue(OpenFireSpot& rule, int n)
{
    SettingsMap values;
    // Takes the value the rule would report to the host, then parses box n's JSON text; a parse
    // error fails the current test, but the value is still returned.
    rule.getCurrentSetting(values);
    std::string error;
    const Json value = Json::parse(values["FireSpot.box" + std::to_string(n) + ".figure"], error);
    EXPECT_TRUE(error.empty()) << error;
    return value;
}

/** Host values of an enabled rule with the given box values (the rest empty). */
SettingsMap hostBoxes(const std::vector<std::string>& boxValues)
{
    // Starts from all eight boxes as null, as the host sends them, so any box not given goes out
    // empty; both the event switch and the rule switch are on.
    SettingsMap values = emptyFigures("FireSpot", ".box");
    values["event.fireSpot.enable"] = "true";
    values["FireSpot.enable"] = "true";
    for (size_t i = 0; i < boxValues.size(); ++i)
        values["FireSpot.box" + std::to_string(i + 1) + ".figure"] = boxValues[i];
    return values;
}

TEST(FireSpotBoxes, ConversionTable)
{
    const double huge = 1e300;
    struct Case { double fraction; double extent; float grid; int written; double back; };
    // Width spans 384 and height 240: 0.25 × 384 = 96 and 0.5 × 240 = 120. Values beyond ±extent
    // are limited, written values are truncated toward zero (115.2 → 115, −38.4 → −38), and the
    // way back divides in float, hence 115.2F / 384.0F.
    const Case cases[] = {
        {0.25, kBoxGridWidth, 96.0F, 96, 0.25},
        {0.5, kBoxGridHeight, 120.0F, 120, 0.5},
        {0.75, kBoxGridWidth, 288.0F, 288, 0.75},
        {1.0, kBoxGridHeight, 240.0F, 240, 1.0},
        {0.3, kBoxGridWidth, 115.2F, 115, static_cast<double>(115.2F / 384.0F)},
        {1.25, kBoxGridWidth, 384.0F, 384, 1.0}, //< Above the grid: limited.
        {1.5, kBoxGridHeight, 240.0F, 240, 1.0},
        {huge, kBoxGridWidth, 384.0F, 384, 1.0},
        {-0.1, kBoxGridWidth, -38.4F, -38, static_cast<double>(-38.4F / 384.0F)},
        {-huge, kBoxGridHeight, -240.0F, -240, -1.0}, //< Negative beyond the grid: limited.
    };
    for (const auto& c: cases)
    {
        const auto grid = fractionToGrid(Json(c.fraction), c.extent);
        ASSERT_TRUE(grid) << c.fraction;
        EXPECT_EQ(*grid, c.grid) << c.fraction;
        EXPECT_EQ(gridToInt(*grid), c.written) << c.fraction;
        EXPECT_EQ(gridToFraction(*grid, c.extent), c.back) << c.fraction;
    }
    // A JSON null converts to 0 instead of failing.
    EXPECT_EQ(*fractionToGrid(Json(nullptr), kBoxGridWidth), 0.0F) << "a missing number reads as 0";
    // Non-finite input gives no coordinate at all, while a finite value out of range is limited.
    EXPECT_FALSE(toGridCoordinate(std::numeric_limits<double>::quiet_NaN(), kBoxGridWidth));
    EXPECT_FALSE(toGridCoordinate(std::numeric_limits<double>::infinity(), kBoxGridWidth));
}

TEST(FireSpotBoxes, QueryGoldens)
{
    // Box 2 shows that truncation happens after subtraction: topX 115.2 → 115, width 10 − 115.2 =
    // −105.2 → −105, height −5.5 − 10 = −15.5 → −15.
    const PolygonRegion boxes[] = {box(96, 120, 288, 240), box(115.2F, 10, 10, -5.5F), box(1, 2, 3, 4)};
    struct Case { int count; std::string query; };
    const Case cases[] = {
        {0, "&regionCount=1&regionBegin=1&motionDetectionAreaCount=0&regionEnd=1"},
        {-3, "&regionCount=1&regionBegin=1&motionDetectionAreaCount=0&regionEnd=1"},
        {1, "&regionCount=1&regionBegin=1&motionDetectionAreaCount=1&motionDetectionAction=cover"
            "&motionDetectionAreaBegin=1&topX=96&topY=120&width=192&height=120"
            "&motionDetectionAreaEnd=1&regionEnd=1"},
        // A second corner left of and above the first gives a negative width and height.
        {2, "&regionCount=1&regionBegin=1&motionDetectionAreaCount=2&motionDetectionAction=cover"
            "&motionDetectionAreaBegin=1&topX=96&topY=120&width=192&height=120"
            "&next_motionDetectionAreaURL=2&topX=115&topY=10&width=-105&height=-15"
            "&motionDetectionAreaEnd=2&regionEnd=1"},
    };
    for (const auto& c: cases)
        EXPECT_EQ(buildBoxRegionQuery(boxes, 2, c.count), c.query) << c.count;
    EXPECT_NE(buildBoxRegionQuery(boxes, 3, 9).find("&motionDetectionAreaCount=3&"), std::string::npos)
        << "the count is clamped to the array";
}

TEST(FireSpotBoxes, HostBoxesBecomeTheSetRequest)
{
    CameraSimulator camera;
    // One rule serves all cases; each expected query holds one box, so each apply replaces the
    // earlier list.
    OpenFireSpot rule;
    rule.setDeviceInfo(connectionTo(camera));
    struct Case { std::vector<std::string> boxes; std::string query; };
    // Traces: case 2 gives −0.1 × 384 = −38.4 → −38 and 0.3 × 240 = 72, and the limited corner
    // (384, 240) gives width 422.4 → 422 and height 168; case 3 keeps only the last value's first
    // two points, so topX 115.2 → 115 and width 192 − 115.2 = 76.8 → 76.
    const Case cases[] = {
        // The first point is the top corner, the second one the box's size away.
        {{figureValue("[[0.25, 0.5], [0.75, 1.0]]")},
            "&motionDetectionAreaCount=1&motionDetectionAction=cover&motionDetectionAreaBegin=1"
            "&topX=96&topY=120&width=192&height=120&motionDetectionAreaEnd=1"},
        // Above the grid is limited; negative stays negative.
        {{figureValue("[[-0.1, 0.3], [1.25, 1.5]]")},
            "&motionDetectionAreaCount=1&motionDetectionAction=cover&motionDetectionAreaBegin=1"
            "&topX=-38&topY=72&width=422&height=168&motionDetectionAreaEnd=1"},
        // Nine points, null and a single point take no entry: the next value takes it.
        {{figureValue("[[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0]]"), "{\"figure\": null}",
             figureValue("[[0.5, 0.5]]"), figureValue("[[0.3, 0.0], [0.5, 0.5], [0.9, 0.9]]")},
            "&motionDetectionAreaCount=1&motionDetectionAction=cover&motionDetectionAreaBegin=1"
            "&topX=115&topY=0&width=76&height=120&motionDetectionAreaEnd=1"},
    };
    for (const auto& c: cases)
    {
        // Clearing the log makes setRequests hold only this apply's request, which must be exactly
        // one.
        camera.clearLog();
        SettingsMap values = hostBoxes(c.boxes);
        std::string error;
        ASSERT_EQ(rule.applyCurrentSetting(values, error), 0) << error;
        const auto sets = camera.setRequests();
        ASSERT_EQ(sets.size(), 1U);
        // The box list sits inside a single region wrapper, followed by the whole-week schedule
        // that an enabled rule with a box gets.
        EXPECT_EQ(sets[0].target,
            kSetHead + std::string("&regionCount=1&regionBegin=1") + c.query + "&regionEnd=1" + wholeWeek());
    }

    // No box: only the four list keys, and an enabled rule gets no default schedule.
    OpenFireSpot fresh;
    fresh.setDeviceInfo(connectionTo(camera));
    camera.clearLog();
    SettingsMap values = hostBoxes({});
    std::string error;
    // With no box, the enabled rule still sends a set request, and its schedule has a day count of
    // 0.
    ASSERT_EQ(fresh.applyCurrentSetting(values, error), 0);
    EXPECT_EQ(camera.setRequests().at(0).target, kSetHead
        + std::string("&regionCount=1&regionBegin=1&motionDetectionAreaCount=0&regionEnd=1&weekDayCount=0"));
}

TEST(FireSpotBoxes, HostValueRoundTrip)
{
    OpenFireSpot rule;
    // A CRLF line ending is read like LF. Back to fractions: 96 / 384 = 0.25, 120 / 240 = 0.5, (96
    // + 192) / 384 = 0.75, (120 + 120) / 240 = 1.0.
    ASSERT_EQ(rule.parseGetReqCommand("motionDetectionAreaCount=1\nmotionDetectionAreaBegin=1\n"
        "topX=96\r\ntopY=120\nwidth=192\nheight=120\nmotionDetectionAreaEnd=1\n"), 0);
    const Json value = hostValue(rule, 1);
    // A box read from the camera gets the default colour, a label made of the rule name and box
    // number, and showOnCamera false, unlike figureValue's true.
    EXPECT_EQ(value.dump(), Json(Json::object{
        {"figure", Json::object{{"color", "#ff4081"}, {"points", Json::array{
            Json::array{0.25, 0.5}, Json::array{0.75, 1.0}}}}},
        {"label", "FireSpot#1#"}, {"showOnCamera", false}}).dump());
    // A box the camera did not report is a null figure with an empty label.
    EXPECT_EQ(hostValue(rule, 2).dump(), "{\"figure\": null, \"label\": \"\", \"showOnCamera\": false}");

    // 0.3 goes to the camera as 115 and comes back as 115 / 384.
    ASSERT_EQ(rule.parseGetReqCommand("motionDetectionAreaCount=1\nmotionDetectionAreaBegin=1\ntopX=115\n"), 0);
    EXPECT_EQ(hostValue(rule, 1)["figure"]["points"][0][0].number_value(), static_cast<double>(115.0F / 384.0F));
}

TEST(FireSpotBoxes, BoxListReading)
{
    struct Case
    {
        std::string reply;
        int count;
        std::array<float, 4> corners; //< First box: x0, y0, x1, y1.
        std::string logLine; //< Empty: none expected.
    };
    // The first box is stored as topX, topY and topX + width, topY + height: 10 + 30 = 40 and 20 +
    // 40 = 60. With count 99, which is clamped to 8, 1e30 limits to 384 and −9999 to −240, while
    // nan and inf are skipped and leave the second corner at 0.
    const Case cases[] = {
        {"motionDetectionAreaCount=1\nmotionDetectionAreaBegin=1\ntopX=10\ntopY=20\nwidth=30\nheight=40\n",
            1, {10, 20, 40, 60}, ""},
        // A width before the box's topX adds to 0.
        {"motionDetectionAreaCount=1\nmotionDetectionAreaBegin=1\nwidth=50\ntopX=10\nheight=7\n",
            1, {10, 0, 50, 7}, ""},
        // Sizes are read as 32-bit floats and added to the corner as such.
        {"motionDetectionAreaCount=1\nmotionDetectionAreaBegin=1\ntopX=96\ntopY=0.3\nwidth=0.5042\nheight=0.1\n",
            1, {96, 0.3F, 0.5042F + 96.0F, 0.1F + 0.3F}, ""},
        // Box 9 is outside the entries: the read stops there.
        {"motionDetectionAreaCount=1\nmotionDetectionAreaBegin=9\ntopX=10\n",
            1, {0, 0, 0, 0}, "fireSpotSettingsBuilder::parseGetReqCommand fail regionId:8 count:1"},
        {"motionDetectionAreaCount=1\nmotionDetectionAreaBegin=0\n",
            1, {0, 0, 0, 0}, "fireSpotSettingsBuilder::parseGetReqCommand fail regionId:-1 count:1"},
        // A second box beyond the count ends the read at the next line.
        {"motionDetectionAreaCount=1\nmotionDetectionAreaBegin=1\ntopX=5\nnext_motionDetectionAreaURL=2\ntopX=7\n",
            1, {5, 0, 0, 0}, "fireSpotSettingsBuilder::parseGetReqCommand fail regionId:1 count:1"},
        // Counts above the entries are clamped; coordinates are limited to the grid or skipped.
        {"motionDetectionAreaCount=99\nmotionDetectionAreaBegin=1\ntopX=1e30\ntopY=-9999\nwidth=nan\nheight=inf\n",
            8, {384, -240, 0, 0}, ""},
        // The polygon list and the region count are not this rule's.
        {"regionCount=3\nregionBegin=1\npointCount=2\npointBegin=1\npointX=50\nmotionDetectionAreaCount=0\n",
            0, {0, 0, 0, 0}, ""},
    };
    for (const auto& c: cases)
    {
        // A fresh rule and log capture per case, so no earlier read or log line carries over.
        OpenFireSpot rule;
        LogCapture log;
        // The call returns 0 even when an entry is out of range; that failure shows only in the
        // log line, which gives the zero-based index (begin − 1) and the count.
        ASSERT_EQ(rule.parseGetReqCommand(c.reply), 0) << c.reply;
        const PolygonRegion& first = boxAt(rule, 0);
        EXPECT_EQ(rule.figures().count(), c.count) << c.reply;
        EXPECT_EQ(first.points[0].x, c.corners[0]) << c.reply;
        EXPECT_EQ(first.points[0].y, c.corners[1]) << c.reply;
        EXPECT_EQ(first.points[1].x, c.corners[2]) << c.reply;
        EXPECT_EQ(first.points[1].y, c.corners[3]) << c.reply;
        if (c.logLine.empty())
            EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        else
            EXPECT_EQ(log.lines(), std::vector<std::string>{"[fire_spot_setting_builder] " + c.logLine});
    }
}

TEST(FireSpotCamera, LogsReadsAndWritesWithoutCredentials)
{
    CameraSimulator camera(advancedCameraOptions());
    answerAdvancedReads(camera);
    // Replaces the disabled settings reply, so the logged read reply is this text.
    camera.setParams("smallFireParam", "enableFlag=1\nsensitivity=80\n");
    OpenFireSpot rule;
    rule.setDeviceInfo(connectionTo(camera));
    LogCapture log;
    std::string error;
    // Ability read, settings read, then apply; only the settings read and the set appear in the
    // tagged lines checked below.
    ASSERT_EQ(rule.postGetAbilityReqCommand(error), 0);
    ASSERT_EQ(rule.postGetReqCommand(error), 0);
    SettingsMap values = hostBoxes({figureValue("[[0.25, 0.5], [0.75, 1.0]]")});
    ASSERT_EQ(rule.applyCurrentSetting(values, error), 0);
    EXPECT_EQ(error, "");

    const std::string setPath = camera.setRequests().at(0).target;
    const std::string prefix = "[fire_spot_setting_builder] fireSpotSettingsBuilder::";
    // Newlines in the reply are logged as backslash-n, so each exchange stays on one line; the set
    // line holds the exact path the camera received.
    EXPECT_EQ(log.linesWith("[fire_spot_setting_builder]"), (std::vector<std::string>{
        prefix + "postGetReqCommand urlRequest:/cgi-bin/param.cgi?action=get&type=smallFireParam&cameraID=1",
        prefix + "postGetReqCommand urlResponse:enableFlag=1\\nsensitivity=80\\n",
        prefix + "postSetReqCommand urlRequest:" + setPath,
        prefix + "postSetReqCommand urlResponse:OK"}));
    // The camera demands digest authentication, yet the password appears nowhere in the log.
    EXPECT_EQ(log.count(kPassword), 0U);

    // A failed transport logs neither line.
    DeviceConnectionInfo refused = connectionTo(camera);
    // A port that refuses connections makes the HTTP exchange fail before any reply.
    refused.port = CameraSimulator::refusedPort();
    rule.setDeviceInfo(refused);
    log.clear();
    // The request line is missing too, so both lines are written only after the transport
    // succeeds.
    EXPECT_EQ(rule.postGetReqCommand(error), -1);
    EXPECT_EQ(log.count("fireSpotSettingsBuilder::postGetReqCommand"), 0U);
}

TEST(FireSpotNotification, FirstDataItemOnlyAndAnyOperation)
{
    struct Case { std::string operation; std::string items; bool event; bool active; };
    // Only the first data item counts. State "true" or "1" starts the event and any other value,
    // including "yes", finishes it. A lowercase item name still yields an event. An ObjectId or
    // ClassTypes item placed first yields no event, even with State after it. Any operation, even
    // an empty one, is accepted.
    const Case cases[] = {
        {"Initialized", item("State", "true"), true, true},
        {"Changed", item("State", "1"), true, true},
        {"", item("state", "0"), true, false},
        {"Deleted", item("State", "yes"), true, false},
        {"Changed", item("ObjectId", "4") + item("State", "true"), false, false},
        {"Changed", item("ClassTypes", "fire") + item("State", "true"), false, false},
    };
    // One rule parses every notification in turn.
    OpenFireSpot rule;
    for (const auto& c: cases)
    {
        LogCapture log;
        const Notification notification(notificationXml(kFireSpotTopic, c.operation, "", c.items));
        MetadataPacketList bestShots;
        const auto event = rule.parseNotifyMessagePacket(notification.element(), bestShots);
        ASSERT_EQ(event != nullptr, c.event) << c.operation << c.items;
        if (event)
        {
            EXPECT_EQ(event->typeId(), "advancedIntelligent.fireSpot");
            EXPECT_EQ(event->caption(), c.active ? "FireSpot:STARTED" : "FireSpot:FINISHED");
            EXPECT_EQ(event->isActive(), c.active);
        }
        // For either first item, nothing is logged as a parsed object id or class type.
        EXPECT_EQ(log.count("parse objectId:"), 0U);
        EXPECT_EQ(log.count("parse ClassType:"), 0U);
    }
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
