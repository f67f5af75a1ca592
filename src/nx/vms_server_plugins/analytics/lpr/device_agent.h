#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nx/sdk/analytics/consuming_device_agent.h>
#include <nx/sdk/analytics/metadata_packets.h>
#include <nx/sdk/uuid.h>

#include <nx/vms_server_plugins/analytics/common/thread_annotations.h>

namespace tinyxml2 { class XMLElement; }

namespace nx::vms_server_plugins::analytics::lpr {

/** Object type id of a recognised plate. */
inline constexpr char kLicensePlateObjectTypeId[] = "Brisal.LicensePlate";

/** Largest best-shot image taken from a notification; larger ones are dropped, not allocated. */
inline constexpr std::size_t kMaxBestShotImageBytes = 16 * 1024 * 1024;

using BestShotList = std::vector<nx::sdk::Ptr<nx::sdk::analytics::ObjectTrackBestShotPacket>>;
using ObjectList = std::vector<nx::sdk::Ptr<nx::sdk::analytics::ObjectMetadata>>;
/** Plate attributes by name; the first value given for a name stays. */
using AttributeMap = std::map<std::string, std::string>;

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
     * when it is no readable notification.
     */
    nx::sdk::Ptr<nx::sdk::analytics::ObjectMetadataPacket> parseMetadataPacket(
        const char* text, int length, int64_t timestampUs, BestShotList& bestShots) KX_REQUIRES(m_mutex);

    /** Empty, or one plate object; its best shot, if any, goes into bestShots. */
    ObjectList parseNotifyMessagePacket(
        int channel,
        const tinyxml2::XMLElement* notification,
        bool attributesEnabled,
        int64_t timestampUs,
        BestShotList& bestShots) KX_REQUIRES(m_mutex);

    int channel() const { return m_channel; }
    bool attributesEnabled() const;

private:
    bool handleMetadata(const nx::sdk::analytics::CustomMetadataPacket& packet) KX_EXCLUDES(m_mutex);
    void startTrack(nx::sdk::analytics::ObjectMetadata& object) KX_REQUIRES(m_mutex);
    /** Likelihood, object id and the attributes of the simple items; true when one named the object. */
    bool readSimpleItems(const tinyxml2::XMLElement* data, nx::sdk::analytics::ObjectMetadata& object,
        AttributeMap& attributes) KX_REQUIRES(m_mutex);
    /** Plate, colour, vehicle and box of the element items. */
    static void readElementItems(const tinyxml2::XMLElement* data, nx::sdk::analytics::ObjectMetadata& object,
        AttributeMap& attributes);

private:
    mutable Mutex m_mutex;
    nx::sdk::Uuid m_trackId KX_GUARDED_BY(m_mutex);
    /** Set once by the constructor. */
    int m_channel = 0;
    bool m_attributesEnabled KX_GUARDED_BY(m_mutex) = true;
    /** Written by the video path without m_mutex; 0: no frame yet. */
    std::atomic<int64_t> m_lastVideoFrameTimestampUs{0};
};

} // namespace nx::vms_server_plugins::analytics::lpr
