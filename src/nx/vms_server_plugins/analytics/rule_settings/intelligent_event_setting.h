#pragma once

// The rule-builder interface: one object per camera analytics rule, owned by a collection.

#include <string>
#include <vector>

#include <nx/sdk/analytics/metadata_packets.h>
#include <nx/sdk/ptr.h>

#include <nx/vms_server_plugins/analytics/common/device_connection.h>
#include <nx/vms_server_plugins/analytics/common/utils.h>

namespace tinyxml2 { class XMLElement; }

namespace nx::vms_server_plugins::analytics {

/** Packets that the device agent hands to the host after a notification's event. */
using MetadataPacketList = std::vector<nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket>>;

/**
 * Integer results: 0 success, -1 failure. Error texts are the caller's strings; operations
 * append to them or replace them. Holds no data.
 */
class intelligentEventSetting
{
public:
    virtual ~intelligentEventSetting() = default;

    virtual std::string getReportEventTypeItem() const = 0;
    virtual std::string getSettingSection() const = 0;
    virtual std::string getEventTypeId() const = 0;
    virtual void setDeviceInfo(const DeviceConnectionInfo& info) = 0;
    virtual int postGetReqCommand(std::string& errorText) = 0;
    virtual int postGetAbilityReqCommand(std::string& errorText) = 0;
    virtual int applyCurrentSetting(SettingsMap& values, std::string& errorText) = 0;
    virtual int getCurrentSetting(SettingsMap& values) = 0;
    /**
     * Takes from the host's values, as a write reads them, what the camera neither receives nor
     * supplies: the report switch, the colour and on-camera flag of each figure the camera
     * holds, and settings kept on the host side. A value the host lacks leaves the rule's own.
     * Nothing is sent to the camera.
     */
    virtual void takeHostOnlySettings(const SettingsMap& values) = 0;
    /**
     * Reads the camera's parameters when the rule does not hold them: no parameter read has
     * succeeded since setDeviceInfo. 0 when it holds them afterwards (or the camera lacks the
     * rule, which then needs none); the read's result otherwise.
     */
    virtual int readCameraValuesIfMissing(std::string& errorText) = 0;
    /** The host setting under which a settings answer names this rule's failure. */
    virtual std::string errorSettingName() const = 0;
    virtual int onActiveSettingChanged(
        SettingsMap& values, const std::string& activeSettingName) = 0;
    virtual void restoreActiveSettingState() = 0;

    /** Null when the notification gives this rule no event. The element may be null. */
    virtual nx::sdk::Ptr<nx::sdk::analytics::EventMetadata> parseNotifyMessagePacket(
        const tinyxml2::XMLElement* notification, MetadataPacketList& bestShots) = 0;
};

} // namespace nx::vms_server_plugins::analytics
