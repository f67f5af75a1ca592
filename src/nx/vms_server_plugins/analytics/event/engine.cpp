#include "engine.h"

#include <exception>

#include <nx/kit/debug.h>
#include <nx/vms_server_plugins/analytics/common/camera_transport.h>
#include <nx/vms_server_plugins/analytics/common/device_connection.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>

#include "device_agent.h"
#include "general_event_manager.h"
#include "ini.h"

namespace nx::vms_server_plugins::analytics::event {

using namespace nx::sdk;

namespace {

std::string text(const char* value)
{
    return value ? value : "";
}

bool isFailedReply(int result, const std::string& reply)
{
    return result != 0 || reply.find(kErrorReplyMark) != std::string::npos;
}

} // namespace

Engine::Engine(): nx::sdk::analytics::Engine(ini().enableOutput, "")
{
}

bool Engine::probeDevice(const IDeviceInfo* deviceInfo)
{
    try
    {
        if (!deviceInfo || !isSupportedDevice(text(deviceInfo->model()), text(deviceInfo->vendor())))
            return false;

        DeviceConnectionInfo c;
        if (!parseDeviceUrl(text(deviceInfo->url()), c.host, c.port, c.isHttps, c.channel))
            return false;
        c.login = text(deviceInfo->login());
        c.password = text(deviceInfo->password());

        const auto get =
            [&c](const std::string& path, std::string& reply)
            {
                return c.isHttps
                    ? https_post(c.host, c.port, c.login, c.password, path, reply, kLightProbeTimeoutSeconds)
                    : http_post(c.host, c.port, c.login, c.password, path, reply, kLightProbeTimeoutSeconds);
            };

        // A camera that fails the LED query is not asked for the lamp.
        std::string reply;
        int result = get(kWhiteLedGetPath + toString(c.channel), reply);
        if (isFailedReply(result, reply))
        {
            NX_PRINT << "Host:" << c.host << " Not Support Event, urlResponse:" << reply;
            return false;
        }
        if (reply.find(kWhiteLedModeWord) != std::string::npos)
            return true;

        reply.clear();
        result = get(kRedBlueLampGetPath, reply);
        if (isFailedReply(result, reply))
        {
            NX_PRINT << "Host:" << c.host << " Not Support Event, urlResponse:" << reply;
            return false;
        }
        return reply.find(kRedBlueLampModeWord) != std::string::npos;
    }
    catch (const std::exception& e)
    {
        NX_PRINT << "Engine::probeDevice failed: " << e.what();
        return false;
    }
    catch (...)
    {
        NX_PRINT << "Engine::probeDevice failed";
        return false;
    }
}

Result<Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> Engine::doObtainDeviceAgent(const IDeviceInfo* deviceInfo)
{
    try
    {
        return Ptr<nx::sdk::analytics::ConsumingDeviceAgent>(makeRefCounted<DeviceAgent>(this, deviceInfo));
    }
    catch (const std::exception& e)
    {
        NX_PRINT << "Engine::doObtainDeviceAgent failed: " << e.what();
        return error(ErrorCode::internalError, "Unable to create the device agent");
    }
    catch (...)
    {
        NX_PRINT << "Engine::doObtainDeviceAgent failed";
        return error(ErrorCode::internalError, "Unable to create the device agent");
    }
}

std::string Engine::buildDeviceAgentSettingsModel(const GeneralEventManager& manager) const
{
    return "{\n\"type\": \"Settings\",\n\"items\": [\n" + manager.buildManualControlModel() + "\n]\n}";
}

std::string Engine::manifestString() const
{
    try
    {
        // Never given a connection, so the model offers both lights whatever a camera has.
        const GeneralEventManager allLights;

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
    }
    catch (...)
    {
        NX_PRINT << "Engine::manifestString failed";
        return "{\n    \"capabilities\": \"\"\n}\n";
    }
}

} // namespace nx::vms_server_plugins::analytics::event
