#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include <nx/sdk/analytics/consuming_device_agent.h>
#include <nx/sdk/analytics/metadata_packets.h>

#include "object_tracks.h"

namespace nx::vms_server_plugins::analytics::object_detection {

/**
 * Turns the camera's VideoAnalytics frames into tracked objects with best shots. Sends nothing
 * to the camera; its only settings are the person, face and vehicle switches.
 */
class DeviceAgent: public nx::sdk::analytics::ConsumingDeviceAgent
{
public:
    using MetadataPacketList = std::vector<nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket>>;
    using ObjectMetadataList = std::vector<nx::sdk::Ptr<nx::sdk::analytics::ObjectMetadata>>;

    explicit DeviceAgent(const nx::sdk::IDeviceInfo* deviceInfo);
    ~DeviceAgent() override;

    std::string manifestString() const override;
    bool pushCompressedVideoFrame(const nx::sdk::analytics::CompressedVideoPacket* packet) override;
    bool pushCustomMetadataPacket(const nx::sdk::analytics::CustomMetadataPacket* packet) override;
    nx::sdk::analytics::SettingsResult applyReceivedSettings() override;

    /**
     * The object packet for one metadata text, or null when nothing is to be handed over; the
     * best shots go to extraPackets. Reads at most length bytes. Call with m_mutex held.
     */
    nx::sdk::Ptr<nx::sdk::analytics::ObjectMetadataPacket> parseMetadataPacket(
        const char* text, int length, int64_t timestampUs, MetadataPacketList& extraPackets);

    /** The reported objects of one frame, in the frame's order. Call with m_mutex held. */
    ObjectMetadataList parseVideoAnalyticsPacket(
        const tinyxml2::XMLElement* frame, int64_t timestampUs, MetadataPacketList& extraPackets);

    /** The type id for a camera class under the current switches; empty: not reported. */
    std::string objectTypeIdFromClass(const char* className) const;

    /** Number of live tracks (for tests and diagnostics). */
    std::size_t objectTrackCount() const;

private:
    void applyDeletes(const tinyxml2::XMLElement* objectTree);

private:
    mutable std::mutex m_mutex;
    bool m_personEnabled = true;
    bool m_faceEnabled = true;
    bool m_vehicleEnabled = true;
    /** Written by the video path without m_mutex. */
    std::atomic<int64_t> m_lastVideoFrameTimestampUs{0};
    int64_t m_lastObjectTimestampUs = 0;
    ObjectTrackMap m_objectTracks;
};

} // namespace nx::vms_server_plugins::analytics::object_detection
