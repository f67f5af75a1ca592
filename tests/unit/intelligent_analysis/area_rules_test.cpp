// The five area rules (enter area, leave area, perimeter, illegal parking, area people limit):
// each row of the tables below is what sets a rule apart from the shared base.

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include <host/module_host.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/enterarea_setting_builder.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/leavearea_setting_builder.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/noparking_setting_builder.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/periIntrus_setting_builder.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/quelen_setting_builder.h>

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

// One row per area rule. It holds what differs between the five builders sharing
// RuleSettingsBuilder: names, request types, log labels, topic and state item, and flags that
// switch parts of the expected Section, read values, error texts and log lines.
struct AreaRule
{
    const char* name;
    // Builds a fresh builder of the rule's class. Each case calls it, so no state carries over
    // between cases.
    std::function<std::unique_ptr<RuleSettingsBuilder>()> make;
    const char* prefix;
    const char* reportSwitch;
    const char* caption;
    const char* paramType;
    const char* abilityType;
    // This label and the next two are put before the camera's reply text when the parameter,
    // limits or set request fails.
    const char* getLabel;
    const char* abilityLabel;
    const char* setLabel;
    const char* eventTypeId;
    // Stem of the event caption; the parsed event appends ":STARTED" or ":FINISHED".
    const char* eventCaption;
    const char* topic;
    const char* stateItem;
    const char* figureColor;
    /** The rule's own keys of the set request for the host values of hostValues(). */
    const char* ownQuery;
    // Adds the interval and sensitivity spin boxes, and carries the reply's alarmInterval and
    // sensitivity into settings.
    bool intervalAndSensitivity;
    // Adds the LimitType combo box. A reply with targetType=2 reads back as the car item.
    bool limitType;
    // Adds the Snapshot check box, alarmSnap=1 on writes, and a snapshot value on reads.
    bool snapshot;
    bool setFailureAppends; //< "Post Set Request Fail" appended (else it replaces).
    // Each host entry is logged as "applyCurrentSetting Key: ..., Value: ...".
    bool logsAppliedValues;
    bool logsReadFailure; //< "postGetReqCommand Fail nRet:".
    // Whether a 404 on the limits read withdraws the rule at once. For the other rules only a
    // refused parameter read does.
    bool abilityErrorWithdraws;
};

// Wraps a builder class in a factory, so rows of different classes fit one table.
template<typename Builder>
std::function<std::unique_ptr<RuleSettingsBuilder>()> maker()
{
    return [] { return std::make_unique<Builder>(); };
}

// The module test pushes one notification per row in this order and expects the recorded packets
// in the same order.
const AreaRule kRules[] = {
    {"enter area", maker<enterAreaSettingsBuilder>(), "EnterArea", "event.enterArea.enable",
        "Enter Area", "enterAreaParam", "enterAreaAbility", "GetEnterAreaParam:",
        "GetEnterAreaAbility:", "SetEnterAreaParam:", "intelligent.enterArea", "EnterArea",
        "tns1:RuleEngine/EnterArea/ObjectsInside", "IsInside", "#536dfe",
        "&enableFlag=1&alarmInterval=10&sensitivity=3&targetTypeEnable=1&targetType=1",
        true, true, false, true, false, false, false},
    {"leave area", maker<leaveAreaSettingsBuilder>(), "LeaveArea", "event.leaveArea.enable",
        "Leave Area", "leaveAreaParam", "leaveAreaAbility", "GetLeaveAreaParam:",
        "GetLeaveAreaAbility:", "SetLeaveAreaParam:", "intelligent.leaveArea", "LeaveArea",
        "tns1:RuleEngine/LeaveArea/ObjectsOutside", "IsOutSide", "#536dfe",
        "&enableFlag=1&alarmInterval=10&sensitivity=3&targetTypeEnable=1&targetType=1",
        true, true, false, true, false, false, false},
    {"perimeter", maker<periIntrusSettingsBuilder>(), "Perimeter", "event.perimeter.enable",
        "Perimeter Detect", "periIntrusDetectParam", "periIntrusDetectParamAbility",
        "GetPerimeterParam:", "GetPerimeterAbility:", "SetPerimeterParam:",
        "intelligent.perimeter", "Perimeter", "tns1:RuleEngine/PeriFieldDetector/ObjectsAccess",
        "IsObjectsAccess", "#e040fb",
        "&enableFlag=1&alarmInterval=10&sensitivity=3&targetTypeEnable=1&targetType=1",
        true, true, true, false, true, false, false},
    {"illegal parking", maker<noparkingSettingsBuilder>(), "NoParking", "event.noParking.enable",
        "Illegal Parking", "noParkingParam", "noParkingAbility", "GetNoParkingParam:",
        "GetNoParkingAbility:", "SetNoParkingParam:", "intelligent.noParking", "NoParking",
        "tns1:RuleEngine/NoParkingDetector/Illegimate", "ObjectId", "#536dfe",
        // The host's interval is not this rule's: the camera's own values go back.
        "&enableFlag=1&draw=0&alarmInterval=1&minLeftTime=5",
        false, false, false, true, false, false, true},
    {"area people limit", maker<quelenSettingsBuilder>(), "QueLen", "event.queLen.enable",
        "Area People Limit", "queLenDetectParam", "queLenDetectParamAbility",
        "GetQueLenDetectParam:", "GetQueLenDetectParamAbility:", "SetQueLenDetectParam:",
        "intelligent.quelen", "Area People Detect", "tns1:RuleEngine/CountOverLimit/OverLimit",
        "IsOverLimit", "#e040fb", "&enableFlag=1&alarmInterval=10&sensitivity=3",
        true, false, true, false, true, true, false},
};

