/*
 * Passes each call to a list of rule builders and combines their answers. Texts are concatenated
 * in builder order, status codes keep only the last builder's value, and notification parsing
 * stops at the first builder that yields an event. The two host settings calls go rule by rule
 * through runWithCameraValues, which makes the rule read the camera's values first. Any failure is
 * recorded in the errors map under that builder's error setting name. Null builders are dropped at
 * construction, so every later loop dereferences its elements unchecked.
 */
#include "setting_collection.h"

#include <nx/vms_server_plugins/analytics/common/host_text.h>

namespace nx::vms_server_plugins::analytics::rule_settings {

namespace {

/** Said of a rule that failed without a text of its own. */
constexpr char kRuleNotApplied[] = "Not applied";

/**
 * Runs a settings call's step on one rule once it holds the camera's values; names the rule in
 * errors when its read or the step fails. Where the read fails, the rule still takes what only
 * the host holds: the camera has none of it to give.
 */
template<typename Step>
void runWithCameraValues(
    intelligentEventSetting& builder, SettingsMap& values, SettingsMap& errors, Step step)
{
    // Zero counts as success; the step is handed this same errorText, so its text and the read's
    // end up in one entry.
    std::string errorText;
    int result = builder.readCameraValuesIfMissing(errorText);
    if (result == 0)
        result = step(errorText);
    else
        builder.takeHostOnlySettings(values);
    // An entry is written when the code is nonzero or any text remains, so a step that succeeds
    // yet leaves text still names its rule.
    if (result == 0 && errorText.empty())
        return;
    errors[builder.errorSettingName()] = errorText.empty() ? kRuleNotApplied : hostText(errorText);
}

template<typename Operation>
int lastResult(SettingCollection::Builders& builders, Operation operation)
{
    // Every builder is called even after one fails, and only the final call's code survives.
    int result = -1;
    for (auto& builder: builders)
        result = operation(*builder);
    return result;
}

template<typename Text>
std::string joined(const SettingCollection::Builders& builders, Text text)
{
    std::vector<std::string> texts;
    texts.reserve(builders.size());
    for (const auto& builder: builders)
        texts.push_back(text(*builder));
    return joinBuilderTexts(texts);
}

} // namespace

std::string joinBuilderTexts(const std::vector<std::string>& texts)
{
    std::string result;
    for (const auto& text: texts)
        result += text;
    // Only the single last comma of the whole concatenation is removed, wherever it sits: texts
    // "a,\n" and "b,\n" give "a,\nb\n". Without any comma the text comes back unchanged.
    const size_t lastComma = result.rfind(',');
    if (lastComma != std::string::npos)
        result.erase(lastComma, 1);
    return result;
}

SettingCollection::SettingCollection(Builders builders)
{
    for (auto& builder: builders)
    {
        // Skipping nulls here is what lets every method below call through each builder without a
        // check.
        if (builder)
            m_builders.push_back(std::move(builder));
    }
}

std::string SettingCollection::getReportEventTypeItem() const
{
    return joined(m_builders, [](const auto& b) { return b.getReportEventTypeItem(); });
}

std::string SettingCollection::getSettingSection() const
{
    return joined(m_builders, [](const auto& b) { return b.getSettingSection(); });
}

std::string SettingCollection::getEventTypeId() const
{
    return joined(m_builders, [](const auto& b) { return b.getEventTypeId(); });
}

void SettingCollection::setDeviceInfo(const DeviceConnectionInfo& info)
{
    for (auto& builder: m_builders)
        builder->setDeviceInfo(info);
}

void SettingCollection::restoreActiveSettingState()
{
    for (auto& builder: m_builders)
        builder->restoreActiveSettingState();
}

int SettingCollection::postGetReqCommand(std::string& errorText)
{
    return lastResult(m_builders, [&](auto& b) { return b.postGetReqCommand(errorText); });
}

int SettingCollection::postGetAbilityReqCommand(std::string& errorText)
{
    return lastResult(m_builders, [&](auto& b) { return b.postGetAbilityReqCommand(errorText); });
}

int SettingCollection::applyCurrentSetting(SettingsMap& values, std::string& errorText)
{
    return lastResult(m_builders,
        [&](auto& b) { return b.applyCurrentSetting(values, errorText); });
}

int SettingCollection::getCurrentSetting(SettingsMap& values)
{
    return lastResult(m_builders, [&](auto& b) { return b.getCurrentSetting(values); });
}

int SettingCollection::onActiveSettingChanged(
    SettingsMap& values, const std::string& activeSettingName)
{
    return lastResult(m_builders,
        [&](auto& b) { return b.onActiveSettingChanged(values, activeSettingName); });
}

void SettingCollection::showCameraSettings(SettingsMap& values, SettingsMap& errors)
{
    for (auto& builder: m_builders)
    {
        // This step ignores its errorText argument, so a failing getCurrentSetting is reported by
        // its code alone, as kRuleNotApplied unless the read left text.
        runWithCameraValues(*builder, values, errors,
            [&](std::string&)
            {
                // Before the rule's current state replaces the host's values in the map.
                builder->takeHostOnlySettings(values);
                return builder->getCurrentSetting(values);
            });
    }
}

void SettingCollection::applyHostSettings(SettingsMap& values, SettingsMap& errors)
{
    for (auto& builder: m_builders)
    {
        runWithCameraValues(*builder, values, errors,
            [&](std::string& errorText) { return builder->applyCurrentSetting(values, errorText); });
    }
}

nx::sdk::Ptr<nx::sdk::analytics::EventMetadata> SettingCollection::parseNotifyMessagePacket(
    const tinyxml2::XMLElement* notification, MetadataPacketList& bestShots)
{
    for (auto& builder: m_builders)
    {
        // A null answer passes the notification on to the next builder; nullptr comes back only
        // when every builder answers null.
        if (auto event = builder->parseNotifyMessagePacket(notification, bestShots))
            return event;
    }
    return nullptr;
}

} // namespace nx::vms_server_plugins::analytics::rule_settings
