#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/common/camera_transport.h>
#include <nx/vms_server_plugins/analytics/event/general_event_manager.h>

#include "event_test_support.h"
#include "support/log_capture.h"

namespace nx::vms_server_plugins::analytics::event::test {
namespace {

using analytics::test::LogCapture;

constexpr Answer kAnswers[] = {Answer::withWord, Answer::withoutWord, Answer::errorStatus,
    Answer::errorBodyWithWord, Answer::transportFailure};

class LightControl: public ::testing::Test
{
protected:
    void SetUp() override { resetDigestAuthState(); }
};

TEST_F(LightControl, ProbeTableOverBothLights)
{
    CameraSimulator camera(noAuth());
    for (const Answer white: kAnswers)
    {
        for (const Answer lamp: kAnswers)
        {
            SCOPED_TRACE(std::string("white ") + name(white) + ", lamp " + name(lamp));
            camera.clearRules();
            camera.clearLog();
            scriptLight(camera, /*white*/ true, white);
            scriptLight(camera, /*white*/ false, lamp);

            LogCapture log;
            GeneralEventManager manager;
            manager.setDeviceInfo(connectionTo(camera, 3));

            const bool hasWhite = white == Answer::withWord;
            const bool hasLamp = lamp == Answer::withWord;
            EXPECT_EQ(manager.whiteLedSupported(), hasWhite);
            EXPECT_EQ(manager.redBlueSupported(), hasLamp);
            // The lamp is asked whatever the LED gave; the LED query names the channel.
            EXPECT_EQ(distinctTargets(camera), (std::vector<std::string>{std::string(kWhiteGet) + "3", kLampGet}));
            EXPECT_EQ(log.count("[general_event_manager]"), 0u);

            const auto eventTypes = parseOrdered(manager.buildEventTypes());
            ASSERT_FALSE(eventTypes.is_discarded()) << manager.buildEventTypes();
            EXPECT_EQ(eventTypes, expectedEventTypes(hasWhite, hasLamp));
            const auto model = parseOrdered(manager.buildManualControlModel());
            ASSERT_FALSE(model.is_discarded()) << manager.buildManualControlModel();
            EXPECT_EQ(model.dump(), expectedManualControl(hasWhite, hasLamp).dump());

            EXPECT_EQ(manager.buildWhiteEventType().empty(), !hasWhite);
            EXPECT_EQ(manager.buildWhiteLedControlGroup().empty(), !hasWhite);
            EXPECT_EQ(manager.buildRedBlueEventType().empty(), !hasLamp);
            EXPECT_EQ(manager.buildRedBlueLampControlGroup().empty(), !hasLamp);
        }
    }
}

TEST_F(LightControl, WithoutAConnectionBothLightsAreOfferedAndNothingIsSent)
{
    CameraSimulator camera(noAuth());
    const GeneralEventManager manager;
    EXPECT_TRUE(manager.whiteLedSupported() && manager.redBlueSupported());
    EXPECT_EQ(parseOrdered(manager.buildEventTypes()), expectedEventTypes(true, true));
    EXPECT_EQ(parseOrdered(manager.buildManualControlModel()).dump(), expectedManualControl(true, true).dump());
    EXPECT_TRUE(camera.targets().empty());
}

TEST_F(LightControl, FlagsAreOnlyEverCleared)
{
    CameraSimulator camera(noAuth());
    GeneralEventManager manager;
    manager.setDeviceInfo(connectionTo(camera, 1)); //< Nothing scripted: both queries get 404.
    ASSERT_FALSE(manager.whiteLedSupported() || manager.redBlueSupported());
    scriptLight(camera, true, Answer::withWord);
    scriptLight(camera, false, Answer::withWord);
    manager.probeLightSupport();
    EXPECT_FALSE(manager.whiteLedSupported() || manager.redBlueSupported());
}

TEST_F(LightControl, SwitchingTable)
{
    // The camera offers no light: a press still reaches it.
    CameraSimulator camera(noAuth());
    GeneralEventManager manager;
    manager.setDeviceInfo(connectionTo(camera, 3));
    ASSERT_FALSE(manager.whiteLedSupported() || manager.redBlueSupported());

    struct Row { std::string name; std::string target; };
    const Row rows[] = {
        {"event.white.start", "/cgi-bin/param.cgi?action=set&type=WhiteLedManualControl&WhiteLedManualMode=1&cameraID=3"},
        {"event.white.stop", "/cgi-bin/param.cgi?action=set&type=WhiteLedManualControl&WhiteLedManualMode=0&cameraID=3"},
        {"event.redblue.start", "/cgi-bin/sensor.cgi?action=set&type=RedBlueLamp&RedBlueLampMode=1&RedBlueManualDuration=0"},
        {"event.redblue.stop", "/cgi-bin/sensor.cgi?action=set&type=RedBlueLamp&RedBlueLampMode=0"},
        {"", ""},
        {"event.white.action", ""},
        {"Event.White.Start", ""},
        {"event.white.start ", ""},
        {"unknown", ""},
    };
    for (const auto& row: rows)
    {
        SCOPED_TRACE("name \"" + row.name + "\"");
        camera.clearLog();
        LogCapture log;
        std::string errorText = "before";
        const bool ok = manager.doManualControl(row.name, errorText);
        if (row.target.empty())
        {
            EXPECT_FALSE(ok);
            EXPECT_EQ(errorText, "Unable to find the active settings section");
            EXPECT_TRUE(camera.targets().empty());
            EXPECT_TRUE(log.linesWith("[general_event_manager]").empty());
        }
        else
        {
            EXPECT_TRUE(ok);
            EXPECT_EQ(errorText, "before");
            EXPECT_EQ(camera.targets(), std::vector<std::string>{row.target});
        }
    }
    EXPECT_FALSE(manager.whiteLedSupported() || manager.redBlueSupported());
}

TEST_F(LightControl, SwitchReplies)
{
    struct Row
    {
        const char* what;
        bool https;
        Reply reply;
        bool ok;
        std::string error; //< Only for failures.
    };
    Reply hangUp;
    hangUp.fault = Fault::closeWithoutAnswer;
    const Row rows[] = {
        {"http 404", false, Reply{404, ""}, false, "Setting Fail: Error,return=404"},
        {"http empty body", false, Reply{200, ""}, true, ""},
        {"http text without OK", false, Reply{200, "done\n"}, true, ""},
        {"http error body", false, Reply{200, "Error,return=-5\n"}, false, "Setting Fail: Error,return=-5\n"},
        {"http no answer", false, hangUp, false, "Setting Fail: "},
        {"https 500", true, Reply{500, "Error,return=500"}, false, "Setting Fail: "},
        {"https OK", true, Reply{200, "OK"}, true, ""},
    };
    for (const auto& row: rows)
    {
        SCOPED_TRACE(row.what);
        resetDigestAuthState();
        CameraSimulator camera(noAuth(row.https));
        GeneralEventManager manager;
        manager.setDeviceInfo(connectionTo(camera, 1));
        camera.addRule(Rule{"", "set", "", row.reply});

        LogCapture log;
        std::string errorText = "before";
        EXPECT_EQ(manager.doManualControl("event.white.start", errorText), row.ok);
        if (row.ok)
        {
            EXPECT_EQ(errorText, "before");
            EXPECT_TRUE(log.linesWith("[general_event_manager]").empty());
        }
        else
        {
            const std::string reply = row.error.substr(std::string("Setting Fail: ").size());
            EXPECT_EQ(errorText, row.error);
            EXPECT_EQ(log.linesWith("[general_event_manager]"), std::vector<std::string>{
                "[general_event_manager] Host:127.0.0.1 Manual Control Fail, urlResponse:" + analytics::test::loggedText(reply)});
        }
    }
}

TEST_F(LightControl, DigestCameraSwitchesWithCredentialsThatNeverReachTheLog)
{
    CameraSimulator camera; //< Digest on.
    scriptLight(camera, true, Answer::withWord);
    LogCapture log;
    GeneralEventManager manager;
    manager.setDeviceInfo(connectionTo(camera, 2));
    EXPECT_TRUE(manager.whiteLedSupported());
    std::string errorText;
    EXPECT_TRUE(manager.doManualControl("event.white.stop", errorText));
    ASSERT_EQ(camera.setRequests().size(), 1u);
    EXPECT_EQ(camera.setRequests()[0].target,
        "/cgi-bin/param.cgi?action=set&type=WhiteLedManualControl&WhiteLedManualMode=0&cameraID=2");
    EXPECT_EQ(log.count("admin123"), 0u);
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::event::test
