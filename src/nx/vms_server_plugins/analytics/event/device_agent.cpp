#include "device_agent.h"

#include <exception>

#include <nx/kit/debug.h>
#include <nx/kit/json.h>
#include <nx/kit/utils.h>
#include <nx/vms_server_plugins/analytics/common/camera_request.h>

#include "engine.h"
#include "ini.h"

namespace nx::vms_server_plugins::analytics::event {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

constexpr char kSettingSuccessText[] = "Setting Success";

/** The model as the SDK's writer prints it (keys ordered, one line). */
std::string normalizedJson(const std::string& model)
{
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

    logDeviceConnection(nx::kit::debug::fileBaseName(__FILE__), deviceInfo, connection);

    m_generalEventManager.setDeviceInfo(connection);
}

std::string DeviceAgent::manifestString() const
{
    try
    {
        const std::string manifest = "{\n"
            "    \"eventTypes\": " + m_generalEventManager.buildEventTypes() + ",\n"
            "    \"capabilities\": \"disableStreamSelection\"\n"
            "}\n";
        NX_PRINT << "Event==>DeviceAgent::manifestString result :" << manifest;
        return manifest;
    }
    catch (...)
    {
        NX_PRINT << "DeviceAgent::manifestString failed";
        return "{\n    \"eventTypes\": [],\n    \"capabilities\": \"disableStreamSelection\"\n}\n";
    }
}

void DeviceAgent::reportCurrentSettings(SettingsResult* outResult)
{
    if (!outResult)
        return;
    try
    {
        if (!m_engine)
        {
            *outResult = error(ErrorCode::internalError, "The device agent has no engine");
            return;
        }
        const std::string model = m_engine->buildDeviceAgentSettingsModel(m_generalEventManager);
        auto response = makeRefCounted<SettingsResponse>();
        response->setValues(currentSettingsAsStringMap());
        response->setModel(normalizedJson(model));
        *outResult = Ptr<SettingsResponse>(std::move(response));
    }
    catch (const std::exception& e)
    {
        NX_PRINT << "DeviceAgent::reportCurrentSettings failed: " << e.what();
        *outResult = error(ErrorCode::internalError, "Unable to report the current settings");
    }
    catch (...)
    {
        NX_PRINT << "DeviceAgent::reportCurrentSettings failed";
        *outResult = error(ErrorCode::internalError, "Unable to report the current settings");
    }
}

ActiveSettingResult DeviceAgent::handleActiveSettingChange(const ActiveSettingChangedAction* action)
{
    try
    {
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
        actionResponse->setActionUrl("");
        auto response = makeRefCounted<ActiveSettingChangedResponse>();
        response->setActionResponse(std::move(actionResponse));
        return Ptr<ActiveSettingChangedResponse>(std::move(response));
    }
    catch (const std::exception& e)
    {
        NX_PRINT << "DeviceAgent::handleActiveSettingChange failed: " << e.what();
        return error(ErrorCode::internalError, "Unable to handle the active setting");
    }
    catch (...)
    {
        NX_PRINT << "DeviceAgent::handleActiveSettingChange failed";
        return error(ErrorCode::internalError, "Unable to handle the active setting");
    }
}

void DeviceAgent::acceptNeededMetadataTypes(const MetadataTypes& /*types*/)
{
    // The plug-in hands no metadata to the host.
}

} // namespace nx::vms_server_plugins::analytics::event
