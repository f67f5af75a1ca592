#pragma once

// A plug-in's rule builders in their fixed order, standing for all of them: each operation
// goes to every builder in order and the answers are folded into one.

#include <memory>
#include <string>
#include <vector>

#include "intelligent_event_setting.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

class SettingCollection
{
public:
    using Builders = std::vector<std::unique_ptr<intelligentEventSetting>>;

    explicit SettingCollection(Builders builders);
    virtual ~SettingCollection() = default;

    SettingCollection(const SettingCollection&) = delete;
    SettingCollection& operator=(const SettingCollection&) = delete;

    // Joined texts: the builders' texts one after another, without the last comma.
    std::string getReportEventTypeItem() const;
    std::string getSettingSection() const;
    std::string getEventTypeId() const;

    void setDeviceInfo(const DeviceConnectionInfo& info);
    void restoreActiveSettingState();

    // The last builder's result (-1 without builders); the error text and map are shared.
    int postGetReqCommand(std::string& errorText);
    int postGetAbilityReqCommand(std::string& errorText);
    int applyCurrentSetting(SettingsMap& values, std::string& errorText);
    int getCurrentSetting(SettingsMap& values);
    int onActiveSettingChanged(SettingsMap& values, const std::string& activeSettingName);

    // A settings call of the host, rule by rule. A rule that holds no values from the camera
    // (its read at the agent's creation failed) reads them first; where that read fails, the rule
    // neither answers nor writes in their place, and takes only what the host alone holds (its
    // report switch among them). Each rule whose read or write fails is named in errors: its
    // error setting, and its error text made host-ready.

    /**
     * The first call: each rule answers with the camera's values, in place of the host's; what
     * the camera neither receives nor supplies (report switch, figure looks, host-side settings)
     * it takes from the host's values, as a write reads them, and answers with.
     */
    void showCameraSettings(SettingsMap& values, SettingsMap& errors);
    /** Every later call: each rule takes the host's values and writes them to the camera. */
    void applyHostSettings(SettingsMap& values, SettingsMap& errors);

    /** The first builder's event; the builders after it are not asked. */
    nx::sdk::Ptr<nx::sdk::analytics::EventMetadata> parseNotifyMessagePacket(
        const tinyxml2::XMLElement* notification, MetadataPacketList& bestShots);

    const Builders& builders() const { return m_builders; }

private:
    Builders m_builders;
};

/** Appended texts with the last comma of the whole removed. */
std::string joinBuilderTexts(const std::vector<std::string>& texts);

} // namespace nx::vms_server_plugins::analytics::rule_settings
