#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The running rule: people running inside drawn polygons. */
class runningSettingsBuilder: public rule_settings::DescribedRule<runningSettingsBuilder>
{
public:
    static rule_settings::RuleDescriptor makeDescriptor();
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
