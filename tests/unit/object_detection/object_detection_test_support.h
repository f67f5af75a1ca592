/*
 * Builds camera VideoAnalytics XML for the object-detection tests and provides AgentHarness, which
 * wires a directly constructed DeviceAgent to a PacketRecorder. Tests compose xmlObject pieces
 * inside xmlFrame (or xmlDeletes inside xmlFrame), push a video packet and then the metadata
 * through the harness, and drain the recorded packets with take().
 */
#pragma once

// Shared pieces of the object-detection tests: an agent wired to a packet recorder, and
// builders for the camera's VideoAnalytics XML.

#include <cstdint>
#include <string>
#include <vector>

#include <host/module_host.h>
#include <nx/sdk/analytics/data_packets.h>
#include <nx/vms_server_plugins/analytics/object_detection/device_agent.h>

namespace nx::vms_server_plugins::analytics::object_detection::test {

// The default bounding box: left -1, top 1, right 1, bottom -1.
inline constexpr char kWholeBox[] = R"(left="-1" top="1" right="1" bottom="-1")";

/** One camera object; classAttributes go on the Type element. */
inline std::string xmlObject(const std::string& id, const std::string& className,
    const std::string& box = kWholeBox, const std::string& typeAttributes = "")
{
    // An empty id leaves out the ObjectId attribute entirely, giving an object with no id.
    const std::string idAttribute = id.empty() ? "" : " ObjectId=\"" + id + "\"";
    // typeAttributes is pasted directly after "<tt:Type", so it must begin with a space.
    return "<tt:Object" + idAttribute + "><tt:Appearance><tt:Shape><tt:BoundingBox " + box
        + "/><tt:CenterOfGravity x=\"0\" y=\"0\"/></tt:Shape><tt:Class><tt:Type" + typeAttributes + ">"
        + className + "</tt:Type></tt:Class></tt:Appearance></tt:Object>";
}

inline std::string xmlStream(const std::string& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<tt:MetadataStream xmlns:tt=\"urn:kx:schema\">" + inner + "</tt:MetadataStream>";
}

inline std::string xmlFrame(const std::string& inner)
{
    // UtcTime is fixed, so every frame carries the same time; tests vary only the packet
    // timestamps.
    return xmlStream("<tt:VideoAnalytics><tt:Frame UtcTime=\"2026-01-01T00:00:00Z\">" + inner
        + "</tt:Frame></tt:VideoAnalytics>");
}

inline std::string xmlDeletes(const std::string& inner)
{
    // Returns a bare ObjectTree, which callers pass to xmlFrame as the frame's inner content.
    return "<tt:ObjectTree>" + inner + "</tt:ObjectTree>";
}

class AgentHarness
{
public:
    AgentHarness()
    {
        kx::host::CameraDescription camera;
        // No simulator is started for the harness; the agent only receives the packets pushed to
        // it.
        camera.url = "http://127.0.0.1:1/?channel=1";
        agent = nx::sdk::makeRefCounted<DeviceAgent>(kx::host::makeDeviceInfo(camera).get());
        // The handler set here is cleared in the destructor, which runs before the members are
        // destroyed.
        agent->setHandler(&recorder);
    }
    ~AgentHarness() { agent->setHandler(nullptr); }

    bool video(int64_t timestampUs)
    {
        const auto packet = nx::sdk::makeRefCounted<nx::sdk::analytics::CompressedVideoPacket>(timestampUs);
        return agent->pushDataPacket(packet.get()).isOk();
    }

    // The packet timestamp defaults to 0.
    bool metadata(const std::string& text, int64_t packetTimestampUs = 0)
    {
        const auto packet = nx::sdk::makeRefCounted<nx::sdk::analytics::CustomMetadataPacket>(
            "xml", std::vector<char>(text.begin(), text.end()), packetTimestampUs);
        return agent->pushDataPacket(packet.get()).isOk();
    }

    void settings(const nlohmann::json& values)
    {
        agent->setSettings(kx::host::makeStringMap(values).get());
    }

    /** Packets recorded since the last call. */
    std::vector<nlohmann::json> take()
    {
        // The packets are copied and the recorder is then cleared, so each call returns only what
        // arrived since the previous one.
        auto packets = recorder.packets();
        recorder.clear();
        return packets;
    }

    // The recorder is declared before the agent, so the agent is released first and never outlives
    // the handler it was given.
    kx::host::PacketRecorder recorder;
    nx::sdk::Ptr<DeviceAgent> agent;
};

} // namespace nx::vms_server_plugins::analytics::object_detection::test
