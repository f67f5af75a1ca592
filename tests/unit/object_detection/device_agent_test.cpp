// The object-detection device agent driven directly, as the host drives it.

#include <cfloat>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.h"

#include "object_detection_test_support.h"

namespace nx::vms_server_plugins::analytics::object_detection::test {
namespace {

using analytics::test::LogCapture;
using nlohmann::json;

// Returns the typeIds of an object packet in the order the objects appear.
std::vector<std::string> typeIds(const json& objectPacket)
{
    std::vector<std::string> ids;
    for (const auto& object: objectPacket["objects"])
        ids.push_back(object["typeId"]);
    return ids;
}

// Three metadata packets before the first frame produce no packets and no log lines. After a frame
// at 2000, one object gives two packets: the object packet and its best shot.
TEST(ObjectDetectionAgent, MetadataBeforeTheFirstVideoFrameIsDroppedSilently)
{
    AgentHarness h;
    LogCapture log;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(h.metadata(xmlFrame(xmlObject("1", "Human") + xmlObject("2", "Car")), 1000));
    EXPECT_TRUE(h.take().empty());
    EXPECT_TRUE(log.lines().empty());

    ASSERT_TRUE(h.video(2000));
    EXPECT_TRUE(h.metadata(xmlFrame(xmlObject("1", "Human"))));
    EXPECT_EQ(h.take().size(), 2u);
}

// Each case runs on a fresh agent after a frame at 1000. packets counts everything handed to the
// host, and objects counts the first packet's objects. A topic alone yields an empty object
// packet. Everything after a zero byte is ignored, and "FRAME" in another case does not match.
TEST(ObjectDetectionAgent, PacketFilter)
{
    const std::string topicOnly = xmlStream(
        "<tt:Event><wsnt:NotificationMessage xmlns:wsnt=\"n\"><wsnt:Topic>tns1:RuleEngine/ObjectDetection/Object"
        "</wsnt:Topic></wsnt:NotificationMessage></tt:Event>");
    struct Case { const char* name; std::string text; size_t packets; size_t objects; };
    const Case cases[] = {
        {"frame", xmlFrame(xmlObject("1", "Human")), 2, 1},
        {"topic without VideoAnalytics: empty object packet", topicOnly, 1, 0},
        {"neither text", xmlStream("<tt:Event>tns1:RuleEngine/FieldDetector/ObjectsInside</tt:Event>"), 0, 0},
        {"case matters", xmlStream("<tt:VideoAnalytics><tt:FRAME/></tt:VideoAnalytics>"), 0, 0},
        {"text ends at a zero byte", std::string("<x/>") + '\0' + xmlFrame(xmlObject("1", "Human")), 0, 0},
        {"empty data", "", 0, 0},
        {"VideoAnalytics without Frame", xmlStream("<tt:VideoAnalytics/><Frame/>"), 0, 0},
        {"no XML", "Frame Frame Frame <", 0, 0},
        {"no MetadataStream root", "<Other><VideoAnalytics><Frame/></VideoAnalytics></Other>", 0, 0},
    };
    for (const auto& c: cases)
    {
        AgentHarness h;
        h.video(1000);
        EXPECT_TRUE(h.metadata(c.text, /*packetTimestampUs*/ 77)) << c.name;
        const auto packets = h.take();
        ASSERT_EQ(packets.size(), c.packets) << c.name;
        if (!packets.empty())
        {
            EXPECT_EQ(packets[0]["objects"].size(), c.objects) << c.name;
            // Stamped with the latest video frame, never with the metadata packet's own time.
            for (const auto& packet: packets)
                EXPECT_EQ(packet["timestampUs"], 1000) << c.name;
        }
    }

    // Text that is not XML and a document with the wrong root log one distinct line each. A null
    // packet returns an error and logs the stream filter message.
    AgentHarness h;
    LogCapture log;
    h.video(1000);
    h.metadata("Frame <");
    h.metadata("<Other>Frame</Other>");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
        "[device_agent] 618zq parse xml doc error!", "[device_agent] 625parse xml, no find Parameters!"}));
    EXPECT_FALSE(h.agent->pushDataPacket(nullptr).isOk());
    EXPECT_TRUE(log.contains("[device_agent] ERROR: Received Custom Metadata packet, contrary to streamTypeFilter in Manifest."));
}

