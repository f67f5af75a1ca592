// The licence-plate device agent: camera plate notifications in, plate objects and best shots out.

#include <clocale>
#include <cstdio>
#include <cmath>
#include <locale>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/decimal_comma_locale.h"
#include "support/log_capture.h"

#include "lpr_test_support.h"

namespace nx::vms_server_plugins::analytics::lpr::test {
namespace {

using nx::sdk::Uuid;
using nx::sdk::analytics::ObjectMetadata;
using nx::vms_server_plugins::analytics::test::LogCapture;
using Attributes = std::vector<std::pair<std::string, std::string>>;

// Drives the plate device agent through AgentUnderTest: a video frame sets the current timestamp,
// a camera notification document is pushed as metadata, and the packets the agent hands over are
// read back from test.collector. Normally that is one object packet followed by its best shot.
// Most tests are tables of rows, each run on a fresh agent under SCOPED_TRACE, pinning attribute
// mapping, notification structure and channel matching, base64 best-shot images, box conversion
// and the attribute switch. LogCapture records the agent's log lines so a row can demand an exact
// line or none. The helpers at the top unpack objects, attributes and boxes from the collected
// packets.
Attributes attributesOf(const ObjectMetadata& object)
{
    Attributes result;
    for (const auto& attribute: object.attributes())
    {
        // Every emitted attribute is expected at full confidence; a mismatch prints the
        // attribute's name.
        EXPECT_FLOAT_EQ(attribute->confidence(), 1.0F) << attribute->name();
        // Pairs keep the emitted order, so comparing with the expected lists, which are in name
        // order, also checks that order.
        result.emplace_back(attribute->name(), attribute->value());
    }
    return result;
}

// Compares with float tolerance; the tests use -1 in all four fields for a box never set and
// 0,0,1,1 for a best shot without an image.
void expectBox(const nx::sdk::analytics::Rect& box, float x, float y, float width, float height)
{
    EXPECT_FLOAT_EQ(box.x, x);
    EXPECT_FLOAT_EQ(box.y, y);
    EXPECT_FLOAT_EQ(box.width, width);
    EXPECT_FLOAT_EQ(box.height, height);
}

/** The one object of the one object packet of a notification; fails the test otherwise. */
const ObjectMetadata* onlyObject(const AgentUnderTest& test)
{
    const auto packets = test.collector.packets();
    // No packet at all yields null instead of indexing an empty list; callers then fail on
    // ASSERT_TRUE.
    if (packets.empty())
        return nullptr;
    const auto* objects = asObjects(packets[0].get());
    // Only the first packet is inspected, so a best shot after it does not matter here.
    return objects && objects->count() == 1 ? objects->at(0) : nullptr;
}

TEST(LprDeviceAgent, ManifestIsExactAndParses)
{
    // The manifest text is compared byte for byte, so any change in key order, spacing or item
    // spelling, Foreward included, must be made here too.
    const std::string expected =
        R"({"capabilities": "disableStreamSelection", "supportedTypes": [{"objectTypeId": "Brisal.LicensePlate", )"
        R"("attributes": ["PlateNumber", "Label", "VehicleColor", "VehicleOrientation", "VehicleType", "VehicleBrand"]}], )"
        R"("typeLibrary": {"objectTypes": [{"id": "Brisal.LicensePlate", "name": "LicensePlate", "attributes": [)"
        R"({"type": "String", "name": "PlateNumber"}, {"type": "Enum", "subtype": "LPR.Label", "name": "Label"}, )"
        R"({"type": "Color", "subtype": "LPR.Color", "name": "VehicleColor"}, )"
        R"({"type": "Enum", "subtype": "LPR.VehicleOrientation", "name": "VehicleOrientation"}, )"
        R"({"type": "Enum", "subtype": "LPR.VehicleType", "name": "VehicleType"}, )"
        R"({"type": "String", "name": "VehicleBrand"}]}], "enumTypes": [)"
        R"({"id": "LPR.Label", "name": "Enum Type from Label", "items": ["Whitelisted", "Blacklisted", "Temporary"]}, )"
        R"({"id": "LPR.VehicleOrientation", "name": "Enum Type from VehicleOrientation", "items": ["Foreward", "Backward", "Other"]}, )"
        R"({"id": "LPR.VehicleType", "name": "Enum Type from VehicleType", "items": ["Car", "Bus", "Truck", "Motorcycle", "Other"]}], )"
        R"("colorTypes": [{"id": "LPR.Color", "name": "Color Type from VehicleColor", "items": [)"
        R"({"name": "Red", "rgb": "#FF0000"}, {"name": "Green", "rgb": "#00FF00"}, {"name": "Blue", "rgb": "#0000FF"}, )"
        R"({"name": "White", "rgb": "#FFFFFF"}, {"name": "Black", "rgb": "#000000"}, {"name": "Yellow", "rgb": "#FFFF00"}, )"
        R"({"name": "Grey", "rgb": "#808080"}, {"name": "Purple", "rgb": "#800080"}, {"name": "Pink", "rgb": "#FFC0CB"}, )"
        R"({"name": "Brown", "rgb": "#A52A2A"}, {"name": "Cyan", "rgb": "#00FFFF"}, {"name": "Orange", "rgb": "#FFA500"}, )"
        R"({"name": "Silvery", "rgb": "#C0C0C0"}, {"name": "Beige", "rgb": "#F5F5DC"}, {"name": "Golden", "rgb": "#FFD700"}, )"
        R"({"name": "Other", "rgb": "#3D3B4F"}]}]}})";

    AgentUnderTest test;
    LogCapture log;
    const auto manifest = test.agent->manifest();
    ASSERT_TRUE(manifest.isOk());
    EXPECT_EQ(manifest.value(), expected);
    // A second call must return the identical text.
    EXPECT_EQ(test.agent->manifest().value(), expected);
    // Building the manifest writes no log lines.
    EXPECT_TRUE(log.lines().empty());

    // Parsing it back checks that the exact text is valid JSON with the expected structure.
    const auto json = nlohmann::json::parse(manifest.value());
    const auto& typeLibrary = json["typeLibrary"];
    EXPECT_EQ(typeLibrary["colorTypes"][0]["items"].size(), 16u);
    EXPECT_EQ(typeLibrary["objectTypes"][0]["attributes"].size(), 6u);
    // PlateNumber is the first attribute and, being a plain String, carries no subtype key.
    EXPECT_FALSE(typeLibrary["objectTypes"][0]["attributes"][0].contains("subtype"));
    EXPECT_EQ(json["supportedTypes"][0]["objectTypeId"], kLicensePlateObjectTypeId);
}

TEST(LprDeviceAgent, FullPlateBecomesObjectWithAttributesAndJpegBestShot)
{
    AgentUnderTest test;
    // The frame is at one second, while the plate packet carries 42, which must not reach the
    // output.
    ASSERT_TRUE(test.video(1'000'000).isOk());
    ASSERT_TRUE(test.metadata(plateDocument(fullPlateItems()), 42).isOk());

    const auto packets = test.collector.packets();
    ASSERT_EQ(packets.size(), 2u);
    const auto* objects = asObjects(packets[0].get());
    const auto* bestShot = asBestShot(packets[1].get());
    ASSERT_TRUE(objects && bestShot) << "object packet first, then its best shot";

    EXPECT_EQ(objects->timestampUs(), 1'000'000) << "the video frame's timestamp, not the packet's";
    EXPECT_EQ(objects->durationUs(), 0);
    ASSERT_EQ(objects->count(), 1);
    const auto* object = objects->at(0);
    EXPECT_EQ(object->typeId(), "Brisal.LicensePlate");
    EXPECT_FLOAT_EQ(object->confidence(), 0.87F);
    EXPECT_FALSE(object->trackId().isNull());
    // See the BoundingBox table below for how camera coordinates become these fractions.
    expectBox(object->boundingBox(), 0.5F, 0.5F, 0.25F, 0.25F);
    // Red wins although the document also carries a Blue colour, as the log test below shows, in
    // line with the simple-before-element rule of the precedence table.
    EXPECT_EQ(attributesOf(*object),
        (Attributes{{"Label", "Whitelisted"}, {"PlateNumber", "ABC123"}, {"VehicleBrand", "Nordwagen"},
            {"VehicleColor", "Red"}, {"VehicleOrientation", "Foreward"}, {"VehicleType", "Car"}}));

    EXPECT_EQ(bestShot->trackId(), object->trackId());
    EXPECT_EQ(bestShot->timestampUs(), 1'000'000);
    // A best shot that has image data leaves its box unset at -1.
    expectBox(bestShot->boundingBox(), -1.0F, -1.0F, -1.0F, -1.0F);
    const auto jpeg = jpegBytes();
    EXPECT_EQ(bestShot->imageData(), std::vector<char>(jpeg.begin(), jpeg.end()));
    EXPECT_EQ(bestShot->imageDataFormat(), "image/jpeg");

    // A later frame restamps later plates.
    test.collector.clear();
    // The collector was cleared, so the next two packets belong to this notification alone and
    // must both carry the new frame's time.
    ASSERT_TRUE(test.video(2'000'000).isOk());
    ASSERT_TRUE(test.metadata(plateDocument(fullPlateItems()), 42).isOk());
    ASSERT_EQ(test.collector.packets().size(), 2u);
    EXPECT_EQ(test.collector.packets()[0]->timestampUs(), 2'000'000);
    EXPECT_EQ(test.collector.packets()[1]->timestampUs(), 2'000'000);
}

TEST(LprDeviceAgent, ItemLogLinesShowTheCameraTexts)
{
    struct Row
    {
        const char* name;
        std::string items;
        std::vector<std::string> lines;
    };
    // The expected lines are the camera's texts in document order. The full plate shows
    // PlateNumber twice and both colours, one line per item. The second row's texts are logged raw
    // even though the object maps them to Other, and the empty elements of the third row log
    // nothing.
    const Row rows[] = {
        {"full plate", fullPlateItems(),
            {"PlateNumber:ABC123", "Label:Whitelisted", "VehicleColor:Red", "VehicleOrientation:Foreward",
                "PlateNumber:ABC123", "VehicleColor:Blue", "Type:Car", "Brand:Nordwagen"}},
        {"replaced values are logged as the camera sent them",
            simpleItem("VehicleColor", "Multicolor") + simpleItem("VehicleOrientation", "Unknown")
                + R"(<tt:ElementItem Name="VehicleColor"><tt:Color><tt:ColorCluster><tt:ColorName>Itasha)"
                  R"(</tt:ColorName></tt:ColorCluster></tt:Color></tt:ElementItem>)",
            {"VehicleColor:Multicolor", "VehicleOrientation:Unknown", "VehicleColor:Itasha"}},
        {"defaults are not logged",
            R"(<tt:ElementItem Name="LicensePlateInfo"/><tt:ElementItem Name="VehicleInfo"/>)"
            R"(<tt:ElementItem Name="BoundingBox"><tt:Rectangle left="0"/></tt:ElementItem>)",
            {}},
    };
    for (const auto& row: rows)
    {
        SCOPED_TRACE(row.name);
        AgentUnderTest test;
        // The frame goes in before LogCapture starts, so only lines written while handling the
        // metadata are compared.
        test.video(1);
        LogCapture log;
        ASSERT_TRUE(test.metadata(plateDocument(row.items)).isOk());
        std::vector<std::string> expected;
        for (const auto& line: row.lines)
            expected.push_back("[device_agent] " + line);
        EXPECT_EQ(log.lines(), expected);
    }
}

TEST(LprDeviceAgent, AttributePrecedenceTable)
{
    // An empty LicensePlateInfo element is what gives the object its type, and a PlateNumber of
    // Unknown, in most rows.
    const std::string plateInfo = R"(<tt:ElementItem Name="LicensePlateInfo"/>)";
    const auto elementColor = [](const std::string& color)
    {
        return R"(<tt:ElementItem Name="VehicleColor"><tt:Color><tt:ColorCluster><tt:ColorName>)" + color
            + "</tt:ColorName></tt:ColorCluster></tt:Color></tt:ElementItem>";
    };
    struct Row
    {
        const char* name;
        std::string items;
        Attributes attributes;
        // These defaults apply to rows that leave them out: the plate type, and full confidence
        // when no Likelihood is read.
        const char* typeId = "Brisal.LicensePlate";
        float confidence = 1.0F;
    };
    // A simple colour beats an element colour in either order, and MULTICOLOR and itasha become
    // Other. A missing number becomes Unknown, Label beats LicensePlateLabel, and without
    // LicensePlateInfo the type is empty. The walks stop at the first SimpleItem without Value or
    // ElementItem without Name, ignoring what follows. Likelihood is read only up to its first
    // non-numeric character, so high and 0,87 both give 0.
    const Row rows[] = {
        {"simple colour wins over element colour", simpleItem("VehicleColor", "Blue") + plateInfo + elementColor("Red"),
            {{"PlateNumber", "Unknown"}, {"VehicleColor", "Blue"}}},
        {"element colour alone", plateInfo + elementColor("Red"), {{"PlateNumber", "Unknown"}, {"VehicleColor", "Red"}}},
        {"MULTICOLOR element colour", plateInfo + elementColor("MULTICOLOR"),
            {{"PlateNumber", "Unknown"}, {"VehicleColor", "Other"}}},
        {"itasha simple colour", simpleItem("VehicleColor", "itasha") + plateInfo,
            {{"PlateNumber", "Unknown"}, {"VehicleColor", "Other"}}},
        {"colour element without ColorName", plateInfo
                + R"(<tt:ElementItem Name="VehicleColor"><tt:Color><tt:ColorCluster/></tt:Color></tt:ElementItem>)",
            {{"PlateNumber", "Unknown"}}},
        {"Unknown orientation", simpleItem("VehicleOrientation", "Unknown") + plateInfo,
            {{"PlateNumber", "Unknown"}, {"VehicleOrientation", "Other"}}},
        {"Backward orientation", simpleItem("VehicleOrientation", "Backward") + plateInfo,
            {{"PlateNumber", "Unknown"}, {"VehicleOrientation", "Backward"}}},
        {"plate info without plate number", plateInfo, {{"PlateNumber", "Unknown"}}},
        {"plate info without text, simple plate first", simpleItem("PlateNumber", "XYZ987") + plateInfo,
            {{"PlateNumber", "XYZ987"}}},
        {"plate info with its number directly inside",
            R"(<tt:ElementItem Name="LicensePlateInfo"><tt:PlateNumber>KL 44</tt:PlateNumber></tt:ElementItem>)",
            {{"PlateNumber", "KL 44"}}},
        {"empty vehicle info", plateInfo + R"(<tt:ElementItem Name="VehicleInfo"><tt:VehicleInfo/></tt:ElementItem>)",
            {{"PlateNumber", "Unknown"}, {"VehicleBrand", "Brand_Unknown"}, {"VehicleType", "Other"}}},
        {"Label before LicensePlateLabel",
            simpleItem("Label", "Blacklisted") + simpleItem("LicensePlateLabel", "Whitelisted") + plateInfo,
            {{"Label", "Blacklisted"}, {"PlateNumber", "Unknown"}}},
        {"no plate info: no type", simpleItem("PlateNumber", "ABC123"), {{"PlateNumber", "ABC123"}}, ""},
        {"simple walk stops at an item without Value",
            simpleItem("Likelihood", "0.5") + R"(<tt:SimpleItem Name="Label"/>)" + simpleItem("PlateNumber", "NOPE")
                + plateInfo,
            {{"PlateNumber", "Unknown"}}, "Brisal.LicensePlate", 0.5F},
        {"simple walk reads any sibling with Name and Value",
            simpleItem("ObjectId", "1") + R"(<tt:Other Name="PlateNumber" Value="Q 1"/>)" + plateInfo,
            {{"PlateNumber", "Q 1"}}},
        {"element walk stops at an item without Name",
            plateInfo + "<tt:ElementItem/>" + elementColor("Red"), {{"PlateNumber", "Unknown"}}},
        {"Likelihood that is no number", simpleItem("Likelihood", "high") + plateInfo, {{"PlateNumber", "Unknown"}},
            "Brisal.LicensePlate", 0.0F},
        {"Likelihood with a decimal comma reads its integer part", simpleItem("Likelihood", "0,87") + plateInfo,
            {{"PlateNumber", "Unknown"}}, "Brisal.LicensePlate", 0.0F},
    };
    for (const auto& row: rows)
    {
        SCOPED_TRACE(row.name);
        AgentUnderTest test;
        test.video(1);
        ASSERT_TRUE(test.metadata(plateDocument(row.items)).isOk());
        const auto* object = onlyObject(test);
        ASSERT_TRUE(object);
        EXPECT_EQ(attributesOf(*object), row.attributes);
        EXPECT_EQ(object->typeId(), row.typeId);
        // Confidence comes from Likelihood, so the 0.5 row needs the walk to have read it before
        // stopping.
        EXPECT_FLOAT_EQ(object->confidence(), row.confidence);
    }
}

TEST(LprDeviceAgent, NotificationStructureTable)
{
    const std::string plate = simpleItem("ObjectId", "3") + R"(<tt:ElementItem Name="LicensePlateInfo"/>)";
    const auto source = [](const std::string& name, const std::string& value)
    { return R"(<tt:Source><tt:SimpleItem Name=")" + name + R"(" Value=")" + value + R"("/></tt:Source>)"; };
    // The plate topic text appears only as a Rule value inside Data, while the real Topic is
    // another one. The agent parses the document, logs parse Topic fail and still hands over an
    // object packet with no objects.
    const std::string otherTopicDocument = metadataDocument(
        std::string(kChannel1Source) + "<tt:Data>" + simpleItem("Rule", kPlateTopic) + "</tt:Data>",
        "tns1:RuleEngine/FieldDetector/ObjectsInside");

    struct Row
    {
        const char* name;
        std::string document;
        int objectPackets; //< 0: nothing handed over
        int objects;
        int bestShots;
        const char* logLine; //< "" for none of the agent's own lines
    };
    // Documents lacking the exact topic text, in the same case and with its tns1: prefix, are
    // dropped with no packet and no log. Every other row carries that text somewhere, even in a
    // comment, and is parsed. Failures before a NotificationMessage is found hand over nothing;
    // later failures hand over an object packet without objects.
    const Row rows[] = {
        {"plate", plateDocument(plate), 1, 1, 1, ""},
        {"no Data", metadataDocument(kChannel1Source), 1, 1, 0, ""},
        {"last SimpleItem without Value", plateDocument(plate + R"(<tt:SimpleItem Name="Image"/>)"), 1, 0, 0, ""},
        {"last SimpleItem without Name", plateDocument(plate + R"(<tt:SimpleItem Value="QUJD"/>)"), 1, 0, 0, ""},
        {"another topic", otherTopicDocument, 1, 0, 0, "parse Topic fail"},
        {"no Topic",
            R"(<MetadataStream><Event><NotificationMessage><Message><Message/></Message></NotificationMessage>)"
            R"(</Event><!-- tns1:RuleEngine/Recognition/LicensePlate --></MetadataStream>)",
            1, 0, 0, "parseNotifyMessagePacket fail:Topic"},
        {"no inner Message",
            R"(<MetadataStream><Event><NotificationMessage><Topic>tns1:RuleEngine/Recognition/LicensePlate</Topic>)"
            R"(<Message/></NotificationMessage></Event></MetadataStream>)",
            1, 0, 0, ""},
        {"videosource_config_cam2 on channel 1", plateDocument(plate, source("VideoSourceConfigurationToken",
            "videosource_config_cam2")), 1, 0, 0, "parseNotifyMessagePacket nChannelId:2 module.channelID:1"},
        {"unmatched VideoSource token counts as channel 0", plateDocument(plate, source("VideoSource", "VideoSource_1")),
            1, 0, 0, "parseNotifyMessagePacket nChannelId:0 module.channelID:1"},
        {"videosource_cam1 on channel 1", plateDocument(plate, source("VideoSource", "videosource_cam1")), 1, 1, 1, ""},
        {"another source item name is no channel test", plateDocument(plate, source("Rule", "videosource_cam2")),
            1, 1, 1, ""},
        {"no Source", plateDocument(plate, ""), 1, 1, 1, ""},
        {"not XML", "<MetadataStream>tns1:RuleEngine/Recognition/LicensePlate<", 0, 0, 0, "295zq parse xml doc error!"},
        {"another root", R"(<Metadata><Event/>tns1:RuleEngine/Recognition/LicensePlate</Metadata>)", 0, 0, 0,
            "302parse xml, no find Parameters!"},
        {"no NotificationMessage",
            R"(<tt:MetadataStream><tt:Event>tns1:RuleEngine/Recognition/LicensePlate</tt:Event></tt:MetadataStream>)",
            0, 0, 0, ""},
        {"topic in another case is filtered out",
            metadataDocument(kChannel1Source + ("<tt:Data>" + plate + "</tt:Data>"), "TNS1:RuleEngine/Recognition/LicensePlate"),
            0, 0, 0, ""},
        {"topic without its prefix is filtered out",
            metadataDocument(kChannel1Source + ("<tt:Data>" + plate + "</tt:Data>"), "RuleEngine/Recognition/LicensePlate"),
            0, 0, 0, ""},
    };
    for (const auto& row: rows)
    {
        SCOPED_TRACE(row.name);
        // On channel 1, a Source value ending in cam2 or an unmatched VideoSource token fails the
        // channel check. An item with another name, or no Source at all, passes it.
        AgentUnderTest test(/*channel*/ 1);
        // Every object packet handed over must carry this frame time, as checked inside the loop.
        test.video(7);
        LogCapture log;
        ASSERT_TRUE(test.metadata(row.document).isOk());
        int objectPackets = 0;
        int objects = 0;
        int bestShots = 0;
        for (const auto& packet: test.collector.packets())
        {
            if (const auto* list = asObjects(packet.get()))
            {
                ++objectPackets;
                objects += list->count();
                EXPECT_EQ(list->timestampUs(), 7);
            }
            if (asBestShot(packet.get()))
                ++bestShots;
        }
        EXPECT_EQ(objectPackets, row.objectPackets);
        EXPECT_EQ(objects, row.objects);
        EXPECT_EQ(bestShots, row.bestShots);
        // With an empty expected line, no line with the agent's prefix may appear at all.
        if (*row.logLine)
        {
            EXPECT_TRUE(log.contains(std::string("[device_agent] ") + row.logLine))
                << testing::PrintToString(log.lines());
        }
        else
        {
            EXPECT_EQ(log.count("[device_agent] "), 0u) << testing::PrintToString(log.lines());
        }
    }
}

TEST(LprDeviceAgent, NoDataObjectHasNoTypeNoAttributesNoBestShot)
{
    AgentUnderTest test;
    test.video(1);
    // A notification without Data still yields one object, but with no type, no attributes, an
    // unset box and no best shot.
    ASSERT_TRUE(test.metadata(metadataDocument(kChannel1Source)).isOk());
    const auto* object = onlyObject(test);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->typeId(), "");
    EXPECT_EQ(object->attributeCount(), 0);
    // A track id is generated even though nothing identifies the plate.
    EXPECT_FALSE(object->trackId().isNull());
    expectBox(object->boundingBox(), -1.0F, -1.0F, -1.0F, -1.0F);
}

TEST(LprDeviceAgent, BestShotFormTable)
{
    // A camera-sized JPEG stand-in holding every byte value, and cuts of its text.
    std::vector<uint8_t> large(24 * 1024);
    // Since 131 is odd, i*131 runs through all 256 byte values within each block of 256, and
    // adding i/256 shifts each block: i=1 gives 131, i=256 gives 1.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<uint8_t>(i * 131 + i / 256);
    const std::string largeText = base64Encode(large);
    // The first bytes of the large image, which is what a cut text should decode to.
    const auto head = [&large](std::size_t bytes) { return std::vector<uint8_t>(large.begin(), large.begin() + bytes); };
    std::string withBlank = largeText;
    // Index 2001 is the second character of group 501. The 500 groups before it give 1500 bytes,
    // and the lone character at index 2000 gives none, hence head(1500).
    withBlank[4 * 500 + 1] = ' ';

    struct Row
    {
        const char* name;
        std::string lastItems;
        bool withImage;
        std::vector<uint8_t> image;
    };
    // The image comes from a last SimpleItem named Image, also when spelt IMAGE. Every 4
    // characters decode to 3 bytes, so a cut after 401 characters keeps 100 groups, or 300 bytes,
    // while 402 and 403 add one and two bytes.
    const Row rows[] = {
        {"no SimpleItem", "", false, {}},
        {"another last item", simpleItem("ObjectId", "1") + simpleItem("PlateNumber", "A1"), false, {}},
        {"image", imageItem({1, 2, 3, 4, 5}), true, {1, 2, 3, 4, 5}},
        {"image text decoded up to a character outside the alphabet", simpleItem("Image", "QUJD RA=="), true,
            {'A', 'B', 'C'}},
        {"empty image", simpleItem("Image", ""), true, {}},
        {"image name in another case", simpleItem("IMAGE", "QUJD"), true, {'A', 'B', 'C'}},
        {"24 KiB image", simpleItem("Image", largeText), true, large},
        {"text cut one character into a group", simpleItem("Image", largeText.substr(0, 401)), true, head(300)},
        {"text cut two characters into a group", simpleItem("Image", largeText.substr(0, 402)), true, head(301)},
        {"text cut three characters into a group", simpleItem("Image", largeText.substr(0, 403)), true, head(302)},
        {"a blank deep in the text", simpleItem("Image", withBlank), true, head(1500)},
    };
    for (const auto& row: rows)
    {
        SCOPED_TRACE(row.name);
        AgentUnderTest test;
        test.video(9);
        // The plate element comes first so the row's items are the last ones in Data.
        ASSERT_TRUE(test.metadata(plateDocument(R"(<tt:ElementItem Name="LicensePlateInfo"/>)" + row.lastItems)).isOk());
        const auto packets = test.collector.packets();
        ASSERT_EQ(packets.size(), 2u);
        const auto* bestShot = asBestShot(packets[1].get());
        ASSERT_TRUE(bestShot);
        EXPECT_EQ(bestShot->trackId(), onlyObject(test)->trackId());
        EXPECT_EQ(bestShot->timestampUs(), 9);
        // Without an image the best shot box is the whole frame; with one, even an empty one, the
        // box stays unset.
        if (row.withImage)
            expectBox(bestShot->boundingBox(), -1.0F, -1.0F, -1.0F, -1.0F);
        else
            expectBox(bestShot->boundingBox(), 0.0F, 0.0F, 1.0F, 1.0F);
        EXPECT_EQ(bestShot->imageDataFormat(), row.withImage ? "image/jpeg" : "");
        EXPECT_EQ(bestShot->imageData(), std::vector<char>(row.image.begin(), row.image.end()));
    }
}

TEST(LprDeviceAgent, OversizedImageIsDroppedNotAllocated)
{
    // One group more than the limit allows.
    const std::size_t characters = (kMaxBestShotImageBytes / 3 + 1) * 4;
    AgentUnderTest test;
    test.video(1);
    LogCapture log;
    // All 'A' characters are valid base64, so only the size can make the agent drop them.
    ASSERT_TRUE(test.metadata(plateDocument(simpleItem("ObjectId", "1") + simpleItem("Image", std::string(characters, 'A'))))
        .isOk());
    const auto packets = test.collector.packets();
    ASSERT_EQ(packets.size(), 2u);
    const auto* bestShot = asBestShot(packets[1].get());
    ASSERT_TRUE(bestShot);
    // The dropped image leaves the best shot as if none had been sent: no data, no format,
    // whole-frame box.
    EXPECT_TRUE(bestShot->imageData().empty());
    EXPECT_EQ(bestShot->imageDataFormat(), "");
    expectBox(bestShot->boundingBox(), 0.0F, 0.0F, 1.0F, 1.0F);
    // Exactly one log line names the decoded size.
    EXPECT_EQ(log.count("Best shot image of 16777218 bytes dropped"), 1u) << testing::PrintToString(log.lines());
}

TEST(LprDeviceAgent, TrackIdIsSharedFreshAndNeverNull)
{
    AgentUnderTest test;
    test.video(1);
    std::vector<Uuid> ids;
    // Covers a plate before any ObjectId, repeated ObjectId values, and a plate after one that had
    // an id, showing the ObjectId text does not pick the track id.
    const std::string documents[] = {
        plateDocument(simpleItem("PlateNumber", "FIRST") + simpleItem("Likelihood", "0.9")), //< before any ObjectId
        plateDocument(simpleItem("ObjectId", "5") + imageItem(jpegBytes())),
        plateDocument(simpleItem("PlateNumber", "NO-ID") + imageItem(jpegBytes())), //< after a plate with one
        plateDocument(simpleItem("ObjectId", "5") + simpleItem("ObjectId", "6")),
        metadataDocument(kChannel1Source), //< no Data, no best shot
    };
    for (const auto& document: documents)
    {
        test.collector.clear();
        ASSERT_TRUE(test.metadata(document).isOk());
        const auto packets = test.collector.packets();
        ASSERT_FALSE(packets.empty());
        const auto* object = onlyObject(test);
        ASSERT_TRUE(object);
        EXPECT_FALSE(object->trackId().isNull());
        // Each packet after the object packet is its best shot and must share its id.
        for (std::size_t i = 1; i < packets.size(); ++i)
            EXPECT_EQ(asBestShot(packets[i].get())->trackId(), object->trackId());
        ids.push_back(object->trackId());
    }
    // All five ids must differ pairwise, even for the two notifications that both carry ObjectId
    // 5.
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        for (std::size_t j = i + 1; j < ids.size(); ++j)
            EXPECT_NE(ids[i], ids[j]) << i << " " << j;
    }
}

