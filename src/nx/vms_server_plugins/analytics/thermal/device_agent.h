#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include <tinyxml2.h>

#include <nx/sdk/analytics/consuming_device_agent.h>
#include <nx/sdk/analytics/data_packets.h>
#include <nx/sdk/analytics/metadata_packets.h>

namespace nx::vms_server_plugins::analytics::thermal {

/**
 * Turns the temperature alarms of a thermal camera's metadata stream into host events. It sends
 * nothing to the camera; four switches, one per alarm family, decide which alarms are reported.
 */
class DeviceAgent: public nx::sdk::analytics::ConsumingDeviceAgent
{
public:
    explicit DeviceAgent(const nx::sdk::IDeviceInfo* deviceInfo);
    ~DeviceAgent() override;

    std::string manifestString() const override;
    bool pushCustomMetadataPacket(const nx::sdk::analytics::CustomMetadataPacket* packet) override;
    nx::sdk::analytics::SettingsResult applyReceivedSettings() override;

    /** The event packet of one metadata text (read within length), or null. */
    nx::sdk::Ptr<nx::sdk::analytics::EventMetadataPacket> parseMetadataPacket(
        const char* text, int length, int64_t timestampUs) const;

    /** The alarm index (row pair of the thermal event table) of a switched-on topic, or -1. */
    int thermalAlarmIndexFromTopic(const char* topic) const;

    /** The event of one NotificationMessage element, or null. */
    nx::sdk::Ptr<nx::sdk::analytics::EventMetadata> parseNotifyMessagePacket(
        const tinyxml2::XMLElement* notification) const;

private:
    /** What the Changed messages of one notification give. */
    struct AlarmReading
    {
        int alarmIndex = -1;
        nx::sdk::Ptr<nx::sdk::analytics::EventMetadata> event;
        bool hasState = false;
        // Collected over the whole notification and added once at the end, so a reading repeated
        // in a second "Changed" message gives no second attribute; the first value stays.
        std::map<std::string, std::string> temperatures;
    };

    bool isAlarmEnabled(int alarmIndex) const;
    /** Key, state and readings of one Changed message; false when it voids the notification. */
    static bool readChangedMessage(const tinyxml2::XMLElement* message, AlarmReading& reading);
    static void takeState(const char* value, AlarmReading& reading);

private:
    // Set by the settings call and read by the metadata path on another host thread; each is
    // read and written on its own, so atomics are enough.
    std::atomic<bool> m_diffAlarmEnabled{true};
    std::atomic<bool> m_thresholdAlarmEnabled{true};
    std::atomic<bool> m_sectionAlarmEnabled{true};
    std::atomic<bool> m_riseAlarmEnabled{true};
};

} // namespace nx::vms_server_plugins::analytics::thermal
