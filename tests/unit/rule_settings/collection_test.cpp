// Collection folding with fake builders, and the intelligent collection's fresh texts.

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include <nx/vms_server_plugins/analytics/intelligent_analysis/intelligent_setting_collection.h>

#include "rule_test_support.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

using intelligent_analysis::IntelligentSettingCollection;

// Shared by every fake in one collection, so the log shows the order in which the collection calls
// its builders, with entries written as "<name>:<what>".
struct Calls
{
    std::vector<std::string> log;
};

class FakeBuilder: public intelligentEventSetting
{
public:
    FakeBuilder(std::string name, Calls& calls, int result, std::string text, bool gives = false):
        m_name(std::move(name)), m_calls(calls), m_result(result), m_text(std::move(text)),
        m_givesEvent(gives)
    {
    }

    std::string getReportEventTypeItem() const override { return m_text; }
    std::string getSettingSection() const override { return m_text; }
    std::string getEventTypeId() const override { return m_text; }
    void setDeviceInfo(const DeviceConnectionInfo& info) override
    {
        m_calls.log.push_back(m_name + ":device:" + info.host);
    }
    int postGetReqCommand(std::string& error) override { return step("get", error); }
    int postGetAbilityReqCommand(std::string& error) override { return step("ability", error); }
    // Writes its name into the map whatever m_result is, then logs and returns like the other
    // steps.
    int applyCurrentSetting(SettingsMap& values, std::string& error) override
    {
        values[m_name] = "applied";
        return step("apply", error);
    }
    void takeHostOnlySettings(const SettingsMap&) override { m_calls.log.push_back(m_name + ":host only"); }
    int readCameraValuesIfMissing(std::string& error) override { return step("read", error); }
    // Key under which the collection reports this rule's failed read, as in "a.enable".
    std::string errorSettingName() const override { return m_name + ".enable"; }
    int getCurrentSetting(SettingsMap& values) override
    {
        values[m_name] = "current";
        m_calls.log.push_back(m_name + ":current");
        return m_result;
    }
    int onActiveSettingChanged(SettingsMap&, const std::string& name) override
    {
        m_calls.log.push_back(m_name + ":active:" + name);
        return m_result;
    }
    void restoreActiveSettingState() override { m_calls.log.push_back(m_name + ":restore"); }
    nx::sdk::Ptr<nx::sdk::analytics::EventMetadata> parseNotifyMessagePacket(
        const tinyxml2::XMLElement*, MetadataPacketList&) override
    {
        m_calls.log.push_back(m_name + ":notify");
        if (!m_givesEvent)
            return nullptr;
        auto event = nx::sdk::makeRefCounted<nx::sdk::analytics::EventMetadata>();
        event->setTypeId(m_name);
        return event;
    }

private:
    int step(const char* what, std::string& error)
    {
        m_calls.log.push_back(m_name + ":" + what);
        if (m_result != 0)
            error += m_name + " failed;";
        return m_result;
    }

    std::string m_name;
    Calls& m_calls;
    int m_result;
    std::string m_text;
    bool m_givesEvent;
};

// Each tuple is a name, a result, a text and whether the fake gives an event; all the fakes log to
// the same calls.
IntelligentSettingCollection::Builders fakes(Calls& calls,
    std::vector<std::tuple<std::string, int, std::string, bool>> specs)
{
    IntelligentSettingCollection::Builders builders;
    for (auto& [name, result, text, gives]: specs)
        builders.push_back(std::make_unique<FakeBuilder>(name, calls, result, text, gives));
    return builders;
}

// Empty texts are skipped, and only the comma that ends the joined text is dropped, even with
// whitespace after it: "},\n    " becomes "}\n    ". A comma inside a quoted value, or one ending
// an earlier text, stays.
TEST(RuleCollection, JoinsTextsWithoutTheLastComma)
{
    Calls calls;
    IntelligentSettingCollection collection(fakes(calls, {
        {"a", 0, "{ \"eventTypeId\": \"a\" },\n", false},
        {"b", 0, "", false},
        {"c", 0, "{ \"eventTypeId\": \"c,d\" },\n    ", false},
        {"d", 0, "", false},
    }));
    EXPECT_EQ(collection.getEventTypeId(),
        "{ \"eventTypeId\": \"a\" },\n{ \"eventTypeId\": \"c,d\" }\n    ");
    // The fakes return one text for all three getters, so the joins must agree.
    EXPECT_EQ(collection.getSettingSection(), collection.getReportEventTypeItem());

    Calls none;
    IntelligentSettingCollection empty(fakes(none, {{"a", 0, "", false}, {"b", 0, "", false}}));
    EXPECT_EQ(empty.getReportEventTypeItem(), "");
}

