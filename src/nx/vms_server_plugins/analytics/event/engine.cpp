/*
 * Decides which cameras get light controls and creates their device agents. The probe asks for the
 * white LED's state and, only when that reply lacks the LED mode word, for the red-blue lamp's.
 * doObtainDeviceAgent gives each camera a DeviceAgent holding a pointer to this engine, and the
 * engine later builds that agent's settings model from the agent's manager. The engine keeps no
 * per-camera state.
 */
#include "engine.h"

#include <exception>

#include <nx/kit/debug.h>
#include <nx/vms_server_plugins/analytics/common/camera_request.h>
#include <nx/vms_server_plugins/analytics/common/host_boundary.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>

#include "device_agent.h"
#include "general_event_manager.h"
#include "ini.h"

namespace nx::vms_server_plugins::analytics::event {

using namespace nx::sdk;

namespace {

constexpr std::string_view kLogPrefix = nx::kit::debug::fileBaseName(__FILE__);

} // namespace

Engine::Engine(): nx::sdk::analytics::Engine(ini().enableOutput, "")
{
}

bool Engine::probeDevice(const IDeviceInfo* deviceInfo)
{
    // If the probe fails inside hostBoundary, false is returned and the camera is rejected.
    return hostBoundary({kLogPrefix, "Engine::probeDevice", "probe"}, [deviceInfo] { return probe(deviceInfo); },
        false);
}

bool Engine::probe(const IDeviceInfo* deviceInfo)
{
    DeviceConnectionInfo c;
    // When no connection info is found, the camera is rejected without any request.
    if (!probeConnectionInfo(deviceInfo, c))
        return false;

    const auto get =
        [&c](const std::string& path, std::string& reply)
        {
            // Every probe request uses the same connection and the probe timeout.
            return sendCameraRequest(c, path, reply, kLightProbeTimeoutSeconds);
        };

    // A camera that fails the LED query is not asked for the lamp.
    std::string reply;
    // The LED path takes the channel number appended; the lamp path has none.
    int result = get(kWhiteLedGetPath + toString(c.channel), reply);
    if (isFailedRequest(result, reply))
    {
        NX_PRINT << "Host:" << c.host << " Not Support Event, urlResponse:" << reply;
        return false;
    }
    // Finding the LED mode word accepts the camera without asking for the lamp.
    if (reply.find(kWhiteLedModeWord) != std::string::npos)
        return true;

    // The reply is cleared so that only the lamp's reply is searched, whether or not the request
    // overwrites it.
    reply.clear();
    result = get(kRedBlueLampGetPath, reply);
    if (isFailedRequest(result, reply))
    {
        NX_PRINT << "Host:" << c.host << " Not Support Event, urlResponse:" << reply;
        return false;
    }
    // After the LED check, the camera is accepted only if the lamp reply names its mode.
    return reply.find(kRedBlueLampModeWord) != std::string::npos;
}

Result<Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> Engine::doObtainDeviceAgent(const IDeviceInfo* deviceInfo)
{
    using AgentResult = Result<Ptr<nx::sdk::analytics::ConsumingDeviceAgent>>;
    // The agent's constructor asks the camera for its lights.
    return hostBoundary({kLogPrefix, "Engine::doObtainDeviceAgent", "agent creation"},
        [this, deviceInfo]() -> AgentResult
        {
            // The raw pointer to this engine is what the agent uses to build its settings model.
            return Ptr<nx::sdk::analytics::ConsumingDeviceAgent>(makeRefCounted<DeviceAgent>(this, deviceInfo));
        },
        [](const char*) -> AgentResult { return error(ErrorCode::internalError, "Unable to create the device agent"); });
}

std::string Engine::buildDeviceAgentSettingsModel(const GeneralEventManager& manager) const
{
    // The manager's "Manual Control" group becomes the only item.
    return "{\n\"type\": \"Settings\",\n\"items\": [\n" + manager.buildManualControlModel() + "\n]\n}";
}

std::string Engine::manifestString() const
{
    return hostBoundary({kLogPrefix, "Engine::manifestString"},
        [this]
        {
            // Never given a connection, so the model offers both lights whatever a camera has.
            const GeneralEventManager allLights;

            // Flags are joined with '|' and a leading '|' is stripped: with deviceDependent on,
            // the result is "deviceDependent", and with it off, "".
            std::string capabilities;
            if (ini().deviceDependent)
                capabilities += "|deviceDependent";
            if (!capabilities.empty() && capabilities[0] == '|')
                capabilities.erase(0, 1);

            const std::string manifest = "{\n"
                "    \"capabilities\": \"" + capabilities + "\",\n"
                "    \"deviceAgentSettingsModel\": " + buildDeviceAgentSettingsModel(allLights) + "\n"
                "}\n";
            NX_PRINT << "Event====>Engine::manifestString result :" << manifest;
            return manifest;
        },
        std::string("{\n    \"capabilities\": \"\"\n}\n"));
}

} // namespace nx::vms_server_plugins::analytics::event
