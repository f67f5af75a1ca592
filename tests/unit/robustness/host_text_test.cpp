// Camera text on its way to the host, through the built module as the host loads it: every text
// the host receives is valid UTF-8 with each camera piece at most 4 KiB, and an object id the
// track map would have to keep whole drops its object.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/module_host.h>
#include <nx/sdk/analytics/metadata_packets.h>
#include <nx/vms_server_plugins/analytics/common/host_text.h>

#include "support/camera_simulator.h"
#include "support/test_host.h"

namespace {

using namespace nx::sdk;
using namespace nx::sdk::analytics;
using nx::vms_server_plugins::analytics::isValidUtf8;
using nx::vms_server_plugins::analytics::kMaxHostTextBytes;
using nx::vms_server_plugins::analytics::test::CameraOptions;
using nx::vms_server_plugins::analytics::test::CameraSimulator;
using nx::vms_server_plugins::analytics::test::Reply;
using nx::vms_server_plugins::analytics::test::Rule;

/** What the host received: every text of every packet or answer, and the number of objects. */
struct Received
{
    // Every string taken from the packets, in arrival order; the shared UTF-8 and size checks and
    // each row's own check all run over this one list.
    std::vector<std::string> texts;
    // Incremented once per object in object packets, so the object-id rows can tell a dropped
    // object (0) from a kept one (1).
    int objects = 0;
};

/** Takes the texts of the packets as they arrive, before anything could re-encode them. */
class TextHandler: public IDeviceAgentHandler
{
public:
    // Keeps a reference, so the Received must outlive the handler; pushMetadata keeps both on its
    // stack and detaches the handler before either goes away.
    explicit TextHandler(Received& received): m_received(received) {}

    void handleMetadata(IMetadataPacket* packet) override
    {
        // Only object and event packets carry text here; packets of any other kind, and a null
        // packet, add nothing.
        if (packet && packet->kind() == IMetadataPacket::Kind::objectMetadata)
        {
            // The kind test just above is what makes this downcast valid.
            const auto& objects = static_cast<const ObjectMetadataPacket&>(*packet);
            for (int i = 0; i < objects.count(); ++i)
            {
                ++m_received.objects;
                // From each object only the type id and the attributes are collected as text.
                m_received.texts.push_back(objects.at(i)->typeId());
                takeAttributes(*objects.at(i));
            }
        }
        else if (packet && packet->kind() == IMetadataPacket::Kind::eventMetadata)
        {
            const auto& events = static_cast<const EventMetadataPacket&>(*packet);
            for (int i = 0; i < events.count(); ++i)
            {
                const EventMetadata& event = *events.at(i);
                // Four texts per event (type id, caption, description and key), each checked
                // separately by the test's loop.
                m_received.texts.insert(m_received.texts.end(),
                    {event.typeId(), event.caption(), event.description(), event.key()});
                takeAttributes(event);
            }
        }
    }

private:
    // Each attribute adds its name and its value as two separate texts.
    void takeAttributes(const AttributeList& list)
    {
        for (const auto& attribute: list.attributes())
            m_received.texts.insert(m_received.texts.end(), {attribute->name(), attribute->value()});
    }

