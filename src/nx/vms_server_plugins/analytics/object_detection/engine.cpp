/*
 * Decides whether a camera gets this plug-in's multi-object detection agent, and describes the
 * engine to the host. probeDevice runs probe inside hostBoundary, giving it false as the fallback
 * value. probe reads the camera's connection, asks the camera's ability page for its channel, and
 * accepts the camera when the reply contains any of the listed capability texts.
 * doObtainDeviceAgent makes a new DeviceAgent on each call and gives an internal error as its
 * fallback. manifestString embeds the model from buildDeviceAgentSettingsModel, so the checkbox
 * names and object type ids come from the shared constants.
 */
#include "engine.h"

#include <nx/kit/debug.h>
#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/camera_request.h>
#include <nx/vms_server_plugins/analytics/common/host_boundary.h>
#include <nx/vms_server_plugins/analytics/common/utils.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>

#include "device_agent.h"
#include "ini.h"
#include "object_types.h"

namespace nx::vms_server_plugins::analytics::object_detection {

using namespace nx::sdk;

namespace {

// Ends in "cameraID=" so that the camera's channel number can be appended directly.
constexpr char kAbilityPath[] = "/cgi-bin/param.cgi?action=get&type=AIMultiObjectDetectAbility&cameraID=";
// Seconds the ability request may take while probing one camera.
constexpr int kProbeTimeoutSeconds = 2;
// The source file's base name, which opens the log lines and names the hostBoundary calls.
constexpr std::string_view kLogPrefix = nx::kit::debug::fileBaseName(__FILE__);

/** Any one of these in the ability reply is enough. */
constexpr const char* kCapabilityTexts[] = {"faceEnable=1", "fullBodyEnable=1", "vehicleEnable=1"};

// Removes only '\n', not '\r'; for example "}\n\n" becomes "}", so the embedded model closes right
// before the manifest's own line break.
std::string withoutTrailingLineBreaks(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace

// The output switch comes from the plug-in's ini file, which is read on the first call to ini().
Engine::Engine(): nx::sdk::analytics::Engine(ini().enableOutput, std::string())
{
}

Engine::~Engine() = default;

bool Engine::probeDevice(const IDeviceInfo* deviceInfo)
{
    return hostBoundary({kLogPrefix, "probeDevice", "probe"}, [&] { return probe(deviceInfo); }, false);
}

bool Engine::probe(const IDeviceInfo* deviceInfo) const
{
    DeviceConnectionInfo connection;
    // Without connection details the camera is rejected before any request is sent.
    if (!probeConnectionInfo(deviceInfo, connection))
        return false;

    std::string reply;
    // For channel 3 the path ends in "cameraID=3"; unlike probeRuleCamera, this function does not
    // reject channel 0.
    const std::string path = std::string(kAbilityPath) + toString(connection.channel);
    // A failed request, or a reply that isFailedRequest judges a failure, rejects the camera and
    // logs the reply.
    if (isFailedRequest(sendCameraRequest(connection, path, reply, kProbeTimeoutSeconds), reply))
    {
        NX_PRINT << "Host:" << connection.host << " Not Support AIMultiObjectDetect, urlResponse:" << reply;
        return false;
    }
    // Substring match on the whole reply: "vehicleEnable=1" alone is enough even when face and
    // body are off, while a reply with only "=0" values is rejected.
    for (const char* capability: kCapabilityTexts)
    {
        if (reply.find(capability) != std::string::npos)
            return true;
    }
    return false;
}

Result<Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> Engine::doObtainDeviceAgent(const IDeviceInfo* deviceInfo)
{
    using AgentResult = Result<Ptr<nx::sdk::analytics::ConsumingDeviceAgent>>;
    return hostBoundary({kLogPrefix, "doObtainDeviceAgent", "agent creation"},
        [deviceInfo]() -> AgentResult
        {
            // Each call makes a separate agent, which is converted to the base pointer type the
            // host expects.
            return Ptr<nx::sdk::analytics::ConsumingDeviceAgent>(makeRefCounted<DeviceAgent>(deviceInfo));
        },
        [](const char*) -> AgentResult { return error(ErrorCode::internalError, "Cannot create the device agent"); });
}

std::string Engine::buildDeviceAgentSettingsModel() const
{
    return std::string(R"json({
    "type": "Settings",
    "items": [
        {
            "type": "GroupBox",
            "items": [
                {
                    "type": "CheckBox",
                    "caption": "Person",
                    "name": ")json") + kSettingAiPersonEnable + R"json(",
                    "defaultValue": true
                },
                {
                    "type": "CheckBox",
                    "caption": "Face",
                    "name": ")json" + kSettingAiFaceEnable + R"json(",
                    "defaultValue": true
                },
                {
                    "type": "CheckBox",
                    "caption": "Vehicle",
                    "name": ")json" + kSettingAiVehicleEnable + R"json(",
                    "defaultValue": true
                }
            ]
        }
    ]
}
)json";
}

std::string Engine::manifestString() const
{
    // With the switch off the manifest carries "capabilities": "".
    const std::string capabilities = ini().deviceDependent ? "deviceDependent" : "";
    // The settings model has its trailing line breaks removed and its later lines indented by four
    // spaces, so it nests under its key, which it follows on the same line.
    const std::string manifest = std::string(R"json({
    "typeLibrary": {
        "objectTypes": [
            {
                "id": ")json") + kObjectTypePerson + R"json(",
                "name": "Person",
                "icon": "nx.base.person"
            },
            {
                "id": ")json" + kObjectTypeFace + R"json(",
                "name": "Face",
                "icon": "nx.base.face"
            },
            {
                "id": ")json" + kObjectTypeVehicle + R"json(",
                "name": "Vehicle",
                "icon": "nx.base.vehicle"
            }
        ]
    },
    "capabilities": ")json" + capabilities + R"json(",
    "streamTypeFilter": "compressedVideo | metadata",
    "deviceAgentSettingsModel": )json" + indentFollowingLines(withoutTrailingLineBreaks(buildDeviceAgentSettingsModel()), "    ") + R"json(
}
)json";
    NX_PRINT << "=======>Engine::manifestString result :" << manifest;
    return manifest;
}

} // namespace nx::vms_server_plugins::analytics::object_detection
