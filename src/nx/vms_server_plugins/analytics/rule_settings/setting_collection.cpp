#include "setting_collection.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

namespace {

template<typename Operation>
int lastResult(SettingCollection::Builders& builders, Operation operation)
{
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
    const size_t lastComma = result.rfind(',');
    if (lastComma != std::string::npos)
        result.erase(lastComma, 1);
    return result;
}

SettingCollection::SettingCollection(Builders builders)
{
    for (auto& builder: builders)
    {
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

nx::sdk::Ptr<nx::sdk::analytics::EventMetadata> SettingCollection::parseNotifyMessagePacket(
    const tinyxml2::XMLElement* notification, MetadataPacketList& bestShots)
{
    for (auto& builder: m_builders)
    {
        if (auto event = builder->parseNotifyMessagePacket(notification, bestShots))
            return event;
    }
    return nullptr;
}

} // namespace nx::vms_server_plugins::analytics::rule_settings