const AreaRule& rule(const std::string& name)
{
    // Looks a row up by its name field. An unknown name throws, so a misspelt case fails instead
    // of testing nothing.
    for (const AreaRule& r: kRules)
    {
        if (name == r.name)
            return r;
    }
    throw std::logic_error("no rule " + name);
}

// The host's three-point figure. kTriangleQuery is its encoding: each coordinate is times 100 with
// six decimals, so 0.1 becomes 10.000000 and 0.9 becomes 90.000000. The points are chained by
// next_pointURL 2 and 3, inside region and point counts.
const char kTriangle[] = "{\"figure\": {\"color\": \"#e040fb\", \"points\": "
    "[[0.1, 0.1], [0.9, 0.1], [0.5, 0.8]]}, \"label\": \"\", \"showOnCamera\": false}";
// A second figure, used only in the round trip. Its colour and showOnCamera are not kept by the
// camera.
const char kSquare[] = "{\"figure\": {\"color\": \"#123456\", \"points\": "
    "[[0.25, 0.25], [0.75, 0.25], [0.75, 0.75], [0.25, 0.75]]}, \"showOnCamera\": true}";
const char kTriangleQuery[] = "&regionCount=1&regionBegin=1&pointCount=3&pointBegin=1"
    "&pointX=10.000000&pointY=10.000000&next_pointURL=2&pointX=90.000000&pointY=10.000000"
    "&next_pointURL=3&pointX=50.000000&pointY=80.000000&pointEnd=3&regionEnd=1";

// Days 0 to 6, each from 0 to 86400 seconds. Day d links to next index d+2, so day 0 links to 2
// and day 5 to 7. The last day closes with weekDayEnd=7 instead.
std::string wholeWeekQuery()
{
    std::string query = "&weekDayCount=7&weekDayBegin=1";
    for (int day = 0; day < 7; ++day)
    {
        query += "&weekDay=" + std::to_string(day) + "&startTime=0&endTime=86400"
            + (day < 6 ? "&next_weekDayURL=" + std::to_string(day + 2) : "&weekDayEnd=7");
    }
    return query;
}

// Host values for a rule: enabled, interval 10, sensitivity 3, person limit, both outputs, sound
// and snapshot on. Every rule gets every key, so the rule's ownQuery shows which of them it
// writes.
SettingsMap hostValues(const AreaRule& r)
{
    const std::string p = r.prefix;
    SettingsMap values{{r.reportSwitch, "true"}, {p + ".enable", "true"},
        {p + ".alarmInterval", "10"}, {p + ".sensitivity", "3"},
        {p + ".limitType", p + ".limitType.person"},
        {p + ".outputChannel", "[\"" + p + ".outputChannel1\",\"" + p + ".outputChannel2\"]"},
        {p + ".audibleAlarm", "true"}, {p + ".snapshot", "true"}};
    // Slots 2 to 8 are cleared and slot 1 then holds the triangle, so the write encodes exactly
    // one region.
    for (int n = 1; n <= 8; ++n)
        values[p + ".polygon" + std::to_string(n) + ".figure"] = "{\"figure\": null}";
    values[p + ".polygon1.figure"] = kTriangle;
    return values;
}