    Received& m_received;
};

// Splices topic, key block and data items in unescaped, so the bytes a row chooses reach the
// plug-in as they are; most rows pass an empty key.
std::string notification(const std::string& topic, const std::string& key, const std::string& data)
{
    return "<?xml version=\"1.0\"?><tt:MetadataStream xmlns:tt=\"urn:kx\"><tt:Event><tt:NotificationMessage>"
        "<tt:Topic>" + topic + "</tt:Topic><tt:Message><tt:Message PropertyOperation=\"Changed\">"
        "<tt:Source><tt:SimpleItem Name=\"VideoSourceConfigurationToken\" Value=\"videosource_config_cam1\"/>"
        "</tt:Source>" + key + "<tt:Data>" + data + "</tt:Data></tt:Message></tt:Message>"
        "</tt:NotificationMessage></tt:Event></tt:MetadataStream>";
}

std::string item(const std::string& name, const std::string& value)
{
    // Name and value are inserted raw: a row's invalid bytes or 5 MB value reach the XML
    // unchanged.
    return "<tt:SimpleItem Name=\"" + name + "\" Value=\"" + value + "\"/>";
}

std::string plate(const std::string& number)
{
    // ObjectId 17 and the short Image value stay fixed; only the plate number differs between
    // rows.
    return notification("tns1:RuleEngine/Recognition/LicensePlate", "",
        item("ObjectId", "17") + item("PlateNumber", number) + item("Image", "/9j/4AAQ"));
}

std::string peopleCount(const std::string& count)
{
    // Count is the only item; the 5 MB row sends 5,000,000 spaces and then "3", so any cut at
    // kMaxHostTextBytes keeps spaces only and never reaches the digit.
    return notification("tns1:RuleEngine/CountAggregation/Counter", "", item("Count", count));
}

std::string frameWithObject(const std::string& objectId)
{
    // One object of class Human in a fixed box; only its ObjectId differs, for the 256 and 257
    // byte rows.
    return "<?xml version=\"1.0\"?><tt:MetadataStream xmlns:tt=\"urn:kx\"><tt:VideoAnalytics>"
        "<tt:Frame UtcTime=\"2026-01-01T00:00:00Z\"><tt:Object ObjectId=\"" + objectId + "\"><tt:Appearance>"
        "<tt:Shape><tt:BoundingBox left=\"-0.5\" top=\"0.5\" right=\"0.5\" bottom=\"-0.5\"/></tt:Shape>"
        "<tt:Class><tt:Type Likelihood=\"0.9\">Human</tt:Type></tt:Class></tt:Appearance></tt:Object>"
        "</tt:Frame></tt:VideoAnalytics></tt:MetadataStream>";
}

std::string thermalAlarm(const std::string& temperature)
{
    // Keyed by AreaId 3 with State true, so that MaxTemperature is the one text under test.
    return notification("tns1:RuleEngine/TemperatureAlarm/SholdAlarm", "<tt:Key>" + item("AreaId", "3") + "</tt:Key>",
        item("State", "true") + item("MaxTemperature", temperature));
}

// engine is an out-parameter, so the caller holds the engine for as long as it uses the agent;
// value() is taken unchecked, assuming plug-in and agent creation succeed.
Ptr<ConsumingDeviceAgent> makeAgent(int pluginIndex, const CameraSimulator& camera, Ptr<Engine>& engine)
{
    const auto plugin = kx::test::builtModule().createPlugin(pluginIndex);
    engine = plugin->createEngine().value();
    const auto info = kx::host::makeDeviceInfo({camera.deviceUrl(1), "Kalmero Inc", "KX-1000", "admin", "admin123"});
    return engine->obtainDeviceAgent(info.get()).value();
}

/** A camera that answers every read, so that no rule is withdrawn as unsupported. */
CameraOptions answeringCamera()
{
    CameraOptions options;
    // Any request that no rule matches gets status 200 with an empty body.
    options.fallbackReply = Reply{200, ""};
    return options;
}

/** One metadata text to a plug-in's agent, after a video frame when its objects need one. */
Received pushMetadata(int pluginIndex, const std::string& text, const CameraOptions& options = {})
{
    CameraSimulator camera(options);
    Ptr<Engine> engine;
    const auto agent = makeAgent(pluginIndex, camera, engine);
    Received received;
    TextHandler handler(received);
    agent->setHandler(&handler);
    // The video packet goes first so that plug-ins whose objects need a frame have one before the
    // metadata.
    agent->pushDataPacket(makeRefCounted<CompressedVideoPacket>(1000).get());
    agent->pushDataPacket(
        makeRefCounted<CustomMetadataPacket>("xml", std::vector<char>(text.begin(), text.end()), 5).get());
    // Detached before returning, since the handler and the received texts live on this stack
    // frame.
    agent->setHandler(nullptr);
    return received;
}

/** A press of the white LED's start button, the camera answering the switch with body. */
Received pressLight(const std::string& body)
{
    CameraOptions options;
    options.digest.enabled = false;
    CameraSimulator camera(options);
    // The single rule answers status 200 with the row's body, here an error text.
    camera.addRule(Rule{"", "set", "", Reply{200, body}});
    Ptr<Engine> engine;
    // Plug-in 5 is driven through its active setting "event.white.start" rather than through
    // metadata.
    const auto agent = makeAgent(/*event*/ 5, camera, engine);
    const auto action = makeRefCounted<ActiveSettingChangedAction>();
    action->setActiveSettingName("event.white.start");
    const auto result = agent->setActiveSetting(action.get());
    // The error body must make the action fail; its message is then the only text collected, with
    // no objects.
    EXPECT_FALSE(result.isOk());
    return Received{{result.error().errorMessage}, 0};
}

// The three bytes the checks expect in place of each invalid input byte.
const std::string kReplacement = "\xEF\xBF\xBD";

// Compares whole texts, so a row passes only if one received text equals the expected one exactly.
bool holds(const Received& received, const std::string& text)
{
    for (const auto& receivedText: received.texts)
    {
        if (receivedText == text)
            return true;
    }
    return false;
}

} // namespace