TEST(LprDeviceAgent, AttributeSwitchTable)
{
    struct Row
    {
        const char* name;
        nlohmann::json settings; //< null: no settings call
        bool attributes;
    };
    // Only the exact texts true and 1 switch attributes on; TRUE and a missing key switch them
    // off, and an agent never given settings has them on.
    const Row rows[] = {
        {"on before any settings call", nullptr, true},
        {"true", {{"lpr.attributes.enable", "true"}}, true},
        {"1", {{"lpr.attributes.enable", "1"}}, true},
        {"false", {{"lpr.attributes.enable", "false"}}, false},
        {"TRUE in capitals", {{"lpr.attributes.enable", "TRUE"}}, false},
        {"missing", nlohmann::json::object(), false},
    };
    for (const auto& row: rows)
    {
        SCOPED_TRACE(row.name);
        AgentUnderTest test;
        if (!row.settings.is_null())
        {
            const auto result = test.settings(row.settings);
            EXPECT_TRUE(result.isOk());
            // The call succeeds but returns no response object.
            EXPECT_FALSE(result.value()) << "no settings response";
        }
        // The flag is read straight from the agent before any plate is pushed.
        EXPECT_EQ(test.agent->attributesEnabled(), row.attributes);
        test.video(1);
        ASSERT_TRUE(test.metadata(plateDocument(fullPlateItems())).isOk());
        const auto* object = onlyObject(test);
        ASSERT_TRUE(object);
        EXPECT_EQ(object->attributeCount(), row.attributes ? 6 : 0);
        // Switching attributes off keeps the object type.
        EXPECT_EQ(object->typeId(), "Brisal.LicensePlate");
    }
}