// Runs once with two outputs and once with one. alarmOut2 appears only when the limits reply gave
// alarmOutCount=2, and alarmSnap only for snapshot rules. The rest of the target has a fixed key
// order.
TEST(AreaRules, SetRequestForOneWriteWithOneAndTwoOutputs)
{
    for (const AreaRule& r: kRules)
    {
        for (const bool dual: {true, false})
        {
            SCOPED_TRACE(std::string(r.name) + (dual ? ", two outputs" : ", one output"));
            CameraSimulator camera;
            camera.setParams(r.abilityType, dual ? "alarmOutCount=2\n" : "alarmOutCount=1\n");
            const auto builder = r.make();
            builder->setDeviceInfo(connectionTo(camera));
            std::string error;
            // The limits read must come first, because it sets the output count the write uses.
            ASSERT_EQ(builder->postGetAbilityReqCommand(error), 0);
            SettingsMap values = hostValues(r);
            ASSERT_EQ(builder->applyCurrentSetting(values, error), 0) << error;
            EXPECT_EQ(error, "");

            const auto sets = camera.setRequests();
            ASSERT_EQ(sets.size(), 1u);
            // audibleAlarm true becomes alarmSound=1. Record, SMTP and FTP are absent from
            // hostValues and go out as 0.
            EXPECT_EQ(sets[0].target,
                "/cgi-bin/param.cgi?action=set&type=" + std::string(r.paramType) + "&cameraID=1"
                + r.ownQuery + "&alarmOut=1" + (dual ? "&alarmOut2=1" : "")
                + "&alarmRecord=0&alarmSMTP=0&alarmFTP=0&alarmSound=1&alarmLED=0"
                + (r.snapshot ? "&alarmSnap=1" : "") + kTriangleQuery + wholeWeekQuery());
        }
    }
}

TEST(AreaRules, ParameterReplyBecomesSettingValues)
{
    // One reply text for every rule. Keys a rule does not read, such as draw and minLeftTime for
    // the others, never show up in its values.
    const std::string reply = "enableFlag=1\nalarmInterval=30\nsensitivity=4\n"
        "targetTypeEnable=1\ntargetType=2\nalarmOut2=1\nalarmRecord=1\nalarmSnap=1\ndraw=1\n"
        "minLeftTime=120\n";
    for (const AreaRule& r: kRules)
    {
        SCOPED_TRACE(r.name);
        CameraSimulator camera;
        camera.setParams(r.paramType, reply);
        const auto builder = r.make();
        builder->setDeviceInfo(connectionTo(camera));
        std::string error;
        ASSERT_EQ(builder->postGetReqCommand(error), 0) << error;
        SettingsMap values;
        ASSERT_EQ(builder->getCurrentSetting(values), 0);

        const std::string p = r.prefix;
        // Values common to every rule: alarmOut2=1 alone selects only channel 2, and alarmRecord=1
        // reads as true. Flags missing from the reply, such as alarmSound, read as false.
        SettingsMap expected{{r.reportSwitch, "true"}, {p + ".enable", "true"},
            {p + ".outputChannel", "[\"" + p + ".outputChannel2\"]"},
            {p + ".audibleAlarm", "false"}, {p + ".flashlightAlarm", "false"},
            {p + ".alarmRecord", "true"}, {p + ".SMTP", "false"}, {p + ".FTPLoad", "false"}};
        if (r.intervalAndSensitivity)
        {
            expected[p + ".alarmInterval"] = "30";
            expected[p + ".sensitivity"] = "4";
        }
        if (r.limitType)
            expected[p + ".limitType"] = p + ".limitType.car";
        if (r.snapshot)
            expected[p + ".snapshot"] = "true";
        // The reply has no region, so all eight slots report a null figure with an empty label and
        // showOnCamera false.
        for (int n = 1; n <= 8; ++n)
        {
            expected[p + ".polygon" + std::to_string(n) + ".figure"] =
                "{\"figure\": null, \"label\": \"\", \"showOnCamera\": false}";
        }
        EXPECT_EQ(values, expected);
    }

    // Illegal parking hides its camera values from the host and sends them back unchanged.
    CameraSimulator camera;
    camera.setParams("noParkingParam", reply);
    noparkingSettingsBuilder parking;
    parking.setDeviceInfo(connectionTo(camera));
    std::string error;
    parking.postGetReqCommand(error);
    SettingsMap values = hostValues(rule("illegal parking"));
    parking.applyCurrentSetting(values, error);
    ASSERT_EQ(camera.setRequests().size(), 1u);
    EXPECT_NE(camera.setRequests()[0].target.find(
        "&enableFlag=1&draw=1&alarmInterval=30&minLeftTime=120&alarmOut=1"), std::string::npos);
    EXPECT_EQ(camera.setRequests()[0].target.find("sensitivity"), std::string::npos);
    EXPECT_EQ(camera.setRequests()[0].target.find("targetType"), std::string::npos);
}

