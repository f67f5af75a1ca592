// The settings model of the rule agents' answers is kept between answers: every answer must
// still carry exactly what a model built afresh from the rules' state at that moment gives.

#include <string>

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include <host/module_host.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/device_agent.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/engine.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/plugin.h>

#include "support/camera_simulator.h"

namespace {

using namespace nx::sdk;
using namespace nx::sdk::analytics;
using namespace nx::vms_server_plugins::analytics;
using test::CameraSimulator;

class SettingsModelReuse: public ::testing::Test
{
protected:
    SettingsModelReuse()
    {
        camera.setParams("perimeterAbility", "alarmOutCount=1\nmaxRegionNum=4\n");
        camera.setParams("perimeterParam", "enableFlag=1\nsensitivity=3\n");
        agent = newAgent();
    }

    Ptr<ConsumingDeviceAgent> newAgent()
    {
        kx::host::CameraDescription description;
        description.url = camera.deviceUrl(1);
        description.login = "admin";
        description.password = "admin123";
        auto result = engine->obtainDeviceAgent(kx::host::makeDeviceInfo(description).get());
        EXPECT_TRUE(result.isOk());
        return result.isOk() ? result.value() : nullptr;
    }

    /** The model as built afresh from the agent's rules right now, normalised. */
    std::string freshModel() const
    {
        const auto& ruleAgent = dynamic_cast<const rule_plugin::RuleDeviceAgent&>(*agent);
        std::string error;
        const auto model = nx::kit::Json::parse(engine->buildDeviceAgentSettingsModel(ruleAgent.settingCollection()), error);
        EXPECT_TRUE(error.empty()) << error;
        return model.dump();
    }

    std::string settingsAnswerModel()
    {
        const auto result = agent->setSettings(makeRefCounted<StringMap>().get());
        EXPECT_TRUE(result.isOk() && result.value());
        return result.isOk() && result.value() ? result.value()->model() : std::string();
    }

    CameraSimulator camera;
    Ptr<intelligent_analysis::Plugin> plugin = makeRefCounted<intelligent_analysis::Plugin>();
    Ptr<intelligent_analysis::Engine> engine = makeRefCounted<intelligent_analysis::Engine>(plugin.get());
    Ptr<ConsumingDeviceAgent> agent;
};

TEST_F(SettingsModelReuse, EveryAnswerCarriesTheModelOfTheRulesAsTheyAreThen)
{
    const std::string first = settingsAnswerModel();
    EXPECT_EQ(first, freshModel());
    EXPECT_NE(first.find("Intrusion"), std::string::npos);
    EXPECT_EQ(settingsAnswerModel(), first) << "a write";

    SettingsResult current = error(ErrorCode::otherError, "none");
    agent->getPluginSideSettings(&current);
    ASSERT_TRUE(current.isOk() && current.value());
    EXPECT_EQ(current.value()->model(), first);

    auto action = makeRefCounted<ActiveSettingChangedAction>();
    action->setActiveSettingName("Intrusion.enable");
    action->setSettingsValues(makeRefCounted<StringMap>());
    const auto changed = agent->setActiveSetting(action.get());
    ASSERT_TRUE(changed.isOk() && changed.value() && changed.value()->settingsResponse());
    EXPECT_EQ(changed.value()->settingsResponse()->model(), first);

    // The camera now refuses the rule it has sent: the rule stays, and the model with it.
    camera.script("/cgi-bin/param.cgi", "get", "perimeterParam", {404, ""});
    agent->getPluginSideSettings(&current);
    EXPECT_EQ(settingsAnswerModel(), first);

    // A new agent whose camera's web server fails keeps the rule it could not read; the camera's
    // refusal at the next read withdraws it, and the next answer's model goes with it.
    camera.clearRules();
    camera.script("/cgi-bin/param.cgi", "get", "perimeterParam", {503, ""});
    agent = newAgent();
    ASSERT_TRUE(agent);
    const std::string unread = settingsAnswerModel();
    EXPECT_EQ(unread, freshModel());
    EXPECT_NE(unread.find("Intrusion"), std::string::npos);
    camera.script("/cgi-bin/param.cgi", "get", "perimeterParam", {404, ""});
    const std::string withdrawn = settingsAnswerModel();
    EXPECT_EQ(withdrawn, freshModel());
    EXPECT_EQ(withdrawn.find("Intrusion"), std::string::npos) << withdrawn;
}

} // namespace
