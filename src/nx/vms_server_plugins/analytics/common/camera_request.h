#pragma once

// What every engine, device agent and rule does to reach its camera: fill the connection from
// the host's device information, and send one CGI request over HTTPS or HTTP as it says.

#include <string>
#include <string_view>

#include <nx/sdk/device_info.h>

#include "device_connection.h"

namespace nx::vms_server_plugins::analytics {

/**
 * login and password from the device information, then host, port, isHttps and channel from
 * its URL. The result is parseDeviceUrl's; on failure the URL's fields keep the values they had.
 */
bool fillConnectionInfo(const nx::sdk::IDeviceInfo* deviceInfo, DeviceConnectionInfo& connection);

/**
 * The device check and the URL of an engine's probe: false when the device is not one the
 * plug-ins serve or its URL names no camera to ask (nothing is sent then).
 */
bool probeConnectionInfo(const nx::sdk::IDeviceInfo* deviceInfo, DeviceConnectionInfo& connection);

/** The reply holds the camera's error marker. */
bool isErrorReply(const std::string& reply);

/**
 * The error reply that the plain-HTTP transport makes of a status from 500 to 599: the camera's
 * web server failed, which says nothing of what the camera has.
 */
bool isServerErrorReply(const std::string& reply);

/** The request failed, or the camera answered it with an error reply. */
inline bool isFailedRequest(int result, const std::string& reply)
{
    return result != 0 || isErrorReply(reply);
}

/**
 * A status with which a camera's web server refuses a request for what it does not serve (400
 * to 499, but 401: that one asks for credentials).
 */
bool isRefusalStatus(int status);

/**
 * GET of path from the connection's camera with https_post or http_post; their result, and in
 * answerStatus, when given, the status of the camera's last answer (0 when none came).
 */
int sendCameraRequest(const DeviceConnectionInfo& connection, const std::string& path, std::string& reply,
    int timeoutSeconds, int* answerStatus = nullptr);

/** The URL as it may be logged: anything between the scheme and the last '@' is cut out. */
std::string urlForLog(std::string_view url);

/** The two lines a device agent logs of its camera; the password is never among them. */
void logDeviceConnection(
    std::string_view logPrefix, const nx::sdk::IDeviceInfo* deviceInfo, const DeviceConnectionInfo& connection);

} // namespace nx::vms_server_plugins::analytics
