/*
 * Decides which cameras the plate plug-in serves and describes the plug-in to the host.
 * probeDevice reads the camera's connection info, asks for its plate link parameters with a
 * one-second timeout, and accepts only a reply containing kWhiteListOpen. doObtainDeviceAgent
 * builds one DeviceAgent per camera. manifestString names the plate object type, embeds the
 * settings model, and adds the deviceDependent capability only when the ini asks for it. Each
 * entry point runs inside hostBoundary with a fallback result.
 */
#include "engine.h"

#include <nx/kit/debug.h>
#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/camera_request.h>
#include <nx/vms_server_plugins/analytics/common/host_boundary.h>

#include "device_agent.h"
#include "ini.h"

namespace nx::vms_server_plugins::analytics::lpr {

using namespace nx::sdk;

namespace {

constexpr char kLprLinkParamPath[] = "/cgi-bin/param.cgi?action=get&type=LprLinkParam";
constexpr char kWhiteListOpen[] = "WhiteListOpen=1";
constexpr int kProbeTimeoutSeconds = 1;
constexpr std::string_view kLogPrefix = nx::kit::debug::fileBaseName(__FILE__);

constexpr char kSettingsModel[] =
    R"({"type": "Settings", "items": [{"type": "GroupBox", "items": [{"type": "CheckBox", )"
    R"("caption": "Send object attributes", "name": "lpr.attributes.enable", "defaultValue": true}]}]})";

} // namespace

Engine::Engine(): nx::sdk::analytics::Engine(ini().enableOutput, std::string())
{
}

Engine::~Engine() = default;

bool Engine::probeDevice(const IDeviceInfo* deviceInfo)
{
    // Anything failing inside the lambda yields false, so the camera is not taken.
    return hostBoundary({kLogPrefix, "probeDevice", "probe"},
        [deviceInfo]
        {
            DeviceConnectionInfo connection;
            if (!probeConnectionInfo(deviceInfo, connection))
                return false;

            std::string reply;
            // A failed request or an error reply rejects the camera after logging the reply.
            if (isFailedRequest(
                sendCameraRequest(connection, kLprLinkParamPath, reply, kProbeTimeoutSeconds), reply))
            {
                NX_PRINT << "Host:" << connection.host << " Not Support Object, urlResponse:" << reply;
                return false;
            }
            // A substring match: "WhiteListOpen=1" anywhere in the reply accepts the camera, while
            // "WhiteListOpen=0" does not.
            return reply.find(kWhiteListOpen) != std::string::npos;
        },
        false);
}

Result<Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> Engine::doObtainDeviceAgent(
    const IDeviceInfo* deviceInfo)
{
    using AgentResult = Result<Ptr<nx::sdk::analytics::ConsumingDeviceAgent>>;
    return hostBoundary({kLogPrefix, "doObtainDeviceAgent", "agent creation"},
        [deviceInfo]() -> AgentResult
        {
            // A null device info is reported as invalid parameters rather than as an internal
            // error.
            if (!deviceInfo)
                return error(ErrorCode::invalidParams, "Device info is null");
            return Ptr<nx::sdk::analytics::ConsumingDeviceAgent>(makeRefCounted<DeviceAgent>(deviceInfo));
        },
        [](const char*) -> AgentResult
        {
            // Reached when creating the agent fails inside the boundary.
            return error(ErrorCode::internalError, "Device agent could not be created");
        });
}

std::string Engine::buildDeviceAgentSettingsModel() const
{
    return kSettingsModel;
}

std::string Engine::manifestString() const
{
    // Capabilities stay an empty string unless deviceDependent is set in the ini.
    const std::string capabilities = ini().deviceDependent ? "deviceDependent" : "";
    const std::string manifest =
        R"({"typeLibrary": {"objectTypes": [{"id": "Brisal.LicensePlate", "name": "LicensePlate", )"
        R"("icon": "nx.base.LicensePlate"}]}, "capabilities": ")" + capabilities
        + R"(", "streamTypeFilter": "compressedVideo | metadata", "deviceAgentSettingsModel": )"
        + buildDeviceAgentSettingsModel() + "}";
    NX_PRINT << "=======>Engine::manifestString result :" << manifest;
    return manifest;
}

} // namespace nx::vms_server_plugins::analytics::lpr
