#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/common/camera_request.h>

#include <host/module_host.h>
#include <nx/kit/json.h>
#include <nx/vms_server_plugins/analytics/common/camera_transport.h>
#include <nx/vms_server_plugins/analytics/event/device_agent.h>
#include <nx/vms_server_plugins/analytics/event/engine.h>

#include "event_test_support.h"
#include "support/log_capture.h"
#include "support/test_host.h"

namespace nx::vms_server_plugins::analytics::event::test {
namespace {

using analytics::test::LogCapture;
using kx::host::CameraDescription;
using kx::host::makeDeviceInfo;
using nx::sdk::ActiveSettingChangedAction;
using nx::sdk::ErrorCode;
using nx::sdk::makeRefCounted;
using nx::sdk::Ptr;

class EventDeviceAgent: public ::testing::Test
{
protected:
    void SetUp() override { resetDigestAuthState(); }

    Ptr<DeviceAgent> makeAgent(const CameraSimulator& camera, int channel = 1)
    {
        return makeAgent(CameraDescription{camera.deviceUrl(channel), "Kalmero Inc", "KX-1000", "admin", "admin123"});
    }

    Ptr<DeviceAgent> makeAgent(const CameraDescription& description)
    {
        return makeRefCounted<DeviceAgent>(m_engine.get(), makeDeviceInfo(description).get());
    }

    static nx::sdk::analytics::ActiveSettingResult press(DeviceAgent& agent, const std::string& name)
    {
        const auto action = makeRefCounted<ActiveSettingChangedAction>();
        action->setActiveSettingName(name);
        action->setSettingsModel("not read");
        return agent.setActiveSetting(action.get());
    }

