// Hostile camera metadata against every plug-in that reads it, through the built module as the
// host loads it: truncations, flipped bytes, embedded zeros, absurd values and deep nesting must
// neither crash nor hang the host (the sanitizer build runs this too).

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/module_host.h>

#include "support/camera_simulator.h"
#include "support/test_host.h"

namespace {

using namespace nx::sdk;
using namespace nx::sdk::analytics;
using nx::vms_server_plugins::analytics::test::CameraSimulator;

// Declares encoding, namespaces and a UtcTime, so the seeds have the form of a normal event
// stream; topic, key and data are spliced in raw.
std::string notification(const std::string& topic, const std::string& key, const std::string& data)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<tt:MetadataStream xmlns:tt=\"urn:kx:schema\" xmlns:wsnt=\"urn:kx:notify\" xmlns:tns1=\"urn:kx:topics\">"
        "<tt:Event><wsnt:NotificationMessage><wsnt:Topic Dialect=\"urn:kx:dialect\">" + topic + "</wsnt:Topic>"
        "<wsnt:Message><tt:Message UtcTime=\"2026-12-13T10:00:00Z\" PropertyOperation=\"Changed\">"
        "<tt:Source><tt:SimpleItem Name=\"VideoSourceConfigurationToken\" Value=\"videosource_config_cam1\"/></tt:Source>"
        + key + "<tt:Data>" + data + "</tt:Data></tt:Message></wsnt:Message></wsnt:NotificationMessage>"
        "</tt:Event></tt:MetadataStream>";
}

std::string item(const std::string& name, const std::string& value)
{
    // Name and value are inserted unescaped, like the topic and key above.
    return "<tt:SimpleItem Name=\"" + name + "\" Value=\"" + value + "\"/>";
}

// One plug-in under test: its index in the module, a valid document it accepts, and whether a
// video packet must come before its metadata.
struct Plugin
{
    int index;
    std::string seed;
    bool needsVideo;
};

std::vector<Plugin> plugins()
{
    // The seed for plug-in 1: an object-detection topic, one Human object with id 7, and a delete
    // of object 3 in the object tree.
    const std::string frame = "<?xml version=\"1.0\"?><tt:MetadataStream xmlns:tt=\"urn:kx:schema\">"
        "<tt:Event><tt:NotificationMessage><tt:Topic>tns1:RuleEngine/ObjectDetection/Object</tt:Topic>"
        "</tt:NotificationMessage></tt:Event>"
        "<tt:VideoAnalytics><tt:Frame UtcTime=\"2026-01-01T00:00:00Z\">"
        "<tt:Object ObjectId=\"7\"><tt:Appearance><tt:Shape><tt:BoundingBox left=\"-0.5\" top=\"0.5\" right=\"0.5\" "
        "bottom=\"-0.5\"/></tt:Shape><tt:Class><tt:Type Likelihood=\"0.9\">Human</tt:Type></tt:Class></tt:Appearance>"
        "</tt:Object><tt:ObjectTree><tt:Delete ObjectId=\"3\"/></tt:ObjectTree></tt:Frame></tt:VideoAnalytics>"
        "</tt:MetadataStream>";
    // Plug-ins 1 and 4 need a video frame first; every entry runs against the same simulated
    // camera.
    return {
        {0, notification("tns1:RuleEngine/FieldDetector/ObjectsInside", "",
            item("ObjectId", "1") + item("IsInside", "true")), false},
        {3, notification("tns1:RuleEngine/FireSmokeDetector/IsFireSmoke", "", item("State", "true")), false},
        {1, frame, true},
        {4, notification("tns1:RuleEngine/Recognition/LicensePlate", "",
            item("ObjectId", "17") + item("Likelihood", "0.87") + item("PlateNumber", "ABC123")
            + "<tt:ElementItem Name=\"BoundingBox\"><tt:Rectangle left=\"0\" top=\"0\" right=\"0.5\" "
              "bottom=\"-0.5\"/></tt:ElementItem>" + item("Image", "/9j/4AAQSkZJRgABAQ==")), true},
        {2, notification("tns1:RuleEngine/TemperatureAlarm/SholdAlarm",
            "<tt:Key>" + item("AreaId", "3") + "</tt:Key>",
            item("State", "true") + item("MaxTemperature", "86.7")), false},
    };
}