TEST(LprDeviceAgent, BoundingBoxTable)
{
    struct Row
    {
        const char* rectangle;
        float x, y, width, height;
    };
    // Camera coordinates map as x=(left+1)/2, y=(1-top)/2, width=(right-left)/2,
    // height=(top-bottom)/2; the second row gives x=(0+1)/2=0.5 and height=(0+0.5)/2=0.25. A
    // missing right leaves width at -1, a missing left leaves x at -1 but counts as 0 for width,
    // and missing top and bottom leave y and height at -1. Prefixed and capitalised names are
    // read, text counts only up to its first non-numeric character, and values beyond double range
    // read as 0.
    const Row rows[] = {
        {R"(left="-1" top="1" right="1" bottom="-1")", 0.0F, 0.0F, 1.0F, 1.0F},
        {R"(left="0" top="0" right="0.5" bottom="-0.5")", 0.5F, 0.5F, 0.25F, 0.25F},
        {R"(left="0" top="0" bottom="-0.5")", 0.5F, 0.5F, -1.0F, 0.25F},
        {R"(top="1" right="1" bottom="-1")", -1.0F, 0.0F, 0.5F, 1.0F},
        {R"(left="-1" right="1")", 0.0F, -1.0F, 1.0F, -1.0F},
        {R"(tt:left="-0.5" TOP="0.5" right="0.5" bottom="-0.5")", 0.25F, 0.25F, 0.5F, 0.5F},
        {R"(left="wide" top="" right="0.5x" bottom="-0,5")", 0.5F, 0.5F, 0.25F, 0.0F},
        {R"(left="0" top="0" right="1e999" bottom="-1e400")", 0.5F, 0.5F, 0.0F, 0.0F},
        {"", -1.0F, -1.0F, -1.0F, -1.0F},
    };
    for (const auto& row: rows)
    {
        SCOPED_TRACE(row.rectangle);
        AgentUnderTest test;
        test.video(1);
        ASSERT_TRUE(test.metadata(plateDocument(std::string(R"(<tt:ElementItem Name="BoundingBox"><tt:Rectangle )")
            + row.rectangle + "/></tt:ElementItem>")).isOk());
        const auto* object = onlyObject(test);
        ASSERT_TRUE(object);
        expectBox(object->boundingBox(), row.x, row.y, row.width, row.height);
    }

    // Beyond the float range: finite, not undefined.
    AgentUnderTest test;
    test.video(1);
    ASSERT_TRUE(test.metadata(plateDocument(
        R"(<tt:ElementItem Name="BoundingBox"><tt:Rectangle left="-1e300" top="1e300" right="1e300" bottom="-1e300"/></tt:ElementItem>)"))
        .isOk());
    const auto* object = onlyObject(test);
    ASSERT_TRUE(object);
    EXPECT_TRUE(std::isfinite(object->boundingBox().x) && std::isfinite(object->boundingBox().width));

    // A box element without a Rectangle leaves the box unset.
    AgentUnderTest noRectangle;
    noRectangle.video(1);
    ASSERT_TRUE(noRectangle.metadata(plateDocument(R"(<tt:ElementItem Name="BoundingBox"><tt:Polygon/></tt:ElementItem>)"))
        .isOk());
    ASSERT_TRUE(onlyObject(noRectangle));
    expectBox(onlyObject(noRectangle)->boundingBox(), -1.0F, -1.0F, -1.0F, -1.0F);
}

