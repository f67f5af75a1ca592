/*
 * Probes a camera for the fire and smoke analytics, creates rule device agents for accepted
 * cameras, and writes the engine manifest. probeDevice runs probe through guardedProbe; probe asks
 * the camera's param.cgi for its supported intelligences and searches the reply for three
 * capability values. doObtainDeviceAgent builds a DeviceAgent through obtainRuleDeviceAgent. The
 * manifest joins the three event types with a settings model made by
 * buildDeviceAgentSettingsModel. Device agents reach that same method through
 * DeviceAgent::buildSettingsModel, so both pass the same "Notify Event Type" text to
 * buildRuleSettingsModel.
 */
#include "engine.h"

#include <nx/kit/debug.h>

#include <nx/vms_server_plugins/analytics/rule_plugin/rule_engine_support.h>

#include "advanced_intelligent_setting_collection.h"
#include "device_agent.h"
#include "ini.h"

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

using namespace nx::sdk;

namespace {

// Built once, on first use. The texts must match the advancedIntelligent.* ids in
// analytics_constants.h, which the builders use as their event type ids.
const std::vector<rule_plugin::EventTypeEntry>& eventTypes()
{
    static const std::vector<rule_plugin::EventTypeEntry> entries{
        {"advancedIntelligent.smoker", "Smoker Detection"},
        {"advancedIntelligent.flameSmoke", "Smoke and Flame Detection"},
        {"advancedIntelligent.fireSpot", "Fire Spot Detection"},
    };
    return entries;
}

/** Values of "intelligenceAnalyse" that name the fire and smoke analytics. */
constexpr const char* kAdvancedCapabilities[] = {
    "intelligenceAnalyse=28", "intelligenceAnalyse=29", "intelligenceAnalyse=30"};

constexpr std::string_view kLogPrefix = nx::kit::debug::fileBaseName(__FILE__);

bool probe(const IDeviceInfo* deviceInfo)
{
    std::string reply;
    // A false return from probeRuleCamera rejects the camera before any reply is searched; the
    // request waits at most 2 seconds.
    if (!rule_plugin::probeRuleCamera(deviceInfo,
        {kLogPrefix, " Not Support Advanced Intelligent", /*timeoutSeconds*/ 2},
        "/cgi-bin/param.cgi?action=get&type=getSupportIntelligences&cameraID=",
        /*appendChannel*/ true, reply))
    {
        return false;
    }
    // Plain substring search: any one of the three values anywhere in the reply accepts the
    // camera. An empty reply matches none of them and is rejected.
    for (const char* capability: kAdvancedCapabilities)
    {
        if (reply.find(capability) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

Engine::Engine(): nx::sdk::analytics::Engine(ini().enableOutput)
{
}

Engine::~Engine() = default;

bool Engine::probeDevice(const IDeviceInfo* deviceInfo)
{
    return rule_plugin::guardedProbe(kLogPrefix, [deviceInfo] { return probe(deviceInfo); });
}

Result<Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> Engine::doObtainDeviceAgent(
    const IDeviceInfo* deviceInfo)
{
    return rule_plugin::obtainRuleDeviceAgent<DeviceAgent>(this, deviceInfo, kLogPrefix);
}

std::string Engine::buildDeviceAgentSettingsModel(
    const rule_settings::SettingCollection& collection) const
{
    return rule_plugin::buildRuleSettingsModel(collection, "Notify Event Type");
}

std::string Engine::manifestString() const
{
    // A collection of its own, never given a camera: every rule shows.
    const AdvancedIntelligentSettingCollection collection;
    return rule_plugin::buildRuleEngineManifest(
        rule_plugin::joinEventTypes(eventTypes(), /*lineBreakBetweenLaterEntries*/ true),
        ini().deviceDependent, buildDeviceAgentSettingsModel(collection));
}

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