// --- Settings model -------------------------------------------------------------------------

std::string checkBox(const std::string& caption, const std::string& name)
{
    // Expected JSON is built as text. Tests compare parsed trees, so spacing here does not matter.
    return R"({"type": "CheckBox", "caption": ")" + caption + R"(", "name": ")" + name
        + R"(", "defaultValue": false})";
}

std::string spinBox(const std::string& caption, const std::string& name, int max)
{
    // Every spin box defaults to 1 with minimum 1. Only the maximum differs: 1800 for the
    // interval, 5 for sensitivity.
    return R"({"type": "SpinBox", "caption": ")" + caption + R"(", "name": ")" + name
        + R"(", "defaultValue": 1, "minValue": 1, "maxValue": )" + std::to_string(max) + "}";
}

// Builds the Section a builder should emit, given the Repeater count and whether a second output
// exists. It holds a polygon Repeater, then a Config group, then an Action group.
std::string expectedSection(const AreaRule& r, int count, bool dual)
{
    const std::string p = r.prefix;
    std::string config = checkBox("Enable", p + ".enable");
    if (r.intervalAndSensitivity)
    {
        config += ", " + spinBox("Alarm Interval(1-1800S)", p + ".alarmInterval", 1800) + ", "
            + spinBox("Sensitivity", p + ".sensitivity", 5);
    }
    if (r.limitType)
    {
        const std::string l = p + ".limitType";
        config += R"(, {"type": "ComboBox", "caption": "LimitType", "name": ")" + l
            + R"(", "defaultValue": ")" + l + R"(.close", "range": [")" + l + R"(.close", ")" + l
            + R"(.personcar", ")" + l + R"(.person", ")" + l + R"(.car"], "itemCaptions": {")"
            + l + R"(.close": "Close", ")" + l + R"(.personcar": "Person Or Car", ")" + l
            + R"(.person": "Person", ")" + l + R"(.car": "Car"}})";
    }
    const std::string out1 = "\"" + p + ".outputChannel1\"";
    const std::string out2 = "\"" + p + ".outputChannel2\"";
    // Output Channel always lists channel 1, and lists channel 2 only when dual.
    std::string action = R"({"type": "CheckBoxGroup", "caption": "Output Channel", "name": ")"
        + p + R"(.outputChannel", "defaultValue": [], "range": [)" + out1
        + (dual ? ", " + out2 : "") + R"(], "itemCaptions": {)" + out1 + ": \"1\""
        + (dual ? ", " + out2 + ": \"2\"" : "") + "}}";
    action += ", " + checkBox("Audible Alarm", p + ".audibleAlarm") + ", "
        + checkBox("Flashlight Alarm", p + ".flashlightAlarm") + ", "
        + checkBox("Alarm Record", p + ".alarmRecord") + ", " + checkBox("SMTP", p + ".SMTP")
        + ", " + checkBox("FTP Upload", p + ".FTPLoad");
    if (r.snapshot)
        action += ", " + checkBox("Snapshot", p + ".snapshot");
    const std::string figure = p + ".polygon#.figure";
    return R"({"type": "Section", "name": "intelligent.)" + p + R"(", "caption": ")" + r.caption
        + R"(", "items": [{"type": "GroupBox", "caption": ")" + r.caption + R"(", "items": [
            {"type": "Repeater", "count": )" + std::to_string(count) + R"(, "template": {
                "type": "GroupBox", "caption": "Polygon #", "filledCheckItems": [")" + figure
        + R"("], "items": [{"type": "PolygonFigure", "name": ")" + figure
        + R"(", "minPoints": 3, "maxPoints": 8}]}},
            {"type": "GroupBox", "caption": "Config", "items": [)" + config + R"(]},
            {"type": "GroupBox", "caption": "Action", "items": [)" + action + R"(]}]}]})";
}

// A parse error fails the test and shows the text, and the value is returned anyway.
Json parseText(const std::string& text)
{
    std::string error;
    const Json value = Json::parse(text, error);
    EXPECT_EQ(error, "") << text;
    return value;
}