/** Deterministic hostile variants of one valid document. */
std::vector<std::string> variants(const std::string& seed)
{
    // Fixed variants first: the seed itself, empty text, one zero byte, a lone '<' and an unclosed
    // root element.
    std::vector<std::string> texts{seed, "", std::string(1, '\0'), "<", "<tt:MetadataStream>"};
    // Prefixes every 5 bytes from empty to just short of the whole; a 600-byte seed gives 120
    // truncations.
    for (size_t length = 0; length < seed.size(); length += 5)
        texts.push_back(seed.substr(0, length));
    // The fixed seed 12345 gives the same 300 variants on every run, so a crash can be replayed.
    std::mt19937 random(12345);
    for (int i = 0; i < 300; ++i)
    {
        std::string text = seed;
        // Replaces 1 to 4 bytes with any value from 0 to 255; a position may be hit twice.
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f)
            text[random() % text.size()] = static_cast<char>(random() % 256);
        texts.push_back(text);
    }
    std::string withZero = seed;
    // A zero byte in the middle, so a reader that stops at zero sees half a document.
    withZero.insert(seed.size() / 2, 1, '\0');
    texts.push_back(withZero);
    // Each absurd value replaces the first occurrence of each known number in the seed; for
    // example "1e999" stands where "0.87", "-0.5" and "17" stood in the plate seed.
    for (const char* value: {"1e999", "-1e999", "nan", "inf", "99999999999999999999", "-0", "0x1p3", "1,5"})
    {
        std::string text = seed;
        // A number the seed lacks is skipped, so a seed without any, like the fire-smoke one,
        // gives unchanged copies.
        for (const std::string number: {"0.87", "-0.5", "0.5", "86.7", "0.9", "17"})
        {
            const auto at = text.find(number);
            if (at != std::string::npos)
                text.replace(at, number.size(), value);
        }
        texts.push_back(text);
    }
    // 100,000 bytes of junk after a complete document.
    texts.push_back(seed + std::string(100000, 'x'));
    std::string deep = "<tt:MetadataStream>";
    // 20,000 unclosed Event elements, to load parsers that descend per element.
    for (int i = 0; i < 20000; ++i)
        deep += "<tt:Event>";
    texts.push_back(deep + "<tt:NotificationMessage/>");
    return texts;
}

} // namespace

TEST(HostileMetadata, NoPluginCrashesOrHangsOnBrokenCameraText)
{
    // The module is shared, loaded once for all plug-ins.
    const auto& module = kx::test::builtModule();
    ASSERT_TRUE(module.isLoaded()) << module.errorText();

    CameraSimulator camera;
    // Ability and enable replies for the perimeter and fire and smoke parameters, so the camera
    // answers those reads with values.
    camera.setParams("perimeterAbility", "alarmOutCount=2\nmaxRegionNum=8\n");
    camera.setParams("perimeterParam", "enableFlag=1\n");
    for (const char* type: {"smokeParam", "fireSmokeParam", "smallFireParam"})
    {
        camera.setParams(type, "enableFlag=1\n");
        camera.setParams(std::string(type) + "Ability", "alarmOutCount=2\nmaxRegionNum=8\n");
    }
    camera.setParams("smokeParamAbility", "alarmOutCount=2\nmaxRegionNum=8\n");
    camera.setParams("fireSmokeParamAbility", "alarmOutCount=2\nmaxRegionNum=8\n");
    camera.setParams("smallFireParamAbility", "alarmOutCount=2\nmaxRegionNum=8\n");

    // One recorder for all plug-ins, cleared before each seed so that only its own packets are
    // counted.
    kx::host::PacketRecorder recorder;
    for (const auto& plugin: plugins())
    {
        SCOPED_TRACE(plugin.index);
        auto instance = module.createPlugin(plugin.index);
        ASSERT_TRUE(instance);
        auto engine = instance->createEngine().value();
        ASSERT_TRUE(engine);
        const auto info = kx::host::makeDeviceInfo({camera.deviceUrl(1), "Kalmero Inc", "KX-1", "admin", "admin123"});
        auto agent = engine->obtainDeviceAgent(info.get()).value();
        ASSERT_TRUE(agent);
        agent->setHandler(&recorder);
        // Every switch on, so every path that reads the text is taken.
        agent->setSettings(kx::host::makeStringMap({{"ai.person.enable", "true"}, {"ai.face.enable", "true"},
            {"ai.vehicle.enable", "true"}, {"lpr.attributes.enable", "true"}, {"thermal.temperatueDiff", "true"},
            {"thermal.thresholdAlarm", "true"}, {"thermal.sectionAlarm", "true"}, {"thermal.temperatueRise", "true"}})
            .get());
        // Plug-ins that need a frame get it once, before the seed and all variants.
        if (plugin.needsVideo)
            agent->pushDataPacket(makeRefCounted<CompressedVideoPacket>(1000).get());

        recorder.clear();
        // The valid seed is claimed: the variants below exercise the walks, not only the filters.
        const auto seed = plugin.seed;
        agent->pushDataPacket(
            makeRefCounted<CustomMetadataPacket>("xml", std::vector<char>(seed.begin(), seed.end()), 5).get());
        // The seed alone has an expected output; every variant passes as long as the push returns.
        EXPECT_FALSE(recorder.packets().empty()) << "the seed of plug-in " << plugin.index << " gives nothing";

        for (const auto& text: variants(seed))
        {
            auto packet = makeRefCounted<CustomMetadataPacket>("xml", std::vector<char>(text.begin(), text.end()), 5);
            // Nothing is checked per variant: a crash, a sanitizer report or a hang fails the
            // whole test.
            agent->pushDataPacket(packet.get());
        }
        // A default-constructed packet with no data comes last.
        agent->pushDataPacket(makeRefCounted<CustomMetadataPacket>().get());
        // Detached before the agent is released at the end of the iteration, since the recorder
        // outlives it.
        agent->setHandler(nullptr);
    }
}