    Ptr<Engine> m_engine = makeRefCounted<Engine>();
};

TEST_F(EventDeviceAgent, ConstructionLogsAndProbesTheLights)
{
    CameraSimulator camera(noAuth());
    scriptLight(camera, true, Answer::withoutWord);
    scriptLight(camera, false, Answer::withWord);
    LogCapture log;
    const auto agent = makeAgent(camera, 2);
    EXPECT_EQ(log.linesWith("[device_agent]"), (std::vector<std::string>{
        "[device_agent] ====>Engine::doObtainDeviceAgent:" + camera.deviceUrl(2) + " Vendor:Kalmero Inc login:admin",
        "[device_agent] Host:127.0.0.1 Port:" + std::to_string(camera.port()) + " isHttps:0 ChannelID:2"}));
    EXPECT_EQ(distinctTargets(camera), (std::vector<std::string>{std::string(kWhiteGet) + "2", kLampGet}));
    EXPECT_FALSE(agent->generalEventManager().whiteLedSupported());
    EXPECT_TRUE(agent->generalEventManager().redBlueSupported());
    const auto& connection = agent->generalEventManager().connection();
    EXPECT_EQ(connection.login, "admin");
    EXPECT_EQ(connection.password, "admin123");
}

TEST_F(EventDeviceAgent, ConstructionOverHttpsLogsTheFlag)
{
    CameraSimulator camera(noAuth(/*https*/ true));
    scriptLight(camera, true, Answer::withWord);
    scriptLight(camera, false, Answer::withoutWord);
    LogCapture log;
    const auto agent = makeAgent(camera, 5);
    EXPECT_EQ(log.linesWith("[device_agent] Host:"), std::vector<std::string>{
        "[device_agent] Host:127.0.0.1 Port:" + std::to_string(camera.port()) + " isHttps:1 ChannelID:5"});
    EXPECT_EQ(distinctTargets(camera), (std::vector<std::string>{std::string(kWhiteGet) + "5", kLampGet}));
    EXPECT_TRUE(agent->generalEventManager().whiteLedSupported());
    EXPECT_FALSE(agent->generalEventManager().redBlueSupported());
}

TEST_F(EventDeviceAgent, LoggedDeviceUrlNeverShowsAUserPart)
{
    struct Row { std::string url; std::string logged; };
    const Row rows[] = {
        {"http://user:secret@10.0.0.1:80/onvif?channel=1", "http://10.0.0.1:80/onvif?channel=1"},
        {"https://user@10.0.0.1/", "https://10.0.0.1/"},
        {"http://u:pa@ss@10.0.0.1/x", "http://10.0.0.1/x"},
        {"http://u:pa/ss@10.0.0.1/", "http://10.0.0.1/"},
        {"user:secret@10.0.0.1/", "10.0.0.1/"},
        {"http://10.0.0.1:80/onvif?channel=1", "http://10.0.0.1:80/onvif?channel=1"},
        {"", ""},
    };
    for (const auto& row: rows)
        EXPECT_EQ(urlForLog(row.url), row.logged) << row.url;

    // An agent given such a URL finds no camera and says nothing of the secret.
    LogCapture log;
    const auto agent = makeAgent(CameraDescription{"http://user:secret@127.0.0.1:1/?channel=1", "Kalmero Inc",
        "KX-1000", "admin", "secret"});
    ASSERT_FALSE(log.linesWith("[device_agent]").empty());
    EXPECT_EQ(log.linesWith("[device_agent]")[0],
        "[device_agent] ====>Engine::doObtainDeviceAgent:http://127.0.0.1:1/?channel=1 Vendor:Kalmero Inc login:admin");
    EXPECT_EQ(log.count("secret"), 0u);
    EXPECT_FALSE(agent->generalEventManager().whiteLedSupported() || agent->generalEventManager().redBlueSupported());
}

TEST_F(EventDeviceAgent, ManifestAndCurrentSettingsOfferOnlyTheLightsFound)
{
    for (const bool white: {false, true})
    {
        for (const bool lamp: {false, true})
        {
            SCOPED_TRACE(std::string("white ") + (white ? "1" : "0") + ", lamp " + (lamp ? "1" : "0"));
            resetDigestAuthState();
            CameraSimulator camera(noAuth());
            scriptLight(camera, true, white ? Answer::withWord : Answer::withoutWord);
            scriptLight(camera, false, lamp ? Answer::withWord : Answer::errorStatus);
            const auto agent = makeAgent(camera);
            camera.clearLog();

            const auto manifest = agent->manifest();
            ASSERT_TRUE(manifest.isOk());
            OrderedJson expected;
            expected["eventTypes"] = expectedEventTypes(white, lamp);
            expected["capabilities"] = "disableStreamSelection";
            EXPECT_EQ(parseOrdered(manifest.value()).dump(), expected.dump()) << manifest.value();

            // A settings call is stored and answered with no response.
            const auto settings = agent->setSettings(kx::host::makeStringMap({{"a", "1"}, {"b", "x y"}}).get());
            EXPECT_TRUE(settings.isOk());
            EXPECT_FALSE(settings.value());

            nx::sdk::analytics::SettingsResult current;
            agent->getPluginSideSettings(&current);
            ASSERT_TRUE(current.isOk());
            ASSERT_TRUE(current.value());
            EXPECT_EQ(kx::host::toJson(current.value()->values()), (nlohmann::json{{"a", "1"}, {"b", "x y"}}));
            const std::string& model = current.value()->model();
            const nlohmann::json expectedModel = {{"type", "Settings"},
                {"items", nlohmann::json::array({nlohmann::json(expectedManualControl(white, lamp))})}};
            EXPECT_EQ(nlohmann::json::parse(model), expectedModel);
            std::string error;
            EXPECT_EQ(nx::kit::Json::parse(model, error).dump(), model); //< Written by the SDK's writer.

            EXPECT_TRUE(camera.targets().empty());
        }
    }
}

TEST_F(EventDeviceAgent, ActiveSettingAnswers)
{
    struct Row
    {
        std::string name;
        Reply setReply;
        bool ok;
        std::string message; //< Error message, or the message to the user.
    };
    const Row rows[] = {
        {"event.white.start", Reply{200, "OK"}, true, "Setting Success"},
        {"event.redblue.stop", Reply{200, ""}, true, "Setting Success"},
        {"event.redblue.start", Reply{404, ""}, false, R"("Setting Fail: Error,return=404")"},
        {"event.white.stop", Reply{200, "Error,return=1\r\n[x] \"forged\"\\\x01\x7f"}, false,
            R"("Setting Fail: Error,return=1\r\n[x] \"forged\"\\\x01""\x7F""")"},
        // Tab, a zero byte and a byte above 126 each get their own escape.
        {"event.redblue.start", Reply{200, std::string("Error,return=2\t\0\xff", 17)}, false,
            R"("Setting Fail: Error,return=2\t\000\xFF""")"},
        {"event.white.action", Reply{200, "OK"}, false, R"("Unable to find the active settings section")"},
        {"", Reply{200, "OK"}, false, R"("Unable to find the active settings section")"},
    };
    CameraSimulator camera(noAuth());
    const auto agent = makeAgent(camera);
    for (const auto& row: rows)
    {
        SCOPED_TRACE("name \"" + row.name + "\"");
        camera.clearRules();
        camera.addRule(Rule{"", "set", "", row.setReply});
        camera.clearLog();
        LogCapture log;
        const auto result = press(*agent, row.name);
        if (row.ok)
        {
            ASSERT_TRUE(result.isOk());
            ASSERT_TRUE(result.value());
            EXPECT_EQ(result.value()->settingsResponse(), nullptr);
            ASSERT_NE(result.value()->actionResponse(), nullptr);
            EXPECT_EQ(result.value()->actionResponse()->messageToUser(), row.message);
            EXPECT_EQ(result.value()->actionResponse()->actionUrl(), "");
            EXPECT_TRUE(log.contains("[device_agent]  Manual Control Success"));
        }
        else
        {
            EXPECT_EQ(result.error().errorCode, ErrorCode::internalError);
            EXPECT_EQ(result.error().errorMessage, row.message);
            EXPECT_FALSE(result.value());
            EXPECT_FALSE(log.contains("Manual Control Success"));
        }
        EXPECT_EQ(camera.setRequests().size(), row.message.find("Unable") == std::string::npos ? 1u : 0u);
    }
}

TEST_F(EventDeviceAgent, MetadataAndVideoAreAcceptedAndIgnored)
{
    CameraSimulator camera(noAuth());
    const auto agent = makeAgent(camera);
    kx::host::PacketRecorder recorder;
    agent->setHandler(&recorder);
    EXPECT_TRUE(agent->setNeededMetadataTypes({{"event.white.action"}, {}}).isOk());
    EXPECT_TRUE(agent->pushDataPacket(nullptr).isOk());
    agent->setHandler(nullptr);
    EXPECT_TRUE(recorder.packets().empty());
}

TEST_F(EventDeviceAgent, ThroughTheBuiltModuleAsTheHostDoes)
{
    ASSERT_TRUE(kx::test::builtModule().isLoaded()) << kx::test::builtModule().errorText();
    CameraSimulator camera; //< Digest on.
    scriptLight(camera, true, Answer::withoutWord);
    scriptLight(camera, false, Answer::withWord);

    const auto plugin = kx::test::builtModule().createPlugin(5);
    ASSERT_TRUE(plugin);
    const auto engine = plugin->createEngine();
    ASSERT_TRUE(engine.isOk() && engine.value());
    EXPECT_EQ(parseOrdered(engine.value()->manifest().value())["capabilities"], "");

    const auto info = makeDeviceInfo({camera.deviceUrl(1), "Kalmero Inc", "KY-20", "admin", "admin123"});
    ASSERT_TRUE(engine.value()->isCompatible(info.get()).value());
    auto agent = engine.value()->obtainDeviceAgent(info.get());
    ASSERT_TRUE(agent.isOk() && agent.value());
    EXPECT_EQ(parseOrdered(agent.value()->manifest().value())["eventTypes"], expectedEventTypes(false, true));

    camera.clearLog();
    for (const char* name: {"event.redblue.start", "event.redblue.stop"})
    {
        const auto action = makeRefCounted<ActiveSettingChangedAction>();
        action->setActiveSettingName(name);
        const auto result = agent.value()->setActiveSetting(action.get());
        ASSERT_TRUE(result.isOk()) << result.error().errorMessage;
        EXPECT_EQ(result.value()->actionResponse()->messageToUser(), "Setting Success");
    }
    const auto sets = camera.setRequests();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].target, "/cgi-bin/sensor.cgi?action=set&type=RedBlueLamp&RedBlueLampMode=1&RedBlueManualDuration=0");
    EXPECT_EQ(sets[1].target, "/cgi-bin/sensor.cgi?action=set&type=RedBlueLamp&RedBlueLampMode=0");
    for (const auto& request: camera.requests())
        EXPECT_TRUE(request.authenticated) << request.target;

    agent = {};
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::event::test