TEST(AreaRules, SectionReportSwitchAndManifestEntry)
{
    for (const AreaRule& r: kRules)
    {
        struct Case { const char* ability; int count; bool dual; };
        // An empty limits reply gives 8 polygons and two outputs. maxRegionNum=4 with
        // alarmOutCount=1 gives 4 polygons and one output.
        for (const Case c: {Case{"", 8, true}, Case{"alarmOutCount=1\nmaxRegionNum=4\n", 4, false}})
        {
            SCOPED_TRACE(std::string(r.name) + " " + c.ability);
            CameraSimulator camera;
            camera.setParams(r.abilityType, c.ability);
            const auto builder = r.make();
            builder->setDeviceInfo(connectionTo(camera));
            std::string error;
            builder->postGetAbilityReqCommand(error);

            const std::string section = builder->getSettingSection();
            // A Section ends with ",\n" so Sections can be joined. Those two characters are cut
            // before parsing.
            ASSERT_EQ(section.substr(section.size() - 2), ",\n");
            const Json actual = parseText(section.substr(0, section.size() - 2));
            const Json expected = parseText(expectedSection(r, c.count, c.dual));
            EXPECT_EQ(actual, expected) << actual.dump() << "\n" << expected.dump();

            const std::string report = builder->getReportEventTypeItem();
            // The report item also ends with a comma; it is cut at the last comma, and the default
            // must be true.
            EXPECT_EQ(parseText(report.substr(0, report.rfind(','))),
                Json(Json::object{{"type", "CheckBox"}, {"caption", r.caption},
                    {"name", r.reportSwitch}, {"defaultValue", true}}));
            // The event type line is compared as exact text, with its fixed indentation, trailing
            // comma and newline.
            EXPECT_EQ(builder->getEventTypeId(), std::string("                { \"eventTypeId\": \"")
                + r.eventTypeId + "\" },\n");
        }
    }
}

// --- Notifications --------------------------------------------------------------------------

TEST(AreaRules, NotificationQuirks)
{
    // Each case lists the items inside one notification, whether an event comes out and is active,
    // and log lines that must appear exactly once or never.
    struct Case
    {
        const char* rule;
        const char* name;
        std::string items;
        bool event;
        bool active;
        std::vector<std::string> logged;
        std::vector<std::string> notLogged;
    };
    // No item in these cases carries 77, so "parse objectId:77" can only come from the
    // notification's Key. Where it is expected, the Key is logged; where it is forbidden, it is
    // not.
    const Case cases[] = {
        {"enter area", "the first state item decides; the Key's object id is logged",
            item("ObjectId", "5") + item("IsInside", "1") + item("ClassTypes", "Human")
                + item("IsInside", "0"),
            true, true, {"parse objectId:77"}, {"parse objectId:5", "parse ClassType:"}},
        {"enter area", "prefix and case", item("tt:ISINSIDE", "true"), true, true, {}, {}},
        {"enter area", "no state item", item("ObjectId", "5") + item("ClassTypes", "Human"),
            false, false, {}, {}},
        {"leave area", "either name, the first decides",
            "<tt:ElementItem Name=\"x\"/>" + item("IsOutsize", "0") + item("IsOutSide", "1"),
            true, false, {"parse objectId:77"}, {}},
        {"leave area", "IsOutsize", item("IsOutsize", "1"), true, true, {}, {}},
        {"leave area", "the enter-area item is not this rule's", item("IsInside", "1"), false,
            false, {}, {}},
        {"perimeter", "the last state item decides; Data items are logged, not the Key",
            item("ObjectId", "7") + item("IsObjectsAccess", "true") + item("ClassTypes", "Human")
                + item("tt:ISOBJECTSACCESS", "false"),
            true, false, {"parse objectId:7", "parse ClassType:Human"}, {"parse objectId:77"}},
        {"perimeter", "True is inactive", item("IsObjectsAccess", "True"), true, false, {}, {}},
        {"illegal parking", "object id 1 is a start",
            item("ClassTypes", "Car") + item("ObjectId", "1"), true, true,
            {"noparkingSettingsBuilder::parseNotifyMessagePacket", "parse objectId:1"},
            {"parse objectId:77", "parse ClassType:"}},
        {"illegal parking", "object id 17 is an end", item("ObjectId", "17"), true, false, {}, {}},
        {"illegal parking", "time stamp 0 is an end", item("TimeStamp", "0"), true, false, {}, {}},
        {"illegal parking", "a time stamp first decides",
            item("tt:TIMESTAMP", "5") + item("ObjectId", "0"), true, true, {},
            {"parse objectId:"}},
        {"illegal parking", "no state item", item("ClassTypes", "Car"), false, false,
            {"noparkingSettingsBuilder::parseNotifyMessagePacket"}, {}},
        {"area people limit", "own caption, the last decides",
            item("ObjectId", "5") + item("IsOverLimit", "1") + item("ClassTypes", "Human")
                + item("IsOverLimit", "true"),
            true, true, {"parse objectId:5", "parse ClassType:Human"}, {"parse objectId:77"}},
        {"area people limit", "no state item, still logged",
            item("ObjectId", "5") + item("ClassTypes", "Human"), false, false,
            {"parse objectId:5", "parse ClassType:Human"}, {}},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(std::string(c.rule) + ": " + c.name);
        const AreaRule& r = rule(c.rule);
        const auto builder = r.make();
        DeviceConnectionInfo info;
        // Only the channel is set, and parsing contacts no camera.
        info.channel = 1;
        builder->setDeviceInfo(info);
        Notification notification(notificationXml(r.topic, "Changed", "videosource_cam1", c.items));
        MetadataPacketList packets;
        LogCapture log;
        const auto event = builder->parseNotifyMessagePacket(notification.element(), packets);
        ASSERT_EQ(static_cast<bool>(event), c.event);
        if (event)
        {
            EXPECT_EQ(event->typeId(), r.eventTypeId);
            EXPECT_EQ(event->caption(),
                std::string(r.eventCaption) + (c.active ? ":STARTED" : ":FINISHED"));
            EXPECT_EQ(event->isActive(), c.active);
            EXPECT_EQ(event->attributeCount(), 0);
        }
        for (const auto& line: c.logged)
            EXPECT_EQ(log.count(line), 1u) << line;
        for (const auto& line: c.notLogged)
            EXPECT_EQ(log.count(line), 0u) << line;
        // Every line the parse writes must start with the builder's own bracketed log prefix.
        const std::string logPrefix = std::string("[") + builder->descriptor().logPrefix + "] ";
        for (const auto& line: log.lines())
            EXPECT_EQ(line.rfind(logPrefix, 0), 0u) << line;
        // Parsing only returns an event; it adds nothing to the packet list.
        EXPECT_TRUE(packets.empty());
    }

    // Every rule refuses the others' topics and the intrusion one, and keeps its log prefix.
    for (const AreaRule& r: kRules)
    {
        SCOPED_TRACE(r.name);
        const auto builder = r.make();
        // The intrusion topic belongs to no area rule, so each rule logs "parse Topic fail" once
        // and returns nothing. An Initialized operation on the rule's own topic is refused too.
        Notification notification(notificationXml(
            "tns1:RuleEngine/FieldDetector/ObjectsInside", "Changed", "", item(r.stateItem, "1")));
        MetadataPacketList packets;
        LogCapture log;
        EXPECT_FALSE(builder->parseNotifyMessagePacket(notification.element(), packets));
        EXPECT_EQ(log.count("parse Topic fail"), 1u);
        // Changed only.
        Notification initialized(notificationXml(r.topic, "Initialized", "", item(r.stateItem, "1")));
        EXPECT_FALSE(builder->parseNotifyMessagePacket(initialized.element(), packets));
    }
}