TEST(LprDeviceAgent, MetadataBeforeFirstFrameIsDroppedSilently)
{
    AgentUnderTest test;
    LogCapture log;
    // Before any video frame the notification is accepted, but nothing is handed over and nothing
    // is logged.
    EXPECT_TRUE(test.metadata(plateDocument(fullPlateItems())).isOk());
    EXPECT_TRUE(test.collector.packets().empty());
    EXPECT_TRUE(log.lines().empty());

    // A null packet is refused and logged as one the manifest's stream filter should have kept
    // out.
    const auto refused = test.agent->pushDataPacket(nullptr);
    EXPECT_FALSE(refused.isOk());
    EXPECT_TRUE(log.contains(
        "[device_agent] ERROR: Received Custom Metadata packet, contrary to streamTypeFilter in Manifest."));

    // A packet without data, and one whose topic lies past a zero byte, are let through unread.
    test.video(1);
    // A packet holding no bytes at all.
    auto empty = nx::sdk::makeRefCounted<nx::sdk::analytics::CustomMetadataPacket>();
    EXPECT_TRUE(test.agent->pushDataPacket(empty.get()).isOk());
    std::string hidden = plateDocument(fullPlateItems());
    hidden.insert(hidden.find("tns1:RuleEngine/Recognition"), 1, '\0');
    EXPECT_TRUE(test.metadata(hidden).isOk());
    EXPECT_TRUE(test.collector.packets().empty());
}

