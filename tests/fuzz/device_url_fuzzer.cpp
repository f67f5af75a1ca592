// Device URLs as the host gives them: read into a connection (both overloads must agree) and
// logged in the logged-URL form and the device agent's connection lines.
//
// Input: the URL text (a zero byte ends it for the C-string reader, as it would in the host).

#include <cstddef>
#include <cstdint>
#include <string>

#include <nx/vms_server_plugins/analytics/common/camera_request.h>
#include <nx/vms_server_plugins/analytics/common/device_connection.h>

#include "fuzz_support.h"

using namespace kx::fuzz;
using namespace nx::vms_server_plugins::analytics;

namespace {

struct Parsed
{
    bool ok = false;
    std::string host = "unset";
    int port = -7;
    bool isHttps = true;
    int channel = -7;

    bool operator==(const Parsed& other) const
    {
        return ok == other.ok && host == other.host && port == other.port && isHttps == other.isHttps
            && channel == other.channel;
    }
};

void checkParsed(const Parsed& parsed, const std::string& url)
{
    if (!parsed.ok)
    {
        // Host and port are written only on success.
        if (parsed.host != "unset" || parsed.port != -7)
            fail("refused URL wrote host or port", url);
        return;
    }
    if (parsed.host.empty())
        fail("accepted URL with an empty host", url);
    if (parsed.port < 1 || parsed.port > 65535)
        fail("accepted URL with a port out of range", url);
    for (const char c: parsed.host)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '@' || c == '/' || c == '?' || c == '#')
            fail("accepted host that cannot name a camera", url);
    }
    const bool https = url.rfind("https://", 0) == 0;
    if (parsed.isHttps != https || (!https && url.rfind("http://", 0) != 0))
        fail("scheme read from anywhere but the start", url);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CheckedLog log;
    beginInput(data, size);
    const std::string url(reinterpret_cast<const char*>(data), size);
    const std::string cUrl(url.c_str()); //< What a C string of the same bytes holds.

    Parsed fromString;
    fromString.ok = parseDeviceUrl(cUrl, fromString.host, fromString.port, fromString.isHttps, fromString.channel);
    Parsed fromChars;
    fromChars.ok = parseDeviceUrl(cUrl.c_str(), fromChars.host, fromChars.port, fromChars.isHttps, fromChars.channel);
    if (!(fromString == fromChars))
        fail("the two URL readers disagree", cUrl);
    checkParsed(fromString, cUrl);

    // The logged form keeps no user part: nothing between the scheme and the last '@'.
    const std::string logged = urlForLog(url);
    const auto schemeEnd = logged.find("://");
    if (schemeEnd != std::string::npos && logged.find('@', schemeEnd + 3) != std::string::npos)
        fail("logged URL keeps a user part", logged);
    if (schemeEnd == std::string::npos && logged.find('@') != std::string::npos)
        fail("logged URL keeps a user part", logged);

    // The device agent's lines of the same URL, with the password in the URL too.
    const auto info = makeDeviceInfo(cUrl, "admin", kSecret());
    DeviceConnectionInfo connection;
    fillConnectionInfo(info.get(), connection);
    logDeviceConnection("device_agent", info.get(), connection);
    const auto withPassword = makeDeviceInfo("http://admin:" + kSecret() + "@" + cUrl, "admin", kSecret());
    logDeviceConnection("device_agent", withPassword.get(), connection);
    return 0;
}
