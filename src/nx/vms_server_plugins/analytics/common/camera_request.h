#pragma once

// What every engine, device agent and rule does to reach its camera: fill the connection from
// the host's device information, and send one CGI request over HTTPS or HTTP as it says.

#include <string>

#include <nx/sdk/device_info.h>

#include "device_connection.h"

namespace nx::vms_server_plugins::analytics {

/**
 * login and password from the device information, then host, port, isHttps and channel from
 * its URL. The result is parseDeviceUrl's; on failure the URL's fields keep the values they had.
 */
bool fillConnectionInfo(const nx::sdk::IDeviceInfo* deviceInfo, DeviceConnectionInfo& connection);

/** GET of path from the connection's camera with https_post or http_post; their result. */
int sendCameraRequest(
    const DeviceConnectionInfo& connection, const std::string& path, std::string& reply, int timeoutSeconds);

/** The URL as it may be logged: a "user:password@" part is cut out. */
std::string urlForLog(const std::string& url);

} // namespace nx::vms_server_plugins::analytics