TEST(LprDeviceAgent, TextWithoutTerminatingZeroIsReadWithinItsSize)
{
    AgentUnderTest test;
    test.video(3);
    const std::string document = plateDocument(fullPlateItems());
    // The packet's bytes end exactly at the document's end; anything after them must not be read.
    std::vector<char> bytes(document.begin(), document.end());
    auto packet = nx::sdk::makeRefCounted<nx::sdk::analytics::CustomMetadataPacket>("application/xml", bytes, 3);
    ASSERT_TRUE(test.agent->pushDataPacket(packet.get()).isOk());
    ASSERT_EQ(test.collector.packets().size(), 2u);

    BestShotList bestShots;
    LogCapture log;
    // Parsing only the first half of the text must fail as bad XML instead of running on into the
    // rest.
    EXPECT_FALSE(test.agent->parseMetadataPacket(document.data(), static_cast<int>(document.size() / 2), 3, bestShots));
    EXPECT_TRUE(log.contains("295zq parse xml doc error!"));
    // Null data and a negative size are both rejected.
    EXPECT_FALSE(test.agent->parseMetadataPacket(nullptr, 10, 3, bestShots));
    EXPECT_FALSE(test.agent->parseMetadataPacket(document.data(), -1, 3, bestShots));
    // Failed parses leave the caller's best shot list empty.
    EXPECT_TRUE(bestShots.empty());
}

