#pragma once

// The connection record that a rule or a device agent holds for a simulated camera.

#include <string>

#include <nx/vms_server_plugins/analytics/common/device_connection.h>

#include "support/camera_simulator.h"

namespace nx::vms_server_plugins::analytics::test {

/** The camera on a channel, with its Digest login. */
inline DeviceConnectionInfo connectionTo(const CameraSimulator& camera, int channel = 1)
{
    const DigestOptions digest = camera.digest();
    DeviceConnectionInfo info;
    info.isHttps = camera.isHttps();
    info.channel = channel;
    info.port = camera.port();
    info.host = camera.host();
    info.login = digest.login;
    info.password = digest.password;
    return info;
}

/** A camera on channel 1 of a loopback port where nothing listens. */
inline DeviceConnectionInfo refusedConnection(const std::string& password = "admin123")
{
    DeviceConnectionInfo info;
    info.channel = 1;
    info.host = "127.0.0.1";
    info.port = CameraSimulator::refusedPort();
    info.login = "admin";
    info.password = password;
    return info;
}

} // namespace nx::vms_server_plugins::analytics::test