// --- Errors and logs ------------------------------------------------------------------------

TEST(AreaRules, ErrorTextsAndLogLines)
{
    // Checks three failures per rule: no connection at all, a camera answering every write with
    // Error, and reads answered with error status codes.
    for (const AreaRule& r: kRules)
    {
        SCOPED_TRACE(r.name);
        const std::string logPrefix = std::string("[") + r.make()->descriptor().logPrefix + "] ";
        const std::string className = r.make()->descriptor().className;
        {
            // A write that cannot reach the camera; a read likewise.
            const auto builder = r.make();
            builder->setDeviceInfo(refusedConnection());
            SettingsMap values = hostValues(r);
            // The size is taken before the call, so the expected log count covers only the host's
            // own entries.
            const size_t entries = values.size();
            std::string error = "earlier;";
            LogCapture log;
            EXPECT_EQ(builder->applyCurrentSetting(values, error), -1);
            // setFailureAppends decides whether the failure text is appended to the earlier error
            // or replaces it. A failed read always appends.
            EXPECT_EQ(error, r.setFailureAppends ? "earlier;Post Set Request Fail"
                : "Post Set Request Fail");
            // Every entry the host gave, before the rule's own missing names are added.
            EXPECT_EQ(log.count("applyCurrentSetting Key: "), r.logsAppliedValues ? entries : 0u);
            if (r.logsAppliedValues)
            {
                EXPECT_EQ(log.count(logPrefix + "applyCurrentSetting Key: " + r.prefix
                    + ".enable, Value: true"), 1u);
            }
            error = "x;";
            EXPECT_EQ(builder->postGetReqCommand(error), -1);
            EXPECT_EQ(error, "x;Post Get Request Fail");
            EXPECT_EQ(log.count(logPrefix + "postGetReqCommand Fail nRet:-1"),
                r.logsReadFailure ? 1u : 0u);
            // A failed connection does not withdraw the rule.
            EXPECT_TRUE(builder->isRuleSupported());
        }
        {
            // The camera refuses the write.
            CameraOptions options;
            options.setReply = {200, "Error"};
            CameraSimulator camera(options);
            camera.setParams(r.paramType, "");
            const auto builder = r.make();
            builder->setDeviceInfo(connectionTo(camera));
            SettingsMap values = hostValues(r);
            std::string error = "earlier;";
            LogCapture log;
            EXPECT_EQ(builder->applyCurrentSetting(values, error), -1);
            // A refused write appends the rule's set label and the reply text, and the log line
            // carries the class name.
            EXPECT_EQ(error, std::string("earlier;") + r.setLabel + "Error");
            EXPECT_EQ(log.count(logPrefix + className
                + "::parseSetReqCommand urlResponse fail, urlResponse:Error"), 1u);
        }
        {
            // Error replies: a failing web server (5xx) withdraws nothing; the camera's refusal
            // of the limits read withdraws only illegal parking, of the parameter read every rule.
            CameraSimulator camera;
            camera.script("/cgi-bin/param.cgi", "get", r.abilityType, {503, ""});
            const auto builder = r.make();
            builder->setDeviceInfo(connectionTo(camera));
            std::string error;
            EXPECT_EQ(builder->postGetAbilityReqCommand(error), -1);
            // A 503 is named in the error text, but the rule stays supported.
            EXPECT_EQ(error, std::string(r.abilityLabel) + "Error,return=503");
            EXPECT_TRUE(builder->isRuleSupported());

            camera.script("/cgi-bin/param.cgi", "get", r.abilityType, {404, ""});
            error.clear();
            LogCapture log;
            EXPECT_EQ(builder->postGetAbilityReqCommand(error), -1);
            EXPECT_EQ(error, std::string(r.abilityLabel) + "Error,return=404");
            EXPECT_EQ(log.count(logPrefix + className + "::parseGetAbilityReqCommand urlResponse "
                "fail, urlResponse:Error,return=404"), 1u);
            // A 404 on the limits read withdraws only rules flagged abilityErrorWithdraws, and
            // their Section then becomes empty.
            EXPECT_EQ(builder->isRuleSupported(), !r.abilityErrorWithdraws);
            EXPECT_EQ(builder->getSettingSection().empty(), r.abilityErrorWithdraws);

            camera.script("/cgi-bin/param.cgi", "get", r.paramType, {404, ""});
            error.clear();
            // A withdrawn rule skips the parameter read; for any other rule, its 404 withdraws it.
            // Either way the rule ends unsupported, with an empty report item and an empty event
            // type line.
            const int result = builder->postGetReqCommand(error);
            if (r.abilityErrorWithdraws)
            {
                EXPECT_EQ(result, 0); //< Withdrawn already: nothing is sent.
                EXPECT_EQ(error, "");
            }
            else
            {
                EXPECT_EQ(result, -1);
                EXPECT_EQ(error, std::string(r.getLabel) + "Error,return=404");
            }
            EXPECT_FALSE(builder->isRuleSupported());
            EXPECT_EQ(builder->getReportEventTypeItem(), "");
            EXPECT_EQ(builder->getEventTypeId(), "");
        }
    }
}

