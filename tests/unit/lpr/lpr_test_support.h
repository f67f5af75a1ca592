/*
 * Builds plate notifications in the camera's XML form, and provides a host side that keeps what
 * the agent hands back. metadataDocument wraps one notification with a topic and a message.
 * plateDocument fills that message with a source and a Data block, whose items come from
 * simpleItem and imageItem, and images are base64 text. On the host side, PacketCollector keeps
 * every packet under a mutex, and asObjects and asBestShot narrow a packet by its kind.
 * AgentUnderTest builds a DeviceAgent straight from a camera description for one channel and wires
 * it to its own collector; tests then push video and metadata through it and read
 * collector.packets().
 */
#pragma once

// Plate notifications as the camera sends them, and a host side that keeps every packet whole.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <nx/sdk/analytics/consuming_device_agent.h>
#include <nx/sdk/analytics/metadata_packets.h>

#include <host/module_host.h>

#include <nx/vms_server_plugins/analytics/lpr/device_agent.h>

namespace nx::vms_server_plugins::analytics::lpr::test {

// Standard base64 with '=' padding. It reads three bytes at a time into a 24-bit n and writes four
// 6-bit symbols; bytes past the end count as zero and become '='. For example {1, 2} gives n =
// 0x010200, indices 0, 16 and 8, so the result is "AQI=". Empty input gives "".
inline std::string base64Encode(const std::vector<uint8_t>& bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        const uint32_t n = (uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0U)
            | (i + 2 < bytes.size() ? uint32_t{bytes[i + 2]} : 0U);
        text += kAlphabet[(n >> 18) & 63];
        text += kAlphabet[(n >> 12) & 63];
        text += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return text;
}

/** The start and end of a small JPEG file. */
inline std::vector<uint8_t> jpegBytes()
{
    // Thirty bytes. Tests expect the forwarded best-shot imageSize to equal this size after the
    // base64 round trip.
    return {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
        0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x08, 0x06, 0x06, 0xFF, 0xD9};
}

// The topic metadataDocument uses unless the caller passes another.
inline constexpr char kPlateTopic[] = "tns1:RuleEngine/Recognition/LicensePlate";
inline constexpr char kChannel1Source[] =
    R"(<tt:Source><tt:SimpleItem Name="VideoSourceConfigurationToken" Value="videosource_config_cam1"/></tt:Source>)";

/** A whole metadata document with one notification; message is the inner message's content. */
inline std::string metadataDocument(const std::string& message, const std::string& topic = kPlateTopic)
{
    // The topic and message are spliced in without escaping, so callers must pass well-formed XML.
    // UtcTime and the namespace URIs are fixed for every document.
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<tt:MetadataStream xmlns:tt="urn:kx:schema" )"
        R"(xmlns:wsnt="urn:kx:notify" xmlns:tns1="urn:kx:topics">)"
        R"(<tt:Event><wsnt:NotificationMessage>)"
        R"(<wsnt:Topic Dialect="urn:kx:dialect">)")
        + topic + "</wsnt:Topic><wsnt:Message>"
        R"(<tt:Message UtcTime="2024-05-14T08:15:02.113Z" PropertyOperation="Initialized">)"
        + message + "</tt:Message></wsnt:Message></wsnt:NotificationMessage></tt:Event></tt:MetadataStream>";
}

/** A plate notification of channel 1 whose Data holds items. */
inline std::string plateDocument(const std::string& items, const std::string& source = kChannel1Source)
{
    // The default source is kChannel1Source. Passing another source lets a test aim the same plate
    // at a different video source token.
    return metadataDocument(source + "<tt:Data>" + items + "</tt:Data>");
}

inline std::string simpleItem(const std::string& name, const std::string& value)
{
    // The value is inserted unescaped, so a quote or ampersand inside it would break the document.
    return R"(<tt:SimpleItem Name=")" + name + R"(" Value=")" + value + R"("/>)";
}

inline std::string imageItem(const std::vector<uint8_t>& bytes)
{
    return simpleItem("Image", base64Encode(bytes));
}

