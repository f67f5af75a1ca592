#pragma once

// The device agent of a rule plug-in: the road between the host and the camera's rule builders
// in both directions. The intelligent-analysis and advanced agents differ only in their
// collection, their texts and their settings model.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nx/sdk/analytics/consuming_device_agent.h>
#include <nx/sdk/analytics/metadata_packets.h>

#include <nx/vms_server_plugins/analytics/common/thread_annotations.h>
#include <nx/vms_server_plugins/analytics/rule_settings/setting_collection.h>

namespace nx::vms_server_plugins::analytics::rule_plugin {

/** Where two rule agents differ besides their collection. */
struct RuleAgentTexts
{
    /** Base name of the agent's source file, opening its log lines. */
    std::string_view logPrefix;
    /** Numbers that open the parse-failure and missing-MetadataStream log lines. */
    int parseErrorNumber = 0;
    int noMetadataStreamNumber = 0;
    /** Drop object-detection and licence-plate notifications on the raw text. */
    bool dropObjectAndPlateTopics = true;
    /** Log the device URL (without credentials) and the connection while constructing. */
    bool logConnection = false;
    /** Log the device agent's manifest. */
    bool logManifest = true;
};

class RuleDeviceAgent: public nx::sdk::analytics::ConsumingDeviceAgent
{
public:
    using SettingsResult = nx::sdk::analytics::SettingsResult;
    using ActiveSettingResult = nx::sdk::analytics::ActiveSettingResult;

    /** Reads every rule's limits and then its parameters from the camera. */
    RuleDeviceAgent(const nx::sdk::IDeviceInfo* deviceInfo, bool enableOutput,
        std::unique_ptr<rule_settings::SettingCollection> collection, const RuleAgentTexts& texts);
    ~RuleDeviceAgent() override;

    std::string manifestString() const override;
    SettingsResult applyReceivedSettings() override;
    void reportCurrentSettings(SettingsResult* outResult) override;
    ActiveSettingResult handleActiveSettingChange(const nx::sdk::ActiveSettingChangedAction* action) override;
    void acceptNeededMetadataTypes(const nx::sdk::analytics::MetadataTypes& types) override;
    bool pushCustomMetadataPacket(const nx::sdk::analytics::CustomMetadataPacket* packet) override;

    /** The event packet of one metadata text (read within length), or null. */
    nx::sdk::Ptr<nx::sdk::analytics::EventMetadataPacket> parseMetadataPacket(
        const char* text, int length, int64_t timestampUs, MetadataPacketList& bestShots);

    const rule_settings::SettingCollection& settingCollection() const { return *m_settingCollection; }

protected:
    /** The settings model of this agent's collection, as the plug-in's engine builds it. */
    virtual std::string buildSettingsModel(const rule_settings::SettingCollection& collection) const = 0;

private:
    bool handleMetadata(const nx::sdk::analytics::CustomMetadataPacket& packet);
    ActiveSettingResult changeActiveSetting(const nx::sdk::ActiveSettingChangedAction& action)
        KX_EXCLUDES(m_mutex);
    /**
     * The response of a settings answer, with errors per setting when there are any; an error
     * when the model is not JSON.
     */
    SettingsResult makeSettingsResponse(const SettingsMap& values, const SettingsMap& errors = {})
        KX_REQUIRES(m_mutex);
    nx::sdk::Ptr<nx::sdk::SettingsResponse> makeResponseOrNull(const SettingsMap& values,
        const SettingsMap& errors, std::string& errorText) KX_REQUIRES(m_mutex);
    /** The model as our JSON writer writes it, made again only when its inputs changed. */
    const std::string* normalisedSettingsModel(std::string& errorText) KX_REQUIRES(m_mutex);

private:
    const RuleAgentTexts m_texts;
    // The settings-side calls may come on several host threads and hold m_mutex while they use
    // the collection; the builders' state other than their two flags is theirs alone. The
    // metadata road takes no lock.
    Mutex m_mutex;
    bool m_isFirstSettingsCall KX_GUARDED_BY(m_mutex) = true;
    std::unique_ptr<rule_settings::SettingCollection> m_settingCollection;

    // The last normalised model and what it was made of: the rules' support and camera limits,
    // or, for a collection whose model may depend on more, the model text itself.
    std::optional<std::vector<int>> m_modelInputs KX_GUARDED_BY(m_mutex);
    std::string m_modelText KX_GUARDED_BY(m_mutex);
    std::string m_normalisedModel KX_GUARDED_BY(m_mutex);
    bool m_hasNormalisedModel KX_GUARDED_BY(m_mutex) = false;
};

} // namespace nx::vms_server_plugins::analytics::rule_plugin