// --- Round trip through the camera ----------------------------------------------------------

TEST(AreaRules, TwoFiguresAndScheduleRoundTripThroughTheCamera)
{
    for (const AreaRule& r: kRules)
    {
        SCOPED_TRACE(r.name);
        CameraOptions options;
        // The camera stores what it is sent. The writer reads and then writes two figures and a
        // schedule, and a fresh reader reads them back.
        options.applySetsToStore = true;
        CameraSimulator camera(options);
        // The stored reply has draw, minLeftTime and interval 7, so illegal parking, which sends
        // camera values back, has values to keep.
        camera.setParams(r.paramType, "enableFlag=0\ndraw=1\nminLeftTime=120\nalarmInterval=7\n");

        const auto writer = r.make();
        writer->setDeviceInfo(connectionTo(camera));
        std::string error;
        ASSERT_EQ(writer->postGetReqCommand(error), 0) << error;
        SettingsMap values = hostValues(r);
        values[std::string(r.prefix) + ".polygon2.figure"] = kSquare;
        ASSERT_EQ(writer->applyCurrentSetting(values, error), 0) << error;
        SettingsMap written;
        // These are the values the writer holds after applying. A fresh read from the camera must
        // equal them.
        writer->getCurrentSetting(written);

        const auto reader = r.make();
        reader->setDeviceInfo(connectionTo(camera));
        ASSERT_EQ(reader->postGetReqCommand(error), 0) << error;
        SettingsMap readBack;
        reader->getCurrentSetting(readBack);

        // The camera keeps the points, not the colour or the on-screen flag.
        auto points = [](const std::string& text) { return parseText(text)["figure"]["points"]; };
        for (const char* n: {"1", "2"})
        {
            const std::string name = std::string(r.prefix) + ".polygon" + n + ".figure";
            EXPECT_EQ(points(readBack[name]), points(written[name])) << name;
            // Non-empty points show the figure really went through the camera, rather than both
            // sides being null.
            EXPECT_FALSE(points(readBack[name]).array_items().empty()) << name;
            readBack.erase(name);
            written.erase(name);
        }
        EXPECT_EQ(readBack, written);

        EXPECT_EQ(reader->figures().count(), 2);
        // The rule's own values must match, and the schedule must hold all seven days 0 to 6, each
        // ending at 86400.
        EXPECT_EQ(reader->values().own, writer->values().own);
        ASSERT_EQ(reader->values().weekDayCount, 7);
        for (size_t day = 0; day < 7; ++day)
        {
            EXPECT_EQ(reader->values().schedule[day].weekDay, static_cast<int>(day));
            EXPECT_EQ(reader->values().schedule[day].endTime, 86400);
        }
    }
    // A new illegal-parking builder starts with minLeftTime 5, the value its ownQuery shows when
    // it writes without a read.
    EXPECT_EQ(noparkingSettingsBuilder().values().ownValue("minLeftTime"), 5);
}

