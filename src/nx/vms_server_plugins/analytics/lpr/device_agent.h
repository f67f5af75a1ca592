#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <nx/sdk/analytics/consuming_device_agent.h>
#include <nx/sdk/analytics/metadata_packets.h>
#include <nx/sdk/uuid.h>

namespace tinyxml2 { class XMLElement; }

namespace nx::vms_server_plugins::analytics::lpr {

/** Object type id of a recognised plate. */
inline constexpr char kLicensePlateObjectTypeId[] = "Brisal.LicensePlate";

/** Largest best-shot image taken from a notification; larger ones are dropped, not allocated. */
inline constexpr std::size_t kMaxBestShotImageBytes = 16 * 1024 * 1024;

using BestShotList = std::vector<nx::sdk::Ptr<nx::sdk::analytics::ObjectTrackBestShotPacket>>;
using ObjectList = std::vector<nx::sdk::Ptr<nx::sdk::analytics::ObjectMetadata>>;

/**
 * Turns the camera's plate notifications into plate objects and best shots, stamped with the
 * timestamp of the latest video frame. Sends nothing to the camera.
 */
class DeviceAgent: public nx::sdk::analytics::ConsumingDeviceAgent
{
public:
    explicit DeviceAgent(const nx::sdk::IDeviceInfo* deviceInfo);
    ~DeviceAgent() override;

    std::string manifestString() const override;
    bool pushCompressedVideoFrame(const nx::sdk::analytics::CompressedVideoPacket* packet) override;
    bool pushCustomMetadataPacket(const nx::sdk::analytics::CustomMetadataPacket* packet) override;
    nx::sdk::analytics::SettingsResult applyReceivedSettings() override;

    /**
     * One metadata text (length bytes, need not end with a zero) as an object packet, or null
     * when it is no readable notification. The caller holds m_mutex or is the only user.
     */
    nx::sdk::Ptr<nx::sdk::analytics::ObjectMetadataPacket> parseMetadataPacket(
        const char* text, int length, int64_t timestampUs, BestShotList& bestShots);

    /** Empty, or one plate object; its best shot, if any, goes into bestShots. */
    ObjectList parseNotifyMessagePacket(
        int channel,
        const tinyxml2::XMLElement* notification,
        bool attributesEnabled,
        int64_t timestampUs,
        BestShotList& bestShots);

    int channel() const { return m_channel; }
    bool attributesEnabled() const;

private:
    bool handleMetadata(const nx::sdk::analytics::CustomMetadataPacket& packet);

private:
    nx::sdk::Uuid m_trackId;
    mutable std::mutex m_mutex;
    int m_channel = 0;
    bool m_attributesEnabled = true;
    /** Written by the video path without m_mutex; 0: no frame yet. */
    std::atomic<int64_t> m_lastVideoFrameTimestampUs{0};
};

} // namespace nx::vms_server_plugins::analytics::lpr