TEST(LprDeviceAgent, ChannelComesFromTheDeviceUrl)
{
    // The channel the agent reports is the one AgentUnderTest puts into the device URL.
    EXPECT_EQ(AgentUnderTest(2).agent->channel(), 2);
    EXPECT_EQ(AgentUnderTest(1).agent->channel(), 1);

    AgentUnderTest channel2(2);
    channel2.video(1);
    // On channel 2, a source naming videosource_config_cam2 matches, so the plate yields an
    // object.
    ASSERT_TRUE(channel2.metadata(plateDocument(simpleItem("ObjectId", "1"),
        R"(<tt:Source><tt:SimpleItem Name="VideoSourceConfigurationToken" Value="videosource_config_cam2"/></tt:Source>)"))
        .isOk());
    EXPECT_TRUE(onlyObject(channel2));
}

/** Switches the process to a decimal-comma locale for one test. */
class LprDecimalCommaLocale: public ::testing::Test
{
protected:
    // The locale switch happens when m_locale is built with the fixture; SetUp only fails the test
    // when none of the candidate locales could be set.
    void SetUp() override
    {
        ASSERT_TRUE(m_locale.active()) << "No decimal-comma locale could be set (tried "
            << kx::test::DecimalCommaLocale::candidates() << ")";
    }

private:
    kx::test::DecimalCommaLocale m_locale;
};

TEST_F(LprDecimalCommaLocale, NumbersAreReadWithADecimalPoint)
{
    AgentUnderTest test;
    test.video(1);
    // Under a decimal-comma locale, 0.87 and 0.5 must still be read in full instead of being cut
    // at the point.
    ASSERT_TRUE(test.metadata(plateDocument(simpleItem("Likelihood", "0.87")
        + R"(<tt:ElementItem Name="BoundingBox"><tt:Rectangle left="0" top="0" right="0.5" bottom="-0.5"/></tt:ElementItem>)"))
        .isOk());
    const auto* object = onlyObject(test);
    ASSERT_TRUE(object);
    EXPECT_FLOAT_EQ(object->confidence(), 0.87F);
    expectBox(object->boundingBox(), 0.5F, 0.5F, 0.25F, 0.25F);
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::lpr::test