// --- Through the built module ---------------------------------------------------------------

std::string metadata(const AreaRule& r)
{
    // Object id 1 and a true state make every rule report a start, illegal parking included, where
    // id 1 means a start.
    return metadataStream(notificationXml(r.topic, "Changed", "videosource_cam1",
            item("ObjectId", "1") + item(r.stateItem, "true")));
}

TEST(AreaRulesThroughModule, EachNotificationBecomesItsEvent)
{
    const auto& module = kx::test::builtModule();
    ASSERT_TRUE(module.isLoaded()) << module.errorText();
    CameraSimulator camera;
    camera.setParams("deviceInfo", "model=KX-100\n");
    camera.setParams("perimeterParam", "");
    for (const AreaRule& r: kRules)
    {
        camera.setParams(r.abilityType, "alarmOutCount=2\n");
        camera.setParams(r.paramType, "enableFlag=1\n");
    }

    auto engine = module.createPlugin(0)->createEngine().value();
    ASSERT_TRUE(engine);
    const auto info = kx::host::makeDeviceInfo(
        {camera.deviceUrl(1), "Kalmero Inc", "KX-100", "admin", "admin123"});
    kx::host::PacketRecorder recorder;
    {
        // The agent lives only in this scope, and its handler is cleared before the scope ends.
        auto agent = engine->obtainDeviceAgent(info.get()).value();
        ASSERT_TRUE(agent);
        agent->setHandler(&recorder);
        const std::string manifest = agent->manifest().value();
        for (const AreaRule& r: kRules)
            EXPECT_NE(manifest.find(r.eventTypeId), std::string::npos) << r.eventTypeId;
        int64_t timestamp = 100;
        for (const AreaRule& r: kRules)
        {
            const std::string text = metadata(r);
            auto packet = nx::sdk::makeRefCounted<nx::sdk::analytics::CustomMetadataPacket>(
                "xml", std::vector<char>(text.begin(), text.end()), timestamp++);
            EXPECT_TRUE(agent->pushDataPacket(packet.get()).isOk());
        }
        agent->setHandler(nullptr);
    }
    const auto packets = recorder.packets();
    // There is one recorded packet per pushed notification, in push order, and each timestamp is
    // 100 plus its index.
    ASSERT_EQ(packets.size(), std::size(kRules));
    for (size_t i = 0; i < std::size(kRules); ++i)
    {
        SCOPED_TRACE(kRules[i].name);
        EXPECT_EQ(packets[i]["events"][0]["typeId"], kRules[i].eventTypeId);
        EXPECT_EQ(packets[i]["events"][0]["caption"],
            std::string(kRules[i].eventCaption) + ":STARTED");
        EXPECT_EQ(packets[i]["events"][0]["isActive"], true);
        EXPECT_EQ(packets[i]["timestampUs"], static_cast<int64_t>(100 + i));
    }
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
