/*
 * Runs the intelligent-analysis engine. It probes a camera with one deviceInfo request, makes a
 * rule device agent for it, and builds the manifest from a collection that has no camera. The
 * event types come from the collection's descriptors and are built once. The settings model comes
 * from the same builder the device agents use, so the manifest and the agents stay in step.
 */
#include "engine.h"

#include <nx/kit/debug.h>
#include <nx/kit/utils.h>

#include <nx/vms_server_plugins/analytics/rule_plugin/rule_engine_support.h>

#include "device_agent.h"
#include "ini.h"
#include "intelligent_setting_collection.h"
#include "plugin.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace nx::sdk;

namespace {

constexpr std::string_view kLogPrefix = nx::kit::debug::fileBaseName(__FILE__);

const std::vector<rule_plugin::EventTypeEntry>& eventTypes()
{
    // Built once, on first call, in collection order: each rule gives its event type id and its
    // caption.
    static const std::vector<rule_plugin::EventTypeEntry> entries = [] {
        std::vector<rule_plugin::EventTypeEntry> result;
        for (const rule_settings::RuleDescriptor* rule: IntelligentSettingCollection::descriptors())
            result.push_back({rule->eventTypeId, rule->caption});
        return result;
    }();
    return entries;
}

} // namespace

Engine::Engine(Plugin* plugin): nx::sdk::analytics::Engine(ini().enableOutput), m_plugin(plugin)
{
    logServerSdkVersion();
    logPluginHomeDir();
}

Engine::~Engine() = default;

void Engine::logServerSdkVersion()
{
    // Without a plug-in or its utility provider the assertion fails and nothing is logged.
    IUtilityProvider* utilityProvider = m_plugin ? m_plugin->utilityProvider() : nullptr;
    if (!NX_KIT_ASSERT(utilityProvider))
        return;
    NX_PRINT << "SDK version built into the Server: "
        << nx::kit::utils::toString(utilityProvider->serverSdkVersion());
}

void Engine::logPluginHomeDir()
{
    IUtilityProvider* utilityProvider = m_plugin ? m_plugin->utilityProvider() : nullptr;
    if (!NX_KIT_ASSERT(utilityProvider))
        return;
    // Stays empty when the provider reports no home directory, which is then logged as absent.
    m_pluginHomeDir = utilityProvider->homeDir();
    if (m_pluginHomeDir.empty())
        NX_PRINT << "Plugin home dir: absent";
    else
        NX_PRINT << "Plugin home dir: " << nx::kit::utils::toString(m_pluginHomeDir);
}

bool Engine::probeDevice(const IDeviceInfo* deviceInfo)
{
    return rule_plugin::guardedProbe(kLogPrefix,
        [deviceInfo]
        {
            std::string reply;
            // Asks for the device info with no channel suffix and a 2-second timeout; the reply
            // text is thrown away and only the call's result counts.
            return rule_plugin::probeRuleCamera(deviceInfo, {kLogPrefix, " Not Support Intell", /*timeoutSeconds*/ 2},
                "/cgi-bin/param.cgi?action=get&type=deviceInfo", /*appendChannel*/ false, reply);
        });
}

Result<Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> Engine::doObtainDeviceAgent(
    const IDeviceInfo* deviceInfo)
{
    return rule_plugin::obtainRuleDeviceAgent<DeviceAgent>(this, deviceInfo, kLogPrefix);
}

std::string Engine::buildDeviceAgentSettingsModel(const rule_settings::SettingCollection& collection) const
{
    return rule_plugin::buildRuleSettingsModel(collection, "Report Event Type");
}

std::string Engine::manifestString() const
{
    // A collection of its own, never given a camera: every rule shows.
    const IntelligentSettingCollection collection;
    // Event types are joined with no line break between later entries; the ini's deviceDependent
    // flag passes through unchanged.
    const std::string manifest = rule_plugin::buildRuleEngineManifest(
        rule_plugin::joinEventTypes(eventTypes(), /*lineBreakBetweenLaterEntries*/ false),
        ini().deviceDependent, buildDeviceAgentSettingsModel(collection));
    NX_PRINT << "=======>Engine::manifestString result :" << manifest;
    return manifest;
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
