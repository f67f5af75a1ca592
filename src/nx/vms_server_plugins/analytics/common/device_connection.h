#pragma once

// One camera connection as the library knows it, and the readings of the host's device texts.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace nx::vms_server_plugins::analytics {

/** One camera connection; copied by value into everything that talks to the camera. */
struct DeviceConnectionInfo
{
    bool isHttps = false;
    int channel = 0;
    int port = 0;
    std::string host;
    std::string login;
    std::string password;
};

/**
 * Reads "http://host[:port]/..." or "https://host[:port]/..." and its "?channel=N".
 *
 * isHttps is set to false and channel to N (1 when the URL names none) before the rest is read;
 * host and port are written only on success. Without a port the scheme's default (80, 443) is
 * used. Returns false, without throwing, for a null URL, another scheme, an authority without a
 * following '/', a user part, an empty host, or a port or channel that is not a number in range.
 */
bool parseDeviceUrl(const char* url, std::string& host, int& port, bool& isHttps, int& channel);
bool parseDeviceUrl(const std::string& url, std::string& host, int& port, bool& isHttps, int& channel);

/** The channel of a "videosource_cam<N>" or "videosource_config_cam<N>" token; 0 when none. */
int parseVideoSourceChannel(const char* token);

/** The maker whose cameras the library serves, and the model prefixes it accepts. */
struct SupportedDevicesRecord
{
    std::string_view vendor;
    std::array<std::string_view, 2> modelPrefixes;
};

// constexpr: every reader sees the values from the first host call on, whatever the
// order of static initialisation.
inline constexpr SupportedDevicesRecord SupportedDevices{"Kalmero Inc", {"KX", "KY"}};

/** Whether the library serves this device: its vendor and model checked against SupportedDevices. */
bool isSupportedDevice(const char* model, const char* vendor);
bool isSupportedDevice(const std::string& model, const std::string& vendor);

/**
 * The same check against a given vendor and model prefixes: an empty requiredVendor accepts any
 * vendor, no prefixes accept any model.
 */
bool isSupportedDevice(
    const char* model,
    const char* vendor,
    std::string_view requiredVendor,
    const std::string_view* modelPrefixes,
    std::size_t modelPrefixCount);

} // namespace nx::vms_server_plugins::analytics
