#include <string>

#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/common/device_connection.h>
#include <nx/vms_server_plugins/analytics/plugin_info.h>

namespace nx::vms_server_plugins::analytics {
namespace {

constexpr char kUnset[] = "<unset>";
constexpr int kUnsetNumber = -7;

struct UrlCase
{
    const char* url;
    bool result;
    const char* host; //< kUnset: not written.
    int port; //< kUnsetNumber: not written.
    bool isHttps;
    int channel; //< kUnsetNumber: not written.
};

TEST(CommonDeviceUrl, table)
{
    const UrlCase cases[] = {
        {"http://10.1.2.3/", true, "10.1.2.3", 80, false, 1},
        {"https://10.1.2.3:8443/onvif/device_service?channel=2", true, "10.1.2.3", 8443, true, 2},
        {"http://10.1.2.3:8080?channel=3", false, kUnset, kUnsetNumber, false, 3},
        {"rtsp://10.1.2.3/", false, kUnset, kUnsetNumber, false, 1},
        {"http://10.1.2.3:80/?channel=2&stream=1", true, "10.1.2.3", 80, false, 2},
        {"https://camera.local/", true, "camera.local", 443, true, 1},
        {"https://10.1.2.3", false, kUnset, kUnsetNumber, true, 1},
        {"http://10.1.2.3/?channel=+4", true, "10.1.2.3", 80, false, 4},
        {"http://10.1.2.3/?channel= 5x", true, "10.1.2.3", 80, false, 5},

        // The scheme counts only at the start of the URL.
        {"https://10.1.2.3:8443/x?channel=2&next=http://10.6.6.6:81/", true, "10.1.2.3", 8443, true, 2},
        {"https://camera.local/p?back=http://10.6.6.6/", true, "camera.local", 443, true, 1},
        {"rtsp://10.1.2.3/?fallback=http://10.6.6.6/", false, kUnset, kUnsetNumber, false, 1},
        {" http://10.1.2.3/", false, kUnset, kUnsetNumber, false, 1},
        {"HTTP://10.1.2.3/", false, kUnset, kUnsetNumber, false, 1},

        // Numbers that cannot be read or do not fit.
        {"http://10.1.2.3:99999999999/", false, kUnset, kUnsetNumber, false, 1},
        {"http://10.1.2.3:65536/", false, kUnset, kUnsetNumber, false, 1},
        {"http://10.1.2.3:0/", false, kUnset, kUnsetNumber, false, 1},
        {"http://10.1.2.3:-80/", false, kUnset, kUnsetNumber, false, 1},
        {"http://10.1.2.3:abc/", false, kUnset, kUnsetNumber, false, 1},
        {"http://10.1.2.3:/", false, kUnset, kUnsetNumber, false, 1},
        {"http://10.1.2.3:65535/", true, "10.1.2.3", 65535, false, 1},
        {"http://10.1.2.3/?channel=99999999999", false, kUnset, kUnsetNumber, false, kUnsetNumber},
        {"http://10.1.2.3/?channel=abc", false, kUnset, kUnsetNumber, false, kUnsetNumber},
        {"http://10.1.2.3/?channel=", false, kUnset, kUnsetNumber, false, kUnsetNumber},

        // User parts and hosts that are no hosts.
        {"http://admin:secret@10.1.2.3/", false, kUnset, kUnsetNumber, false, 1},
        {"http://admin@10.1.2.3:8080/", false, kUnset, kUnsetNumber, false, 1},
        {"https://admin:secret@10.1.2.3:443/?channel=2", false, kUnset, kUnsetNumber, true, 2},
        {"http:///path", false, kUnset, kUnsetNumber, false, 1},
        {"http://:80/", false, kUnset, kUnsetNumber, false, 1},
        {"http://10.1.2.3?x=1/", false, kUnset, kUnsetNumber, false, 1},
        {"http://[::1]:80/", false, kUnset, kUnsetNumber, false, 1},
        {"http://", false, kUnset, kUnsetNumber, false, 1},
        {"", false, kUnset, kUnsetNumber, false, 1},
    };

    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.url);
        std::string host = kUnset;
        int port = kUnsetNumber;
        bool isHttps = !c.isHttps; //< Shows that the flag is written.
        int channel = kUnsetNumber;
        EXPECT_EQ(parseDeviceUrl(c.url, host, port, isHttps, channel), c.result);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(isHttps, c.isHttps);
        EXPECT_EQ(channel, c.channel);

