/*
 * Fills a connection from the host's device information, tells camera replies apart, and sends one
 * CGI request through https_post or http_post as the connection's isHttps says. The reply checks
 * rely on the error marker that the transport puts before a status: isServerErrorReply accepts
 * only the marker followed by exactly three digits. urlForLog and logDeviceConnection keep the
 * password out of log lines.
 */
#include "camera_request.h"

#include <charconv>
#include <system_error>

#include <nx/kit/debug.h>

#include "camera_transport.h"

namespace nx::vms_server_plugins::analytics {

bool fillConnectionInfo(const nx::sdk::IDeviceInfo* deviceInfo, DeviceConnectionInfo& connection)
{
    if (!deviceInfo)
        return false;
    const char* login = deviceInfo->login();
    const char* password = deviceInfo->password();
    // A null login or password becomes an empty string, so the connection never holds a null
    // pointer.
    connection.login = login ? login : "";
    connection.password = password ? password : "";
    return parseDeviceUrl(deviceInfo->url(), connection.host, connection.port, connection.isHttps,
        connection.channel);
}

bool probeConnectionInfo(const nx::sdk::IDeviceInfo* deviceInfo, DeviceConnectionInfo& connection)
{
    // The model and vendor check comes first, so an unsupported device never has its URL parsed.
    if (!deviceInfo || !isSupportedDevice(deviceInfo->model(), deviceInfo->vendor()))
        return false;
    // A URL that cannot be read leaves no host: asking an empty one would only fail later.
    return fillConnectionInfo(deviceInfo, connection);
}

bool isErrorReply(const std::string& reply)
{
    return reply.find(kErrorReplyMarker) != std::string::npos;
}

bool isServerErrorReply(const std::string& reply)
{
    const std::string_view marker(kErrorReplyMarker);
    // Only the marker followed by exactly three characters passes, e.g. the marker then "503";
    // from_chars must then use all three, so "50x" or a longer reply is not a server error, and
    // isServerErrorStatus decides on the number.
    if (reply.size() != marker.size() + 3 || reply.compare(0, marker.size(), marker) != 0)
        return false;
    int status = 0;
    const char* const end = reply.data() + reply.size();
    const auto parsed = std::from_chars(reply.data() + marker.size(), end, status);
    return parsed.ec == std::errc() && parsed.ptr == end && isServerErrorStatus(status);
}

bool isRefusalStatus(int status)
{
    // For example, 403 and 404 count as refusals, while 401 and 500 do not.
    return status >= 400 && status <= 499 && status != 401;
}

int sendCameraRequest(const DeviceConnectionInfo& connection, const std::string& path, std::string& reply,
    int timeoutSeconds, int* answerStatus)
{
    if (connection.isHttps)
    {
        return https_post(connection.host, connection.port, connection.login, connection.password, path,
            reply, timeoutSeconds, answerStatus);
    }
    return http_post(connection.host, connection.port, connection.login, connection.password, path, reply,
        timeoutSeconds, answerStatus);
}

std::string urlForLog(std::string_view url)
{
    // A password may hold '/' or '@' unencoded: everything up to the last '@' goes.
    const auto schemeEnd = url.find("://");
    const size_t authorityBegin = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
    const auto at = url.rfind('@');
    if (at == std::string_view::npos || at < authorityBegin)
        return std::string(url);
    std::string result(url.substr(0, authorityBegin));
    result += url.substr(at + 1);
    return result;
}

void logDeviceConnection(
    std::string_view logPrefix, const nx::sdk::IDeviceInfo* deviceInfo, const DeviceConnectionInfo& connection)
{
    // A null deviceInfo, URL or vendor is logged as empty text.
    const char* url = deviceInfo ? deviceInfo->url() : nullptr;
    const char* vendor = deviceInfo ? deviceInfo->vendor() : nullptr;
    NX_PRINT_PREFIX(logPrefix) << "====>Engine::doObtainDeviceAgent:" << urlForLog(url ? url : "")
        << " Vendor:" << (vendor ? vendor : "") << " login:" << connection.login;
    NX_PRINT_PREFIX(logPrefix) << "Host:" << connection.host << " Port:" << connection.port
        << " isHttps:" << (connection.isHttps ? 1 : 0) << " ChannelID:" << connection.channel;
}

} // namespace nx::vms_server_plugins::analytics