// Camera coordinates run from -1 to 1 with y pointing up; the host's box starts at the top-left
// corner. For example left 0, top 0, right 0.5, bottom -0.5 gives x 0.5, y 0.5, width 0.25 and
// height 0.25. An unparsable "abc" counts as 0. " +0.5e0xyz" reads as 0.5 and "1,5" as 1. In the
// extreme case right minus left is 6e38, more than a float can hold, so the width becomes FLT_MAX
// / 2 and x becomes -1.5e38.
TEST(ObjectDetectionAgent, BoundingBoxConversion)
{
    struct Case { const char* box; float x, y, width, height; };
    const Case cases[] = {
        {R"(left="-1" top="1" right="1" bottom="-1")", 0, 0, 1, 1},
        {R"(left="0" top="0" right="0.5" bottom="-0.5")", 0.5F, 0.5F, 0.25F, 0.25F},
        {R"(left="-1" top="1" bottom="-1")", 0, 0, -1, 1},
        {R"(top="1" right="0.5" bottom="-1")", -1, 0, 0.25F, 1},
        {R"(left="abc" top="1" right="1" bottom="-1")", 0.5F, 0, 0.5F, 1},
        {R"(left=" +0.5e0xyz" top="1,5" right="1" bottom="-1")", 0.75F, 0, 0.25F, 1},
        {"", -1, -1, -1, -1},
        // Names compare without prefix and case; the first attribute of a name counts.
        {R"(tt:LEFT="0" left="-1" Top="0" x:right="0.5" BOTTOM="-0.5" bottom="1")", 0.5F, 0.5F, 0.25F, 0.25F},
        // Far outside the camera's range: the extents overflow a float and are held finite.
        {R"(left="-3e38" top="3e38" right="3e38" bottom="-3e38")", -1.5e38F, -1.5e38F, FLT_MAX / 2, FLT_MAX / 2},
        {R"(left="3e38" top="-3e38" right="-3e38" bottom="3e38")", 1.5e38F, 1.5e38F, -FLT_MAX / 2, -FLT_MAX / 2},
    };
    for (const auto& c: cases)
    {
        AgentHarness h;
        h.video(1000);
        h.metadata(xmlFrame(xmlObject("1", "Human", c.box)));
        const auto packets = h.take();
        ASSERT_EQ(packets.size(), 2u) << c.box;
        const auto& box = packets[0]["objects"][0]["box"];
        EXPECT_FLOAT_EQ(box["x"].get<float>(), c.x) << c.box;
        EXPECT_FLOAT_EQ(box["y"].get<float>(), c.y) << c.box;
        EXPECT_FLOAT_EQ(box["width"].get<float>(), c.width) << c.box;
        EXPECT_FLOAT_EQ(box["height"].get<float>(), c.height) << c.box;
    }

    // Converting one box writes two lines starting "x:", the raw right and bottom values, and the
    // converted box.
    AgentHarness h;
    h.video(1000);
    LogCapture log;
    h.metadata(xmlFrame(xmlObject("1", "Human", R"(left="0" top="0" right="0.5" bottom="-0.5")")));
    EXPECT_EQ(log.linesWith("[device_agent] x:").size(), 2u);
    EXPECT_TRUE(log.contains("[device_agent] right:0.5"));
    EXPECT_TRUE(log.contains("[device_agent] bottom:-0.5"));
    EXPECT_TRUE(log.contains("[device_agent] x:0.5y:0.5width:0.25boundingBox.Height0.25"));
}

