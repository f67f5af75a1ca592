#pragma once

// What the two rule plug-ins' engines share: the device probe, the settings model around the
// collection's texts, and the manifest layout. Each engine keeps its own texts and log prefix.

#include <string>
#include <string_view>
#include <vector>

#include <nx/sdk/analytics/engine.h>
#include <nx/sdk/device_info.h>

#include <nx/vms_server_plugins/analytics/common/device_connection.h>
#include <nx/vms_server_plugins/analytics/common/host_boundary.h>
#include <nx/vms_server_plugins/analytics/common/host_text.h>
#include <nx/vms_server_plugins/analytics/rule_settings/setting_collection.h>

namespace nx::vms_server_plugins::analytics::rule_plugin {

/** One event type of an engine manifest. */
struct EventTypeEntry
{
    std::string_view id;
    std::string_view name;
};

/**
 * The "eventTypes" entries joined: entries 1 and 2 always with a line break between them, the
 * later ones with laterSeparator (a line break too, or none: "},{").
 */
std::string joinEventTypes(const std::vector<EventTypeEntry>& entries, bool lineBreakBetweenLaterEntries);

/** The device agent's settings model: the report group captioned groupCaption, then the sections. */
std::string buildRuleSettingsModel(const rule_settings::SettingCollection& collection, std::string_view groupCaption);

/** The engine manifest around its event types, capabilities and the settings model. */
std::string buildRuleEngineManifest(const std::string& eventTypes, bool deviceDependent, const std::string& model);

/** The device agent's manifest: its supported rules' type items. */
std::string buildRuleDeviceAgentManifest(const rule_settings::SettingCollection& collection);

/** A probe's camera request: false when refused before or by the request (logged then). */
struct ProbeRequest
{
    std::string_view logPrefix;
    /** " Not Support Intell", say: follows "Host:" + host in the refusal line. */
    std::string_view refusalText;
    int timeoutSeconds = 2;
};

/**
 * The device check, the URL and one camera GET of path (built from the connection). Answers
 * false without a request for an unsupported device, an unreadable URL or channel 0 when
 * requireChannel is set; false with the refusal log line when the request fails or the camera
 * answers with an error; true otherwise, with the reply.
 */
bool probeRuleCamera(const nx::sdk::IDeviceInfo* deviceInfo, const ProbeRequest& request,
    const std::string& pathWithoutChannel, bool appendChannel, std::string& reply);

/** An engine's probe within the host boundary: a failure answers false. */
template<typename Probe>
bool guardedProbe(std::string_view logPrefix, Probe&& probe)
{
    return hostBoundary({logPrefix, "probeDevice", "probe"}, std::forward<Probe>(probe), false);
}

using DeviceAgentResult =
    nx::sdk::Result<nx::sdk::Ptr<nx::sdk::analytics::ConsumingDeviceAgent>>;

/**
 * A new Agent(engine, deviceInfo) for the host; a failure becomes the host's internal error.
 * The agent's constructor reads every rule's limits and parameters from the camera.
 */
template<typename Agent, typename EngineType>
DeviceAgentResult obtainRuleDeviceAgent(
    EngineType* engine, const nx::sdk::IDeviceInfo* deviceInfo, std::string_view logPrefix)
{
    return hostBoundary({logPrefix, "doObtainDeviceAgent", "agent creation"},
        [engine, deviceInfo]() -> DeviceAgentResult
        {
            return nx::sdk::Ptr<nx::sdk::analytics::ConsumingDeviceAgent>(
                nx::sdk::makeRefCounted<Agent>(engine, deviceInfo));
        },
        [](const char* what) -> DeviceAgentResult
        {
            return nx::sdk::error(nx::sdk::ErrorCode::internalError,
                what ? hostText(what) : "doObtainDeviceAgent failed");
        });
}

} // namespace nx::vms_server_plugins::analytics::rule_plugin
