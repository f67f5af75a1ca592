#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include <nx/sdk/analytics/consuming_device_agent.h>
#include <nx/sdk/analytics/metadata_packets.h>

#include <nx/vms_server_plugins/analytics/common/thread_annotations.h>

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
     * best shots go to extraPackets. Reads at most length bytes.
     */
    nx::sdk::Ptr<nx::sdk::analytics::ObjectMetadataPacket> parseMetadataPacket(
        const char* text, int length, int64_t timestampUs, MetadataPacketList& extraPackets)
        KX_REQUIRES(m_mutex);

    /** The reported objects of one frame, in the frame's order. */
    ObjectMetadataList parseVideoAnalyticsPacket(
        const tinyxml2::XMLElement* frame, int64_t timestampUs, MetadataPacketList& extraPackets)
        KX_REQUIRES(m_mutex);

    /** The type id for a camera class under the current switches; empty: not reported. */
    std::string objectTypeIdFromClass(const char* className) const KX_EXCLUDES(m_mutex);

    /** Number of live tracks (for tests and diagnostics). */
    std::size_t objectTrackCount() const;

private:
    /** What became of one Object element: an object, none, or the end of the frame's objects. */
    enum class ObjectReading { taken, skip, stop };

    bool handleMetadata(const nx::sdk::analytics::CustomMetadataPacket& packet) KX_EXCLUDES(m_mutex);
    ObjectReading readObject(const tinyxml2::XMLElement* element, nx::sdk::analytics::ObjectMetadata& object)
        KX_REQUIRES(m_mutex);
    std::string typeIdForClass(const char* className) const KX_REQUIRES(m_mutex);
    void applyDeletes(const tinyxml2::XMLElement* objectTree) KX_REQUIRES(m_mutex);

private:
    mutable Mutex m_mutex;
    bool m_personEnabled KX_GUARDED_BY(m_mutex) = true;
    bool m_faceEnabled KX_GUARDED_BY(m_mutex) = true;
    bool m_vehicleEnabled KX_GUARDED_BY(m_mutex) = true;
    /** Written by the video path without m_mutex. */
    std::atomic<int64_t> m_lastVideoFrameTimestampUs{0};
    int64_t m_lastObjectTimestampUs KX_GUARDED_BY(m_mutex) = 0;
    ObjectTrackMap m_objectTracks KX_GUARDED_BY(m_mutex);
};

} // namespace nx::vms_server_plugins::analytics::object_detection