// A later object missing its BoundingBox or Type stops the walk, so the Car after it is never
// reported, and one line names what was missing. An empty ObjectId also ends the walk. Unknown
// classes and empty Type text are skipped while the walk goes on. Tracks are created only for
// objects that are reported.
TEST(ObjectDetectionAgent, ObjectWalk)
{
    const std::string noBox = "<tt:Object ObjectId=\"2\"><tt:Appearance><tt:Class><tt:Type>Human</tt:Type>"
        "</tt:Class></tt:Appearance></tt:Object>";
    const std::string noType = "<tt:Object ObjectId=\"2\"><tt:Appearance><tt:Shape><tt:BoundingBox left=\"0\"/>"
        "</tt:Shape></tt:Appearance></tt:Object>";
    struct Case { const char* name; std::string inner; std::vector<std::string> types; const char* logLine; };
    const Case cases[] = {
        {"second object without BoundingBox", xmlObject("1", "Human") + noBox + xmlObject("3", "Car"),
            {"AI.Person"}, "[device_agent] parse xml, no find BoundingBox!"},
        {"second object without Type", xmlObject("1", "Human") + noType + xmlObject("3", "Car"),
            {"AI.Person"}, "[device_agent] parse xml, no find Type!"},
        {"ObjectTree after the first object",
            xmlObject("1", "Human") + xmlDeletes("<tt:Delete ObjectId=\"1\"/>") + xmlObject("3", "Car"),
            {"AI.Person"}, nullptr},
        {"unknown class skipped, walk goes on",
            xmlObject("1", "HumanBody") + xmlObject("2", "Face") + xmlObject("3", "Fire") + xmlObject("4", "Bus"),
            {"AI.Face", "AI.Bus"}, nullptr},
        {"object without ObjectId ends the walk", xmlObject("1", "Car") + xmlObject("", "Car") + xmlObject("3", "Car"),
            {"AI.Car"}, "[device_agent] parse xml, no find ObjectId!"},
        {"Type without text is skipped", xmlObject("1", "") + xmlObject("2", "Truck"), {"AI.Truck"}, nullptr},
        {"no reportable object", xmlObject("1", "LicensePlate"), {}, nullptr},
    };
    for (const auto& c: cases)
    {
        AgentHarness h;
        h.video(1000);
        LogCapture log;
        h.metadata(xmlFrame(c.inner));
        const auto packets = h.take();
        ASSERT_EQ(packets.size(), 1 + c.types.size()) << c.name;
        EXPECT_EQ(typeIds(packets[0]), c.types) << c.name;
        if (c.logLine)
        {
            EXPECT_EQ(log.count(c.logLine), 1u) << c.name;
        }
        EXPECT_EQ(h.agent->objectTrackCount(), c.types.size()) << c.name;
    }
}

// A missing Likelihood gives confidence 1.0. The attribute name matches in any case, and a leading
// space is accepted. Text that doesn't read as a finite number, such as "abc", or "1e999" which
// overflows, gives 0.
TEST(ObjectDetectionAgent, Likelihood)
{
    struct Case { const char* attributes; float confidence; };
    const Case cases[] = {
        {R"( Likelihood="0.87")", 0.87F}, {"", 1.0F}, {R"( Likelihood="abc")", 0.0F},
        {R"( likelihood=" 0.5")", 0.5F}, {R"( Likelihood="0,75")", 0.0F}, {R"( Likelihood="1e999")", 0.0F},
    };
    for (const auto& c: cases)
    {
        AgentHarness h;
        h.video(1000);
        h.metadata(xmlFrame(xmlObject("1", "Human", kWholeBox, c.attributes)));
        const auto packets = h.take();
        ASSERT_EQ(packets.size(), 2u) << c.attributes;
        EXPECT_FLOAT_EQ(packets[0]["objects"][0]["confidence"].get<float>(), c.confidence) << c.attributes;
    }
}

