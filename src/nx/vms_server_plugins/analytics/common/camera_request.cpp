#include "camera_request.h"

#include "camera_transport.h"

namespace nx::vms_server_plugins::analytics {

bool fillConnectionInfo(const nx::sdk::IDeviceInfo* deviceInfo, DeviceConnectionInfo& connection)
{
    if (!deviceInfo)
        return false;
    const char* login = deviceInfo->login();
    const char* password = deviceInfo->password();
    connection.login = login ? login : "";
    connection.password = password ? password : "";
    return parseDeviceUrl(deviceInfo->url(), connection.host, connection.port, connection.isHttps,
        connection.channel);
}

int sendCameraRequest(
    const DeviceConnectionInfo& connection, const std::string& path, std::string& reply, int timeoutSeconds)
{
    if (connection.isHttps)
    {
        return https_post(connection.host, connection.port, connection.login, connection.password, path,
            reply, timeoutSeconds);
    }
    return http_post(connection.host, connection.port, connection.login, connection.password, path, reply,
        timeoutSeconds);
}

std::string urlForLog(const std::string& url)
{
    const auto schemeEnd = url.find("://");
    const size_t authorityBegin = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    const size_t authorityEnd = url.find_first_of("/?#", authorityBegin);
    const std::string authority = url.substr(authorityBegin,
        authorityEnd == std::string::npos ? std::string::npos : authorityEnd - authorityBegin);
    const auto at = authority.rfind('@');
    if (at == std::string::npos)
        return url;
    return url.substr(0, authorityBegin) + authority.substr(at + 1)
        + (authorityEnd == std::string::npos ? std::string() : url.substr(authorityEnd));
}

} // namespace nx::vms_server_plugins::analytics
