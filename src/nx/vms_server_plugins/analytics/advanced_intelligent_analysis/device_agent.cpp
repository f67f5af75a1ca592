/*
 * Ties one camera's device agent to the advanced rule collection. The RuleDeviceAgent base gets
 * the device info, the output switch from ini, a fresh collection and the log texts. The settings
 * model is left to the engine.
 */
#include "device_agent.h"

#include <nx/kit/debug.h>

#include "advanced_intelligent_setting_collection.h"
#include "engine.h"
#include "ini.h"

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

namespace {

const rule_plugin::RuleAgentTexts kTexts{
    /*logPrefix*/ nx::kit::debug::fileBaseName(__FILE__),
    /*parseErrorNumber*/ 42,
    /*noMetadataStreamNumber*/ 49,
    // Other topics reach the rules, which give them no event.
    /*dropObjectAndPlateTopics*/ false,
    /*logConnection*/ true,
    /*logManifest*/ false};

} // namespace

DeviceAgent::DeviceAgent(Engine* engine, const nx::sdk::IDeviceInfo* deviceInfo):
    RuleDeviceAgent(deviceInfo, ini().enableOutput,
        std::make_unique<AdvancedIntelligentSettingCollection>(), kTexts),
    m_engine(engine)
{
}

DeviceAgent::~DeviceAgent() = default;

std::string DeviceAgent::buildSettingsModel(
    const rule_settings::SettingCollection& collection) const
{
    // Goes through the engine so that device agents and the engine manifest build their settings
    // model in one place.
    return m_engine->buildDeviceAgentSettingsModel(collection);
}

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
