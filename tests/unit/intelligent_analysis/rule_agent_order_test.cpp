// What the rule plug-ins' device agent does around its builders, with a fake builder that records
// its calls: the order of construction reads and of an active-setting change.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/module_host.h>
#include <nx/vms_server_plugins/analytics/rule_plugin/rule_device_agent.h>
#include <nx/vms_server_plugins/analytics/rule_plugin/rule_engine_support.h>

namespace {

using namespace nx::sdk;
using namespace nx::vms_server_plugins::analytics;

/** A rule whose report switch item shows whether an active-setting change is in force. */
class RecordingBuilder: public intelligentEventSetting
{
public:
    // Keeps a reference to the test's call list, so that list must outlive the builder. Each
    // overridden method appends its label to it.
    explicit RecordingBuilder(std::vector<std::string>& calls): m_calls(calls) {}

    // The defaultValue follows m_changed, so the agent's model shows whether an active-setting
    // change was still in force when the model was built.
    std::string getReportEventTypeItem() const override
    {
        m_calls.push_back("model");
        return std::string(R"({"type": "CheckBox", "name": "fake.enable", "defaultValue": )")
            + (m_changed ? "true" : "false") + "},\n";
    }
    std::string getSettingSection() const override { return ""; }
    std::string getEventTypeId() const override { return "{ \"eventTypeId\": \"fake\" },\n"; }
    void setDeviceInfo(const DeviceConnectionInfo& info) override { m_calls.push_back("device:" + info.host); }
    int postGetReqCommand(std::string&) override { m_calls.push_back("get"); return 0; }
    int postGetAbilityReqCommand(std::string&) override { m_calls.push_back("ability"); return 0; }
    int applyCurrentSetting(SettingsMap&, std::string&) override { m_calls.push_back("apply"); return 0; }
    int getCurrentSetting(SettingsMap& values) override
    {
        m_calls.push_back("current");
        values["fake.enable"] = m_changed ? "true" : "false";
        return 0;
    }
    void takeHostOnlySettings(const SettingsMap&) override { m_calls.push_back("host only"); }
    int readCameraValuesIfMissing(std::string&) override { m_calls.push_back("read if missing"); return 0; }
    std::string errorSettingName() const override { return "fake.enable"; }
    // Marks the change and sets the value to "true", so both the response values and the model
    // reflect it.
    int onActiveSettingChanged(SettingsMap& values, const std::string& name) override
    {
        m_calls.push_back("active:" + name);
        m_changed = true;
        values["fake.enable"] = "true";
        return 0;
    }
    // Clears the flag. The test expects this call after "model", so the response model is built
    // while the change is in force.
    void restoreActiveSettingState() override
    {
        m_calls.push_back("restore");
        m_changed = false;
    }
    Ptr<nx::sdk::analytics::EventMetadata> parseNotifyMessagePacket(
        const tinyxml2::XMLElement*, MetadataPacketList&) override
    {
        return nullptr;
    }

private:
    std::vector<std::string>& m_calls;
    bool m_changed = false;
};

class FakeRuleAgent: public rule_plugin::RuleDeviceAgent
{
public:
    FakeRuleAgent(const IDeviceInfo* deviceInfo, std::vector<std::string>& calls):
        RuleDeviceAgent(deviceInfo, false, makeCollection(calls), {"fake_agent", 1, 2, true, false, false})
    {
    }

protected:
    // Builds the model from the collection, with the report items under the caption "Report Event
    // Type".
    std::string buildSettingsModel(const rule_settings::SettingCollection& collection) const override
    {
        return rule_plugin::buildRuleSettingsModel(collection, "Report Event Type");
    }

private:
    // Static, because it runs while the base class is being constructed, before this class's
    // members exist. The collection owns the single recording builder.
    static std::unique_ptr<rule_settings::SettingCollection> makeCollection(std::vector<std::string>& calls)
    {
        rule_settings::SettingCollection::Builders builders;
        builders.push_back(std::make_unique<RecordingBuilder>(calls));
        return std::make_unique<rule_settings::SettingCollection>(std::move(builders));
    }
};

} // namespace

// Construction passes the connection first, with the host taken from the URL without port, path or
// query. It then reads abilities, then parameters, and makes no other call.
TEST(RuleAgentOrder, ConstructionGivesTheConnectionThenReadsLimitsThenParameters)
{
    std::vector<std::string> calls;
    kx::host::CameraDescription camera{"http://10.1.2.3:8080/x?channel=2", "Kalmero Inc", "KX-1", "a", "b"};
    // The call list is declared before the agent, so it outlives the builder's reference to it.
    auto agent = makeRefCounted<FakeRuleAgent>(kx::host::makeDeviceInfo(camera).get(), calls);
    EXPECT_EQ(calls, (std::vector<std::string>{"device:10.1.2.3", "ability", "get"}));
}

TEST(RuleAgentOrder, ActiveSettingAnswerShowsTheChangeAndRestoresAfterwards)
{
    std::vector<std::string> calls;
    kx::host::CameraDescription camera{"http://10.1.2.3/x", "Kalmero Inc", "KX-1", "a", "b"};
    auto agent = makeRefCounted<FakeRuleAgent>(kx::host::makeDeviceInfo(camera).get(), calls);
    // Drops the construction calls so that only the active-setting sequence is compared.
    calls.clear();

    auto action = makeRefCounted<ActiveSettingChangedAction>();
    action->setActiveSettingName("fake.button");
    auto values = makeRefCounted<StringMap>();
    // The host sends "false"; the builder's answer turns it to "true" in the response.
    values->addItem("fake.enable", "false");
    action->setSettingsValues(values);
    const auto result = agent->setActiveSetting(action.get());

    ASSERT_TRUE(result.isOk() && result.value() && result.value()->settingsResponse());
    // The change is applied, the model is built, and only then is the state restored.
    EXPECT_EQ(calls, (std::vector<std::string>{"active:fake.button", "model", "restore"}));
    const auto* settings = result.value()->settingsResponse();
    EXPECT_STREQ(settings->values()->value("fake.enable"), "true");
    EXPECT_NE(settings->model().find(R"("defaultValue": true)"), std::string::npos) << settings->model();
    EXPECT_EQ(result.value()->actionResponse(), nullptr);

    // The builder is back in its state: the next model shows it.
    calls.clear();
    // A plain settings update afterwards reads camera values if they are missing, takes the
    // host-only settings, reads the current values and builds the model. The model shows false
    // because restore cleared the flag.
    auto first = agent->setSettings(makeRefCounted<StringMap>().get());
    ASSERT_TRUE(first.isOk() && first.value());
    EXPECT_NE(first.value()->model().find(R"("defaultValue": false)"), std::string::npos);
    EXPECT_EQ(calls, (std::vector<std::string>{"read if missing", "host only", "current", "model"}));
}
