/*
 * Answers the host's questions about one camera and about the plug-in's capabilities. probeDevice
 * asks the camera for its thermal ability over HTTP and accepts it only when the reply carries the
 * thermal flag. doObtainDeviceAgent creates a DeviceAgent for an accepted camera. manifestString
 * writes the JSON manifest by hand from two constant tables: the event types and the four alarm
 * switches. Each host entry point passes its body to hostBoundary along with a log tag and a
 * fallback of the entry point's own return type.
 */
#include "engine.h"

#include <exception>

#include <nx/kit/debug.h>
#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/camera_request.h>
#include <nx/vms_server_plugins/analytics/common/host_boundary.h>
#include <nx/vms_server_plugins/analytics/common/utils.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>

#include "device_agent.h"
#include "ini.h"
#include "thermal_event_table.h"

namespace nx::vms_server_plugins::analytics::thermal {

using namespace nx::sdk;

namespace {

// The channel number is appended at call time, so the path has to end with the parameter name and
// its equals sign.
constexpr char kThermalAbilityPath[] = "/cgi-bin/param.cgi?action=get&type=thermalAbility&cameraID=";
// This is matched as a substring anywhere in the reply, so other parameters or lines around it do
// not matter.
constexpr char kIsThermal[] = "IsThermal=true";
// Thermal cameras answer the ability read at once; a slow one is not worth holding the host.
constexpr int kProbeTimeoutSeconds = 1;
constexpr std::string_view kLogPrefix = nx::kit::debug::fileBaseName(__FILE__);

// One event type of the manifest's typeLibrary. Both texts are pasted between JSON quotes without
// escaping, so they must hold no quote or backslash.
struct ManifestEventType
{
    const char* id;
    const char* name;
};

// The names differ from the event captions in places; the host shows these in its rule editor.
constexpr ManifestEventType kEventTypes[] = {
    {kThermalTemperatureDiffWarn, "Temperature Diff Warning"},
    {kThermalTemperatureDiff, "Temperature Diff Alarm"},
    {kThermalThresholdWarn, "Threshold Warning"},
    {kThermalThreshold, "Threshold Alarm"},
    {kThermalSection, "Section Alarm"},
    {kThermalTemperatureRiseWarn, "Temperature Rise Warning"},
    {kThermalTemperatureRise, "Temperature Rise Alarm"},
};

// One check box of the settings model: caption is the text shown to the user, and name is the key
// of its value.
struct SwitchItem
{
    const char* caption;
    const char* name;
};

// There is one entry per alarm family, and each box defaults to true, matching the initial value
// of DeviceAgent's four switches.
constexpr SwitchItem kSwitchItems[] = {
    {"Temperature Difference Alarm", kSettingThermalTemperatureDiff},
    {"Threshould Alarm", kSettingThermalThresholdAlarm},
    {"Section Alarm", kSettingThermalSectionAlarm},
    {"Temperatue Rise Alarm", kSettingThermalTemperatureRise},
};

} // namespace

Engine::Engine(): nx::sdk::analytics::Engine(ini().enableOutput, std::string())
{
}

Engine::~Engine() = default;

// The result is true only when connection info can be derived, the request returns 0 and the reply
// contains the flag. A failed request, a one-second timeout or a reply without the flag prints the
// host and the reply. A failure of probeConnectionInfo returns false without printing anything.
bool Engine::probeDevice(const IDeviceInfo* deviceInfo)
{
    return hostBoundary({kLogPrefix, "probeDevice", "probe"},
        [deviceInfo]
        {
            DeviceConnectionInfo connection;
            if (!probeConnectionInfo(deviceInfo, connection))
                return false;

            std::string reply;
            // For example, channel 2 makes the request end in "cameraID=2".
            const int result = sendCameraRequest(
                connection, kThermalAbilityPath + toString(connection.channel), reply, kProbeTimeoutSeconds);
            if (result == 0 && reply.find(kIsThermal) != std::string::npos)
                return true;

            NX_PRINT << "Host:" << connection.host << "Not Support Thermal, urlResponse:" << reply;
            return false;
        },
        false);
}

Result<Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> Engine::doObtainDeviceAgent(
    const IDeviceInfo* deviceInfo)
{
    using AgentResult = Result<Ptr<nx::sdk::analytics::ConsumingDeviceAgent>>;
    // The error lambda ignores its text argument and always answers internalError with a fixed
    // message.
    return hostBoundary({kLogPrefix, "doObtainDeviceAgent", "agent creation"},
        [deviceInfo]() -> AgentResult
        {
            return Ptr<nx::sdk::analytics::ConsumingDeviceAgent>(makeRefCounted<DeviceAgent>(deviceInfo));
        },
        [](const char*) -> AgentResult { return error(ErrorCode::internalError, "Cannot create the device agent"); });
}

// Builds a Settings root holding one GroupBox, with one CheckBox per kSwitchItems entry. The text
// ends with a newline, which buildManifest strips.
std::string Engine::buildDeviceAgentSettingsModel() const
{
    std::string items;
    for (const auto& item: kSwitchItems)
    {
        if (!items.empty())
            items += ",\n";
        items += std::string()
            + "                {\n"
            + "                    \"type\": \"CheckBox\",\n"
            + "                    \"caption\": \"" + item.caption + "\",\n"
            + "                    \"name\": \"" + item.name + "\",\n"
            + "                    \"defaultValue\": true\n"
            + "                }";
    }
    return std::string()
        + "{\n"
        + "    \"type\": \"Settings\",\n"
        + "    \"items\": [\n"
        + "        {\n"
        + "            \"type\": \"GroupBox\",\n"
        + "            \"items\": [\n"
        + items + "\n"
        + "            ]\n"
        + "        }\n"
        + "    ]\n"
        + "}\n";
}

std::string Engine::manifestString() const
{
    return hostBoundary({kLogPrefix, "manifestString"}, [this] { return buildManifest(); }, std::string());
}

std::string Engine::buildManifest() const
{
    // When the ini leaves deviceDependent off, the key is still written, with an empty string as
    // its value.
    const std::string capabilities = ini().deviceDependent ? "deviceDependent" : "";

    std::string eventTypes;
    // A comma goes before every entry except the first, so neither this array nor the settings
    // items get a trailing comma.
    for (const auto& type: kEventTypes)
    {
        if (!eventTypes.empty())
            eventTypes += ",\n";
        // Every type is stateDependent because each alarm has a STARTED row and a FINISHED row in
        // thermalEventTable.
        eventTypes += std::string()
            + "            {\n"
            + "                \"id\": \"" + type.id + "\",\n"
            + "                \"name\": \"" + type.name + "\",\n"
            + "                \"flags\": \"stateDependent\"\n"
            + "            }";
    }

    std::string model = buildDeviceAgentSettingsModel();
    // Trailing newlines are dropped so that the model's closing brace comes directly before the
    // manifest's own line break.
    while (!model.empty() && model.back() == '\n')
        model.pop_back();

    return std::string()
        + "{\n"
        + "    \"typeLibrary\": {\n"
        + "        \"eventTypes\": [\n"
        + eventTypes + "\n"
        + "        ]\n"
        + "    },\n"
        + "    \"capabilities\": \"" + capabilities + "\",\n"
        + "    \"streamTypeFilter\": \"metadata\",\n"
        + "    \"deviceAgentSettingsModel\": " + indentFollowingLines(model, "    ") + "\n"
        + "}\n";
}

} // namespace nx::vms_server_plugins::analytics::thermal
