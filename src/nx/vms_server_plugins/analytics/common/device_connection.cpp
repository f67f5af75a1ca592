/*
 * Turns the host's device texts into connection facts. A camera URL becomes host, port, scheme and
 * channel, an event's video source token becomes a channel, and a model and vendor are checked
 * against SupportedDevices. parseDeviceUrl reads the channel first, then the scheme, then the
 * authority up to the first '/', and it writes host and port only once every check has passed. All
 * numbers go through parseInt from numbers.h, so a number is its leading digits and any trailing
 * text is ignored. Nothing here throws: a failure is a false or 0 answer.
 */
#include "device_connection.h"

#include <optional>
#include <string_view>

#include <nx/vms_server_plugins/analytics/common/numbers.h>

namespace nx::vms_server_plugins::analytics {

namespace {

constexpr std::string_view kHttpScheme = "http://";
constexpr std::string_view kHttpsScheme = "https://";
constexpr std::string_view kChannelParam = "?channel=";

constexpr int kHttpDefaultPort = 80;
constexpr int kHttpsDefaultPort = 443;
constexpr int kMaxPort = 65535;

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps to the text's length, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

/** A host that a connection may be made to: no user part, query, fragment or blank in it. */
bool isAcceptableHost(std::string_view host)
{
    if (host.empty())
        return false;
    for (const char c: host)
    {
        const auto u = static_cast<unsigned char>(c);
        // Rejects the space, every control byte and DEL.
        if (u <= 0x20 || u == 0x7F)
            return false;
        switch (c)
        {
            // Each of these would change how the rest of the authority is read; '[' and ']' mean a
            // bracketed IPv6 literal host is rejected as well.
            case '@': case '?': case '#': case '[': case ']': case '\\': case '%':
                return false;
            default:
                break;
        }
    }
    return true;
}

} // namespace

namespace {

/** The camera channel named in the URL; 1 when it names none. */
std::optional<int> readChannel(std::string_view text)
{
    const auto channelPos = text.find(kChannelParam);
    if (channelPos == std::string_view::npos)
        return 1;
    return parseInt(text.substr(channelPos + kChannelParam.size()));
}

/**
 * What follows the scheme, which counts only at the very start: an "http://" inside a query
 * must not turn an HTTPS connection into plain HTTP or send it to another host.
 */
std::optional<std::string_view> afterScheme(std::string_view text, bool& isHttps)
{
    isHttps = false;
    if (startsWith(text, kHttpScheme))
        return text.substr(kHttpScheme.size());
    if (!startsWith(text, kHttpsScheme))
        return std::nullopt;
    isHttps = true;
    return text.substr(kHttpsScheme.size());
}

} // namespace

bool parseDeviceUrl(const char* url, std::string& host, int& port, bool& isHttps, int& channel)
{
    if (!url)
        return false;
    const std::string_view text(url);

    isHttps = false;
    const auto channelValue = readChannel(text);
    if (!channelValue)
        return false;
    channel = *channelValue;

    const auto rest = afterScheme(text, isHttps);
    if (!rest)
        return false;

    const auto slash = rest->find('/');
    if (slash == std::string_view::npos)
        return false;
    const std::string_view authority = rest->substr(0, slash);

    // "user:pass@host" would be misread as host "user" and port "pass@host".
    if (authority.find('@') != std::string_view::npos)
        return false;

    std::string_view hostPart = authority;
    int portValue = isHttps ? kHttpsDefaultPort : kHttpDefaultPort;
    const auto colon = authority.find(':');
    if (colon != std::string_view::npos)
    {
        hostPart = authority.substr(0, colon);
        const auto value = parseInt(authority.substr(colon + 1));
        if (!value || *value < 1 || *value > kMaxPort)
            return false;
        portValue = *value;
    }
    if (!isAcceptableHost(hostPart))
        return false;

    // Written last, so a failed parse leaves the caller's host and port untouched, though channel
    // and isHttps may already be set.
    host.assign(hostPart.data(), hostPart.size());
    port = portValue;
    return true;
}

bool parseDeviceUrl(
    const std::string& url, std::string& host, int& port, bool& isHttps, int& channel)
{
    return parseDeviceUrl(url.c_str(), host, port, isHttps, channel);
}

int parseVideoSourceChannel(const char* token)
{
    if (!token)
        return 0;
    const std::string_view text(token);
    // The two patterns cannot both match, since they differ right after "videosource_".
    // "videosource_cam2" gives 2; "videosource_camX" yields no number and falls through to 0, the
    // same answer as a token naming channel 0.
    for (const std::string_view pattern: {"videosource_cam", "videosource_config_cam"})
    {
        if (!startsWith(text, pattern))
            continue;
        if (const auto value = parseInt(text.substr(pattern.size())))
            return *value;
    }
    return 0;
}

bool isSupportedDevice(
    const char* model,
    const char* vendor,
    std::string_view requiredVendor,
    const std::string_view* modelPrefixes,
    std::size_t modelPrefixCount)
{
    if (!model || !vendor || !*model || !*vendor)
        return false;
    const std::string_view modelText(model);
    const std::string_view vendorText(vendor);

    // The vendor text need only contain requiredVendor somewhere, in the same case.
    if (!requiredVendor.empty() && vendorText.find(requiredVendor) == std::string_view::npos)
        return false;

    if (!modelPrefixes || modelPrefixCount == 0)
        return true;
    // Prefixes are compared case-sensitively: with "KX", a model "KX-200" passes and "kx-200" does
    // not.
    for (std::size_t i = 0; i < modelPrefixCount; ++i)
    {
        if (startsWith(modelText, modelPrefixes[i]))
            return true;
    }
    return false;
}

bool isSupportedDevice(const char* model, const char* vendor)
{
    return isSupportedDevice(model, vendor, SupportedDevices.vendor,
        SupportedDevices.modelPrefixes.data(), SupportedDevices.modelPrefixes.size());
}

bool isSupportedDevice(const std::string& model, const std::string& vendor)
{
    return isSupportedDevice(model.c_str(), vendor.c_str());
}

} // namespace nx::vms_server_plugins::analytics