TEST(HostText, CameraTextReachesTheHostValidAndBounded)
{
    // Every row goes through the loaded module, so the test stops here with its load error rather
    // than failing each row.
    ASSERT_TRUE(kx::test::builtModule().isLoaded()) << kx::test::builtModule().errorText();

    // As large as a camera reply may be.
    const std::string hugeReply = "Error,return=1" + std::string(1024 * 1024 - 14, 'x');
    struct Row
    {
        const char* name;
        std::function<Received()> run;
        std::function<void(const Received&)> check;
    };
    // Worked cases: the 5 MB plate keeps exactly kMaxHostTextBytes sevens; "cut inside a
    // character" sends kMaxHostTextBytes - 1 letters plus a two-byte character, kMaxHostTextBytes
    // + 1 bytes, so a cut at the limit would split it and the whole character is dropped; object
    // ids allow 256 bytes and drop the object at 257.
    const Row rows[] = {
        {"plate number of bytes FF FE", [] { return pushMetadata(4, plate("\xFF\xFE" "AB")); },
            [](const Received& r) { EXPECT_TRUE(holds(r, kReplacement + kReplacement + "AB")); }},
        {"plate number of 5 MB", [] { return pushMetadata(4, plate(std::string(5'000'000, '7'))); },
            [](const Received& r) { EXPECT_TRUE(holds(r, std::string(kMaxHostTextBytes, '7'))); }},
        {"plate number cut inside a character",
            [] { return pushMetadata(4, plate(std::string(kMaxHostTextBytes - 1, 'A') + "\xC3\xA9")); },
            [](const Received& r) { EXPECT_TRUE(holds(r, std::string(kMaxHostTextBytes - 1, 'A'))); }},
        {"temperature of an overlong sequence", [] { return pushMetadata(2, thermalAlarm("8\xC0\xAF" "6")); },
            [](const Received& r) { EXPECT_TRUE(holds(r, "8" + kReplacement + kReplacement + "6")); }},
        {"people count of 5 MB", [] { return pushMetadata(0, peopleCount(std::string(5'000'000, ' ') + "3"), answeringCamera()); },
            [](const Received& r) { EXPECT_TRUE(holds(r, std::string(kMaxHostTextBytes, ' '))); }},
        {"object id of 256 bytes", [] { return pushMetadata(1, frameWithObject(std::string(256, 'i'))); },
            [](const Received& r) { EXPECT_EQ(r.objects, 1); }},
        {"object id of 257 bytes", [] { return pushMetadata(1, frameWithObject(std::string(257, 'i'))); },
            [](const Received& r) { EXPECT_EQ(r.objects, 0); }},
        {"error reply of 1 MiB to a light switch", [&hugeReply] { return pressLight(hugeReply); },
            [](const Received& r)
            {
                // Only the error message is collected from the light switch.
                ASSERT_EQ(r.texts.size(), 1u);
                // rfind at position 0 is a prefix test: the message starts with the quoted prefix
                // and the start of the camera's 1,048,576-byte reply (14 bytes of prefix plus the
                // x's).
                EXPECT_EQ(r.texts[0].rfind("\"Setting Fail: Error,return=1xxx", 0), 0u);
                // The reply is cut to the camera-piece limit, with at most 32 bytes of the
                // plug-in's own text around it.
                EXPECT_LE(r.texts[0].size(), kMaxHostTextBytes + 32);
            }},
    };
    for (const Row& row: rows)
    {
        // Names the row in every failure message raised below.
        SCOPED_TRACE(row.name);
        const Received received = row.run();
        for (const std::string& text: received.texts)
        {
            // Holds for every text of every row; only the first 80 bytes are printed, since a text
            // can be kilobytes long.
            EXPECT_TRUE(isValidUtf8(text)) << text.substr(0, 80);
            // Each camera piece is capped at kMaxHostTextBytes; the 32 bytes allow for text the
            // plug-in adds around it.
            EXPECT_LE(text.size(), kMaxHostTextBytes + 32);
        }
        // Runs after the shared checks, so one row can report a failure of each kind.
        row.check(received);
    }
}
