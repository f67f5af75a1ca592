/*
 * Declares the people-counting rule: a descriptor-driven rule that owns a single counting line
 * figure, reads its state from a count, adds that count to its events, and ignores active-setting
 * changes while the camera lacks the rule.
 */
#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The people-counting rule: people crossing one counting line, kept as statistics. */
class peopleCountSettingsBuilder: public rule_settings::DescribedRule<peopleCountSettingsBuilder>
{
public:
    peopleCountSettingsBuilder();

    static rule_settings::RuleDescriptor makeDescriptor();

    int onActiveSettingChanged(SettingsMap& values, const std::string& activeSettingName) override;

protected:
    std::optional<bool> readState(
        const std::string& name, const std::string& value) const override;
    void describeEvent(
        nx::sdk::analytics::EventMetadata& event, const char* value) const override;
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
