#include "engine.h"

#include <nx/kit/debug.h>
#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/camera_transport.h>
#include <nx/vms_server_plugins/analytics/common/device_connection.h>

#include "device_agent.h"
#include "ini.h"

namespace nx::vms_server_plugins::analytics::lpr {

using namespace nx::sdk;

namespace {

constexpr char kLprLinkParamPath[] = "/cgi-bin/param.cgi?action=get&type=LprLinkParam";
constexpr char kWhiteListOpen[] = "WhiteListOpen=1";
constexpr char kErrorReply[] = "Error,return=";
constexpr int kProbeTimeoutSeconds = 1;

constexpr char kSettingsModel[] =
    R"({"type": "Settings", "items": [{"type": "GroupBox", "items": [{"type": "CheckBox", )"
    R"("caption": "Send object attributes", "name": "lpr.attributes.enable", "defaultValue": true}]}]})";

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

} // namespace

Engine::Engine(): nx::sdk::analytics::Engine(ini().enableOutput, std::string())
{
}

Engine::~Engine() = default;

bool Engine::probeDevice(const IDeviceInfo* deviceInfo)
{
    try
    {
        if (!deviceInfo || !isSupportedDevice(deviceInfo->model(), deviceInfo->vendor()))
            return false;

        std::string host;
        int port = 0;
        bool isHttps = false;
        int channel = 0;
        // Nothing to ask when the URL names no camera; the URL is not logged (it may carry a
        // user part).
        if (!parseDeviceUrl(deviceInfo->url(), host, port, isHttps, channel))
        {
            NX_PRINT << "probeDevice: the device URL is not readable, device not probed";
            return false;
        }

        const std::string login = orEmpty(deviceInfo->login());
        const std::string password = orEmpty(deviceInfo->password());
        std::string reply;
        const int result = isHttps
            ? https_post(host, port, login, password, kLprLinkParamPath, reply, kProbeTimeoutSeconds)
            : http_post(host, port, login, password, kLprLinkParamPath, reply, kProbeTimeoutSeconds);
        if (result != 0 || reply.find(kErrorReply) != std::string::npos)
        {
            NX_PRINT << "Host:" << host << " Not Support Object, urlResponse:" << reply;
            return false;
        }
        return reply.find(kWhiteListOpen) != std::string::npos;
    }
    catch (const std::exception& e)
    {
        NX_PRINT << "probeDevice failed: " << e.what();
        return false;
    }
    catch (...)
    {
        NX_PRINT << "probeDevice failed";
        return false;
    }
}

Result<Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> Engine::doObtainDeviceAgent(
    const IDeviceInfo* deviceInfo)
{
    try
    {
        if (!deviceInfo)
            return error(ErrorCode::invalidParams, "Device info is null");
        return Ptr<nx::sdk::analytics::ConsumingDeviceAgent>(makeRefCounted<DeviceAgent>(deviceInfo));
    }
    catch (const std::exception& e)
    {
        NX_PRINT << "doObtainDeviceAgent failed: " << e.what();
        return error(ErrorCode::internalError, "Device agent could not be created");
    }
    catch (...)
    {
        NX_PRINT << "doObtainDeviceAgent failed";
        return error(ErrorCode::internalError, "Device agent could not be created");
    }
}

std::string Engine::buildDeviceAgentSettingsModel() const
{
    return kSettingsModel;
}

std::string Engine::manifestString() const
{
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
