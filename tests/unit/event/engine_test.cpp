#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/module_host.h>
#include <nx/vms_server_plugins/analytics/common/camera_transport.h>
#include <nx/vms_server_plugins/analytics/event/engine.h>
#include <nx/vms_server_plugins/analytics/event/ini.h>

#include "event_test_support.h"
#include "support/log_capture.h"

namespace nx::vms_server_plugins::analytics::event::test {
namespace {

using analytics::test::LogCapture;
using kx::host::CameraDescription;
using kx::host::makeDeviceInfo;

class EventEngine: public ::testing::Test
{
protected:
    void SetUp() override { resetDigestAuthState(); }

    bool probe(const CameraDescription& camera)
    {
        const auto engine = nx::sdk::makeRefCounted<Engine>();
        const auto result = engine->isCompatible(makeDeviceInfo(camera).get());
        EXPECT_TRUE(result.isOk());
        return result.value();
    }
};

TEST_F(EventEngine, ProbeTable)
{
    struct Row
    {
        Answer white;
        Answer lamp;
        bool accepted;
        bool lampAsked;
        const char* loggedReply; //< null: no log line
    };
    const Row rows[] = {
        {Answer::withWord, Answer::transportFailure, true, false, nullptr},
        {Answer::withoutWord, Answer::withWord, true, true, nullptr},
        {Answer::withoutWord, Answer::withoutWord, false, true, nullptr},
        {Answer::withoutWord, Answer::errorStatus, false, true, "Error,return=404"},
        {Answer::withoutWord, Answer::errorBodyWithWord, false, true, "Error,return=-1\nRedBlueLampMode=0\n"},
        {Answer::withoutWord, Answer::transportFailure, false, true, ""},
        // An LED error refuses the camera; the lamp is not asked.
        {Answer::errorStatus, Answer::withWord, false, false, "Error,return=404"},
        {Answer::errorBodyWithWord, Answer::withWord, false, false, "Error,return=-1\nWhiteLedManualMode=0\n"},
        {Answer::transportFailure, Answer::withWord, false, false, ""},
    };
    for (const bool https: {false, true})
    {
        CameraSimulator camera(noAuth(https));
        for (const auto& row: rows)
        {
            SCOPED_TRACE(std::string(https ? "https" : "http") + ", white " + name(row.white) + ", lamp " + name(row.lamp));
            camera.clearRules();
            camera.clearLog();
            scriptLight(camera, true, row.white);
            scriptLight(camera, false, row.lamp);
            LogCapture log;
            EXPECT_EQ(probe({camera.deviceUrl(4), "Kalmero Inc", "KX-1000", "admin", "admin123"}), row.accepted);

            std::vector<std::string> expected{std::string(kWhiteGet) + "4"};
            if (row.lampAsked)
                expected.push_back(kLampGet);
            EXPECT_EQ(distinctTargets(camera), expected);
            if (row.loggedReply)
            {
                // Over HTTPS a status other than 200 is a transport failure: nothing to show.
                const bool statusFailure = row.white == Answer::errorStatus || row.lamp == Answer::errorStatus;
                const std::string reply = (https && statusFailure) ? "" : row.loggedReply;
                EXPECT_EQ(log.linesWith("[engine]"), std::vector<std::string>{
                    "[engine] Host:127.0.0.1 Not Support Event, urlResponse:" + analytics::test::loggedText(reply)});
            }
            else
            {
                EXPECT_TRUE(log.linesWith("[engine]").empty());
            }
        }
    }
}

TEST_F(EventEngine, RefusedDevicesGetNoRequest)
{
    CameraSimulator camera(noAuth());
    scriptLight(camera, true, Answer::withWord);
    struct Row { std::string url; std::string vendor; std::string model; };
    const Row rows[] = {
        {camera.deviceUrl(1), "Other Inc", "KX-1000"},
        {camera.deviceUrl(1), "Kalmero Inc", "ZZ-1000"},
        {"ftp://127.0.0.1/", "Kalmero Inc", "KX-1000"},
        {"http://admin:admin123@127.0.0.1:" + std::to_string(camera.port()) + "/", "Kalmero Inc", "KX-1000"},
        {"http://127.0.0.1:99999999999/?channel=1", "Kalmero Inc", "KX-1000"},
        {"", "Kalmero Inc", "KX-1000"},
    };
    for (const auto& row: rows)
    {
        SCOPED_TRACE(row.url + " " + row.vendor + " " + row.model);
        LogCapture log;
        EXPECT_FALSE(probe({row.url, row.vendor, row.model, "admin", "admin123"}));
        EXPECT_TRUE(log.linesWith("[engine]").empty());
    }
    EXPECT_TRUE(camera.targets().empty());
}

TEST_F(EventEngine, ManifestWithAndWithoutDeviceDependent)
{
    const bool saved = ini().deviceDependent;
    for (const bool deviceDependent: {false, true})
    {
        SCOPED_TRACE(deviceDependent);
        ini().deviceDependent = deviceDependent;
        LogCapture log;
        const auto engine = nx::sdk::makeRefCounted<Engine>();
        const auto manifest = engine->manifest();
        ASSERT_TRUE(manifest.isOk());
        const auto json = parseOrdered(manifest.value());
        ASSERT_FALSE(json.is_discarded()) << manifest.value();

        OrderedJson expected;
        expected["capabilities"] = deviceDependent ? "deviceDependent" : "";
        expected["deviceAgentSettingsModel"] = {{"type", "Settings"},
            {"items", OrderedJson::array({expectedManualControl(true, true)})}};
        EXPECT_EQ(json.dump(), expected.dump());
        EXPECT_EQ(log.linesWith("[engine]"), std::vector<std::string>{
            "[engine] Event====>Engine::manifestString result :" + analytics::test::loggedText(manifest.value())});
    }
    ini().deviceDependent = saved;
}

TEST_F(EventEngine, SettingsCallHasNoResponse)
{
    const auto engine = nx::sdk::makeRefCounted<Engine>();
    const auto result = engine->setSettings(kx::host::makeStringMap({{"event.white.start", "true"}}).get());
    EXPECT_TRUE(result.isOk());
    EXPECT_FALSE(result.value());
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::event::test
