#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

/** The smoke and flame rule: smoke or flame inside drawn polygons. */
class smokeFlameSettingsBuilder: public rule_settings::DescribedRule<smokeFlameSettingsBuilder>
{
public:
    static rule_settings::RuleDescriptor makeDescriptor();
};

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