// Each case pushes the same object twice, with the video clock between them. A gap of 0.5 s logs
// nothing, while 0.6 s and 5 s log the two clocks in whole seconds. Only a gap over 5 s, such as
// 5.000001 s or -3 s to 2.5 s, clears every object and gives the reappearing object a new trackId.
TEST(ObjectDetectionAgent, StalenessThresholds)
{
    struct Case { int64_t objectUs; int64_t videoUs; const char* logLine; bool cleared; };
    const Case cases[] = {
        {10000000, 10500000, nullptr, false},
        {10000000, 10600000, "[device_agent] 632m_lastVideoFrameTimestampUs:10 m_lastObjectTimestampUs:10", false},
        {10000000, 15000000, "[device_agent] 632m_lastVideoFrameTimestampUs:15 m_lastObjectTimestampUs:10", false},
        {11000000, 16000001, "[device_agent] 632m_lastVideoFrameTimestampUs:16 m_lastObjectTimestampUs:11", true},
        {-3000000, 2500000, "[device_agent] 632m_lastVideoFrameTimestampUs:2 m_lastObjectTimestampUs:-3", true},
    };
    for (const auto& c: cases)
    {
        AgentHarness h;
        h.video(c.objectUs);
        h.metadata(xmlFrame(xmlObject("5", "Human")));
        const auto first = h.take();
        ASSERT_EQ(first.size(), 2u);

        h.video(c.videoUs);
        LogCapture log;
        h.metadata(xmlFrame(xmlObject("5", "Human")));
        const auto second = h.take();
        ASSERT_EQ(second.size(), 2u);
        EXPECT_EQ(second[0]["timestampUs"], c.videoUs);
        EXPECT_EQ(log.count("[device_agent] 632"), c.logLine ? 1u : 0u) << c.videoUs;
        if (c.logLine)
        {
            EXPECT_TRUE(log.contains(c.logLine)) << c.logLine;
        }
        EXPECT_EQ(log.count("[device_agent] 637Clear All Object"), c.cleared ? 1u : 0u) << c.videoUs;
        // A cleared map gives the reappearing object a new track.
        EXPECT_EQ(first[0]["objects"][0]["trackId"] != second[0]["objects"][0]["trackId"], c.cleared) << c.videoUs;
    }

    // The first packet compares against 0; a notification without frame does not move the object clock.
    AgentHarness h;
    // Before any object the object clock is 0, so a frame at 6 s already counts as stale and
    // clears. A notification without a Frame does not move that clock, so the next one compares 7
    // s against 0 again.
    h.video(6000000);
    LogCapture log;
    h.metadata(xmlStream("<Topic>tns1:RuleEngine/ObjectDetection/Object</Topic>"));
    h.video(7000000);
    h.metadata(xmlStream("<Topic>tns1:RuleEngine/ObjectDetection/Object</Topic>"));
    EXPECT_EQ(log.linesWith("m_lastObjectTimestampUs:0").size(), 2u);
    EXPECT_EQ(log.count("637Clear All Object"), 2u);
    // Extreme clocks do not overflow.
    h.video(INT64_MAX);
    h.metadata(xmlFrame(xmlObject("1", "Human")));
    h.video(INT64_MIN);
    h.metadata(xmlFrame(xmlObject("1", "Human")));
    EXPECT_EQ(h.take().back()["timestampUs"], INT64_MIN);
}

// With no settings applied all three classes are reported. Any setSettings call then replaces the
// switches, and a key left out counts as off, so an empty map reports nothing. "1" and "TRUE"
// count as on.
TEST(ObjectDetectionAgent, ClassSwitchesFromSettings)
{
    const std::string frame = xmlFrame(xmlObject("1", "Human") + xmlObject("2", "HumanFace") + xmlObject("3", "Car"));
    struct Case { json settings; std::vector<std::string> types; };
    const Case cases[] = {
        {json::object(), {}},
        {{{"ai.person.enable", "true"}, {"ai.face.enable", "false"}, {"ai.vehicle.enable", "true"}},
            {"AI.Person", "AI.Car"}},
        {{{"ai.person.enable", "1"}, {"ai.face.enable", "TRUE"}, {"ai.vehicle.enable", "1"}}, {"AI.Person", "AI.Car"}},
        {{{"ai.person.enable", "true"}, {"ai.face.enable", "true"}}, {"AI.Person", "AI.Face"}},
        {{{"ai.person.enable", "false"}, {"ai.face.enable", "true"}, {"ai.vehicle.enable", "true"}},
            {"AI.Face", "AI.Car"}},
    };
    for (const auto& c: cases)
    {
        AgentHarness h;
        h.video(1000);
        h.metadata(frame);
        EXPECT_EQ(typeIds(h.take()[0]), (std::vector<std::string>{"AI.Person", "AI.Face", "AI.Car"}));
        h.settings(c.settings);
        h.metadata(frame);
        EXPECT_EQ(typeIds(h.take()[0]), c.types) << c.settings.dump();
    }
}