        // The std::string form reads the same.
        std::string host2 = kUnset;
        int port2 = kUnsetNumber;
        bool isHttps2 = !c.isHttps;
        int channel2 = kUnsetNumber;
        EXPECT_EQ(parseDeviceUrl(std::string(c.url), host2, port2, isHttps2, channel2), c.result);
        EXPECT_EQ(host2, host);
        EXPECT_EQ(port2, port);
        EXPECT_EQ(channel2, channel);
    }
}

TEST(CommonDeviceUrl, nullWritesNothing)
{
    std::string host = kUnset;
    int port = kUnsetNumber;
    bool isHttps = true;
    int channel = kUnsetNumber;
    EXPECT_FALSE(parseDeviceUrl(static_cast<const char*>(nullptr), host, port, isHttps, channel));
    EXPECT_EQ(host, kUnset);
    EXPECT_EQ(port, kUnsetNumber);
    EXPECT_TRUE(isHttps);
    EXPECT_EQ(channel, kUnsetNumber);
}

TEST(CommonDeviceUrl, connectionInfoStartsDefined)
{
    const DeviceConnectionInfo info;
    EXPECT_FALSE(info.isHttps);
    EXPECT_EQ(info.channel, 0);
    EXPECT_EQ(info.port, 0);
    EXPECT_TRUE(info.host.empty());
    EXPECT_TRUE(info.login.empty());
    EXPECT_TRUE(info.password.empty());
}

TEST(CommonVideoSourceChannel, table)
{
    const struct { const char* token; int expected; } cases[] = {
        {"videosource_cam3", 3},
        {"videosource_config_cam2", 2},
        {"videosource_cam12abc", 12},
        {"videosource_cam-1", -1},
        {"videosource_cam 4", 4},
        {"VideoSource_Cam1", 0},
        {"VideoSourcecam1", 0},
        {"xvideosource_cam1", 0},
        {"videosource_cam", 0},
        {"videosource_camX", 0},
        {"videosource_config_cam", 0},
        {"videosource_cam99999999999", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& c: cases)
        EXPECT_EQ(parseVideoSourceChannel(c.token), c.expected) << (c.token ? c.token : "(null)");
}

TEST(CommonSupportedDevice, againstPluginInfo)
{
    ASSERT_EQ(PluginInfo.vendor, "Kalmero Inc");
    const struct { const char* model; const char* vendor; bool expected; } cases[] = {
        {"KX100", "Kalmero Inc", true},
        {"KY-2", "Kalmero Inc", true},
        {"KX", "Kalmero Inc", true},
        {"KX100", "Kalmero Inc Ltd", true},
        {"KX100", "The Kalmero Inc", true},
        {"AB100", "Kalmero Inc", false},
        {"XK100", "Kalmero Inc", false},
        {"kx100", "Kalmero Inc", false},
        {"KX100", "kalmero inc", false},
        {"KX100", "Kalmero", false},
        {"KX100", "Other", false},
        {"", "Kalmero Inc", false},
        {"KX100", "", false},
        {nullptr, "Kalmero Inc", false},
        {"KX100", nullptr, false},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(std::string(c.model ? c.model : "(null)") + " / " + (c.vendor ? c.vendor : "(null)"));
        EXPECT_EQ(isSupportedDevice(c.model, c.vendor), c.expected);
        if (c.model && c.vendor)
        {
            EXPECT_EQ(isSupportedDevice(std::string(c.model), std::string(c.vendor)), c.expected);
        }
    }
}

TEST(CommonSupportedDevice, emptyVendorOrPrefixesAcceptMore)
{
    const std::string_view prefixes[] = {"KX", "KY"};
    const struct
    {
        const char* model;
        const char* vendor;
        std::string_view requiredVendor;
        std::size_t prefixCount;
        bool expected;
    } cases[] = {
        {"AB1", "Kalmero Inc", "Kalmero Inc", 0, true},
        {"AB1", "Other", "Kalmero Inc", 0, false},
        {"KY1", "Other", "", 2, true},
        {"AB1", "Other", "", 2, false},
        {"AB1", "Other", "", 0, true},
        {"", "Other", "", 0, false},
    };
    for (const auto& c: cases)
    {
        EXPECT_EQ(isSupportedDevice(c.model, c.vendor, c.requiredVendor, prefixes, c.prefixCount),
            c.expected) << c.model << " / " << c.vendor << " / " << c.requiredVendor;
    }
}

} // namespace
} // namespace nx::vms_server_plugins::analytics
