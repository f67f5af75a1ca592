/*
 * Serves one camera's light buttons to the host. The constructor resolves the connection and hands
 * it to a GeneralEventManager, which probes the camera's lights once. The manifest's event types
 * and the settings model are then built from what that probe found. A press arrives as an
 * active-setting change and goes through switchLight to the manager's doManualControl, which
 * yields either a success message or a quoted error. Each host-facing method runs its body inside
 * hostBoundary with a fixed fallback result.
 */
#include "device_agent.h"

#include <exception>

#include <nx/kit/debug.h>
#include <nx/kit/json.h>
#include <nx/kit/utils.h>
#include <nx/vms_server_plugins/analytics/common/camera_request.h>
#include <nx/vms_server_plugins/analytics/common/host_boundary.h>

#include "engine.h"
#include "ini.h"

namespace nx::vms_server_plugins::analytics::event {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

constexpr char kSettingSuccessText[] = "Setting Success";
constexpr std::string_view kLogPrefix = nx::kit::debug::fileBaseName(__FILE__);

/** The model as the SDK's writer prints it (keys ordered, one line). */
std::string normalizedJson(const std::string& model)
{
    // When parsing fails, the model is returned unchanged, so the host still receives text.
    // Otherwise dump() prints one line with ordered keys.
    std::string error;
    const auto json = nx::kit::Json::parse(model, error);
    return error.empty() ? json.dump() : model;
}

} // namespace

DeviceAgent::DeviceAgent(Engine* engine, const IDeviceInfo* deviceInfo):
    ConsumingDeviceAgent(deviceInfo, ini().enableOutput, ""),
    m_engine(engine)
{
    DeviceConnectionInfo connection;
    // A URL that does not parse leaves the fixed starting values; the probe then finds nothing.
    fillConnectionInfo(deviceInfo, connection);

    // This logs the connection as fillConnectionInfo left it, including the starting values when
    // the URL did not parse.
    logDeviceConnection(nx::kit::debug::fileBaseName(__FILE__), deviceInfo, connection);

    // setDeviceInfo copies the connection and sends both light probes, so the constructor waits
    // for two camera requests.
    m_generalEventManager.setDeviceInfo(connection);
}

std::string DeviceAgent::manifestString() const
{
    return hostBoundary({kLogPrefix, "DeviceAgent::manifestString"},
        [this]
        {
            // buildEventTypes gives "[]" when the probe found no light, so the manifest stays
            // valid JSON.
            const std::string manifest = "{\n"
                "    \"eventTypes\": " + m_generalEventManager.buildEventTypes() + ",\n"
                "    \"capabilities\": \"disableStreamSelection\"\n"
                "}\n";
            NX_PRINT << "Event==>DeviceAgent::manifestString result :" << manifest;
            return manifest;
        },
        std::string("{\n    \"eventTypes\": [],\n    \"capabilities\": \"disableStreamSelection\"\n}\n"));
}

void DeviceAgent::reportCurrentSettings(SettingsResult* outResult)
{
    // With a null outResult the method does nothing and nothing is reported.
    if (!outResult)
        return;
    *outResult = hostBoundary({kLogPrefix, "DeviceAgent::reportCurrentSettings", "current settings"},
        [this]() -> SettingsResult
        {
            // doObtainDeviceAgent passes the engine itself, so this error only arises for an agent
            // built some other way.
            if (!m_engine)
                return error(ErrorCode::internalError, "The device agent has no engine");
            // The model comes from this agent's manager, so it offers buttons only for lights the
            // probe found. The engine's manifest, by contrast, offers both lights.
            const std::string model = m_engine->buildDeviceAgentSettingsModel(m_generalEventManager);
            auto response = makeRefCounted<SettingsResponse>();
            response->setValues(currentSettingsAsStringMap());
            response->setModel(normalizedJson(model));
            return Ptr<SettingsResponse>(std::move(response));
        },
        [](const char*) -> SettingsResult
        {
            return error(ErrorCode::internalError, "Unable to report the current settings");
        });
}

ActiveSettingResult DeviceAgent::handleActiveSettingChange(const ActiveSettingChangedAction* action)
{
    return hostBoundary({kLogPrefix, "DeviceAgent::handleActiveSettingChange", "light action"},
        [this, action] { return switchLight(action); },
        [](const char*) -> ActiveSettingResult
        {
            return error(ErrorCode::internalError, "Unable to handle the active setting");
        });
}

ActiveSettingResult DeviceAgent::switchLight(const ActiveSettingChangedAction* action)
{
    // Unknown button names are not rejected here; doManualControl reports them with its own text.
    if (!action)
        return error(ErrorCode::invalidParams, "Active setting action is null");

    std::string errorText;
    if (!m_generalEventManager.doManualControl(action->activeSettingName(), errorText))
    {
        // Quoted, so that camera text cannot break the message or forge lines where it is shown.
        return error(ErrorCode::internalError, nx::kit::utils::toString(errorText));
    }

    NX_PRINT << " Manual Control Success";
    auto actionResponse = makeRefCounted<ActionResponse>();
    actionResponse->setMessageToUser(kSettingSuccessText);
    // The action URL is empty, so the response carries only the message.
    actionResponse->setActionUrl("");
    auto response = makeRefCounted<ActiveSettingChangedResponse>();
    response->setActionResponse(std::move(actionResponse));
    return Ptr<ActiveSettingChangedResponse>(std::move(response));
}

void DeviceAgent::acceptNeededMetadataTypes(const MetadataTypes& /*types*/)
{
    // The plug-in hands no metadata to the host.
}

} // namespace nx::vms_server_plugins::analytics::event
