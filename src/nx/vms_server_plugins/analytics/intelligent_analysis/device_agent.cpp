/*
 * Builds the intelligent-analysis device agent on the shared rule agent. The base gets a fresh
 * collection of every intelligent rule and this file's texts, and the settings model comes from
 * the engine.
 */
#include "device_agent.h"

#include <nx/kit/debug.h>

#include "engine.h"
#include "ini.h"
#include "intelligent_setting_collection.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

namespace {

// Passed to the base as they stand; the file's base name serves as the log prefix.
const rule_plugin::RuleAgentTexts kTexts{
    /*logPrefix*/ nx::kit::debug::fileBaseName(__FILE__),
    /*parseErrorNumber*/ 43,
    /*noMetadataStreamNumber*/ 50,
    /*dropObjectAndPlateTopics*/ true,
    /*logConnection*/ false,
    /*logManifest*/ true};

} // namespace

DeviceAgent::DeviceAgent(Engine* engine, const nx::sdk::IDeviceInfo* deviceInfo):
    RuleDeviceAgent(deviceInfo, ini().enableOutput, std::make_unique<IntelligentSettingCollection>(), kTexts),
    m_engine(engine)
{
}

DeviceAgent::~DeviceAgent() = default;

std::string DeviceAgent::buildSettingsModel(const rule_settings::SettingCollection& collection) const
{
    return m_engine->buildDeviceAgentSettingsModel(collection);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