// The collection returns its last builder's result: a and b fail but c succeeds, so the call gives
// 0, while their errors still accumulate in the shared string after "pre;".
TEST(RuleCollection, LastResultSharedErrorAndMap)
{
    Calls calls;
    IntelligentSettingCollection collection(fakes(calls, {
        {"a", -1, "", false}, {"b", -1, "", false}, {"c", 0, "", false}}));
    std::string error = "pre;";
    EXPECT_EQ(collection.postGetReqCommand(error), 0);
    EXPECT_EQ(error, "pre;a failed;b failed;");
    SettingsMap values;
    EXPECT_EQ(collection.applyCurrentSetting(values, error), 0);
    // Every builder wrote into the same map, the failing ones included.
    EXPECT_EQ(values.size(), 3u);
    EXPECT_EQ(collection.getCurrentSetting(values), 0);
    EXPECT_EQ(values["b"], "current");

    Calls failing;
    IntelligentSettingCollection last(fakes(failing, {{"a", 0, "", false}, {"b", -1, "", false}}));
    EXPECT_EQ(last.postGetAbilityReqCommand(error), -1);
    EXPECT_EQ(last.onActiveSettingChanged(values, "x"), -1);

    // With no builders at all, every call returns -1.
    IntelligentSettingCollection empty(IntelligentSettingCollection::Builders{});
    EXPECT_EQ(empty.postGetReqCommand(error), -1);
    EXPECT_EQ(empty.getCurrentSetting(values), -1);
}

// A settings call goes rule by rule: one whose read fails neither answers nor writes, and is
// named under its error setting; the others go on.
TEST(RuleCollection, SettingsCallsSkipAndNameARuleWhoseReadFails)
{
    Calls calls;
    IntelligentSettingCollection collection(fakes(calls, {{"a", -1, "", false}, {"b", 0, "", false}}));
    SettingsMap values{{"a", "host"}, {"b", "host"}};
    SettingsMap errors;
    // a's read fails, so a keeps its host value, and its error is filed under "a.enable" with only
    // its own text, not the caller's.
    collection.showCameraSettings(values, errors);
    EXPECT_EQ(values, (SettingsMap{{"a", "host"}, {"b", "current"}}));
    EXPECT_EQ(errors, (SettingsMap{{"a.enable", "a failed;"}}));
    // What only the host holds is taken after the read, whether it went through or not, and
    // before the camera's values replace the host's.
    EXPECT_EQ(calls.log,
        (std::vector<std::string>{"a:read", "a:host only", "b:read", "b:host only", "b:current"}));

    calls.log.clear();
    errors.clear();
    // Writing differs from showing: only a, whose read failed, hands over its host-only values,
    // while b goes from its read straight to apply.
    collection.applyHostSettings(values, errors);
    EXPECT_EQ(values, (SettingsMap{{"a", "host"}, {"b", "applied"}}));
    EXPECT_EQ(errors, (SettingsMap{{"a.enable", "a failed;"}}));
    EXPECT_EQ(calls.log, (std::vector<std::string>{"a:read", "a:host only", "b:read", "b:apply"}));
}

// setDeviceInfo and restore reach every builder in order, but notification parsing stops at the
// first builder that gives an event: c would give one too, yet it is never asked.
TEST(RuleCollection, EveryBuilderInOrderAndTheFirstEvent)
{
    Calls calls;
    IntelligentSettingCollection collection(fakes(calls, {
        {"a", 0, "", false}, {"b", 0, "", true}, {"c", 0, "", true}}));
    DeviceConnectionInfo info;
    info.host = "cam";
    collection.setDeviceInfo(info);
    collection.restoreActiveSettingState();
    MetadataPacketList packets;
    // The fakes ignore the element, so null is enough here.
    const auto event = collection.parseNotifyMessagePacket(nullptr, packets);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->typeId(), "b");
    EXPECT_EQ(calls.log, (std::vector<std::string>{"a:device:cam", "b:device:cam",
        "c:device:cam", "a:restore", "b:restore", "c:restore", "a:notify", "b:notify"}));
}

// A default-built collection carries its own rules; each joined text, wrapped in brackets, must
// parse as a JSON array holding one entry per builder.
TEST(RuleCollection, FreshIntelligentCollectionOffersItsRules)
{
    IntelligentSettingCollection collection;
    for (const std::string& text: {collection.getEventTypeId(),
        collection.getReportEventTypeItem(), collection.getSettingSection()})
    {
        std::string error;
        const auto list = nx::kit::Json::parse("[" + text + "]", error);
        EXPECT_EQ(error, "") << text;
        EXPECT_EQ(list.array_items().size(), collection.builders().size());
    }
    EXPECT_NE(collection.getEventTypeId().find("intelligent.intrusion"), std::string::npos);
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