/** The full plate of the camera's documentation: every item the agent reads, image last. */
inline std::string fullPlateItems()
{
    // PlateNumber and VehicleColor appear both as SimpleItems and inside ElementItems, with
    // differing colours (Red and Blue). The bounding box has a negative bottom, and the Image item
    // is the last one.
    return simpleItem("ObjectId", "17") + simpleItem("Likelihood", "0.87") + simpleItem("PlateNumber", "ABC123")
        + simpleItem("LicensePlateLabel", "Whitelisted") + simpleItem("VehicleColor", "Red")
        + simpleItem("VehicleOrientation", "Foreward")
        + R"(<tt:ElementItem Name="LicensePlateInfo"><tt:LicensePlateInfo>)"
          R"(<tt:PlateNumber>ABC123</tt:PlateNumber><tt:CountryCode>DE</tt:CountryCode>)"
          R"(</tt:LicensePlateInfo></tt:ElementItem>)"
          R"(<tt:ElementItem Name="VehicleColor"><tt:Color><tt:ColorCluster>)"
          R"(<tt:ColorName>Blue</tt:ColorName></tt:ColorCluster></tt:Color></tt:ElementItem>)"
          R"(<tt:ElementItem Name="VehicleInfo"><tt:VehicleInfo><tt:Type>Car</tt:Type>)"
          R"(<tt:Brand>Nordwagen</tt:Brand></tt:VehicleInfo></tt:ElementItem>)"
          R"(<tt:ElementItem Name="BoundingBox"><tt:Rectangle left="0" top="0" right="0.5" bottom="-0.5"/>)"
          R"(</tt:ElementItem>)"
        + imageItem(jpegBytes());
}

/** The host side: keeps every packet handed over, whole and in order. */
class PacketCollector: public nx::sdk::analytics::IDeviceAgentHandler
{
public:
    // shareToPtr keeps a reference, so the packet outlives this call. The mutex lets packets() and
    // clear() run on threads other than the one delivering.
    void handleMetadata(nx::sdk::analytics::IMetadataPacket* packet) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_packets.push_back(nx::sdk::shareToPtr(packet));
    }

    // Returns a copy taken under the lock, so callers can walk it without holding the mutex.
    std::vector<nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket>> packets() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_packets;
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_packets.clear();
    }

private:
    // Mutable so the const packets() can still lock it.
    mutable std::mutex m_mutex;
    std::vector<nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket>> m_packets;
};

// Checks the packet's kind before the static_cast. Null, or any other kind, gives nullptr instead
// of a wrong cast.
inline const nx::sdk::analytics::ObjectMetadataPacket* asObjects(const nx::sdk::analytics::IMetadataPacket* packet)
{
    return packet && packet->kind() == nx::sdk::analytics::IMetadataPacket::Kind::objectMetadata
        ? static_cast<const nx::sdk::analytics::ObjectMetadataPacket*>(packet)
        : nullptr;
}

inline const nx::sdk::analytics::ObjectTrackBestShotPacket* asBestShot(
    const nx::sdk::analytics::IMetadataPacket* packet)
{
    return packet && packet->kind() == nx::sdk::analytics::IMetadataPacket::Kind::bestShot
        ? static_cast<const nx::sdk::analytics::ObjectTrackBestShotPacket*>(packet)
        : nullptr;
}

/** A device agent of a camera on the given channel, wired to a collector. */
struct AgentUnderTest
{
    // Builds the DeviceAgent directly from the description, so no engine and no compatibility
    // probe take part. The channel is only placed in the URL's query.
    explicit AgentUnderTest(int channel = 1)
    {
        kx::host::CameraDescription camera;
        camera.url = "http://127.0.0.1:8080/onvif/device_service?channel=" + std::to_string(channel);
        camera.login = "admin";
        camera.password = "admin123";
        agent = nx::sdk::makeRefCounted<DeviceAgent>(kx::host::makeDeviceInfo(camera).get());
        agent->setHandler(&collector);
    }

    // The agent pointer may be shared beyond this struct, so the handler is cleared first. That
    // way the agent never keeps a pointer to the collector that is about to be destroyed.
    ~AgentUnderTest() { agent->setHandler(nullptr); }

    // Pushes an empty compressed frame whose only content is its timestamp.
    nx::sdk::Result<void> video(int64_t timestampUs)
    {
        auto frame = nx::sdk::makeRefCounted<nx::sdk::analytics::CompressedVideoPacket>(timestampUs);
        return agent->pushDataPacket(frame.get());
    }

    // The metadata packet's own timestamp defaults to 5. In the object-detection tests the
    // reported packets carry the latest frame's time instead.
    nx::sdk::Result<void> metadata(const std::string& text, int64_t timestampUs = 5)
    {
        auto packet = nx::sdk::makeRefCounted<nx::sdk::analytics::CustomMetadataPacket>(
            "application/xml", std::vector<char>(text.begin(), text.end()), timestampUs);
        return agent->pushDataPacket(packet.get());
    }

    nx::sdk::analytics::SettingsResult settings(const nlohmann::json& values)
    {
        return agent->setSettings(kx::host::makeStringMap(values).get());
    }

    // Declared before agent, so it is destroyed after the agent.
    PacketCollector collector;
    nx::sdk::Ptr<DeviceAgent> agent;
};

} // namespace nx::vms_server_plugins::analytics::lpr::test
