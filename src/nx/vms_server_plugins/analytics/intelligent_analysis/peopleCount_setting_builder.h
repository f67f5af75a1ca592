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
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