// Class names match exactly. Case, a trailing space, or an unknown class gives an empty id, which
// means not reported, and so does nullptr.
TEST(ObjectDetectionAgent, ObjectTypeIdFromClass)
{
    AgentHarness h;
    const std::map<std::string, std::string> allOn = {
        {"Human", "AI.Person"}, {"Person", "AI.Person"}, {"HumanFace", "AI.Face"}, {"Face", "AI.Face"},
        {"Vehicle", "AI.Vehicle"}, {"Motorcycle", "AI.Motorcycle"}, {"Car", "AI.Car"}, {"Bus", "AI.Bus"},
        {"Truck", "AI.Truck"}, {"human", ""}, {"Human ", ""}, {"CAR", ""}, {"LicensePlate", ""},
        {"HumanBody", ""}, {"Fire", ""}, {"", ""}};
    for (const auto& [name, type]: allOn)
        EXPECT_EQ(h.agent->objectTypeIdFromClass(name.c_str()), type) << name;
    EXPECT_EQ(h.agent->objectTypeIdFromClass(nullptr), "");

    // With ai.vehicle.enable absent from the settings, every vehicle class maps to an empty id.
    h.settings({{"ai.face.enable", "true"}, {"ai.person.enable", "true"}});
    for (const char* vehicle: {"Vehicle", "Motorcycle", "Car", "Bus", "Truck"})
        EXPECT_EQ(h.agent->objectTypeIdFromClass(vehicle), "") << vehicle;
    h.settings({{"ai.face.enable", "true"}});
    EXPECT_EQ(h.agent->objectTypeIdFromClass("Human"), "");
    EXPECT_EQ(h.agent->objectTypeIdFromClass("Face"), "AI.Face");
}

// The frame at 1000 is followed by one at 123456789, and the metadata is stamped 42. Both the
// object packet and every best shot carry 123456789, the latest frame's time. Best shots follow in
// object order, each with a non-nil trackId, the whole-frame box and no image.
TEST(ObjectDetectionAgent, DeliveryOrderAndTimestamps)
{
    AgentHarness h;
    h.video(1000);
    h.video(123456789);
    h.metadata(xmlFrame(xmlObject("1", "Human") + xmlObject("2", "Bus") + xmlObject("3", "Face")), 42);
    const auto packets = h.take();
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(packets[0]["packet"], "object");
    EXPECT_EQ(packets[0]["timestampUs"], 123456789);
    EXPECT_EQ(packets[0]["durationUs"], 0);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& shot = packets[i + 1];
        EXPECT_EQ(shot["packet"], "bestShot");
        EXPECT_EQ(shot["trackId"], packets[0]["objects"][i]["trackId"]);
        EXPECT_NE(shot["trackId"], "00000000-0000-0000-0000-000000000000");
        EXPECT_EQ(shot["timestampUs"], 123456789);
        EXPECT_EQ(shot["box"], (json{{"x", 0.0}, {"y", 0.0}, {"width", 1.0}, {"height", 1.0}}));
        EXPECT_EQ(shot["imageSize"], 0);
        EXPECT_EQ(shot["imageFormat"], "");
        EXPECT_TRUE(packets[0]["objects"][i]["attributes"].empty());
    }
}

// The manifest is compared as JSON and also as text: capabilities must come before supportedTypes,
// the text ends in a newline, and a second call returns the same string. setSettings succeeds but
// returns an empty value.
TEST(ObjectDetectionAgent, ManifestAndSettingsAnswer)
{
    AgentHarness h;
    const std::string manifest = h.agent->manifest().value();
    EXPECT_EQ(json::parse(manifest), json::parse(R"({"capabilities": "disableStreamSelection", "supportedTypes":
        [{"objectTypeId": "AI.Person"}, {"objectTypeId": "AI.Face"}, {"objectTypeId": "AI.Vehicle"}]})"));
    EXPECT_LT(manifest.find("capabilities"), manifest.find("supportedTypes"));
    EXPECT_EQ(manifest.back(), '\n');
    EXPECT_EQ(h.agent->manifest().value(), manifest);

    const auto result = h.agent->setSettings(kx::host::makeStringMap({{"ai.face.enable", "false"}}).get());
    EXPECT_TRUE(result.isOk());
    EXPECT_FALSE(result.value());
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::object_detection::test
